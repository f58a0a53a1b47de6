/*
 * Splits subscription paths into components and recognises the ending that makes a prefix
 * subscription.
 */
#include "TqChart/foundation/TqXMLNodeMessage.h"

std::vector<CString> TqXMLSplitPath(const CString& path) {
  std::vector<CString> components;
  int start = 0;
  while (start <= path.GetLength()) {
    int slash = path.Find('/', start);
    if (slash < 0) slash = path.GetLength();
    // "//chart/axis" gives "chart" and "axis"; the empty pieces around the leading slashes are
    // skipped.
    if (slash > start) components.push_back(path.Mid(start, slash - start));
    start = slash + 1;
  }
  return components;
}

CTqXMLNodeMessage::CTqXMLNodeMessage(const CString& path, int id)
    : m_id(id), m_pathComponents(TqXMLSplitPath(path)), m_path(path), m_prefix(0) {
  if (!m_pathComponents.empty() && m_pathComponents.back() == "*") {
    m_path = path.Left(path.GetLength() - 2);
    m_prefix = 1;
  }
}
