// Event-driven XML reading over Expat: the input is fed to the parser in
// blocks of 1 MiB (one block for a smaller file), and Expat's callbacks become four events (element start
// with its attributes, element end, text, CDATA section). Memory does not grow
// with the size of the input.
//
// Expat's protections stay on: its limits on entity expansion refuse a
// document that expands out of proportion to its size, and an external entity
// is never loaded; referring to one ends the parse with an error.
#pragma once

#include <expat.h>

#include <exception>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "trk/trkBase/trkException.h"

namespace TRK {

// A document that is not XML, or not the XML a particle track is made of.
class CXMLFormatException : public trkException {
 public:
  CXMLFormatException(const std::string& detail, const char* source, int line, const char* function)
      : trkException("Invalid XML format", source, line, function, detail.c_str()) {}
};

class CEventXMLReader {
 public:
  // Attributes in document order: (name, value).
  typedef std::vector<std::pair<std::string, std::string>> AttributeList;

  static constexpr size_t kBlockSize = 1048576;

  CEventXMLReader();
  CEventXMLReader(const CEventXMLReader&) = delete;
  CEventXMLReader& operator=(const CEventXMLReader&) = delete;
  ~CEventXMLReader();

  // Reads and parses the whole stream, raising the events on the way.
  void ReadInput_(std::istream& input);

 protected:
  // Expat's user data: the four event callbacks and the text collected
  // between events.
  struct SCallbackBlock {
    std::function<void(const std::string&, const AttributeList&)> start;
    std::function<void(const std::string&)> end;
    std::function<void(const std::string&)> text;
    std::function<void(const std::string&)> cdata;
    std::string pending;
    // An exception a callback raised: it stops the parser and is raised again
    // once Expat has returned, so it never unwinds through Expat's frames.
    std::exception_ptr error;
    XML_Parser parser = nullptr;
  };

  // Resets the parser and installs the handlers for a new document.
  void ResetParser_();
  void ParseBuffer_(const char* data, size_t size, bool final);

  XML_Parser m_Parser;
  SCallbackBlock m_Callbacks;
  std::unique_ptr<char[]> m_Buffer;
  size_t m_BufferSize;
};

}  // namespace TRK
