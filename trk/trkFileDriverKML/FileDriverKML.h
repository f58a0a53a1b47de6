// File format 3: the track as one KML document, written whole when the track
// is saved (through the whole-file save: the file holds the last document
// saved complete); and the merge of two such documents.
#pragma once

#include <string>

#include "trk/trkFileDriver/FileDriver.h"

class CFileDriverKML : public TRK::CFileDriver {
 public:
  CFileDriverKML();

  int GetFormatTraitA() override;
  int GetFormatTraitB() override;
  ~CFileDriverKML() override;
  TRK::IFileDriver* Clone() const override;
  void Create(const std::string& name) override;
  void Create(const char* name) override;
  void Open(const std::string& name, int mode) override;
  void Open(const char* name, int mode) override;
  void Close() override;
  void Flush() override;
  int GetTrackCount() override;
  int AddTrack() override;
  void WriteTrack(TRK::ProgressCallback callback) override;
  bool MergeFiles(const std::string& destination, const std::string& source, int kind,
                  TRK::ProgressCallback callback) override;
};
