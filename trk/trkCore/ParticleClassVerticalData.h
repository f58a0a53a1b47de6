// The timesteps of one particle class: one slot per timestep holding the
// horizontal data while the timestep is active. Finalised timesteps beyond
// the window are released so that only a few stay in memory.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <unordered_map>
#include <vector>

#include "trk/trkCore/ParticleClassHorizontalData.h"

namespace TRK {

class CParticleClass;
class CXYProjectionConverter;

class CParticleClassVerticalData {
 public:
  enum ESlotState { E_SLOT_EMPTY = 0, E_SLOT_CLOSED = 1, E_SLOT_ACTIVE = 2, E_SLOT_RELEASED = 3 };
  struct SSlot {
    int state;
    CParticleClassHorizontalData* data;
  };

  explicit CParticleClassVerticalData(CParticleClass* owner);
  // Deep copy of the slots; the owner is set by the owning class.
  CParticleClassVerticalData(const CParticleClassVerticalData& other);
  CParticleClassVerticalData& operator=(const CParticleClassVerticalData&) = delete;
  virtual ~CParticleClassVerticalData();

  // Makes the timestep's slot active (reading it through the driver when the
  // track reads timesteps on demand).
  void Prepare(size_t timestep);
  void Finalise(size_t timestep);
  // Lets a finalised timestep be prepared and finalised again: a released
  // slot starts empty, an active one keeps its rows; either leaves the queue
  // of finalised timesteps until it is finalised anew.
  void Reopen(size_t timestep);
  // Lets go of a timestep read from the file on demand and unchanged since,
  // so that it is read again from the file when next prepared; a timestep
  // changed in memory, or held by the window of finalised timesteps, stays.
  // Whether it let go.
  bool LetGo(size_t timestep);
  // The bytes the timesteps read on demand and held take (their rows and
  // values), as counted against the track's budget (CTrack::m_ReadBudget).
  size_t CountReadBytes() const { return m_ReadBytes; }
  CParticleClassHorizontalData& operator[](size_t timestep);
  const CParticleClassHorizontalData& operator[](size_t timestep) const;
  bool IsActive(size_t timestep) const;
  // Whether Prepare can make the timestep active: it has a slot, neither
  // closed nor released. Prepare may still fail reading it.
  bool CanPrepare(size_t timestep) const;
  void SetBlocksize(size_t blocksize);
  // Grows the slot vector to n slots; it never shrinks.
  void SetTimestepCount(size_t n);
  size_t CountSlots() const { return m_Slots.size(); }
  void Clear();

  // Chart-only. Converts every row of every active timestep.
  void ConvertXY(const CXYProjectionConverter& converter);
  // Chart-only. Marks the container initialised; throws when it already is.
  void Initialise();

  size_t m_ActiveTimestep;  // index last prepared; -1 (all bits set): none
  bool m_Initialised;
  int m_FinaliseMode;  // Finalise releases data only in mode 2
  size_t m_Window;     // finalised timesteps kept in memory
  std::deque<size_t> m_FinalisedQueue;
  size_t m_Blocksize;  // values per particle row
  CParticleClass* m_pOwner;
  std::vector<SSlot> m_Slots;
  // Timesteps read from the file on demand are let go of (unless changed,
  // LetGo) once those the track holds so take more than its budget
  // (CTrack::m_ReadBudget), the least recently asked for first, whatever
  // their class; the last this many a class asked for always stay, for a
  // caller that holds a neighbour's rows. Unlimited on construction: nothing
  // is let go of.
  size_t m_ReadWindow;

 private:
  // A timestep read on demand and held, with the bytes it takes and when it
  // was last asked for (the track's count of such requests).
  struct SRead {
    size_t timestep;
    size_t bytes;
    uint64_t stamp;
  };

  void _Release(SSlot& slot);
  // A timestep just read on demand is held within the budget.
  void _HoldRead(size_t timestep);
  // A held timestep read on demand asked for again becomes the latest.
  void _Touch(size_t timestep);
  // The timestep is no longer counted as held read.
  void _Forget(size_t timestep);
  // Lets go of the least recently asked-for timesteps read of the track's
  // classes while they take more than its budget.
  void _LetGoPastBudget();

  std::list<SRead> m_Read;  // least recently asked for first
  std::unordered_map<size_t, std::list<SRead>::iterator> m_ReadAt;
  size_t m_ReadBytes;
};

}  // namespace TRK
