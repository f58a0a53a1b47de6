// Event-driven XML reading: subscribe element and attribute paths, then read a
// file once; a CTqXMLSocket is called for every matching element, text, CDATA
// section and attribute.
//
// Paths: the root element is "//name", any other element its parent's path,
// "/" and its local name (namespace prefixes are left out). A node path ending
// in "/*" subscribes every element below it (notification and value only).
#pragma once

#include <list>
#include <vector>

#include "TqChart/foundation/TqXMLAttribute.h"
#include "TqChart/foundation/TqXMLAttributeMessage.h"
#include "TqChart/foundation/TqXMLNode.h"
#include "TqChart/foundation/TqXMLNodeMessage.h"
#include "TqChart/foundation/TqXMLSocket.h"
#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

class IXmlReader;

class CTqXMLReader {
 public:
  explicit CTqXMLReader(CTqXMLSocket* socket);
  // A reader owns its subscriptions and open nodes; it is not copied.
  CTqXMLReader(const CTqXMLReader&) = delete;
  CTqXMLReader& operator=(const CTqXMLReader&) = delete;
  virtual ~CTqXMLReader();

  void SubscribeToNodeNotification(const CString& path, int id);
  void SubscribeToNodeValue(const CString& path, int id);
  void SubscribeToNodeCData(const CString& path, int id);
  void SubscribeToNodeCount(const CString& path, int id);
  void SubscribeToAttributeNotification(const CString& path, const CString& attributeName, int id);
  // Load stops with success after the end tag of this element; empty: read to the end.
  void TerminateAtEndNode(const CString& path);
  // Meant for socket callbacks: Load stops before the next node and returns 0.
  void ForceTerminate();

  // The reading pass. 1 when the document was read to its end (or to the
  // terminate element); 0 for a missing file, malformed XML, a document type
  // declaration, elements left open, or a forced stop.
  int Load(const CString& fileName);
  // The counting pass: only count subscriptions fire. 1 or 0 as Load.
  int CountNodes(const CString& fileName);
  // 0, 1 when the element has no attributes, -1 on a parser failure.
  int ParseAttributes(CTqXMLNode* node, IXmlReader* reader);

 protected:
  void CheckNodeForNotification(CTqXMLNode* node);
  void CheckNodeForValue(CTqXMLNode* node);
  void CheckNodeForCData(CTqXMLNode* node);
  void CheckNodeForCount(CTqXMLNode* node);
  void CheckAttribute(CTqXMLAttribute* attribute, CTqXMLNode* node);

 private:
  IXmlReader* _Open(const CString& fileName);
  void _OpenElement(CTqXMLNode* node);
  void _CloseElement();
  void _ClearOpenElements();
  const CString& _CurrentPath() const;

  std::list<CTqXMLNode*> m_openNodes;  // innermost last
  std::list<CString> m_openPaths;      // path of each open element
  std::vector<CTqXMLNodeMessage*> m_notifications;
  std::vector<CTqXMLNodeMessage*> m_values;
  std::vector<CTqXMLNodeMessage*> m_cdatas;
  std::vector<CTqXMLNodeMessage*> m_counts;
  std::vector<CTqXMLAttributeMessage*> m_attributes;
  CString m_terminatePath;
  int m_terminate = 0;
  int m_force = 0;
  CTqXMLSocket* m_socket;  // not owned; may be null
};
