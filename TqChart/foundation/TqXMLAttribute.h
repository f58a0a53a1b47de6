// An attribute met while reading XML: local name, value and namespace prefix.
#pragma once

#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

// CTqXMLReader::ParseAttributes builds one of these on its stack for each attribute it reports, so
// the pointer a callback receives is good only during that call.
class CTqXMLAttribute {
 public:
  CTqXMLAttribute() = default;
  CTqXMLAttribute(const CString& localName, const CString& value, const CString& prefix);
  CTqXMLAttribute(const WCHAR* localName, const WCHAR* value, const WCHAR* prefix);
  CTqXMLAttribute(const CTqXMLAttribute&) = default;
  CTqXMLAttribute& operator=(const CTqXMLAttribute&) = default;
  virtual ~CTqXMLAttribute() = default;

  // The getters hand out the member itself, not a copy: writing through the reference changes the
  // attribute.
  CString& GetLocalName() { return m_localName; }
  CString& GetPrefix() { return m_prefix; }
  CString& GetValue() { return m_value; }
  void SetLocalName(const CString& text) { m_localName = text; }
  void SetLocalName(const WCHAR* text);
  void SetPrefix(const CString& text) { m_prefix = text; }
  void SetPrefix(const WCHAR* text);
  void SetValue(const CString& text) { m_value = text; }
  void SetValue(const WCHAR* text);

 protected:
  CString m_localName;
  CString m_value;
  CString m_prefix;
};
