/*
 * Runs the TXT driver from its options through Create and WriteExport, then compares the text read
 * back from disk. Most cases share the TwoClasses track, whose uneven classes, missing rows and
 * value that is not a number exercise the filling of columns. Tests that compare rows first set
 * option 5 to 0, which leaves out the lines holding the current time. The rest cover the time
 * stamps themselves, the option table with its refusals, and the host's locale.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "ExportFixture.h"
#include "FileDriverTXT.h"
#include "trk/trkBase/trkException.h"

namespace {

// Two classes of 3 and 5 variables; particle 2 of the first class is absent at
// timestep 1 and holds a value that is not a number at timestep 0.
ExportTrack TwoClasses() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ExportTrack spec;
  spec.timesteps = 2;
  // More than the two steps written, so the header shows that the end time follows the expected
  // count: nine steps of 30 seconds after the start give 00:04:30.
  spec.expected = 10;
  // The second class has an empty row list at timestep 1, so particle 7 gets no row there. 1e-35
  // and 1e6 show where %g with precision 8 uses an exponent and where it does not.
  spec.classes = {{"oil", {"x", "y", "temp"}, {1, 2}, {{{1, {1.5, 2.5, 12.3456789}}, {2, {3, 4, nan}}}, {{1, {1.75, 2.5, 13}}}}},
                  {"gas", {"x", "y", "z", "a", "b"}, {7}, {{{7, {0, 0, -1, 1e-35, 1e6}}}, {}}}};
  return spec;
}

// The last line names five Var columns because the larger class has five variables, though the
// first has three. The item and unit names come from the codes WriteExport gives each variable.
const char* const kHeader =
    "#  - Norhaven Particle Track TXT output- \n"
    "# - Settings -----------------------------------------------------------------\n"
    "# TimeStep (sec)  : 30\n"
    "# Engine          : engine\n"
    "# StartTime       : 2000-01-01 00:00:00\n"
    "# ExpectedEndTime : 2000-01-01 00:04:30\n"
    "# Projection      : UTM-32\n"
    "# - Classes ------------------------------------------------------------------\n"
    "# ClassID : 1, Name : oil, NrVariables : 3\n"
    "# Variable, Code, Description, QTYType, QTYUnit\n"
    "# 1, x, about x, ITEM_WATER_LEVEL, UNIT_METER\n"
    "# 2, y, about y, ITEM_WATER_LEVEL, UNIT_METER\n"
    "# 3, temp, about temp, ITEM_WATER_LEVEL, UNIT_METER\n"
    "# - Classes ------------------------------------------------------------------\n"
    "# ClassID : 2, Name : gas, NrVariables : 5\n"
    "# Variable, Code, Description, QTYType, QTYUnit\n"
    "# 1, x, about x, ITEM_WATER_LEVEL, UNIT_METER\n"
    "# 2, y, about y, ITEM_WATER_LEVEL, UNIT_METER\n"
    "# 3, z, about z, ITEM_WATER_LEVEL, UNIT_METER\n"
    "# 4, a, about a, ITEM_WATER_LEVEL, UNIT_METER\n"
    "# 5, b, about b, ITEM_WATER_LEVEL, UNIT_METER\n"
    "# - Data format --------------------------------------------------------------\n"
    "# Timestep, Date/Time, Class, Particle ID, Var #1, Var #2, Var #3, Var #4, Var #5\n";

}  // namespace

TEST(FileDriverTXTTest, WritesTheHeaderAndOneFilledRowPerParticleAndTimestep) {
  ExportFolder folder;
  const std::string file = folder.File("table.txt");
  CFileDriverTXT driver;
  driver.SetOptionInt(5, 0);
  driver.Create(file);
  WriteExport(driver, TwoClasses());
  std::string expected = kHeader;
  // Three particles over two steps give four rows, since absent ones are left out. Rows of the
  // three-variable class are filled with 0 up to five columns, and the value that is not a number
  // prints as " *", hence two spaces after its comma.
  expected.append(
      "0, 2000-01-01 00:00:00, 1, 1, 1.5, 2.5, 12.345679, 0, 0\n"
      "0, 2000-01-01 00:00:00, 1, 2, 3, 4,  *, 0, 0\n"
      "0, 2000-01-01 00:00:00, 2, 7, 0, 0, -1, 1e-35, 1000000\n"
      "1, 2000-01-01 00:00:30, 1, 1, 1.75, 2.5, 13, 0, 0\n");
  EXPECT_EQ(ReadText(file), expected);
}

TEST(FileDriverTXTTest, OptionsChangeWhatIsWrittenAfterThem) {
  struct Case {
    const char* name;
    int id;
    std::string text;
    int value;
    std::string firstRow;
  };
  // The fixed format has one star, which takes the precision of 8, so 1.5 becomes 1.50000000. The
  // filling zeros stay a plain 0 there, as the number format does not apply to them.
  const Case cases[] = {
      {"tab separator", 2, "\\t", 0, "0\t2000-01-01 00:00:00\t1\t1\t1.5\t2.5\t12.345679\t0\t0"},
      {"fixed format", 1, "%.*f", 0, "0, 2000-01-01 00:00:00, 1, 1, 1.50000000, 2.50000000, 12.34567890, 0, 0"},
      {"precision 3", 4, "", 3, "0, 2000-01-01 00:00:00, 1, 1, 1.5, 2.5, 12.3, 0, 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportFolder folder;
    const std::string file = folder.File("table.txt");
    CFileDriverTXT driver;
    driver.SetOptionInt(5, 0);
    // Type 3 marks a text option; the others in this table take an int.
    if (driver.GetOptionType(c.id) == 3)
      driver.SetOptionString(c.id, c.text);
    else
      driver.SetOptionInt(c.id, c.value);
    driver.Create(file);
    WriteExport(driver, TwoClasses());
    const std::string text = ReadText(file);
    // The line ends on both sides make the whole row match, not just a part of a longer one.
    EXPECT_NE(text.find("\n" + c.firstRow + "\n"), std::string::npos) << text;
    // The comment prefix stays whatever the separator.
    EXPECT_EQ(text.rfind("#  - Norhaven Particle Track TXT output- \n", 0), 0u);
  }
}

TEST(FileDriverTXTTest, TimeStampsFrameTheFileUnlessSwitchedOff) {
  ExportFolder folder;
  const std::string file = folder.File("table.txt");
  CFileDriverTXT driver;
  driver.Create(file);
  WriteExport(driver, TwoClasses());
  const std::string text = ReadText(file);
  // The created stamp has to start right after the first line end, which makes it the second line.
  EXPECT_EQ(text.find("# file created "), text.find('\n') + 1);
  const size_t closed = text.rfind("# file closed ");
  ASSERT_NE(closed, std::string::npos);
  // The line end after the closing stamp is the last byte of the file, so nothing follows the
  // stamp.
  EXPECT_EQ(text.find('\n', closed), text.size() - 1);
}

TEST(FileDriverTXTTest, OptionTableAndRefusedValues) {
  CFileDriverTXT driver;
  // Indexed by option id: 3 is text, 1 is int, and 0 answers for ids 0 and 6, which lie outside
  // the table.
  const int types[] = {0, 3, 3, 1, 1, 1, 0};
  for (int id = 0; id <= 6; ++id) EXPECT_EQ(driver.GetOptionType(id), types[id]) << id;
  EXPECT_EQ(driver.GetOptionString(1), "%*.*g");
  EXPECT_EQ(driver.GetOptionString(2), ", ");
  EXPECT_EQ(driver.GetOptionInt(3), 1);
  EXPECT_EQ(driver.GetOptionInt(4), 8);
  EXPECT_EQ(driver.GetOptionInt(5), 1);
  // Asking for an option as the wrong kind does not throw: the int getter gives INT_MIN and the
  // text getter an empty string.
  EXPECT_EQ(driver.GetOptionInt(1), INT_MIN);
  EXPECT_EQ(driver.GetOptionString(3), "");
  // Each refused value is followed by a read of the option, to show that the old setting survived.
  EXPECT_THROW(driver.SetOptionString(1, "%s%s%s"), trkException);
  EXPECT_EQ(driver.GetOptionString(1), "%*.*g");
  EXPECT_THROW(driver.SetOptionInt(3, INT_MAX), trkException);
  EXPECT_THROW(driver.SetOptionInt(4, INT_MAX), trkException);
  EXPECT_EQ(driver.GetOptionInt(3), 1);
  EXPECT_EQ(driver.GetOptionInt(4), 8);
  try {
    driver.Open("x.txt", 1);
    FAIL() << "no exception";
  } catch (const trkException& e) {
    EXPECT_NE(std::string(e.what()).find("invalid file mode"), std::string::npos);
  }
  EXPECT_THROW(driver.Create("/nonexistent-folder/x.txt"), std::runtime_error);
}

TEST(FileDriverTXTTest, NumbersIgnoreTheHostLocale) {
  ExportFolder folder;
  const auto texts = TextsUnderBothLocales([&] {
    CFileDriverTXT driver;
    driver.SetOptionInt(5, 0);
    driver.Create(folder.File("table.txt"));
    WriteExport(driver, LocaleProbe());
    return ReadText(folder.File("table.txt"));
  });
  EXPECT_NE(texts.first.find("# TimeStep (sec)  : 1234.5\n"), std::string::npos) << texts.first;
  EXPECT_NE(texts.first.find(", 12345, 10.5, 55.25, 1.5, 1234.5\n"), std::string::npos) << texts.first;
  // The skip comes after the checks on the first text, so those run on a host without such a
  // locale too.
  if (texts.second.empty()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  EXPECT_EQ(texts.second, texts.first);
}
