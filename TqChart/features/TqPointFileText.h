// The text of scatter and XYZ point files, plain or encrypted, and the pieces
// both readers share: the password setting, reading a file's whole text,
// cutting it into lines and reading numbers in the "C" notation.
//
// Numbers are read with std::from_chars, which knows no locale: a decimal
// point is a point whatever the process locale says.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/AfxString.h"

// The password of encrypted point files. Its default is the value every
// encrypted point file of the suite was made with, so they keep opening; a
// host may set another (SetPassword), or the environment variable
// "TQCHART_POINT_FILE_PASSWORD" may name one. It is never logged or shown.
class CTqPointFilePassword {
 public:
  static CString Get();
  // An empty text returns to the environment or the default.
  static void Set(const CString& password);
};

namespace tqpointfile {

// Lines of a file holding this marker are left out of encrypted files.
inline constexpr std::string_view kSkipMarker = "/*TESQ*/";
// The previous line of a read starts as this text, so that the first line is never a repeat.
inline constexpr std::string_view kFirstPrevious = "First line should be accepted";

// A file's whole text, held in one buffer that is not cleared before it is
// filled (a large file is not written twice).
class CText {
 public:
  std::string_view View() const { return std::string_view(m_bytes.get(), m_length); }

 private:
  friend int ReadText(const char* path, bool decrypt, CText& text);
  std::unique_ptr<char[]> m_bytes;
  size_t m_length = 0;
};

// The file's bytes (decrypted with the point-file password when `decrypt`),
// cut at the first NUL byte. 0 when the file's size cannot be found or it
// cannot be read or decrypted.
int ReadText(const char* path, bool decrypt, CText& text);

// Calls f(line) for every line of text: the pieces between line feeds,
// without them (a carriage return stays). A last line without a line feed is
// a line too.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) {
      f(text.substr(start));
      return;
    }
    f(text.substr(start, feed - start));
    start = feed + 1;
  }
}

// Reads a number after optional white space and a sign: the end of the number
// in [p, end), or p when none starts there (a non-finite value counts as none).
const char* ParseNumber(const char* p, const char* end, double& value);

// The leading numbers of a line as a "%lg %lg %lg %lg" scan counts them: 0 to
// 4, or -1 when the line holds nothing but white space.
int CountLeadingNumbers(std::string_view line);

// The file name and extension of a path, without drive and folders.
CString FileNameOf(const CString& path);

// A value as a label: the shorter of four and three significant digits, so
// 1234.4 reads 1234, not 1.23e+03.
CString ShorterValueText(double value);

// A value for a float parameter (a palette lookup): clamped to the float range
// instead of the undefined conversion of a larger double.
inline float ToFloat(double value) {
  constexpr double kMax = 3.4028234663852886e38;
  return static_cast<float>(value > kMax ? kMax : value < -kMax ? -kMax : value);
}

}  // namespace tqpointfile
