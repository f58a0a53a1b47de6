/*
 * Tests CTextFile and UnescapeString directly, without a driver. Tables of formats, widths and
 * precisions check what SetNumberFormat accepts, what a refusal leaves behind and what
 * FormatNumber prints, mostly on objects that have no file open. The last tests open real files:
 * one in a missing folder, and one under a file size limit that makes a write fail partway in both
 * ways of writing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "TextFile.h"
#include "platform/core/TqNumericLocale.h"
#include "platform/core/tests/SaveFailureSupport.h"
#include "platform/core/tests/TestTemp.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"
#include "trk/trkBase/trkException.h"

using TRK::CTextFile;

TEST(TextFileTest, FormatsNumbersWithTheStarsTheFormatTakes) {
  struct Case {
    const char* format;
    int width;
    int precision;
    double value;
    const char* expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // "%g" takes neither setting and prints its default six digits, 12.3457. Width 10 with precision
  // 2 pads "12" with eight spaces. 2.25 is exact in binary, so one decimal is a tie and rounds to
  // the even 2.2.
  const Case cases[] = {
      {"%*.*g", 1, 8, 12.3456789, "12.345679"},
      {"%*.*g", 1, 8, 0.0, "0"},
      {"%*.*g", 1, 8, 1e-35, "1e-35"},
      {"%*.*g", 10, 2, 12.3456789, "        12"},
      {"%.*f", 0, 3, 12.3456789, "12.346"},
      {"%g", 1, 0, 12.3456789, "12.3457"},
      {"%*.*g", 1, 8, nan, " *"},
      {"%.3f", 1, 8, nan, " *"},
      {"%*.*g", 1, 8, std::numeric_limits<double>::infinity(), "inf"},
      {"v=%.1f%%", 1, 8, 2.25, "v=2.2%"},
      // A '*' outside the conversion is text, not an argument.
      {"%.*f*", 1, 3, 12.3456789, "12.346*"},
      {"*%*.*g*", 10, 2, 12.3456789, "*        12*"},
  };
  for (const Case& c : cases) {
    CTextFile file;
    file.SetNumberFormat(c.format, c.precision, c.width);
    EXPECT_EQ(file.FormatNumber(c.value), c.expected) << c.format << " " << c.value;
  }
}

TEST(TextFileTest, RefusesFormatsThatAreNotOneFloatingPointConversion) {
  // The refusals cover other argument types, none or two conversions, a long double modifier, a
  // doubled star and a lone percent sign at the end.
  for (const char* format : {"%s", "%d", "%n", "%g %g", "", "no conversion", "%ld", "%Lg", "%*d", "%**g",
                             "%.*.*g", "%*.*g%s", "%g%"}) {
    CTextFile file;
    EXPECT_THROW(file.SetNumberFormat(format, 8, 1), trkException) << format;
    // The default format is still in place, so the check ran before anything was stored.
    EXPECT_EQ(file.m_NumberFormat, "%*.*g") << format;
  }
  for (const char* format : {"%*.*g", "%.*f", "%10.3e", "%-+#0*.*G", "x=%g%%", "%a"}) {
    CTextFile file;
    EXPECT_NO_THROW(file.SetNumberFormat(format, 8, 1)) << format;
  }
}

// Width and precision stay within the bounds of the XML format's options, and
// a format's own width or precision within three digits: beyond them a number
// was written empty (precision 2147483647) or took seconds (width 2147483647).
TEST(TextFileTest, WidthAndPrecisionAreBounded) {
  const int big = std::numeric_limits<int>::max();
  const int small = std::numeric_limits<int>::min();
  // Each bound is tried on both sides: 55 and 56, 63 and 64, -63 and -64. The smallest int passes
  // as a precision because printf treats a negative one as not given. Numbers written in the
  // format itself are held to three digits instead, so "%999.999f" is taken.
  const struct {
    const char* format;
    int precision;
    int width;
    bool taken;
  } cases[] = {
      {"%*.*g", 55, 63, true},         {"%*.*g", 0, -63, true},        {"%*.*g", small, 1, true},
      {"%*.*g", 56, 1, false},         {"%*.*g", big, 1, false},       {"%*.*g", 8, 64, false},
      {"%*.*g", 8, -64, false},        {"%*.*g", 8, big, false},       {"%*.*g", 8, small, false},
      {"%999.999f", 8, 1, true},       {"%1000f", 8, 1, false},        {"%.1000f", 8, 1, false},
      {"%2147483647.1f", 8, 1, false}, {"%.2147483647f", 8, 1, false},
  };
  for (const auto& c : cases) {
    CTextFile file;
    if (c.taken) {
      EXPECT_NO_THROW(file.SetNumberFormat(c.format, c.precision, c.width))
          << c.format << " " << c.precision << " " << c.width;
      continue;
    }
    EXPECT_THROW(file.SetNumberFormat(c.format, c.precision, c.width), trkException)
        << c.format << " " << c.precision << " " << c.width;
    // The three settings are compared together, since one bad value must not let the other two
    // through.
    EXPECT_EQ(file.m_NumberFormat, "%*.*g");
    EXPECT_EQ(file.m_Precision, 8);
    EXPECT_EQ(file.m_Width, 1);
  }
  // The options of every text driver go through the same setter.
  CTextFile file;
  EXPECT_THROW(file.SetSharedOptionInt(3, big), trkException);
  EXPECT_THROW(file.SetSharedOptionInt(4, big), trkException);
  EXPECT_TRUE(file.SetSharedOptionInt(3, -63));
  EXPECT_TRUE(file.SetSharedOptionInt(4, 55));
  EXPECT_EQ(file.m_Width, -63);
  EXPECT_EQ(file.m_Precision, 55);
}

// Within the bounds a number is never cut: its text reads back as the value,
// whatever the host's locale.
TEST(TextFileTest, NumbersAreNeverCut) {
  // The lengths follow from the parts. The first is a sign, a digit, a point, 54 digits and
  // "e-308", 62 characters padded to 63. The third is a sign, 309 digits, a point and 55 decimals,
  // 366. The last is "0." and 999 decimals, 1001, longer than its own width of 999.
  const struct {
    const char* format;
    int precision;
    int width;
    double value;
    size_t length;
  } cases[] = {
      {"%*.*g", 55, 63, -1.2345678901234567e-308, 63},
      {"%*.*e", 55, -63, -1.2345678901234567e300, 63},
      {"%*.*f", 55, 63, -1.7976931348623157e308, 366},
      {"%f", 8, 1, 1e70, 78},
      {"%100.3f", 8, 1, -1.5, 100},
      {"%999.999f", 8, 1, 2.0 / 3.0, 1001},
  };
  const auto run = [&](const char* locale) {
    for (const auto& c : cases) {
      CTextFile file;
      file.SetNumberFormat(c.format, c.precision, c.width);
      const std::string text = file.FormatNumber(c.value);
      EXPECT_EQ(text.size(), c.length) << locale << " " << c.format;
      // Compared exactly: the texts carry enough digits to give back the same double. Leading
      // padding is skipped in reading, and trailing padding comes after the number.
      EXPECT_EQ(TqStrtodC(text.c_str(), nullptr), c.value) << locale << " " << c.format << " " << text;
    }
  };
  run("C");
  // Made after the first run, so that the run labelled "C" is over before the locale changes.
  CTqDecimalCommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  run("decimal comma");
}

TEST(TextFileTest, ReplacesEscapeSequencesPassByPass) {
  // Two backslashes and a t end as a tab, because the backslash pass leaves a sequence that the
  // later t pass replaces. An unknown \q and a backslash at the end stay as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"\\t", "\t"},          {"\\\\t", "\t"}, {", ", ", "},       {"a\\nb\\rc", "a\nb\rc"},
      {"\\'\\\"\\?", "'\"?"}, {"\\q", "\\q"},  {"end\\", "end\\"}, {"\\a\\b\\f\\v", "\a\b\f\v"},
  };
  for (const auto& [text, expected] : cases) {
    std::string value = text;
    TRK::UnescapeString(value);
    EXPECT_EQ(value, expected) << text;
  }
  CTextFile file;
  file.SetSeparators("\\t", "\\\\ ");
  EXPECT_EQ(file.m_Separator, "\t");
  EXPECT_EQ(file.m_CommentPrefix, "\\ ");
}

TEST(TextFileTest, OpeningAFileInAMissingFolderFails) {
  CTextFile file;
  try {
    file.Open("/nonexistent-folder/x.txt");
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Error opening file");
  }
  // The name is stored after a successful open, so a failed one leaves it empty.
  EXPECT_TRUE(file.m_TextFileName.empty());
}

// A write that fails (a full disk) throws, naming the file and the cause. A
// file written as it goes keeps its whole lines and takes no further line; a
// document keeps the file there before and is saved whole once there is room.
TEST(TextFileTest, AWriteThatFailsIsReportedAndLeavesWholeFiles) {
  for (const bool document : {false, true}) {
    SCOPED_TRACE(document ? "document" : "as it goes");
    TestTempDir dir;
    const std::string name = dir.file("out.txt");
    WriteBytes(name, "the file before\n");
    CTextFile file;
    if (document)
      file.OpenDocument(name);
    else
      file.Open(name);
    file.m_Stream << "first line";
    file.EndLine();
    // This save replaces the earlier contents for a document; a file written as it goes lost them
    // when it was opened.
    if (document) file.SaveDocument();
    file.m_Stream << "a second line, longer";
    {
      // "first line" and its end take 11 bytes, so 16 leaves room for five more. The second line
      // does not fit, and a file written as it goes may get a part of it that has to be cut off
      // again. The limit ends with this block.
      const FileSizeLimit full(16);
      try {
        if (document)
          file.SaveDocument();
        else
          file.EndLine();
        ADD_FAILURE() << "no exception";
      } catch (const trkException& e) {
        // The cause is the system's own text for the error, which shows that errno survived from
        // the failed write to the exception.
        EXPECT_NE(std::string(e.what()).find(name + ": File too large"), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(ReadBytes(name), "first line\n");
    if (document) {
      // The failed save came before the second line had its end, so the line is finished here. The
      // document still holds both lines, and the next save writes them together.
      file.EndLine();
      file.SaveDocument();
      EXPECT_EQ(ReadBytes(name), "first line\na second line, longer\n");
    } else {
      // There is room again, yet the file takes no further line: the first failure is remembered
      // until the next open.
      EXPECT_THROW(file.EndLine(), trkException);
      EXPECT_EQ(ReadBytes(name), "first line\n");
    }
  }
}
