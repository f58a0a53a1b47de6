// A grd0 data file (time series on one equidistant calendar axis) as the
// count and per-particle drivers write and merge it, through xfio.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Helpkit/Helpkit.h"
#include "suite/xfio/xfio.h"

class CGrd0File {
 public:
  struct SItem {
    std::string name;
    int itemType;
    int unit;
    int dataType;  // 1 single precision, else double
  };

  CGrd0File();
  CGrd0File(const CGrd0File&) = delete;
  CGrd0File& operator=(const CGrd0File&) = delete;
  ~CGrd0File();

  // Writing, in this order. Failures leave the handles null and are seen by
  // the answers of the later steps.
  void CreateHeader(const std::string& title, int itemCount);
  bool SetTimeAxis(const std::string& date, const std::string& time, double stepSeconds);
  bool AddItem(const std::string& name, int itemType, int unit);
  bool WriteItemDefinitions();
  void CreateFile(const std::string& name);
  // The next item value of the current time step; 0 when written.
  int WriteValue(float value);

  // Reading and merging.
  bool OpenEdit(const std::string& name);
  // One whole time step; false when values has not one entry per item.
  bool ReadItemValues(std::vector<double>& values);
  // Adds the values of source into destination: 0 merged, 1 a file cannot be
  // opened, 2 the time axes differ, 3 the items differ, 4 a time step could not
  // be read or written.
  static int MergeCountFiles(const std::string& destination, const std::string& source);
  // Whether MergeCountFiles would accept the two files, without changing
  // either: 0 when it would, else its answer 1, 2 or 3.
  static int CheckCountFiles(const std::string& destination, const std::string& source);

  void Close();

  // For tests only: while positive, every value that ReadItemValues reads or
  // MergeCountFiles writes counts it down, and the one that brings it to 0
  // fails as a failed data-file call does (a disk error part way). 0: off.
  static inline std::atomic<int> s_FailingValueAccess{0};

  GrdHeader* m_pHeader;
  xfioFile* m_pFile;
  std::vector<SItem> m_Items;
  std::string m_Grd0FileName;
  double m_DeleteValue;
  tq::CDateTime m_Start;
  double m_TimeStep;  // seconds
  int m_TimestepCount;
};
