// File format 13: a text report describing a track (settings, classes and
// variables, and the totals when closed), or a plain list of the variables.
#pragma once

#include <string>

#include "trk/trkFileDriver/FileDriver.h"
#include "trk/trkFileDriverTXT/TextFile.h"

namespace TRK {

class CFileDriverInfoHeader : public CFileDriver, public CTextFile {
 public:
  CFileDriverInfoHeader();

  int GetFormatTraitA() override;
  int GetFormatTraitB() override;
  ~CFileDriverInfoHeader() override;
  IFileDriver* Clone() const override;
  void Create(const std::string& name) override;
  void Create(const char* name) override;
  void Open(const std::string& name, int mode) override;
  void Open(const char* name, int mode) override;
  void Close() override;
  void Flush() override;
  int GetTrackCount() override;
  int AddTrack() override;
  void WriteTrackHeader(ProgressCallback callback) override;
  void UpdateTrackHeader(ProgressCallback callback) override;
  void WriteTrack(ProgressCallback callback) override;
  int GetOptionType(int option) override;
  void SetOptionInt(int option, int value) override;
  int GetOptionInt(int option) override;
  void SetOptionString(int option, const std::string& value) override;
  std::string GetOptionString(int option) override;

  bool m_ReportMode;
  bool m_TimeStamps;

 private:
  void _WriteHeader();
};

}  // namespace TRK
