/*
 * Feeds a stream to Expat block by block and passes what it finds to the caller's callbacks.
 * ResetParser_ has to run before each document, because ReadInput_ installs no handlers itself.
 * Character data gathers in the shared callback block until a tag or a CDATA boundary ends it. An
 * exception from a callback is parked in the same block, and ParseBuffer_ raises it again after
 * XML_Parse has returned.
 */
#include "EventXMLReader.h"

#include <algorithm>
#include <cctype>

namespace TRK {

namespace {

const char kSource[] = "EventXMLReader";

// Runs an event; an exception stops the parser and waits for the caller.
template <typename Block, typename Event>
void Guarded(void* userData, Event&& event) {
  Block* block = static_cast<Block*>(userData);
  // Expat may still deliver a few callbacks after XML_StopParser; they are dropped, so the first
  // exception is the one kept.
  if (block->error) return;
  try {
    event(*block);
  } catch (...) {
    block->error = std::current_exception();
    XML_StopParser(block->parser, XML_FALSE);
  }
}

// Hands the pending text, without the white space at its ends, to the text
// callback.
template <typename Block>
void Flush(Block& block) {
  const std::string& text = block.pending;
  size_t first = 0;
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  size_t last = text.size();
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  // Text of white space alone raises no event. For "\n  4.5 " first is 3 and last is 6, so the
  // callback gets "4.5".
  if (last > first && block.text) block.text(text.substr(first, last - first));
  block.pending.clear();
}

}  // namespace

CEventXMLReader::CEventXMLReader() : m_Parser(XML_ParserCreate(nullptr)), m_BufferSize(0) {
  if (!m_Parser) throw std::bad_alloc();
  m_Callbacks.parser = m_Parser;
}

CEventXMLReader::~CEventXMLReader() { XML_ParserFree(m_Parser); }

void CEventXMLReader::ResetParser_() {
  using Block = SCallbackBlock;
  m_Callbacks.pending.clear();
  m_Callbacks.error = nullptr;
  // The reset drops the user data and the handlers, so they are installed again below, after it.
  XML_ParserReset(m_Parser, nullptr);
  XML_SetUserData(m_Parser, &m_Callbacks);
  XML_SetElementHandler(
      m_Parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        Guarded<Block>(data, [name, attributes](Block& block) {
          AttributeList list;
          // Expat passes names and values alternately in one array that ends with a null pointer.
          for (const XML_Char** a = attributes; a && a[0] && a[1]; a += 2) list.emplace_back(a[0], a[1]);
          // Text before a child element is handed over first, which keeps the events in document
          // order.
          Flush(block);
          if (block.start) block.start(name, list);
        });
      },
      [](void* data, const XML_Char* name) {
        Guarded<Block>(data, [name](Block& block) {
          Flush(block);
          if (block.end) block.end(name);
        });
      });
  // Expat may split one run of text over several calls, so the pieces are only appended here.
  XML_SetCharacterDataHandler(m_Parser, [](void* data, const XML_Char* text, int length) {
    Guarded<Block>(data,
                   [text, length](Block& block) { block.pending.append(text, static_cast<size_t>(length)); });
  });
  XML_SetCdataSectionHandler(
      m_Parser, [](void* data) { Guarded<Block>(data, [](Block& block) { Flush(block); }); },
      [](void* data) {
        // A CDATA section is handed over untrimmed, and an empty one still raises its event.
        Guarded<Block>(data, [](Block& block) {
          if (block.cdata) block.cdata(block.pending);
          block.pending.clear();
        });
      });
  // An external entity is never fetched: a reference to one is an error.
  XML_SetParamEntityParsing(m_Parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetExternalEntityRefHandler(m_Parser, [](XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                               const XML_Char*) { return int(XML_STATUS_ERROR); });
}

void CEventXMLReader::ReadInput_(std::istream& input) {
  static const char kFunction[] = "TRK::CEventXMLReader::ReadInput_";
  if (!input.good()) throw trkException("Cannot read XML input", kSource, __LINE__, kFunction);
  // A block of 1 MiB, or less when the input is known to be smaller: a small
  // file is read without allocating a whole block.
  size_t block = kBlockSize;
  const std::streampos start = input.tellg();
  if (start != std::streampos(-1)) {
    if (input.seekg(0, std::ios::end)) {
      const std::streampos end = input.tellg();
      // The extra byte lets the first read meet the end: 100 remaining bytes give a block of 101,
      // and one final parse call.
      if (end != std::streampos(-1) && end >= start)
        block = std::min(kBlockSize, static_cast<size_t>(end - start) + 1);
    }
    input.clear();
    input.seekg(start);
  }
  input.clear();
  if (!m_Buffer || m_BufferSize < block) {
    m_Buffer.reset(new char[block]);
    m_BufferSize = block;
  }
  // Input that exactly fills a block shows no end yet; the next round reads 0 bytes and makes the
  // final call.
  while (input.good()) {
    input.read(m_Buffer.get(), static_cast<std::streamsize>(block));
    if (input.bad() || (input.fail() && !input.eof()))
      throw trkException("Cannot read XML input", kSource, __LINE__, kFunction);
    ParseBuffer_(m_Buffer.get(), static_cast<size_t>(input.gcount()), input.eof());
  }
}

void CEventXMLReader::ParseBuffer_(const char* data, size_t size, bool final) {
  const XML_Status status = XML_Parse(m_Parser, data, static_cast<int>(size), final ? XML_TRUE : XML_FALSE);
  // Checked before the status, since a stopped parser also reports an error that would hide the
  // real cause.
  if (m_Callbacks.error) {
    std::exception_ptr error = m_Callbacks.error;
    m_Callbacks.error = nullptr;
    std::rethrow_exception(error);
  }
  if (status == XML_STATUS_ERROR) {
    const std::string detail = std::string(XML_ErrorString(XML_GetErrorCode(m_Parser))) + " in line " +
                               std::to_string(XML_GetCurrentLineNumber(m_Parser));
    throw CXMLFormatException(detail, kSource, __LINE__, "TRK::CEventXMLReader::ParseBuffer_");
  }
}

}  // namespace TRK
