/*
 * Narrows the wide texts a parser supplies with TqAnsiFromWide, in the constructor and the setters
 * alike, so that an attribute holds its own CString texts and does not depend on the parser's
 * pointers.
 */
#include "TqChart/foundation/TqXMLAttribute.h"

#include "platform/ole/OleAuto.h"

// Wide texts from the parser are narrowed; a null text is empty.
CTqXMLAttribute::CTqXMLAttribute(const CString& localName, const CString& value, const CString& prefix)
    : m_localName(localName), m_value(value), m_prefix(prefix) {}
CTqXMLAttribute::CTqXMLAttribute(const WCHAR* localName, const WCHAR* value, const WCHAR* prefix)
    : m_localName(TqAnsiFromWide(localName)),
      m_value(TqAnsiFromWide(value)),
      m_prefix(TqAnsiFromWide(prefix)) {}
void CTqXMLAttribute::SetLocalName(const WCHAR* text) { m_localName = TqAnsiFromWide(text); }
void CTqXMLAttribute::SetPrefix(const WCHAR* text) { m_prefix = TqAnsiFromWide(text); }
void CTqXMLAttribute::SetValue(const WCHAR* text) { m_value = TqAnsiFromWide(text); }
