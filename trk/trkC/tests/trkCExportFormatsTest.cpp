// The export formats as the C interface sees them: their registry rows and a
// file merge through a fresh clone of the format.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/tests/SaveFailureSupport.h"
#include "platform/core/tests/TestTemp.h"
#include "trk/trkC/FileDriverFactory.h"
#include "trk/trkFileDriver/FileDriver.h"
#include "trk/trkFileDriverTXT/tests/ExportFixture.h"
#include "trkCTestUtil.h"

using trktest::TextBuffer;

TEST(trkCExportFormatsTest, RegistryRowsOfTheExportFormats) {
  struct Row {
    int id;
    const char* textId;
    int type;
    const char* description;
    const char* extension;
    int engine;
    int merge;
  };
  const Row rows[] = {
      {3, "KML", 0, "Norhaven KML Particle Track", "kml", 5, 1},
      {10, "TXT", 0, "Norhaven TXT table Particle Track", "txt", 4, 0},
      {11, "COUNT_TXT", 2, "Norhaven Particle Track Particle Count, txt", "txt", 4, 0},
      {12, "COUNT_GRD0", 2, "Norhaven Particle Track Particle Count, grd0", "grd0", 5, 1},
      {13, "HEADER", 3, "Norhaven Particle Track Info", "txt", 4, 0},
      {14, "GRD0", 0, "Norhaven Grd0 Particle Track", "grd0", 5, 1},
      {15, "STATISTICS", 1, "Norhaven Particle Track Statistics", "txt", 4, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.textId);
    auto integer = [&row](int property) {
      int n = -99;
      void* value = &n;
      EXPECT_EQ(trkLibraryGetFormatDetail(row.id, property, 0, &value), 0);
      return n;
    };
    auto text = [&row](int property) {
      TextBuffer buffer(128);
      void* value = buffer.ptr();
      EXPECT_EQ(trkLibraryGetFormatDetail(row.id, property, buffer.length(), &value), 0);
      return buffer.value();
    };
    EXPECT_EQ(integer(0x20000001), row.id);
    EXPECT_EQ(integer(0x20000002), 1);
    EXPECT_EQ(integer(0x20000006), 1);
    EXPECT_EQ(integer(0x20000007), 0);
    EXPECT_EQ(integer(0x20000008), row.merge);
    EXPECT_EQ(integer(0x20000009), row.engine);
    EXPECT_EQ(integer(0x2020000A), row.type);
    EXPECT_EQ(text(0x20C0000B), row.textId);
    EXPECT_EQ(text(0x20000004), row.description);
    EXPECT_EQ(text(0x20000005), row.extension);
  }
  EXPECT_EQ(TRK::CFileDriverFactory::GetInstance().DeriveFormatFromExtension("GRD0"), 12);
  EXPECT_EQ(TRK::CFileDriverFactory::GetInstance().DeriveFormatFromExtension("kml"), 3);
}

TEST(trkCExportFormatsTest, FileMergeOfFormatsWithAndWithoutIt) {
  const auto dir = trktest::TempDir("export_merge");
  const std::string a = (dir / "a.kml").string();
  const std::string b = (dir / "b.kml").string();
  std::ofstream(a) << "<?xml version=\"1.0\"?>\n<kml>\n<Document>\n</Document>\n</kml>";
  std::ofstream(b) << "<?xml version=\"1.0\"?>\n<kml>\n<Document>\n</Document>\n</kml>";
  EXPECT_EQ(trkMergeFiles(a.c_str(), 0, b.c_str(), 0, 3, 1), 0);
  std::ofstream(b) << "<?xml version=\"1.1\"?>\n<kml>\n<Document>\n</Document>\n</kml>";
  EXPECT_EQ(trkMergeFiles(a.c_str(), 0, b.c_str(), 0, 3, 1), 100);
  EXPECT_EQ(trkMergeFiles(a.c_str(), 0, b.c_str(), 0, 10, 1), trkNOT_SUPPORTED);
  EXPECT_EQ(trkMergeFiles(a.c_str(), 0, b.c_str(), 0, 12, 1), 100);
}

// A merge that fails part way (a full disk), or whose target is a device, leaves
// the target as it was and nothing of its own in the folder.
TEST(trkCExportFormatsTest, AFailedFileMergeLeavesTheTarget) {
  struct Case {
    const char* name;
    int format, kind;
    const char* target;
    std::string targetText, sourceText;
  };
  const std::string kml = "<?xml version=\"1.0\"?>\n<kml>\n<Document>\n</Document>\n</kml>";
  const Case cases[] = {
      {"copy", 0, 2, "target.bin", std::string(100, 'o'), std::string(10000, 's')},
      {"KML", 3, 1, "a.kml", kml, kml},
  };
  for (const Case& c : cases) {
    for (const bool device : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (device ? " onto a device" : " with a full disk"));
      TestTempDir dir;
      const std::string source = dir.file("source");
      WriteBytes(source, c.sourceText);
      const std::string target = device ? FailingDevice(dir.path()) : dir.file(c.target);
      if (target.empty()) continue;  // no device node can be made here
      if (!device) WriteBytes(target, c.targetText);
      const std::vector<std::string> before = FolderNames(dir.path());
      {
        // The device refuses the bytes itself.
        const std::unique_ptr<FileSizeLimit> full(device ? nullptr : new FileSizeLimit(32));
        EXPECT_NE(trkMergeFiles(target.c_str(), 0, source.c_str(), 0, c.format, c.kind), 0);
      }
      trkGetLastError();
      EXPECT_EQ(FolderNames(dir.path()), before);
      EXPECT_TRUE(device ? IsCharDevice(target) : ReadBytes(target) == c.targetText);
    }
  }
}

// A copy merge into a file with a second name (a hard link) reaches both names,
// as a plain write would.
TEST(trkCExportFormatsTest, ACopyMergeKeepsTheTargetsOtherNames) {
  TestTempDir dir;
  const std::string source = dir.file("source"), target = dir.file("target"), other = dir.file("other");
  WriteBytes(source, std::string(10000, 's'));
  WriteBytes(target, std::string(100, 'o'));
  ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
  EXPECT_EQ(trkMergeFiles(target.c_str(), 0, source.c_str(), 0, 0, 2), 0);
  EXPECT_EQ(ReadBytes(target), std::string(10000, 's'));
  EXPECT_EQ(ReadBytes(other), std::string(10000, 's'));
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"other", "source", "target"}));
}

// A copy merge into a pipe writes the pipe where it is and returns: with 0
// once its reader has taken every byte, with 100 when the reader leaves
// early. Nothing else of the program holds the pipe open, which would keep a
// writer waiting for a reader that is gone.
TEST(trkCExportFormatsTest, ACopyMergeIntoAPipeReturns) {
  const struct {
    const char* what;
    size_t taken;  // the bytes the reader takes before it leaves
    int answer;
  } cases[] = {{"a reader of every byte", SIZE_MAX, 0}, {"a reader that leaves after 10 bytes", 10, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestTempDir dir;
    const std::string source = dir.file("source"), pipe = dir.file("pipe");
    std::string bytes(1 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
    WriteBytes(source, bytes);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The reader is there first, as a pipe's reader waits for its writer.
    const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const pid_t merge = fork();
    ASSERT_GE(merge, 0);
    if (merge == 0) {
      close(fd);
      signal(SIGPIPE, SIG_IGN);
      _exit(trkMergeFiles(pipe.c_str(), 0, source.c_str(), 0, 0, 2));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string read;
    int status = 0;
    bool ended = false, open = true;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      char block[65536];
      const ssize_t n = open ? ::read(fd, block, sizeof block) : -1;
      if (n > 0) {
        read.append(block, static_cast<size_t>(n));
        if (read.size() >= c.taken) {
          close(fd);
          open = false;
        }
        continue;
      }
      ended = waitpid(merge, &status, WNOHANG) == merge;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (open) {
      // What the merge wrote after the last read.
      char block[65536];
      for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) read.append(block, static_cast<size_t>(n));
      close(fd);
    }
    if (!ended) {
      kill(merge, SIGKILL);
      waitpid(merge, &status, 0);
      ADD_FAILURE() << "the merge never returned";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.answer);
    if (c.answer == 0) {
      EXPECT_TRUE(read == bytes) << read.size() << " bytes read";
    }
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"pipe", "source"}));
  }
}

namespace {

namespace fs = std::filesystem;

// Two oil particles over 600 time steps: each particle file, count file and
// KML document is larger than the few KiB a nearly full temporary folder has.
ExportTrack LongOilTrack(double shift) {
  ExportTrack spec;
  spec.timesteps = 600;
  ExportClass oil{"oil", {"x", "y", "mass"}, {17, 4}, {}};
  for (int t = 0; t < spec.timesteps; ++t)
    oil.steps.push_back({{17, {shift + t, 2.0, 3.0}}, {4, {5.0, shift - t, 7.0}}});
  spec.classes = {oil};
  return spec;
}

void WriteFormat(int format, const std::string& file, const ExportTrack& spec) {
  TRK::IFileDriver* clone = nullptr;
  ASSERT_TRUE(TRK::CFileDriverFactory::GetInstance().CloneFormat(format, clone));
  const std::unique_ptr<TRK::IFileDriver> owned(clone);
  auto* driver = dynamic_cast<TRK::CFileDriver*>(clone);
  ASSERT_NE(driver, nullptr);
  driver->Create(file);
  WriteExport(*driver, spec);
}

// A merge that saves whole files over targets in a folder: how it makes its
// inputs, the files it saves and the parts a join removes when it may.
struct SMerge {
  const char* name;
  std::function<void(const TestTempDir&)> prepare;
  std::vector<std::string> targets, parts;
  std::function<int(const TestTempDir&)> run;
};

const std::vector<SMerge>& Merges() {
  static const std::vector<SMerge> merges = {
      {"KML merge",
       [](const TestTempDir& dir) {
         WriteFormat(3, dir.file("a.kml"), LongOilTrack(0));
         WriteFormat(3, dir.file("b.kml"), LongOilTrack(1000));
       },
       {"a.kml"},
       {},
       [](const TestTempDir& dir) {
         return trkMergeFiles(dir.file("a.kml").c_str(), 0, dir.file("b.kml").c_str(), 0, 3, 1);
       }},
      {"count merge",
       [](const TestTempDir& dir) {
         WriteFormat(12, dir.file("counts.grd0"), LongOilTrack(0));
         WriteFormat(12, dir.file("more.grd0"), LongOilTrack(0));
       },
       {"counts.grd0"},
       {},
       [](const TestTempDir& dir) {
         return trkMergeFiles(dir.file("counts.grd0").c_str(), 0, dir.file("more.grd0").c_str(), 0, 12, 1);
       }},
      // Over the particle files of an earlier join.
      {"grd0 join",
       [](const TestTempDir& dir) {
         WriteFormat(14, dir.file("run_p1.grd0"), LongOilTrack(100));
         WriteFormat(14, dir.file("run_p2.grd0"), LongOilTrack(200));
         fs::copy_file(dir.file("run_p1.grd0"), dir.file("run.grd0"));
         ASSERT_EQ(trkMergeFiles(dir.file("run.grd0").c_str(), 0, dir.file("run_p2.grd0").c_str(), 0, 14, 1),
                   0);
         for (const char* name : {"run_oil_N17.grd0", "run_oil_N4.grd0"})
           WriteBytes(dir.file(name), "earlier");
       },
       {"run_oil_N17.grd0", "run_oil_N4.grd0"},
       {"run_oil_N17_p1.grd0", "run_oil_N17_p2.grd0", "run_oil_N4_p1.grd0", "run_oil_N4_p2.grd0"},
       [](const TestTempDir& dir) {
         return trkFinaliseMergeFiles(dir.file("run.grd0").c_str(), 0, 14, 0, 1);
       }},
  };
  return merges;
}

}  // namespace

// Where a plain write over the targets works, every merge saves as in a plain
// folder: the targets (each with a second name, so that the merge writes them
// in place through a temporary copy) hold what a plain folder's merge gives,
// under both names. A folder that lets no name go keeps a join's parts: every
// particle is still joined, and the join answers that it kept them.
TEST(trkCExportFormatsTest, AMergeSavesWhereAPlainWriteWould) {
  enum Where { kAppendOnlyFolder, kImmutableFolder, kTemporaryFolderNearlyFull };
  const struct {
    Where where;
    const char* name;
  } cases[] = {
      {kAppendOnlyFolder, "a folder marked append-only"},
      {kImmutableFolder, "a folder marked immutable"},
      {kTemporaryFolderNearlyFull, "a temporary folder with a few KiB free"},
  };
  for (const SMerge& m : Merges()) {
    TestTempDir inputs;
    m.prepare(inputs);
    // The folder as the merge finds it.
    const auto copyInputs = [&](const TestTempDir& dir) {
      for (const std::string& name : FolderNames(inputs.path()))
        fs::copy_file(inputs.file(name), dir.file(name));
      for (const std::string& name : m.targets)
        ASSERT_EQ(link(dir.file(name).c_str(), dir.file(name + ".link").c_str()), 0);
    };
    TestTempDir plain;
    copyInputs(plain);
    ASSERT_EQ(m.run(plain), 0) << m.name;
    std::vector<std::string> merged;
    for (const std::string& name : m.targets) merged.push_back(ReadBytes(plain.file(name)));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(m.name) + ", " + c.name);
      TestTempDir dir, temporary;
      ASSERT_EQ(chmod(temporary.path().c_str(), 01777), 0);
      const TemporaryFolder tmp(temporary.path());
      copyInputs(dir);
      const std::vector<std::string> before = FolderNames(dir.path());
      const bool keepsNames = c.where != kTemporaryFolderNearlyFull;
      // A join that may not remove its parts answers so.
      const int expected = keepsNames && !m.parts.empty() ? 100 : 0;
      int answer;
      if (keepsNames) {
        const AppendOnlyFolder marked(dir.path(),
                                      c.where == kImmutableFolder ? FS_IMMUTABLE_FL : FS_APPEND_FL);
        if (!marked.Marked()) GTEST_SKIP() << "marking a folder needs root and a file system that keeps it";
        answer = m.run(dir);
      } else {
        const int result = RunInMountNamespace([&] {
          return MountFullFolder(temporary.path(), 64 * 1024, 4096) && m.run(dir) == expected &&
                 FolderNames(temporary.path()) == std::vector<std::string>{"filler"};
        });
        if (result < 0) GTEST_SKIP() << "no mount namespace can be made here";
        answer = result == 1 ? expected : -1;
      }
      EXPECT_EQ(answer, expected);
      EXPECT_EQ(FolderNames(dir.path()), keepsNames ? before : FolderNames(plain.path()));
      EXPECT_TRUE(FolderNames(temporary.path()).empty());
      for (size_t i = 0; i < m.targets.size(); ++i) {
        // (Compared as a truth, so that a failure names the file without printing its bytes.)
        EXPECT_TRUE(ReadBytes(dir.file(m.targets[i])) == merged[i]) << m.targets[i];
        EXPECT_TRUE(ReadBytes(dir.file(m.targets[i] + ".link")) == merged[i]) << m.targets[i];
      }
    }
  }
}

// A first join (no joined particle file yet) in a folder that lets no name go:
// an append-only folder takes the joined files, and the join answers that it
// kept the parts; an immutable one takes no new file, so nothing is joined, the
// join answers so, and the parts stay.
TEST(trkCExportFormatsTest, AFirstJoinInAFolderThatLetsNoNameGo) {
  const struct {
    int mark;
    const char* name;
    bool joined;
  } cases[] = {{FS_APPEND_FL, "append-only", true}, {FS_IMMUTABLE_FL, "immutable", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestTempDir dir, temporary;
    ASSERT_EQ(chmod(temporary.path().c_str(), 01777), 0);
    const TemporaryFolder tmp(temporary.path());
    WriteFormat(14, dir.file("run_p1.grd0"), LongOilTrack(100));
    WriteFormat(14, dir.file("run_p2.grd0"), LongOilTrack(200));
    const std::string joined = dir.file("run.grd0");
    ASSERT_EQ(trkMergeFiles(joined.c_str(), 0, dir.file("run_p1.grd0").c_str(), 0, 14, 2), 0);
    ASSERT_EQ(trkMergeFiles(joined.c_str(), 0, dir.file("run_p2.grd0").c_str(), 0, 14, 1), 0);
    std::vector<std::string> expected = FolderNames(dir.path());
    if (c.joined) expected.insert(expected.begin(), {"run_oil_N17.grd0", "run_oil_N4.grd0"});
    std::sort(expected.begin(), expected.end());
    int answer;
    {
      const AppendOnlyFolder marked(dir.path(), c.mark);
      if (!marked.Marked()) GTEST_SKIP() << "marking a folder needs root and a file system that keeps it";
      answer = trkFinaliseMergeFiles(joined.c_str(), 0, 14, 0, 1);
    }
    EXPECT_EQ(answer, 100);
    EXPECT_EQ(FolderNames(dir.path()), expected);
    EXPECT_TRUE(FolderNames(temporary.path()).empty());
  }
}

namespace {

// Every file of a folder: its name and its bytes.
std::vector<std::pair<std::string, std::string>> FolderFiles(const TestTempDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : FolderNames(dir.path())) files.emplace_back(name, ReadBytes(dir.file(name)));
  return files;
}

}  // namespace

// Once its file is closed, a handle of an export format takes no more writes:
// every save fails, the first timestep of a format written as the track goes
// (which brings the header) fails at its add, a timestep fails at the
// finalise that writes it, and the folder stays as the close left it. The
// file is closed after the first timestep or before any.
TEST(trkCExportFormatsTest, WritesAfterTheFileIsClosedFail) {
  const struct {
    int format;
    const char* file;
    bool asItGoes;        // the header goes out with the first timestep
    bool finaliseWrites;  // each timestep goes out at its finalise
  } formats[] = {
      {3, "track.kml", false, false},  {10, "track.txt", true, true}, {11, "counts.txt", true, true},
      {12, "counts.grd0", true, true}, {13, "info.txt", true, false}, {14, "run.grd0", true, true},
      {15, "stats.txt", false, false},
  };
  for (const auto& f : formats)
    for (const int stepsBeforeClose : {1, 0}) {
      SCOPED_TRACE(std::string(f.file) + ", " + std::to_string(stepsBeforeClose) +
                   " timesteps before the close");
      TestTempDir dir;
      const std::string file = dir.file(f.file);
      void* driver = nullptr;
      void* track = nullptr;
      int trackNo = 0;
      ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), f.format, 0, &driver), trkOK);
      ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
      std::string projection = "UTM-32", start = "2000-01-01 00:00:00";
      ASSERT_EQ(trkSetTrackDetail(track, 0x10C0000A, static_cast<int>(projection.size()), projection.data()),
                trkOK);
      ASSERT_EQ(trkSetTrackDetail(track, 0x10040008, static_cast<int>(start.size()), start.data()), trkOK);
      double length = 30;
      int expected = 3;
      ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
      ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
      void* cls = nullptr;
      int classNo = 0;
      ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
      for (std::string code : {"x", "y"}) {
        void* variable = nullptr;
        int index = 0;
        ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
        ASSERT_EQ(trkSetClassVariableDetail(variable, 0x04C0000D, static_cast<int>(code.size()), code.data()),
                  trkOK);
      }
      ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
      int pid = 0;
      ASSERT_EQ(trkAddParticle(track, classNo, 17, 0, &pid), trkOK);
      const double values[] = {10.0, 20.0};
      for (int t = 0; t < stepsBeforeClose; ++t) {
        int index = -1;
        ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
        ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, index, 0, values), trkOK);
        ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
      }
      ASSERT_EQ(trkSaveTrack(track), trkOK);
      ASSERT_EQ(trkCloseFile(driver), trkOK);
      const auto closed = FolderFiles(dir);

      // A save with no timestep left to write.
      std::string engine = "engine";
      ASSERT_EQ(trkSetTrackDetail(track, 0x10C00001, static_cast<int>(engine.size()), engine.data()), trkOK);
      EXPECT_EQ(trkSaveTrack(track), trkUNDEFINED);
      // A refused add leaves the track as it was: its latest timestep (none) is finalised.
      int index = -1;
      const bool refused = f.asItGoes && stepsBeforeClose == 0;
      EXPECT_EQ(trkAddNextTimestep(track, &index), refused ? trkUNDEFINED : trkOK);
      int count = -1;
      EXPECT_EQ(trkCountTimesteps(track, &count), trkOK);
      EXPECT_EQ(count, refused ? 0 : stepsBeforeClose + 1);
      index = stepsBeforeClose;
      EXPECT_EQ(trkSetParticleTimestepValues(track, classNo, pid, index, 0, values), trkOK);
      EXPECT_EQ(trkFinaliseTimestep(track), f.finaliseWrites || refused ? trkUNDEFINED : trkOK);
      EXPECT_EQ(trkSaveTrack(track), trkUNDEFINED);
      EXPECT_EQ(trkRelaseTrack(&track), trkOK);
      EXPECT_EQ(trkReleaseFile(&driver), trkOK);
      EXPECT_TRUE(FolderFiles(dir) == closed) << "the folder changed";
    }
}

// A save made between a timestep's add and its finalise leaves the timestep
// to the finalise: the text table and the counts hold the particles set after
// the save. A timestep never finalised goes out when the file is closed.
TEST(trkCExportFormatsTest, ASaveBeforeATimestepsFinaliseKeepsItsLaterParticles) {
  const struct {
    int format;
    const char* file;
    const char* expected;  // a line the file holds
    size_t rows;           // lines of the timestep
  } formats[] = {
      {10, "track.txt", "2000-01-01 00:00:00, 1, 4, 30, 40", 2},
      {11, "counts.txt", "2000-01-01 00:00:00, 2", 1},
  };
  for (const auto& f : formats)
    for (const bool finalise : {true, false}) {
      SCOPED_TRACE(std::string(f.file) + (finalise ? ", finalised" : ", never finalised"));
      TestTempDir dir;
      const std::string file = dir.file(f.file);
      void* driver = nullptr;
      void* track = nullptr;
      int trackNo = 0;
      ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), f.format, 0, &driver), trkOK);
      int timeStamps = 0;
      ASSERT_EQ(trkSetFileOption(driver, 5, 0, &timeStamps), trkOK);
      ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
      std::string start = "2000-01-01 00:00:00";
      ASSERT_EQ(trkSetTrackDetail(track, 0x10040008, static_cast<int>(start.size()), start.data()), trkOK);
      void* cls = nullptr;
      int classNo = 0;
      ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
      for (std::string code : {"x", "y"}) {
        void* variable = nullptr;
        int index = 0;
        ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
        ASSERT_EQ(trkSetClassVariableDetail(variable, 0x04C0000D, static_cast<int>(code.size()), code.data()),
                  trkOK);
      }
      ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
      int index = -1, first = 0, second = 0;
      ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
      ASSERT_EQ(trkAddParticle(track, classNo, 17, 0, &first), trkOK);
      const double values17[] = {10.0, 20.0}, values4[] = {30.0, 40.0};
      ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, first, index, 0, values17), trkOK);
      ASSERT_EQ(trkSaveTrack(track), trkOK);
      ASSERT_EQ(trkAddParticle(track, classNo, 4, 0, &second), trkOK);
      ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, second, index, 0, values4), trkOK);
      if (finalise) {
        ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
      }
      EXPECT_EQ(trkSaveTrack(track), trkOK);
      EXPECT_EQ(trkRelaseTrack(&track), trkOK);
      EXPECT_EQ(trkReleaseFile(&driver), trkOK);
      const std::string text = ReadBytes(file);
      EXPECT_NE(text.find(std::string(f.expected) + "\n"), std::string::npos) << text;
      size_t rows = 0;
      for (size_t at = text.find("\n0, 2000-01-01 00:00:00, "); at != std::string::npos;
           at = text.find("\n0, 2000-01-01 00:00:00, ", at + 1))
        ++rows;
      EXPECT_EQ(rows, f.rows) << text;
    }
}
