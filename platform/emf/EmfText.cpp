/*
 * Converts single characters between Windows-1252 and UTF-16, and turns a run of UTF-16 into UTF-8
 * with its spacing values. The byte-to-wide direction reads a table built on first use; the others
 * go through the text codec, except for ASCII, which is cast directly.
 */
#include "platform/emf/EmfText.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/core/TqTextCodec.h"

namespace {

// Windows-1252 is one byte per character and every character fits one UTF-16
// unit: a table of the 256 bytes, made once by the platform's converter.
const std::array<WCHAR, 256>& WideTable() {
  static const std::array<WCHAR, 256> table = [] {
    std::array<WCHAR, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const char byte = (char)b;
      const auto wide = TqToUtf16(std::string_view(&byte, 1), ETqEncoding::Windows1252);
      t[b] = wide.size() == 1 ? wide[0] : (WCHAR)'?';
    }
    return t;
  }();
  return table;
}

}  // namespace

WCHAR TqEmfWideFromAnsi(BYTE c) { return WideTable()[c]; }

char TqEmfAnsiFromWide(WCHAR c) {
  if (c < 0x80) return (char)c;
  const std::string ansi = TqFromUtf16(&c, 1, ETqEncoding::Windows1252);
  return ansi.size() == 1 ? ansi[0] : '?';
}

void TqEmfNarrowFromWide(const WCHAR* units, size_t count, const INT* dx, bool pairs, std::string& text,
                         std::vector<INT>& narrowDx) {
  text.clear();
  narrowDx.clear();
  const size_t per = pairs ? 2 : 1;
  for (size_t i = 0; i < count;) {
    // A high surrogate counts as a pair only when a low one follows inside the run; otherwise the
    // unit is converted alone.
    const bool pair = i + 1 < count && units[i] >= 0xD800 && units[i] <= 0xDBFF && units[i + 1] >= 0xDC00 &&
                      units[i + 1] <= 0xDFFF;
    const size_t n = pair ? 2 : 1;
    const std::string utf8 =
        units[i] < 0x80 ? std::string(1, (char)units[i]) : TqFromUtf16(units + i, n, ETqEncoding::Utf8);
    text += utf8;
    if (dx) {
      int64_t sums[2] = {0, 0};
      // A pair's two units add up, so advances 12 and 0 become 12 on the first of its four UTF-8
      // bytes and 0 on the other three.
      for (size_t k = i; k < i + n; ++k)
        for (size_t j = 0; j < per; ++j) sums[j] += dx[per * k + j];
      for (size_t b = 0; b < utf8.size(); ++b)
        for (size_t j = 0; j < per; ++j)
          narrowDx.push_back(b == 0 ? (INT)std::clamp<int64_t>(sums[j], INT32_MIN, INT32_MAX) : 0);
    }
    i += n;
  }
}
