// libFuzzer target: the event-driven XML reader with subscriptions on
// elements, values, CDATA, counts and attributes, reading a file of the bytes.
// Seeds: documents of the shapes the chart subscribes to.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "TqChart/foundation/TqXMLReader.h"
#include "platform/core/fuzz/FuzzScratch.h"

namespace {

// Set once before the first input and then rewritten for each one.
std::string g_file;

// Touches what it is given and stops the pass at a deep enough element.
class Socket : public CTqXMLSocket {
 public:
  // Filled in after construction, because the reader needs the socket first. It is valid only
  // while that reader lives.
  CTqXMLReader* reader = nullptr;
  // Adding up the lengths makes the callbacks really read the names and texts they are given.
  size_t seen = 0;
  void OnNodeNotify(int id, CTqXMLNode* node) override {
    seen += node->GetLocalName().GetLength() + node->GetPrefix().GetLength();
    // Id 9 is the subscription to //a/b/c/d/e, so this ends the parse from inside a callback.
    if (id == 9 && reader) reader->ForceTerminate();
  }
  void OnNodeValue(int, CTqXMLNode* node) override { seen += node->GetText().GetLength(); }
  void OnNodeCData(int, CTqXMLNode* node) override { seen += node->GetText().GetLength(); }
  void OnNodeCount(int, CTqXMLNode*) override { ++seen; }
  void OnAttributeNotify(int, CTqXMLNode* node, CTqXMLAttribute* attribute) override {
    seen += node->GetLocalName().GetLength() + attribute->GetValue().GetLength();
  }
};

// The ids are distinct, so a callback can tell which path matched.
void Subscribe(CTqXMLReader& reader) {
  reader.SubscribeToNodeNotification("//kml/Document/Placemark", 1);
  reader.SubscribeToNodeValue("//kml/Document/Placemark/name", 2);
  reader.SubscribeToNodeValue("//kml/Document/Placemark/Point/coordinates", 3);
  reader.SubscribeToNodeCData("//a/b", 4);
  reader.SubscribeToNodeCount("//kml/Document/Placemark", 5);
  reader.SubscribeToAttributeNotification("//a", "x", 6);
  reader.SubscribeToAttributeNotification("//tracks/track/step/p", "n", 7);
  reader.SubscribeToNodeValue("//a/*", 8);
  reader.SubscribeToNodeNotification("//a/b/c/d/e", 9);
  reader.TerminateAtEndNode("//kml/Document");
}

void WriteSeeds(const std::string& dir) {
  const char* docs[] = {
      ("<?xml version=\"1.0\"?><kml><Document><Placemark><name>P</name><Point><coordinates>1,2,0"
       "</coordinates></Point></Placemark><Placemark><name>Q</name></Placemark></Document><after/></kml>"),
      "<a x=\"1\"><b><![CDATA[raw]]><c><d><e/></d></c></b><f>v</f></a>",
      "<tracks><track><step><p n=\"10\" x=\"1\"/><p n=\"11\"/></step></track></tracks>",
  };
  int n = 0;
  for (const char* doc : docs)
    std::ofstream(dir + "/x" + std::to_string(n++) + ".xml", std::ios::binary) << doc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  // The process id keeps fuzzing processes that run side by side from overwriting each other's
  // input.
  g_file = "/dev/shm/tq-xml-fuzz-" + std::to_string(getpid()) + ".xml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tqfuzz::CScratch scratch{g_file};
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  // Closing flushes the buffered bytes; without it Load could see a shortened file.
  std::fclose(f);
  Socket socket;
  {
    // The inner block destroys the reader while the socket it points to still exists.
    CTqXMLReader reader(&socket);
    socket.reader = &reader;
    Subscribe(reader);
    reader.Load(g_file.c_str());
    // Runs on the same reader after Load, so it also covers reuse after a pass that was cut short.
    reader.CountNodes(g_file.c_str());
  }
  return 0;
}
