#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "TextFile.h"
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
  for (const char* format : {"%s", "%d", "%n", "%g %g", "", "no conversion", "%ld", "%Lg", "%*d", "%**g",
                             "%.*.*g", "%*.*g%s", "%g%"}) {
    CTextFile file;
    EXPECT_THROW(file.SetNumberFormat(format, 8, 1), trkException) << format;
    EXPECT_EQ(file.m_NumberFormat, "%*.*g") << format;
  }
  for (const char* format : {"%*.*g", "%.*f", "%10.3e", "%-+#0*.*G", "x=%g%%", "%a"}) {
    CTextFile file;
    EXPECT_NO_THROW(file.SetNumberFormat(format, 8, 1)) << format;
  }
}

TEST(TextFileTest, ReplacesEscapeSequencesPassByPass) {
  const std::pair<std::string, std::string> cases[] = {
      {"\\t", "\t"},          {"\\\\t", "\t"},  {", ", ", "},   {"a\\nb\\rc", "a\nb\rc"},
      {"\\'\\\"\\?", "'\"?"}, {"\\q", "\\q"},   {"end\\", "end\\"}, {"\\a\\b\\f\\v", "\a\b\f\v"},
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
  EXPECT_TRUE(file.m_TextFileName.empty());
}
