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

#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

class IXmlReader;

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

class CTqXMLAttribute {
 public:
  CTqXMLAttribute() = default;
  CTqXMLAttribute(const CString& localName, const CString& value, const CString& prefix);
  CTqXMLAttribute(const WCHAR* localName, const WCHAR* value, const WCHAR* prefix);
  CTqXMLAttribute(const CTqXMLAttribute&) = default;
  CTqXMLAttribute& operator=(const CTqXMLAttribute&) = default;
  virtual ~CTqXMLAttribute() = default;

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

// The listener: derive and override what you subscribe to. Nodes and
// attributes live only during the reading pass; copy what you keep.
class CTqXMLSocket {
 public:
  virtual ~CTqXMLSocket() = default;
  virtual void OnNodeNotify(int id, CTqXMLNode* node);
  virtual void OnNodeValue(int id, CTqXMLNode* node);
  virtual void OnNodeCData(int id, CTqXMLNode* node);
  virtual void OnNodeCount(int id, CTqXMLNode* node);
  virtual void OnAttributeNotify(int id, CTqXMLNode* node, CTqXMLAttribute* attribute);
};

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
