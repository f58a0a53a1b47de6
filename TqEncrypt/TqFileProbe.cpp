/*
 * Keeps its own copy of a path and, on request, scans the first lines of that file for one that
 * begins with three numbers.
 */
#include "TqEncrypt/TqFileProbe.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/core/TqNumericLocale.h"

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
    // sscanf takes the decimal separator from the locale: where that is a comma, "1.5 2 3" would
    // stop at the point and match one number.
    const CTqCNumericScope cNumbers;
    char line[1000];  // a longer line comes in pieces, each counting as a line
    for (int i = 0; i < 10 && !result && fgets(line, sizeof line, file); ++i) {
      double x, y, z;
      result = sscanf(line, "%lf %lf %lf", &x, &y, &z) == 3;
    }
  }
  fclose(file);
  return result;
}
