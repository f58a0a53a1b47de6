/*
 * Turns a point file into text in memory, and text into numbers. ReadText sizes the file, fills
 * one buffer with raw or decrypted bytes and hands it over only once that has succeeded.
 * ParseNumber signals failure by returning its start pointer, which callers compare against. The
 * password is process-wide and looked up at each encrypted read.
 */
#include "TqPointFileText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "TqEncrypt/TqEncrypt.h"
#include "platform/core/PathUtil.h"

namespace {

// The password the suite's encrypted point files were made with.
constexpr const char* kDefaultPassword = "QW2J9i80tq4c0NT782isA2t9R55COK97Lhav0ee1jt1aa2tl92x66";

// Built on first use, so a call made during static initialisation still finds a constructed
// string.
CString& hostPassword() {
  static CString password;
  return password;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

CString CTqPointFilePassword::Get() {
  if (!hostPassword().IsEmpty()) return hostPassword();
  const char* fromEnvironment = std::getenv("TQCHART_POINT_FILE_PASSWORD");
  if (fromEnvironment && *fromEnvironment) return CString(fromEnvironment);
  return CString(kDefaultPassword);
}

void CTqPointFilePassword::Set(const CString& password) { hostPassword() = password; }

namespace tqpointfile {

int ReadText(const char* path, bool decrypt, CText& text) {
  // Cleared before anything can fail, so a failed read leaves an empty text, not the previous one.
  text.m_bytes.reset();
  text.m_length = 0;
  CTqEncrypt encrypt;
  int size = -1;
  encrypt.GetSize(path, &size);
  if (size < 0) return 0;
  std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(size) + 1]);
  size_t length = static_cast<size_t>(size);
  if (decrypt) {
    // The bounded form: a file that grew since GetSize is refused, not overrun.
    if (encrypt.DecryptText(path, CTqPointFilePassword::Get(), bytes.get(), size) != 0) return 0;
  } else {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file) return 0;
    length = std::fread(bytes.get(), 1, length, file.get());
  }
  bytes[length] = '\0';
  text.m_length = std::strlen(bytes.get());
  text.m_bytes = std::move(bytes);
  return 1;
}

const char* ParseNumber(const char* p, const char* end, double& value) {
  const char* q = p;
  while (q < end && isSpace(*q)) ++q;
  // from_chars refuses a leading plus, so the sign is taken here; with a second sign let through,
  // "--5" would come out as 5.
  bool negative = false;
  if (q < end && (*q == '+' || *q == '-')) {
    negative = *q == '-';
    ++q;
  }
  // from_chars takes no sign of its own before the digits.
  if (q == end || *q == '+' || *q == '-') return p;
  double parsed = 0.0;
  const auto [next, error] = std::from_chars(q, end, parsed);
  if (error != std::errc() || !std::isfinite(parsed)) return p;
  value = negative ? -parsed : parsed;
  return next;
}

// "1.5 2 abc" gives 2; "1-2" gives 2 as well, since a sign can start the next number without a
// space.
int CountLeadingNumbers(std::string_view line) {
  const char* p = line.data();
  const char* end = p + line.size();
  const char* first = p;
  while (first < end && isSpace(*first)) ++first;
  if (first == end) return -1;
  int count = 0;
  double value = 0.0;
  while (count < 4) {
    const char* next = ParseNumber(p, end, value);
    if (next == p) break;
    p = next;
    ++count;
  }
  return count;
}

CString FileNameOf(const CString& path) { return CString(PathFindFileNameA(path.GetString())); }

// 12.34 gives "12.3" and "12.34", so the three-digit form wins; it also wins when both are equally
// long.
CString ShorterValueText(double value) {
  char three[64], four[64];
  std::snprintf(three, sizeof three, "%.3g", value);
  std::snprintf(four, sizeof four, "%.4g", value);
  return CString(std::strlen(four) < std::strlen(three) ? four : three);
}

}  // namespace tqpointfile
