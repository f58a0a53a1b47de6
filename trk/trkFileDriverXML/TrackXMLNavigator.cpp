/*
 * Follows the nesting of an XML track file and hands each event to the callback registered for the
 * element it belongs to. Parse routes the base reader's start, end, text and CDATA events into the
 * Notify methods. A start event looks its name up among the children kElements allows under the
 * innermost open element and pushes the id found; the other events use the id on top of that
 * stack. Callbacks must therefore be registered before Parse reads the input.
 */
#include "TrackXMLNavigator.h"

#include <cstring>

namespace TRK {

namespace {

const char kSource[] = "TrackXMLNavigator";

struct SElement {
  const char* name;
  // A list that fills all six places, as that of DataAttributes does, has no terminator; the
  // lookup then stops at the end of the array.
  int children[6];  // allowed child ids, 0-terminated
};

// By element id; the order of the children decides between equal names.
constexpr SElement kElements[CTrackXMLNavigator::E_COUNT] = {
    {"", {0}},
    {"norhavendata", {2, 17, 0}},
    {"DataAttributes", {3, 4, 5, 6, 7, 8}},
    {"TimeStepSeconds", {0}},
    {"Engine", {0}},
    {"StartTime", {0}},
    {"ExpectedEndTime", {0}},
    {"Projection", {0}},
    {"ParticleClassDefinition", {9, 10, 11, 12, 0}},
    {"ClassID", {0}},
    {"Name", {0}},
    {"NrVariables", {0}},
    {"var", {13, 14, 15, 16, 0}},
    {"code", {0}},
    {"Name", {0}},
    {"QTYType", {0}},
    {"QTYUnit", {0}},
    {"TimeStep", {18, 19, 0}},
    {"DateTime", {0}},
    {"ParticleClass", {20, 0}},
    {"Particle", {0}},
    {"", {0}},
};

}  // namespace

CTrackXMLNavigator::CTrackXMLNavigator() : m_Separator(':') {}

// An id outside 0 to E_COUNT - 1 is ignored without an error, here and in the three methods below.
void CTrackXMLNavigator::RegisterStartCallback(int id, StartCallback callback) {
  if (id >= 0 && id < E_COUNT) m_StartCallbacks[static_cast<size_t>(id)] = std::move(callback);
}
void CTrackXMLNavigator::RegisterEndCallback(int id, EndCallback callback) {
  if (id >= 0 && id < E_COUNT) m_EndCallbacks[static_cast<size_t>(id)] = std::move(callback);
}
void CTrackXMLNavigator::RegisterTextCallback(int id, TextCallback callback) {
  if (id >= 0 && id < E_COUNT) m_TextCallbacks[static_cast<size_t>(id)] = std::move(callback);
}
void CTrackXMLNavigator::RegisterCDataCallback(int id, TextCallback callback) {
  if (id >= 0 && id < E_COUNT) m_CDataCallbacks[static_cast<size_t>(id)] = std::move(callback);
}

// Clears what an earlier parse left, even one ended by an exception, but keeps the registered
// callbacks.
void CTrackXMLNavigator::Parse(std::istream& input) {
  m_Separator = ':';
  m_Stack.clear();
  m_CurrentName.clear();
  m_Callbacks.start = [this](const std::string& name, const AttributeList& attributes) {
    NotifyElementStart(name, attributes);
  };
  m_Callbacks.end = [this](const std::string&) { NotifyElementEnd(); };
  m_Callbacks.text = [this](const std::string& text) { NotifyText(text); };
  m_Callbacks.cdata = [this](const std::string& text) { NotifyCData(text); };
  ResetParser_();
  ReadInput_(input);
}

int CTrackXMLNavigator::ElementIdFromName(const std::string& name) const {
  // Only the root may carry a prefix: "a:norhavendata" and "norhavendata" both match. Deeper names
  // are compared whole.
  if (m_Stack.empty()) {
    const size_t separator = name.find(m_Separator);
    const char* local = name.c_str() + (separator == std::string::npos ? 0 : separator + 1);
    return std::strcmp(local, kElements[E_ROOT].name) == 0 ? E_ROOT : E_NONE;
  }
  const int parent = m_Stack.back();
  // A particle's children may have any name, so the callbacks tell them apart by
  // CurrentElementName.
  if (parent == E_PARTICLE) return E_PARTICLE_CHILD;
  // The parent settles names used twice: "Name" gives 10 under ParticleClassDefinition and 14
  // under var.
  for (int child : kElements[parent].children) {
    if (child == 0) break;
    if (name == kElements[child].name) return child;
  }
  return E_NONE;
}

void CTrackXMLNavigator::NotifyElementStart(const std::string& name, const AttributeList& attributes) {
  const int id = ElementIdFromName(name);
  if (id == E_NONE)
    throw CXMLFormatException("Invalid XML element for particle track", kSource, __LINE__,
                              "TRK::CTrackXMLNavigator::NotifyElementStart");
  m_Stack.push_back(id);
  m_CurrentName = name;
  if (const StartCallback& callback = m_StartCallbacks[static_cast<size_t>(id)]) callback(attributes);
}

void CTrackXMLNavigator::NotifyElementEnd() {
  const int id = _Innermost();
  // Runs before the pop, so the ending element is still the innermost one during its callback.
  if (const EndCallback& callback = m_EndCallbacks[static_cast<size_t>(id)]) callback();
  if (!m_Stack.empty()) m_Stack.pop_back();
}

void CTrackXMLNavigator::NotifyText(const std::string& text) {
  if (const TextCallback& callback = m_TextCallbacks[static_cast<size_t>(_Innermost())]) callback(text);
}

void CTrackXMLNavigator::NotifyCData(const std::string& text) {
  if (const TextCallback& callback = m_CDataCallbacks[static_cast<size_t>(_Innermost())]) callback(text);
}

}  // namespace TRK
