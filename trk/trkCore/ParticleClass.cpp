/*
 * Gives access to the values of one particle class, timestep by timestep. Setting, overwriting or
 * getting a particle's values first calls Prepare on the timestep data, which makes the step's
 * block or reads it, and then works on a row of that block. A variable's storage column ties its
 * place in the variable list to a place in a row; PrepareDataAccess makes the two equal and runs
 * again whenever a prepared class gains or loses a variable. Statistics build up only while values
 * are set, per variable and, if kept, per particle.
 */
#include "trk/trkCore/ParticleClass.h"

#include <algorithm>
#include <cmath>

#include "suite/qty/qty.h"

namespace TRK {

CParticleClass::CParticleClass(CTrack* track, unsigned number, const std::string& name)
    : m_UpdateStatistics(true),
      m_KeepParticleStatistics(false),
      m_pTrack(track),
      m_Number(number),
      m_Name(name),
      m_Description("Description " + name),
      m_TimestepData(this) {}

CParticleClass::CParticleClass(const CParticleClass& other)
    : m_UpdateStatistics(other.m_UpdateStatistics),
      m_KeepParticleStatistics(other.m_KeepParticleStatistics),
      m_pTrack(other.m_pTrack),
      m_Number(other.m_Number),
      m_Name(other.m_Name),
      m_Description(other.m_Description),
      m_Variables(other.m_Variables),
      m_Particles(other.m_Particles),
      m_TimestepData(other.m_TimestepData),
      m_ReadChanges(other.m_ReadChanges) {
  // The copied timestep data still names the other class as owner, and Prepare reads from the file
  // through its owner's track, number and read changes.
  m_TimestepData.m_pOwner = this;
}

CParticleClass::~CParticleClass() = default;

CReadStepChange::~CReadStepChange() = default;

void CParticleClass::ApplyReadChanges(CParticleClassHorizontalData& rows) const {
  for (const std::shared_ptr<const CReadStepChange>& change : m_ReadChanges) change->Apply(*this, rows);
}

size_t CParticleClass::CountVariables(bool stored) const {
  return stored ? m_Variables.m_StoredCount : m_Variables.m_Variables.size();
}

namespace {
// Adds a value to statistics, skipping values that a delete value marks.
void AddValue(CSimpleStatisticsInfo<double, uint64_t>& statistics, double value, uint64_t info) {
  // Magnitudes are compared, so the mark is recognised with either sign; statistics without a
  // delete value take every value.
  if (statistics.HasDeleteValue() && std::fabs(value) <= std::fabs(statistics.m_DeleteValue)) return;
  statistics.Add(value, info);
}
}  // namespace

void CParticleClass::SetTimestepValues(size_t timestep, uint64_t pid, const double* values) {
  // Comes first because it throws for a timestep that is out of range or released, before any
  // statistics have changed.
  m_TimestepData.Prepare(timestep);
  const size_t stored = m_Variables.m_StoredCount;
  if (m_UpdateStatistics) {
    size_t i = 0;
    for (CClassVariable& variable : m_Variables.m_Variables) {
      // The values are packed, one per stored variable, so i counts stored variables only: with
      // columns 0, -1, 1 the third variable takes values[1].
      if (variable.m_StorageColumn < 0) continue;
      if (i >= stored) break;
      AddValue(variable.m_Statistics, values[i], pid);
      ++i;
    }
  }
  if (m_KeepParticleStatistics) {
    auto found = m_Particles.m_PIDs.find(pid);
    // A particle missing from the index map still gets its row below, just no statistics of its
    // own.
    if (found != m_Particles.m_PIDs.end()) {
      auto& statistics = m_Particles.m_Records[found->second].statistics;
      if (statistics.size() < stored) statistics.resize(stored);
      // The info kept here is the timestep, where the variable's own statistics keep the particle
      // id.
      for (size_t i = 0; i < stored; ++i) AddValue(statistics[i], values[i], timestep);
    }
  }
  // Last: values may be a row of this timestep's block, which moves as it grows.
  m_TimestepData[timestep].SetValues(pid, values);
}

bool CParticleClass::OverwriteTimestepValues(size_t timestep, uint64_t pid, const double* values,
                                             size_t count) {
  m_TimestepData.Prepare(timestep);
  CParticleClassHorizontalData& data = m_TimestepData[timestep];
  const int64_t row = data.FindRow(pid);
  if (row < 0) return false;
  double* out = data.GetValueRow(static_cast<size_t>(row));
  // The smallest of the three bounds keeps the copy inside both arrays: count 5, 3 stored
  // variables and rows of 4 copy 3 values.
  const size_t n = std::min({count, m_Variables.m_StoredCount, data.m_ValuesPerRow});
  std::copy(values, values + n, out);
  data.m_Modified = true;
  // With this flag still set, LetGo could drop the step and a later read would bring back the
  // values from before the overwrite.
  data.m_AsRead = false;
  return true;
}

void CParticleClass::SetName(const std::string& name) {
  // Tested while m_Name is still the old name: "Description A" follows a rename from A to B, a
  // description written by hand stays.
  if (m_Description == "Description " + m_Name) m_Description = "Description " + name;
  m_Name = name;
}

void CParticleClass::GetTimestepValues(size_t timestep, uint64_t pid, double* out) {
  m_TimestepData.Prepare(timestep);
  CParticleClassHorizontalData& data = m_TimestepData[timestep];
  const int64_t row = data.FindRow(pid);
  if (row < 0) {
    if (out)
      for (size_t i = 0; i < m_Variables.m_Variables.size(); ++i) out[i] = kTrkDeleteValue;
    return;
  }
  const double* values = data.GetValueRow(static_cast<size_t>(row));
  for (size_t i = 0; i < m_Variables.m_Variables.size(); ++i) {
    const CClassVariable& variable = m_Variables.m_Variables[i];
    if (variable.m_StorageColumn < 0 || static_cast<size_t>(variable.m_StorageColumn) >= data.m_ValuesPerRow)
      continue;
    const double value = values[static_cast<size_t>(variable.m_StorageColumn)];
    // Starts as the stored value, so a variable without conversion passes through unchanged.
    double converted = value;
    switch (variable.m_Conversion) {
      case CClassVariable::E_CONVERSION_FROM_BASE:
        qtyConvertUnitFromBase(variable.m_QtyUnit, value, &converted);
        break;
      case CClassVariable::E_CONVERSION_FROM_USER:
        qtyConvertFromUserUnit(0, variable.m_QtyUnit, value, &converted);
        break;
      default:
        break;
    }
    if (out) out[i] = converted;
  }
  data.m_Modified = true;
}

void CParticleClass::PrepareDataAccess() {
  // Must run before the columns are renumbered below, since Remap finds the old values by the old
  // columns: with columns 0, -1, 1 a row (a, b) becomes (a, delete value, b).
  for (CParticleClassVerticalData::SSlot& slot : m_TimestepData.m_Slots)
    if (slot.state == CParticleClassVerticalData::E_SLOT_ACTIVE && slot.data)
      slot.data->Remap(m_Variables.m_Variables);
  // Steps that Prepare makes from now on get rows of this width, matching the remapped ones.
  m_TimestepData.m_Blocksize = m_Variables.m_Variables.size();
  for (size_t i = 0; i < m_Variables.m_Variables.size(); ++i)
    m_Variables.m_Variables[i].m_StorageColumn = static_cast<int64_t>(i);
  m_Variables.m_StoredCount = m_Variables.m_Variables.size();
  m_Variables.m_StorageFixed = true;
}

bool CParticleClass::IsPrepared() const {
  return m_Variables.m_StorageFixed || !m_TimestepData.m_Slots.empty() || m_Variables.m_StoredCount > 0;
}

size_t CParticleClass::AddVariable() {
  const bool prepared = IsPrepared();
  const size_t index = m_Variables.AddVariable();
  if (prepared) {
    PrepareDataAccess();
    // Only records holding one entry per earlier variable grow, from 3 to 4 when the new index is
    // 3; empty ones stay empty until SetTimestepValues sizes them.
    for (CParticleIndexMap::SRecord& record : m_Particles.m_Records)
      if (!record.statistics.empty() && record.statistics.size() == index)
        record.statistics.resize(index + 1);
  }
  return index;
}

void CParticleClass::RemoveVariable(size_t index) {
  if (index >= m_Variables.Size()) return;
  // Taken before the removal, as the variable is gone afterwards and the particle statistics are
  // ordered by column, not by variable index.
  const int64_t column = m_Variables[index].m_StorageColumn;
  const bool prepared = IsPrepared();
  m_Variables.RemoveVariable(index);
  if (!prepared) return;
  PrepareDataAccess();
  if (column < 0) return;
  for (CParticleIndexMap::SRecord& record : m_Particles.m_Records)
    if (static_cast<size_t>(column) < record.statistics.size())
      record.statistics.erase(record.statistics.begin() + static_cast<std::ptrdiff_t>(column));
}

void CParticleClass::SetTimestepCount(size_t n) {
  // The row width is set first, so that steps made in the new slots hold one value per stored
  // variable.
  m_TimestepData.SetBlocksize(m_Variables.m_StoredCount);
  m_TimestepData.SetTimestepCount(n);
}

bool CParticleClass::HasXYCoord() const {
  return m_Variables.FindVariable("x") >= 0 && m_Variables.FindVariable("y") >= 0;
}

bool CParticleClass::HasXYZCoord() const { return HasXYCoord() && m_Variables.FindVariable("z") >= 0; }

bool CParticleClass::IsEqual(const CParticleClass& other) const {
  return m_Description == other.m_Description && IsEqualBesidesDescription(other);
}

bool CParticleClass::IsEqualBesidesDescription(const CParticleClass& other) const {
  if (m_Name != other.m_Name) return false;
  if (m_Variables.m_StoredCount != other.m_Variables.m_StoredCount) return false;
  // Guards the loop below, which takes the first m_StoredCount variables of both lists by index.
  // Order counts: the same variables in another order are not equal.
  const size_t n = std::min(m_Variables.m_Variables.size(), other.m_Variables.m_Variables.size());
  if (n < m_Variables.m_StoredCount) return false;
  for (size_t i = 0; i < m_Variables.m_StoredCount; ++i)
    if (!m_Variables.m_Variables[i].IsEqual(other.m_Variables.m_Variables[i])) return false;
  return true;
}

}  // namespace TRK
