// Members of the track core that only the chart library's copy holds.
#include <exception>

#include "trk/trkCore/ParticleClass.h"
#include "trk/trkCore/ParticleClassHorizontalData.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriver/IFileDriver.h"

namespace TRK {

namespace {

constexpr double kMissing = -1e-35;

// The stored value, or null for a position the track does not hold. Reading
// a timestep may load it on demand through the track's driver.
double* FindValue(const CTrack& track, int classNo, int particleNo, int timestep, int variable) {
  if (classNo < 1 || static_cast<size_t>(classNo) > track.m_Classes.size()) return nullptr;
  if (timestep < 0 || static_cast<size_t>(timestep) >= track.CountTimesteps()) return nullptr;
  CParticleClass* cls = track.m_Classes[static_cast<size_t>(classNo - 1)].pClass;
  if (!cls || variable < 0 || static_cast<size_t>(variable) >= cls->CountVariables(false)) return nullptr;
  uint64_t pid = 0;
  if (particleNo < 0 || !cls->m_Particles.FindPID(static_cast<uint64_t>(particleNo), pid)) return nullptr;
  const int64_t column = cls->GetVariable(static_cast<size_t>(variable)).m_StorageColumn;
  if (column < 0) return nullptr;
  try {
    CParticleClassVerticalData& data = cls->m_TimestepData;
    if (static_cast<size_t>(timestep) >= data.CountSlots()) return nullptr;
    if (!data.IsActive(static_cast<size_t>(timestep))) data.Prepare(static_cast<size_t>(timestep));
    CParticleClassHorizontalData& rows = data[static_cast<size_t>(timestep)];
    const int64_t row = rows.FindRow(pid);
    if (row < 0 || static_cast<size_t>(row) >= rows.m_ValueRows.size()) return nullptr;
    std::vector<double>& values = rows.m_ValueRows[static_cast<size_t>(row)];
    if (static_cast<size_t>(column) >= values.size()) return nullptr;
    return &values[static_cast<size_t>(column)];
  } catch (const std::exception&) {
    return nullptr;
  }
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

void ReleaseFileDriver(IFileDriver*& driver) {
  if (!driver) return;
  delete driver;
  driver = nullptr;
}

}  // namespace TRK
