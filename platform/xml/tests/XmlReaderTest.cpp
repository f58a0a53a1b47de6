/*
 * Checks the XML pull reader through its COM-style interface. Three tests wrap a document in
 * Reader, which feeds it from a memory stream. Its All method flattens the nodes into text lines,
 * so a whole parse can be compared as a list of strings or just counted. The status that ended the
 * loop stays in `last`, which tells a normal end from an error. The final test drives the
 * interface directly to cover creation, properties and streams opened on files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/tests/TestScratch.h"
#include "platform/xml/XmlLite.h"

namespace {

// Works on UTF-16 units: each one from 0x80 up becomes a single '?', so a surrogate pair gives
// two. The length bounds the loop, not a terminator.
std::string Narrow(LPCWSTR text, UINT length) {
  std::string out;
  for (UINT i = 0; i < length; ++i) out += text[i] < 0x80 ? (char)text[i] : '?';
  return out;
}

// Reads a whole document into lines "type prefix:local=value [attr=value ...]".
struct Reader {
  IXmlReader* reader = nullptr;
  HRESULT last = S_OK;

  explicit Reader(const std::string& xml) {
    EXPECT_EQ(CreateXmlReader(IID_IXmlReader, (void**)&reader, nullptr), S_OK);
    EXPECT_EQ(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit), S_OK);
    IStream* stream = SHCreateMemStream((const BYTE*)xml.data(), (UINT)xml.size());
    EXPECT_EQ(reader->SetInput(stream), S_OK);
    stream->Release();  // the reader holds its own reference
  }
  ~Reader() { reader->Release(); }

  // Takes the getter as a member pointer so that prefix, local name and value share one checked
  // call. The text is copied at once, because the reader owns the buffer and may reuse it when it
  // moves on.
  std::string Get(HRESULT (IXmlReader::*getter)(LPCWSTR*, UINT*)) {
    LPCWSTR text = nullptr;
    UINT length = 0;
    EXPECT_EQ((reader->*getter)(&text, &length), S_OK);
    return Narrow(text, length);
  }

  std::vector<std::string> All() {
    std::vector<std::string> lines;
    XmlNodeType type;
    // Any result but S_OK ends the loop and is kept in `last`: S_FALSE at the end of the document,
    // an error code otherwise.
    while ((last = reader->Read(&type)) == S_OK) {
      std::string line = std::to_string(type) + " ";
      const std::string prefix = Get(&IXmlReader::GetPrefix);
      line += (prefix.empty() ? "" : prefix + ":") + Get(&IXmlReader::GetLocalName) + "=" +
              Get(&IXmlReader::GetValue);
      // Asked while the reader still stands on the element, before the loop below moves it to the
      // attributes. An empty element has no end node, so this mark is the only trace of its
      // closing.
      if (reader->IsEmptyElement()) line += " /";
      for (HRESULT hr = reader->MoveToFirstAttribute(); hr == S_OK; hr = reader->MoveToNextAttribute()) {
        EXPECT_FALSE(reader->IsDefault());
        const std::string attrPrefix = Get(&IXmlReader::GetPrefix);
        line += ' ';
        if (!attrPrefix.empty()) line.append(attrPrefix).append(":");
        line.append(Get(&IXmlReader::GetLocalName)).append("=").append(Get(&IXmlReader::GetValue));
      }
      lines.push_back(line);
    }
    return lines;
  }
};

TEST(XmlReaderTest, NodesInDocumentOrder) {
  Reader r(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- note -->\n"
      "<r xmlns:p=\"urn:x\" a=\"1\">\n"
      "  <p:b c='&lt;2&gt;'>5 &amp; 6</p:b>\n"
      "  <e/><?pi data?>\n"
      "  <d><![CDATA[<raw>]]></d>\n"
      "</r>");
  // The leading numbers are XmlNodeType values: 1 element, 3 text, 4 CDATA, 7 processing
  // instruction, 8 comment, 13 whitespace, 15 end element, 17 XML declaration. Line breaks outside
  // the root give no node, while those inside it do. Entities arrive resolved, so c='&lt;2&gt;' is
  // listed as c=<2>.
  const std::vector<std::string> expected = {
      "17 xml= version=1.0 encoding=UTF-8",
      "8 = note ",
      "1 r= xmlns:p=urn:x a=1",
      "13 =\n  ",
      "1 p:b= c=<2>",
      "3 =5 & 6",
      "15 p:b=",
      "13 =\n  ",
      "1 e= /",
      "7 pi=data",
      "13 =\n  ",
      "1 d=",
      "4 =<raw>",
      "15 d=",
      "13 =\n",
      "15 r=",
  };
  EXPECT_EQ(r.All(), expected);
  EXPECT_EQ(r.last, S_FALSE);
  EXPECT_TRUE(r.reader->IsEOF());
}

TEST(XmlReaderTest, TextSplitAcrossChunksIsOneNode) {
  const std::string text(40000, 'x');
  // The two bytes C3 A9 follow 40000 one-byte letters and decode to one unit, which makes the
  // expected length 40001.
  Reader r("<r>" + text + "\xC3\xA9</r>");
  XmlNodeType type;
  // The first Read delivers the element r, the second its text.
  ASSERT_EQ(r.reader->Read(&type), S_OK);
  ASSERT_EQ(r.reader->Read(&type), S_OK);
  ASSERT_EQ(type, XmlNodeType_Text);
  LPCWSTR value;
  UINT length;
  ASSERT_EQ(r.reader->GetValue(&value, &length), S_OK);
  ASSERT_EQ(length, 40001u);
  EXPECT_EQ(value[40000], 0x00E9);  // UTF-8 e-acute as one UTF-16 unit
}

TEST(XmlReaderTest, RefusedAndMalformedInput) {
  struct Case {
    const char* xml;
    size_t nodesBefore;  // nodes delivered before the failure
    HRESULT error;
  } const cases[] = {
      {"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", 1, WC_E_DTDPROHIBITED},
      {"<!DOCTYPE r SYSTEM \"r.dtd\"><r/>", 0, WC_E_DTDPROHIBITED},
      {"<r><a></r>", 2, WC_E_SYNTAX},
      {"<r>text</r>junk", 3, WC_E_SYNTAX},
      {"<r><a>", 2, MX_E_INPUTEND},
      {"", 0, MX_E_INPUTEND},
  };
  // The counts include start tags, text and end tags: "<r>text</r>junk" delivers three nodes
  // before the stray text fails. An empty document is an error too, not a normal end with S_FALSE.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    Reader r(c.xml);
    EXPECT_EQ(r.All().size(), c.nodesBefore);
    EXPECT_EQ(r.last, c.error);
    XmlNodeType type;
    EXPECT_EQ(r.reader->Read(&type), c.error);  // stays failed
  }
}

TEST(XmlReaderTest, InputAndProperties) {
  IXmlReader* reader = nullptr;
  ASSERT_EQ(CreateXmlReader(IID_IStream, (void**)&reader, nullptr), E_NOINTERFACE);
  ASSERT_EQ(CreateXmlReader(IID_IXmlReader, (void**)&reader, nullptr), S_OK);
  XmlNodeType type;
  // Reading before SetInput has its own error code, distinct from that of an empty document.
  EXPECT_EQ(reader->Read(&type), XML_E_NOINPUT);
  EXPECT_EQ(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse), E_INVALIDARG);

  IStream* stream = nullptr;
  EXPECT_EQ(SHCreateStreamOnFileA("/nonexistent/file.xml", STGM_READ, &stream), STG_E_FILENOTFOUND);
  EXPECT_EQ(stream, nullptr);
  // A directory exists but cannot be read as a stream, so the code differs from that of a missing
  // file.
  EXPECT_EQ(SHCreateStreamOnFileA("/", STGM_READ, &stream), STG_E_ACCESSDENIED);

  const std::string path = (tqtest::RunFolder() / "xml_reader_test.xml").string();
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("<a><b/></a>", f);
  std::fclose(f);
  ASSERT_EQ(SHCreateStreamOnFileA(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &stream), S_OK);
  ASSERT_EQ(reader->SetInput(stream), S_OK);
  stream->Release();
  int elements = 0;
  while (reader->Read(&type) == S_OK) elements += type == XmlNodeType_Element;
  // Both a and b count once: the end tag of a is a node of another type, and <b/> has none.
  EXPECT_EQ(elements, 2);
  reader->Release();
  std::remove(path.c_str());
}

}  // namespace
