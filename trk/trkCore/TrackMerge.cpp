// CTrack::ImportTrack: merges a source track into this one, timestep by
// timestep and class by class inside, finalising each timestep in both tracks
// once every class is copied, so that a target that writes as it goes writes
// whole timesteps and both can work with a window of timesteps in memory.
#include <algorithm>

#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriver/IFileDriver.h"

namespace TRK {

namespace {
constexpr const char* kFunction = "TRK::CTrack::ImportTrack";

[[noreturn]] void Fail(const char* message, int line) {
  throw trkException(message, __FILE_NAME__, line, kFunction);
}

void MarkWriteDone(SRecordState& state) {
  if (state.write.wanted) state.write.done = true;
}
}  // namespace

void CTrack::ImportTrack(const CTrack& constSource, ProgressCallback callback) {
  // The merge switches the source to the read state and finalises its timesteps.
  CTrack& source = const_cast<CTrack&>(constSource);
  bool cancel = false;
  if (callback) {
    bool pause = false;
    callback(-1, &cancel, &pause);
    cancel = false;
  }

  if (m_pFileDriver && source.m_pFileDriver &&
      m_pFileDriver->GetFormatID() == source.m_pFileDriver->GetFormatID() &&
      source.m_OpenState == E_OPEN_READ && m_pFileDriver->IsTrackMergeAvailable()) {
    if (m_pFileDriver->MergeTrack(source.m_pFileDriver, callback)) return;
    Fail("error mergine tracks using file driver merge!", __LINE__);
  }

  if (!(m_StartTime == source.m_StartTime) || m_ExpectedTimestepCount != source.m_ExpectedTimestepCount ||
      m_TimestepLength != source.m_TimestepLength)
    SetTimestepInventory(source.m_TimestepInventory);

  m_EngineName = source.m_EngineName;
  if (m_Projection.empty())
    m_Projection = source.m_Projection;
  else if (m_Projection != source.m_Projection)
    Fail("can not merge tracks with different projections!", __LINE__);

  if (m_OpenState == E_OPEN_NEW) m_OpenState = E_OPEN_WRITE;
  source.m_OpenState = E_OPEN_READ;

  std::vector<CParticleClass*> targets;
  for (const SClassEntry& entry : source.m_Classes) {
    const CParticleClass& sourceClass = *entry.pClass;
    size_t position = 0;
    if (FindParticleClass(sourceClass.m_Name, &position)) {
      if (!m_Classes[position].pClass->IsEqual(sourceClass))
        Fail("particel class with same name but different attributes exists already", __LINE__);
    } else {
      AddParticleClassCopy(sourceClass, nullptr);
      position = m_Classes.size() - 1;
    }
    targets.push_back(m_Classes[position].pClass);
  }

  for (SClassEntry& entry : m_Classes) entry.pClass->m_UpdateStatistics = true;
  PrepareDataAccess();

  if (m_pFileDriver && m_pFileDriver->GetWriteMode() == IFileDriver::E_WRITE_AS_IT_GOES) {
    IFileDriver& driver = *m_pFileDriver;
    auto pending = [](const SRecordState& state) { return state.write.wanted && !state.write.done; };
    driver.BeginTransaction();
    if (pending(driver.m_TrackHeaderState)) driver.WriteTrackHeader(nullptr);
    if (pending(driver.m_ClassInventoryState)) driver.WriteClassInventory(nullptr);
    if (pending(driver.m_DateTimeInventoryState)) driver.WriteDateTimeInventory(nullptr);
    MarkWriteDone(driver.m_TrackHeaderState);
    MarkWriteDone(driver.m_ClassInventoryState);
    MarkWriteDone(driver.m_DateTimeInventoryState);
    driver.CommitTransaction();
  }

  const size_t classCount = source.m_Classes.size();
  const size_t timestepCount = source.m_TimestepInventory.Size();
  // One report per class and timestep; the k-th reports k / total of 1000,
  // counted rather than summed so that the last one is 1000 exactly.
  const double reportCount = static_cast<double>(classCount * timestepCount);
  size_t reports = 0;

  // Time step by time step, with the classes inside: a target that writes as
  // it goes writes a time step when it is finalised, so every class's values
  // at it must be in by then. Progress is reported after each class at each
  // time step, as many reports as class by class would give.
  for (size_t t = 0; t < timestepCount; ++t) {
    for (size_t c = 0; c < classCount; ++c) {
      CParticleClass& sourceClass = *source.m_Classes[c].pClass;
      CParticleClass& targetClass = *targets[c];
      const size_t stored = targetClass.m_Variables.m_StoredCount;
      sourceClass.m_TimestepData.Prepare(t);
      CParticleClassHorizontalData& rows = sourceClass.m_TimestepData[t];
      for (const CParticleClassHorizontalData::SRow& row : rows.m_Rows) {
        uint64_t number = 0;
        int sourceNumber = 0;
        if (!sourceClass.m_Particles.FindNumber(row.pid, number, sourceNumber))
          Fail("could not find source particle!", __LINE__);
        const uint64_t pid = targetClass.m_Particles.Insert(number, sourceNumber);
        targetClass.m_TimestepData.Prepare(t);
        CParticleClassHorizontalData& target = targetClass.m_TimestepData[t];
        const double* values = rows.GetValueRow(row.valueRow);
        const size_t count = rows.m_ValuesPerRow;
        const int64_t existing = target.FindRow(pid);
        if (existing < 0) {
          // The source row may be shorter than the target's stored count.
          std::vector<double> padded(std::max(stored, count), kTrkDeleteValue);
          std::copy(values, values + count, padded.begin());
          targetClass.SetTimestepValues(t, pid, padded.data());
        } else {
          double* out = target.GetValueRow(static_cast<size_t>(existing));
          const size_t n = std::min({stored, count, target.m_ValuesPerRow});
          std::copy(values, values + n, out);
          target.m_Modified = true;
        }
      }
      if (c + 1 == classCount) {
        FinaliseTimestep(t);
        source.FinaliseTimestep(t);
      }
      if (callback) {
        const int progress = static_cast<int>(1000.0 * static_cast<double>(++reports) / reportCount);
        if (ReportProgress(callback, progress, cancel)) Fail("user chanceled operation!", __LINE__);
      }
    }
  }
  m_Modified = true;
  if (cancel) Fail("user chanceled operation!", __LINE__);
}

}  // namespace TRK
