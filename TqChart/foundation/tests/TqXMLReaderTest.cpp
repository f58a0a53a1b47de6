/*
 * Checks an XML reader that walks a file once and reports the subscribed elements, texts, CDATA
 * sections and attributes through callbacks. The fixture ties a reader and a recording socket to
 * each other: a test subscribes to paths with ids, writes a small file, runs Load or CountNodes
 * and compares the recorded lines, so both the content and the order of the calls are tested.
 * Subscriptions outlive a pass, and the log keeps growing until a test clears it. The last test
 * looks at the path splitting and the node names directly, without a file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TqXMLReader.h"
#include "platform/core/tests/TestScratch.h"

namespace {

// Records every callback as one line.
class RecordingSocket : public CTqXMLSocket {
 public:
  // The stop request is made from inside the callback, while the reader is still busy with this
  // element. An empty forceAt matches nothing, because an element name is never empty.
  void OnNodeNotify(int id, CTqXMLNode* node) override {
    Log("notify", id, node->GetLocalName());
    if (forceAt == node->GetLocalName()) reader->ForceTerminate();
  }
  void OnNodeValue(int id, CTqXMLNode* node) override {
    Log("value", id, node->GetLocalName() + "=" + node->GetText());
  }
  void OnNodeCData(int id, CTqXMLNode* node) override {
    Log("cdata", id, node->GetLocalName() + "=" + node->GetText());
  }
  void OnNodeCount(int id, CTqXMLNode* node) override { Log("count", id, node->GetLocalName()); }
  // The attributes of the XML declaration belong to no element, so node can be null here and is
  // logged as "-", as in "attr 7 - version=1.0".
  void OnAttributeNotify(int id, CTqXMLNode* node, CTqXMLAttribute* a) override {
    Log("attr", id,
        (node ? node->GetLocalName() : CString("-")) + " " + a->GetLocalName() + "=" + a->GetValue());
  }

  std::vector<std::string> calls;
  CString forceAt;
  // Set by the fixture and not owned; it is only used when forceAt matches.
  CTqXMLReader* reader = nullptr;

 private:
  void Log(const char* kind, int id, const CString& what) {
    calls.push_back(std::string(kind) + " " + std::to_string(id) + " " + what.GetString());
  }
};

class TqXMLReaderTest : public ::testing::Test {
 protected:
  // Returns the full path for the reader. Writing the same name again within one test replaces the
  // earlier file.
  CString Write(const std::string& name, const std::string& xml) {
    // A folder per test: the tests reuse file names.
    const std::filesystem::path dir = tqtest::RunFolder() / "TqXMLReaderTest" /
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    // Binary mode puts the bytes on disk exactly as given, without newline translation.
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(xml.data(), 1, xml.size(), f);
    std::fclose(f);
    return CString(path);
  }

  // Declared before the reader, which takes its address on construction; members are also
  // destroyed in reverse order, so the socket outlives the reader.
  RecordingSocket socket;
  CTqXMLReader reader{&socket};
  void SetUp() override { socket.reader = &reader; }
};

// The text of the second b is split by an empty element, and the last child has a prefixed name, a
// prefixed attribute and CDATA that looks like markup.
const char kDocument[] =
    "<?xml version=\"1.0\"?>\n"
    "<r>\n"
    "  <a id=\"7\"><b>5</b><b>x<c/>y</b></a>\n"
    "  <ab/>\n"
    "  <q:d q:k=\"v\" xmlns:q=\"urn:q\"><![CDATA[<raw>]]></q:d>\n"
    "</r>\n";

TEST_F(TqXMLReaderTest, SubscriptionsFireInDocumentOrder) {
  reader.SubscribeToNodeNotification("//r/a/*", 1);
  reader.SubscribeToNodeValue("//r/a/b", 2);
  // Paths use local names, so this matches the element written as q:d; likewise "k" below matches
  // q:k.
  reader.SubscribeToNodeCData("//r/d", 3);
  reader.SubscribeToNodeCData("//r/*", 4);  // CDATA subscriptions match exactly: never fires
  reader.SubscribeToAttributeNotification("//r/a", "id", 5);
  reader.SubscribeToAttributeNotification("//r/d", "k", 6);
  // The empty path stands for the XML declaration, which has no element around it.
  reader.SubscribeToAttributeNotification("", "version", 7);
  reader.SubscribeToNodeNotification("//r/ab", 8);
  reader.SubscribeToNodeCount("//r/a", 9);  // counts only in CountNodes
  ASSERT_EQ(reader.Load(Write("doc.xml", kDocument)), 1);
  // The prefix subscription 1 reports what lies below a but not a itself, so a appears only
  // through its attribute. For one element the notification comes before its value.
  const std::vector<std::string> expected = {
      "attr 7 - version=1.0", "attr 5 a id=7", "notify 1 b",      "value 2 b=5",
      "notify 1 b",           "value 2 b=x",   "notify 1 c",
      "value 2 b=y",  // the second piece replaces the first
      "notify 1 ab",  // a prefix subscription also matches the sibling //r/ab
      "notify 8 ab",          "attr 6 d k=v",  "cdata 3 d=<raw>",
  };
  EXPECT_EQ(socket.calls, expected);
}

TEST_F(TqXMLReaderTest, CountNodesCallsOnlyCounts) {
  reader.SubscribeToNodeCount("//r/step", 1);
  reader.SubscribeToNodeNotification("//r/step", 2);
  reader.SubscribeToNodeValue("//r/*", 3);
  reader.SubscribeToAttributeNotification("//r/step", "n", 4);
  // Three step elements, of which two have the attribute and one has text; the other element must
  // add nothing to the count.
  const CString file = Write("steps.xml", "<r><step n='1'>a</step><step n='2'/><other/><step/></r>");
  ASSERT_EQ(reader.CountNodes(file), 1);
  EXPECT_EQ(socket.calls, std::vector<std::string>(3, "count 1 step"));

  socket.calls.clear();  // the same subscriptions serve a reading pass afterwards
  ASSERT_EQ(reader.Load(file), 1);
  EXPECT_EQ(socket.calls.size(), 6u);  // 3 notifications, 1 value, 2 attributes
}

// Stopping at a chosen end tag counts as success, so Load returns 1, unlike a stop through
// ForceTerminate, which returns 0.
TEST_F(TqXMLReaderTest, TerminateAtEndNodeStopsEarly) {
  reader.TerminateAtEndNode("//r/header");
  reader.SubscribeToNodeNotification("//r/*", 1);
  // Everything after the header is never read, so even broken markup there does not matter.
  ASSERT_EQ(reader.Load(Write("header.xml", "<r><header><v/></header><body><broken></r>")), 1);
  EXPECT_EQ(socket.calls, (std::vector<std::string>{"notify 1 header", "notify 1 v"}));

  reader.TerminateAtEndNode("//r/e");  // an empty-element tag ends where it starts
  socket.calls.clear();
  ASSERT_EQ(reader.Load(Write("empty.xml", "<r><e/><f/></r>")), 1);
  EXPECT_EQ(socket.calls, std::vector<std::string>{"notify 1 e"});
}

TEST_F(TqXMLReaderTest, ForceTerminateAfterTheElementsAttributes) {
  reader.SubscribeToNodeNotification("//r/*", 1);
  reader.SubscribeToAttributeNotification("//r/b", "k", 2);
  socket.forceAt = "b";
  const CString file = Write("force.xml", "<r><a/><b k='1'/><c/></r>");
  EXPECT_EQ(reader.Load(file), 0);
  // The stop is requested during "notify 1 b", yet the attribute of b is still delivered; c is
  // never reached.
  EXPECT_EQ(socket.calls, (std::vector<std::string>{"notify 1 a", "notify 1 b", "attr 2 b k=1"}));

  socket.forceAt = "";  // the next pass starts afresh
  socket.calls.clear();
  EXPECT_EQ(reader.Load(file), 1);
  // Three notifications for a, b and c plus the one attribute.
  EXPECT_EQ(socket.calls.size(), 4u);
}

TEST_F(TqXMLReaderTest, BrokenAndRefusedFilesFail) {
  struct Case {
    const char* name;
    const char* xml;
  } const cases[] = {
      {"doctype.xml", "<!DOCTYPE r [<!ENTITY e \"boom\">]><r><a>&e;</a></r>"},
      {"mismatch.xml", "<r><a></b></r>"},
      {"unclosed.xml", "<r><a>"},
      {"trailing.xml", "<r/>text after the root"},
      {"empty.xml", ""},
  };
  reader.SubscribeToNodeNotification("//r/*", 1);
  reader.SubscribeToNodeCount("//r/a", 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CString file = Write(c.name, c.xml);
    // Both passes must refuse each file, so the counting pass checks well-formedness too.
    EXPECT_EQ(reader.Load(file), 0);
    EXPECT_EQ(reader.CountNodes(file), 0);
  }
  EXPECT_EQ(reader.Load("/nonexistent/file.xml"), 0);
  EXPECT_EQ(reader.CountNodes("/nonexistent/file.xml"), 0);
  // The refused document type declaration stops the pass before any callback.
  socket.calls.clear();
  reader.Load(Write("doctype.xml", cases[0].xml));
  EXPECT_TRUE(socket.calls.empty());
}

TEST(TqXMLNodeMessageTest, PathsSplitIntoComponents) {
  // The trailing star turns into the prefix flag and leaves m_path, yet m_pathComponents has three
  // entries, one more than the two names left in m_path.
  const CTqXMLNodeMessage prefix("//r/a/*", 3);
  EXPECT_EQ(prefix.m_path, "//r/a");
  EXPECT_EQ(prefix.m_prefix, 1);
  ASSERT_EQ(prefix.m_pathComponents.size(), 3u);
  EXPECT_EQ(prefix.m_pathComponents[0], "r");
  const CTqXMLNodeMessage exact("//r/a", 4);
  EXPECT_EQ(exact.m_path, "//r/a");
  EXPECT_EQ(exact.m_prefix, 0);
  EXPECT_EQ(CTqXMLNodeMessage("", 5).m_prefix, 0);

  // The code unit 0xE9 must become the single byte E9, not a two-byte UTF-8 sequence, and a null
  // prefix reads as an empty string.
  const WCHAR name[] = {'n', 0xE9, 0};  // n, e-acute
  CTqXMLNode node(name, nullptr);
  EXPECT_EQ(node.GetLocalName(), "n\xE9");
  EXPECT_EQ(node.GetPrefix(), "");
}

}  // namespace
