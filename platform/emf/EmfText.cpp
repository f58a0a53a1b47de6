#include "platform/emf/EmfText.h"

#include <array>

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
