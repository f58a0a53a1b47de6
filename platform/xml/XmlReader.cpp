// IXmlReader over Expat: Expat pushes events while it parses a chunk of input;
// the reader queues them as nodes and hands them out one per Read, feeding
// the next chunk whenever the queue runs dry. Character data is collected until
// the next markup event, so a text split across chunks is still one node.
#include <expat.h>

#include <atomic>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "platform/core/TqTextCodec.h"
#include "platform/xml/XmlLite.h"

const IID IID_IXmlReader = {0x7279FC81, 0x709D, 0x4095, {0xB6, 0x3D, 0x69, 0xFE, 0x4B, 0x0D, 0x90, 0x30}};

namespace {

typedef std::basic_string<WCHAR> WString;

// UTF-8 from Expat to UTF-16. Expat has checked the encoding already.
WString Utf16(const char* s, size_t length) { return TqToUtf16(std::string_view(s, length), ETqEncoding::Utf8); }

WString Utf16(const char* s) { return s ? Utf16(s, std::char_traits<char>::length(s)) : WString(); }

// A name as written and its two halves; prefix is empty when there is no colon.
struct XmlName {
  WString qualified, prefix, local;
};

// "p:n" -> prefix p, local name n.
XmlName SplitName(const char* name) {
  XmlName n;
  n.qualified = Utf16(name);
  // The first colon splits the name, so "a:b:c" has the prefix "a" and the local name "b:c".
  const size_t colon = n.qualified.find(':');
  if (colon == WString::npos) {
    n.local = n.qualified;
  } else {
    n.prefix = n.qualified.substr(0, colon);
    n.local = n.qualified.substr(colon + 1);
  }
  return n;
}

struct XmlAttr {
  XmlName name;
  WString value;
};

// One parsed event, holding its own copies of all texts, because Expat's strings last only for the
// callback while a node may wait in the queue through many Reads.
struct XmlNode {
  XmlNodeType type = XmlNodeType_None;
  XmlName name;
  WString value;
  std::vector<XmlAttr> attributes;
  bool empty = false;
  UINT line = 0;
  UINT depth = 0;
};

// Size of one read from the stream. Feed takes anything shorter as the end of the input.
const size_t kChunkBytes = 16384;

class XmlReader : public TqComObject<IXmlReader> {
 public:
  ~XmlReader() override { SetInput(nullptr); }

  HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
    return QueryFor(riid, ppvObject, {&IID_IUnknown, &IID_IXmlReader});
  }

  // Drops the old input and all state that came from it before taking the new one, so a reader can
  // be reused in mid-document or after an error. QueryInterface gives the reader its own reference
  // to the stream, released by the next SetInput or the destructor. If a step fails, m_parser
  // stays null and Read answers XML_E_NOINPUT.
  HRESULT SetInput(IUnknown* input) override {
    if (m_stream) m_stream->Release();
    m_stream = nullptr;
    if (m_parser) XML_ParserFree(m_parser);
    m_parser = nullptr;
    m_queue.clear();
    m_current = XmlNode();
    m_attribute = -1;
    m_text.clear();
    m_finished = false;
    m_error = S_OK;
    m_depth = 0;
    if (!input) return S_OK;

    void* stream = nullptr;
    const HRESULT hr = input->QueryInterface(IID_IStream, &stream);
    if (FAILED(hr)) return hr;
    m_stream = static_cast<IStream*>(stream);
    // With no encoding given, Expat goes by the byte order mark or the XML declaration.
    m_parser = XML_ParserCreate(nullptr);
    if (!m_parser) return E_OUTOFMEMORY;
    XML_SetUserData(m_parser, this);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(m_parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(m_parser, OnCharacters);
    XML_SetCdataSectionHandler(m_parser, OnCdataStart, OnCdataEnd);
    XML_SetProcessingInstructionHandler(m_parser, OnProcessingInstruction);
    XML_SetCommentHandler(m_parser, OnComment);
    XML_SetXmlDeclHandler(m_parser, OnXmlDecl);
    XML_SetStartDoctypeDeclHandler(m_parser, OnDoctype);
    return S_OK;
  }

  HRESULT GetProperty(UINT property, LONG_PTR* value) override {
    if (!value) return E_POINTER;
    if (property != XmlReaderProperty_DtdProcessing) return E_INVALIDARG;
    *value = DtdProcessing_Prohibit;
    return S_OK;
  }

  HRESULT SetProperty(UINT property, LONG_PTR value) override {
    return property == XmlReaderProperty_DtdProcessing && value == DtdProcessing_Prohibit ? S_OK
                                                                                          : E_INVALIDARG;
  }

  // Hands out the front of the queue and parses more only when it is empty. An error therefore
  // surfaces after the nodes that precede it: for "<a><b></a>" two Reads return the elements a and
  // b, and the third returns WC_E_SYNTAX.
  HRESULT Read(XmlNodeType* nodeType) override {
    if (nodeType) *nodeType = XmlNodeType_None;
    if (!m_parser) return XML_E_NOINPUT;
    m_attribute = -1;
    while (m_queue.empty()) {
      if (FAILED(m_error)) return m_error;
      if (m_finished) {
        m_current = XmlNode();
        return S_FALSE;
      }
      Feed();
    }
    // Replaces the strings that the getters point into, which ends the life of pointers given out
    // earlier.
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    if (nodeType) *nodeType = m_current.type;
    return S_OK;
  }

  HRESULT GetNodeType(XmlNodeType* nodeType) override {
    if (!nodeType) return E_POINTER;
    *nodeType = m_attribute >= 0 ? XmlNodeType_Attribute : m_current.type;
    return S_OK;
  }

  HRESULT MoveToFirstAttribute() override {
    if (m_current.attributes.empty()) return S_FALSE;
    m_attribute = 0;
    return S_OK;
  }

  HRESULT MoveToNextAttribute() override {
    // From the node itself, -1 + 1 is 0, so this also moves to the first attribute. With two
    // attributes the index goes -1, 0, 1; then 2 >= 2 gives S_FALSE and the position stays on the
    // last one.
    if ((size_t)(m_attribute + 1) >= m_current.attributes.size()) return S_FALSE;
    ++m_attribute;
    return S_OK;
  }

  HRESULT MoveToElement() override {
    if (m_attribute < 0) return S_FALSE;
    m_attribute = -1;
    return S_OK;
  }

  HRESULT GetQualifiedName(LPCWSTR* name, UINT* length) override {
    return Give(CurrentName().qualified, name, length);
  }
  HRESULT GetLocalName(LPCWSTR* localName, UINT* length) override {
    return Give(CurrentName().local, localName, length);
  }
  HRESULT GetPrefix(LPCWSTR* prefix, UINT* length) override {
    return Give(CurrentName().prefix, prefix, length);
  }
  HRESULT GetValue(LPCWSTR* value, UINT* length) override {
    return Give(m_attribute >= 0 ? m_current.attributes[m_attribute].value : m_current.value, value, length);
  }

  HRESULT GetLineNumber(UINT* lineNumber) override {
    if (!lineNumber) return E_POINTER;
    *lineNumber = m_current.line;
    return S_OK;
  }
  HRESULT GetAttributeCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = (UINT)m_current.attributes.size();
    return S_OK;
  }
  HRESULT GetDepth(UINT* depth) override {
    if (!depth) return E_POINTER;
    *depth = m_current.depth + (m_attribute >= 0 ? 1 : 0);
    return S_OK;
  }
  BOOL IsDefault() override { return FALSE; }
  BOOL IsEmptyElement() override { return m_current.type == XmlNodeType_Element && m_current.empty; }
  // A small document is parsed whole by the first Feed, so m_finished alone would report the end
  // while nodes still wait in the queue.
  BOOL IsEOF() override { return m_finished && m_queue.empty(); }

 private:
  const XmlName& CurrentName() const {
    return m_attribute >= 0 ? m_current.attributes[m_attribute].name : m_current.name;
  }

  // Lends a pointer into m_current without copying. The length leaves out the terminator and may
  // be skipped by passing null.
  static HRESULT Give(const WString& text, LPCWSTR* out, UINT* length) {
    if (!out) return E_POINTER;
    *out = text.c_str();
    if (length) *length = (UINT)text.size();
    return S_OK;
  }

  // Parses the next chunk of input, queueing its nodes.
  void Feed() {
    char buffer[kChunkBytes];
    ULONG got = 0;
    const HRESULT hr = m_stream->Read(buffer, sizeof buffer, &got);
    if (FAILED(hr)) {
      m_error = hr;
      return;
    }
    // Relies on the stream filling each request until its end. An input of exactly 16384 bytes
    // takes a second pass with got at 0, which still gives Expat its final call.
    const bool last = got < sizeof buffer;
    if (XML_Parse(m_parser, buffer, (int)got, last) == XML_STATUS_ERROR) {
      // OnDoctype may have set m_error already and stopped the parser, which also ends in
      // XML_STATUS_ERROR; its code must not be overwritten. Otherwise, input that stops inside a
      // tag or before the root element is closed counts as ended, and the rest as a syntax error.
      if (SUCCEEDED(m_error)) {
        const XML_Error code = XML_GetErrorCode(m_parser);
        m_error =
            code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ? MX_E_INPUTEND : WC_E_SYNTAX;
      }
      return;
    }
    if (last) {
      FlushText();
      m_finished = true;
    }
  }

  // Queues a node at the parser's present line and depth. Text is pushed from the callback of the
  // markup that ends it, so it gets that markup's line. The reference holds while nodes are
  // appended, as a deque does not move its elements then.
  XmlNode& Push(XmlNodeType type) {
    XmlNode& node = m_queue.emplace_back();
    node.type = type;
    node.line = (UINT)XML_GetCurrentLineNumber(m_parser);
    node.depth = m_depth;
    return node;
  }

  // Must run before a handler queues its own node or changes m_depth, or the text would come out
  // after the markup that follows it or at the wrong depth.
  void FlushText() {
    if (m_text.empty()) return;
    const bool blank = m_text.find_first_not_of(" \t\r\n") == std::string::npos;
    Push(blank ? XmlNodeType_Whitespace : XmlNodeType_Text).value = Utf16(m_text.data(), m_text.size());
    m_text.clear();
  }

  static XmlReader* Self(void* userData) { return static_cast<XmlReader*>(userData); }

  static void OnStart(void* userData, const XML_Char* name, const XML_Char** atts) {
    XmlReader* self = Self(userData);
    self->FlushText();
    XmlNode& node = self->Push(XmlNodeType_Element);
    node.name = SplitName(name);
    // atts lists names and values in turn up to a null: x="1" y="2" arrives as x, 1, y, 2, null.
    for (const XML_Char** a = atts; a && a[0]; a += 2)
      node.attributes.push_back({SplitName(a[0]), Utf16(a[1])});
    // Raised after the push, and lowered in OnEnd before its push, so a start and its end share
    // one depth: 0 for the root, 1 for its text.
    ++self->m_depth;
  }

  static void OnEnd(void* userData, const XML_Char* name) {
    XmlReader* self = Self(userData);
    self->FlushText();
    --self->m_depth;
    // Expat reports an empty-element tag as a start and an end of zero bytes.
    if (XML_GetCurrentByteCount(self->m_parser) == 0 && !self->m_queue.empty() &&
        self->m_queue.back().type == XmlNodeType_Element) {
      // Both callbacks of an empty-element tag come from the same parse call, so its start is
      // still the last node in the queue. "<c></c>" has an end tag with bytes of its own and gets
      // an EndElement node.
      self->m_queue.back().empty = true;
      return;
    }
    self->Push(XmlNodeType_EndElement).name = SplitName(name);
  }

  static void OnCharacters(void* userData, const XML_Char* s, int length) {
    // Expat may split a text at entities and line ends: "text &amp; more" comes in pieces and is
    // joined here.
    Self(userData)->m_text.append(s, length);
  }

  static void OnCdataStart(void* userData) {
    XmlReader* self = Self(userData);
    // Queues the text before the section, so that m_text then collects the section alone.
    self->FlushText();
  }

  static void OnCdataEnd(void* userData) {
    XmlReader* self = Self(userData);
    // Pushed directly and not through FlushText, which would drop an empty section and call a
    // blank one Whitespace.
    self->Push(XmlNodeType_CDATA).value = Utf16(self->m_text.data(), self->m_text.size());
    self->m_text.clear();
  }

  static void OnProcessingInstruction(void* userData, const XML_Char* target, const XML_Char* data) {
    XmlReader* self = Self(userData);
    self->FlushText();
    XmlNode& node = self->Push(XmlNodeType_ProcessingInstruction);
    node.name = SplitName(target);
    node.value = Utf16(data);
  }

  static void OnComment(void* userData, const XML_Char* data) {
    XmlReader* self = Self(userData);
    self->FlushText();
    self->Push(XmlNodeType_Comment).value = Utf16(data);
  }

  static void OnXmlDecl(void* userData, const XML_Char* version, const XML_Char* encoding, int standalone) {
    XmlReader* self = Self(userData);
    // Nothing to flush, as no text can come before the declaration.
    XmlNode& node = self->Push(XmlNodeType_XmlDeclaration);
    node.name = SplitName("xml");
    if (version) node.attributes.push_back({SplitName("version"), Utf16(version)});
    if (encoding) node.attributes.push_back({SplitName("encoding"), Utf16(encoding)});
    // Expat passes -1 when the declaration has no standalone part.
    if (standalone >= 0)
      node.attributes.push_back({SplitName("standalone"), Utf16(standalone ? "yes" : "no")});
  }

  static void OnDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    XmlReader* self = Self(userData);
    self->m_error = WC_E_DTDPROHIBITED;
    // XML_FALSE makes the stop final, so parsing cannot be resumed.
    XML_StopParser(self->m_parser, XML_FALSE);
  }

  // Holds a reference of the reader's own.
  IStream* m_stream = nullptr;
  XML_Parser m_parser = nullptr;
  std::deque<XmlNode> m_queue;
  XmlNode m_current;
  int m_attribute = -1;     // index into m_current.attributes, -1 on the node itself
  std::string m_text;       // character data (UTF-8) not yet queued
  bool m_finished = false;  // the whole input has been parsed
  // Once set it stays until the next SetInput.
  HRESULT m_error = S_OK;
  UINT m_depth = 0;  // elements open at the parser's position
};

}  // namespace

HRESULT CreateXmlReader(REFIID riid, void** ppvObject, void*) {
  if (!ppvObject) return E_POINTER;
  *ppvObject = nullptr;
  if (!(riid == IID_IXmlReader || riid == IID_IUnknown)) return E_NOINTERFACE;
  // The object starts with one reference, which passes to the caller, so there is no AddRef here.
  XmlReader* reader = new (std::nothrow) XmlReader();
  if (!reader) return E_OUTOFMEMORY;
  *ppvObject = static_cast<IXmlReader*>(reader);
  return S_OK;
}
