// CString: the narrow string class of the chart's interfaces.
//
// Holds bytes of a narrow text: UTF-8, or Windows-1252 where not valid UTF-8
// (the chart's own characters, degree sign 0xB0 and superscripts 0xB2/0xB3,
// are Windows-1252). Semantics follow MFC: positions are byte indices,
// out-of-range arguments are clamped rather than rejected, and case
// operations touch ASCII letters only. The drawing layer reads texts by that
// rule (TqNarrowToUtf8 in TqTextCodec.h).
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/core/WinTypes.h"

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(const char* psz) : m_str(psz ? psz : "") {}
  CString(const char* pch, int length);
  CString(char ch, int repeat = 1);
  CString(const std::string& s) : m_str(s) {}
  CString(std::string_view s) : m_str(s) {}
  ~CString() = default;

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const char* psz);
  CString& operator=(char ch);

  // Length and access
  int GetLength() const { return (int)m_str.size(); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  char GetAt(int index) const;
  void SetAt(int index, char ch);
  char operator[](int index) const { return GetAt(index); }
  operator const char*() const { return m_str.c_str(); }
  const char* GetString() const { return m_str.c_str(); }
  const std::string& str() const { return m_str; }

  // Concatenation
  CString& operator+=(const CString& s);
  CString& operator+=(const char* psz);
  CString& operator+=(char ch);
  void Append(const char* psz) { *this += psz; }
  void Append(const char* pch, int length);
  void AppendChar(char ch) { m_str.push_back(ch); }
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const char* b);
  friend CString operator+(const char* a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

  // Comparison: Compare is byte-wise; CompareNoCase folds ASCII to lower case.
  int Compare(const char* psz) const;
  int CompareNoCase(const char* psz) const;
  int Collate(const char* psz) const { return Compare(psz); }
  int CollateNoCase(const char* psz) const { return CompareNoCase(psz); }

  // Extraction
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(const char* charSet) const;
  CString SpanExcluding(const char* charSet) const;
  CString Tokenize(const char* tokens, int& start) const;

  // Search: -1 when not found
  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* charSet) const;

  // Modification
  int Replace(char oldCh, char newCh);
  int Replace(const char* oldStr, const char* newStr);
  int Remove(char ch);
  int Insert(int index, char ch);
  int Insert(int index, const char* psz);
  int Delete(int index, int count = 1);
  CString& Trim();
  CString& Trim(char target);
  CString& Trim(const char* targets);
  CString& TrimLeft();
  CString& TrimLeft(char target);
  CString& TrimLeft(const char* targets);
  CString& TrimRight();
  CString& TrimRight(char target);
  CString& TrimRight(const char* targets);
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  void Truncate(int length);

  // printf formatting, including `*` widths and precisions.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormatV(const char* format, va_list args);

  // Direct buffer access: GetBuffer gives at least minLength writable bytes;
  // ReleaseBuffer(-1) takes the length up to the first NUL.
  char* GetBuffer();
  char* GetBuffer(int minLength);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }

  // Loads string resource `id` from the current resource handle or, when that
  // has no such string, from the modules of the CDynLinkLibrary chain and the
  // executable (AfxFindStringResourceHandle). Returns FALSE and leaves the
  // string empty when no module has it.
  BOOL LoadString(UINT id);
  // Loads string resource `id` of that module only.
  BOOL LoadString(HINSTANCE module, UINT id);

  // Windows-1252 <-> UTF-8.
  std::string ToUtf8() const;
  static CString FromUtf8(std::string_view utf8);

 private:
  std::string m_str;
  // Capacity handed out by GetBuffer; ReleaseBuffer searches for the NUL within it.
  int m_bufferLength = -1;
};

typedef CString CStringA;

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const char* b);
bool operator==(const char* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const char* b);
bool operator!=(const char* a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, const char* b);
bool operator<(const char* a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator>=(const CString& a, const CString& b);

// Windows-1252 byte string <-> UTF-8, for the file layers and hosts.
std::string TqAnsiToUtf8(std::string_view ansi);
// Characters outside Windows-1252 become '?'.
std::string TqUtf8ToAnsi(std::string_view utf8);
