/*
 * Keeps the process-wide state behind the C interface: the last error and the registers of live
 * drivers and tracks. Handles are checked by address against these registers, and classes and
 * variables are found by walking the registered tracks. NoteFinalise remembers steps whose
 * finalising failed, and WriteRefusedFinalises later tries them again through the track's driver.
 * Two helpers copy text into caller buffers under different size rules. Nothing here locks the
 * state, so calls that use it must not overlap.
 */
#include <cstring>
#include <map>
#include <set>

#include "trk/trkBase/trkException.h"
#include "trk/trkC/trkC.h"
#include "trk/trkC/trkCInternal.h"

namespace TRK {
namespace capi {

namespace {
// The pointers are keys and own nothing. An entry has to go before its object's address can be
// reused, or a new object there would inherit it.
struct SState {
  int lastError = 0;
  int lastErrorLocation = 0;
  std::set<void*> drivers;
  std::set<void*> tracks;
  // Per track, the steps whose trkFinaliseTimestep was refused and not made
  // again since.
  std::map<const CTrack*, std::set<size_t>> refusedFinalises;
  // Drivers whose file the host closed: their tracks write nothing more.
  std::set<const IFileDriver*> closed;
};
// Never destroyed: the library's unload code may still use it.
SState& State() {
  static SState* state = new SState;
  return *state;
}
}  // namespace

// Returns the code it was given, so a caller can record and return a status in one statement.
int SetError(int code, int location) {
  State().lastError = code;
  State().lastErrorLocation = location;
  return code;
}
int LastError() { return State().lastError; }
int LastErrorLocation() { return State().lastErrorLocation; }

void AddDriver(IFileDriver* driver) { State().drivers.insert(driver); }
void RemoveDriver(IFileDriver* driver) {
  State().drivers.erase(driver);
  // Without this, a new driver at the same address would count as closed and its refused steps
  // would not be noted.
  State().closed.erase(driver);
}
// The handle is compared but not dereferenced, so a removed one is simply not found. It must have
// been converted from an IFileDriver*, because a derived pointer can convert to a different void*
// address.
bool IsDriver(void* handle) { return handle && State().drivers.count(handle); }
void AddTrack(CTrack* track) { State().tracks.insert(track); }
void RemoveTrack(CTrack* track) {
  State().tracks.erase(track);
  State().refusedFinalises.erase(track);
}
bool IsTrack(void* handle) { return handle && State().tracks.count(handle); }

// A class counts only while a registered track lists it, so its handle stops being valid once the
// class or its track is removed.
bool IsClass(void* handle) {
  if (!handle) return false;
  for (void* t : State().tracks)
    for (const CTrack::SClassEntry& entry : static_cast<CTrack*>(t)->m_Classes)
      if (entry.pClass == handle) return true;
  return false;
}

bool IsVariable(void* handle) {
  if (!handle) return false;
  for (void* t : State().tracks)
    for (const CTrack::SClassEntry& entry : static_cast<CTrack*>(t)->m_Classes)
      for (const CClassVariable& variable : entry.pClass->m_Variables.m_Variables)
        if (&variable == handle) return true;
  return false;
}

// Returns null for a handle that matches no variable, null included, since no element has a null
// address.
CParticleClass* ClassOfVariable(const void* handle) {
  for (void* t : State().tracks)
    for (const CTrack::SClassEntry& entry : static_cast<CTrack*>(t)->m_Classes)
      for (const CClassVariable& variable : entry.pClass->m_Variables.m_Variables)
        if (&variable == handle) return entry.pClass;
  return nullptr;
}

// The tracks stay registered with a null driver, so code that uses a track's driver must allow for
// null.
void UnbindTracks(IFileDriver* driver) {
  for (void* t : State().tracks) {
    CTrack* track = static_cast<CTrack*>(t);
    if (track->m_pFileDriver == driver) track->m_pFileDriver = nullptr;
  }
}

// The link must hold both ways: of two tracks pointing at one driver, only the one in its m_pTrack
// is returned. The driver must not be null, because an unbound track would match it.
CTrack* TrackOfDriver(IFileDriver* driver) {
  for (void* t : State().tracks) {
    CTrack* track = static_cast<CTrack*>(t);
    if (track->m_pFileDriver == driver && driver->m_pTrack == track) return track;
  }
  return nullptr;
}

// The database takes a step again, its rows replacing those of its
// particles; the other formats write a step once.
static bool TakesStepsAgain(const IFileDriver* driver) {
  // The null test comes first because UnbindTracks can leave a track without a driver.
  return driver && driver->GetFormatID() == 2 && !State().closed.count(driver) &&
         driver->GetWriteMode() == IFileDriver::E_WRITE_AS_IT_GOES;
}

void NoteClosed(const IFileDriver& driver) { State().closed.insert(&driver); }

// A success clears only its own step: with 3 and 5 noted, writing 3 leaves 5, and writing 5
// removes the track's entry.
void NoteFinalise(const CTrack& track, size_t index, bool written) {
  auto& refused = State().refusedFinalises;
  if (!written) {
    if (TakesStepsAgain(track.m_pFileDriver) && track.m_OpenState != CTrack::E_OPEN_READ)
      refused[&track].insert(index);
    return;
  }
  const auto steps = refused.find(&track);
  if (steps == refused.end()) return;
  steps->second.erase(index);
  if (steps->second.empty()) refused.erase(steps);
}

// Tries the noted steps in ascending order, each in its own transaction. If 4 of {2, 4, 6} fails,
// 6 is still tried, the result is false and all three are forgotten. If 4 meets trkFileInUse, the
// exception leaves and 4 and 6 stay noted. Where the driver no longer takes steps again, the notes
// are dropped and the answer is true.
bool WriteRefusedFinalises(CTrack& track) {
  auto& refused = State().refusedFinalises;
  const auto steps = refused.find(&track);
  if (steps == refused.end()) return true;
  IFileDriver* driver = track.m_pFileDriver;
  bool whole = true;
  if (TakesStepsAgain(driver) && track.m_OpenState != CTrack::E_OPEN_READ) {
    const CDateTimeInventory& inventory = track.m_TimestepInventory;
    // A copy, because the loop erases from the original set while going through the indices.
    const std::set<size_t> indices = steps->second;
    for (const size_t index : indices) {
      // A step the track no longer holds (a merge took it back) has nothing to write.
      bool held = false;
      for (const CTrack::SClassEntry& entry : track.m_Classes)
        held = held || (entry.pClass && entry.pClass->m_TimestepData.IsActive(index));
      if (held && index < inventory.Size()) {
        try {
          driver->BeginTransaction();
          driver->WriteTimestepData(index, inventory.GetTime(index), inventory.GetValue(index), nullptr);
          driver->CommitTransaction();
        } catch (const trkFileInUse&) {
          throw;
        } catch (...) {
          whole = false;
          continue;
        }
      }
      // Erased straight after the commit, so a later trkFileInUse does not cause this step to be
      // written twice.
      steps->second.erase(index);
    }
  }
  refused.erase(&track);
  return whole;
}

// The length excludes the terminating zero: "abc" passes with 3 and throws with 2 or 4. Null and
// negative lengths are caught before strlen and the cast.
void CheckStringSize(const char* text, int length) {
  if (!text || length < 0 || std::strlen(text) != static_cast<size_t>(length))
    throw trkException("Missmatch in TRK string size", __FILE_NAME__, __LINE__, "trkCheckStringSize");
}

// The buffer's present text shows its capacity, so it must arrive filled with exactly length
// nonzero characters and a terminator. Ten filler characters admit a text of up to 10, copied with
// its zero as 11 bytes. A shorter result shortens the string, so refill the buffer before passing
// the same length again.
int CopyTRKString(void* buffer, int length, const std::string& text) {
  CheckStringSize(static_cast<const char*>(buffer), length);
  if (text.size() > static_cast<size_t>(length)) return trkBUFFER_TOO_SMALL;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return trkOK;
}

// Here size counts the terminating zero: "abc" needs 4, and 3 is refused. A null buffer or
// negative size returns a status instead of throwing.
int CopySized(char* buffer, int size, const std::string& text) {
  if (!buffer || size < 0 || static_cast<size_t>(size) <= text.size()) return trkBUFFER_TOO_SMALL;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return trkOK;
}

}  // namespace capi
}  // namespace TRK
