/*
 * Checks how scatter data is read from plain and encrypted point files, what the reads do to the
 * points, the extremes and the file name, and how the password for encrypted files is applied. A
 * table of file texts is written in both forms and must give the same points. Reads append to one
 * object and widen its extremes, so tests that join several reads rely on their order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TqChart/features/TqScatterData.h"
#include "TqPointFiles.h"

namespace {

struct Point {
  double x, y, z;
  // Null and an empty text differ: blanks after the numbers give a text of no characters, and the
  // point then counts as one with text.
  const char* text;  // null: a plain point
};

struct ReadCase {
  const char* what;
  const char* text;
  std::vector<Point> points;
};

const ReadCase kReadCases[] = {
    {"a repeated line is read once", "1 2 3\n1 2 3\n4 5 6\n", {{1, 2, 3, nullptr}, {4, 5, 6, nullptr}}},
    {"a text after the numbers",
     "10 20 30 Station A\n10 20 31\n",
     {{10, 20, 30, "Station A"}, {10, 20, 31, nullptr}}},
    {"a rest of blanks is an empty text", "1 2 3 \t \n", {{1, 2, 3, ""}}},
    {"two numbers or an empty line are no point", "1 2\n\n7 8 9\n", {{7, 8, 9, nullptr}}},
    {"a header of words is no point", "x y z name\n1 2 3 a\n", {{1, 2, 3, "a"}}},
    {"text after a number in its token is ignored",
     "0 0 0\n1m\t2m\t3m\n",
     {{0, 0, 0, nullptr}, {1, 2, 3, nullptr}}},
    {"a last line without a line feed is read", "1 2 3\n4 5 6 last", {{1, 2, 3, nullptr}, {4, 5, 6, "last"}}},
    {"carriage returns", "1 2 3\r\n4 5 6 B\r\n", {{1, 2, 3, nullptr}, {4, 5, 6, "B"}}},
};

void ExpectPoints(CTqScatterData& data, const ReadCase& c, const char* kind) {
  const CTqScatterData::CPointList& list = *data.GetPointList();
  ASSERT_EQ(list.size(), c.points.size()) << c.what << " " << kind;
  bool anyText = false;
  for (size_t i = 0; i < list.size(); ++i) {
    const Point& want = c.points[i];
    EXPECT_EQ(list[i]->X(), want.x) << c.what << " " << kind << " " << i;
    EXPECT_EQ(list[i]->Y(), want.y) << c.what << " " << kind << " " << i;
    EXPECT_EQ(list[i]->Z(), want.z) << c.what << " " << kind << " " << i;
    EXPECT_EQ(list[i]->IsText() != 0, want.text != nullptr) << c.what << " " << kind << " " << i;
    if (want.text) {
      EXPECT_EQ(list[i]->Text(), CString(want.text)) << c.what << " " << kind;
    }
    anyText = anyText || want.text;
  }
  // One point with text is enough for the whole set to count as having text.
  EXPECT_EQ(data.IsXYZandText(), anyText ? 1 : 0) << c.what << " " << kind;
}

TEST(ScatterData, ReadsPlainAndEncryptedFilesAlike) {
  tqpoints::TempDir dir;
  int n = 0;
  for (const ReadCase& c : kReadCases) {
    const std::string name = std::to_string(n++);
    CTqScatterData plain, encrypted;
    ASSERT_EQ(plain.ReadXYZfromTextFile(dir.Plain(name + ".txt", c.text).c_str()), 1) << c.what;
    ExpectPoints(plain, c, "plain");
    ASSERT_EQ(encrypted.ReadXYZfromTextFile(dir.Encrypted(name + ".etxt", c.text).c_str()), 1) << c.what;
    ExpectPoints(encrypted, c, "encrypted");
  }
}

// Marked lines are dropped whole: 5 5 5 neither becomes a point nor widens x, which ends at 4 from
// the second file. Two points from the first file and one from the second make 3, and the name is
// that of the last read.
TEST(ScatterData, EncryptedMarkedLinesAreLeftOutAndReadsAppend) {
  tqpoints::TempDir dir;
  CTqScatterData data;
  ASSERT_EQ(
      data.ReadXYZfromTextFile(dir.Encrypted("a.etxt", "/*TESQ*/\n1 2 3\n5 5 5 /*TESQ*/\n2 3 4\n").c_str()),
      1);
  ASSERT_EQ(data.ReadXYZfromTextFile(dir.Plain("b.txt", "4 5 6\n").c_str()), 1);
  ASSERT_EQ(data.GetPointList()->size(), 3u);
  EXPECT_EQ((*data.GetPointList())[2]->X(), 4);
  double min = 0, max = 0;
  data.GetXextreme(min, max);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 4);
  EXPECT_EQ(data.GetFileName(0), CString("b.txt"));
}

// A range without width grows by 0.5 on either side, so z = 7 gives 6.5 to 7.5. An empty file is
// read with success and gives the range around 0.
TEST(ScatterData, FlatExtremesAreWidened) {
  tqpoints::TempDir dir;
  CTqScatterData flat;
  ASSERT_EQ(flat.ReadXYZfromTextFile(dir.Plain("flat.txt", "1 2 7\n3 4 7\n").c_str()), 1);
  double min = 0, max = 0;
  flat.GetZextreme(min, max);
  EXPECT_EQ(min, 6.5);
  EXPECT_EQ(max, 7.5);

  CTqScatterData empty;
  ASSERT_EQ(empty.ReadXYZfromTextFile(dir.Plain("empty.txt", "").c_str()), 1);
  for (auto get :
       {&CTqSpatialData::GetXextreme, &CTqSpatialData::GetYextreme, &CTqSpatialData::GetZextreme}) {
    (empty.*get)(min, max);
    EXPECT_NEAR(min, -0.5, 1e-12);
    EXPECT_NEAR(max, 0.5, 1e-12);
  }
}

// The new x values 2 and 3 lie inside the old 0 to 10, which stays; y = 30 lies outside and widens
// its range. The extremes therefore still cover points that are gone.
TEST(ScatterData, SetDataReplacesThePointsAndKeepsEarlierExtremes) {
  tqpoints::TempDir dir;
  CTqScatterData data;
  ASSERT_EQ(data.ReadXYZfromTextFile(dir.Plain("a.txt", "0 0 0 A\n10 10 10\n").c_str()), 1);
  const double x[] = {2, 3}, y[] = {2, 30}, z[] = {2, 3};
  data.SetData(x, y, z, 2);
  ASSERT_EQ(data.GetPointList()->size(), 2u);
  EXPECT_EQ(data.IsXYZandText(), 0);
  double min = 0, max = 0;
  data.GetXextreme(min, max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 10);
  data.GetYextreme(min, max);
  EXPECT_EQ(max, 30);
  EXPECT_EQ(data.GetFileName(0), CString("a.txt"));
}

TEST(ScatterData, AFileThatCannotBeOpenedChangesNothing) {
  tqpoints::TempDir dir;
  CTqScatterData data;
  ASSERT_EQ(data.ReadXYZfromTextFile(dir.Plain("a.txt", "1 2 3\n").c_str()), 1);
  // Under a regular file: no such folder, whoever runs the test.
  const std::string missing = (dir.Path() / "a.txt" / "b.txt").string();
  // The points of the earlier read survive, but the name already belongs to the file that failed.
  EXPECT_EQ(data.ReadXYZfromTextFile(missing.c_str()), 0);
  EXPECT_EQ(data.GetPointList()->size(), 1u);
  EXPECT_EQ(data.GetFileName(0), CString("b.txt")) << "the encrypted reader stores the path first";
}

TEST(ScatterData, DecimalPointsUnderADecimalCommaLocale) {
  tqpoints::TempDir dir;
  const std::string plain = dir.Plain("a.txt", "1.5 2.25 3.75 Pier 1.5\n");
  const std::string encrypted = dir.Encrypted("a.etxt", "1.5 2.25 3.75 Pier 1.5\n");
  // Both files exist before the locale changes. With a decimal comma, strtod would stop at the
  // point and read 1.5 as 1.
  tqpoints::GermanLocale german;
  if (!german.ok()) GTEST_SKIP() << "no German locale could be made";
  for (const std::string& path : {plain, encrypted}) {
    CTqScatterData data;
    ASSERT_EQ(data.ReadXYZfromTextFile(path.c_str()), 1);
    ASSERT_EQ(data.GetPointList()->size(), 1u) << path;
    const CTqPointWrapper& p = *data.GetPointList()->front();
    EXPECT_EQ(p.X(), 1.5);
    EXPECT_EQ(p.Y(), 2.25);
    EXPECT_EQ(p.Z(), 3.75);
    EXPECT_EQ(p.Text(), CString("Pier 1.5"));
  }
}

// The password is shared by the whole process, for writing and for reading. The last Set has to
// leave the one that path was written with, or later tests would work with another; reading path
// again checks this.
TEST(PointFilePassword, DefaultsToTheSuitesOwnAndCanBeSet) {
  tqpoints::TempDir dir;
  const std::string path = dir.Encrypted("a.etxt", "1 2 3\n");  // with the default
  CTqPointFilePassword::Set("another");
  CTqScatterData wrong;
  wrong.ReadXYZfromTextFile(path.c_str());
  EXPECT_EQ(wrong.GetPointList()->size(), 0u);
  const std::string other = dir.Encrypted("b.etxt", "4 5 6\n");
  CTqScatterData right;
  ASSERT_EQ(right.ReadXYZfromTextFile(other.c_str()), 1);
  EXPECT_EQ(right.GetPointList()->size(), 1u);
  CTqPointFilePassword::Set("");
  CTqScatterData back;
  ASSERT_EQ(back.ReadXYZfromTextFile(path.c_str()), 1);
  EXPECT_EQ(back.GetPointList()->size(), 1u);
}

}  // namespace
