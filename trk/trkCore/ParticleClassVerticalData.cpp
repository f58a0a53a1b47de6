/*
 * Holds one slot per timestep of a particle class and decides when its block of rows is made, read
 * and freed. Prepare turns an empty slot active, filling it from the file driver when the track
 * reads on demand, and operator[] then gives the block. Blocks go in two ways. Finalise queues
 * steps and releases the oldest past m_Window, after which Prepare refuses them until Reopen.
 * Steps read on demand sit in m_Read, least recently asked for first, and go back to empty when
 * the track's classes together exceed its read budget, so that Prepare can read them again.
 */
#include "trk/trkCore/ParticleClassVerticalData.h"

#include <algorithm>
#include <iterator>

#include "trk/trkBase/trkException.h"
#include "trk/trkCore/ParticleClass.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriver/IFileDriver.h"

namespace TRK {

namespace {
constexpr size_t kNone = static_cast<size_t>(-1);
}

// Both windows start at the largest size_t, meaning no limit: the finalised queue then releases
// nothing and _HoldRead lists nothing. Finalise does nothing at all until the mode is 2.
CParticleClassVerticalData::CParticleClassVerticalData(CParticleClass* owner)
    : m_ActiveTimestep(kNone),
      m_Initialised(false),
      m_FinaliseMode(1),
      m_Window(std::numeric_limits<size_t>::max()),
      m_Blocksize(1),
      m_pOwner(owner),
      m_ReadWindow(std::numeric_limits<size_t>::max()),
      m_ReadBytes(0) {}

CParticleClassVerticalData::CParticleClassVerticalData(const CParticleClassVerticalData& other)
    : m_ActiveTimestep(other.m_ActiveTimestep),
      m_Initialised(other.m_Initialised),
      m_FinaliseMode(other.m_FinaliseMode),
      m_Window(other.m_Window),
      m_FinalisedQueue(other.m_FinalisedQueue),
      m_Blocksize(other.m_Blocksize),
      m_pOwner(other.m_pOwner),
      m_Slots(other.m_Slots),
      m_ReadWindow(other.m_ReadWindow),
      m_Read(other.m_Read),
      m_ReadBytes(other.m_ReadBytes) {
  // The slots were copied with their pointers; without a block of its own for each, both objects
  // would delete the same ones.
  for (SSlot& slot : m_Slots)
    if (slot.data) slot.data = new CParticleClassHorizontalData(*slot.data);
  // Rebuilt rather than copied, because the map holds iterators, and those of the other object
  // point into its own list.
  for (auto it = m_Read.begin(); it != m_Read.end(); ++it) m_ReadAt[it->timestep] = it;
}

CParticleClassVerticalData::~CParticleClassVerticalData() {
  for (SSlot& slot : m_Slots) delete slot.data;
}

// The slot must be an element of m_Slots, since its timestep is worked out from its address.
// Released, unlike empty, makes Prepare throw instead of starting a new block.
void CParticleClassVerticalData::_Release(SSlot& slot) {
  _Forget(static_cast<size_t>(&slot - m_Slots.data()));
  if (slot.data) slot.data->Clear();
  delete slot.data;
  slot.data = nullptr;
  slot.state = E_SLOT_RELEASED;
}

void CParticleClassVerticalData::Prepare(size_t timestep) {
  // The slots are sized by the expected timestep count; a timestep beyond
  // them has no room.
  if (timestep >= m_Slots.size())
    throw trkException("timestep out of range!", __FILE_NAME__, __LINE__,
                       "TRK::CParticleClassVerticalData::Prepare");
  SSlot& slot = m_Slots[timestep];
  if (slot.state == E_SLOT_CLOSED || slot.state == E_SLOT_RELEASED)
    throw trkException("data structure already initialised, can not modify blocksize", __FILE_NAME__,
                       __LINE__, "TRK::CParticleClassVerticalData::Prepare");
  if (slot.state == E_SLOT_EMPTY) {
    slot.data = new CParticleClassHorizontalData(m_Blocksize, timestep);
    // Active before the read starts, so that a Prepare of the same timestep during the read finds
    // the block and does not read again.
    slot.state = E_SLOT_ACTIVE;
    if (timestep > 0 && m_Slots[timestep - 1].state == E_SLOT_ACTIVE && m_Slots[timestep - 1].data) {
      const CParticleClassHorizontalData& previous = *m_Slots[timestep - 1].data;
      // Neighbouring steps tend to hold similar numbers of particles, so room for the previous
      // step's rows saves regrowing.
      slot.data->Reserve(previous.m_Rows.size(), previous.CountValueRows());
    }
    CTrack* track = m_pOwner ? m_pOwner->m_pTrack : nullptr;
    if (track && (track->m_OpenState == 1 || track->m_OpenState == 3) && track->m_pFileDriver &&
        track->m_pFileDriver->GetReadMode() == IFileDriver::E_READ_ON_DEMAND) {
      const CDateTimeInventory& inventory = track->m_TimestepInventory;
      const tq::CDateTime time = timestep < inventory.Size() ? inventory.GetTime(timestep) : tq::CDateTime();
      try {
        track->m_pFileDriver->ReadTimestepDataParticleClass(timestep, time, timestep, *m_pOwner,
                                                            m_pOwner->m_Number, nullptr);
      } catch (...) {
        // A read cut short leaves the timestep unread, to be read again when
        // next asked for, never as a timestep of fewer rows.
        delete slot.data;
        slot.data = nullptr;
        slot.state = E_SLOT_EMPTY;
        throw;
      }
      // The file holds the values as they were before any change the class
      // made to every step it held (a conversion of coordinates).
      m_pOwner->ApplyReadChanges(*slot.data);
      // Set only once the rows are complete, because SetValues clears the flag with each row it
      // adds.
      slot.data->m_AsRead = true;
      _HoldRead(timestep);
    }
  } else {
    _Touch(timestep);
  }
  m_ActiveTimestep = timestep;
}

bool CParticleClassVerticalData::IsActive(size_t timestep) const {
  return timestep < m_Slots.size() && m_Slots[timestep].state == E_SLOT_ACTIVE && m_Slots[timestep].data;
}

// Answers whether Prepare would refuse the slot, without an exception; a read from the file can
// still throw.
bool CParticleClassVerticalData::CanPrepare(size_t timestep) const {
  return timestep < m_Slots.size() &&
         (m_Slots[timestep].state == E_SLOT_EMPTY || m_Slots[timestep].state == E_SLOT_ACTIVE);
}

CParticleClassHorizontalData& CParticleClassVerticalData::operator[](size_t timestep) {
  if (!IsActive(timestep))
    throw trkException("timestep not active!", __FILE_NAME__, __LINE__,
                       "TRK::CParticleClassVerticalData::operator []");
  return *m_Slots[timestep].data;
}

const CParticleClassHorizontalData& CParticleClassVerticalData::operator[](size_t timestep) const {
  return const_cast<CParticleClassVerticalData&>(*this)[timestep];
}

void CParticleClassVerticalData::Finalise(size_t timestep) {
  if (!IsActive(timestep) || m_FinaliseMode != 2) return;
  m_Slots[timestep].data->Sort();
  // A timestep finalised again stays queued once: queued twice, it would be
  // let go of at its second finalise and the next timestep's finalise would
  // find it gone.
  if (std::find(m_FinalisedQueue.begin(), m_FinalisedQueue.end(), timestep) != m_FinalisedQueue.end()) return;
  m_FinalisedQueue.push_back(timestep);
  // With a window of 2, finalising steps 0, 1 and 2 makes the queue 3 long and releases step 0; a
  // window of 0 releases each step at once.
  if (m_FinalisedQueue.size() <= m_Window) return;
  const size_t oldest = m_FinalisedQueue.front();
  m_FinalisedQueue.pop_front();
  if (oldest == kNone) return;
  if (!IsActive(oldest))
    throw trkException("no active horizontal timestep data!", __FILE_NAME__, __LINE__,
                       "TRK::CParticleClassVerticalData::Finalise");
  _Release(m_Slots[oldest]);
}

// Lets a released timestep be filled anew, starting without rows. An active one keeps its rows and
// only leaves the queue.
void CParticleClassVerticalData::Reopen(size_t timestep) {
  if (timestep >= m_Slots.size()) return;
  SSlot& slot = m_Slots[timestep];
  if (slot.state == E_SLOT_CLOSED || slot.state == E_SLOT_RELEASED) {
    delete slot.data;
    slot.data = nullptr;
    slot.state = E_SLOT_EMPTY;
  }
  // An entry left behind would make a later Finalise release the reopened step, or throw if it is
  // still empty.
  for (auto it = m_FinalisedQueue.begin(); it != m_FinalisedQueue.end();)
    it = *it == timestep ? m_FinalisedQueue.erase(it) : std::next(it);
}

bool CParticleClassVerticalData::LetGo(size_t timestep) {
  if (!IsActive(timestep) || !m_Slots[timestep].data->m_AsRead) return false;
  // A queued step has to stay active until its turn, as Finalise throws when the oldest entry has
  // no block.
  if (std::find(m_FinalisedQueue.begin(), m_FinalisedQueue.end(), timestep) != m_FinalisedQueue.end())
    return false;
  delete m_Slots[timestep].data;
  // Empty, not released, so that the next Prepare reads the step again.
  m_Slots[timestep] = SSlot{E_SLOT_EMPTY, nullptr};
  _Forget(timestep);
  return true;
}

void CParticleClassVerticalData::_HoldRead(size_t timestep) {
  if (m_ReadWindow == std::numeric_limits<size_t>::max()) return;
  CTrack* track = m_pOwner ? m_pOwner->m_pTrack : nullptr;
  if (!track) return;
  // Drops an earlier entry of the same step, whose bytes would otherwise count twice.
  _Forget(timestep);
  const CParticleClassHorizontalData& data = *m_Slots[timestep].data;
  // Capacities are counted, not sizes, as they are the memory really held. On a 64-bit platform,
  // room for 1000 rows of 4 values gives 16000 bytes of rows and 32000 of values, plus the rest.
  // The figure is taken once and stored, so that _Forget subtracts exactly what was added.
  const size_t bytes = sizeof data + data.m_Rows.capacity() * sizeof(CParticleClassHorizontalData::SRow) +
                       data.m_Values.capacity() * sizeof(double) +
                       data.m_RowIndex.capacity() * sizeof(uint32_t) +
                       data.m_TimestepStatistics.capacity() * sizeof(data.m_TimestepStatistics[0]);
  m_ReadAt[timestep] = m_Read.insert(m_Read.end(), SRead{timestep, bytes, ++track->m_ReadRequests});
  m_ReadBytes += bytes;
  _LetGoPastBudget();
}

// Marks a listed step as the latest asked for. Steps that were not read on demand are not in the
// map and are left alone.
void CParticleClassVerticalData::_Touch(size_t timestep) {
  if (m_Read.empty() || m_Read.back().timestep == timestep) return;
  const auto at = m_ReadAt.find(timestep);
  if (at == m_ReadAt.end()) return;
  CTrack* track = m_pOwner ? m_pOwner->m_pTrack : nullptr;
  if (!track) return;
  // Splicing relinks the node without copying it, so the iterator in m_ReadAt stays valid.
  m_Read.splice(m_Read.end(), m_Read, at->second);
  at->second->stamp = ++track->m_ReadRequests;
}

void CParticleClassVerticalData::_Forget(size_t timestep) {
  if (m_ReadAt.empty()) return;
  const auto at = m_ReadAt.find(timestep);
  if (at == m_ReadAt.end()) return;
  // Subtracted first, since erasing the entry ends the life of the iterator that leads to its
  // bytes.
  m_ReadBytes -= at->second->bytes;
  m_Read.erase(at->second);
  m_ReadAt.erase(at);
}

// Frees read steps across all classes of the track, the one asked for longest ago first. Needs an
// owner with a track, which _HoldRead has checked. With a budget of 100 and windows of 1, class A
// holding 40 + 40 (stamps 1, 4) and B 30 + 30 (stamps 2, 3) make 140; A's step of stamp 1 goes and
// 100 is within budget.
void CParticleClassVerticalData::_LetGoPastBudget() {
  const CTrack& track = *m_pOwner->m_pTrack;
  // Each pass takes one entry off a list, by LetGo or by _Forget, so the loop ends. The total may
  // stay over budget when no class holds more than its window.
  for (;;) {
    size_t held = 0;
    CParticleClassVerticalData* oldest = nullptr;
    for (const CTrack::SClassEntry& entry : track.m_Classes) {
      if (!entry.pClass) continue;
      CParticleClassVerticalData& data = entry.pClass->m_TimestepData;
      held += data.m_ReadBytes;
      // The latest a class asked for stays whatever the window: its caller
      // is about to use it.
      if (data.m_Read.size() > std::max<size_t>(data.m_ReadWindow, 1) &&
          (!oldest || data.m_Read.front().stamp < oldest->m_Read.front().stamp))
        oldest = &data;
    }
    if (held <= track.m_ReadBudget || !oldest) return;
    const size_t timestep = oldest->m_Read.front().timestep;
    // A timestep changed since it was read stays, no longer counted as read.
    if (!oldest->LetGo(timestep)) oldest->_Forget(timestep);
  }
}

// Applies to blocks made later; those already there keep their own row width.
void CParticleClassVerticalData::SetBlocksize(size_t blocksize) {
  if (m_Initialised)
    throw trkException("data structure already initialised, can not modify blocksize", __FILE_NAME__,
                       __LINE__, "TRK::CParticleClassVerticalData::SetBlocksize");
  m_Blocksize = blocksize;
}

void CParticleClassVerticalData::SetTimestepCount(size_t n) {
  // Only grows: asking for 5 after 10 leaves 10. Growing may move the slots, so references to them
  // do not last, while the blocks they point to stay in place.
  if (m_Slots.size() < n) m_Slots.resize(n, SSlot{E_SLOT_EMPTY, nullptr});
}

void CParticleClassVerticalData::Clear() {
  // _Release sets the pointer to null, so the second loop deletes only blocks left in slots of
  // other states.
  for (SSlot& slot : m_Slots)
    if (slot.state == E_SLOT_ACTIVE) _Release(slot);
  for (SSlot& slot : m_Slots) delete slot.data;
  m_Slots.clear();
  m_FinalisedQueue.clear();
  m_Read.clear();
  m_ReadAt.clear();
  m_ReadBytes = 0;
  m_Initialised = false;
  // The row width is reset too and must be set again before new steps are made, while the windows
  // and the finalise mode stay as they were.
  m_Blocksize = 1;
  m_ActiveTimestep = kNone;
}

}  // namespace TRK
