// The C interface: tracks, classes, variables, timesteps and particles.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "trk/trkBase/trkException.h"
#include "trk/trkC/trkC.h"
#include "trk/trkFileDriver/NumberFormat.h"
#define TRK_LOCATION_BASE 20000
#include "trk/trkC/trkCInternal.h"

using namespace TRK;
using namespace TRK::capi;

namespace {

CTrack& T(void* track) { return *static_cast<CTrack*>(track); }
CParticleClass& C(void* cls) { return *static_cast<CParticleClass*>(cls); }
CClassVariable& V(void* variable) { return *static_cast<CClassVariable*>(variable); }

// A host reads a track in any order: one step after another, or one particle
// across all steps. Each class holds the timesteps it read from the file
// while the track's together take at most the budget, letting go of the
// least recently asked for past it, so that a track that fits is read once
// and the memory a longer one takes does not grow with its length. The last
// few steps of each class stay whatever the budget, for a host that looks
// back at neighbours; timesteps changed in memory stay. The budget, in MiB,
// is the environment's TRK_READ_BUDGET_MB when that is a whole number (decimal
// digits alone: no sign, blank, fraction or suffix), read as each track is
// opened or loaded; any other text leaves the default.
constexpr size_t kReadWindow = 4;

// The budget in bytes the environment sets.
size_t ReadBudget() {
  const char* text = std::getenv("TRK_READ_BUDGET_MB");
  if (!text || !*text || text[std::strspn(text, "0123456789")] != '\0') return CTrack::kDefaultReadBudget;
  errno = 0;
  const unsigned long long mib = std::strtoull(text, nullptr, 10);
  if (errno != 0 || mib > (std::numeric_limits<size_t>::max() >> 20)) return CTrack::kDefaultReadBudget;
  return static_cast<size_t>(mib) << 20;
}

void HoldStepsReadWithinBudget(CTrack& track) {
  track.m_ReadBudget = ReadBudget();
  for (const CTrack::SClassEntry& entry : track.m_Classes)
    entry.pClass->m_TimestepData.m_ReadWindow = kReadWindow;
}

// Binds a new track to the driver.
CTrack* NewBoundTrack(IFileDriver* driver) {
  auto track = std::make_unique<CTrack>();
  track->SetFileDriver(driver);
  if (auto* base = dynamic_cast<CFileDriver*>(driver))
    base->AttachTrack(*track);
  else
    driver->m_pTrack = track.get();
  return track.release();
}

// Sets the timestep length given in the track's unit. Every format states its
// times in whole seconds, and the next timestep lies a whole number of seconds
// after the latest: a length with a fraction of a second (or none at all)
// would give steps a file cannot tell apart, so it is refused and the track
// keeps its length. A length a rounding error away from whole seconds (0.1 h)
// is taken as those seconds. A negative length would put each next step
// before the latest one: it is refused likewise.
void SetWholeSecondLength(CTrack& track, double length) {
  const double before = track.m_TimestepLength;
  const bool modified = track.m_Modified;
  track.SetTimestepLength(length);
  const double seconds = track.m_TimestepLength;
  const double whole = std::round(seconds);
  if (std::isfinite(seconds) && !(seconds < 0.0) &&
      std::fabs(seconds - whole) <= 1e-9 * std::max(1.0, std::fabs(seconds))) {
    track.m_TimestepLength = whole;
    return;
  }
  track.m_TimestepLength = before;
  track.m_Modified = modified;
  const std::string text = !std::isfinite(seconds) ? "not a number"
                           : seconds < 0.0         ? PrintNumber("%.15g", 0, 0, 0, length)
                                                   : PrintNumber("%.15g", 0, 0, 0, seconds) + " s";
  const char* reason = seconds < 0.0 ? " refused: a timestep cannot last a negative time"
                                     : " refused: files state times in whole seconds, so a timestep must "
                                       "last a whole number of seconds";
  throw trkException(("timestep length " + text + reason).c_str(), __FILE_NAME__, __LINE__,
                     "trkSetTrackDetail");
}

// The driver to which a change of the track is announced:
// the one the track is written to. A track read from its file takes changes
// in memory only, and its save answers 100.
CFileDriver* WriterOf(const CTrack& track) {
  if (!track.m_pFileDriver || track.m_OpenState == CTrack::E_OPEN_READ) return nullptr;
  return dynamic_cast<CFileDriver*>(track.m_pFileDriver);
}

// Announces a change just made to the header, a class or a variable of the
// track to the track's writer: a writer that refuses it (a format that has
// written what changed and cannot rewrite it) has restore undo it, so that the
// call that answers 100 changes nothing. A change taken marks the track
// modified: its next save states it.
template <class Restore>
void AnnounceChange(CTrack* track, bool changed, Restore&& restore) {
  if (!track || !changed) return;
  const bool modified = track->m_Modified;
  if (CFileDriver* writer = WriterOf(*track)) {
    try {
      writer->UpdateTrackHeader(nullptr);
    } catch (...) {
      restore();
      track->m_Modified = modified;
      throw;
    }
  }
  track->m_Modified = true;
}

// Announces, before it is made, that a variable of the class is added or
// removed: a writer that has stated the class's variables and cannot restate
// them throws, and nothing changes. A change taken marks the track modified.
void AnnounceVariableList(CParticleClass& cls) {
  CTrack* track = cls.m_pTrack;
  if (!track) return;
  if (CFileDriver* writer = WriterOf(*track))
    writer->UpdateClassVariableList(cls.m_Number, cls.m_Variables.m_Variables, nullptr);
  track->m_Modified = true;
}

// The header fields of a track that its files state.
struct SHeaderFields {
  explicit SHeaderFields(const CTrack& t)
      : engine(t.m_EngineName),
        projection(t.m_Projection),
        specification(t.m_TimestepInventory.m_Specification),
        unit(t.m_TimestepUnit),
        count(t.m_ExpectedTimestepCount),
        length(t.m_TimestepLength),
        start(t.m_StartTime) {}
  bool operator==(const SHeaderFields& o) const {
    return engine == o.engine && projection == o.projection && specification == o.specification &&
           unit == o.unit && count == o.count && length == o.length && start == o.start;
  }
  void RestoreTo(CTrack& t) const {
    t.m_EngineName = engine;
    t.m_Projection = projection;
    t.m_TimestepInventory.m_Specification = specification;
    t.m_TimestepUnit = unit;
    t.m_ExpectedTimestepCount = count;
    t.m_TimestepLength = length;
    t.m_StartTime = start;
  }
  std::string engine, projection;
  int specification, unit, count;
  double length;
  tq::CDateTime start;
};

bool SameVariableTexts(const CClassVariable& a, const CClassVariable& b) {
  return a.m_Code == b.m_Code && a.m_Description == b.m_Description && a.m_QtyItem == b.m_QtyItem &&
         a.m_QtyUnit == b.m_QtyUnit && a.m_Conversion == b.m_Conversion && a.m_DataType == b.m_DataType &&
         std::memcmp(&a.m_DeleteValue, &b.m_DeleteValue, sizeof a.m_DeleteValue) == 0;
}

}  // namespace

extern "C" {

int trkAddTrack(void* driver, void** track, int* trackNo) {
  if (trackNo) *trackNo = -1;
  if (!IsDriver(driver)) TRK_FAIL(trkINVALID_DRIVER);
  if (!track || *track) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  IFileDriver* d = static_cast<IFileDriver*>(driver);
  const int n = d->AddTrack();
  if (n <= 0) TRK_FAIL(trkTRACK_COUNT_EXCEEDED);
  CTrack* t = NewBoundTrack(d);
  t->m_Modified = true;
  AddTrack(t);
  if (trackNo) *trackNo = n;
  *track = t;
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkDeleteTrack(void* driver, int trackNo) {
  if (!IsDriver(driver)) TRK_FAIL(trkINVALID_DRIVER);
  TRK_TRY
  static_cast<IFileDriver*>(driver)->DeleteTrack(trackNo);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkOpenTrack(void* driver, int trackNo, void** track) {
  if (!track) TRK_FAIL(trkINVALID_TRACK);
  if (!IsDriver(driver)) TRK_FAIL(trkINVALID_DRIVER);
  IFileDriver* d = static_cast<IFileDriver*>(driver);
  if (TrackOfDriver(d)) TRK_FAIL(trkFILE_IN_USE);
  if (*track) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  std::unique_ptr<CTrack> t(NewBoundTrack(d));
  t->m_OpenState |= CTrack::E_OPEN_READ;
  try {
    d->ReadTrack(*t, trackNo, nullptr);
  } catch (...) {
    // The track is not handed out; leave the driver unbound.
    if (auto* base = dynamic_cast<CFileDriver*>(d)) base->DetachTrack();
    throw;
  }
  t->m_Modified = false;
  HoldStepsReadWithinBudget(*t);
  AddTrack(t.get());
  *track = t.release();
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkPrepareDataAccess(void* track) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  // Every class the track holds, by position: a class removed leaves a gap
  // in the numbers, which must not keep the others from being prepared.
  const size_t n = T(track).CountParticleClasses();
  for (size_t position = 0; position < n; ++position)
    T(track).GetnthParticleClass(position).PrepareDataAccess();
  T(track).PrepareDataAccess();
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkSaveTrack(void* track) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  T(track).SaveTrack(nullptr);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkLoadTrack(void* track) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  T(track).LoadTrack(1, nullptr);
  HoldStepsReadWithinBudget(T(track));
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkCloseTrack(void* track) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  const bool whole = WriteRefusedFinalises(T(track));
  T(track).CloseTrack();
  if (T(track).m_pFileDriver) NoteClosed(*T(track).m_pFileDriver);
  if (!whole) TRK_FAIL(100);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkRelaseTrack(void** track) {
  if (!track || !IsTrack(*track)) TRK_FAIL(trkINVALID_TRACK);
  CTrack* t = static_cast<CTrack*>(*track);
  const auto release = [t] {
    RemoveTrack(t);
    delete t;
  };
  TRK_TRY
  const bool whole = WriteRefusedFinalises(*t);
  if (IFileDriver* d = t->m_pFileDriver) {
    CloseBeforeRelease(*d, release);
    t->m_Modified = false;
    if (auto* base = dynamic_cast<CFileDriver*>(d))
      base->DetachTrack();
    else
      d->m_pTrack = nullptr;
    t->m_pFileDriver = nullptr;
  }
  release();
  if (!whole) TRK_FAIL(100);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkSetTrackDetail(void* track, int id, int length, void* value) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  CTrack& t = T(track);
  int result = 0;
  const bool needsValue = static_cast<unsigned>(id) != 0x10040009u;
  if (needsValue && !value) TRK_FAIL(trkUNDEFINED);
  const SHeaderFields before(t);
  switch (static_cast<unsigned>(id)) {
    case 0x10C00001:
      CheckStringSize(static_cast<const char*>(value), length);
      t.m_EngineName = static_cast<const char*>(value);
      break;
    case 0x10000002: {
      const unsigned spec = static_cast<unsigned>(*static_cast<const int*>(value));
      t.m_TimestepInventory.m_Specification = spec == 0x10080003u   ? CDateTimeInventory::E_SPEC_FIXED
                                              : spec == 0x10080004u ? CDateTimeInventory::E_SPEC_VARIABLE
                                                                    : CDateTimeInventory::E_SPEC_UNDEFINED;
      break;
    }
    case 0x10200005: {
      const int unit = *static_cast<const int*>(value);
      t.m_TimestepUnit = unit >= 1400 && unit <= 1405 ? unit : 1400;
      break;
    }
    case 0x10200006:
      SetWholeSecondLength(t, *static_cast<const double*>(value));
      break;
    case 0x10200007:
      t.m_ExpectedTimestepCount = *static_cast<const int*>(value);
      break;
    case 0x10040008:
      t.m_StartTime = TextToValidDateTime(static_cast<const char*>(value));
      break;
    case 0x10C0000A:
      CheckStringSize(static_cast<const char*>(value), length);
      t.m_Projection = static_cast<const char*>(value);
      break;
    default:
      result = 4;
      break;
  }
  AnnounceChange(&t, !(SHeaderFields(t) == before), [&] { before.RestoreTo(t); });
  t.m_Modified = true;
  TRK_FAIL(result);
  TRK_CATCH
}

int trkGetTrackDetail(void* track, int id, int length, void** value) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  const CTrack& t = T(track);
  if (!value || !*value) TRK_FAIL(trkUNDEFINED);
  auto putInt = [value](int v) { *static_cast<int*>(*value) = v; };
  switch (static_cast<unsigned>(id)) {
    case 0x10C00001:
      TRK_FAIL(CopyTRKString(*value, length, t.m_EngineName));
    case 0x10000002:
      putInt(t.m_TimestepInventory.m_Specification == CDateTimeInventory::E_SPEC_FIXED ? 0x10080003
                                                                                       : 0x10080004);
      break;
    case 0x10200005:
      putInt(t.m_TimestepUnit);
      break;
    case 0x10200006:
      *static_cast<double*>(*value) = t.m_TimestepLength;
      break;
    case 0x10200007:
      // The timesteps the track holds, whatever count it expects (the
      // expected end time states that one).
      putInt(static_cast<int>(t.CountTimesteps()));
      break;
    case 0x10040008:
      TRK_FAIL(CopyTRKString(*value, length, DateTimeToText(t.m_StartTime)));
    case 0x10040009: {
      const double seconds = (t.m_ExpectedTimestepCount - 1) * t.m_TimestepLength;
      TRK_FAIL(CopyTRKString(*value, length,
                             DateTimeToText(AddSecondsChecked(t.m_StartTime, seconds, "expected end time"))));
    }
    case 0x10C0000A:
      TRK_FAIL(CopyTRKString(*value, length, t.m_Projection));
    default:
      TRK_FAIL(trkNOT_AVAILABLE);
  }
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkCountParticleClass(void* track, int* count) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  if (count) *count = static_cast<int>(T(track).CountParticleClasses());
  TRK_FAIL(trkOK);
}

int trkAllClassesHaveXYCoord(void* track, int* result) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  if (result) *result = T(track).AllClassesHaveXYCoord() ? 1 : 0;
  TRK_FAIL(trkOK);
}

int trkAllClassesHaveXYZCoord(void* track, int* result) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  if (result) *result = T(track).AllClassesHaveXYZCoord() ? 1 : 0;
  TRK_FAIL(trkOK);
}

int trkAddParticleClass(void* track, void** cls, int* number) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  if (!cls || *cls) TRK_FAIL(trkINVALID_CLASS);
  TRK_TRY
  CTrack& t = T(track);
  // A writer that has stated its classes and cannot state one more refuses
  // the class here, before the track changes.
  if (CFileDriver* writer = WriterOf(t)) writer->UpdateClassInventory(nullptr);
  unsigned n = 0;
  CParticleClass& c = t.AddParticleClass(&n);
  // A class added to a prepared track, or to one read from its file, gets
  // its timestep slots at once, as many as the other classes were given (also
  // when they are gone): its variables are then stored as they are added.
  if (t.m_Prepared || (t.m_OpenState & CTrack::E_OPEN_READ)) {
    c.PrepareDataAccess();
    c.SetTimestepCount(std::max({static_cast<size_t>(std::max(t.m_ExpectedTimestepCount, 0)),
                                 t.CountTimesteps(), t.m_TimestepRoom}));
  }
  // A class added to a track read lets go of the steps it read as the file's
  // classes do, where it held every step it was asked for.
  if (t.m_OpenState & CTrack::E_OPEN_READ) c.m_TimestepData.m_ReadWindow = kReadWindow;
  if (number) *number = static_cast<int>(n);
  *cls = &c;
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkRemoveParticleClass(void* track, int number) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  CTrack& t = T(track);
  const auto entry = std::find_if(t.m_Classes.begin(), t.m_Classes.end(), [&](const CTrack::SClassEntry& e) {
    return e.pClass && e.pClass->m_Number == static_cast<unsigned>(number);
  });
  if (entry == t.m_Classes.end()) return -1;
  // A writer that has stated its classes and cannot restate them refuses the
  // removal here, before the track changes.
  CFileDriver* writer = WriterOf(t);
  if (writer) writer->UpdateClass(*entry->pClass, nullptr);
  const size_t position = static_cast<size_t>(entry - t.m_Classes.begin());
  const bool borrowed = entry->borrowed;
  if (!t.RemoveParticleClass(static_cast<unsigned>(number))) return -1;
  // The writer's class records follow the classes' positions.
  if (writer && !borrowed && position < writer->m_ClassStates.size())
    writer->m_ClassStates.erase(writer->m_ClassStates.begin() + static_cast<std::ptrdiff_t>(position));
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetParticleClassFromID(void* track, int number, void** cls) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  if (!cls) TRK_FAIL(trkINVALID_CLASS);
  *cls = &T(track).GetParticleClass(static_cast<unsigned>(number));
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetParticleClassFromName(void* track, const char* name, int length, void** cls) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  CheckStringSize(name, length);
  if (!cls) TRK_FAIL(trkINVALID_CLASS);
  size_t index = 0;
  if (!T(track).FindParticleClass(name, &index))
    throw trkException("particle class not found!", __FILE_NAME__, __LINE__, "TRK::CTrack::GetParticleClass");
  *cls = &T(track).GetnthParticleClass(index);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetnthParticleClass(void* track, int position, int* number, void** cls) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  if (position < 0 || !cls) TRK_FAIL(trkUNDEFINED);
  CParticleClass& c = T(track).GetnthParticleClass(static_cast<size_t>(position));
  *cls = &c;
  if (number) *number = static_cast<int>(c.m_Number);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkReleaseParticleClass(void** cls) {
  if (!cls || !*cls) TRK_FAIL(trkINVALID_CLASS);
  // Classes handed out by this interface belong to their track, which deletes
  // them; deleting one here would free it twice.
  TRK_FAIL(trkINVALID_CLASS);
}

int trkSetParticleClassDetail(void* cls, int id, int length, const char* value) {
  if (!IsClass(cls)) TRK_FAIL(trkINVALID_CLASS);
  TRK_TRY
  CheckStringSize(value, length);
  const unsigned detail = static_cast<unsigned>(id);
  if (detail != 0x08C00001u && detail != 0x08C00002u) TRK_FAIL(trkUNDEFINED);
  CParticleClass& c = C(cls);
  const std::string name = c.m_Name, description = c.m_Description;
  if (detail == 0x08C00001u)
    c.SetName(value);
  else
    c.m_Description = value;
  AnnounceChange(c.m_pTrack, c.m_Name != name || c.m_Description != description, [&] {
    c.m_Name = name;
    c.m_Description = description;
  });
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetParticleClassDetail(void* cls, int id, int length, void** value) {
  if (!IsClass(cls)) TRK_FAIL(trkINVALID_CLASS);
  TRK_TRY
  if (!value) TRK_FAIL(trkUNDEFINED);
  CheckStringSize(static_cast<const char*>(*value), length);
  const CParticleClass& c = C(cls);
  switch (static_cast<unsigned>(id)) {
    case 0x08C00001:
      TRK_FAIL(CopyTRKString(*value, length, c.m_Name));
    case 0x08C00002:
      TRK_FAIL(CopyTRKString(*value, length, c.m_Description));
    case 0x08200003:
      *static_cast<int*>(*value) = static_cast<int>(c.m_Particles.m_MaxNumber);
      break;
    case 0x08200004:
      *static_cast<int*>(*value) = static_cast<int>(c.m_Particles.m_MinNumber);
      break;
    default:
      TRK_FAIL(trkUNDEFINED);
  }
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetParticelClassMinMaxParticleNumber(void* cls, int* smallest, int* largest) {
  if (!IsClass(cls)) TRK_FAIL(trkINVALID_CLASS);
  if (smallest) *smallest = static_cast<int>(C(cls).m_Particles.m_MinNumber);
  if (largest) *largest = static_cast<int>(C(cls).m_Particles.m_MaxNumber);
  TRK_FAIL(trkOK);
}

int trkCountClassVariables(void* cls, int* count) {
  if (!IsClass(cls)) TRK_FAIL(trkINVALID_CLASS);
  if (count) *count = static_cast<int>(C(cls).CountVariables(true));
  TRK_FAIL(trkOK);
}

int trkAddClassVariable(void* cls, void** variable, int* index) {
  if (!IsClass(cls)) TRK_FAIL(trkINVALID_CLASS);
  if (!variable || *variable) TRK_FAIL(trkINVALID_VARIABLE);
  TRK_TRY
  AnnounceVariableList(C(cls));
  const size_t i = C(cls).AddVariable();
  if (index) *index = static_cast<int>(i);
  *variable = &C(cls).m_Variables[i];
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkRemoveClassVariable(void* cls, int index) {
  if (!IsClass(cls)) TRK_FAIL(trkINVALID_CLASS);
  if (index < 0 || static_cast<size_t>(index) >= C(cls).m_Variables.Size()) TRK_FAIL(trkINVALID_VARIABLE);
  TRK_TRY
  AnnounceVariableList(C(cls));
  C(cls).RemoveVariable(static_cast<size_t>(index));
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetClassVariableFromID(void* cls, int index, void** variable) {
  if (!IsClass(cls)) TRK_FAIL(trkINVALID_CLASS);
  if (!variable || *variable) TRK_FAIL(trkINVALID_VARIABLE);
  if (index < 0 || static_cast<size_t>(index) >= C(cls).m_Variables.Size()) TRK_FAIL(trkINVALID_VARIABLE);
  *variable = &C(cls).m_Variables[static_cast<size_t>(index)];
  TRK_FAIL(trkOK);
}

int trkGetClassVariableFromName(void* cls, int, const char* code, void** variable) {
  if (!IsClass(cls)) TRK_FAIL(trkINVALID_CLASS);
  if (!variable || *variable || !code) TRK_FAIL(trkINVALID_VARIABLE);
  const int64_t index = C(cls).m_Variables.FindVariable(code);
  if (index < 0) TRK_FAIL(trkINVALID_VARIABLE);
  *variable = &C(cls).m_Variables[static_cast<size_t>(index)];
  TRK_FAIL(trkOK);
}

int trkReleaseClassVariable(void** variable) {
  if (!variable || !*variable) TRK_FAIL(trkINVALID_VARIABLE);
  TRK_FAIL(trkOK);
}

int trkSetClassVariableDetail(void* variable, int id, int length, void* value) {
  if (!IsVariable(variable)) TRK_FAIL(trkINVALID_VARIABLE);
  TRK_TRY
  if (!value) TRK_FAIL(trkUNDEFINED);
  CClassVariable& v = V(variable);
  const CClassVariable before = v;
  switch (static_cast<unsigned>(id)) {
    case 0x04000001: {
      const unsigned type = static_cast<unsigned>(*static_cast<const int*>(value));
      v.m_DataType = type == 0x04080003u   ? CClassVariable::E_DATA_FLOAT
                     : type == 0x04080004u ? CClassVariable::E_DATA_INTEGER
                                           : CClassVariable::E_DATA_DOUBLE;
      break;
    }
    case 0x04080009: {
      const unsigned conversion = static_cast<unsigned>(*static_cast<const int*>(value));
      v.m_Conversion = conversion == 0x0408000Bu   ? CClassVariable::E_CONVERSION_FROM_BASE
                       : conversion == 0x0408000Cu ? CClassVariable::E_CONVERSION_FROM_USER
                                                   : CClassVariable::E_CONVERSION_NONE;
      break;
    }
    case 0x04100005:
      v.m_DeleteValue = *static_cast<const double*>(value);
      break;
    case 0x04200007:
      v.m_QtyItem = *static_cast<const int*>(value);
      break;
    case 0x04200008:
      v.m_QtyUnit = *static_cast<const int*>(value);
      break;
    case 0x04C0000D:
      CheckStringSize(static_cast<const char*>(value), length);
      v.m_Code = static_cast<const char*>(value);
      break;
    case 0x04C0000E:
      CheckStringSize(static_cast<const char*>(value), length);
      v.m_Description = static_cast<const char*>(value);
      break;
    default:
      TRK_FAIL(trkUNDEFINED);
  }
  const CParticleClass* owner = ClassOfVariable(variable);
  AnnounceChange(owner ? owner->m_pTrack : nullptr, !SameVariableTexts(v, before), [&] { v = before; });
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetClassVariableDetail(void* variable, int id, int length, void** value) {
  if (!IsVariable(variable)) TRK_FAIL(trkINVALID_VARIABLE);
  TRK_TRY
  if (!value || !*value) TRK_FAIL(trkUNDEFINED);
  const CClassVariable& v = V(variable);
  auto putInt = [value](int x) { *static_cast<int*>(*value) = x; };
  switch (static_cast<unsigned>(id)) {
    case 0x04000001:
      putInt(v.m_DataType == CClassVariable::E_DATA_FLOAT     ? 0x04080003
             : v.m_DataType == CClassVariable::E_DATA_INTEGER ? 0x04080004
                                                              : 0x04080002);
      break;
    case 0x04080009:
      putInt(v.m_Conversion == CClassVariable::E_CONVERSION_FROM_BASE   ? 0x0408000B
             : v.m_Conversion == CClassVariable::E_CONVERSION_FROM_USER ? 0x0408000C
                                                                        : 0x0408000A);
      break;
    case 0x04100005:
      *static_cast<double*>(*value) = v.m_DeleteValue;
      break;
    case 0x04200007:
      putInt(v.m_QtyItem);
      break;
    case 0x04200008:
      putInt(v.m_QtyUnit);
      break;
    case 0x04C0000D:
      TRK_FAIL(CopyTRKString(*value, length, v.m_Code));
    case 0x04C0000E:
      TRK_FAIL(CopyTRKString(*value, length, v.m_Description));
    default:
      TRK_FAIL(trkUNDEFINED);
  }
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkCountTimesteps(void* track, int* count) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  if (count) *count = static_cast<int>(T(track).CountTimesteps());
  TRK_FAIL(trkOK);
}

int trkAddTimestep(void* track, const char* dateTime, int value, int* index) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  if (!dateTime) TRK_FAIL(trkUNDEFINED);
  tq::CDateTime time = TextToValidDateTime(dateTime);
  const size_t i = T(track).AddTimestep(time, static_cast<uint64_t>(static_cast<unsigned>(value)));
  if (index) *index = static_cast<int>(i);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkAddNextTimestep(void* track, int* index) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  tq::CDateTime time;
  const size_t i = T(track).AddTimestep(time, 0);
  if (index) *index = static_cast<int>(i);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkFindTimestep(void* track, const char* dateTime, int mode, int* index) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  if (!dateTime) TRK_FAIL(trkUNDEFINED);
  const tq::CDateTime time = TextToDateTime(dateTime);
  int inventoryMode = CDateTimeInventory::E_FIND_EXACT;
  switch (static_cast<unsigned>(mode)) {
    case 0x02000001:
      inventoryMode = CDateTimeInventory::E_FIND_PREVIOUS;
      break;
    case 0x02000002:
      inventoryMode = CDateTimeInventory::E_FIND_NEXT;
      break;
    case 0x02000003:
      inventoryMode = CDateTimeInventory::E_FIND_NEAREST;
      break;
    default:
      break;
  }
  size_t found = 0;
  if (T(track).m_TimestepInventory.Find(time, found, inventoryMode, tq::CDateTimeSpan(0.0)) && index)
    *index = static_cast<int>(found);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkFinaliseTimestep(void* track) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  const int64_t current = T(track).m_TimestepInventory.m_CurrentTimestep;
  if (current < 0) TRK_FAIL(trkUNDEFINED);
  try {
    T(track).FinaliseTimestep(static_cast<size_t>(current));
  } catch (...) {
    NoteFinalise(T(track), static_cast<size_t>(current), false);
    throw;
  }
  NoteFinalise(T(track), static_cast<size_t>(current), true);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkAddParticle(void* track, int classNumber, unsigned number, int source, int* pid) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  CParticleClass& c = T(track).GetParticleClass(static_cast<unsigned>(classNumber));
  const size_t before = c.m_Particles.Size();
  const uint64_t p = c.m_Particles.Insert(number, source);
  // A new particle is a change the next save writes (a KML placemark).
  if (c.m_Particles.Size() != before) T(track).m_Modified = true;
  if (pid) *pid = static_cast<int>(p);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetPIDFromNumber(void* track, int classNumber, int number, int, int* pid) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  uint64_t p = 0;
  const CParticleClass& c = T(track).GetParticleClass(static_cast<unsigned>(classNumber));
  if (c.m_Particles.FindPID(static_cast<uint64_t>(static_cast<unsigned>(number)), p) && pid)
    *pid = static_cast<int>(p);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkCountParticles(void* track, int timestep, int classNumber, int* count) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  CParticleClass& c = T(track).GetParticleClass(static_cast<unsigned>(classNumber));
  // A timestep without a slot counts 0. One the track has dropped from
  // memory (written and released) is refused, as its values are: a count of
  // 0 would pass for a timestep without particles. So is one whose read
  // fails (5 when the file stayed busy), which stays unread.
  int n = 0;
  if (timestep >= 0 && static_cast<size_t>(timestep) < c.m_TimestepData.CountSlots()) {
    c.m_TimestepData.Prepare(static_cast<size_t>(timestep));
    n = static_cast<int>(c.m_TimestepData[static_cast<size_t>(timestep)].CountRows());
  }
  if (count) *count = n;
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetnthParticleInTimestep(void* track, int classNumber, int timestep, int n, int* number, int* source) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  CParticleClass& c = T(track).GetParticleClass(static_cast<unsigned>(classNumber));
  if (timestep < 0 || n < 0) TRK_FAIL(trkUNDEFINED);
  c.m_TimestepData.Prepare(static_cast<size_t>(timestep));
  const CParticleClassHorizontalData& data = c.m_TimestepData[static_cast<size_t>(timestep)];
  if (static_cast<size_t>(n) >= data.m_Rows.size()) TRK_FAIL(trkUNDEFINED);
  uint64_t particle = 0;
  int src = 0;
  if (c.m_Particles.FindNumber(data.m_Rows[static_cast<size_t>(n)].pid, particle, src)) {
    if (number) *number = static_cast<int>(particle);
    if (source) *source = src;
  }
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkPrepareParticles(void) { TRK_FAIL(trkUNDEFINED); }

int trkSetParticleTimestepValues(void* track, int classNumber, int pid, int timestep, int,
                                 const double* values) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  if (!values || timestep < 0) TRK_FAIL(trkUNDEFINED);
  CTrack& t = T(track);
  CParticleClass& c = t.GetParticleClass(static_cast<unsigned>(classNumber));
  const size_t index = static_cast<size_t>(timestep);
  const uint64_t id = static_cast<uint64_t>(static_cast<unsigned>(pid));
  c.m_TimestepData.Prepare(index);
  // A particle has one row per timestep: values set again for a particle
  // that has its row there replace that row's values, as a modify of each
  // value would (the variable statistics keep the values first set).
  const bool again = c.m_TimestepData[index].FindRow(id) >= 0;
  // Into a timestep already written, as a modified value: the writer takes
  // the change (its next save writes the timestep again) or refuses it.
  if (CFileDriver* writer = WriterOf(t); writer && index < t.m_TimestepInventory.Size()) {
    const tq::CDateTime& time = t.m_TimestepInventory.GetTime(index);
    const uint64_t value = t.m_TimestepInventory.GetValue(index);
    if (again)
      writer->UpdateTimestepData(index, time, value, nullptr);
    else
      writer->UpdateTimestepDataParticle(index, time, value, c, c.m_Number, id, values, nullptr);
  }
  if (!again || !c.OverwriteTimestepValues(index, id, values, c.m_Variables.m_StoredCount))
    c.SetTimestepValues(index, id, values);
  t.m_Modified = true;
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetParticleTimestepValues(void* track, int classNumber, int pid, int timestep, int, double** values) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  if (!values || !*values || timestep < 0) TRK_FAIL(trkUNDEFINED);
  T(track)
      .GetParticleClass(static_cast<unsigned>(classNumber))
      .GetTimestepValues(static_cast<size_t>(timestep), static_cast<uint64_t>(static_cast<unsigned>(pid)),
                         *values);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkModifyParticleTimestepValue(void* track, int classNumber, int pid, int timestep, int variableIndex,
                                   double value) {
  if (!IsTrack(track)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
  CParticleClass& c = T(track).GetParticleClass(static_cast<unsigned>(classNumber));
  if (timestep < 0) TRK_FAIL(trkUNDEFINED);
  if (variableIndex < 0 || static_cast<size_t>(variableIndex) >= c.m_Variables.Size())
    TRK_FAIL(trkINVALID_VARIABLE);
  c.m_TimestepData.Prepare(static_cast<size_t>(timestep));
  CParticleClassHorizontalData& data = c.m_TimestepData[static_cast<size_t>(timestep)];
  const int64_t row = data.FindRow(static_cast<uint64_t>(static_cast<unsigned>(pid)));
  const int64_t column = c.m_Variables[static_cast<size_t>(variableIndex)].m_StorageColumn;
  if (row >= 0 && column >= 0 && static_cast<size_t>(column) < data.m_ValuesPerRow) {
    CTrack& t = T(track);
    const size_t index = static_cast<size_t>(timestep);
    // The writer takes the change (its next save writes the timestep again)
    // or refuses it, when it has written the timestep and cannot rewrite it.
    if (CFileDriver* writer = WriterOf(t); writer && index < t.m_TimestepInventory.Size())
      writer->UpdateTimestepData(index, t.m_TimestepInventory.GetTime(index),
                                 t.m_TimestepInventory.GetValue(index), nullptr);
    data.GetValueRow(static_cast<size_t>(row))[static_cast<size_t>(column)] = value;
    data.m_Modified = true;
    data.m_AsRead = false;
    t.m_Modified = true;
  }
  TRK_FAIL(trkOK);
  TRK_CATCH
}

}  // extern "C"
