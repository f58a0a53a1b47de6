// libFuzzer target: the pull XML reader on bytes in memory, reading every node
// with its names, value and attributes. Seeds: small documents of the kinds
// the system reads (track and placemark files, settings).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/xml/XmlLite.h"

namespace {

// Writes the documents as d0.xml to d3.xml. They cover each node kind the reader queues, plus a
// byte above 0x7F under a declared ISO-8859-1 and a UTF-16 declaration on text stored as single
// bytes. Binary mode keeps the bytes as they are.
void WriteSeeds(const std::string& dir) {
  const char* docs[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\" y='2'><b>text &amp; more</b><c/>"
      "<![CDATA[raw <data>]]><!-- note --><?pi data?><p:q xmlns:p=\"urn:x\" p:z=\"3\">\xc3\xa9</p:q></a>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><kml><Document><Placemark><name>P\xe9</name>"
      "<Point><coordinates>1,2,0 3,4,0</coordinates></Point></Placemark></Document></kml>",
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>",
      "<tracks><track id=\"1\"><step t=\"2020-01-01 00:00:00\"><p n=\"10\" x=\"1.5\" y=\"2.5\"/></step>"
      "</track></tracks>",
  };
  int n = 0;
  for (const char* doc : docs)
    std::ofstream(dir + "/d" + std::to_string(n++) + ".xml", std::ios::binary) << doc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Seeds are written once at start-up, and only when the variable names a folder.
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IStream* stream = SHCreateMemStream(data, static_cast<UINT>(size));
  if (!stream) return 0;
  IXmlReader* reader = nullptr;
  if (FAILED(CreateXmlReader(IID_IXmlReader, reinterpret_cast<void**>(&reader), nullptr)) || !reader) {
    stream->Release();
    return 0;
  }
  reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
  // The reader takes its own reference to the stream, so ours is still released at the end.
  if (SUCCEEDED(reader->SetInput(stream))) {
    XmlNodeType type;
    // Ends at S_FALSE or at the first failure; malformed input is an ordinary outcome here.
    while (reader->Read(&type) == S_OK) {
      LPCWSTR text = nullptr;
      UINT length = 0, line = 0, depth = 0, count = 0;
      reader->GetQualifiedName(&text, &length);
      reader->GetLocalName(&text, &length);
      reader->GetPrefix(&text, &length);
      // An empty value has length 0, and length - 1 would wrap round to 4294967295, hence the test
      // of length.
      if (reader->GetValue(&text, &length) == S_OK && text && length) (void)text[length - 1];
      reader->GetLineNumber(&line);
      reader->GetDepth(&depth);
      reader->GetAttributeCount(&count);
      reader->IsEmptyElement();
      // Leaves the reader on the last attribute, from which MoveToElement returns to the node.
      for (HRESULT hr = reader->MoveToFirstAttribute(); hr == S_OK; hr = reader->MoveToNextAttribute()) {
        reader->GetLocalName(&text, &length);
        if (reader->GetValue(&text, &length) == S_OK && text && length) (void)text[length - 1];
      }
      reader->MoveToElement();
    }
  }
  reader->Release();
  stream->Release();
  return 0;
}
