#include "TqEncrypt/TqFileProbe.h"

#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Numbers are read with a '.' decimal point whatever locale the host has chosen.
locale_t NumericCLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

}  // namespace

CTqFileProbe::CTqFileProbe(const char* path) : m_path(nullptr) {
  if (!path) return;
  m_path = new char[strlen(path) + 1];
  strcpy(m_path, path);
}

CTqFileProbe::~CTqFileProbe() { delete[] m_path; }

int CTqFileProbe::IsASCII(int mode) {
  if (!m_path || access(m_path, R_OK) != 0) return 0;
  FILE* file = fopen(m_path, "re");
  if (!file) return 0;
  int result = 0;
  if (mode == 1) {
    const locale_t c = NumericCLocale();
    const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);
    char line[1000];  // a longer line comes in pieces, each counting as a line
    for (int i = 0; i < 10 && !result && fgets(line, sizeof line, file); ++i) {
      double x, y, z;
      result = sscanf(line, "%lf %lf %lf", &x, &y, &z) == 3;
    }
    if (previous) uselocale(previous);
  }
  fclose(file);
  return result;
}
