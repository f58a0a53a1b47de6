// The in-memory model of one particle track.
//
// The track core is compiled into trkC and into TqChart. A track built by the
// chart is filled by a driver object made in trkC, so both libraries must see
// one layout of every class here: both are built from these headers alone,
// without conditional members, and the chart's own additions are non-virtual
// members that do not change the layout. Drivers read and write the members
// directly, which is why they are public.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Helpkit/Helpkit.h"
#include "trk/trkBase/DateTimeInventory.h"
#include "trk/trkBase/trkBase.h"
#include "trk/trkCore/ParticleClass.h"

namespace TRK {

class IFileDriver;

class CTrack {
 public:
  // Bits of the open state.
  enum EOpenState { E_OPEN_NEW = 0, E_OPEN_READ = 1, E_OPEN_WRITE = 2 };

  struct SClassEntry {
    CParticleClass* pClass;
    bool borrowed;  // shared with another track, never deleted by this one
    size_t position;
  };
  struct SKeyedText {
    int key;
    std::string text;
  };

  CTrack();
  // Chart-only. The copy has no driver and is marked modified; borrowed
  // classes are shared, owned ones are copied into classes of the copy.
  CTrack(const CTrack& other);
  // Chart-only. Copies the header and the driver binding; owned classes are
  // copied as the copy constructor copies them.
  CTrack& operator=(const CTrack& other);
  // Deletes every class that is not borrowed; the driver is not owned.
  ~CTrack();

  void SetFileDriver(IFileDriver* driver) { m_pFileDriver = driver; }
  IFileDriver* GetFileDriver() const { return m_pFileDriver; }

  CParticleClass& AddParticleClass(unsigned* number);
  bool AddParticleClassCopy(const CParticleClass& source, unsigned* number);
  bool FindParticleClass(const std::string& name, size_t* index) const;
  // Throws "particle class not found!".
  CParticleClass& GetParticleClass(unsigned number) const;
  // Throws std::out_of_range for a position past the end.
  CParticleClass& GetnthParticleClass(size_t n) const;
  size_t CountParticleClasses() const { return m_Classes.size(); }
  size_t CountTimesteps() const { return m_TimestepInventory.Size(); }
  const std::string& GetProjection() const { return m_Projection; }
  double GetTimestepLength() const { return m_TimestepLength; }
  const tq::CDateTime& GetStartTime() const { return m_StartTime; }
  bool RemoveParticleClass(unsigned number);
  bool AllClassesHaveXYCoord() const;
  bool AllClassesHaveXYZCoord() const;

  // Index of the timestep; a zero time asks for the next timestep after the
  // latest one (or the start time) and is updated. A time the date-time type
  // does not hold, given or computed, is refused before anything changes, as
  // is a first timestep of a track written as it goes whose header would
  // state an expected end time the type does not hold.
  size_t AddTimestep(tq::CDateTime& time, uint64_t value);
  // The start plus (expected count - 1) timestep lengths; the start for a
  // count below 2. Throws std::out_of_range when the date-time type does not
  // hold it, so that no file states an end time it cannot read back.
  tq::CDateTime ExpectedEndTime() const;
  void FinaliseTimestep(size_t index);
  void PrepareDataAccess();
  void SetTimestepInventory(const CDateTimeInventory& inventory);
  // Gives every class timestep slots for count timesteps (a class keeps the
  // slots it has) and keeps that room for the classes added later.
  void GrowTimestepRoom(size_t count);
  // Length in the track's timestep unit.
  void SetTimestepLength(double length);

  void LoadTrack(int trackNo, ProgressCallback callback);
  void SaveTrack(ProgressCallback callback);
  void CloseTrack();
  // Merges the source track into this one.
  void ImportTrack(const CTrack& source, ProgressCallback callback);

  // Chart-only members (defined in the chart library's copy of the core).
  // The value of a particle (by number) at a timestep; class numbers count
  // from 1. -1e-35 for a class, particle, timestep or variable the track
  // does not hold. A timestep read on demand whose read fails throws the
  // read's error (trkFileInUse when the file stayed busy) and stays unread.
  double GetValue(int classNo, int particleNo, int timestep, int variable) const;
  // The stored value itself; a process-wide scratch value for a position the
  // track does not hold.
  double& GetValue(int classNo, int particleNo, int timestep, int variable);
  // Converts the x and y values of every class into the given projection and
  // makes it the track's; nothing changes unless every class has x and y.
  void ChangeProjection(const std::string& projection);

  uint64_t m_ClassCounter;
  bool m_Prepared;
  // The timestep slots each class was given by preparations, reads and merges:
  // a class added later gets as many.
  size_t m_TimestepRoom;
  IFileDriver* m_pFileDriver;  // not owned
  int m_OpenState;             // EOpenState bits
  bool m_Modified;
  std::string m_EngineName;
  std::string m_Projection;
  int m_ExpectedTimestepCount;
  int m_TimestepUnit;       // qty unit code, 1400 second .. 1405 month
  double m_TimestepLength;  // seconds
  tq::CDateTime m_StartTime;
  std::vector<SClassEntry> m_Classes;
  CDateTimeInventory m_TimestepInventory;
  std::vector<SKeyedText> m_KeyedTexts;
  // Timesteps read on demand by classes with a read window
  // (CParticleClassVerticalData::m_ReadWindow) stay in memory while together
  // they take at most this many bytes; past it, the least recently asked
  // for are let go of and read again when next asked for.
  static constexpr size_t kDefaultReadBudget = size_t{256} << 20;
  size_t m_ReadBudget = kDefaultReadBudget;
  uint64_t m_ReadRequests = 0;  // requests of timesteps read on demand, for their order

 private:
  void _CopyClasses(const CTrack& other);
  // The class counter raised to the next number no class holds.
  unsigned _NextClassNumber();
};

// Deletes a driver through its virtual destructor (so the library that made
// it frees it) and sets the pointer to null. Chart-only.
void ReleaseFileDriver(IFileDriver*& driver);

}  // namespace TRK
