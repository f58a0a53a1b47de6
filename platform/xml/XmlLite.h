// The pull XML reader: one node per Read, in document order.
//
// Built on Expat, fed from the input stream in chunks. Texts are UTF-16
// (WCHAR), converted from Expat's UTF-8; the pointers that the getters give stay
// valid until the next Read. Namespaces are not resolved: a name "p:n" has the
// prefix "p" and the local name "n". Adjacent character data is one Text (or
// Whitespace, when it is all blanks, tabs and line ends) node, and each CDATA
// section one CDATA node. An empty-element tag is a single Element node with
// IsEmptyElement TRUE and no EndElement. The XML declaration is an
// XmlDeclaration node whose attributes are its version, encoding and standalone
// pseudo-attributes. Document type declarations are prohibited by default
// (the only mode): Read fails with WC_E_DTDPROHIBITED at one.
//
// Read returns S_OK with a node, S_FALSE at the end of the document, or a
// failure code for malformed input; once failed, it keeps failing.
#pragma once

#include "platform/xml/ComStream.h"

enum XmlNodeType {
  XmlNodeType_None = 0,
  XmlNodeType_Element = 1,
  XmlNodeType_Attribute = 2,
  XmlNodeType_Text = 3,
  XmlNodeType_CDATA = 4,
  XmlNodeType_ProcessingInstruction = 7,
  XmlNodeType_Comment = 8,
  XmlNodeType_DocumentType = 10,
  XmlNodeType_Whitespace = 13,
  XmlNodeType_EndElement = 15,
  XmlNodeType_XmlDeclaration = 17,
};

enum XmlReaderProperty {
  XmlReaderProperty_MultiLanguage = 0,
  XmlReaderProperty_ConformanceLevel = 1,
  XmlReaderProperty_RandomAccess = 2,
  XmlReaderProperty_XmlResolver = 3,
  XmlReaderProperty_DtdProcessing = 4,
  XmlReaderProperty_ReadState = 5,
  XmlReaderProperty_MaxElementDepth = 6,
  XmlReaderProperty_MaxEntityExpansion = 7,
};

enum DtdProcessing { DtdProcessing_Prohibit = 0, DtdProcessing_Parse = 1 };

// Errors of the reader.
#define WC_E_DTDPROHIBITED ((HRESULT)0xC00CEE3DL)  // a document type declaration
#define WC_E_SYNTAX ((HRESULT)0xC00CEE2DL)         // input that is not well-formed XML
#define MX_E_INPUTEND ((HRESULT)0xC00CEE02L)       // the input ended inside the document
#define XML_E_NOINPUT ((HRESULT)0xC00CEE04L)       // Read before SetInput

extern const IID IID_IXmlReader;

class IXmlReader : public IUnknown {
 public:
  // The input: an IStream (anything else is E_NOINTERFACE); null releases it.
  virtual HRESULT SetInput(IUnknown* input) = 0;
  virtual HRESULT GetProperty(UINT property, LONG_PTR* value) = 0;
  // Only DtdProcessing_Prohibit is accepted for XmlReaderProperty_DtdProcessing;
  // other properties are E_INVALIDARG.
  virtual HRESULT SetProperty(UINT property, LONG_PTR value) = 0;
  virtual HRESULT Read(XmlNodeType* nodeType) = 0;
  virtual HRESULT GetNodeType(XmlNodeType* nodeType) = 0;
  // S_FALSE when there is no (further) attribute.
  virtual HRESULT MoveToFirstAttribute() = 0;
  virtual HRESULT MoveToNextAttribute() = 0;
  virtual HRESULT MoveToElement() = 0;
  virtual HRESULT GetQualifiedName(LPCWSTR* name, UINT* length) = 0;
  virtual HRESULT GetLocalName(LPCWSTR* localName, UINT* length) = 0;
  virtual HRESULT GetPrefix(LPCWSTR* prefix, UINT* length) = 0;
  virtual HRESULT GetValue(LPCWSTR* value, UINT* length) = 0;
  virtual HRESULT GetLineNumber(UINT* lineNumber) = 0;
  virtual HRESULT GetAttributeCount(UINT* count) = 0;
  virtual HRESULT GetDepth(UINT* depth) = 0;
  // Attributes are never defaulted from a DTD here: always FALSE.
  virtual BOOL IsDefault() = 0;
  virtual BOOL IsEmptyElement() = 0;
  virtual BOOL IsEOF() = 0;
};

// riid must be IID_IXmlReader; malloc is unused (may be null).
HRESULT CreateXmlReader(REFIID riid, void** ppvObject, void* malloc);
