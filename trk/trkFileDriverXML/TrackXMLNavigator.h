// The element vocabulary of the XML track file on top of the event reader:
// each element name, under its parent, maps to a fixed element id; an element
// the format does not allow where it stands ends the parse. Events go to the
// callbacks registered for the innermost element's id.
#pragma once

#include <array>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "EventXMLReader.h"

namespace TRK {

class CTrackXMLNavigator : public CEventXMLReader {
 public:
  // Element ids.
  enum EElement {
    E_NONE = 0,
    E_ROOT = 1,
    E_DATA_ATTRIBUTES = 2,
    E_TIMESTEP_SECONDS = 3,
    E_ENGINE = 4,
    E_START_TIME = 5,
    E_EXPECTED_END_TIME = 6,
    E_PROJECTION = 7,
    E_CLASS_DEFINITION = 8,
    E_CLASS_ID = 9,
    E_CLASS_NAME = 10,
    E_NR_VARIABLES = 11,
    E_VAR = 12,
    E_VAR_CODE = 13,
    E_VAR_NAME = 14,
    E_QTY_TYPE = 15,
    E_QTY_UNIT = 16,
    E_TIMESTEP = 17,
    E_DATE_TIME = 18,
    E_PARTICLE_CLASS = 19,
    E_PARTICLE = 20,
    E_PARTICLE_CHILD = 21,
    E_COUNT = 22,
  };
  typedef std::function<void(const AttributeList&)> StartCallback;
  typedef std::function<void()> EndCallback;
  typedef std::function<void(const std::string&)> TextCallback;

  CTrackXMLNavigator();

  // Each replaces an earlier callback of the id.
  void RegisterStartCallback(int id, StartCallback callback);
  void RegisterEndCallback(int id, EndCallback callback);
  void RegisterTextCallback(int id, TextCallback callback);
  void RegisterCDataCallback(int id, TextCallback callback);

  void Parse(std::istream& input);

  // Id of an element starting inside the innermost open element; 0 when the
  // format does not allow it there.
  int ElementIdFromName(const std::string& name) const;
  void NotifyElementStart(const std::string& name, const AttributeList& attributes);
  void NotifyElementEnd();
  void NotifyText(const std::string& text);
  void NotifyCData(const std::string& text);

  // Name of the element that started last (a Particle's child is known by it).
  const std::string& CurrentElementName() const { return m_CurrentName; }

 protected:
  int _Innermost() const { return m_Stack.empty() ? E_NONE : m_Stack.back(); }

  char m_Separator;
  std::vector<int> m_Stack;
  std::string m_CurrentName;
  std::array<StartCallback, E_COUNT> m_StartCallbacks;
  std::array<EndCallback, E_COUNT> m_EndCallbacks;
  std::array<TextCallback, E_COUNT> m_TextCallbacks;
  std::array<TextCallback, E_COUNT> m_CDataCallbacks;
};

}  // namespace TRK
