/*
 * Checks MergeFiles on documents that the driver has written itself. Write saves small tracks and
 * Merge joins a source into a destination in place. The main test compares the result with the
 * document of a single track that holds the data of both, so the merger has to reproduce the
 * driver's layout exactly. A refused merge must return false and leave the destination and its
 * folder as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FileDriverKML.h"
#include "suite/TqCart/TqMapProjection.h"
#include "trk/trkFileDriverTXT/tests/ExportFixture.h"

namespace fs = std::filesystem;

namespace {

// With x and y used for the coordinate, temp and mass remain as data fields, so each particle has
// two value lists that a merge must extend.
ExportClass Oil(std::vector<uint64_t> particles, std::vector<std::vector<ExportRow>> steps) {
  return {"oil", {"x", "y", "temp", "mass"}, std::move(particles), std::move(steps)};
}

std::string Write(const ExportFolder& folder, const char* name, std::vector<ExportClass> classes, int timesteps,
                  tq::CDateTime start = tq::CDateTime(2000, 1, 1, 0, 0, 0, 0)) {
  ExportTrack spec;
  spec.timesteps = timesteps;
  spec.start = start;
  spec.projection = static_cast<const char*>(CTqMapProjection::IDtoProjectionString(4));
  spec.classes = std::move(classes);
  const std::string file = folder.File(name);
  CFileDriverKML driver;
  driver.Create(file);
  WriteExport(driver, spec);
  return file;
}

bool Merge(const std::string& destination, const std::string& source) {
  CFileDriverKML driver;
  return driver.MergeFiles(destination, source, 1, nullptr);
}

// Derives the whole row from v, so a point can be recognised in the text: Row(3, 1) has the
// coordinate 1 1.5, temp 10 and mass -1.
ExportRow Row(uint64_t n, double v) { return {n, {v, v + 0.5, v * 10, -v}}; }

}  // namespace

TEST(KMLFileMergerTest, MergedDocumentIsTheDocumentOfBothTracks) {
  ExportFolder folder;
  // The destination holds particles 1 and 3 at 00:00 and 00:00:30, the source
  // 2 and 3 at 00:01 and 00:01:30; a second class only in the destination's data.
  const ExportClass gasA{"gas", {"x", "y"}, {4}, {{{4, {7, 8}}}}};
  const ExportClass gasB{"gas", {"x", "y"}, {}, {}};
  const std::string a = Write(folder, "a.kml", {Oil({1, 3}, {{Row(1, 1), Row(3, 3)}, {Row(3, 3.5)}}), gasA}, 2);
  const std::string b = Write(folder, "b.kml", {Oil({3, 2}, {{Row(3, 4)}, {Row(2, 2), Row(3, 4.5)}}), gasB}, 2,
                              tq::CDateTime(2000, 1, 1, 0, 1, 0, 0));
  // Timesteps are 30 seconds apart, so four of them from 00:00 cover both files: the source's
  // start at 00:01 is the third.
  const std::string both = Write(folder, "both.kml",
                                 {Oil({1, 3, 2}, {{Row(1, 1), Row(3, 3)}, {Row(3, 3.5)}, {Row(3, 4)}, {Row(2, 2), Row(3, 4.5)}}),
                                  gasA},
                                 4);
  // Read ahead of the merge, to show afterwards that the source was not touched.
  const std::string source = ReadText(b);
  ASSERT_TRUE(Merge(a, b));
  EXPECT_EQ(ReadText(a), ReadText(both));
  EXPECT_EQ(ReadText(b), source);
  EXPECT_FALSE(fs::exists(a + "_temp"));
}

TEST(KMLFileMergerTest, EqualTimesKeepBothPointsTheDestinationsFirst) {
  ExportFolder folder;
  const std::string a = Write(folder, "a.kml", {Oil({3}, {{Row(3, 1)}})}, 1);
  const std::string b = Write(folder, "b.kml", {Oil({3}, {{Row(3, 2)}})}, 1);
  ASSERT_TRUE(Merge(a, b));
  const std::string text = ReadText(a);
  EXPECT_NE(text.find("<when>2000-01-01T00:00:00Z</when>\n\t\t\t\t\t<when>2000-01-01T00:00:00Z</when>\n"
                      "\t\t\t\t\t<gx:coord>1 1.5 0</gx:coord>\n\t\t\t\t\t<gx:coord>2 2.5 0</gx:coord>\n"),
            std::string::npos)
      << text;
  // Both value lists must follow the order of the points: temp 10 then 20, mass -1 then -2, the
  // destination's first.
  EXPECT_NE(text.find("<gx:value>10</gx:value>\n\t\t\t\t\t\t\t\t<gx:value>20</gx:value>"), std::string::npos);
  EXPECT_NE(text.find("<gx:value>-1</gx:value>\n\t\t\t\t\t\t\t\t<gx:value>-2</gx:value>"), std::string::npos);
  // The last seven characters are a line feed and the six of the end tag, so nothing may follow
  // the root element.
  EXPECT_EQ(text.substr(text.size() - 7), "\n</kml>");
}

TEST(KMLFileMergerTest, RefusedInputsLeaveTheDestinationAlone) {
  struct Case {
    const char* name;
    std::string sourceText;  // empty: the source is another document
    bool missingDestination;
  };
  // The text in each case is a keyword that selects one of the branches below, not the content of
  // a file.
  for (const Case& c : {Case{"other layout", "", false}, Case{"more classes", "more", false}, Case{"missing destination", "", true},
                        Case{"id beyond 32 bits", "big", false}, Case{"cut short", "cut", false},
                        Case{"values without times", "values", false}}) {
    SCOPED_TRACE(c.name);
    ExportFolder folder;
    const std::string a = Write(folder, "a.kml", {Oil({3}, {{Row(3, 1)}})}, 1);
    std::string b = Write(folder, "b.kml", {Oil({3}, {{Row(3, 2)}})}, 1);
    std::string text = ReadText(b);
    if (c.sourceText == "big") {
      // The 11 characters replaced are "particle_3_" in the placemark's id. 3000000000 is above
      // 2147483647, the largest signed 32-bit number.
      text.replace(text.find("particle_3_"), 11, "particle_3000000000_");
    } else if (c.sourceText == "cut") {
      // Ends the text just before the first placemark is closed, so the end tags of all open
      // elements are lost.
      text.resize(text.find("</Placemark>"));
    } else if (c.sourceText == "values") {
      const size_t when = text.find("\t\t\t\t\t<when>");
      // Removes the whole line, with 1 added for its line feed. The only point then keeps its
      // coordinate and values but has no time.
      text.erase(when, text.find('\n', when) - when + 1);
    } else if (c.sourceText == "more") {
      // This source has the destination's class and one more; the branch below has the same number
      // of classes but another name and other variables.
      b = Write(folder, "c.kml", {Oil({3}, {{Row(3, 2)}}), {"tar", {"x", "y"}, {3}, {{{3, {1, 2}}}}}}, 1);
    } else if (!c.missingDestination) {
      b = Write(folder, "c.kml", {{"tar", {"x", "y"}, {3}, {{{3, {1, 2}}}}}}, 1);
    }
    // Only the three edited texts are written back. The stream is a temporary, so the file is
    // flushed and closed at the end of the statement, before the merge reads it.
    if (!c.sourceText.empty() && c.sourceText != "more") std::ofstream(b, std::ios::binary) << text;
    if (c.missingDestination) fs::remove(a);
    const std::string before = c.missingDestination ? "" : ReadText(a);
    EXPECT_FALSE(Merge(a, b));
    EXPECT_EQ(fs::exists(a), !c.missingDestination);
    if (!c.missingDestination) {
      EXPECT_EQ(ReadText(a), before);
    }
    // Nothing of the refused merge is left beside the destination.
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "a.kml" || name == "b.kml" || name == "c.kml") << name;
    }
  }
}
