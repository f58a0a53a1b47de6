// Tells whether a text file holds lines of three numbers, so that a reader can choose
// between plain and encrypted reading.
#pragma once

class CTqFileProbe {
 public:
  explicit CTqFileProbe(const char* path);
  virtual ~CTqFileProbe();
  // The probe owns its copy of the path; copies would free it twice.
  CTqFileProbe(const CTqFileProbe&) = delete;
  CTqFileProbe& operator=(const CTqFileProbe&) = delete;

  // Mode 1: 1 when one of the first ten lines (pieces of at most 999 characters) starts with
  // three numbers, else 0. Any other mode, or an unreadable file: 0.
  int IsASCII(int mode);

 private:
  char* m_path;
};
