// File format 10: the track as a text table, written while the track is
// built: a comment header describing the track and its classes, then one row
// per particle and timestep.
#pragma once

#include <string>

#include "TextFile.h"
#include "trk/trkFileDriver/FileDriver.h"

// Joins the driver interface, which hands over the track's records, with the text output helpers.
// Create or Open comes first, then the timesteps, then Close, which is needed for a complete file
// because it writes what is still held back.
class CFileDriverTXT : public TRK::CFileDriver, public TRK::CTextFile {
 public:
  CFileDriverTXT();

  int GetFormatTraitA() override;
  int GetFormatTraitB() override;
  ~CFileDriverTXT() override;
  TRK::IFileDriver* Clone() const override;
  void Create(const std::string& name) override;
  void Create(const char* name) override;
  void Open(const std::string& name, int mode) override;
  void Open(const char* name, int mode) override;
  void Close() override;
  void Flush() override;
  int GetTrackCount() override;
  int AddTrack() override;
  // Writes the whole header, class blocks and column titles included, and only once.
  void WriteTrackHeader(TRK::ProgressCallback callback) override;
  void UpdateTrackHeader(TRK::ProgressCallback callback) override;
  // Writes one row; the index is not used, and value is what appears in the Timestep column.
  void WriteTimestepDataParticle(size_t index, const tq::CDateTime& time, uint64_t value,
                                 const TRK::CParticleClass& cls, unsigned classNo, uint64_t pid,
                                 const double* values, TRK::ProgressCallback callback) override;
  void WriteTimestepDefiniton(size_t index, const tq::CDateTime& time, uint64_t value,
                              TRK::ProgressCallback callback) override;
  void WriteTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                         TRK::ProgressCallback callback) override;
  void UpdateTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                          TRK::ProgressCallback callback) override;
  void WriteData(TRK::ProgressCallback callback) override;
  // Holds the header back while the track has no timesteps.
  void WriteHeader(TRK::ProgressCallback callback) override;
  int GetOptionType(int option) override;
  void SetOptionInt(int option, int value) override;
  int GetOptionInt(int option) override;
  void SetOptionString(int option, const std::string& value) override;
  std::string GetOptionString(int option) override;

  // Option 5: governs both the creation line in the header and the stamp at the close.
  bool m_TimeStamps;
  // Zero until then, so rows written earlier would get no padding.
  size_t m_MaxVariableCount;  // taken when the header is written
  // Decides which timesteps are put off; Close empties it after the header.
  TRK::CFinaliseWaits m_Waits;

 private:
  void _WriteHeader();
};
