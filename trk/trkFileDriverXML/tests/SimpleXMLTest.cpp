// The element tree writer: escaping, number texts and the layout rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SimpleXML.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"
#include "trk/trkBase/trkException.h"

using SimpleXML::Element;
using SimpleXML::FormatSettings;
using SimpleXML::VariantValue;

namespace {

std::string Escaped(std::string text) {
  SimpleXML::EscapeText(text);
  return text;
}

TEST(SimpleXML, TextsAreEscapedAndStayASCII) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"a<b & \"c\" 'd' >", "a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;"},
      {"ends in &", "ends in &amp;"},
      // A character reference passes; an ampersand and "#" that start none do not.
      {"caf&#233; &#x41;", "caf&#233; &#x41;"},
      {"&#zz; &# &#0; &#12", "&amp;#zz; &amp;# &amp;#0; &amp;#12"},
      // UTF-8 becomes character references, including beyond the BMP.
      {"Stra\xc3\x9f"
       "e \xe2\x82\xac \xf0\x9f\x98\x80",
       "Stra&#223;e &#8364; &#128512;"},
      // Bytes that are not UTF-8 are read as Windows-1252.
      {"caf\xe9 \x80", "caf&#233; &#8364;"},
      // What XML 1.0 cannot hold becomes U+FFFD, in ASCII and in UTF-8 text;
      // a carriage return, which a parser would read as a line feed, a reference.
      {"a\x01"
       "b\x1f\t\n\r\x7f",
       "a&#65533;b&#65533;\t\n&#13;\x7f"},
      {"\x0b \xef\xbf\xbe \xef\xbf\xbf \xc3\xa9", "&#65533; &#65533; &#65533; &#233;"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.text), c.escaped) << c.text;
}

// Whether print is text with as many blanks before it as blanks counts (after
// it for a negative count). The expected prints are not built as strings in
// the case tables.
void ExpectPadded(const std::string& print, int blanks, const char* text) {
  const size_t length = std::strlen(text);
  const size_t n = static_cast<size_t>(blanks < 0 ? -blanks : blanks);
  ASSERT_EQ(print.size(), n + length) << print;
  const size_t at = blanks < 0 ? 0 : n;
  EXPECT_EQ(print.substr(at, length), text);
  EXPECT_EQ(print.substr(blanks < 0 ? length : 0, n).find_first_not_of(' '), std::string::npos) << print;
}

TEST(SimpleXML, RealsFollowFormatWidthAndPrecision) {
  const struct {
    const char* format;
    int width;
    int precision;
    double value;
    int blanks;
    const char* text;
  } cases[] = {
      {"%*.*g", 1, 8, 30.0, 0, "30"},
      {"%*.*g", 1, 8, 0.05, 0, "0.05"},
      {"%*.*g", 1, 8, 123456789.0, 0, "1.2345679e+08"},
      {"%*.*g", 1, 8, -1e-35, 0, "-1e-35"},
      {"%*.*g", 1, 3, 0.123456, 0, "0.123"},
      {"%*.*g", 1, 3, 512.75, 0, "513"},
      {"%*.*g", 8, 3, 1.5, 5, "1.5"},
      {"%.2f", 99, 99, 2.0 / 3.0, 0, "0.67"},
      {"%*e", 12, 0, 1.0, 0, "1.000000e+00"},
      // Every number gets the room it needs, however wide its field or long its text.
      {"%*.*g", 999, 8, 1.0, 998, "1"},
      {"%100.3f", 1, 8, -1.5, 94, "-1.500"},
      {"%f", 1, 8, 1e70, 0, "10000000000000000725314363815292351261583744096465219555182101554790400.000000"},
      {"%-*.*e", 70, 55, 1.5, -9, "1.5000000000000000000000000000000000000000000000000000000e+00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
    FormatSettings settings;
    settings.realFormat = c.format;
    settings.width = c.width;
    settings.precision = c.precision;
    ExpectPadded(SimpleXML::FormatReal(c.value, settings), c.blanks, c.text);
  }
}

TEST(SimpleXML, RealsIgnoreTheHostLocale) {
  CTqDecimalCommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  EXPECT_EQ(SimpleXML::FormatReal(0.5, FormatSettings()), "0.5");
  FormatSettings wide;
  wide.realFormat = "%100.3f";
  ExpectPadded(SimpleXML::FormatReal(-1234.5, wide), 91, "-1234.500");
}

TEST(SimpleXML, OnlyOneFloatingConversionIsARealFormat) {
  for (const char* format : {"%g", "%*.*g", "%-12.4f", "%+#0*.*E", "%.a", "%10.3G"})
    EXPECT_TRUE(SimpleXML::IsRealFormat(format)) << format;
  for (const char* format :
       {"", "g", "%s", "%d", "%n", "%g%g", "%g ", "x%g", "%Lg", "%lf", "%**g", "%1234g", "%*.*.*g", "%%"})
    EXPECT_FALSE(SimpleXML::IsRealFormat(format)) << format;
}

TEST(SimpleXML, ElementsFollowTheLayoutFlags) {
  const FormatSettings plain;
  FormatSettings breakAfterEnd;
  breakAfterEnd.layoutFlags = FormatSettings::E_BREAK_AFTER_END;
  FormatSettings all;
  all.layoutFlags = 7;

  const Element pair(Element::E_CONTAINER, "p", {},
                     {Element("a", VariantValue(1)), Element("b", VariantValue("x<y"))});
  const Element instruction(Element::E_PROCESSING_INSTRUCTION, "xml",
                            {{"version", VariantValue("1.0")}, {"encoding", VariantValue("US-ASCII")}});
  const struct {
    const char* what;
    Element element;
    const FormatSettings* settings;
    const char* text;
  } cases[] = {
      {"empty text leaf", Element("Engine", VariantValue("")), &plain, "<Engine></Engine>"},
      {"real leaf", Element("x", VariantValue(512.75)), &plain, "<x>512.75</x>"},
      {"leaf without value", Element("n", VariantValue()), &plain, "<n></n>"},
      {"unnamed element", Element(Element::E_CDATA, "", "1, 2"), &plain, "<![CDATA[1, 2]]>"},
      {"unnamed leaf", Element("", VariantValue(5)), &plain, "5"},
      {"instruction", instruction, &all, "<?xml version=\"1.0\" encoding=\"US-ASCII\" ?>"},
      {"instruction plain", instruction, &plain, "<?xml version=\"1.0\" encoding=\"US-ASCII\" ?>"},
      {"container", pair, &plain, "<p>\r\n<a>1</a>\r\n<b>x&lt;y</b>\r\n</p>"},
      {"container with break", pair, &breakAfterEnd, "<p>\r\n<a>1</a>\r\n<b>x&lt;y</b>\r\n</p>\r\n"},
      {"empty element", Element(Element::E_EMPTY, "Source", {{"ID", VariantValue(0)}}), &all,
       "<Source ID=\"0\"/>"},
      {"empty container with break after start", Element(Element::E_CONTAINER, "c"), &all,
       "<c>\r\n\r\n</c>\r\n"},
      {"comment", Element(Element::E_COMMENT, "", "note"), &plain, "<!-- note -->"},
      // In an attribute a parser reads tab and line feed as blanks: they go as
      // references there, and stay as they are in content.
      {"white space",
       Element(Element::E_CONTAINER, "w", {{"a", VariantValue("1\t2\n3\r4")}},
               {Element("t", VariantValue("1\t2\n3\r4"))}),
       &plain, "<w a=\"1&#9;2&#10;3&#13;4\">\r\n<t>1\t2\n3&#13;4</t>\r\n</w>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.element.ToString(0, *c.settings), c.text) << c.what;
}

TEST(SimpleXML, MovedValuesAndWrongKindsFailClearly) {
  VariantValue text("t");
  VariantValue moved(std::move(text));
  EXPECT_EQ(moved.str(FormatSettings()), "t");
  try {
    (void)text.str(FormatSettings());
    FAIL() << "a moved-from text printed";
  } catch (const trkException& e) {
    EXPECT_NE(std::string(e.what()).find("no string data present"), std::string::npos) << e.what();
  }
}

}  // namespace
