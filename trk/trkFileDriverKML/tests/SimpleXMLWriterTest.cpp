/*
 * Runs CSimpleXMLWriter on a string stream and compares the exact text, from nesting and indents
 * to the ampersands that survive escaping.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "SimpleXMLWriter.h"

using TRK::CSimpleXMLWriter;

TEST(SimpleXMLWriterTest, IndentsByDepthAndEscapesTextAndAttributes) {
  std::ostringstream out;
  CSimpleXMLWriter w(out, 0, true, '\t', 1);
  w.WriteDeclaration("1.0", "UTF-8");
  w.StartElement("a", {{"id", "R&D \"x\" 'y'"}});
  w.WriteTextElement("empty", "");
  w.StartElement("b");
  w.StartElement("c");
  // The reference &#38; passes unchanged, while the lone ampersand becomes &amp;.
  w.WriteTextElement("t", "<&#38;> &");
  w.EndElement("c");
  w.EndElement("b");
  w.EndElement("a");
  EXPECT_EQ(out.str(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<a id=\"R&amp;D &quot;x&quot; &apos;y&apos;\">\n"
            "\t<empty></empty>\n"
            "\t<b>\n"
            "\t\t<c>\n"
            "\t\t\t<t>&lt;&#38;&gt; &amp;</t>\n"
            "\t\t</c>\n"
            "\t</b>\n"
            "</a>");
  // Each StartElement has had its EndElement, and WriteTextElement leaves the depth alone, so it
  // is back at 0.
  EXPECT_EQ(w.GetDepth(), 0u);
}

// An ampersand passes only where it starts a character reference XML accepts:
// anything else would leave the file unreadable.
TEST(SimpleXMLWriterTest, OnlyValidCharacterReferencesPass) {
  // Refused are references without digits or without a semicolon, and characters XML does not
  // allow: 0, the surrogate D800, and 1114112, which is one past the last code point 10FFFF.
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"&#38; &#x41; caf\xc3\xa9", "&#38; &#x41; caf\xc3\xa9"},
      {"&#zz; &# &#0; &#12 &#xD800; &#1114112;", "&amp;#zz; &amp;# &amp;#0; &amp;#12 &amp;#xD800; &amp;#1114112;"},
  };
  for (const auto& c : cases) EXPECT_EQ(TRK::EscapeXMLText(c.text), c.escaped) << c.text;
}

TEST(SimpleXMLWriterTest, NewLineIndentsOnlyWhenAsked) {
  struct Case {
    size_t depth;
    bool indent;
    char character;
    size_t width;
    const char* expected;
  };
  // Depth 2 with width 2 gives four blanks. With indent off the depth of 3 has no effect, but the
  // line feed remains.
  for (const Case& c : {Case{0, true, '\t', 1, "\n"}, Case{3, true, '\t', 1, "\n\t\t\t"}, Case{2, true, ' ', 2, "\n    "},
                        Case{3, false, '\t', 1, "\n"}}) {
    std::ostringstream out;
    CSimpleXMLWriter w(out, c.depth, c.indent, c.character, c.width);
    w.NewLine();
    EXPECT_EQ(out.str(), c.expected) << c.depth;
  }
}
