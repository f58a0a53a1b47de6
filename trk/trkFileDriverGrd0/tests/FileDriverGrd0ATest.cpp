#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileDriverGrd0A.h"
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
  spec.classes = {{"oil", {"x", "y", "mass"}, {17, 4},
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
      {"d/run.grd0", "../../etc/oil 2.5", true, "d/run_______etc_oil_2_5_N17.grd0"},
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
  EXPECT_EQ(Files(folder.Path()), (std::vector<std::string>{"run.grd0", "run_oil_N17.grd0", "run_oil_N4.grd0"}));
  const Grd0Content c = ReadGrd0(folder.File("run_oil_N17.grd0"));
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.title, "Particle track oil_N17");
  EXPECT_EQ(c.names, (std::vector<std::string>{"x", "y", "mass"}));
  EXPECT_EQ(c.step, 30.0);
  const float d = 1e-35f;
  EXPECT_EQ(c.values, (std::vector<std::vector<float>>{{1, 2, 3}, {d, d, d}, {8, 9, 10}}));
  EXPECT_EQ(ReadGrd0(folder.File("run.grd0")).values, (std::vector<std::vector<float>>{{1}, {1}, {1}}));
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
            (std::vector<std::string>{"other_oil_N17_p1.grd0", "run.grd0", "run_oil_N17.grd0", "run_oil_N17_p1.grd0.bak",
                                      "run_oil_N17_pX.grd0", "run_oil_N4.grd0", "run_p1.grd0", "run_p2.grd0",
                                      "run_p3.grd0"}));
  const float d = 1e-35f;
  EXPECT_EQ(ReadGrd0(folder.File("run_oil_N17.grd0")).values,
            (std::vector<std::vector<float>>{{1 + 100 + 1 + 200 + 1 + 300, 6, 9}, {d, d, d}, {624, 27, 30}}));
  EXPECT_EQ(ReadGrd0(folder.File("run.grd0")).values, (std::vector<std::vector<float>>{{3}, {3}, {3}}));
}

TEST(FileDriverGrd0ATest, JoinWithoutTheCountFileChangesNothing) {
  ExportFolder folder;
  std::ofstream(folder.File("run_oil_N17_p1.grd0")) << "x";
  CFileDriverGrd0A joiner;
  EXPECT_FALSE(joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, true));
  EXPECT_TRUE(fs::exists(folder.File("run_oil_N17_p1.grd0")));
}

TEST(FileDriverGrd0ATest, ClassNamesThatCleanAlikeAreMadeDistinct) {
  const struct {
    std::vector<std::string> names;
    std::vector<std::string> parts;
  } cases[] = {
      {{"oil", "gas"}, {"oil", "gas"}},
      {{"oil spill", "oil_spill", "gas", "oil/spill"}, {"oil_spill", "oil_spill~2", "gas", "oil_spill~3"}},
      // A marked name cannot meet a class that is really named so.
      {{"a~2", "a", "a"}, {"a_2", "a", "a~2"}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TRK::ClassFileNameParts(c.names), c.parts);
}

TEST(FileDriverGrd0ATest, ClassesWhoseNamesCleanAlikeKeepFilesOfTheirOwnThroughTheJoin) {
  // Particle 17 in both classes, with values that tell the classes and runs apart.
  const auto spec = [](double shift) {
    ExportTrack track;
    track.timesteps = 1;
    track.classes = {{"oil spill", {"x"}, {17}, {{{17, {1 + shift}}}}},
                     {"oil_spill", {"x"}, {17}, {{{17, {2 + shift}}}}}};
    return track;
  };
  ExportFolder folder;
  for (int part : {1, 2}) {
    CFileDriverGrd0A driver;
    driver.Create(folder.File("run_p" + std::to_string(part) + ".grd0"));
    WriteExport(driver, spec(part * 10));
  }
  EXPECT_EQ(ReadGrd0(folder.File("run_oil_spill_N17_p1.grd0")).values,
            (std::vector<std::vector<float>>{{11}}));
  EXPECT_EQ(ReadGrd0(folder.File("run_oil_spill~2_N17_p1.grd0")).values,
            (std::vector<std::vector<float>>{{12}}));
  fs::copy_file(folder.File("run_p1.grd0"), folder.File("run.grd0"));
  CFileDriverGrd0A counts;
  ASSERT_TRUE(counts.MergeFiles(folder.File("run.grd0"), folder.File("run_p2.grd0"), 1, nullptr));
  CFileDriverGrd0A joiner;
  EXPECT_TRUE(joiner.FinaliseMergeFiles(folder.File("run.grd0"), 0, true));
  EXPECT_EQ(ReadGrd0(folder.File("run_oil_spill_N17.grd0")).values,
            (std::vector<std::vector<float>>{{11 + 21}}));
  EXPECT_EQ(ReadGrd0(folder.File("run_oil_spill~2_N17.grd0")).values,
            (std::vector<std::vector<float>>{{12 + 22}}));
  EXPECT_FALSE(fs::exists(folder.File("run_oil_spill~2_N17_p2.grd0")));
}
