/*
 * Builds an attribute subscription, keeping its path both whole and split into components.
 */
#include "TqChart/foundation/TqXMLAttributeMessage.h"

#include "TqChart/foundation/TqXMLNodeMessage.h"

CTqXMLAttributeMessage::CTqXMLAttributeMessage(const CString& path, const CString& attributeName, int id)
    : m_id(id), m_pathComponents(TqXMLSplitPath(path)), m_attributeName(attributeName), m_path(path) {}
