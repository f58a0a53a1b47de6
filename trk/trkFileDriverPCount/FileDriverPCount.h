// File formats 11 and 12: the number of particles of every class at every
// timestep, as a text table (11) or as a grd0 time series with one item per
// class (12).
#pragma once

#include <cstdint>
#include <string>

#include "trk/trkFileDriver/FileDriver.h"
#include "trk/trkFileDriverGrd0/grd0file/Grd0File.h"
#include "trk/trkFileDriverTXT/TextFile.h"

namespace TRK {

// The count base: one begin, one count per class in class order, one end per timestep.
class CFileDriverPCount : public CFileDriver {
 public:
  using CFileDriver::CFileDriver;

  // Overriding one overload hides the others of the same name in the base, so the using lines
  // below are needed to keep the std::string forms callable.
  void Create(const char* name) override;
  void Open(const char* name, int mode) override;
  using CFileDriver::Create;
  using CFileDriver::Open;
  // Runs between the begin and end hooks, once per class, and must put out exactly one count, also
  // for a class without particles.
  void WriteTimestepDataParticleClass(size_t index, const tq::CDateTime& time, uint64_t value,
                                      const CParticleClass& cls, unsigned classNo,
                                      ProgressCallback callback) override;
  void WriteTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                         ProgressCallback callback) override;
  void WriteTimestepDefiniton(size_t index, const tq::CDateTime& time, uint64_t value,
                              ProgressCallback callback) override;
  void WriteData(ProgressCallback callback) override;
  void UpdateTrackHeader(ProgressCallback callback) override;
  // Refused for a step that is already written, because a stated count is not rewritten.
  void UpdateTimestepDataParticle(size_t index, const tq::CDateTime& time, uint64_t value,
                                  const CParticleClass& cls, unsigned classNo, uint64_t pid,
                                  const double* values, ProgressCallback callback) override;

  // The number is the timestep's value as given to WriteTimestepData. The text driver prints it
  // with the time; the grd0 driver uses neither.
  virtual void WriteCountTimestepBegin(uint64_t number, const tq::CDateTime& time) = 0;
  virtual void WriteClassCount(uint64_t number, const CParticleClass& cls, uint64_t count) = 0;
  // Completes the step: the text driver ends its line, the grd0 driver flushes the step to the
  // file and throws if that fails.
  virtual void WriteCountTimestepEnd() = 0;

 protected:
  // Knows which announced timesteps are still to be written. Both Close methods empty it while the
  // file mode is still 0.
  CFinaliseWaits m_Waits;
};

// Takes the order of calls from CFileDriverPCount and the stream, separator, comment prefix and
// shared options from CTextFile.
class CFileDriverPCountTxt : public CFileDriverPCount, public CTextFile {
 public:
  CFileDriverPCountTxt();

  int GetFormatTraitA() override;
  int GetFormatTraitB() override;
  ~CFileDriverPCountTxt() override;
  IFileDriver* Clone() const override;
  void Create(const std::string& name) override;
  void Open(const std::string& name, int mode) override;
  using CFileDriverPCount::Create;
  using CFileDriverPCount::Open;
  // Call this rather than rely on destruction: it writes the waiting steps and reports a failure
  // by throwing.
  void Close() override;
  void Flush() override;
  int GetTrackCount() override;
  int AddTrack() override;
  void WriteTrackHeader(ProgressCallback callback) override;
  int GetOptionType(int option) override;
  void SetOptionInt(int option, int value) override;
  int GetOptionInt(int option) override;
  void SetOptionString(int option, const std::string& value) override;
  std::string GetOptionString(int option) override;
  void WriteCountTimestepBegin(uint64_t number, const tq::CDateTime& time) override;
  void WriteClassCount(uint64_t number, const CParticleClass& cls, uint64_t count) override;
  void WriteCountTimestepEnd() override;

  // Option 6, on by default. It affects the column heading alone; the class list above it gives
  // both number and name.
  bool m_ClassNamesInHeading;
  // Option 5, on by default. It is read both in WriteTrackHeader and in Close, so set it before
  // the header is written to have the two stamps agree.
  bool m_TimeStamps;
};

// Takes the order of calls from CFileDriverPCount and the header and file handles from CGrd0File.
// The file handle stays null until WriteTrackHeader, and is null again after Close.
class CFilerDriverPCountGrd0 : public CFileDriverPCount, public CGrd0File {
 public:
  CFilerDriverPCountGrd0();

  int GetFormatTraitA() override;
  int GetFormatTraitB() override;
  ~CFilerDriverPCountGrd0() override;
  IFileDriver* Clone() const override;
  void Create(const std::string& name) override;
  void Open(const std::string& name, int mode) override;
  using CFileDriverPCount::Create;
  using CFileDriverPCount::Open;
  void Close() override;
  void Flush() override;
  int GetTrackCount() override;
  int AddTrack() override;
  void WriteTrackHeader(ProgressCallback callback) override;
  // Adds the counts of source to destination. A mismatch or a missing file gives false; the kind
  // and the callback are not used.
  bool MergeFiles(const std::string& destination, const std::string& source, int kind,
                  ProgressCallback callback) override;
  void WriteCountTimestepBegin(uint64_t number, const tq::CDateTime& time) override;
  void WriteClassCount(uint64_t number, const CParticleClass& cls, uint64_t count) override;
  void WriteCountTimestepEnd() override;

 protected:
  // The per-particle driver: format 14 with its own text id and description.
  CFilerDriverPCountGrd0(const std::string& textId, const std::string& description);
  // Throws trkException with the data-file library's last message.
  [[noreturn]] static void FailGrd0(const char* message, int line, const char* function);
};

}  // namespace TRK
