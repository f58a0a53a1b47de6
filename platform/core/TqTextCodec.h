// The one text-encoding converter of the platform layer, over iconv: the
// chart's narrow texts (Windows-1252), UTF-8 (Cairo, Expat, files) and UTF-16
// (metafile records, OLE strings, the XML reader's interface).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
