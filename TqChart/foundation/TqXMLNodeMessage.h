#pragma once

#include <vector>

#include "platform/core/AfxString.h"

// A node subscription. A path ending in "/*" is a prefix subscription whose
// path text is the path without that ending.
class CTqXMLNodeMessage {
 public:
  CTqXMLNodeMessage(const CString& path, int id);
  CTqXMLNodeMessage(const CTqXMLNodeMessage&) = default;
  CTqXMLNodeMessage& operator=(const CTqXMLNodeMessage&) = default;
  virtual ~CTqXMLNodeMessage() = default;

  int m_id;
  std::vector<CString> m_pathComponents;
  CString m_path;
  int m_prefix;
};

// The components of a subscription path, without empty ones.
std::vector<CString> TqXMLSplitPath(const CString& path);
