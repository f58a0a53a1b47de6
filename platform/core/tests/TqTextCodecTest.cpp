#include "platform/core/TqTextCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using E = ETqEncoding;

struct SCase {
  const char* name;
  std::string input;
  E from;
  E to;
  std::string expected;
};

std::string Utf16Bytes(std::u16string units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes.push_back((char)(u & 0xFF));
    bytes.push_back((char)(u >> 8));
  }
  return bytes;
}

TEST(TqTextCodec, ConvertsBetweenTheThreeEncodings) {
  const SCase cases[] = {
      {"ascii passes", "Level (m)", E::Windows1252, E::Utf8, "Level (m)"},
      {"degree and euro to UTF-8", "20\xB0 \x80", E::Windows1252, E::Utf8, "20\xC2\xB0 \xE2\x82\xAC"},
      {"UTF-8 to degree and euro", "20\xC2\xB0 \xE2\x82\xAC", E::Utf8, E::Windows1252, "20\xB0 \x80"},
      {"not in the code page", "\xE6\xB0\xB4", E::Utf8, E::Windows1252, "?"},
      {"overlong slash refused", "a\xC0\xAF" "b", E::Utf8, E::Utf8, "a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
      {"overlong nul refused", "\xE0\x80\x80", E::Utf8, E::Windows1252, "???"},
      {"truncated sequence", "x\xE2\x82", E::Utf8, E::Utf8, "x\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"astral to surrogates", "\xF0\x9F\x8C\x8A", E::Utf8, E::Utf16, Utf16Bytes(u"\U0001F30A")},
      {"surrogates to astral", Utf16Bytes(u"\U0001F30A"), E::Utf16, E::Utf8, "\xF0\x9F\x8C\x8A"},
      {"lone surrogate", Utf16Bytes(std::u16string(1, (char16_t)0xD800) + u"A"), E::Utf16, E::Utf8,
       "\xEF\xBF\xBD" "A"},
      {"euro to UTF-16", "\x80", E::Windows1252, E::Utf16, Utf16Bytes(u"\u20AC")},
  };
  for (const SCase& c : cases) EXPECT_EQ(TqConvertText(c.input, c.from, c.to), c.expected) << c.name;
}

TEST(TqTextCodec, EveryWindows1252ByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back((char)b);
  for (E through : {E::Utf8, E::Utf16}) {
    const std::string there = TqConvertText(all, E::Windows1252, through);
    EXPECT_EQ(TqConvertText(there, through, E::Windows1252), all);
  }
  // Each byte is one UTF-16 unit, which the metafile records rely on.
  EXPECT_EQ(TqToUtf16(all, E::Windows1252).size(), all.size());
}

}  // namespace
