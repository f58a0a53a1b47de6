// The exception of the picture decoders: an error code and a text for the user.
#pragma once

#include <exception>
#include <string>

// Error codes carried by PLTextException.
enum {
  PL_ERROK = 0,
  PL_ERRWRONG_SIGNATURE = 1,  // the bytes are not of the format their signature claims
  PL_ERRFORMAT_UNKNOWN = 2,   // a variant of a known format that is not decoded
  PL_ERRPATH_NOT_FOUND = 3,
  PL_ERRFILE_NOT_FOUND = 4,
  PL_ERRNO_MEMORY = 5,  // also: declared dimensions beyond what is decoded
  PL_ERRFORMAT_NOT_SUPPORTED = 6,
  PL_ERRINTERNAL = 7,
  PL_ERRUNKNOWN_FILE_TYPE = 8,  // no decoder recognises the content
  PL_ERRACCESS_DENIED = 9,
  PL_ERREND_OF_FILE = 10,  // the data end before the picture is complete
  PL_ERRBAD_DATA = 11,     // corrupt content
};

class PLTextException : public std::exception {
 public:
  PLTextException(int code, const char* text) : m_code(code), m_text(text ? text : "") {}
  PLTextException(int code, std::string text) : m_code(code), m_text(std::move(text)) {}

  int GetCode() const { return m_code; }
  operator const char*() const { return m_text.c_str(); }
  const char* what() const noexcept override { return m_text.c_str(); }

 private:
  int m_code;
  std::string m_text;
};
