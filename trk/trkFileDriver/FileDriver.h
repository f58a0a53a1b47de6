// The base driver: the shared defaults of every particle-track format.
#pragma once

#include <string>
#include <vector>

#include "trk/trkCore/ClassVariable.h"
#include "trk/trkFileDriver/IFileDriver.h"

namespace TRK {

class CTrack;
class CParticleClass;

// Timesteps a track added as it goes whose finalise has not written them yet,
// for the drivers that write a timestep once: a save passes over them (a
// timestep in the file cannot take the rows set after it) and leaves them to
// their finalise; closing the file writes those never finalised.
class CFinaliseWaits {
 public:
  // Timestep `index` was added; it waits unless it is written already.
  void Announce(size_t index, bool written) {
    if (index >= m_waiting.size()) m_waiting.resize(index + 1, false);
    if (!written) m_waiting[index] = true;
  }
  bool Awaits(size_t index) const { return index < m_waiting.size() && m_waiting[index]; }
  // Whether the save running now passes over timestep `index`.
  bool Deferred(size_t index) const { return m_saving && Awaits(index); }
  void Written(size_t index) {
    if (Awaits(index)) m_waiting[index] = false;
  }
  void Clear() { m_waiting.clear(); }
  // Runs save() as a save: the waiting timesteps are passed over meanwhile.
  template <class Save>
  void AsSave(Save&& save) {
    m_saving = true;
    try {
      save();
    } catch (...) {
      m_saving = false;
      throw;
    }
    m_saving = false;
  }
  // write(i) for every timestep i below count still waiting, in order.
  template <class Write>
  void ForEachWaiting(size_t count, Write&& write) {
    for (size_t i = 0; i < count && i < m_waiting.size(); ++i)
      if (m_waiting[i]) write(i);
  }

 private:
  std::vector<bool> m_waiting;
  bool m_saving = false;
};

class CFileDriver : public IFileDriver {
 public:
  CFileDriver(int formatId, const std::string& textId, int fileFormatType, int maxTracksPerFile,
              const std::string& description, const std::string& defaultExtension, bool readEnabled,
              int primaryEngineSupport);

  int GetFormatTraitA() override;
  int GetFormatTraitB() override;
  ~CFileDriver() override;
  IFileDriver* Clone() const override;
  void DeleteTrack(int trackNo) override;
  void WriteClassInventory(ProgressCallback callback) override;
  void WriteClass(const CParticleClass& cls, ProgressCallback callback) override;
  void ReadClass(int trackNo, unsigned classNo, CParticleClass& cls, ProgressCallback callback) override;
  void WriteClassVariableList(unsigned classNo, const std::vector<CClassVariable>& variables,
                              ProgressCallback callback) override;
  void WriteStatistics(ProgressCallback callback) override;
  void WriteClassStatistics(unsigned classNo, const std::vector<CClassVariable>& variables,
                            ProgressCallback callback) override;
  int ReadClassStatistics(unsigned classNo, std::vector<CClassVariable>& variables,
                          ProgressCallback callback) override;
  int ReadVariableStatistics(unsigned classNo, size_t index, ProgressCallback callback) override;
  void WriteParticleInventory(ProgressCallback callback) override;
  void ReadParticleInventory(ProgressCallback callback) override;
  void WriteDateTimeInventory(ProgressCallback callback) override;
  void WriteTrackHeader(ProgressCallback callback) override;
  // Called before the track's header, a class or a variable changes: the
  // next save or the close states the change; a format that has written its
  // header and cannot rewrite it throws instead, and nothing is changed.
  void UpdateTrackHeader(ProgressCallback callback) override;
  // Called before a class is added to the track (UpdateClassInventory),
  // before class `cls` is removed from it (UpdateClass), and before a variable
  // is added to or removed from a class (UpdateClassVariableList): each is a
  // change of the header, which states the classes and their variables, and
  // goes to UpdateTrackHeader. A format that cannot state the change throws,
  // and nothing is changed.
  void UpdateClassInventory(ProgressCallback callback) override;
  void UpdateClass(const CParticleClass& cls, ProgressCallback callback) override;
  void UpdateClassVariableList(unsigned classNo, const std::vector<CClassVariable>& variables,
                               ProgressCallback callback) override;
  void WriteTimestepDataParticleClass(size_t index, const tq::CDateTime& time, uint64_t value,
                                      const CParticleClass& cls, unsigned classNo,
                                      ProgressCallback callback) override;
  void ReadTimestepDataParticleClass(size_t index, const tq::CDateTime& time, uint64_t value,
                                     CParticleClass& cls, unsigned classNo,
                                     ProgressCallback callback) override;
  void WriteTimestepDataParticle(size_t index, const tq::CDateTime& time, uint64_t value,
                                 const CParticleClass& cls, unsigned classNo, uint64_t pid,
                                 const double* values, ProgressCallback callback) override;
  void WriteTimestepDefiniton(size_t index, const tq::CDateTime& time, uint64_t value,
                              ProgressCallback callback) override;
  void WriteTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                         ProgressCallback callback) override;
  // Sizes the record tables for the track's expected timesteps as the base
  // does, but a track prepared again (to expect more timesteps after a merge
  // or a save) keeps the records of the timesteps its file holds: the tables
  // only grow, so that a format that writes a timestep once still refuses a
  // change to one it wrote.
  void PrepareDataAccess() override;
  // Called before a value of timestep `index` changes: the change reaches the
  // file with the next save or the close, which write what the track holds;
  // a format that cannot rewrite a timestep it wrote throws instead, and the
  // value is not changed.
  void UpdateTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                          ProgressCallback callback) override;
  // Called before values of particle `pid` are set into timestep `index`
  // (a row added there, or a second row of the particle): by default a
  // change of the timestep as UpdateTimestepData takes it; a format whose
  // file states the rows of a timestep once it is written (the counts)
  // throws instead, and nothing is set.
  void UpdateTimestepDataParticle(size_t index, const tq::CDateTime& time, uint64_t value,
                                  const CParticleClass& cls, unsigned classNo, uint64_t pid,
                                  const double* values, ProgressCallback callback) override;
  void WriteData(ProgressCallback callback) override;
  void ReadData(ProgressCallback callback) override;
  int ReadTrack(CTrack& track, int trackNo, ProgressCallback callback) override;
  void WriteTrack(ProgressCallback callback) override;
  void WriteHeader(ProgressCallback callback) override;

  // Operations the base adds, in this order after the interface's.
  using IFileDriver::ReadClassInventory;
  using IFileDriver::ReadClassVariableList;
  using IFileDriver::ReadDateTimeInventory;
  using IFileDriver::ReadTimestepData;
  using IFileDriver::ReadTrackHeader;
  using IFileDriver::ReadVariableDefinition;
  using IFileDriver::ReadVariableStatistics;
  virtual void ReadClassInventory(CTrack& track, int trackNo, ProgressCallback callback);
  virtual int ReadClassVariableList(unsigned classNo, CClassVariableList& variables,
                                    ProgressCallback callback);
  virtual void WriteVariableDefinition(unsigned classNo, size_t index, const CClassVariable& variable,
                                       ProgressCallback callback);
  virtual int ReadVariableDefinition(unsigned classNo, size_t index, CClassVariable& variable,
                                     ProgressCallback callback);
  virtual int ReadVariableStatistics(unsigned classNo, size_t index, CClassVariable& variable,
                                     ProgressCallback callback);
  virtual int ReadDateTimeInventory(int trackNo, CDateTimeInventory& inventory, ProgressCallback callback);
  virtual int ReadTrackHeader(CTrack& track, int trackNo, ProgressCallback callback);
  virtual void Reserved93();
  virtual void Reserved94();
  virtual void Reserved95();
  virtual void ReadTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                                ProgressCallback callback);

  // Binds a track (unbinding any other first) and sizes the record tables.
  void AttachTrack(CTrack& track);
  void DetachTrack();
  // name + "." + default extension when the file name part has no dot.
  std::string CompleteFileName(const std::string& name) const;
  // The file properties of the C interface: ints are written to the int
  // *value points to, texts into the buffer *value points to, which has room
  // for length characters and a terminating zero. Answers 0, 1 when a text
  // does not fit (nothing written) or 100 for an id that is not a file property.
  int GetFileDetail(int id, void** value, int length);

 protected:
  CFileDriver(const CFileDriver& other) = default;
  CFileDriver& operator=(const CFileDriver& other) = default;

  // Throws unless the file is open (for writing or reading): a write through a
  // handle whose file was closed must not pass for one that reached it.
  void _RequireOpen(const char* function) const;
  // Notes timestep `index`, just added as the track goes, in `waits` unless
  // its data are written already.
  void _AnnounceTimestep(CFinaliseWaits& waits, size_t index) const;
  // Writes (WriteTimestepData) the timesteps of the bound track still
  // waiting in `waits`: a close writes those never finalised as they stand.
  void _WriteWaitingTimesteps(CFinaliseWaits& waits);
  // For the formats that write their header and each timestep once: a change
  // of the header (or a class or variable) once it is written, or of a value
  // of a timestep once it is written, would never reach the file, so it is
  // refused with a message naming the file.
  void _RefuseHeaderChange(const char* function) const;
  void _RefuseTimestepChange(size_t index, const char* function) const;
};

}  // namespace TRK
