// Numbers in files, addresses and protocols follow the C conventions (a
// decimal point, no digit grouping) whatever locale the host sets after the
// libraries are loaded: GUI toolkits commonly switch the process to the
// user's locale, and a "1,5" in a file or a web address is misread by every
// other program. The pieces are inline so that every library above the
// platform layer can use them without linking it.
//
// - printf and scanf families: hold a CTqCNumericScope around the call;
// - parsing one number: TqStrtodC;
// - C++ streams: imbue std::locale::classic() (a stream takes the host's
//   global C++ locale when it is made);
// - many numbers written as "%f" writes them: TqFormatFixed6.
#pragma once

#include <locale.h>
#include <stdlib.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

// The C locale for numbers, made once for the process and never freed; null
// only when the C library has no memory left.
inline locale_t TqCNumericLocale() {
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Pins the C conventions on the calling thread for the scope's lifetime (other
// threads keep theirs); the thread's previous locale comes back at the end.
class CTqCNumericScope {
 public:
  CTqCNumericScope() {
    const locale_t c = TqCNumericLocale();
    m_previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
  }
  CTqCNumericScope(const CTqCNumericScope&) = delete;
  CTqCNumericScope& operator=(const CTqCNumericScope&) = delete;
  ~CTqCNumericScope() {
    if (m_previous) uselocale(m_previous);
  }

 private:
  locale_t m_previous;
};

// strtod with the C conventions.
inline double TqStrtodC(const char* text, char** end) {
  const locale_t c = TqCNumericLocale();
  return c ? strtod_l(text, end, c) : strtod(text, end);
}

// The room TqFormatFixed6 may take: the largest double has 309 digits.
constexpr int kTqFixed6Room = 320;

// Two decimal digits for each number below 100.
inline constexpr char kTqDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `value` at `out` as printf's "%f" (six decimals) writes it in the C
// locale, byte for byte: rounded exactly, to nearest with ties to even, and
// "inf", "nan" and their signs as it spells them; returns the end. At most
// kTqFixed6Room characters. Values of ordinary size (2^-6 to 2^33) are
// rounded in integers from their bits, the rest by std::to_chars, which
// rounds as printf does; both cost a small part of a printf call.
inline char* TqFormatFixed6(char* out, double value) {
  const double a = std::fabs(value);
  if (!(a >= 0x1p-6 && a < 0x1p33))
    return std::to_chars(out, out + kTqFixed6Room, value, std::chars_format::fixed, 6).ptr;
  if (std::signbit(value)) *out++ = '-';
  // a = m 2^(e - 1075) with the 53-bit m, so a 10^6 = m 15625 2^-(1069 - e),
  // a shift of 14 to 52 bits here: its integer part and the rest, exactly.
  const uint64_t bits = std::bit_cast<uint64_t>(a);
  const int shift = 1069 - int(bits >> 52);
  const unsigned __int128 scaled =
      (unsigned __int128)((bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52)) * 15625u;
  const unsigned __int128 half = (unsigned __int128)1 << (shift - 1);
  const unsigned __int128 rest = scaled & ((half << 1) - 1);
  uint64_t n = uint64_t(scaled >> shift);
  n += uint64_t((rest > half) | ((rest == half) & (n & 1)));
  // The integer part as to_chars writes it, the six decimals two at a time.
  const uint32_t fraction = uint32_t(n % 1000000);
  out = std::to_chars(out, out + 16, n / 1000000).ptr;
  *out++ = '.';
  std::memcpy(out, kTqDigitPairs + 2 * (fraction / 10000), 2);
  std::memcpy(out + 2, kTqDigitPairs + 2 * (fraction / 100 % 100), 2);
  std::memcpy(out + 4, kTqDigitPairs + 2 * (fraction % 100), 2);
  return out + 6;
}
