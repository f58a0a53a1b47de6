/*
 * Recognises a projection text by looking it up and checking that its kind is not Invalid; the
 * lookup also tells short forms from WKT and supplies the display name.
 */
#include "TqPRJParser.h"

#include "TqCartProj.h"

CTqPRJParser::CTqPRJParser(const char* text) : m_text(text) {}

CTqPRJParser::~CTqPRJParser() = default;

bool CTqPRJParser::Parse(bool wktOnly) const {
  const auto info = tqcart::GetProjectionInfo(m_text);
  if (info->kind == tqcart::EKind::Invalid) return false;
  return !(wktOnly && info->shortForm);
}

CString CTqPRJParser::ShortName(const char* projection) {
  const auto info = tqcart::GetProjectionInfo(projection);
  return info->kind == tqcart::EKind::Invalid ? CString() : CString(info->name);
}
