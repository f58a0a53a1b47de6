#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "FileDriverGrd0A.h"
#include "platform/core/TqFileReplacement.h"
#include "platform/core/tests/SaveFailureSupport.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriverPCount/tests/Grd0Reader.h"
#include "trk/trkFileDriverTXT/tests/ExportFixture.h"

using TRK::CFileDriverGrd0A;
namespace fs = std::filesystem;

namespace {
// Particle 17 of class "oil" at timesteps 0 and 2, particle 4 at timestep 1.
ExportTrack Oil(double shift = 0) {
  ExportTrack spec;
  spec.timesteps = 3;
  spec.classes = {{"oil",
                   {"x", "y", "mass"},
                   {17, 4},
                   {{{17, {1 + shift, 2, 3}}}, {{4, {5, 6, 7}}}, {{17, {8 + shift, 9, 10}}}}}};
  return spec;
}

std::vector<std::string> Files(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

TEST(FileDriverGrd0ATest, ParticleFileNamesFollowTheCountFileName) {
  struct Case {
    const char* countFile;
    const char* className;
    bool classNames;
    const char* expected;
  };
  const Case cases[] = {
      {"d/run_p3.grd0", "oil", true, "d/run_oil_N17_p3.grd0"},
      {"d/run_p3.grd0", "oil", false, "d/run__C1_N17_p3.grd0"},
      {"d/results.grd0", "oil", true, "d/results_oil_N17.grd0"},
      {"d/results", "oil", true, "d/results_oil_N17.grd0"},
      {"my.dir/results", "oil", true, "my.dir/results_oil_N17.grd0"},
      {"d/run_p.grd0", "oil", true, "d/run_p_oil_N17.grd0"},
      {"d/run_px2.grd0", "oil", true, "d/run_px2_oil_N17.grd0"},
      {"d/run.grd0", "../../etc/oil 2.5", true, "d/run_______etc_oil_2_5~f8514527_N17.grd0"},
  };
  for (const Case& c : cases) {
    CFileDriverGrd0A driver;
    driver.SetOptionInt(0, c.classNames ? 1 : 0);
    driver.Create(c.countFile);
    TRK::CParticleClass cls(nullptr, 1, c.className);
    EXPECT_EQ(driver.ParticleFileName(cls, 17), c.expected) << c.countFile << " " << c.className;
  }
}

TEST(FileDriverGrd0ATest, WritesOneFilePerParticleBesideTheCountFile) {
  ExportFolder folder;
  CFileDriverGrd0A driver;
  driver.Create(folder.File("run.grd0"));
  WriteExport(driver, Oil());
  EXPECT_EQ(Files(folder.Path()),
            (std::vector<std::string>{"run.grd0", "run_oil_N17.grd0", "run_oil_N4.grd0"}));
  const Grd0Content c = ReadGrd0(folder.File("run_oil_N17.grd0"));
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.title, "Particle track oil_N17");
  EXPECT_EQ(c.names, (std::vector<std::string>{"x", "y", "mass"}));
  EXPECT_EQ(c.step, 30.0);
  const float d = 1e-35f;
  EXPECT_EQ(c.values, (std::vector<std::vector<float>>{{1, 2, 3}, {d, d, d}, {8, 9, 10}}));
  EXPECT_EQ(ReadGrd0(folder.File("run.grd0")).values, (std::vector<std::vector<float>>{{1}, {1}, {1}}));
}

// A writer killed inside the save of its particle files leaves a hidden file
// beside the set; the next writer's save of that particle file removes it,
// so that kills one after the other leave at most one, and a whole life none:
// also in a program that wrote the folder a moment before (whatever it read
// of the folder then is no longer what the folder holds), and while the
// killed writer has not yet been reaped (it has ended, and holds nothing).
TEST(FileDriverGrd0ATest, HiddenFilesOfKilledSavesDoNotPileUp) {
  const struct {
    const char* name;
    bool lifeBefore;  // this program writes the set before the kills
    bool reaped;      // each killed writer is reaped before the next save
  } cases[] = {{"killed writers only", false, true},
               {"after a whole life of this program", true, true},
               {"killed writers not yet reaped", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExportFolder folder;
    const auto hidden = [&folder] {
      size_t count = 0;
      for (const std::string& name : Files(folder.Path())) count += name[0] == '.';
      return count;
    };
    const auto life = [&folder] {
      CFileDriverGrd0A driver;
      driver.Create(folder.File("run.grd0"));
      WriteExport(driver, Oil());
    };
    if (c.lifeBefore) life();
    std::vector<pid_t> unreaped;
    for (int kill = 0; kill < 3; ++kill) {
      const pid_t writer = fork();
      ASSERT_GE(writer, 0);
      if (writer == 0) {
        // Killed where the first particle file's bytes are complete, before
        // it takes its place.
        TqSetFileSync([](int) -> int {
          ::kill(getpid(), SIGKILL);
          return 0;
        });
        life();
        _exit(0);
      }
      siginfo_t info{};
      // Ended (a zombie when not reaped), without a wait of any length.
      ASSERT_EQ(waitid(P_PID, static_cast<id_t>(writer), &info, WEXITED | (c.reaped ? 0 : WNOWAIT)), 0);
      ASSERT_EQ(info.si_code, CLD_KILLED);
      if (!c.reaped) unreaped.push_back(writer);
      EXPECT_EQ(hidden(), 1u) << "after kill " << kill;
    }
    life();
    EXPECT_EQ(Files(folder.Path()),
              (std::vector<std::string>{"run.grd0", "run_oil_N17.grd0", "run_oil_N4.grd0"}));
    for (const pid_t writer : unreaped) waitpid(writer, nullptr, 0);
  }
}

TEST(FileDriverGrd0ATest, JoiningPartsAddsThemAndRemovesOnlyThePartsItUsed) {
  ExportFolder folder;
  for (int part : {1, 2, 3}) {
    CFileDriverGrd0A driver;
    driver.Create(folder.File("run_p" + std::to_string(part) + ".grd0"));
    WriteExport(driver, Oil(part * 100));
  }
  // Files that look like parts but are not this driver's.
  for (const char* name : {"run_oil_N17_p1.grd0.bak", "run_oil_N17_pX.grd0", "other_oil_N17_p1.grd0"})
    std::ofstream(folder.File(name)) << "x";
  fs::copy_file(folder.File("run_p1.grd0"), folder.File("run.grd0"));
  CFileDriverGrd0A counts;
  ASSERT_TRUE(counts.MergeFiles(folder.File("run.grd0"), folder.File("run_p2.grd0"), 1, nullptr));
  ASSERT_TRUE(counts.MergeFiles(folder.File("run.grd0"), folder.File("run_p3.grd0"), 1, nullptr));
  CFileDriverGrd0A joiner;
  EXPECT_TRUE(joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, true));
  EXPECT_EQ(Files(folder.Path()),
            (std::vector<std::string>{"other_oil_N17_p1.grd0", "run.grd0", "run_oil_N17.grd0",
                                      "run_oil_N17_p1.grd0.bak", "run_oil_N17_pX.grd0", "run_oil_N4.grd0",
                                      "run_p1.grd0", "run_p2.grd0", "run_p3.grd0"}));
  const float d = 1e-35f;
  EXPECT_EQ(ReadGrd0(folder.File("run_oil_N17.grd0")).values,
            (std::vector<std::vector<float>>{{1 + 100 + 1 + 200 + 1 + 300, 6, 9}, {d, d, d}, {624, 27, 30}}));
  EXPECT_EQ(ReadGrd0(folder.File("run.grd0")).values, (std::vector<std::vector<float>>{{3}, {3}, {3}}));
}

// A join that fails part way (a full disk) leaves the particle file that was
// there and keeps the parts, whose values are nowhere else yet.
TEST(FileDriverGrd0ATest, AJoinFailingPartWayLeavesTheFileAndTheParts) {
  ExportFolder folder;
  for (int part : {1, 2}) {
    CFileDriverGrd0A driver;
    driver.Create(folder.File("run_p" + std::to_string(part) + ".grd0"));
    WriteExport(driver, Oil(part * 100));
  }
  fs::copy_file(folder.File("run_p1.grd0"), folder.File("run.grd0"));
  CFileDriverGrd0A counts;
  ASSERT_TRUE(counts.MergeFiles(folder.File("run.grd0"), folder.File("run_p2.grd0"), 1, nullptr));
  const std::string old = "the particle file of an earlier join";
  std::ofstream(folder.File("run_oil_N17.grd0")) << old;
  const std::vector<std::string> before = Files(folder.Path());
  CFileDriverGrd0A joiner;
  {
    FileSizeLimit full(64);
    EXPECT_THROW(joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, true), fs::filesystem_error);
  }
  EXPECT_EQ(Files(folder.Path()), before);
  EXPECT_EQ(ReadBytes(folder.File("run_oil_N17.grd0")), old);
}

namespace {
// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : Files(folder)) files[name] = ReadBytes((folder / name).string());
  return files;
}

// Writes the runs run_p1.grd0, run_p2.grd0, ... and the count file run.grd0
// joined from them, as far as their counts join (`beforeJoin` runs once the
// first run's counts are copied there).
void WriteRuns(const ExportFolder& folder, const std::vector<ExportTrack>& runs,
               const std::function<void()>& beforeJoin = nullptr) {
  for (size_t r = 0; r < runs.size(); ++r) {
    CFileDriverGrd0A driver;
    driver.Create(folder.File("run_p" + std::to_string(r + 1) + ".grd0"));
    WriteExport(driver, runs[r]);
  }
  fs::copy_file(folder.File("run_p1.grd0"), folder.File("run.grd0"));
  if (beforeJoin) beforeJoin();
  CFileDriverGrd0A counts;
  for (size_t r = 1; r < runs.size(); ++r)
    counts.MergeFiles(folder.File("run.grd0"), folder.File("run_p" + std::to_string(r + 1) + ".grd0"), 1,
                      nullptr);
}

void CutShort(const std::string& file) { fs::resize_file(file, fs::file_size(file) - 4); }
}  // namespace

// A part whose values the joined file does not hold (refused for its time
// axis, or unreadable) stays as it was and the join answers false; only the
// parts that were added are removed.
TEST(FileDriverGrd0ATest, AJoinRemovesOnlyThePartsWhoseValuesItHolds) {
  const float d = 1e-35f;
  using Values = std::vector<std::vector<float>>;
  const Values first17 = {{101, 2, 3}, {d, d, d}, {108, 9, 10}};
  const Values second17 = {{201, 2, 3}, {d, d, d}, {208, 9, 10}};
  const Values first4 = {{d, d, d}, {5, 6, 7}, {d, d, d}};
  const Values both4 = {{d, d, d}, {10, 12, 14}, {d, d, d}};
  const struct {
    const char* what;
    int secondRunSteps;
    const char* cutShort;  // a part cut short after it was written
    std::vector<std::string> kept;
    Values joined17, joined4;
  } cases[] = {
      {"a second run of 5 steps", 5, "", {"run_oil_N17_p2.grd0", "run_oil_N4_p2.grd0"}, first17, first4},
      {"a later part cut short", 3, "run_oil_N17_p2.grd0", {"run_oil_N17_p2.grd0"}, first17, both4},
      {"the first part cut short", 3, "run_oil_N17_p1.grd0", {"run_oil_N17_p1.grd0"}, second17, both4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExportFolder folder;
    ExportTrack second = Oil(200);
    second.timesteps = c.secondRunSteps;
    WriteRuns(folder, {Oil(100), second});
    if (*c.cutShort) CutShort(folder.File(c.cutShort));
    std::map<std::string, std::string> kept;
    for (const std::string& name : c.kept) kept[name] = ReadBytes(folder.File(name));
    CFileDriverGrd0A joiner;
    EXPECT_FALSE(joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, true));
    for (const std::string name :
         {"run_oil_N17_p1.grd0", "run_oil_N17_p2.grd0", "run_oil_N4_p1.grd0", "run_oil_N4_p2.grd0"})
      EXPECT_EQ(fs::exists(folder.File(name)), kept.count(name) > 0) << name;
    for (const auto& [name, bytes] : kept) EXPECT_EQ(ReadBytes(folder.File(name)), bytes) << name;
    EXPECT_EQ(ReadGrd0(folder.File("run_oil_N17.grd0")).values, c.joined17);
    EXPECT_EQ(ReadGrd0(folder.File("run_oil_N4.grd0")).values, c.joined4);
  }
}

// A group none of whose parts can be read joins nothing: the particle file of
// an earlier join stays as it was, and so do the parts.
TEST(FileDriverGrd0ATest, AJoinWithNoReadablePartKeepsTheEarlierFile) {
  ExportFolder folder;
  WriteRuns(folder, {Oil(100), Oil(200)});
  CutShort(folder.File("run_oil_N17_p1.grd0"));
  CutShort(folder.File("run_oil_N17_p2.grd0"));
  const std::string old = "the particle file of an earlier join";
  std::ofstream(folder.File("run_oil_N17.grd0")) << old;
  const std::string part1 = ReadBytes(folder.File("run_oil_N17_p1.grd0"));
  const std::string part2 = ReadBytes(folder.File("run_oil_N17_p2.grd0"));
  CFileDriverGrd0A joiner;
  EXPECT_FALSE(joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, true));
  EXPECT_EQ(ReadBytes(folder.File("run_oil_N17.grd0")), old);
  EXPECT_EQ(ReadBytes(folder.File("run_oil_N17_p1.grd0")), part1);
  EXPECT_EQ(ReadBytes(folder.File("run_oil_N17_p2.grd0")), part2);
  EXPECT_FALSE(fs::exists(folder.File("run_oil_N4_p1.grd0")));
}

// A joined file, and a count file that a run is merged into, keep the mode and
// the owner they had: a private file stays private, whatever the parts' modes.
TEST(FileDriverGrd0ATest, AJoinKeepsTheTargetsModeAndOwner) {
  ExportFolder folder;
  const bool root = geteuid() == 0;
  WriteRuns(folder, {Oil(100), Oil(200)}, [&] {
    std::ofstream(folder.File("run_oil_N17.grd0")) << "the particle file of an earlier join";
    for (const char* name : {"run.grd0", "run_oil_N17.grd0"}) {
      ASSERT_EQ(chmod(folder.File(name).c_str(), 0600), 0);
      if (root) {
        ASSERT_EQ(chown(folder.File(name).c_str(), kPlainUser, kPlainGroup), 0);
      }
    }
    for (const char* name : {"run_oil_N17_p1.grd0", "run_oil_N17_p2.grd0"})
      ASSERT_EQ(chmod(folder.File(name).c_str(), 0644), 0);
  });
  CFileDriverGrd0A joiner;
  EXPECT_TRUE(joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, true));
  for (const char* name : {"run.grd0", "run_oil_N17.grd0"}) {
    SCOPED_TRACE(name);
    struct stat info;
    ASSERT_EQ(stat(folder.File(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    if (root) {
      EXPECT_EQ(info.st_uid, kPlainUser);
    }
  }
  EXPECT_EQ(ReadGrd0(folder.File("run_oil_N17.grd0")).values.size(), 3u);
  EXPECT_EQ(ReadGrd0(folder.File("run.grd0")).values, (std::vector<std::vector<float>>{{2}, {2}, {2}}));
}

// A join that fails while adding a part (a disk error at any read or write of
// a value) neither replaces the joined file nor removes any of its parts,
// not even those added before the failure.
TEST(FileDriverGrd0ATest, AJoinFailingWhileAddingAPartChangesNothing) {
  ExportFolder folder;
  std::vector<ExportTrack> runs;
  for (int run = 1; run <= 3; ++run) {
    ExportTrack spec;
    spec.timesteps = 2;
    spec.classes = {{"oil", {"x", "y"}, {17}, {{{17, {1.0 * run, 2}}}, {{17, {3, 4.0 * run}}}}}};
    runs.push_back(spec);
  }
  WriteRuns(folder, runs);
  std::ofstream(folder.File("run_oil_N17.grd0")) << "the particle file of an earlier join";
  const std::map<std::string, std::string> before = FolderBytes(folder.Path());
  // Each of the two parts added takes, per step, two reads of the joined
  // values, two of the part's and two writes.
  const int accesses = 2 * 2 * 6;
  for (int failing = 1; failing <= accesses; ++failing) {
    SCOPED_TRACE(failing);
    CGrd0File::s_FailingValueAccess = failing;
    CFileDriverGrd0A joiner;
    EXPECT_FALSE(joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, true));
    EXPECT_EQ(CGrd0File::s_FailingValueAccess, 0) << "no failure made";
    CGrd0File::s_FailingValueAccess = 0;
    EXPECT_EQ(FolderBytes(folder.Path()), before);
  }
  CGrd0File::s_FailingValueAccess = accesses + 1;
  CFileDriverGrd0A joiner;
  EXPECT_TRUE(joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, true));
  EXPECT_EQ(CGrd0File::s_FailingValueAccess, 1) << "accesses left untried";
  CGrd0File::s_FailingValueAccess = 0;
  EXPECT_EQ(ReadGrd0(folder.File("run_oil_N17.grd0")).values,
            (std::vector<std::vector<float>>{{6, 6}, {9, 24}}));
  EXPECT_EQ(Files(folder.Path()), (std::vector<std::string>{"run.grd0", "run_oil_N17.grd0", "run_p1.grd0",
                                                            "run_p2.grd0", "run_p3.grd0"}));
}

TEST(FileDriverGrd0ATest, JoinWithoutTheCountFileChangesNothing) {
  ExportFolder folder;
  std::ofstream(folder.File("run_oil_N17_p1.grd0")) << "x";
  CFileDriverGrd0A joiner;
  EXPECT_FALSE(joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, true));
  EXPECT_TRUE(fs::exists(folder.File("run_oil_N17_p1.grd0")));
}

// In a folder that lets no name go (append-only, immutable), every particle is
// joined over the file of an earlier join; the parts the folder keeps stay, and
// the join's error names each of them.
TEST(FileDriverGrd0ATest, AJoinInAFolderThatKeepsItsNamesJoinsEveryParticle) {
  const float d = 1e-35f;
  for (const int mark : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
    SCOPED_TRACE(mark == FS_APPEND_FL ? "append-only" : "immutable");
    ExportFolder folder;
    WriteRuns(folder, {Oil(100), Oil(200)});
    for (const char* name : {"run_oil_N17.grd0", "run_oil_N4.grd0"})
      std::ofstream(folder.File(name)) << "the particle file of an earlier join";
    const std::vector<std::string> before = Files(folder.Path());
    const std::vector<std::string> parts = {"run_oil_N17_p1.grd0", "run_oil_N17_p2.grd0",
                                            "run_oil_N4_p1.grd0", "run_oil_N4_p2.grd0"};
    std::string message;
    {
      const AppendOnlyFolder marked(folder.Path().string(), mark);
      if (!marked.Marked()) GTEST_SKIP() << "marking a folder needs root and a file system that keeps it";
      CFileDriverGrd0A joiner;
      try {
        joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, true);
      } catch (const fs::filesystem_error& error) {
        message = error.what();
      }
    }
    for (const std::string& part : parts) EXPECT_NE(message.find(part), std::string::npos) << part;
    EXPECT_EQ(Files(folder.Path()), before);
    EXPECT_EQ(ReadGrd0(folder.File("run_oil_N17.grd0")).values,
              (std::vector<std::vector<float>>{{1 + 100 + 1 + 200, 4, 6}, {d, d, d}, {316, 18, 20}}));
    EXPECT_EQ(ReadGrd0(folder.File("run_oil_N4.grd0")).values,
              (std::vector<std::vector<float>>{{d, d, d}, {10, 12, 14}, {d, d, d}}));
  }
}

TEST(FileDriverGrd0ATest, AClassFileNameDependsOnTheClassNameAlone) {
  // Each pair in both orders: every class keeps its name part, and the two
  // parts differ. A name that cleans to itself stays as it is.
  const struct {
    std::string first, second;
    std::string firstPart, secondPart;
  } cases[] = {
      {"oil", "gas", "oil", "gas"},
      {"oil spill", "oil_spill", "oil_spill~a21e7921", "oil_spill"},
      {"oil spill", "oil/spill", "oil_spill~a21e7921", "oil_spill~edb8062a"},
      // A marked name cannot meet a class that is really named so.
      {"a~2", "a_2", "a_2~e1521cac", "a_2"},
      {"caf\xe9", "caf\xc3\xa9", "caf_~3308be7c", "caf__~a82b5049"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TRK::ClassFileNameParts({c.first, c.second}),
              (std::vector<std::string>{c.firstPart, c.secondPart}))
        << c.first << " | " << c.second;
    EXPECT_EQ(TRK::ClassFileNameParts({c.second, c.first}),
              (std::vector<std::string>{c.secondPart, c.firstPart}))
        << c.second << " | " << c.first;
  }
  // Only the same name twice needs the rank that keeps the files apart.
  EXPECT_EQ(TRK::ClassFileNameParts({"a", "oil spill", "a"}),
            (std::vector<std::string>{"a", "oil_spill~a21e7921", "a~2"}));
  EXPECT_TRUE(TRK::ClassFileNameParts({}).empty());
}

namespace {
// Particle 17 in each class, with values that tell class and run apart:
// "oil spill" 1, "oil_spill" 2, plus the run's shift.
ExportTrack OilSpills(bool swapped, double shift) {
  ExportTrack track;
  track.timesteps = 1;
  track.classes = {{"oil spill", {"x"}, {17}, {{{17, {1 + shift}}}}},
                   {"oil_spill", {"x"}, {17}, {{{17, {2 + shift}}}}}};
  if (swapped) std::swap(track.classes[0], track.classes[1]);
  return track;
}
}  // namespace

TEST(FileDriverGrd0ATest, ClassesWhoseNamesCleanAlikeKeepTheirOwnValuesThroughTheJoin) {
  // In the same class order the counts join and so do the particle files; in
  // opposite orders the count join is refused, and so the join of the
  // particle files fails too, but each class's files still hold its own
  // values of both runs.
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "opposite class orders" : "same class order");
    ExportFolder folder;
    for (int part : {1, 2}) {
      CFileDriverGrd0A driver;
      driver.Create(folder.File("run_p" + std::to_string(part) + ".grd0"));
      WriteExport(driver, OilSpills(swapped && part == 2, part * 10));
    }
    EXPECT_EQ(ReadGrd0(folder.File("run_oil_spill~a21e7921_N17_p2.grd0")).values,
              (std::vector<std::vector<float>>{{21}}));
    fs::copy_file(folder.File("run_p1.grd0"), folder.File("run.grd0"));
    CFileDriverGrd0A counts;
    EXPECT_EQ(counts.MergeFiles(folder.File("run.grd0"), folder.File("run_p2.grd0"), 1, nullptr), !swapped);
    CFileDriverGrd0A joiner;
    EXPECT_EQ(joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, true), !swapped);
    EXPECT_EQ(ReadGrd0(folder.File("run_oil_spill~a21e7921_N17.grd0")).values,
              (std::vector<std::vector<float>>{{11 + 21}}));
    EXPECT_EQ(ReadGrd0(folder.File("run_oil_spill_N17.grd0")).values,
              (std::vector<std::vector<float>>{{12 + 22}}));
    EXPECT_FALSE(fs::exists(folder.File("run_oil_spill_N17_p2.grd0")));
  }
}

TEST(FileDriverGrd0ATest, AJoinFailsWhenARunsCountsCouldNotBeJoined) {
  // The second run's count file differs from the joined one in a way the
  // count join refuses, while its particle files match the first run's.
  const struct {
    const char* what;
    std::vector<std::string> classes;  // of the second run, each with particle 17
  } cases[] = {
      {"another class order", {"gas", "oil"}},
      {"one more class", {"oil", "gas", "sand"}},
      {"one class less", {"oil"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExportFolder folder;
    for (int part : {1, 2}) {
      ExportTrack spec;
      spec.timesteps = 1;
      for (const std::string& name : part == 1 ? std::vector<std::string>{"oil", "gas"} : c.classes)
        spec.classes.push_back({name, {"x"}, {17}, {{{17, {1.0 * part}}}}});
      CFileDriverGrd0A driver;
      driver.Create(folder.File("run_p" + std::to_string(part) + ".grd0"));
      WriteExport(driver, spec);
    }
    fs::copy_file(folder.File("run_p1.grd0"), folder.File("run.grd0"));
    CFileDriverGrd0A counts;
    EXPECT_FALSE(counts.MergeFiles(folder.File("run.grd0"), folder.File("run_p2.grd0"), 1, nullptr));
    CFileDriverGrd0A joiner;
    EXPECT_FALSE(joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, false));
    EXPECT_EQ(ReadGrd0(folder.File("run_oil_N17.grd0")).values, (std::vector<std::vector<float>>{{1 + 2}}));
  }
}

namespace {
// One class per name, each with particle 17 holding the class's position + 1 (plus shift).
ExportTrack Named(const std::vector<std::string>& names, double shift = 0) {
  ExportTrack track;
  track.timesteps = 1;
  for (size_t i = 0; i < names.size(); ++i)
    track.classes.push_back({names[i], {"x"}, {17}, {{{17, {1.0 + static_cast<double>(i) + shift}}}}});
  return track;
}
}  // namespace

// A class name too long for a file name is cut, keeping the hash mark, so
// that every particle file fits the 255 bytes of a file name and names alike
// in their first bytes keep files of their own; the join finds them again.
TEST(FileDriverGrd0ATest, LongClassNamesAreCutToFitAFileName) {
  const std::string a300(300, 'a');
  const std::vector<std::string> names = {a300, a300 + "b", a300 + " ", "oil"};
  for (const size_t baseLength : {3, 150}) {
    SCOPED_TRACE(baseLength);
    ExportFolder folder;
    const std::string base(baseLength, 'r');
    for (int part : {1, 2}) {
      CFileDriverGrd0A driver;
      driver.Create(folder.File(base + "_p" + std::to_string(part) + ".grd0"));
      EXPECT_NO_THROW(WriteExport(driver, Named(names, part * 10)));
    }
    std::set<std::string> particleFiles;
    for (const std::string& name : Files(folder.Path())) {
      EXPECT_LE(name.size(), 255u) << name;
      if (name.find("_N17_p1.grd0") != std::string::npos) particleFiles.insert(name);
    }
    ASSERT_EQ(particleFiles.size(), names.size());
    EXPECT_TRUE(particleFiles.count(base + "_oil_N17_p1.grd0"));
    fs::copy_file(folder.File(base + "_p1.grd0"), folder.File(base + ".grd0"));
    CFileDriverGrd0A counts;
    ASSERT_TRUE(counts.MergeFiles(folder.File(base + ".grd0"), folder.File(base + "_p2.grd0"), 1, nullptr));
    CFileDriverGrd0A joiner;
    EXPECT_TRUE(joiner.FinaliseMergeFiles(folder.File(base + ".grd0"), 0, true));
    // Each class's joined file holds its own values of both runs: 2 (i + 1) + 30
    // for the class at position i.
    std::set<float> joinedValues;
    for (const std::string& part : particleFiles) {
      const std::string joined = part.substr(0, part.size() - std::string("_p1.grd0").size()) + ".grd0";
      EXPECT_FALSE(fs::exists(folder.File(part))) << part;
      const std::vector<std::vector<float>> values = ReadGrd0(folder.File(joined)).values;
      ASSERT_EQ(values.size(), 1u) << joined;
      joinedValues.insert(values[0][0]);
    }
    EXPECT_EQ(joinedValues, (std::set<float>{32, 34, 36, 38}));
    EXPECT_EQ(ReadGrd0(folder.File(base + "_oil_N17.grd0")).values, (std::vector<std::vector<float>>{{38}}));
  }
  // A cut part is the start of the cleaned name and the hash mark of the whole
  // name, and never longer than the room; below the mark's length, the mark alone.
  const std::string mark = TRK::ClassFileNamePart(a300, 0);
  EXPECT_TRUE(std::regex_match(mark, std::regex("~[0-9a-f]{8}"))) << mark;
  EXPECT_EQ(TRK::ClassFileNamePart(a300, 20), std::string(11, 'a') + mark);
  EXPECT_NE(TRK::ClassFileNamePart(a300 + "b", 20), TRK::ClassFileNamePart(a300, 20));
  EXPECT_EQ(TRK::ClassFileNamePart("oil", 3), "oil");
  EXPECT_EQ(TRK::ClassFileNamePart("oil spill", 12), "oil~" + TRK::ClassFileNamePart("oil spill").substr(10));
  // The rank of a repeated name fits the room too.
  const std::vector<std::string> twice = TRK::ClassFileNameParts({a300, a300}, 30);
  EXPECT_EQ(twice[0].size(), 30u);
  EXPECT_EQ(twice[1], TRK::ClassFileNamePart(a300, 28) + "~2");
}

// A particle file that cannot be made does not keep the files of the other
// classes from being written; the failure is reported when all are done.
TEST(FileDriverGrd0ATest, AFileThatCannotBeMadeIsReportedAfterTheOthers) {
  ExportFolder folder;
  fs::create_directory(folder.File("run_gas_N17.grd0"));  // no file can be made there
  CFileDriverGrd0A driver;
  driver.Create(folder.File("run.grd0"));
  try {
    WriteExport(driver, Named({"oil", "gas", "sand"}));
    ADD_FAILURE() << "no failure reported";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("error creating file"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadGrd0(folder.File("run_oil_N17.grd0")).values, (std::vector<std::vector<float>>{{1}}));
  EXPECT_EQ(ReadGrd0(folder.File("run_sand_N17.grd0")).values, (std::vector<std::vector<float>>{{3}}));
  EXPECT_EQ(ReadGrd0(folder.File("run.grd0")).values, (std::vector<std::vector<float>>{{1, 1, 1}}));
}
