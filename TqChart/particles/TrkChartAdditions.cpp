// Members of the track core that only the chart library's copy holds.

#include "suite/TqCart/TqMapProjection.h"
#include "suite/qty/qty.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkCore/ParticleClass.h"
#include "trk/trkCore/ParticleClassHorizontalData.h"
#include "trk/trkCore/Track.h"
#include "trk/trkCore/XYProjectionConverter.h"
#include "trk/trkFileDriver/IFileDriver.h"

namespace TRK {

namespace {

constexpr double kMissing = -1e-35;

// The stored value, or null for a position the track does not hold. Reading
// a timestep may load it on demand through the track's driver: a read that
// fails throws its error (trkFileInUse when the file stayed busy) and leaves
// the timestep unread, never a missing value for a value the file holds.
double* FindValue(const CTrack& track, int classNo, int particleNo, int timestep, int variable) {
  if (classNo < 1 || static_cast<size_t>(classNo) > track.m_Classes.size()) return nullptr;
  if (timestep < 0 || static_cast<size_t>(timestep) >= track.CountTimesteps()) return nullptr;
  CParticleClass* cls = track.m_Classes[static_cast<size_t>(classNo - 1)].pClass;
  if (!cls || variable < 0 || static_cast<size_t>(variable) >= cls->CountVariables(false)) return nullptr;
  uint64_t pid = 0;
  if (particleNo < 0 || !cls->m_Particles.FindPID(static_cast<uint64_t>(particleNo), pid)) return nullptr;
  const int64_t column = cls->GetVariable(static_cast<size_t>(variable)).m_StorageColumn;
  if (column < 0) return nullptr;
  CParticleClassVerticalData& data = cls->m_TimestepData;
  const size_t step = static_cast<size_t>(timestep);
  if (!data.IsActive(step)) {
    if (!data.CanPrepare(step)) return nullptr;
    data.Prepare(step);
  }
  CParticleClassHorizontalData& rows = data[step];
  const int64_t row = rows.FindRow(pid);
  if (row < 0 || static_cast<size_t>(row) >= rows.CountValueRows()) return nullptr;
  if (static_cast<size_t>(column) >= rows.m_ValuesPerRow) return nullptr;
  return rows.GetValueRow(static_cast<size_t>(row)) + column;
}

}  // namespace

double CTrack::GetValue(int classNo, int particleNo, int timestep, int variable) const {
  const double* value = FindValue(*this, classNo, particleNo, timestep, variable);
  return value ? *value : kMissing;
}

double& CTrack::GetValue(int classNo, int particleNo, int timestep, int variable) {
  static double scratch = kMissing;
  double* value = FindValue(*this, classNo, particleNo, timestep, variable);
  return value ? *value : scratch;
}

CTrack::CTrack(const CTrack& other)
    : m_ClassCounter(other.m_ClassCounter),
      m_Prepared(other.m_Prepared),
      m_TimestepRoom(other.m_TimestepRoom),
      m_pFileDriver(nullptr),
      m_OpenState(E_OPEN_NEW),
      m_Modified(true),
      m_EngineName(other.m_EngineName),
      m_Projection(other.m_Projection),
      m_ExpectedTimestepCount(other.m_ExpectedTimestepCount),
      m_TimestepUnit(other.m_TimestepUnit),
      m_TimestepLength(other.m_TimestepLength),
      m_StartTime(other.m_StartTime),
      m_TimestepInventory(other.m_TimestepInventory),
      m_KeyedTexts(other.m_KeyedTexts) {
  _CopyClasses(other);
}

CTrack& CTrack::operator=(const CTrack& other) {
  if (this == &other) return *this;
  m_ClassCounter = other.m_ClassCounter;
  m_Prepared = other.m_Prepared;
  m_TimestepRoom = other.m_TimestepRoom;
  m_pFileDriver = other.m_pFileDriver;
  m_OpenState = other.m_OpenState;
  m_Modified = true;
  m_EngineName = other.m_EngineName;
  m_Projection = other.m_Projection;
  m_ExpectedTimestepCount = other.m_ExpectedTimestepCount;
  m_TimestepLength = other.m_TimestepLength;
  m_TimestepUnit = other.m_TimestepUnit;
  m_StartTime = other.m_StartTime;
  m_TimestepInventory = other.m_TimestepInventory;
  m_KeyedTexts = other.m_KeyedTexts;
  for (SClassEntry& entry : m_Classes)
    if (!entry.borrowed) delete entry.pClass;
  m_Classes.clear();
  _CopyClasses(other);
  return *this;
}

// Owned classes become classes of this track: a class that still pointed at
// the source would read on demand through it after the source is gone.
void CTrack::_CopyClasses(const CTrack& other) {
  m_Classes.reserve(other.m_Classes.size());
  for (const SClassEntry& entry : other.m_Classes) {
    SClassEntry copy = entry;
    if (!entry.borrowed && entry.pClass) {
      copy.pClass = new CParticleClass(*entry.pClass);
      copy.pClass->m_pTrack = this;
    }
    m_Classes.push_back(copy);
  }
}

namespace {

// Whether the track writes its file: its steps' values go there.
bool WritesItsFile(const CTrack& track) {
  return track.m_pFileDriver && track.m_OpenState != CTrack::E_OPEN_READ;
}

// A conversion of x and y that a class made of the steps it held, made again
// on each step it reads from its file afterwards. The columns are looked up
// at each read: a variable added or removed since moves them.
class CXYReadConversion : public CReadStepChange {
 public:
  CXYReadConversion(const std::string& from, const std::string& to, int unitX, int unitY)
      : m_Converter(from.c_str(), to.c_str(), unitX, unitY, 0, 0) {}
  void Apply(const CParticleClass& cls, CParticleClassHorizontalData& rows) const override {
    const int64_t x = cls.m_Variables.FindVariable("x");
    const int64_t y = cls.m_Variables.FindVariable("y");
    if (x < 0 || y < 0) return;
    const int64_t columnX = cls.m_Variables[static_cast<size_t>(x)].m_StorageColumn;
    const int64_t columnY = cls.m_Variables[static_cast<size_t>(y)].m_StorageColumn;
    if (columnX < 0 || columnY < 0) return;
    m_Converter.m_ColumnX = static_cast<uint64_t>(columnX);
    m_Converter.m_ColumnY = static_cast<uint64_t>(columnY);
    rows.ConvertXY(m_Converter);
  }

 private:
  mutable CXYProjectionConverter m_Converter;
};

}  // namespace

void CTrack::ChangeProjection(const std::string& projection) {
  if (!AllClassesHaveXYCoord()) return;
  if (WritesItsFile(*this)) {
    // The file takes the track's values in the projection its header states:
    // every step it holds is converted and written again by the next save, so
    // each must be in memory, and the writer must take the change. A step the
    // track let go of after writing it is in the file alone: refused before
    // anything changes.
    const bool onDemand =
        (m_OpenState & E_OPEN_READ) != 0 && m_pFileDriver->GetReadMode() == IFileDriver::E_READ_ON_DEMAND;
    const size_t steps = CountTimesteps();
    for (const SClassEntry& entry : m_Classes) {
      const std::vector<CParticleClassVerticalData::SSlot>& slots = entry.pClass->m_TimestepData.m_Slots;
      for (size_t t = 0; t < steps && t < slots.size(); ++t)
        if (slots[t].state == CParticleClassVerticalData::E_SLOT_CLOSED ||
            slots[t].state == CParticleClassVerticalData::E_SLOT_RELEASED)
          throw trkException("the file holds time steps let go of: their coordinates cannot be converted",
                             __FILE_NAME__, __LINE__, "TRK::CTrack::ChangeProjection");
    }
    // Read on demand, a step let go of is read again and held until saved.
    for (const SClassEntry& entry : m_Classes) {
      CParticleClassVerticalData& data = entry.pClass->m_TimestepData;
      for (size_t t = 0; onDemand && t < steps && t < data.m_Slots.size(); ++t) {
        if (data.m_Slots[t].state != CParticleClassVerticalData::E_SLOT_EMPTY) continue;
        data.Prepare(t);
        data[t].m_AsRead = false;
      }
    }
    for (size_t t = 0; t < steps; ++t)
      m_pFileDriver->UpdateTimestepData(t, m_TimestepInventory.GetTime(t), m_TimestepInventory.GetValue(t),
                                        nullptr);
    m_Modified = true;
  }
  for (SClassEntry& entry : m_Classes) entry.pClass->ChangeProjection(m_Projection, projection);
  m_Projection = projection;
}

void CParticleClass::ChangeProjection(const std::string& from, const std::string& to) {
  const int64_t x = m_Variables.FindVariable("x");
  const int64_t y = m_Variables.FindVariable("y");
  if (x < 0 || y < 0) return;
  const CClassVariable& vx = m_Variables[static_cast<size_t>(x)];
  const CClassVariable& vy = m_Variables[static_cast<size_t>(y)];
  // A coordinate that is not stored has no column to convert.
  if (vx.m_StorageColumn >= 0 && vy.m_StorageColumn >= 0) {
    const CXYProjectionConverter converter(from.c_str(), to.c_str(), vx.m_QtyUnit, vy.m_QtyUnit,
                                           static_cast<uint64_t>(vx.m_StorageColumn),
                                           static_cast<uint64_t>(vy.m_StorageColumn));
    m_TimestepData.ConvertXY(converter);
    if (m_pTrack && WritesItsFile(*m_pTrack)) {
      // Changed in memory, each step is written again by the next save.
      for (CParticleClassVerticalData::SSlot& slot : m_TimestepData.m_Slots)
        if (slot.state == CParticleClassVerticalData::E_SLOT_ACTIVE && slot.data) {
          slot.data->m_Modified = true;
          slot.data->m_AsRead = false;
        }
    } else {
      // The file keeps its values: a step read from it later is converted as
      // those in memory were, the same way.
      m_ReadChanges.push_back(std::make_shared<CXYReadConversion>(from, to, vx.m_QtyUnit, vy.m_QtyUnit));
    }
  }
  SetXYQuantities(to);
}

void CParticleClass::SetXYQuantities(const std::string& projection) {
  const bool geographical = CTqMapProjection::IsGeographical(projection.c_str());
  for (const char* code : {"x", "y"}) {
    const int64_t index = m_Variables.FindVariable(code);
    if (index < 0) continue;
    CClassVariable& variable = m_Variables[static_cast<size_t>(index)];
    variable.m_QtyItem = geographical ? 100157 : 100183;
    variable.m_QtyUnit = geographical ? 2401 : 1000;
  }
}

void CParticleClassVerticalData::ConvertXY(const CXYProjectionConverter& converter) {
  for (SSlot& slot : m_Slots)
    if (slot.state == E_SLOT_ACTIVE && slot.data) slot.data->ConvertXY(converter);
}

void CParticleClassVerticalData::Initialise() {
  if (m_Initialised)
    throw trkException("data structure already initialised", "ParticleClassVerticalData.cpp", 119,
                       "TRK::CParticleClassVerticalData::Initialise");
  m_Initialised = true;
}

void CParticleClassHorizontalData::ConvertXY(const CXYProjectionConverter& converter) {
  // Rows too short to hold both columns have no position to convert.
  if (converter.m_ColumnX >= m_ValuesPerRow || converter.m_ColumnY >= m_ValuesPerRow) return;
  for (size_t r = 0; r < m_ValueRowCount; ++r) converter.ConvertRow(GetValueRow(r));
}

void CClassVariable::ConvertValue(const double& value, double& result, bool convert) const {
  result = value;
  if (!convert) return;
  if (m_Conversion == E_CONVERSION_FROM_BASE)
    qtyConvertUnitToBase(m_QtyUnit, value, &result);
  else if (m_Conversion == E_CONVERSION_FROM_USER)
    qtyConvertFromUserUnit(0, m_QtyUnit, value, &result);
}

void CClassVariableList::ConvertRow(const double* values, double* row, bool convert) const {
  for (size_t i = 0; i < m_Variables.size(); ++i) {
    const CClassVariable& variable = m_Variables[i];
    if (variable.m_StorageColumn < 0) continue;
    variable.ConvertValue(values[i], row[variable.m_StorageColumn], convert);
  }
}

CXYProjectionConverter::CXYProjectionConverter(const char* from, const char* to, int unitX, int unitY,
                                               uint64_t columnX, uint64_t columnY)
    : CTqDatumConverter(from, to), m_UnitX(unitX), m_UnitY(unitY), m_ColumnX(columnX), m_ColumnY(columnY) {}

void CXYProjectionConverter::ConvertRow(double* row) const {
  double& x = row[m_ColumnX];
  double& y = row[m_ColumnY];
  if (x == kTrkDeleteValue || y == kTrkDeleteValue) return;
  double bx = x;
  double by = y;
  qtyConvertUnitToBase(m_UnitX, x, &bx);
  qtyConvertUnitToBase(m_UnitY, y, &by);
  Convert(bx, by);
  x = bx;
  y = by;
}

void ReleaseFileDriver(IFileDriver*& driver) {
  if (!driver) return;
  delete driver;
  driver = nullptr;
}

}  // namespace TRK
