#include "TrackXMLReader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "NameEscapes.h"
#include "platform/core/TqNumericLocale.h"
#include "suite/qty/qty.h"
#include "trk/trkCore/Track.h"

namespace TRK {

namespace {

const char kSource[] = "TrackXMLReader";
// What the writer puts where the units library has no identifier.
const char kNoIdentifier[] = "...............................................";
// Timestep slots made when the header ends; more follow as timesteps come,
// so memory follows the timesteps the file holds, not the count it announces.
const size_t kInitialSlots = 64;

[[noreturn]] void Fail(const char* message, int line, const char* function) {
  throw CXMLFormatException(message, kSource, line, function);
}

// The value of the named attribute, or an empty text when it is missing.
const std::string& Attribute(const CEventXMLReader::AttributeList& attributes, const char* name) {
  static const std::string none;
  for (const auto& attribute : attributes)
    if (attribute.first == name) return attribute.second;
  return none;
}

}  // namespace

CTrackXMLReader::CTrackXMLReader()
    : m_Callback(nullptr),
      m_pTrack(nullptr),
      m_pCurrentClass(nullptr),
      m_ExpectedCount(0),
      m_CurrentIndex(0),
      m_CurrentTimestepValue(0),
      m_ParticleNumber(0),
      m_ParticleSource(0),
      m_StoredCount(0),
      m_ValuesRead(0),
      m_ValuePending(false),
      m_Slots(0),
      m_TimestepRepeated(false),
      m_NameEscaped(false) {}

CTrack& CTrackXMLReader::_Track() {
  if (!m_pTrack)
    throw trkException("no track to read into", kSource, __LINE__, "TRK::CTrackXMLReader::_Track");
  return *m_pTrack;
}

void CTrackXMLReader::Read(std::istream& input, CTrack& track, ProgressCallback callback) {
  m_Callback = callback;
  m_pTrack = &track;
  m_pCurrentClass = nullptr;
  m_ExpectedCount = 0;
  m_CurrentIndex = 0;
  m_CurrentTimestepValue = 0;
  m_Slots = 0;
  m_ValuePending = false;
  m_TimestepRepeated = false;
  m_LastRowStep.clear();
  RegisterHeaderCallbacks();
  RegisterDataCallbacks();
  Parse(input);
}

void CTrackXMLReader::_RegisterName(int id, std::function<void(std::string)> set) {
  RegisterStartCallback(id, [this](const AttributeList& attributes) {
    m_NameEscaped = Attribute(attributes, kEscapedAttribute) == "1";
  });
  RegisterTextCallback(
      id, [this, set](const std::string& text) { set(m_NameEscaped ? UnescapeName(text) : text); });
}

void CTrackXMLReader::RegisterHeaderCallbacks() {
  RegisterTextCallback(E_TIMESTEP_SECONDS, [this](const std::string& text) {
    _Track().m_TimestepLength = TryStringToDouble_(text, "Cannot read timestep length");
    _Track().m_Modified = true;
  });
  _RegisterName(E_ENGINE, [this](std::string text) {
    _Track().m_EngineName = std::move(text);
    _Track().m_Modified = true;
  });
  RegisterTextCallback(E_START_TIME, [this](const std::string& text) {
    _Track().m_StartTime = TryStringToDateTime_(text, "Cannot read start time");
    _Track().m_Modified = true;
  });
  RegisterTextCallback(E_EXPECTED_END_TIME, [this](const std::string& text) { _SetExpectedEndTime(text); });
  _RegisterName(E_PROJECTION, [this](std::string text) {
    _Track().m_Projection = std::move(text);
    _Track().m_Modified = true;
  });
  RegisterStartCallback(E_CLASS_DEFINITION, [this](const AttributeList&) {
    // Each class read counts one class added, whatever number it holds until
    // its ClassID comes: a class added after the read takes the next number
    // no class holds from the count read, as in a track of the database.
    const uint64_t counter = _Track().m_ClassCounter;
    CParticleClass& cls = _Track().AddParticleClass(nullptr);
    _Track().m_ClassCounter = counter + 1;
    cls.m_Description.clear();
    m_pCurrentClass = &cls;
  });
  RegisterEndCallback(E_CLASS_DEFINITION, [this]() { _EndClassDefinition(); });
  RegisterTextCallback(E_CLASS_ID, [this](const std::string& text) {
    const uint64_t number = TryStringToSizeT_(text, "Cannot read particle class ID");
    if (m_pCurrentClass) m_pCurrentClass->m_Number = static_cast<unsigned>(number);
  });
  _RegisterName(E_CLASS_NAME, [this](std::string text) {
    if (m_pCurrentClass) m_pCurrentClass->m_Name = std::move(text);
  });
  RegisterStartCallback(E_VAR, [this](const AttributeList&) {
    m_CurrentVariable = CClassVariable();
    m_CurrentVariable.m_Code.clear();
    m_CurrentVariable.m_Description.clear();
    m_CurrentVariable.m_QtyItem = 999;
    m_CurrentVariable.m_QtyUnit = 0;
    m_CurrentVariable.m_Conversion = CClassVariable::E_CONVERSION_NONE;
    m_CurrentVariable.m_DeleteValue = kTrkDeleteValue;
  });
  _RegisterName(E_VAR_CODE, [this](std::string text) { m_CurrentVariable.m_Code = std::move(text); });
  _RegisterName(E_VAR_NAME, [this](std::string text) { m_CurrentVariable.m_Description = std::move(text); });
  // The writer's placeholder stands for "no identifier": the variable keeps
  // "no item" and "no unit".
  RegisterTextCallback(E_QTY_TYPE, [this](const std::string& text) {
    if (text != kNoIdentifier && !qtyGetItemTypeKeyFromIdent(text.c_str(), &m_CurrentVariable.m_QtyItem))
      Fail("Cannot read variable QTY item", __LINE__, "TRK::CTrackXMLReader::TryStringToQTYItem_");
  });
  RegisterTextCallback(E_QTY_UNIT, [this](const std::string& text) {
    if (text != kNoIdentifier && !qtyGetUnitTagFromIdent(text.c_str(), &m_CurrentVariable.m_QtyUnit))
      Fail("Cannot read variable QTY Unit", __LINE__, "TRK::CTrackXMLReader::TryStringToQTYUnit_");
  });
  RegisterEndCallback(E_VAR, [this]() {
    if (!m_pCurrentClass) return;
    CClassVariableList& variables = m_pCurrentClass->m_Variables;
    CClassVariable variable = m_CurrentVariable;
    variable.m_StorageColumn = static_cast<int64_t>(variables.m_StoredCount);
    variables.AppendVariable(variable);  // a repeated code is dropped
  });
  RegisterEndCallback(E_DATA_ATTRIBUTES, [this]() { _EndDataAttributes(); });
}

void CTrackXMLReader::RegisterDataCallbacks() {
  RegisterStartCallback(E_TIMESTEP, [this](const AttributeList& attributes) {
    m_CurrentTimestepValue = TryStringToSizeT_(Attribute(attributes, "nr"), "Cannot read timestep number");
  });
  RegisterTextCallback(E_DATE_TIME, [this](const std::string& text) { _AddTimestep(text); });
  RegisterStartCallback(E_PARTICLE_CLASS, [this](const AttributeList& attributes) {
    CheckValidTID_();
    SetCurrentClass_(TryStringToSizeT_(Attribute(attributes, "id"), "Cannot read particle class ID"));
  });
  RegisterStartCallback(E_PARTICLE, [this](const AttributeList& attributes) { _StartParticle(attributes); });
  RegisterCDataCallback(E_PARTICLE, [this](const std::string& text) { AddValueList(text); });
  RegisterStartCallback(E_PARTICLE_CHILD,
                        [this](const AttributeList& attributes) { _StartParticleChild(attributes); });
  RegisterTextCallback(E_PARTICLE_CHILD, [this](const std::string& text) {
    if (!m_ValuePending) return;  // text of a Source element
    m_ValuePending = false;
    AddValue(text);
  });
  RegisterEndCallback(E_PARTICLE_CHILD, [this]() { _EndParticleChild(); });
  RegisterEndCallback(E_PARTICLE, [this]() { _EndParticle(); });
  RegisterEndCallback(E_TIMESTEP, [this]() { NotifyCallback_(); });
}

double CTrackXMLReader::TryStringToDouble_(const std::string& text, const char* message) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = TqStrtodC(begin, &end);
  // A value too small for a normal double but not zero is kept.
  const bool outOfRange = errno == ERANGE && (value == 0.0 || std::isinf(value));
  if (end == begin || outOfRange) Fail(message, __LINE__, "TRK::CTrackXMLReader::TryStringToDouble_");
  return value;
}

uint64_t CTrackXMLReader::TryStringToSizeT_(const std::string& text, const char* message) {
  static const char kFunction[] = "TRK::CTrackXMLReader::TryStringToSizeT_";
  const char* begin = text.c_str();
  const char* p = begin;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(begin, &end, 10);
  if (end == begin || errno == ERANGE) Fail(message, __LINE__, kFunction);
  const unsigned long long magnitude = negative ? 0ull - value : value;
  if (magnitude > 0xFFFFFFFFull) Fail(message, __LINE__, kFunction);
  return value & 0xFFFFFFFFull;
}

tq::CDateTime CTrackXMLReader::TryStringToDateTime_(const std::string& text, const char* message) {
  tq::CDateTime time;
  try {
    time = TextToDateTime(text);
  } catch (const std::exception&) {
    Fail(message, __LINE__, "TRK::CTrackXMLReader::TryStringToDateTime_");
  }
  // A date the date-time type cannot hold would be written back as
  // "Invalid Date": refused here, saying why.
  const std::string problem = DateTimeProblem(time, text);
  if (!problem.empty())
    throw CXMLFormatException(std::string(message) + ": " + problem, kSource, __LINE__,
                              "TRK::CTrackXMLReader::TryStringToDateTime_");
  return time;
}

void CTrackXMLReader::_SetExpectedEndTime(const std::string& text) {
  CTrack& track = _Track();
  const tq::CDateTime end = TryStringToDateTime_(text, "Cannot read expected end time");
  if (end < track.m_StartTime)
    Fail("End time cannot be before start time", __LINE__,
         "TRK::CTrackXMLReader::CheckEndTimeIsNotBeforeStartTime_");
  if (!(track.m_TimestepLength > 0.0))
    Fail("Timestep must be positive", __LINE__, "TRK::CTrackXMLReader::CheckTimestepLengthIsPositive_");
  // The span in whole milliseconds: a date-time is a real number of days, and
  // its seconds come back a hair off.
  const double seconds = std::round((end - track.m_StartTime).GetTotalMilliSeconds()) / 1000.0;
  const double count = std::round(seconds / track.m_TimestepLength) + 1.0;
  // The count is stored as a 32-bit int.
  if (!(count <= static_cast<double>(INT_MAX)))
    Fail("Expected timestep count out of range", __LINE__, "TRK::CTrackXMLReader::_SetExpectedEndTime");
  track.m_ExpectedTimestepCount = static_cast<int>(count);
  track.m_Modified = true;
}

void CTrackXMLReader::_EndDataAttributes() {
  CTrack& track = _Track();
  const int expected = std::max(track.m_ExpectedTimestepCount, 0);
  // Prepared for the first few timesteps only; the count stays as announced.
  const size_t initial = std::min(static_cast<size_t>(expected), kInitialSlots);
  track.m_ExpectedTimestepCount = static_cast<int>(initial);
  try {
    track.PrepareDataAccess();
  } catch (...) {
    track.m_ExpectedTimestepCount = expected;
    throw;
  }
  track.m_ExpectedTimestepCount = expected;
  m_ExpectedCount = static_cast<uint64_t>(expected);
  m_Slots = initial;
}

// A class number names one class: every call by number must reach the class
// whose variables the caller counted. A class without ClassID takes the next
// number, which a ClassID before it may hold as well.
void CTrackXMLReader::_EndClassDefinition() {
  if (!m_pCurrentClass) return;
  for (const CTrack::SClassEntry& entry : _Track().m_Classes)
    if (entry.pClass && entry.pClass != m_pCurrentClass &&
        entry.pClass->m_Number == m_pCurrentClass->m_Number)
      Fail(("Particle class ID " + std::to_string(m_pCurrentClass->m_Number) + " defined twice").c_str(),
           __LINE__, "TRK::CTrackXMLReader::_EndClassDefinition");
}

void CTrackXMLReader::_EnsureSlots(size_t index) {
  if (index < m_Slots) return;
  const size_t limit = std::max(static_cast<size_t>(m_ExpectedCount), index + 1);
  const size_t size = std::min(std::max(index + 1, 2 * m_Slots), limit);
  for (CTrack::SClassEntry& entry : _Track().m_Classes)
    if (entry.pClass) entry.pClass->m_TimestepData.SetTimestepCount(size);
  m_Slots = size;
}

void CTrackXMLReader::_AddTimestep(const std::string& text) {
  tq::CDateTime time = TryStringToDateTime_(text, "Cannot read timestep's date-time");
  const size_t before = _Track().CountTimesteps();
  m_CurrentIndex = _Track().AddTimestep(time, m_CurrentTimestepValue);
  m_TimestepRepeated = m_CurrentIndex < before;
  _EnsureSlots(static_cast<size_t>(m_CurrentIndex));
}

void CTrackXMLReader::CheckValidTID_() {
  if (m_CurrentIndex >= m_ExpectedCount)
    Fail("Invalid timestep index (TID)", __LINE__, "TRK::CTrackXMLReader::CheckValidTID_");
}

void CTrackXMLReader::SetCurrentClass_(uint64_t number) {
  for (const CTrack::SClassEntry& entry : _Track().m_Classes)
    if (entry.pClass && entry.pClass->m_Number == number) {
      m_pCurrentClass = entry.pClass;
      return;
    }
  Fail("Undefined class id", __LINE__, "TRK::CTrackXMLReader::SetCurrentClass_");
}

void CTrackXMLReader::_StartParticle(const AttributeList& attributes) {
  m_ParticleNumber = TryStringToSizeT_(Attribute(attributes, "Nr"), "Cannot read particle number");
  m_ParticleSource = 0;
  m_ValuesRead = 0;
  m_ValuePending = false;
  m_StoredCount = m_pCurrentClass ? m_pCurrentClass->m_Variables.m_StoredCount : 0;
  m_Values.clear();
  // Never shorter than the rows the class stores, which are copied from it;
  // a class without variables still takes a row for each particle present.
  if (m_pCurrentClass)
    m_Values.assign(std::max<size_t>({m_StoredCount, m_pCurrentClass->m_TimestepData.m_Blocksize, 1}),
                    kTrkDeleteValue);
}

void CTrackXMLReader::_StartParticleChild(const AttributeList& attributes) {
  // The source element carries an ID; any other element holds a value.
  for (const auto& attribute : attributes)
    if (CurrentElementName() == "Source" && attribute.first == "ID") {
      m_ParticleSource = static_cast<int>(
          static_cast<uint32_t>(TryStringToSizeT_(attribute.second, "Cannot read particle source")));
      m_ValuePending = false;
      return;
    }
  m_ValuePending = true;
}

void CTrackXMLReader::_EndParticleChild() {
  if (!m_ValuePending) return;
  // An empty value element holds its place: the variable keeps the delete value.
  m_ValuePending = false;
  CheckValidVariableIdx_();
  ++m_ValuesRead;
}

void CTrackXMLReader::_EndParticle() {
  if (!m_pCurrentClass) return;
  const uint64_t pid = m_pCurrentClass->m_Particles.Insert(m_ParticleNumber, m_ParticleSource);
  // A particle listed again at a timestep takes its later values, as a
  // merge or a database write of the timestep keeps them: one row each.
  const size_t index = static_cast<size_t>(m_CurrentIndex);
  std::vector<uint64_t>& last = m_LastRowStep[m_pCurrentClass];
  if (last.size() <= pid) last.resize(pid + 1, 0);
  const bool repeated = m_TimestepRepeated || last[pid] == index + 1;
  last[pid] = index + 1;
  if (!repeated || !m_pCurrentClass->OverwriteTimestepValues(index, pid, m_Values.data(),
                                                             static_cast<size_t>(m_StoredCount)))
    m_pCurrentClass->SetTimestepValues(index, pid, m_Values.data());
  m_Values.clear();
}

void CTrackXMLReader::CheckValidVariableIdx_() {
  if (m_ValuesRead >= m_StoredCount)
    Fail("Data exceeds number of defined variables", __LINE__,
         "TRK::CTrackXMLReader::CheckValidVariableIdx_");
}

void CTrackXMLReader::AddValue(const std::string& text) {
  CheckValidVariableIdx_();
  m_Values[static_cast<size_t>(m_ValuesRead)] = TryStringToDouble_(text, "Cannot read data value");
  ++m_ValuesRead;
}

void CTrackXMLReader::AddValueList(const std::string& text) {
  if (text.empty()) return;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    AddValue(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

void CTrackXMLReader::NotifyCallback_() {
  if (!m_Callback) return;
  const double permille = m_ExpectedCount ? static_cast<double>(m_CurrentIndex + 1) * 1000.0 /
                                                static_cast<double>(m_ExpectedCount)
                                          : 1000.0;
  bool cancel = false;
  if (ReportProgress(m_Callback, static_cast<int>(std::min(permille, 1000.0)), cancel))
    throw trkException("operation cancelled", kSource, __LINE__, "TRK::CTrackXMLReader::NotifyCallback_");
}

}  // namespace TRK
