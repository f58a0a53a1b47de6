// An element met while reading XML: local name, namespace prefix and text.
#pragma once

#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

// CTqXMLReader allocates one for each element and deletes it when the element closes, so the
// callbacks for one element in a pass share the same object.
class CTqXMLNode {
 public:
  CTqXMLNode() = default;
  CTqXMLNode(const CString& localName, const CString& prefix);
  CTqXMLNode(const WCHAR* localName, const WCHAR* prefix);  // null gives an empty text
  CTqXMLNode(const CTqXMLNode&) = default;
  CTqXMLNode& operator=(const CTqXMLNode&) = default;
  virtual ~CTqXMLNode() = default;

  CString& GetLocalName() { return m_localName; }
  CString& GetPrefix() { return m_prefix; }
  // Still empty when the reader sends the element's notification. Each text or CDATA run replaces
  // the one before.
  CString& GetText() { return m_text; }
  void SetLocalName(const CString& text) { m_localName = text; }
  void SetLocalName(const WCHAR* text);
  void SetPrefix(const CString& text) { m_prefix = text; }
  void SetPrefix(const WCHAR* text);
  void SetText(const CString& text) { m_text = text; }
  void SetText(const WCHAR* text);

 protected:
  CString m_localName;
  CString m_prefix;
  CString m_text;
};
