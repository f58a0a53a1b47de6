#include <cstring>
#include <set>

#include "trk/trkBase/trkException.h"
#include "trk/trkC/trkC.h"
#include "trk/trkC/trkCInternal.h"

namespace TRK {
namespace capi {

namespace {
struct SState {
  int lastError = 0;
  int lastErrorLocation = 0;
  std::set<void*> drivers;
  std::set<void*> tracks;
};
// Never destroyed: the library's unload code may still use it.
SState& State() {
  static SState* state = new SState;
  return *state;
}
}  // namespace

int SetError(int code, int location) {
  State().lastError = code;
  State().lastErrorLocation = location;
  return code;
}
int LastError() { return State().lastError; }
int LastErrorLocation() { return State().lastErrorLocation; }

void AddDriver(IFileDriver* driver) { State().drivers.insert(driver); }
void RemoveDriver(IFileDriver* driver) { State().drivers.erase(driver); }
bool IsDriver(void* handle) { return handle && State().drivers.count(handle); }
void AddTrack(CTrack* track) { State().tracks.insert(track); }
void RemoveTrack(CTrack* track) { State().tracks.erase(track); }
bool IsTrack(void* handle) { return handle && State().tracks.count(handle); }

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

CParticleClass* ClassOfVariable(const void* handle) {
  for (void* t : State().tracks)
    for (const CTrack::SClassEntry& entry : static_cast<CTrack*>(t)->m_Classes)
      for (const CClassVariable& variable : entry.pClass->m_Variables.m_Variables)
        if (&variable == handle) return entry.pClass;
  return nullptr;
}

void UnbindTracks(IFileDriver* driver) {
  for (void* t : State().tracks) {
    CTrack* track = static_cast<CTrack*>(t);
    if (track->m_pFileDriver == driver) track->m_pFileDriver = nullptr;
  }
}

CTrack* TrackOfDriver(IFileDriver* driver) {
  for (void* t : State().tracks) {
    CTrack* track = static_cast<CTrack*>(t);
    if (track->m_pFileDriver == driver && driver->m_pTrack == track) return track;
  }
  return nullptr;
}

void CheckStringSize(const char* text, int length) {
  if (!text || length < 0 || std::strlen(text) != static_cast<size_t>(length))
    throw trkException("Missmatch in TRK string size", __FILE_NAME__, __LINE__, "trkCheckStringSize");
}

int CopyTRKString(void* buffer, int length, const std::string& text) {
  CheckStringSize(static_cast<const char*>(buffer), length);
  if (text.size() > static_cast<size_t>(length)) return trkBUFFER_TOO_SMALL;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return trkOK;
}

int CopySized(char* buffer, int size, const std::string& text) {
  if (!buffer || size < 0 || static_cast<size_t>(size) <= text.size()) return trkBUFFER_TOO_SMALL;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return trkOK;
}

}  // namespace capi
}  // namespace TRK
