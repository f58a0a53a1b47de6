#include "TqChart/foundation/TqXMLNode.h"

#include "platform/ole/OleAuto.h"

// Wide texts from the parser are narrowed; a null text is empty.
CTqXMLNode::CTqXMLNode(const CString& localName, const CString& prefix)
    : m_localName(localName), m_prefix(prefix) {}
CTqXMLNode::CTqXMLNode(const WCHAR* localName, const WCHAR* prefix)
    : m_localName(TqAnsiFromWide(localName)), m_prefix(TqAnsiFromWide(prefix)) {}
void CTqXMLNode::SetLocalName(const WCHAR* text) { m_localName = TqAnsiFromWide(text); }
void CTqXMLNode::SetPrefix(const WCHAR* text) { m_prefix = TqAnsiFromWide(text); }
void CTqXMLNode::SetText(const WCHAR* text) { m_text = TqAnsiFromWide(text); }
