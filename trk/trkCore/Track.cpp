#include "trk/trkCore/Track.h"

#include <unistd.h>

#include <cmath>
#include <stdexcept>

#include "trk/trkBase/trkException.h"
#include "trk/trkFileDriver/IFileDriver.h"

namespace TRK {

CTrack::CTrack()
    : m_ClassCounter(0),
      m_Prepared(false),
      m_TimestepRoom(0),
      m_pFileDriver(nullptr),
      m_OpenState(E_OPEN_NEW),
      m_Modified(false),
      m_ExpectedTimestepCount(10),
      m_TimestepUnit(1400),
      m_TimestepLength(30.0) {}

CTrack::~CTrack() {
  // A driver still bound to this track must not reach it afterwards.
  if (m_pFileDriver && m_pFileDriver->m_pTrack == this) m_pFileDriver->m_pTrack = nullptr;
  for (SClassEntry& entry : m_Classes)
    if (!entry.borrowed) delete entry.pClass;
}

CParticleClass& CTrack::AddParticleClass(unsigned* number) {
  const size_t n = m_Classes.size();
  std::string name;
  size_t index = 0;
  for (size_t k = n + 1;; ++k) {
    name = "Particle Class " + std::to_string(k);
    if (!FindParticleClass(name, &index)) break;
  }
  CParticleClass* cls = new CParticleClass(this, 0, name);
  m_Classes.push_back(SClassEntry{cls, false, n});
  cls->m_Number = _NextClassNumber();
  if (number) *number = cls->m_Number;
  m_Modified = true;
  return *cls;
}

bool CTrack::AddParticleClassCopy(const CParticleClass& source, unsigned* number) {
  size_t index = 0;
  if (FindParticleClass(source.m_Name, &index)) return false;
  CParticleClass* cls = new CParticleClass(this, 0, source.m_Name);
  cls->m_Description = source.m_Description;
  cls->m_Variables = source.m_Variables;
  // The copy starts without particles or values, so its statistics start
  // empty too; otherwise a merge would count the source's values twice.
  for (CClassVariable& variable : cls->m_Variables.m_Variables) variable.m_Statistics.Clear();
  m_Classes.push_back(SClassEntry{cls, false, m_Classes.size()});
  cls->m_Number = _NextClassNumber();
  if (number) *number = cls->m_Number;
  m_Modified = true;
  return true;
}

unsigned CTrack::_NextClassNumber() {
  // A file that states its classes' numbers (XML) may hold one above the
  // count read: a number in use is passed over, so that no two classes share one.
  for (;;) {
    const unsigned number = static_cast<unsigned>(++m_ClassCounter);
    bool taken = false;
    for (const SClassEntry& entry : m_Classes)
      taken = taken || (entry.pClass && entry.pClass->m_Number == number);
    if (!taken) return number;
  }
}

bool CTrack::FindParticleClass(const std::string& name, size_t* index) const {
  for (size_t i = 0; i < m_Classes.size(); ++i) {
    if (m_Classes[i].pClass && m_Classes[i].pClass->m_Name == name) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

CParticleClass& CTrack::GetParticleClass(unsigned number) const {
  CParticleClass* found = nullptr;
  for (const SClassEntry& entry : m_Classes) {
    if (!entry.pClass || entry.pClass->m_Number != number) continue;
    // Two classes of one number: a caller that sized its values by the
    // other one would get this one's values written past them.
    if (found)
      throw trkException("particle class number not unique!", __FILE_NAME__, __LINE__,
                         "TRK::CTrack::GetParticleClass");
    found = entry.pClass;
  }
  if (found) return *found;
  throw trkException("particle class not found!", __FILE_NAME__, __LINE__, "TRK::CTrack::GetParticleClass");
}

CParticleClass& CTrack::GetnthParticleClass(size_t n) const {
  if (n >= m_Classes.size() || !m_Classes[n].pClass) throw std::out_of_range("invalid vector subscript");
  return *m_Classes[n].pClass;
}

bool CTrack::RemoveParticleClass(unsigned number) {
  for (size_t i = 0; i < m_Classes.size(); ++i) {
    if (!m_Classes[i].pClass || m_Classes[i].pClass->m_Number != number) continue;
    if (m_Classes[i].borrowed) return true;
    delete m_Classes[i].pClass;
    m_Classes.erase(m_Classes.begin() + static_cast<std::ptrdiff_t>(i));
    m_Modified = true;
    return true;
  }
  return false;
}

bool CTrack::AllClassesHaveXYCoord() const {
  for (const SClassEntry& entry : m_Classes)
    if (!entry.pClass || !entry.pClass->HasXYCoord()) return false;
  return true;
}

bool CTrack::AllClassesHaveXYZCoord() const {
  for (const SClassEntry& entry : m_Classes)
    if (!entry.pClass || !entry.pClass->HasXYZCoord()) return false;
  return true;
}

size_t CTrack::AddTimestep(tq::CDateTime& time, uint64_t value) {
  static const char kFunction[] = "TRK::CTrack::AddTimestep";
  tq::CDateTime step = time;
  if (static_cast<double>(step) == 0.0) {
    if (m_TimestepInventory.Size() == 0) {
      step = m_StartTime;
      value = 0;
    } else {
      const size_t latest = m_TimestepInventory.m_Statistics.MaxInfo();
      // Less than a whole second (or none) would give the latest timestep
      // again: nothing would be added.
      const double seconds = std::trunc(m_TimestepLength);
      if (!(seconds >= 1.0))
        throw trkException("a timestep length of less than one second gives no next timestep", __FILE_NAME__,
                           __LINE__, kFunction);
      try {
        // The time the file will store, so that a find or merge by time
        // matches in memory as it does after a read.
        step = StoredDateTime(AddSecondsChecked(m_TimestepInventory.Max(), seconds, "next timestep"));
      } catch (const std::out_of_range& e) {
        throw trkException(e.what(), __FILE_NAME__, __LINE__, kFunction);
      }
      value = m_TimestepInventory.GetValue(latest) + 1;
    }
  }
  // A date-time the type does not hold would be written as "Invalid Date"
  // into a file that could not be read again.
  const std::string problem = DateTimeBoundProblem(step);
  if (!problem.empty())
    throw trkException(("timestep " + problem).c_str(), __FILE_NAME__, __LINE__, kFunction);
  // Once data access is prepared the per-timestep tables are sized by the
  // expected count: a timestep beyond it has no room.
  size_t existing = 0;
  const bool known = m_TimestepInventory.Find(step, existing, CDateTimeInventory::E_FIND_EXACT);
  if (m_Prepared && !known &&
      m_TimestepInventory.Size() >= static_cast<size_t>(std::max(m_ExpectedTimestepCount, 0)))
    throw trkException("timestep count exceeded!", __FILE_NAME__, __LINE__, kFunction);
  // The first timestep of a track written as it goes brings the header, with
  // its expected end time.
  if (!known && m_TimestepInventory.Size() == 0 && m_pFileDriver &&
      m_pFileDriver->GetWriteMode() == IFileDriver::E_WRITE_AS_IT_GOES) {
    try {
      ExpectedEndTime();
    } catch (const std::out_of_range& e) {
      throw trkException(e.what(), __FILE_NAME__, __LINE__, kFunction);
    }
  }
  const CSimpleStatisticsInfo<tq::CDateTime, uint64_t> statistics = m_TimestepInventory.m_Statistics;
  const int64_t current = m_TimestepInventory.m_CurrentTimestep;
  const bool modified = m_Modified;
  const size_t index = m_TimestepInventory.Insert(step, value);
  m_Modified = true;
  if (m_pFileDriver && m_pFileDriver->GetWriteMode() == IFileDriver::E_WRITE_AS_IT_GOES) {
    try {
      m_pFileDriver->BeginTransaction();
      if (index == 0) {
        m_pFileDriver->WriteTrackHeader(nullptr);
        m_pFileDriver->WriteClassInventory(nullptr);
      }
      m_pFileDriver->WriteTimestepDefiniton(index, step, value, nullptr);
      m_pFileDriver->CommitTransaction();
    } catch (...) {
      // A timestep its file refuses (a track read from it, a closed file) is
      // not added: the track stays as it was.
      if (!known) m_TimestepInventory.DropLast(statistics, current);
      m_Modified = modified;
      throw;
    }
  }
  time = step;
  return index;
}

tq::CDateTime CTrack::ExpectedEndTime() const {
  const double steps = m_ExpectedTimestepCount > 1 ? m_ExpectedTimestepCount - 1.0 : 0.0;
  return AddSecondsChecked(m_StartTime, steps * m_TimestepLength, "expected end time");
}

void CTrack::FinaliseTimestep(size_t index) {
  if (m_pFileDriver && m_OpenState != E_OPEN_READ &&
      m_pFileDriver->GetWriteMode() == IFileDriver::E_WRITE_AS_IT_GOES) {
    m_pFileDriver->BeginTransaction();
    m_pFileDriver->WriteTimestepData(index, m_TimestepInventory.GetTime(index),
                                     m_TimestepInventory.GetValue(index), nullptr);
    m_pFileDriver->CommitTransaction();
  }
  for (SClassEntry& entry : m_Classes)
    if (entry.pClass) entry.pClass->m_TimestepData.Finalise(index);
}

void CTrack::PrepareDataAccess() {
  const size_t count = static_cast<size_t>(std::max(m_ExpectedTimestepCount, 0));
  // Every expected timestep takes an inventory entry, a slot in each class and
  // two record states in the driver, all reserved here: a count whose tables
  // the machine's memory cannot hold is refused before anything changes.
  const double perTimestep = sizeof(void*) + sizeof(uint64_t) +
                             m_Classes.size() * sizeof(CParticleClassVerticalData::SSlot) +
                             2 * sizeof(SRecordState);
  const double memory =
      static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
  if (memory > 0 && static_cast<double>(count) * perTimestep > memory)
    throw trkException("not enough memory for the expected timestep count!", __FILE_NAME__, __LINE__,
                       "TRK::CTrack::PrepareDataAccess");
  m_TimestepInventory.Reserve(count);
  GrowTimestepRoom(count);
  if (m_pFileDriver) m_pFileDriver->PrepareDataAccess();
  m_Prepared = true;
}

void CTrack::GrowTimestepRoom(size_t count) {
  for (SClassEntry& entry : m_Classes)
    if (entry.pClass) entry.pClass->SetTimestepCount(count);
  m_TimestepRoom = std::max(m_TimestepRoom, count);
}

void CTrack::SetTimestepInventory(const CDateTimeInventory& inventory) {
  m_TimestepInventory = inventory;
  const tq::CDateTime minimum = m_TimestepInventory.Min();  // "no data" when empty
  m_StartTime = m_TimestepInventory.GetTime(0);
  const size_t count = m_TimestepInventory.Size();
  m_ExpectedTimestepCount = static_cast<int>(count);
  // Fewer than two timesteps span no time: the length the track holds (the
  // one its file states) stands.
  if (count >= 2) {
    const double spanMs = (m_TimestepInventory.Max() - minimum).GetTotalMilliSeconds();
    m_TimestepLength = std::round(spanMs / static_cast<double>(count - 1)) / 1000.0;
  }
  GrowTimestepRoom(count);
  m_Modified = true;
}

void CTrack::SetTimestepLength(double length) {
  double factor = 1.0;
  if (length > 0) {
    switch (m_TimestepUnit) {
      case 1401:
        factor = 60.0;
        break;
      case 1402:
        factor = 3600.0;
        break;
      case 1403:
        factor = 86400.0;
        break;
      case 1404:
        factor = 31536000.0;
        break;
      case 1405:
        factor = 2592000.0;
        break;
      default:
        break;
    }
  }
  m_TimestepLength = length * factor;
  m_Modified = true;
}

namespace {

// What a load changes in a track besides the classes it adds; a load that
// fails puts it back.
struct SLoadedFields {
  explicit SLoadedFields(const CTrack& track)
      : classCounter(track.m_ClassCounter),
        prepared(track.m_Prepared),
        room(track.m_TimestepRoom),
        openState(track.m_OpenState),
        modified(track.m_Modified),
        engineName(track.m_EngineName),
        projection(track.m_Projection),
        expectedCount(track.m_ExpectedTimestepCount),
        timestepUnit(track.m_TimestepUnit),
        timestepLength(track.m_TimestepLength),
        startTime(track.m_StartTime),
        inventory(track.m_TimestepInventory),
        keyedTexts(track.m_KeyedTexts),
        classes(track.m_Classes.size()) {}

  void Restore(CTrack& track) const {
    // A class the read added is the load's own: no handle to it was given out.
    while (track.m_Classes.size() > classes) {
      if (!track.m_Classes.back().borrowed) delete track.m_Classes.back().pClass;
      track.m_Classes.pop_back();
    }
    track.m_ClassCounter = classCounter;
    track.m_Prepared = prepared;
    track.m_TimestepRoom = room;
    track.m_OpenState = openState;
    track.m_Modified = modified;
    track.m_EngineName = engineName;
    track.m_Projection = projection;
    track.m_ExpectedTimestepCount = expectedCount;
    track.m_TimestepUnit = timestepUnit;
    track.m_TimestepLength = timestepLength;
    track.m_StartTime = startTime;
    track.m_TimestepInventory = inventory;
    track.m_KeyedTexts = keyedTexts;
  }

  uint64_t classCounter;
  bool prepared;
  size_t room;
  int openState;
  bool modified;
  std::string engineName, projection;
  int expectedCount, timestepUnit;
  double timestepLength;
  tq::CDateTime startTime;
  CDateTimeInventory inventory;
  std::vector<CTrack::SKeyedText> keyedTexts;
  size_t classes;
};

}  // namespace

void CTrack::LoadTrack(int trackNo, ProgressCallback callback) {
  if (m_pFileDriver) {
    // A load that fails (the file held by another program, a read refused)
    // leaves the track as it was, so that it can be made again.
    const SLoadedFields before(*this);
    if (m_OpenState == E_OPEN_NEW)
      m_OpenState = E_OPEN_READ;
    else if (m_OpenState == E_OPEN_WRITE)
      m_OpenState = E_OPEN_READ | E_OPEN_WRITE;
    try {
      m_pFileDriver->ReadTrack(*this, trackNo, callback);
    } catch (...) {
      before.Restore(*this);
      throw;
    }
  }
  m_Modified = false;
}

void CTrack::SaveTrack(ProgressCallback callback) {
  // A track read from its file is never written back: a change it holds
  // would pass for saved.
  if (m_pFileDriver && m_Modified && m_OpenState == E_OPEN_READ)
    throw trkException("a track read from its file is not written back: its changes stay in memory",
                       __FILE_NAME__, __LINE__, "TRK::CTrack::SaveTrack");
  if (m_pFileDriver && m_Modified) m_pFileDriver->WriteTrack(callback);
  m_Modified = false;
}

void CTrack::CloseTrack() {
  if (m_pFileDriver) m_pFileDriver->Close();
  m_Modified = false;
}

}  // namespace TRK
