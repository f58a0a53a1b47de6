#include "platform/emf/EmfText.h"

namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes (kept as is).
const WCHAR kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

WCHAR TqEmfWideFromAnsi(BYTE c) {
  if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80]) return kHigh[c - 0x80];
  return c;
}

char TqEmfAnsiFromWide(WCHAR c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return (char)c;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c || (!kHigh[i] && c == 0x80 + i)) return (char)(0x80 + i);
  return '?';
}
