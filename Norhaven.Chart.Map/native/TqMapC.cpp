/*
 * Keeps the last failure message for each thread and copies texts out to the managed side as
 * UTF-8, into buffers the caller owns.
 */
#include "TqMapC.h"

#include <algorithm>
#include <cstring>

namespace {
thread_local std::string t_lastError;
}

int tqm::Fail(int code, const std::string& message) {
  t_lastError = message;
  return code;
}

int tqm::CopyText(const CString& text, char* buffer, int size, int* needed) {
  // The managed side reads UTF-8; the chart library keeps Windows-1252 bytes.
  const std::string utf8 = text.ToUtf8();
  if (needed) *needed = static_cast<int>(utf8.size()) + 1;
  if (buffer && size > 0) {
    // One byte is held back for the terminator: size 4 takes at most 3 bytes of text.
    const size_t n = std::min(utf8.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, utf8.data(), n);
    buffer[n] = '\0';
  }
  return TQM_OK;
}

TQM_API int tqmLastError(char* buffer, int size, int* needed) {
  return tqm::CopyText(CString::FromUtf8(t_lastError), buffer, size, needed);
}
