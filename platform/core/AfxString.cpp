/*
 * Implements a byte string on top of std::string, with int lengths and positions and with null C
 * strings accepted as arguments. Extraction calls return new strings, while editing calls change
 * m_str in place. The printf family ends in AppendFormatV, and the ordering operators end in
 * Compare. Raw writes go in a pair: GetBuffer or GetBufferSetLength resizes m_str to the room
 * asked for, and ReleaseBuffer then cuts it back to the real text.
 */
#include "platform/core/AfxString.h"

#include "platform/core/TqTextCodec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// The cast matters: isspace is undefined for negative values, which bytes from 0x80 up become
// where char is signed.
bool IsSpace(char ch) { return std::isspace((unsigned char)ch) != 0; }
// Independent of the locale, so Windows-1252 bytes such as 0xB0 pass through unchanged.
char LowerAscii(char ch) { return (ch >= 'A' && ch <= 'Z') ? (char)(ch - 'A' + 'a') : ch; }
char UpperAscii(char ch) { return (ch >= 'a' && ch <= 'z') ? (char)(ch - 'a' + 'A') : ch; }

}  // namespace

std::string TqAnsiToUtf8(std::string_view ansi) {
  return TqConvertText(ansi, ETqEncoding::Windows1252, ETqEncoding::Utf8);
}

std::string TqUtf8ToAnsi(std::string_view utf8) {
  return TqConvertText(utf8, ETqEncoding::Utf8, ETqEncoding::Windows1252);
}

// Length is an upper limit: copying stops at the first NUL, and a null pointer or a length of 0 or
// less gives an empty string. The std::string and string_view constructors do keep embedded NULs.
CString::CString(const char* pch, int length) {
  if (pch && length > 0) m_str.assign(pch, strnlen(pch, (size_t)length));
}

CString::CString(char ch, int repeat) {
  if (repeat > 0) m_str.assign((size_t)repeat, ch);
}

CString& CString::operator=(const char* psz) {
  m_str = psz ? psz : "";
  return *this;
}

CString& CString::operator=(char ch) {
  m_str.assign(1, ch);
  return *this;
}

char CString::GetAt(int index) const {
  if (index < 0 || index > GetLength()) throw std::out_of_range("CString::GetAt");
  return m_str.c_str()[index];  // index == length gives the terminating NUL, as in MFC
}

// Unlike GetAt, this refuses index == length, so the terminating NUL cannot be overwritten.
void CString::SetAt(int index, char ch) {
  if (index < 0 || index >= GetLength()) throw std::out_of_range("CString::SetAt");
  m_str[(size_t)index] = ch;
}

CString& CString::operator+=(const CString& s) {
  m_str += s.m_str;
  return *this;
}
CString& CString::operator+=(const char* psz) {
  if (psz) m_str += psz;
  return *this;
}
CString& CString::operator+=(char ch) {
  m_str.push_back(ch);
  return *this;
}
void CString::Append(const char* pch, int length) {
  if (pch && length > 0) m_str.append(pch, strnlen(pch, (size_t)length));
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
// Works on a copy, so the operands stay as they are; a null b adds nothing because operator+=
// skips it.
CString operator+(const CString& a, const char* b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const char* a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, char b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(char a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

int CString::Compare(const char* psz) const { return strcmp(m_str.c_str(), psz ? psz : ""); }

// Compares as unsigned bytes, so those from 0x80 up sort after ASCII. Folding to lower case
// decides where the characters between 'Z' and 'a' go: "a_" sorts before "aB", because '_' (0x5F)
// is below 'b' (0x62).
int CString::CompareNoCase(const char* psz) const {
  const unsigned char* a = (const unsigned char*)m_str.c_str();
  const unsigned char* b = (const unsigned char*)(psz ? psz : "");
  for (;; ++a, ++b) {
    int ca = (unsigned char)LowerAscii((char)*a);
    int cb = (unsigned char)LowerAscii((char)*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

CString CString::Mid(int first) const { return Mid(first, GetLength() - first); }

// Clamps first before count, because the room left depends on it. On "abcde", Mid(3, 10) cuts
// count to 2 and gives "de"; Mid(9, 1) moves first to 5 and gives an empty string.
CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  int length = GetLength();
  if (first > length) first = length;
  if (count > length - first) count = length - first;
  return CString(m_str.substr((size_t)first, (size_t)count));
}

CString CString::Left(int count) const {
  if (count <= 0) return CString();
  return CString(m_str.substr(0, (size_t)std::min(count, GetLength())));
}

// Right(2) of "abcde" starts at 5 - 2 = 3 and gives "de".
CString CString::Right(int count) const {
  if (count <= 0) return CString();
  int length = GetLength();
  if (count >= length) return *this;
  return CString(m_str.substr((size_t)(length - count)));
}

// Takes the leading run only: "12.5kg" with the set "0123456789." gives "12.5". A null set gives
// an empty string here, while in SpanExcluding it stops nothing.
CString CString::SpanIncluding(const char* charSet) const {
  size_t n = strspn(m_str.c_str(), charSet ? charSet : "");
  return Left((int)n);
}

CString CString::SpanExcluding(const char* charSet) const {
  size_t n = strcspn(m_str.c_str(), charSet ? charSet : "");
  return Left((int)n);
}

// The caller starts with 0 and passes the same variable back until it turns -1. Runs of delimiters
// count as one, so no empty tokens appear: for "a,,b" with ",", the calls give "a" (start 2), "b"
// (start 5), then an empty string with start -1.
CString CString::Tokenize(const char* tokens, int& start) const {
  if (start < 0) start = 0;
  if (!tokens || !*tokens) {
    if (start < GetLength()) return Mid(start);
    start = -1;
    return CString();
  }
  if (start < GetLength()) {
    const char* p = m_str.c_str() + start;
    size_t skip = strspn(p, tokens);
    if (start + (int)skip < GetLength()) {
      size_t len = strcspn(p + skip, tokens);
      int from = start + (int)skip;
      // Steps over the delimiter that ended the token. After the last token this may lie beyond
      // the end, which the length checks of the next call catch.
      start = from + (int)len + 1;
      return Mid(from, (int)len);
    }
  }
  start = -1;
  return CString();
}

// Searches the whole length, embedded NULs included, whereas the substring version uses strstr and
// stops at the first one.
int CString::Find(char ch, int start) const {
  if (start < 0) start = 0;
  if (start >= GetLength()) return -1;
  size_t pos = m_str.find(ch, (size_t)start);
  return pos == std::string::npos ? -1 : (int)pos;
}

int CString::Find(const char* sub, int start) const {
  if (!sub) return -1;
  if (start < 0) start = 0;
  // Start may equal the length here, so an empty sub is found at the very end.
  if (start > GetLength()) return -1;
  const char* hit = strstr(m_str.c_str() + start, sub);
  return hit ? (int)(hit - m_str.c_str()) : -1;
}

int CString::ReverseFind(char ch) const {
  size_t pos = m_str.rfind(ch);
  return pos == std::string::npos ? -1 : (int)pos;
}

int CString::FindOneOf(const char* charSet) const {
  if (!charSet || !*charSet) return -1;
  size_t pos = m_str.find_first_of(charSet);
  return pos == std::string::npos ? -1 : (int)pos;
}

int CString::Replace(char oldCh, char newCh) {
  int count = 0;
  for (char& c : m_str) {
    if (c == oldCh) {
      c = newCh;
      ++count;
    }
  }
  return count;
}

// Scans the old text and builds a new one, so inserted text is never searched again: replacing
// "aa" by "a" in "aaa" gives "aa" and returns 1. A null newStr deletes the matches.
int CString::Replace(const char* oldStr, const char* newStr) {
  if (!oldStr || !*oldStr) return 0;
  // Copied first, so both arguments may point into this string.
  std::string from(oldStr);
  std::string to(newStr ? newStr : "");
  std::string result;
  int count = 0;
  size_t pos = 0;
  while (true) {
    size_t hit = m_str.find(from, pos);
    if (hit == std::string::npos) break;
    result.append(m_str, pos, hit - pos);
    result += to;
    pos = hit + from.size();
    ++count;
  }
  if (count) {
    result.append(m_str, pos, std::string::npos);
    m_str.swap(result);
  }
  return count;
}

int CString::Remove(char ch) {
  size_t before = m_str.size();
  // std::remove only moves the kept bytes forward; the erase drops the leftover tail.
  m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
  return (int)(before - m_str.size());
}

// Returns the new length, not the position. An index past the end appends: Insert(99, 'x') on "ab"
// gives "abx" and 3.
int CString::Insert(int index, char ch) {
  index = std::clamp(index, 0, GetLength());
  m_str.insert((size_t)index, 1, ch);
  return GetLength();
}

int CString::Insert(int index, const char* psz) {
  index = std::clamp(index, 0, GetLength());
  if (psz) m_str.insert((size_t)index, psz);
  return GetLength();
}

// Also returns the new length. Delete(4, 10) on "abcdef" cuts count to 2, leaves "abcd" and
// returns 4.
int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (count > 0 && index < GetLength()) {
    m_str.erase((size_t)index, (size_t)std::min(count, GetLength() - index));
  }
  return GetLength();
}

// Trimming the right end first leaves fewer bytes for TrimLeft to shift down.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(const char* targets) { return TrimRight(targets).TrimLeft(targets); }

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < m_str.size() && IsSpace(m_str[i])) ++i;
  m_str.erase(0, i);
  return *this;
}
CString& CString::TrimLeft(char target) {
  size_t i = 0;
  while (i < m_str.size() && m_str[i] == target) ++i;
  m_str.erase(0, i);
  return *this;
}
CString& CString::TrimLeft(const char* targets) {
  if (!targets || !*targets) return *this;
  size_t i = m_str.find_first_not_of(targets);
  // When no byte lies outside the set, the whole string goes.
  m_str.erase(0, i == std::string::npos ? m_str.size() : i);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = m_str.size();
  while (n > 0 && IsSpace(m_str[n - 1])) --n;
  m_str.resize(n);
  return *this;
}
CString& CString::TrimRight(char target) {
  size_t n = m_str.size();
  while (n > 0 && m_str[n - 1] == target) --n;
  m_str.resize(n);
  return *this;
}
CString& CString::TrimRight(const char* targets) {
  if (!targets || !*targets) return *this;
  size_t i = m_str.find_last_not_of(targets);
  m_str.resize(i == std::string::npos ? 0 : i + 1);
  return *this;
}

CString& CString::MakeUpper() {
  for (char& c : m_str) c = UpperAscii(c);
  return *this;
}
CString& CString::MakeLower() {
  for (char& c : m_str) c = LowerAscii(c);
  return *this;
}
CString& CString::MakeReverse() {
  std::reverse(m_str.begin(), m_str.end());
  return *this;
}
// Only shortens; a negative or larger length changes nothing.
void CString::Truncate(int length) {
  if (length >= 0 && length < GetLength()) m_str.resize((size_t)length);
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

// Clearing first means that a null format or a formatting error leaves the string empty, while
// AppendFormatV then keeps the earlier text.
void CString::FormatV(const char* format, va_list args) {
  m_str.clear();
  AppendFormatV(format, args);
}

void CString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

void CString::AppendFormatV(const char* format, va_list args) {
  if (!format) return;
  char small[256];
  // vsnprintf uses up the list it is given, so the first pass runs on a copy and leaves args
  // intact for a second one.
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return;
  // n excludes the NUL: 255 characters still fit in the 256 bytes, and 256 take the second pass
  // with a buffer of 257.
  if ((size_t)n < sizeof small) {
    m_str.append(small, (size_t)n);
    return;
  }
  std::vector<char> big((size_t)n + 1);
  vsnprintf(big.data(), big.size(), format, args);
  m_str.append(big.data(), (size_t)n);
}

char* CString::GetBuffer() { return GetBuffer(0); }

// Keeps the present text and pads with NULs. Until ReleaseBuffer runs, GetLength reports the
// padded size, and any call that resizes the string may make the pointer invalid.
char* CString::GetBuffer(int minLength) {
  int length = GetLength();
  int capacity = std::max(minLength, length);
  m_str.resize((size_t)capacity, '\0');
  m_bufferLength = capacity;
  return m_str.data();
}

char* CString::GetBufferSetLength(int length) {
  if (length < 0) length = 0;
  m_str.resize((size_t)length, '\0');
  m_bufferLength = length;
  return m_str.data();
}

// After GetBuffer(100) and writing "hello" with its NUL, the default argument finds length 5 and
// drops the other 95 bytes. An explicit length is capped at the buffer size, so it never extends
// the string.
void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    newLength = (int)strnlen(m_str.c_str(), m_str.size());
  }
  if (newLength > (int)m_str.size()) newLength = (int)m_str.size();
  m_str.resize((size_t)newLength);
  m_bufferLength = -1;
}

std::string CString::ToUtf8() const { return TqAnsiToUtf8(m_str); }
CString CString::FromUtf8(std::string_view utf8) { return CString(TqUtf8ToAnsi(utf8)); }

// Compares full lengths, embedded NULs included; the operators built on Compare stop at the first
// NUL.
bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
// The operands are swapped to use the member Compare, so the sign is reversed too.
bool operator<(const char* a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
