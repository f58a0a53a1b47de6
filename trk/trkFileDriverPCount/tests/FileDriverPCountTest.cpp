/*
 * Checks the text and grd0 count drivers and the merging of grd0 count files. Most cases build a
 * small track with Counts, send it through a driver with WriteExport, and compare the file's text,
 * its bytes or the values ReadGrd0 returns. The merge cases also check what is left behind after a
 * refusal or failure, where the destination has to keep its old content.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileDriverPCount.h"
#include "Grd0Reader.h"
#include "platform/core/tests/SaveFailureSupport.h"
#include "platform/core/tests/TestTemp.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkFileDriverTXT/tests/ExportFixture.h"

using TRK::CFileDriverPCountTxt;
using TRK::CFilerDriverPCountGrd0;

namespace {
// Class 1 with 3 particles at timestep 0 and 1 at timestep 1; class 2 without any.
ExportTrack Counts() {
  ExportTrack spec;
  spec.timesteps = 2;
  // Oil has rows for particles 1, 2 and 3 in the first step and for particle 2 in the second, so
  // its counts are 3 and 1. Gas has no steps at all and must still come out as 0 and 0.
  spec.classes = {{"oil", {"x", "y"}, {1, 2, 3}, {{{1, {0, 0}}, {2, {0, 0}}, {3, {0, 0}}}, {{2, {1, 1}}}}},
                  {"gas", {"x"}, {}, {}}};
  return spec;
}
}  // namespace

TEST(FileDriverPCountTest, TextCountsHoldOneRowPerTimestep) {
  struct Case {
    const char* name;
    int namesInHeading;
    const char* heading;
  };
  for (const Case& c : {Case{"names", 1, "# Timestep, Date/Time, oil, gas\n"},
                        Case{"numbers", 0, "# Timestep, Date/Time, 1, 2\n"}}) {
    SCOPED_TRACE(c.name);
    ExportFolder folder;
    const std::string file = folder.File("counts.txt");
    CFileDriverPCountTxt driver;
    // The time stamps differ from run to run, so they are switched off to let the whole file be
    // compared.
    driver.SetOptionInt(5, 0);
    driver.SetOptionInt(6, c.namesInHeading);
    driver.Create(file);
    WriteExport(driver, Counts());
    // The end time is one step of 30 seconds after the start, because two steps have one interval
    // between them.
    EXPECT_EQ(
        ReadText(file),
        std::string("#  - Norhaven Particle Track Particle count TXT output- \n"
                    "# TimeStepSeconds : 30\n"
                    "# Engine          : engine\n"
                    "# StartTime       : 2000-01-01 00:00:00\n"
                    "# ExpectedEndTime : 2000-01-01 00:00:30\n"
                    "# - Classes --------------------------------------------------------------------\n"
                    "# ClassID : 1, Name : oil\n"
                    "# ClassID : 2, Name : gas\n"
                    "# - Data format --------------------------------------------------------------\n") +
            c.heading +
            "0, 2000-01-01 00:00:00, 3, 0\n"
            "1, 2000-01-01 00:00:30, 1, 0\n");
  }
}

TEST(FileDriverPCountTest, TextWidthAndPrecisionAreBounded) {
  CFileDriverPCountTxt driver;
  // The refused values must not be stored: after the throws the options still read 1 and 8, which
  // are the defaults as nothing else has set them.
  EXPECT_THROW(driver.SetOptionInt(3, 2147483647), trkException);
  EXPECT_THROW(driver.SetOptionInt(4, 2147483647), trkException);
  EXPECT_EQ(driver.GetOptionInt(3), 1);
  EXPECT_EQ(driver.GetOptionInt(4), 8);
}

TEST(FileDriverPCountTest, Grd0CountsReadBackThroughTheDataFileLibrary) {
  ExportFolder folder;
  const std::string file = folder.File("counts.grd0");
  CFilerDriverPCountGrd0 driver;
  driver.Create(file);
  WriteExport(driver, Counts());
  const Grd0Content c = ReadGrd0(file);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.title, "Particle Count");
  EXPECT_EQ(c.names, (std::vector<std::string>{"oil", "gas"}));
  EXPECT_EQ(c.types, (std::vector<int>{100464, 100464}));
  EXPECT_EQ(c.units, (std::vector<int>{99013, 99013}));
  EXPECT_EQ(c.date, "2000-01-01");
  EXPECT_EQ(c.time, "00:00:00");
  EXPECT_EQ(c.step, 30.0);
  // The outer list runs over timesteps and the inner one over classes, so {3, 0} is oil and gas at
  // the first step.
  EXPECT_EQ(c.values, (std::vector<std::vector<float>>{{3, 0}, {1, 0}}));
}

TEST(FileDriverPCountTest, Grd0CountFileThatCannotBeMadeIsReported) {
  CFilerDriverPCountGrd0 driver;
  // Stands outside the expectation on purpose: Create only keeps the name, and the bad folder is
  // met when the header makes the file.
  driver.Create("/nonexistent-folder/counts.grd0");
  EXPECT_THROW(WriteExport(driver, Counts()), trkException);
}

TEST(FileDriverPCountTest, MergingCountFilesAddsTheirCounts) {
  struct Case {
    const char* name;
    ExportTrack source;
    bool merged;
    std::vector<std::vector<float>> values;
  };
  // Each refused source differs from the destination in a single respect, so that one check at a
  // time is tried: step length here, then item name, then number of steps.
  ExportTrack otherStep = Counts();
  otherStep.timestepLength = 60;
  ExportTrack otherClass = Counts();
  otherClass.classes[1].name = "tar";
  // Same start and step length, one step more: the time axes end apart.
  ExportTrack longer = Counts();
  longer.timesteps = 3;
  ExportTrack more = Counts();
  more.classes[1].particles = {5};
  // Gas gets one particle, present in the second step only. The sums are then 3+3 and 0+0 for the
  // first step, 1+1 and 0+1 for the second: {6, 0} and {2, 1}.
  more.classes[1].steps = {{}, {{5, {0}}}};
  const Case cases[] = {
      {"same layout", more, true, {{6, 0}, {2, 1}}},
      {"other time step", otherStep, false, {{3, 0}, {1, 0}}},
      {"other item", otherClass, false, {{3, 0}, {1, 0}}},
      {"other step count", longer, false, {{3, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportFolder folder;
    const std::string destination = folder.File("a.grd0");
    const std::string source = folder.File("b.grd0");
    {
      // The inner block ends both writers before the merge opens their files.
      CFilerDriverPCountGrd0 a;
      a.Create(destination);
      WriteExport(a, Counts());
      CFilerDriverPCountGrd0 b;
      b.Create(source);
      WriteExport(b, c.source);
    }
    CFilerDriverPCountGrd0 merger;
    EXPECT_EQ(merger.MergeFiles(destination, source, 1, nullptr), c.merged);
    // In the refused cases the expected values are the destination's own, which shows that nothing
    // was added before the refusal.
    EXPECT_EQ(ReadGrd0(destination).values, c.values);
  }
  CFilerDriverPCountGrd0 merger;
  // Missing files are answered with false, not with an exception.
  EXPECT_FALSE(merger.MergeFiles("/nonexistent/a.grd0", "/nonexistent/b.grd0", 1, nullptr));
}

// A merge that fails part way (a full disk) leaves the destination as it was,
// not partly added, and nothing of its own beside it.
TEST(FileDriverPCountTest, AMergeFailingPartWayLeavesTheDestination) {
  TestTempDir folder;
  const std::string destination = folder.file("a.grd0");
  const std::string source = folder.file("b.grd0");
  ExportTrack more = Counts();
  more.classes[1].particles = {5};
  more.classes[1].steps = {{}, {{5, {0}}}};
  {
    CFilerDriverPCountGrd0 a;
    a.Create(destination);
    WriteExport(a, Counts());
    CFilerDriverPCountGrd0 b;
    b.Create(source);
    WriteExport(b, more);
  }
  // Taken before the merge, both as the content to compare with and as the size the limit is
  // derived from.
  const std::string before = ReadBytes(destination);
  CFilerDriverPCountGrd0 merger;
  {
    // The limit is held in its own block so that it covers the merge and not the checks after it.
    FileSizeLimit full(before.size() - 4);  // the last value cannot be written
    EXPECT_FALSE(merger.MergeFiles(destination, source, 1, nullptr));
  }
  EXPECT_EQ(ReadBytes(destination), before);
  // A leftover working copy would appear here as a third name.
  EXPECT_EQ(FolderNames(folder.path()), (std::vector<std::string>{"a.grd0", "b.grd0"}));
}

TEST(FileDriverPCountTest, MergeTakesTheSourceWhereTheDestinationHasNoValue) {
  ExportFolder folder;
  const std::string destination = folder.File("a.grd0");
  const std::string source = folder.File("b.grd0");
  // Uses CGrd0File directly, because the count driver writes counts and could not put the no-value
  // mark 1e-35 into a file. The calls follow the order the file needs: header, axis, item,
  // definitions, file, values.
  auto write = [](const std::string& file, std::vector<float> values) {
    CGrd0File f;
    f.CreateHeader("Particle Count", 1);
    f.SetTimeAxis("2000-01-01", "00:00:00", 30);
    f.AddItem("oil", 100464, 99013);
    f.WriteItemDefinitions();
    f.CreateFile(file);
    for (float v : values) EXPECT_EQ(f.WriteValue(v), 0);
  };
  write(destination, {1e-35f, 2, 7});
  write(source, {4, 3, 1e-35f});
  EXPECT_EQ(CGrd0File::MergeCountFiles(destination, source), 0);
  // A step with a value on one side takes that value, so the first gives 4 and the last 7; the
  // middle step has both and gives 2+3=5.
  EXPECT_EQ(ReadGrd0(destination).values, (std::vector<std::vector<float>>{{4}, {5}, {7}}));
}

// Two count files of the same start and step length but of other step counts
// do not fit, whichever is the longer: nothing is added, the shorter is not
// cut, and the merge is refused before a step is read.
TEST(FileDriverPCountTest, CountFilesOfOtherStepCountsDoNotFit) {
  // Both directions are tried, since a test that only looked for a longer source would let a
  // shorter one through.
  for (const auto& [destinationSteps, sourceSteps] : {std::pair{2, 3}, std::pair{3, 2}}) {
    SCOPED_TRACE(std::to_string(destinationSteps) + " steps and " + std::to_string(sourceSteps));
    ExportFolder folder;
    const std::string destination = folder.File("a.grd0");
    const std::string source = folder.File("b.grd0");
    for (const auto& [file, steps] :
         {std::pair{destination, destinationSteps}, std::pair{source, sourceSteps}}) {
      ExportTrack spec = Counts();
      spec.timesteps = steps;
      CFilerDriverPCountGrd0 driver;
      driver.Create(file);
      WriteExport(driver, spec);
    }
    const std::string before = ReadBytes(destination);
    // The check and the merge must agree on the code: 2 means that the files do not fit, and 0 is
    // a completed merge.
    EXPECT_EQ(CGrd0File::CheckCountFiles(destination, source), 2);
    EXPECT_EQ(CGrd0File::MergeCountFiles(destination, source), 2);
    EXPECT_EQ(ReadBytes(destination), before);
  }
}

TEST(FileDriverPCountTest, TextCountsIgnoreTheHostLocale) {
  ExportFolder folder;
  const auto texts = TextsUnderBothLocales([&] {
    CFileDriverPCountTxt driver;
    driver.SetOptionInt(5, 0);
    driver.Create(folder.File("counts.txt"));
    WriteExport(driver, LocaleProbe());
    return ReadText(folder.File("counts.txt"));
  });
  // Tested before the skip below, so the decimal point is checked even on a host where no second
  // locale can be made.
  EXPECT_NE(texts.first.find("# TimeStepSeconds : 1234.5\n"), std::string::npos) << texts.first;
  if (texts.second.empty()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  EXPECT_EQ(texts.second, texts.first);
}
