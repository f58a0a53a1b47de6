// File format 15: a text report of statistics computed from a track when the
// file is closed: per class the totals of every variable, per particle its
// own statistics, and for classes with coordinates the lengths travelled and
// the first-last distances, in 2-D and 3-D.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "trk/trkBase/SimpleStatisticsInfo.h"
#include "trk/trkFileDriver/FileDriver.h"
#include "trk/trkFileDriverTXT/TextFile.h"

namespace TRK {

// One statistics row of the report.
class CStatisticsRecord : public CSimpleStatisticsInfo<double, uint64_t> {
 public:
  enum EKind { E_VARIABLE = 1, E_LENGTH_2D = 2, E_LENGTH_3D = 3, E_DISTANCE_2D = 4, E_DISTANCE_3D = 5 };

  CStatisticsRecord(const std::string& label, int kind);

  // Adds a value that is a number other than the mark of no value (-1e-35,
  // the rows' delete value); the info goes with a new minimum or maximum.
  void AddValue(double value, uint64_t info);

  double m_SquaredDeviations;  // then the standard deviation
  double m_Initial;
  double m_Last;
  double m_Current;
  double m_Previous;
  uint64_t m_ParticleNumber;
  std::string m_Label;
  int m_Kind;
};

class CFileDriverStatistics : public CFileDriver, public CTextFile {
 public:
  CFileDriverStatistics();

  int GetFormatTraitA() override;
  int GetFormatTraitB() override;
  ~CFileDriverStatistics() override;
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
  void WriteTimestepDataParticle(size_t index, const tq::CDateTime& time, uint64_t value, const CParticleClass& cls,
                                 unsigned classNo, uint64_t pid, const double* values,
                                 ProgressCallback callback) override;
  void WriteData(ProgressCallback callback) override;
  int GetOptionType(int option) override;
  void SetOptionInt(int option, int value) override;
  int GetOptionInt(int option) override;
  void SetOptionString(int option, const std::string& value) override;
  std::string GetOptionString(int option) override;

  void PrepareRecords();
  void WriteReport();
  void WriteRecordLine(const CStatisticsRecord& record);

  // The plan and rows of one class.
  struct SClassRecords {
    unsigned number = 0;
    int64_t x = -1, y = -1, z = -1;
    bool has2D = false, has3D = false;
    size_t length2D = 0, distance2D = 0, length3D = 0, distance3D = 0;  // row positions
    std::vector<CStatisticsRecord> totals;
    std::vector<std::vector<CStatisticsRecord>> particles;  // by PID - 1
  };

  bool m_Options[16];  // on/off settings 5 to 15 (8: tree marks)
  int m_Pass;
  bool m_Geographic;
  bool m_RecordsReady;  // the passes run only once the rows exist
  std::vector<SClassRecords> m_Classes;
  std::map<unsigned, size_t> m_ClassPositions;  // class number -> position in m_Classes

 private:
  void _AddStep(SClassRecords& plan, std::vector<CStatisticsRecord>& rows, size_t row, size_t index,
                uint64_t number, double step);
  void _FinishRecords();
};

// Haversine great-circle distance on a sphere of radius 6378137 m (angles in
// degrees), combined with the vertical difference.
double GeoDistance(double lon1, double lat1, double z1, double lon2, double lat2, double z2);

}  // namespace TRK
