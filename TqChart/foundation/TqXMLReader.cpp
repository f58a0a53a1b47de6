/*
 * Reads an XML file with XmlLite's pull reader and reports the elements, texts and attributes with
 * a subscribed path to a socket. Load and CountNodes each loop over the parser's nodes, while
 * _OpenElement and _CloseElement keep a stack of open elements with their paths. The Check methods
 * compare the innermost path with one list of subscriptions each. Subscriptions are made before a
 * pass and stay in force for later ones. The node and path lists grow and shrink together, and a
 * pass that reaches the end of the file succeeds only if both are empty.
 */
#include "TqXMLReader.h"

#include "platform/ole/OleAuto.h"
#include "platform/xml/XmlLite.h"

namespace {

bool MatchesExactly(const CTqXMLNodeMessage& message, CTqXMLNode* node, const CString& currentPath) {
  return !message.m_pathComponents.empty() && message.m_pathComponents.back() == node->GetLocalName() &&
         message.m_path == currentPath;
}

// Notification and value subscriptions ending in "/*" match every path that
// extends their path text (no "/" is required after it).
bool Matches(const CTqXMLNodeMessage& message, CTqXMLNode* node, const CString& currentPath) {
  if (message.m_prefix) {
    return currentPath.GetLength() > message.m_path.GetLength() &&
           currentPath.Left(message.m_path.GetLength()) == message.m_path;
  }
  return MatchesExactly(message, node, currentPath);
}

}  // namespace

CTqXMLReader::CTqXMLReader(CTqXMLSocket* socket) : m_socket(socket) {}

CTqXMLReader::~CTqXMLReader() {
  _ClearOpenElements();
  // Subscriptions were allocated by the Subscribe methods and belong to the reader; the socket is
  // not deleted.
  for (auto* subscriptions : {&m_notifications, &m_values, &m_cdatas, &m_counts}) {
    for (CTqXMLNodeMessage* message : *subscriptions) delete message;
  }
  for (CTqXMLAttributeMessage* message : m_attributes) delete message;
}

void CTqXMLReader::SubscribeToNodeNotification(const CString& path, int id) {
  m_notifications.push_back(new CTqXMLNodeMessage(path, id));
}
void CTqXMLReader::SubscribeToNodeValue(const CString& path, int id) {
  m_values.push_back(new CTqXMLNodeMessage(path, id));
}
void CTqXMLReader::SubscribeToNodeCData(const CString& path, int id) {
  m_cdatas.push_back(new CTqXMLNodeMessage(path, id));
}
void CTqXMLReader::SubscribeToNodeCount(const CString& path, int id) {
  m_counts.push_back(new CTqXMLNodeMessage(path, id));
}
void CTqXMLReader::SubscribeToAttributeNotification(const CString& path, const CString& attributeName,
                                                    int id) {
  m_attributes.push_back(new CTqXMLAttributeMessage(path, attributeName, id));
}

void CTqXMLReader::TerminateAtEndNode(const CString& path) {
  // An empty path switches the early stop off again. CountNodes does not look at this setting.
  m_terminatePath = path;
  m_terminate = path.IsEmpty() ? 0 : 1;
}

// The flag is tested only before the next Read, so the remaining callbacks for the current node
// still run. Load clears it on entry, which makes a call before Load useless, and CountNodes
// ignores it.
void CTqXMLReader::ForceTerminate() { m_force = 1; }

IXmlReader* CTqXMLReader::_Open(const CString& fileName) {
  IStream* stream = nullptr;
  // Other processes may read the file during the pass but not write to it.
  if (FAILED(SHCreateStreamOnFileA(fileName, STGM_READ | STGM_SHARE_DENY_WRITE, &stream))) return nullptr;
  IXmlReader* reader = nullptr;
  if (FAILED(CreateXmlReader(IID_IXmlReader, (void**)&reader, nullptr)) ||
      FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
      FAILED(reader->SetInput(stream))) {
    if (reader) reader->Release();
    reader = nullptr;
  }
  // The XML reader holds its own reference to the stream after SetInput, so this one is dropped on
  // success and failure alike.
  stream->Release();
  return reader;
}

const CString& CTqXMLReader::_CurrentPath() const {
  // The result is a reference, so the case with nothing open needs an empty text that outlives the
  // call.
  static const CString empty;
  return m_openPaths.empty() ? empty : m_openPaths.back();
}

void CTqXMLReader::_OpenElement(CTqXMLNode* node) {
  // The path is built from the parent's before the new entry is pushed: "//chart" for a root
  // chart, then "//chart/axis" for its child. The lists take ownership of the node.
  const CString path =
      m_openPaths.empty() ? "//" + node->GetLocalName() : m_openPaths.back() + "/" + node->GetLocalName();
  m_openNodes.push_back(node);
  m_openPaths.push_back(path);
}

void CTqXMLReader::_CloseElement() {
  if (m_openNodes.empty()) return;
  delete m_openNodes.back();
  m_openNodes.pop_back();
  m_openPaths.pop_back();
}

void CTqXMLReader::_ClearOpenElements() {
  for (CTqXMLNode* node : m_openNodes) delete node;
  m_openNodes.clear();
  m_openPaths.clear();
}

int CTqXMLReader::Load(const CString& fileName) {
  m_force = 0;
  // A pass that stopped early leaves elements open; a new pass starts from none.
  _ClearOpenElements();
  IXmlReader* reader = _Open(fileName);
  if (!reader) return 0;

  // The end of the innermost element; 1 when it is the terminate element.
  auto endElement = [this]() {
    // Compared while the element is still on the stack, since closing it removes its path. The
    // ancestors are still open at this point, so the stack is emptied and success is returned
    // directly.
    if (m_terminate && !m_openPaths.empty() && m_openPaths.back() == m_terminatePath) {
      _ClearOpenElements();
      return 1;
    }
    _CloseElement();
    return -1;
  };

  int result = -1;  // decided inside the loop when not -1
  XmlNodeType type;
  HRESULT hr = S_OK;
  // Read gives S_FALSE at the end of the file, which ends the loop without counting as an error.
  while (result < 0 && !m_force && (hr = reader->Read(&type)) == S_OK) {
    LPCWSTR prefix = nullptr;
    LPCWSTR name = nullptr;
    LPCWSTR value = nullptr;
    switch (type) {
      case XmlNodeType_Element: {
        if (FAILED(reader->GetPrefix(&prefix, nullptr)) || FAILED(reader->GetLocalName(&name, nullptr))) {
          result = 0;
          break;
        }
        // Asked before ParseAttributes, because IsEmptyElement no longer answers for the element
        // once the reader has moved to an attribute.
        const BOOL empty = reader->IsEmptyElement();
        CTqXMLNode* node = new CTqXMLNode(name, prefix);
        _OpenElement(node);
        // The element goes on the stack first, as matching uses the current path. Its notification
        // comes before those of its attributes.
        CheckNodeForNotification(node);
        if (ParseAttributes(node, reader) < 0)
          result = 0;
        else if (empty)
          result = endElement();  // an empty-element tag ends at once
        break;
      }
      case XmlNodeType_EndElement:
        if (FAILED(reader->GetPrefix(&prefix, nullptr)) || FAILED(reader->GetLocalName(&name, nullptr)))
          result = 0;
        else
          result = endElement();
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
        if (FAILED(reader->GetValue(&value, nullptr))) {
          result = 0;
          break;
        }
        if (!m_openNodes.empty()) {
          // Text replaces rather than appends: in <a>one<b/>two</a> a value subscription on a is
          // called twice, with "one" and then with "two".
          m_openNodes.back()->SetText(value);
          if (type == XmlNodeType_Text)
            CheckNodeForValue(m_openNodes.back());
          else
            CheckNodeForCData(m_openNodes.back());
        }
        break;
      case XmlNodeType_ProcessingInstruction:
      case XmlNodeType_Comment:
        if (FAILED(reader->GetLocalName(&name, nullptr)) || FAILED(reader->GetValue(&value, nullptr)))
          result = 0;
        break;
      case XmlNodeType_XmlDeclaration:
        // The XML declaration comes before the root, so the node is null and the current path
        // empty; only an attribute subscription with an empty path can match.
        if (ParseAttributes(m_openNodes.empty() ? nullptr : m_openNodes.back(), reader) < 0) result = 0;
        break;
      default:
        break;
    }
  }
  reader->Release();
  if (result >= 0) return result;
  // A parser error (malformed XML or a refused document type) is a failure
  // even outside every element.
  if (!m_force && FAILED(hr)) return 0;
  // A forced stop fails even if no element was open when it came.
  return m_openPaths.empty() && !m_force ? 1 : 0;
}

// Runs a pass of its own that opens the file again and skips attributes, so the other kinds of
// subscription stay silent. The socket gets one OnNodeCount call for each match; adding them up is
// left to it.
int CTqXMLReader::CountNodes(const CString& fileName) {
  _ClearOpenElements();
  IXmlReader* reader = _Open(fileName);
  if (!reader) return 0;

  int result = 1;
  XmlNodeType type;
  HRESULT hr = S_OK;
  while (result && (hr = reader->Read(&type)) == S_OK) {
    LPCWSTR prefix = nullptr;
    LPCWSTR name = nullptr;
    LPCWSTR value = nullptr;
    switch (type) {
      case XmlNodeType_Element: {
        if (FAILED(reader->GetPrefix(&prefix, nullptr)) || FAILED(reader->GetLocalName(&name, nullptr))) {
          result = 0;
          break;
        }
        CTqXMLNode* node = new CTqXMLNode(name, prefix);
        _OpenElement(node);
        CheckNodeForCount(node);
        // An empty-element tag has no end tag to close it.
        if (reader->IsEmptyElement()) _CloseElement();
        break;
      }
      case XmlNodeType_EndElement:
        _CloseElement();
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      case XmlNodeType_Comment:
      case XmlNodeType_ProcessingInstruction:
        if (FAILED(reader->GetValue(&value, nullptr))) result = 0;
        break;
      default:
        break;
    }
  }
  reader->Release();
  if (!result || FAILED(hr)) return 0;
  return m_openPaths.empty() ? 1 : 0;
}

// Leaves the reader on an attribute, from where the next Read goes on to the following node.
// Callers treat only a negative result as failure, so having no attributes is fine.
int CTqXMLReader::ParseAttributes(CTqXMLNode* node, IXmlReader* reader) {
  HRESULT hr = reader->MoveToFirstAttribute();
  if (hr == S_FALSE) return 1;
  if (FAILED(hr)) return -1;
  while (hr == S_OK) {
    // Attributes that come from a default in a document type, not from the text itself, are not
    // reported.
    if (!reader->IsDefault()) {
      LPCWSTR prefix = nullptr;
      LPCWSTR name = nullptr;
      LPCWSTR value = nullptr;
      if (FAILED(reader->GetPrefix(&prefix, nullptr)) || FAILED(reader->GetLocalName(&name, nullptr)) ||
          FAILED(reader->GetValue(&value, nullptr)))
        return -1;
      CTqXMLAttribute attribute(name, value, prefix);
      CheckAttribute(&attribute, node);
    }
    hr = reader->MoveToNextAttribute();
    if (FAILED(hr)) return -1;
  }
  return 0;
}

void CTqXMLReader::CheckNodeForNotification(CTqXMLNode* node) {
  // Each matching subscription gets its own call, so a path subscribed twice is reported twice.
  // Without a socket nothing is reported.
  for (CTqXMLNodeMessage* message : m_notifications) {
    if (m_socket && Matches(*message, node, _CurrentPath())) m_socket->OnNodeNotify(message->m_id, node);
  }
}

void CTqXMLReader::CheckNodeForValue(CTqXMLNode* node) {
  for (CTqXMLNodeMessage* message : m_values) {
    if (m_socket && Matches(*message, node, _CurrentPath())) m_socket->OnNodeValue(message->m_id, node);
  }
}

void CTqXMLReader::CheckNodeForCData(CTqXMLNode* node) {
  for (CTqXMLNodeMessage* message : m_cdatas) {
    if (m_socket && MatchesExactly(*message, node, _CurrentPath()))
      m_socket->OnNodeCData(message->m_id, node);
  }
}

void CTqXMLReader::CheckNodeForCount(CTqXMLNode* node) {
  for (CTqXMLNodeMessage* message : m_counts) {
    if (m_socket && MatchesExactly(*message, node, _CurrentPath()))
      m_socket->OnNodeCount(message->m_id, node);
  }
}

void CTqXMLReader::CheckAttribute(CTqXMLAttribute* attribute, CTqXMLNode* node) {
  for (CTqXMLAttributeMessage* message : m_attributes) {
    // Both the attribute's local name and the full path of its element must be equal; the
    // namespace prefix plays no part.
    if (m_socket && attribute->GetLocalName() == message->m_attributeName &&
        message->m_path == _CurrentPath())
      m_socket->OnAttributeNotify(message->m_id, node, attribute);
  }
}
