/*
 * Gives each callback an empty body, so a listener overrides only those it needs.
 */
#include "TqChart/foundation/TqXMLSocket.h"

void CTqXMLSocket::OnNodeNotify(int, CTqXMLNode*) {}
void CTqXMLSocket::OnNodeValue(int, CTqXMLNode*) {}
void CTqXMLSocket::OnNodeCData(int, CTqXMLNode*) {}
void CTqXMLSocket::OnNodeCount(int, CTqXMLNode*) {}
void CTqXMLSocket::OnAttributeNotify(int, CTqXMLNode*, CTqXMLAttribute*) {}
