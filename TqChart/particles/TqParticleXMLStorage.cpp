/*
 * Fills the storage from callbacks that the XML reader makes during three passes over one file.
 * The passes build on each other: the count gives each new class its number of time steps, and the
 * header supplies the classes and variables that the data pass looks up. During the data pass the
 * current time step, class and particle act as a cursor that decides where a value goes.
 * Exceptions caught in callbacks become a stored refusal, which ReadData reports once reading has
 * stopped. Coordinates are kept unprojected and pass through the converter only when they are
 * asked for.
 */
#include "TqChart/particles/TqParticleXMLStorage.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "TqChart/frame/TqProgressSocket.h"
#include "platform/core/MessageBox.h"
#include "platform/core/TqNumericLocale.h"
#include "suite/qty/qty.h"

namespace {

// Variables a class may declare: far more than any model writes, few enough
// that a damaged count cannot exhaust memory.
constexpr int kMaxVariables = 4096;

// The steady clock does not jump when the system time is changed, so the progress interval stays
// even.
int64_t TickCount() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Plain comparisons depend on no locale and accept bytes above 127, which could be negative as a
// char.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

CTqXMLExceptionCDATA::CTqXMLExceptionCDATA(int timeStep, int particleId) {
  m_message.Format(
      "XML reading error in CDATA section (Time step no.: %d, Particle no.: %d). Reading terminated to avoid "
      "buffer overrun!",
      timeStep, particleId);
}

CTqXMLExceptionParseDouble::CTqXMLExceptionParseDouble(const CString& element, const CString& text) {
  m_message.Format(
      "XML parsing error! Node: <%s>, value: %s could not be converted to a floating point number.",
      static_cast<const char*>(element), static_cast<const char*>(text));
}

CTqParticleXMLStorage::CTqParticleXMLStorage() = default;

// The pointer is null outside the data pass, so this frees a reader only when an exception left
// ReadData before its own delete.
CTqParticleXMLStorage::~CTqParticleXMLStorage() { delete m_pDataReader; }

// The number must fill the text apart from blanks around it: "12.5 " gives 12.5, while "12.5m"
// throws an exception naming the element.
double CTqParticleXMLStorage::NodeToDouble(CTqXMLNode* node) const {
  const CString& text = node->GetText();
  const char* begin = text;
  char* end = nullptr;
  const double value = TqStrtodC(begin, &end);
  // Surrounding blanks are layout; anything else after the number is not.
  while (end && IsBlank(*end)) ++end;
  if (end == begin) {
    const char* p = begin;
    while (IsBlank(*p)) ++p;
    if (*p == '\0') return 0.0;
  }
  if (end == begin || (end && *end != '\0')) throw CTqXMLExceptionParseDouble(node->GetLocalName(), text);
  return value;
}

// Shows at most one text per 300 ms: after one at 1000 ms, calls before 1300 ms are dropped. The
// format must take exactly one int.
void CTqParticleXMLStorage::Progress(const char* format, int value) {
  if (!m_pSocket) return;
  const int64_t now = TickCount();
  if (now < m_nextProgress) return;
  m_nextProgress = now + 300;
  CString text;
  text.Format(format, value);
  m_pSocket->ModifyText(text);
}

// Only the first reason is kept, copied as text because the exception ends with its catch block.
// The flag makes later callbacks return early. Between passes there is no active reader, and then
// only the flag and the text are set.
void CTqParticleXMLStorage::Refuse(const std::exception& error) {
  if (!m_failed) m_error = error.what();
  m_failed = true;
  if (m_pActiveReader) m_pActiveReader->ForceTerminate();
}

int CTqParticleXMLStorage::ReadData(const CString& file, CTqProgressSocket* socket) {
  m_pSocket = socket;
  m_cancelled = false;
  m_failed = false;
  if (m_pSocket) m_pSocket->NotifyStart();
  // Makes the first progress text due at once instead of after an interval.
  m_nextProgress = TickCount();
  // Each return below runs this first, so the host is told of the end and its pointer is not kept
  // beyond the call.
  auto stop = [this]() {
    if (m_pSocket) m_pSocket->NotifyStop();
    m_pSocket = nullptr;
  };

  CTqXMLReader reader(this);
  reader.SubscribeToNodeCount("//norhavendata/TimeStep", 1);
  m_pActiveReader = &reader;
  const int counted = reader.CountNodes(file);
  m_pActiveReader = nullptr;
  if (!counted) {
    stop();
    CString text;
    text.Format("Could not read file \"%s\". File may be corrupt or not completely written!",
                static_cast<const char*>(file));
    AfxMessageBox(text, MB_ICONERROR);
    return 0;
  }
  // A file without time steps ends here with 0 and no message box.
  if (m_timeStepCount == 0) {
    stop();
    return 0;
  }
  if (m_pSocket) m_pSocket->NotifyNumberOfIterations(m_timeStepCount);
  // The cursor starts before the first element: the first TimeStep raises m_timeStep from -1 to 0.
  m_classIndex = -1;
  m_timeStep = -1;
  m_pClass = nullptr;
  m_pParticle = nullptr;

  static const struct {
    const char* path;
    int id;
  } header[] = {{"ClassID", 1},  {"Name", 2},        {"NrVariables", 3}, {"var/code", 4},
                {"var/Name", 5}, {"var/QTYType", 6}, {"var/QTYUnit", 7}};
  for (const auto& h : header)
    reader.SubscribeToNodeValue(CString("//norhavendata/DataAttributes/ParticleClassDefinition/") + h.path,
                                h.id);
  reader.SubscribeToNodeValue("//norhavendata/DataAttributes/TimeStepSeconds", 8);
  reader.SubscribeToNodeValue("//norhavendata/DataAttributes/StartTime", 9);
  reader.SubscribeToNodeValue("//norhavendata/DataAttributes/ExpectedEndTime", 10);
  reader.SubscribeToNodeValue("//norhavendata/DataAttributes/Projection", 11);
  // Ends the header pass before the bulk of the file, so the time steps are not walked through
  // just to read the definitions.
  reader.TerminateAtEndNode("//norhavendata/DataAttributes");

  int result = 0;
  m_pActiveReader = &reader;
  reader.Load(file);
  m_pActiveReader = nullptr;
  // A header that left out a variable count or a coordinate item (an empty
  // element is never reported) is refused as a wrong one would be.
  if (!m_failed && m_pClasses) {
    for (const CTqParticleClass* c : *m_pClasses) {
      // This test comes first because the items of variables 0 and 1 are read right after it.
      if (c->GetVariableCount() < 3) {
        Refuse(CAccessException(CString(kTooFewVariables)));
        break;
      }
      const long x = c->GetVariable(0)->GetQtyItem(), y = c->GetVariable(1)->GetQtyItem();
      if ((x != 100183 && x != 100157) || (y != 100183 && y != 100157)) {
        Refuse(CAccessException(XYItemMessage()));
        break;
      }
    }
  }
  if (!m_failed) {
    // A second reader is used because the first one carries the header subscriptions and the stop
    // at the end of DataAttributes. It is held in a member so that OnNodeNotify can stop it when
    // the host cancels.
    m_pDataReader = new CTqXMLReader(this);
    m_pDataReader->SubscribeToNodeNotification("//norhavendata/TimeStep", 12);
    // Attribute ids arrive in OnAttributeNotify and are separate from the node ids, so 1 and 2 do
    // not clash with ClassID and Name. The class and particle attributes set the cursor that the
    // value callbacks (13 for child elements, 14 for CDATA) rely on.
    m_pDataReader->SubscribeToAttributeNotification("//norhavendata/TimeStep/ParticleClass", "id", 1);
    m_pDataReader->SubscribeToAttributeNotification("//norhavendata/TimeStep/ParticleClass/Particle", "Nr",
                                                    2);
    m_pDataReader->SubscribeToNodeValue("//norhavendata/TimeStep/ParticleClass/Particle/*", 13);
    m_pDataReader->SubscribeToNodeCData("//norhavendata/TimeStep/ParticleClass/Particle", 14);
    m_pActiveReader = m_pDataReader;
    result = m_pDataReader->Load(file);
    m_pActiveReader = nullptr;
    delete m_pDataReader;
    m_pDataReader = nullptr;
  }
  if (m_failed) {
    MessageBoxA(nullptr, m_error, nullptr, MB_ICONERROR);
    result = 0;
  }
  // A cancelled read gives 0 whatever Load returned, and without a message box, since cancelling
  // is not a refusal.
  if (m_cancelled) result = 0;
  stop();
  return result;
}

// The class the header pass is filling, or null before the first ClassID. The data pass uses
// m_pClass instead.
CTqParticleClass* CTqParticleXMLStorage::CurrentClass() const {
  if (!m_pClasses || m_classIndex < 0 || static_cast<size_t>(m_classIndex) >= m_pClasses->size())
    return nullptr;
  return (*m_pClasses)[static_cast<size_t>(m_classIndex)];
}

void CTqParticleXMLStorage::OnNodeCount(int id, CTqXMLNode*) {
  if (id != 1) return;
  ++m_timeStepCount;
  Progress("Counted %d time steps in file...", m_timeStepCount);
}

// Serves two passes: id 13 is a value of the data pass, the other ids are header elements.
// Anything thrown here is caught and handed to Refuse, so it does not travel through the reader.
void CTqParticleXMLStorage::OnNodeValue(int id, CTqXMLNode* node) {
  if (m_failed) return;
  try {
    if (id == 13) {
      if (!m_pClass || !m_pParticle) return;
      const int variable = m_pClass->VariableNameToIndex(node->GetLocalName());
      // An element whose name matches no variable of the class is skipped, not refused.
      if (variable < 0) return;
      StoreValue(variable, NodeToDouble(node));
      return;
    }
    const char* text = node->GetText();
    CTqParticleClass* current = CurrentClass();
    // Looked up before the switch, so it is the variable opened by the latest code element. It is
    // null before the first code and for codes beyond the declared count, and then the name, item
    // and unit are ignored.
    CTqParticleVariable* variable =
        current && m_variableIndex >= 0 && m_variableIndex < current->GetVariableCount()
            ? current->GetVariable(m_variableIndex)
            : nullptr;
    switch (id) {
      case 1: {
        if (!m_pClasses) return;
        // Frees the new class if one of the setters throws before the list takes it over.
        std::unique_ptr<CTqParticleClass> added(new CTqParticleClass(this));
        added->SetTimeStepCount(m_timeStepCount);
        added->SetClassID(static_cast<int>(std::strtol(text, nullptr, 10)));
        m_pClasses->push_back(added.release());
        // Taken from the list's size because the list belongs to the caller and may already hold
        // classes.
        m_classIndex = static_cast<int>(m_pClasses->size()) - 1;
        m_variableIndex = -1;
        break;
      }
      case 2:
        if (current) current->SetName(node->GetText());
        break;
      case 3: {
        if (!current) return;
        const long n = std::strtol(text, nullptr, 10);
        // A text that is not a number reads as 0 and is refused here too.
        if (n < 3) throw CAccessException(CString(kTooFewVariables));
        if (n > kMaxVariables) {
          CString message;
          message.Format("A particle class may hold at most %d variables.", kMaxVariables);
          throw CAccessException(message);
        }
        current->SetVariableCount(static_cast<int>(n));
        break;
      }
      case 4:
        if (!current) return;
        // The code element opens a variable, so it has to come before that variable's name, item
        // and unit. With three variables declared, a fourth code moves the index to 3, which
        // selects nothing, and its details are dropped.
        ++m_variableIndex;
        if (m_variableIndex < current->GetVariableCount()) {
          current->GetVariable(m_variableIndex)->SetText(CTqParticleVariable::E_TEXT_CODE, node->GetText());
          current->GetVariable(m_variableIndex)->SetText(CTqParticleVariable::E_TEXT_ITEM, node->GetText());
        }
        break;
      case 5:
        if (variable) variable->SetText(CTqParticleVariable::E_TEXT_NAME, node->GetText());
        break;
      case 6: {
        if (!variable) return;
        int item = 999;
        qtyGetItemTypeKeyFromIdent(text, &item);
        // Only indexes 0 and 1, the coordinates, are restricted. An item name that leaves the
        // start value 999 unchanged is refused for them as well.
        if (m_variableIndex <= 1 && item != 100183 && item != 100157) throw CAccessException(XYItemMessage());
        variable->SetQtyItem(item);
        break;
      }
      case 7: {
        if (!variable) return;
        int unit = 0;
        const int found = qtyGetUnitTagFromIdent(text, &unit);
        variable->SetQtyUnit(unit);
        // A converter is made only when the unit was recognised and conversion was switched on, so
        // SetUBGConversion has to be called before ReadData to have an effect.
        if (found && m_unitConversion) variable->CreateUnitConverter();
        break;
      }
      case 8:
        m_timeStepSize = NodeToDouble(node);
        break;
      case 9:
        m_startTime.ParseDateTime(text, 0, 1024);
        break;
      case 11:
        m_projection = node->GetText();
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    Refuse(e);
  }
}

// Puts one value at the cursor position. Both callers make sure that m_pClass and m_pParticle are
// set and that the variable index lies within the class.
void CTqParticleXMLStorage::StoreValue(int variable, double value) {
  // Drops values that come before the first TimeStep or beyond the number counted in the first
  // pass, which sized the classes.
  if (m_timeStep < 0 || m_timeStep >= m_timeStepCount) return;
  const CTqParticleVariable* v = m_pClass->GetVariable(variable);
  // A missing value (written as the delete value) stays missing: converted to
  // another unit it would become a real value near zero.
  const bool missing = value == CTqParticle::GetDeleteValue();
  // Converted before it is stored and scanned, so the array and the variable's range are in the
  // same unit.
  if (!missing) v->Convert(value);
  // Find is const for the sake of the readers. The map itself is not const here, so writing
  // through the result is allowed.
  SParticleValues* values =
      const_cast<SParticleValues*>(Find(m_pClass->GetClassID(), m_pParticle->GetParticleID()));
  if (!values || variable >= values->variables || m_timeStep >= values->timeSteps) return;
  values->At(m_timeStep, variable) = value;
  // A value that is not a number is kept but gives no range: the first one
  // would stay the minimum and maximum, every comparison with it failing.
  if (!missing && !std::isnan(value)) m_pClass->GetVariable(variable)->ScanMinMax(value);
}

void CTqParticleXMLStorage::OnNodeCData(int id, CTqXMLNode* node) {
  if (id != 14 || m_failed || !m_pClass || !m_pParticle) return;
  try {
    const char* p = node->GetText();
    int i = 0;
    while (*p) {
      while (*p && (IsBlank(*p) || *p == ',')) ++p;
      if (!*p) break;
      const char* start = p;
      while (*p && !IsBlank(*p) && *p != ',') ++p;
      // Checked before the value is stored, because StoreValue fetches the variable by this index.
      // With three variables, a fourth entry ends the reading.
      if (i >= m_pClass->GetVariableCount())
        throw CTqXMLExceptionCDATA(m_timeStep, m_pParticle->GetParticleID());
      StoreValue(i, TqStrtodC(std::string(start, p).c_str(), nullptr));
      ++i;
    }
  } catch (const std::exception& e) {
    Refuse(e);
  }
}

void CTqParticleXMLStorage::OnNodeNotify(int id, CTqXMLNode*) {
  if (id != 12 || !m_pClasses || m_failed) return;
  ++m_timeStep;
  // A new time step has no class or particle yet. Without this reset, values ahead of the first
  // ParticleClass would go to the last particle of the step before.
  m_pClass = nullptr;
  m_pParticle = nullptr;
  if (!m_pSocket) return;
  Progress("Reading time step %d from file...", m_timeStep);
  // A zero from the host means cancel. The flag is needed besides the stop because ReadData turns
  // it into the result 0.
  if (!m_pSocket->Iterate(m_timeStep)) {
    m_pSocket->NotifyStop();
    m_cancelled = true;
    if (m_pDataReader) m_pDataReader->ForceTerminate();
  }
}

// The class id has to arrive before the particle number, which is looked up in that class. If
// either selects nothing, the values that follow are skipped.
void CTqParticleXMLStorage::OnAttributeNotify(int id, CTqXMLNode*, CTqXMLAttribute* attribute) {
  if (m_failed || !m_pClasses) return;
  try {
    const long value = std::strtol(attribute->GetValue(), nullptr, 10);
    if (id == 1) {
      // The id counts the classes in the order the header defines them,
      // whatever ClassID each was given; an id outside them selects none.
      m_pParticle = nullptr;
      m_pClass = value >= 1 && static_cast<size_t>(value) <= m_pClasses->size()
                     ? (*m_pClasses)[static_cast<size_t>(value - 1)]
                     : nullptr;
    } else if (id == 2) {
      m_pParticle = m_pClass ? m_pClass->FindParticle(static_cast<int>(value)) : nullptr;
    }
  } catch (const std::exception& e) {
    Refuse(e);
  }
}

// Uses find and not the index operator, so asking for an unknown id adds no empty entry to the
// maps.
const CTqParticleXMLStorage::SParticleValues* CTqParticleXMLStorage::Find(int classId, int particleId) const {
  const auto c = m_values.find(classId);
  if (c == m_values.end()) return nullptr;
  const auto p = c->second.find(particleId);
  return p == c->second.end() ? nullptr : &p->second;
}

// Ids start at 1, and a smaller one throws before anything is added. Allocating the same particle
// again replaces its sizes and overwrites its values with the fill.
void CTqParticleXMLStorage::AllocateData(int classId, int particleId, int timeSteps, int variables,
                                         double fill) {
  if (classId < 1) throw CAccessException(classId);
  if (particleId < 1) throw CAccessException(particleId);
  SParticleValues& values = m_values[classId][particleId];
  values.timeSteps = timeSteps > 0 ? timeSteps : 0;
  values.variables = variables > 0 ? variables : 0;
  // The cast makes the product a size_t, so large counts do not overflow an int. Ten steps of
  // three variables give 30 values, with variable 2 at step 3 found at 2 * 10 + 3 = 23.
  values.values.assign(static_cast<size_t>(values.timeSteps) * values.variables, fill);
}

// Gives access to the stored value itself, so coordinates come back unprojected, unlike in the
// const version.
double& CTqParticleXMLStorage::operator()(int classId, int particleId, int timeStep, int variable) {
  static double scratch;
  SParticleValues* values = const_cast<SParticleValues*>(Find(classId, particleId));
  // The exception carries the id that was not found: the particle's when the class is known,
  // otherwise the class's.
  if (!values) throw CAccessException(m_values.count(classId) ? particleId : classId);
  if (timeStep < 0 || timeStep >= values->timeSteps || variable < 0 || variable >= values->variables) {
    // Outside the ranges the caller gets a shared stand-by variable, so a write there does not
    // touch the particle's values. It is set to the delete value on each such call, which removes
    // what an earlier caller wrote.
    scratch = CTqParticle::GetDeleteValue();
    return scratch;
  }
  return values->At(timeStep, variable);
}

double CTqParticleXMLStorage::operator()(int classId, int particleId, int timeStep, int variable) const {
  const SParticleValues* values = Find(classId, particleId);
  if (!values) throw CAccessException(m_values.count(classId) ? particleId : classId);
  const double none = CTqParticle::GetDeleteValue();
  if (timeStep < 0 || timeStep >= values->timeSteps || variable < 0 || variable >= values->variables)
    return none;
  // Variables from index 2 on are returned as stored. Only x and y depend on the projection.
  if (variable > 1) return values->At(timeStep, variable);
  if (values->variables < 2) return none;
  double x = values->At(timeStep, 0), y = values->At(timeStep, 1);
  // Both coordinates are converted even when one is wanted, since each result may depend on both
  // inputs. A pair with a missing half is not converted, because the delete value is no position.
  if (x != none && y != none && m_pXYConverter) m_pXYConverter->Convert(x, y);
  return variable == 0 ? x : y;
}

// Unlike the operators, this answers an unknown particle with false instead of an exception. An
// unknown particle, a step out of range or fewer than two variables sets both outputs to the
// delete value.
bool CTqParticleXMLStorage::GetCoordinates(int classId, int particleId, int timeStep, double& x,
                                           double& y) const {
  const SParticleValues* values = Find(classId, particleId);
  const double none = CTqParticle::GetDeleteValue();
  if (!values || timeStep < 0 || timeStep >= values->timeSteps || values->variables < 2) {
    x = y = none;
    return false;
  }
  x = values->At(timeStep, 0);
  y = values->At(timeStep, 1);
  // When one half is missing, the outputs keep the stored, unprojected values, so they are no
  // usable position unless the result is true.
  if (x == none || y == none) return false;
  if (m_pXYConverter) m_pXYConverter->Convert(x, y);
  return true;
}
