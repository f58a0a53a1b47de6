// An attribute subscription.
#pragma once

#include <vector>

#include "platform/core/AfxString.h"

class CTqXMLAttributeMessage {
 public:
  CTqXMLAttributeMessage(const CString& path, const CString& attributeName, int id);
  CTqXMLAttributeMessage(const CTqXMLAttributeMessage&) = default;
  CTqXMLAttributeMessage& operator=(const CTqXMLAttributeMessage&) = default;
  virtual ~CTqXMLAttributeMessage() = default;

  int m_id;
  std::vector<CString> m_pathComponents;
  CString m_attributeName;
  CString m_path;
};
