// The interface of every particle-track file format.
//
// The order of the virtual operations is part of the interface between trkC,
// TqChart and driver plug-ins: keep it, including the operations that nothing
// calls, and add nothing in between.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Helpkit/Helpkit.h"
#include "trk/trkBase/DateTimeInventory.h"
#include "trk/trkBase/trkBase.h"
#include "trk/trkCore/ClassVariable.h"

namespace TRK {

class CTrack;
class CParticleClass;

// What has been read and written of one record kind.
struct SRecordHalf {
  bool wanted;
  bool done;
  uint64_t count;
};
struct SRecordState {
  SRecordHalf read;
  SRecordHalf write;
};

class IFileDriver {
 public:
  // Read access modes.
  enum EReadMode { E_READ_WHOLE_TRACK = 0, E_READ_ON_DEMAND = 1 };
  // Write access modes.
  enum EWriteMode { E_WRITE_WHOLE_TRACK = 0, E_WRITE_AS_IT_GOES = 2 };
  // Option types; any other value means the format has no such option.
  enum EOptionType { E_OPTION_INT = 1, E_OPTION_DOUBLE = 2, E_OPTION_STRING = 3 };
  static constexpr int kNoOption = -2147483647 - 1;

  IFileDriver(int formatId, const std::string& textId, int fileFormatType, int maxTracksPerFile,
              const std::string& description, const std::string& defaultExtension, bool readEnabled,
              int primaryEngineSupport);

  virtual int GetFormatTraitA() = 0;
  virtual int GetFormatTraitB() = 0;
  // Sizes the record tables from the bound track.
  virtual void PrepareDataAccess();
  virtual void AddClassRecords(int count);
  virtual ~IFileDriver();
  virtual IFileDriver* Clone() const = 0;
  virtual void Create(const std::string& name);
  virtual void Create(const char* name);
  virtual void Open(const std::string& name, int mode);
  virtual void Open(const char* name, int mode);
  virtual void Close();
  virtual void BeginTransaction();
  virtual void CommitTransaction();
  virtual void Flush();
  virtual int GetTrackCount();
  virtual void DeleteTrack(int trackNo);
  // Number of the new track, -1 when none can be added.
  virtual int AddTrack();

  virtual void WriteTrackInventory(ProgressCallback callback);
  virtual void UpdateTrackInventory(ProgressCallback callback);
  virtual void WriteClassInventory(ProgressCallback callback);
  virtual void UpdateClassInventory(ProgressCallback callback);
  virtual void ReadClassInventory(int trackNo, ProgressCallback callback);
  virtual void WriteClass(const CParticleClass& cls, ProgressCallback callback);
  virtual void UpdateClass(const CParticleClass& cls, ProgressCallback callback);
  virtual void ReadClass(int trackNo, unsigned classNo, CParticleClass& cls, ProgressCallback callback);
  virtual void WriteClassVariableList(unsigned classNo, const std::vector<CClassVariable>& variables,
                                      ProgressCallback callback);
  virtual void UpdateClassVariableList(unsigned classNo, const std::vector<CClassVariable>& variables,
                                       ProgressCallback callback);
  virtual int ReadClassVariableList(unsigned classNo, std::vector<CClassVariable>& variables,
                                    ProgressCallback callback);
  virtual int ReadVariableDefinition(unsigned classNo, size_t index, ProgressCallback callback);
  virtual void WriteStatistics(ProgressCallback callback);
  virtual void UpdateStatistics(ProgressCallback callback);
  virtual int ReadStatistics(ProgressCallback callback);
  virtual void WriteClassStatistics(unsigned classNo, const std::vector<CClassVariable>& variables,
                                    ProgressCallback callback);
  virtual void UpdateClassStatistics(unsigned classNo, const std::vector<CClassVariable>& variables,
                                     ProgressCallback callback);
  virtual int ReadClassStatistics(unsigned classNo, std::vector<CClassVariable>& variables,
                                  ProgressCallback callback);
  virtual void WriteVariableStatistics(unsigned classNo, size_t index, const CClassVariable& variable,
                                       ProgressCallback callback);
  virtual void UpdateVariableStatistics(unsigned classNo, size_t index, const CClassVariable& variable,
                                        ProgressCallback callback);
  virtual int ReadVariableStatistics(unsigned classNo, size_t index, ProgressCallback callback);
  virtual void WriteParticleInventory(ProgressCallback callback);
  virtual void UpdateParticleInventory(ProgressCallback callback);
  virtual void ReadParticleInventory(ProgressCallback callback);
  virtual void WriteDateTimeInventory(ProgressCallback callback);
  virtual void UpdateDateTimeInventory(ProgressCallback callback);
  virtual int ReadDateTimeInventory(int trackNo, ProgressCallback callback);
  virtual void WriteTrackHeader(ProgressCallback callback);
  virtual void UpdateTrackHeader(ProgressCallback callback);
  virtual int ReadTrackHeader(int trackNo, ProgressCallback callback);
  virtual void WriteParticle(unsigned classNo, uint64_t pid, ProgressCallback callback);
  virtual void UpdateParticle(unsigned classNo, uint64_t pid, ProgressCallback callback);
  virtual void ReadParticle(unsigned classNo, uint64_t pid, ProgressCallback callback);
  virtual void WriteTimestepDataParticleClass(size_t index, const tq::CDateTime& time, uint64_t value,
                                              const CParticleClass& cls, unsigned classNo,
                                              ProgressCallback callback);
  virtual void UpdateTimestepDataParticleClass(size_t index, const tq::CDateTime& time, uint64_t value,
                                               const CParticleClass& cls, unsigned classNo,
                                               ProgressCallback callback);
  virtual void ReadTimestepDataParticleClass(size_t index, const tq::CDateTime& time, uint64_t value,
                                             CParticleClass& cls, unsigned classNo,
                                             ProgressCallback callback);
  virtual void WriteTimestepDataParticle(size_t index, const tq::CDateTime& time, uint64_t value,
                                         const CParticleClass& cls, unsigned classNo, uint64_t pid,
                                         const double* values, ProgressCallback callback);
  virtual void UpdateTimestepDataParticle(size_t index, const tq::CDateTime& time, uint64_t value,
                                          const CParticleClass& cls, unsigned classNo, uint64_t pid,
                                          const double* values, ProgressCallback callback);
  virtual void ReadTimestepDataParticle(size_t index, const tq::CDateTime& time, uint64_t value,
                                        CParticleClass& cls, unsigned classNo, uint64_t pid, double* values,
                                        ProgressCallback callback);
  virtual void WriteTimestepDefiniton(size_t index, const tq::CDateTime& time, uint64_t value,
                                      ProgressCallback callback);
  virtual void UpdateTimestepDefinition(size_t index, const tq::CDateTime& time, uint64_t value,
                                        ProgressCallback callback);
  virtual void ReadTimestepDefinition(size_t index, tq::CDateTime& time, uint64_t& value,
                                      ProgressCallback callback);
  virtual void WriteTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                                 ProgressCallback callback);
  virtual void UpdateTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                                  ProgressCallback callback);
  virtual void ReadTimestepData(size_t index, ProgressCallback callback);
  virtual void WriteData(ProgressCallback callback) = 0;
  virtual void UpdateData(ProgressCallback callback);
  virtual void ReadData(ProgressCallback callback) = 0;
  virtual int ReadTrack(CTrack& track, int trackNo, ProgressCallback callback) = 0;
  virtual void WriteTrack(ProgressCallback callback) = 0;
  virtual void UpdateTrack(ProgressCallback callback);
  virtual void WriteHeader(ProgressCallback callback) = 0;

  virtual int GetOptionType(int option);
  virtual void SetOptionInt(int option, int value);
  virtual int GetOptionInt(int option);
  virtual void SetOptionDouble(int option, double value);
  virtual double GetOptionDouble(int option);
  virtual const std::string& GetOptionDescription(int option);
  virtual void SetOptionString(int option, const std::string& value);
  virtual std::string GetOptionString(int option);

  virtual bool MergeTrack(IFileDriver* source, ProgressCallback callback);
  virtual bool MergeFiles(const std::string& target, const std::string& source, int kind,
                          ProgressCallback callback);
  virtual bool InitMergeFiles(const std::string& target, int flag);
  virtual bool FinaliseMergeFiles(const std::string& target, int flag, bool more);
  virtual void RecalculateVariableStatistics(int trackNo);
  virtual void Reserved82();
  virtual void Reserved83();
  virtual void Reserved84();
  virtual void Reserved85();

  // Non-virtual members.
  const std::string& GetDescription() const { return m_Description; }
  // Sets the four header pairs and every per-class entry.
  void InitRecordStates(const SRecordHalf& readTemplate, const SRecordHalf& writeTemplate);

  int GetFormatID() const { return m_FormatID; }
  const std::string& GetTextID() const { return m_TextID; }
  int GetFileFormatType() const { return m_FileFormatType; }
  int GetMaxTracksPerFile() const { return m_MaxTracksPerFile; }
  const std::string& GetDefaultExtension() const { return m_DefaultExtension; }
  bool IsWriteEnabled() const { return m_WriteEnabled; }
  bool IsReadEnabled() const { return m_ReadEnabled; }
  int GetPrimaryEngineSupport() const { return m_PrimaryEngineSupport; }
  bool IsTrackMergeAvailable() const { return m_TrackMergeAvailable; }
  bool IsFileMergeAvailable() const { return m_FileMergeAvailable; }
  CTrack* GetTrack() const { return m_pTrack; }
  const std::string& GetFileName() const { return m_FileName; }
  int GetFileMode() const { return m_FileMode; }
  // The current read and write access modes.
  int GetReadMode() const {
    return m_CurrentReadAccessMode < m_ReadAccessModes.size() ? m_ReadAccessModes[m_CurrentReadAccessMode]
                                                              : E_READ_WHOLE_TRACK;
  }
  int GetWriteMode() const {
    return m_CurrentWriteAccessMode < m_WriteAccessModes.size() ? m_WriteAccessModes[m_CurrentWriteAccessMode]
                                                                : E_WRITE_WHOLE_TRACK;
  }

  int m_FormatID;
  std::string m_TextID;
  int m_FileFormatType;  // 0 track file, 1 statistics report, 2 particle counts, 3 info report
  int m_MaxTracksPerFile;
  std::string m_Description;
  std::string m_DefaultExtension;  // without the dot
  bool m_WriteEnabled;
  bool m_ReadEnabled;
  int m_PrimaryEngineSupport;
  bool m_TrackMergeAvailable;
  bool m_FileMergeAvailable;
  CTrack* m_pTrack;  // bound track, not owned
  std::string m_FileName;
  int m_FileMode;  // -1 before Create/Open, 0 after Create, the mode given to Open
  std::vector<int> m_ReadAccessModes;
  size_t m_CurrentReadAccessMode;
  std::vector<int> m_WriteAccessModes;
  size_t m_CurrentWriteAccessMode;
  SRecordState m_TrackHeaderState;
  SRecordState m_ClassInventoryState;
  std::vector<SRecordState> m_ClassStates;  // by class position in the bound track
  SRecordState m_ParticleInventoryState;
  SRecordState m_DateTimeInventoryState;
  std::vector<SRecordState> m_TimestepDefinitionStates;  // by timestep index
  std::vector<SRecordState> m_TimestepDataStates;        // by timestep index

 protected:
  IFileDriver(const IFileDriver& other) = default;
  IFileDriver& operator=(const IFileDriver& other) = default;

  // The template a bound track's per-class and per-timestep entries start from.
  SRecordState _TableTemplate() const;
  // Grows a per-timestep table to hold entry index, new entries from the template.
  void _EnsureTimestepRecord(std::vector<SRecordState>& table, size_t index) const;
  // The write half of timestep `index`'s data entry, the table grown to it: a
  // timestep past the count the track was prepared for (it expects more
  // since) is written as any other.
  SRecordHalf& _TimestepDataWrite(size_t index);
  // Gives every timestep the bound track holds its entries in both
  // per-timestep tables: one added past the tables the track was prepared
  // with (it expected more after a merge) is written as any other.
  void _EnsureTrackTimestepRecords();
  // Counting helpers of the default operations; an index outside its table is
  // not counted.
  void _CountClassWrite(unsigned classNo);
  void _CountClassRead(unsigned classNo);
  static void _Count(std::vector<SRecordState>& table, size_t index, bool write);
};

}  // namespace TRK
