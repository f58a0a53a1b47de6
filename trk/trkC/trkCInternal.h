// Shared helpers of the C interface: the last error, handle checks and the
// TRK-string rule.
#pragma once

#include <string>

#include "trk/trkBase/trkException.h"
#include "trk/trkC/trkC.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriver/FileDriver.h"

namespace TRK {
namespace capi {

// Records the code and the place that set it; answers the code.
int SetError(int code, int location);
int LastError();
int LastErrorLocation();

// Handles handed out by the interface and not yet released; a handle that is
// not among them is refused with its code instead of being used.
void AddDriver(IFileDriver* driver);
void RemoveDriver(IFileDriver* driver);
bool IsDriver(void* handle);
void AddTrack(CTrack* track);
void RemoveTrack(CTrack* track);
bool IsTrack(void* handle);
bool IsClass(void* handle);
bool IsVariable(void* handle);
// The class that holds the variable, null when none does.
CParticleClass* ClassOfVariable(const void* handle);
// Unbinds every live track bound to the driver.
void UnbindTracks(IFileDriver* driver);
// The live track bound to the driver, or null.
CTrack* TrackOfDriver(IFileDriver* driver);

// A track written as it goes keeps in memory a step whose trkFinaliseTimestep
// the file refused; its end (release or close of the track or its file) writes
// it, as the finalise made again would. NoteFinalise records the answer of a
// finalise of the step (written or refused).
void NoteFinalise(const CTrack& track, size_t index, bool written);
// Writes each step of the track whose finalise was refused. A file held past
// the wait throws trkFileInUse and leaves the steps still to write; any other
// refusal is answered false once the others are written, and the end goes on.
bool WriteRefusedFinalises(CTrack& track);
// The driver's file was closed by its host: its tracks' refused steps stay unwritten.
void NoteClosed(const IFileDriver& driver);

// Throws "Missmatch in TRK string size" unless text has exactly length characters.
void CheckStringSize(const char* text, int length);
// Copies a text result into a caller buffer that holds a text of the declared
// length; answers 1 (nothing written) when it does not fit.
int CopyTRKString(void* buffer, int length, const std::string& text);
// Copies into a plain buffer of size bytes; answers 1 when text and zero do not fit.
int CopySized(char* buffer, int size, const std::string& text);

// Closes the driver's file before a handle is released. A file held past the
// wait leaves the file, its handles and what they have to write as they were,
// so that the call made again closes and releases; any other failure still
// releases (release()) and passes the error on.
template <class Release>
void CloseBeforeRelease(IFileDriver& driver, Release release) {
  try {
    driver.Close();
  } catch (const trkFileInUse&) {
    throw;
  } catch (...) {
    release();
    throw;
  }
}

}  // namespace capi
}  // namespace TRK

// Each source file of the interface sets TRK_LOCATION_BASE so that the
// locations of all exits differ.
#ifndef TRK_LOCATION_BASE
#define TRK_LOCATION_BASE 0
#endif
#define TRK_FAIL(code) return ::TRK::capi::SetError((code), TRK_LOCATION_BASE + __LINE__)
#define TRK_TRY try {
#define TRK_CATCH                                                               \
  }                                                                             \
  catch (const trkFileInUse&) {                                                 \
    return ::TRK::capi::SetError(trkFILE_IN_USE, TRK_LOCATION_BASE + __LINE__); \
  }                                                                             \
  catch (...) {                                                                 \
    return ::TRK::capi::SetError(100, TRK_LOCATION_BASE + __LINE__);            \
  }
