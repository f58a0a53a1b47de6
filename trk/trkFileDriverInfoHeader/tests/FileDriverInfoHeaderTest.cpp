/*
 * Writes one small track through the driver twice, as the full report and as the plain variable
 * list, and compares the whole text of each file with the expected one. The options are set before
 * Create, and each case has its own folder and driver.
 */
#include <gtest/gtest.h>

#include <string>

#include "FileDriverInfoHeader.h"
#include "trk/trkFileDriverTXT/tests/ExportFixture.h"

using TRK::CFileDriverInfoHeader;

namespace {
// Class oil has two variables and two particles, which the report gives as NrVariables 2 and a
// total of 2. Class gas has neither: the report still prints its heading and a total of 0.
ExportTrack Track() {
  ExportTrack spec;
  spec.timesteps = 2;
  spec.classes = {{"oil", {"x", "y"}, {1, 2}, {{{1, {0, 0}}}, {{2, {1, 1}}}}}, {"gas", {}, {}, {}}};
  return spec;
}
}  // namespace

TEST(FileDriverInfoHeaderTest, ReportOrVariableList) {
  struct Case {
    const char* name;
    int report;
    const char* separator;
    std::string expected;
  };
  // The list case has no line for gas, since it prints one line per variable, and its semicolon
  // shows that the separator comes from the option.
  const Case cases[] = {
      {"report", 1, ", ",
       "#  - Norhaven Particle Track Info output- \n"
       "# - Settings -----------------------------------------------------------------\n"
       "# TimeStep (sec)  : 30\n"
       "# Engine          : engine\n"
       "# StartTime       : 2000-01-01 00:00:00\n"
       "# ExpectedEndTime : 2000-01-01 00:00:30\n"
       "# Projection      : UTM-32\n"
       "# - Classes ------------------------------------------------------------------\n"
       "# ClassID : 1, Name : oil, NrVariables : 2\n"
       "# Variable, Code, Description, QTYType, QTYUnit\n"
       "# 1, x, about x, ITEM_WATER_LEVEL, UNIT_METER\n"
       "# 2, y, about y, ITEM_WATER_LEVEL, UNIT_METER\n"
       "# - Classes ------------------------------------------------------------------\n"
       "# ClassID : 2, Name : gas, NrVariables : 0\n"
       "# Variable, Code, Description, QTYType, QTYUnit\n"
       "# Total timestep count , 2\n"
       "# Total particle counts\n"
       "# oil, 2\n"
       "# gas, 0\n"},
      {"list", 0, ";", "1;oil;x;about x\n1;oil;y;about y\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportFolder folder;
    const std::string file = folder.File("info.txt");
    CFileDriverInfoHeader driver;
    driver.SetOptionInt(5, 0);
    driver.SetOptionInt(1, c.report);
    driver.SetOptionString(2, c.separator);
    driver.Create(file);
    WriteExport(driver, Track());
    EXPECT_EQ(ReadText(file), c.expected);
  }
}
