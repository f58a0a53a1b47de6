/*
 * Checks text conversion among Windows-1252, UTF-8 and UTF-16, then the reading of narrow text
 * whose encoding is not stated. Tables pair input bytes with the exact bytes expected, and the
 * loops name the failing row. Narrow text goes through encoding choice, conversion and splitting
 * into characters, and the three results must agree with one another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/TqTextCodec.h"

namespace {

using E = ETqEncoding;

// Input and expected are std::string because UTF-16 bytes contain zeros, which would end a C
// string early.
struct SCase {
  const char* name;
  std::string input;
  E from;
  E to;
  std::string expected;
};

// Writes the low byte first, so U+20AC becomes AC 20.
std::string Utf16Bytes(std::u16string units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes.push_back((char)(u & 0xFF));
    bytes.push_back((char)(u >> 8));
  }
  return bytes;
}

TEST(TqTextCodec, ConvertsBetweenTheThreeEncodings) {
  // Malformed input gives one replacement per offending byte: E0 80 80 becomes three question
  // marks. A well-formed character the code page lacks gives one, though it took three bytes.
  const SCase cases[] = {
      {"ascii passes", "Level (m)", E::Windows1252, E::Utf8, "Level (m)"},
      {"degree and euro to UTF-8", "20\xB0 \x80", E::Windows1252, E::Utf8, "20\xC2\xB0 \xE2\x82\xAC"},
      {"UTF-8 to degree and euro", "20\xC2\xB0 \xE2\x82\xAC", E::Utf8, E::Windows1252, "20\xB0 \x80"},
      {"not in the code page", "\xE6\xB0\xB4", E::Utf8, E::Windows1252, "?"},
      {"overlong slash refused",
       "a\xC0\xAF"
       "b",
       E::Utf8, E::Utf8,
       "a\xEF\xBF\xBD\xEF\xBF\xBD"
       "b"},
      {"overlong nul refused", "\xE0\x80\x80", E::Utf8, E::Windows1252, "???"},
      {"truncated sequence", "x\xE2\x82", E::Utf8, E::Utf8, "x\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"astral to surrogates", "\xF0\x9F\x8C\x8A", E::Utf8, E::Utf16, Utf16Bytes(u"\U0001F30A")},
      {"surrogates to astral", Utf16Bytes(u"\U0001F30A"), E::Utf16, E::Utf8, "\xF0\x9F\x8C\x8A"},
      {"lone surrogate", Utf16Bytes(std::u16string(1, (char16_t)0xD800) + u"A"), E::Utf16, E::Utf8,
       "\xEF\xBF\xBD"
       "A"},
      {"euro to UTF-16", "\x80", E::Windows1252, E::Utf16, Utf16Bytes(u"\u20AC")},
  };
  for (const SCase& c : cases) EXPECT_EQ(TqConvertText(c.input, c.from, c.to), c.expected) << c.name;
}

TEST(TqTextCodec, EveryWindows1252ByteSurvivesARoundTrip) {
  std::string all;
  // The counter is an int so that it can reach 256 and end the loop.
  for (int b = 1; b < 256; ++b) all.push_back((char)b);
  for (E through : {E::Utf8, E::Utf16}) {
    const std::string there = TqConvertText(all, E::Windows1252, through);
    EXPECT_EQ(TqConvertText(there, through, E::Windows1252), all);
  }
  // Each byte is one UTF-16 unit, which the metafile records rely on.
  EXPECT_EQ(TqToUtf16(all, E::Windows1252).size(), all.size());
}

// A narrow text is read as UTF-8 where it is valid UTF-8, and otherwise as
// Windows-1252 as a whole; its characters are found in the bytes accordingly.
TEST(TqTextCodec, NarrowTextIsUtf8WhereValidElseWindows1252) {
  // One bad byte changes the reading of the whole text: in C3 98 20 B0 the last byte is not valid
  // UTF-8, so C3 and 98 become two Windows-1252 characters.
  struct {
    const char* name;
    std::string input;
    std::string utf8;
    std::vector<size_t> starts;  // byte offset of each character in the input
  } cases[] = {
      {"ascii", "Flat", "Flat", {0, 1, 2, 3}},
      {"UTF-8", "\xC3\x98st", "\xC3\x98st", {0, 2, 3}},
      {"Windows-1252", "\xD8st", "\xC3\x98st", {0, 1, 2}},
      {"lone 0xD8 before ASCII",
       "\xD8"
       "A",
       "\xC3\x98"
       "A",
       {0, 1}},
      {"UTF-8 with a Windows-1252 byte after", "\xC3\x98 \xB0", "\xC3\x83\xCB\x9C \xC2\xB0", {0, 1, 2, 3}},
      {"truncated at the end", "a\xC3", "a\xC3\x83", {0, 1}},
      {"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF", {0, 1}},
      {"encoded surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", {0, 1, 2}},
      {"unassigned Windows-1252 byte", "\x81x", "\xC2\x81x", {0, 1}},
      {"astral character",
       "a\xF0\x9F\x8C\x8A"
       "b",
       "a\xF0\x9F\x8C\x8A"
       "b",
       {0, 1, 5}},
      {"empty", "", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TqNarrowEncoding(c.input), TqIsUtf8(c.input) ? E::Utf8 : E::Windows1252);
    EXPECT_EQ(TqNarrowToUtf8(c.input), c.utf8);
    EXPECT_EQ(TqNarrowToUtf16(c.input), TqToUtf16(c.utf8, E::Utf8));
    const std::vector<TqNarrowCharacter> characters = TqNarrowCharacters(c.input);
    // Stops here on a mismatch, since the loop indexes starts by character number.
    ASSERT_EQ(characters.size(), c.starts.size());
    std::string joined;
    for (size_t i = 0; i < characters.size(); ++i) {
      EXPECT_EQ(characters[i].offset, c.starts[i]) << i;
      // A character must end where the next begins, and the last at the end of the input, so no
      // byte is lost or counted twice.
      EXPECT_EQ(characters[i].offset + characters[i].length,
                i + 1 < c.starts.size() ? c.starts[i + 1] : c.input.size())
          << i;
      joined += characters[i].utf8;
    }
    EXPECT_EQ(joined, c.utf8);
  }
  // The replacement character itself is valid UTF-8.
  EXPECT_TRUE(TqIsUtf8("\xEF\xBF\xBD"));
  EXPECT_FALSE(TqIsUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
}

}  // namespace
