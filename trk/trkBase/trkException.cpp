/*
 * Assembles the exception's whole message at construction, so what() only hands out a pointer,
 * valid until the object is assigned to or destroyed.
 */
#include "trk/trkBase/trkException.h"

namespace {
// A std::string must not be built from a null pointer; null becomes empty, and the constructor
// then omits that part.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }
}  // namespace

trkException::trkException(const char* message, const char* file, int line, const char* function,
                           const char* detail)
    : m_File(Text(file)), m_Line(line), m_Function(Text(function)), m_Detail(Text(detail)) {
  m_Message = "TRK Exception '" + Text(message) + "'";
  if (!m_File.empty()) m_Message += " in " + m_File;
  if (m_Line >= 0) m_Message += " line " + std::to_string(m_Line);
  if (!m_Function.empty()) m_Message += " function " + m_Function;
  if (!m_Detail.empty()) m_Message += " (" + m_Detail + ")";
}

trkException::trkException(const trkException& other) = default;
trkException& trkException::operator=(const trkException& other) = default;
trkException::~trkException() = default;

const char* trkException::what() const noexcept { return m_Message.c_str(); }
