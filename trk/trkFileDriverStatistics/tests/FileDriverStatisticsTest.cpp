/*
 * Runs the statistics driver over small made-up tracks and compares the text file it leaves with
 * figures worked out by hand. Report sets the options, creates the file in a test folder, lets
 * WriteExport put the track through the driver and reads the result back. Walk supplies the track
 * that several tests start from and then alter. Tests that need finer control, such as repeated
 * saves or a failing report, drive the driver or the track themselves. Option 5 is switched off
 * before each export.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "FileDriverStatistics.h"
#include "suite/TqCart/TqMapProjection.h"
#include "trk/trkFileDriverTXT/tests/ExportFixture.h"

using TRK::CFileDriverStatistics;

namespace {

// Particle 7 at (0,0), (3,4), (3,4) with temp 1, 2, 3 at timesteps 0 to 2.
ExportTrack Walk(const std::string& projection = "UTM-32") {
  // A step lists its rows as particle number and values, the values in the order of the codes. The
  // repeated position (3,4) is deliberate: it gives a step of length 0 after the step of length 5.
  ExportTrack spec;
  spec.projection = projection;
  spec.classes = {{"oil", {"x", "y", "temp"}, {7}, {{{7, {0, 0, 1}}}, {{7, {3, 4, 2}}}, {{7, {3, 4, 3}}}}}};
  return spec;
}

// Option 5 is set before the caller's options, so a case can still override it. All options are in
// place before Create.
std::string Report(const ExportTrack& spec, std::vector<std::pair<int, int>> options = {},
                   const char* name = "stats.txt") {
  ExportFolder folder;
  const std::string file = folder.File(name);
  CFileDriverStatistics driver;
  driver.SetOptionInt(5, 0);
  for (const auto& [id, value] : options) driver.SetOptionInt(id, value);
  driver.Create(file);
  WriteExport(driver, spec);
  std::string text = ReadText(file);
  // The file name is the test folder's: keep only its last part.
  const size_t at = text.find(file);
  // Replaces one occurrence only. The check for npos matters because replace would throw on it if
  // the text did not hold the file name.
  if (at != std::string::npos) text.replace(at, file.size(), name);
  return text;
}

const std::string kRule = "# " + std::string(80, '-') + "\n";

}  // namespace

// The deviations divide by the count less one: x is 0, 3, 3 with mean 2, so the squares 4 + 1 + 1
// over 2 give 3, and its root is 1.7320508. A single value, as in the distance row, gives 0.
// Beside a minimum or maximum, the class totals show the particle number (7) and the particle rows
// the timestep, counted from 0. The totals have no first-last distance row.
TEST(FileDriverStatisticsTest, ReportOfAKnownWalk) {
  EXPECT_EQ(Report(Walk()),
            "#  - Norhaven Particle Track Statistics - \n" + kRule +
                "# Statistics for particle track 'stats.txt'\n"
                "# Format: Initial, Last, Min, min timestep/particle, Max, max timestep/particle, Average, StdDev, "
                "Sum, Value-count\n"
                "Class 1, 'oil'\n"
                " +-Particle Count: 1\n"
                " +-Variables (Class total)\n"
                "    +-x (about x),  *,  *, 0,  7, 3,  7, 2, 1.7320508, 6,  3\n"
                "    +-y (about y),  *,  *, 0,  7, 4,  7, 2.6666667, 2.3094011, 8,  3\n"
                "    +-temp (about temp),  *,  *, 1,  7, 3,  7, 2, 1, 6,  3\n"
                "    +-Length 2D (total track),  *,  *, 0,  7, 5,  7, 2.5, 3.5355339, 5,  2\n"
                " +-Particle statistics\n"
                "    +-Particle #1,  Nr. 7\n"
                "    |  +-x (about x), 0, 3, 0,  0, 3,  1, 2, 1.7320508, 6,  3\n"
                "    |  +-y (about y), 0, 4, 0,  0, 4,  1, 2.6666667, 2.3094011, 8,  3\n"
                "    |  +-temp (about temp), 1, 3, 1,  0, 3,  2, 2, 1, 6,  3\n"
                "    |  +-Length 2D (total track),  *,  *, 0,  2, 5,  1, 2.5, 3.5355339, 5,  2\n"
                "    |  +-Distance 2D (first-last),  *,  *, 5,  0, 5,  0, 5, 0, 5,  1\n" +
                kRule);
}

// Each case changes a few options and looks for fragments that must appear and fragments that must
// not, since an option that is ignored would often still leave the wanted text in place.
TEST(FileDriverStatisticsTest, OptionsShapeTheReport) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> options;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // With option 9 off, rows carry their position in place of a label: three variables take 1 to 3,
  // so the 2-D length is 4 and the distance 5. The case with 12 and 14 off leaves neither kind of
  // length, because Walk has no z for the 3-D rows.
  const Case cases[] = {
      {"numbered rows", {{9, 0}},
       {"    +-1,  *,  *, 0,", "    |  +-4,  *,  *, 0,  2, 5,", "    |  +-5,  *,  *, 5,"}, {"(about x)"}},
      {"no tree marks", {{8, 0}}, {"\nParticle Count: 1\nVariables (Class total)\nx (about x),"}, {"+-", " | "}},
      {"nothing selected", {{11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}},
       {"# Statistics for particle track 'stats.txt'\n# no outputs selected\n# ---"}, {"Class 1", "# Format"}},
      {"one line per block", {{10, 1}},
       {"\n +-Variables (Class total), x (about x),  *,  *, 0,  7, 3,  7, 2, 1.7320508, 6,  3, y (about y),",
        ", 5,  2, \n +-Particle statistics\n    +-Particle #1,  Nr. 7, x (about x), 0, 3,", ", 5,  1, \n# ---"},
       {}},
      {"only 3-D asked", {{12, 0}, {14, 0}}, {"Class 1"}, {"2D", "3D"}},
      {"no totals, no particles", {{6, 0}, {7, 0}}, {" +-Particle Count: 1\n# ---"}, {"Variables", "Particle statistics"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = Report(Walk(), c.options);
    for (const std::string& t : c.present) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
    for (const std::string& t : c.absent) EXPECT_EQ(text.find(t), std::string::npos) << t << "\n" << text;
  }
}

TEST(FileDriverStatisticsTest, LengthsIn2DAnd3DProjectedAndGeographic) {
  // The walk from (0,0) to (3,4) is read as longitude and latitude, so the arc runs from latitude
  // 0 to 4 over 3 degrees of longitude, about 556 km.
  const double r = M_PI / 180.0;
  // Spherical law of cosines: an independent form of the great-circle distance.
  const double arc = 6378137.0 * std::acos(std::sin(0.0) * std::sin(4 * r) + std::cos(0.0) * std::cos(4 * r) * std::cos(3 * r));
  struct Case {
    const char* name;
    std::string projection;
    std::vector<std::string> codes;
    std::vector<std::pair<int, int>> options;
    std::string row;  // the totals' length row, cut after its sum
  };
  const std::string longLat = static_cast<const char*>(CTqMapProjection::IDtoProjectionString(4));
  // Eight significant digits match the driver's default precision, option 4. The geographic row is
  // compared only up to its maximum.
  char geographic[64];
  std::snprintf(geographic, sizeof geographic, "%.8g", arc);
  const Case cases[] = {
      {"projected 3-D", "UTM-32", {"x", "y", "z"}, {}, "Length 3D (total track),  *,  *, 0,  7, 13,  7, 6.5, 9.1923882, 13,  2"},
      {"geographic 2-D", longLat, {"x", "y", "temp"}, {}, std::string("Length 2D (total track),  *,  *, 0,  7, ") + geographic},
      {"3-D only", "UTM-32", {"x", "y", "z"}, {{12, 0}, {14, 0}}, "Length 3D (total track),  *,  *, 0,  7, 13,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportTrack spec = Walk(c.projection);
    // Renaming the third column from temp to z is what makes 3-D rows possible; the geographic
    // case keeps temp and so stays 2-D. The 3-D step is the root of 9 + 16 + 144, which is 13.
    spec.classes[0].codes = c.codes;
    // z from 0 to 12: the 3-D step is 13.
    spec.classes[0].steps = {{{7, {0, 0, 0}}}, {{7, {3, 4, 12}}}, {{7, {3, 4, 12}}}};
    const std::string text = Report(spec, c.options);
    EXPECT_NE(text.find("    +-" + c.row), std::string::npos) << text;
    // Only the last case sets options, and it switches the 2-D rows off, so no trace of them may
    // remain.
    if (c.options.size()) {
      EXPECT_EQ(text.find("2D"), std::string::npos);
    }
  }
}

TEST(FileDriverStatisticsTest, APassStartsWithoutAPreviousPosition) {
  // Particle 8 first appears at timestep 1: no step before its first row, in
  // either pass, so its two steps 5 and 0 have the standard deviation of 5 and 0.
  ExportTrack spec = Walk();
  // The fourth timestep makes room for the empty one at the front, which shifts the three rows to
  // timesteps 1 to 3.
  spec.timesteps = 4;
  spec.classes[0].particles = {8};
  spec.classes[0].steps = {{}, {{8, {0, 0, 9}}}, {{8, {3, 4, 9}}}, {{8, {3, 4, 9}}}};
  const std::string text = Report(spec);
  // A count of 2 shows that the first row added no step. The step of 5 falls at timestep 2 and the
  // step of 0 at timestep 3. A position carried over from the end of an earlier pass would add a
  // step from (3,4) back to (0,0) and change the deviation.
  EXPECT_NE(text.find("    |  +-Length 2D (total track),  *,  *, 0,  3, 5,  2, 2.5, 3.5355339, 5,  2\n"), std::string::npos)
      << text;
  // The minimum of x belongs to timestep 1, where the particle first appears, not to the empty
  // timestep 0.
  EXPECT_NE(text.find("    |  +-x (about x), 0, 3, 0,  1,"), std::string::npos) << text;
}

// Builds the track by hand because the saves have to come between adding the data and closing.
// With a single value of 4 the count must be 1, so a pass run by a save would show up in the count
// or the sum.
TEST(FileDriverStatisticsTest, ASaveBeforeCloseComputesNothingTwice) {
  ExportFolder folder;
  const std::string file = folder.File("stats.txt");
  CFileDriverStatistics driver;
  driver.SetOptionInt(5, 0);
  driver.Create(file);
  // Declared after the driver it points to, so it is destroyed first.
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  driver.AttachTrack(track);
  track.m_Projection = "UTM-32";
  track.m_ExpectedTimestepCount = 1;
  unsigned number = 0;
  TRK::CParticleClass& cls = track.AddParticleClass(&number);
  cls.m_Variables[cls.m_Variables.AddVariable()].m_Code = "v";
  cls.PrepareDataAccess();
  track.PrepareDataAccess();
  tq::CDateTime time(0.0);
  track.AddTimestep(time, 0);
  const double value = 4;
  // Insert returns the id that SetTimestepValues takes, while the report shows the particle's
  // number, 1.
  cls.SetTimestepValues(0, cls.m_Particles.Insert(1, 0), &value);
  track.SaveTrack(nullptr);
  track.m_Modified = true;
  track.SaveTrack(nullptr);
  track.CloseTrack();
  // The totals count the value once: the saves ran no pass.
  const std::string text = ReadText(file);
  EXPECT_NE(text.find("    +-v (Description Variable 1),  *,  *, 4,  1, 4,  1, 4, 0, 4,  1\n"), std::string::npos) << text;
}

// A report that fails (a variable of only NaN) still closes the file, which
// then holds the title alone, in place of a report an earlier run left there.
TEST(FileDriverStatisticsTest, AFailedReportStillClosesTheFileHoldingItsTitle) {
  // Only temp is NaN; x and y stay valid, so the failure comes from one variable without a single
  // usable value.
  ExportTrack spec = Walk();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  spec.classes[0].steps = {{{7, {0, 0, nan}}}, {{7, {3, 4, nan}}}, {}};
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier report" : "no file before");
    ExportFolder folder;
    const std::string file = folder.File("stats.txt");
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the driver creates its file.
    if (earlier) std::ofstream(file) << "the earlier report\n";
    CFileDriverStatistics driver;
    driver.SetOptionInt(5, 0);
    driver.Create(file);
    EXPECT_THROW(WriteExport(driver, spec), std::runtime_error);
    // The exception must not leave the file open, and ReadText below needs the title to have
    // reached the disk.
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_EQ(ReadText(file), "#  - Norhaven Particle Track Statistics - \n" + kRule);
  }
}

// Type 3 is a string option, 1 an integer option and 0 an unknown id, for which GetOptionInt
// answers INT_MIN. A value of -1 leaves option 8 reading 1 but makes option 9 read 0, so the two
// do not treat negative numbers alike.
TEST(FileDriverStatisticsTest, OptionTable) {
  CFileDriverStatistics driver;
  EXPECT_EQ(driver.GetOptionType(1), 3);
  EXPECT_EQ(driver.GetOptionType(2), 3);
  for (int id = 3; id <= 15; ++id) EXPECT_EQ(driver.GetOptionType(id), 1) << id;
  EXPECT_EQ(driver.GetOptionType(16), 0);
  EXPECT_EQ(driver.GetOptionInt(16), INT_MIN);
  EXPECT_EQ(driver.GetOptionInt(10), 0);
  EXPECT_EQ(driver.GetOptionInt(8), 1);
  driver.SetOptionInt(8, -1);
  EXPECT_EQ(driver.GetOptionInt(8), 1);
  driver.SetOptionInt(8, 0);
  EXPECT_EQ(driver.GetOptionInt(8), 0);
  driver.SetOptionInt(9, -1);
  EXPECT_EQ(driver.GetOptionInt(9), 0);
  // Width (3) and precision (4) within the bounds of every text format.
  EXPECT_THROW(driver.SetOptionInt(3, INT_MAX), trkException);
  EXPECT_THROW(driver.SetOptionInt(4, INT_MAX), trkException);
  // A refused value leaves the earlier setting as it was.
  EXPECT_EQ(driver.GetOptionInt(3), 1);
  EXPECT_EQ(driver.GetOptionInt(4), 8);
  EXPECT_THROW(driver.Open("x.txt", 2), trkException);
}

// Fields are separated by commas, so a decimal comma would make 1234.5 look like two fields. The
// first text is checked before the skip, so the test still proves something where no such locale
// can be made.
TEST(FileDriverStatisticsTest, NumbersIgnoreTheHostLocale) {
  const auto texts = TextsUnderBothLocales([] { return Report(LocaleProbe()); });
  EXPECT_NE(texts.first.find("+-temp (about temp), 1234.5, -0.125, -0.125,"), std::string::npos)
      << texts.first;
  if (texts.second.empty()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  EXPECT_EQ(texts.second, texts.first);
}
