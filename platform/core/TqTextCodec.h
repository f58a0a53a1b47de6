// The one text-encoding converter of the platform layer, over iconv: the
// chart's narrow texts (UTF-8, or Windows-1252 where not valid UTF-8), UTF-8
// (Cairo, Expat, files) and UTF-16 (metafile records, OLE strings, the XML
// reader's interface).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ETqEncoding { Windows1252, Utf8, Utf16 };

// Converts bytes in one encoding into another; UTF-16 is little-endian, this
// platform's order, so its bytes are the code units in memory.
// Malformed input (an overlong or truncated UTF-8 form, a lone surrogate)
// becomes U+FFFD, and a character the target cannot hold becomes '?' in
// Windows-1252 and U+FFFD otherwise. The five bytes Windows-1252 leaves
// unassigned stand for the C1 controls of the same value, both ways, so every
// byte string survives a round trip.
std::string TqConvertText(std::string_view bytes, ETqEncoding from, ETqEncoding to);

// UTF-16 code units (WCHAR strings) of a text, and back, over TqConvertText.
std::basic_string<uint16_t> TqToUtf16(std::string_view bytes, ETqEncoding from);
std::string TqFromUtf16(const uint16_t* units, size_t count, ETqEncoding to);

// ---- Narrow texts ----
// The chart's 8-bit texts (titles, labels, names and attributes read from
// files) come from UTF-8 sources (editors, terminals, source files) and from
// stored files written in Windows-1252. A text that is valid UTF-8 (ASCII
// included) is read as UTF-8, any other as Windows-1252: a Windows-1252 text
// outside ASCII is almost never valid UTF-8 ("\xD8sterby" is not), so stored
// files keep their looks.

// Whether the bytes are valid UTF-8 (no overlong form, surrogate or
// truncated sequence).
bool TqIsUtf8(std::string_view bytes);
// Utf8 or Windows1252 by the rule above.
ETqEncoding TqNarrowEncoding(std::string_view bytes);
std::string TqNarrowToUtf8(std::string_view bytes);
std::basic_string<uint16_t> TqNarrowToUtf16(std::string_view bytes);

// One character of a narrow text: where it lies in the bytes and its UTF-8
// form (one code point).
struct TqNarrowCharacter {
  size_t offset = 0;
  size_t length = 0;
  std::string utf8;
};
// The characters of a narrow text in order, for work done character by
// character (advances, placement): a UTF-8 character takes one to four bytes,
// a Windows-1252 one a byte.
std::vector<TqNarrowCharacter> TqNarrowCharacters(std::string_view bytes);
