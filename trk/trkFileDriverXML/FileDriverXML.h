// File formats 0 and 1: the XML track file, one track per file.
//
// Format 0 writes one element per variable value; format 1 writes each
// particle's values as one comma-separated list in a CDATA section. Either
// driver reads both layouts. Writing follows the track: the header goes out
// with the first timestep, each timestep when it is finalised (or, never
// finalised, when the file is closed), the root's end tag when the file is
// closed (also when the driver is deleted first).
// Every write is checked: a full disk or a lost file is an error, never a
// silently short file.
#pragma once

#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "SimpleXML.h"
#include "TrackXMLReader.h"
#include "trk/trkFileDriver/FileDriver.h"
#include "trk/trkFileDriver/FileWriterLock.h"

class CFileDriverXML_uncompressed : public TRK::CFileDriver {
 public:
  CFileDriverXML_uncompressed(int formatId = 0, const std::string& textId = "XML_UNCOMPRESSED");

  int GetFormatTraitA() override;
  int GetFormatTraitB() override;
  ~CFileDriverXML_uncompressed() override;
  TRK::IFileDriver* Clone() const override;
  void Create(const std::string& name) override;
  void Create(const char* name) override;
  void Open(const std::string& name, int mode) override;
  void Open(const char* name, int mode) override;
  void Close() override;
  void Flush() override;
  int GetTrackCount() override;
  int AddTrack() override;
  void WriteClassInventory(TRK::ProgressCallback callback) override;
  void ReadClassInventory(int trackNo, TRK::ProgressCallback callback) override;
  void WriteClass(const TRK::CParticleClass& cls, TRK::ProgressCallback callback) override;
  void ReadClass(int trackNo, unsigned classNo, TRK::CParticleClass& cls,
                 TRK::ProgressCallback callback) override;
  void WriteClassVariableList(unsigned classNo, const std::vector<TRK::CClassVariable>& variables,
                              TRK::ProgressCallback callback) override;
  int ReadClassVariableList(unsigned classNo, std::vector<TRK::CClassVariable>& variables,
                            TRK::ProgressCallback callback) override;
  int ReadVariableDefinition(unsigned classNo, size_t index, TRK::ProgressCallback callback) override;
  void WriteParticleInventory(TRK::ProgressCallback callback) override;
  void ReadParticleInventory(TRK::ProgressCallback callback) override;
  void WriteDateTimeInventory(TRK::ProgressCallback callback) override;
  int ReadDateTimeInventory(int trackNo, TRK::ProgressCallback callback) override;
  void WriteTrackHeader(TRK::ProgressCallback callback) override;
  void UpdateTrackHeader(TRK::ProgressCallback callback) override;
  int ReadTrackHeader(int trackNo, TRK::ProgressCallback callback) override;
  void WriteTimestepDataParticleClass(size_t index, const tq::CDateTime& time, uint64_t value,
                                      const TRK::CParticleClass& cls, unsigned classNo,
                                      TRK::ProgressCallback callback) override;
  void ReadTimestepDataParticleClass(size_t index, const tq::CDateTime& time, uint64_t value,
                                     TRK::CParticleClass& cls, unsigned classNo,
                                     TRK::ProgressCallback callback) override;
  void WriteTimestepDataParticle(size_t index, const tq::CDateTime& time, uint64_t value,
                                 const TRK::CParticleClass& cls, unsigned classNo, uint64_t pid,
                                 const double* values, TRK::ProgressCallback callback) override;
  void WriteTimestepDefiniton(size_t index, const tq::CDateTime& time, uint64_t value,
                              TRK::ProgressCallback callback) override;
  void UpdateTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                          TRK::ProgressCallback callback) override;
  void WriteTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                         TRK::ProgressCallback callback) override;
  void ReadTimestepData(size_t index, TRK::ProgressCallback callback) override;
  void WriteData(TRK::ProgressCallback callback) override;
  void ReadData(TRK::ProgressCallback callback) override;
  int ReadTrack(TRK::CTrack& track, int trackNo, TRK::ProgressCallback callback) override;
  void WriteTrack(TRK::ProgressCallback callback) override;
  int GetOptionType(int option) override;
  void SetOptionInt(int option, int value) override;
  int GetOptionInt(int option) override;
  void SetOptionString(int option, const std::string& value) override;
  std::string GetOptionString(int option) override;

  // This layout names each value element by its variable's code: a code
  // that is no element name is refused where it is set or merged in (throws),
  // never at the first timestep, which would leave the file without its track.
  void CheckElementNames(const TRK::CParticleClass& cls) const;

 protected:
  // The start of a Particle element: its Nr attribute and, with the source
  // option on, the Source element.
  SimpleXML::Element _ParticleElement(const TRK::CParticleClass& cls, uint64_t pid,
                                      const char* function) const;
  // The value of variable k of a particle row; the delete value for a
  // variable without a storage column.
  static double _Value(const TRK::CParticleClass& cls, size_t k, const double* values);
  // Writes text at the end of the output; a failed write is an error.
  void _Write(const std::string& text);
  // Settings of an element the driver writes whole: the layout flags plus a
  // line break after its end tag.
  SimpleXML::FormatSettings _WholeElementSettings() const;

  SimpleXML::Element m_Root;
  TRK::CTrackXMLReader m_Reader;
  std::ifstream m_Input;
  std::ofstream m_Output;
  TRK::CFileWriterLock m_WriterLock;  // held while the file is written
  bool m_Stylesheet;
  bool m_Source;
  SimpleXML::FormatSettings m_Format;
  // Variable codes name the value elements (only in this layout).
  bool m_CodesAreElementNames;
  bool m_HeaderWritten;
  // While ReadTrack reads the file into its track (which adds the timesteps).
  bool m_Reading = false;
  // While a timestep is written: the first error that ended a class's
  // particle list, reported once the timestep element is closed.
  bool m_WritingTimestep;
  std::exception_ptr m_ClassError;
  TRK::CFinaliseWaits m_Waits;

 private:
  using TRK::CFileDriver::ReadClassInventory;
  using TRK::CFileDriver::ReadClassVariableList;
  using TRK::CFileDriver::ReadDateTimeInventory;
  using TRK::CFileDriver::ReadTimestepData;
  using TRK::CFileDriver::ReadTrackHeader;
  using TRK::CFileDriver::ReadVariableDefinition;

  void _CheckVariableCodes() const;
  void _WriteStylesheet() const;
  void _ResetWriteStates();
  // Throws the error kept in m_ClassError, if any, and forgets it.
  void _ReportClassError();
};

class CFileDriverXML_compressed : public CFileDriverXML_uncompressed {
 public:
  CFileDriverXML_compressed();

  ~CFileDriverXML_compressed() override;
  TRK::IFileDriver* Clone() const override;
  void WriteTimestepDataParticle(size_t index, const tq::CDateTime& time, uint64_t value,
                                 const TRK::CParticleClass& cls, unsigned classNo, uint64_t pid,
                                 const double* values, TRK::ProgressCallback callback) override;
};
