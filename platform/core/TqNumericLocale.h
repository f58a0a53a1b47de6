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
//   global C++ locale when it is made).
#pragma once

#include <locale.h>
#include <stdlib.h>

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
