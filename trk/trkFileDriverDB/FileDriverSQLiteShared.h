// Helpers shared by the track database driver's files: the driver's
// exceptions, a transaction scope and the forms in which ids and statistics
// are stored.
#pragma once

#include <cstdint>
#include <string>

#include "FileDriverSQLite.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"

namespace TrackDBDriver {

// Source module named by the driver's exceptions.
inline constexpr char kModule[] = "trkFileDriverDB";
inline constexpr char kNoConnection[] = "no database connected!";
inline constexpr double kNoValue = -1e-35;

[[noreturn]] inline void Fail(const std::string& message, int line, const char* function) {
  throw trkException(message.c_str(), kModule, line, function);
}

// Throws the connection's last error: trkFileInUse when the file was held
// past the wait (also a statement that could not be prepared because the
// schema, changed by a transaction rolled back, must be read again), so that
// the caller learns the call can be made again.
[[noreturn]] inline void FailWithLastError(CSQL_DB& db, int line, const char* function) {
  const std::string message = db.GetLastError();
  if (db.LastBusy()) throw trkFileInUse(message.c_str(), kModule, line, function);
  Fail(message, line, function);
}

// Runs the caller's statements in one transaction unless one is open already,
// so that bulk writes commit (and sync the journal) once instead of per row.
// A failure rolls the transaction back: the file keeps its last committed state.
class CTransactionScope {
 public:
  explicit CTransactionScope(CSQL_DB& db) : m_db(db), m_own(db.IsOpen() && !db.InTransaction()) {
    if (!m_own || m_db.BeginTransaction() == SQLITE_OK) return;
    m_own = false;
    // A writer's transaction that found the file held past the wait: its
    // statements must not go in one by one.
    if (m_db.LastBusy())
      throw trkFileInUse(m_db.GetLastError().c_str(), kModule, __LINE__, "CTransactionScope");
  }
  CTransactionScope(const CTransactionScope&) = delete;
  CTransactionScope& operator=(const CTransactionScope&) = delete;
  ~CTransactionScope() {
    if (m_own) m_db.RollbackTransaction();
  }
  // Whether this scope began the transaction (none was open).
  bool Owns() const { return m_own; }
  void Rollback() {
    if (!m_own) return;
    m_own = false;
    m_db.RollbackTransaction();
  }
  void Commit(const char* function) {
    if (!m_own) return;
    m_own = false;
    if (m_db.CommitTransaction() != SQLITE_OK) {
      // A commit that found the file held past the wait is told as such.
      const std::string message = m_db.GetLastError();
      const bool busy = m_db.LastBusy();
      m_db.RollbackTransaction();
      if (busy) throw trkFileInUse(message.c_str(), kModule, __LINE__, function);
      Fail(message, __LINE__, function);
    }
  }

 private:
  CSQL_DB& m_db;
  bool m_own;
};

// Whether the class knows the PID, without a tree search per row: PIDs are
// issued from 1 without gaps, and a map whose least key is 1 and greatest its
// size holds exactly 1 .. size.
inline bool KnownPID(const TRK::CParticleIndexMap& particles, uint64_t pid) {
  const TRK::CParticleIndexMap::PIDMap& pids = particles.m_PIDs;
  if (!pids.empty() && pids.begin()->first == 1 && pids.rbegin()->first == pids.size())
    return pid >= 1 && pid <= pids.size();
  return pids.count(pid) != 0;
}

// Statistics columns of a VARIABLES row as they are stored.
struct SStoredStatistics {
  double min = kNoValue, max = kNoValue, sum = kNoValue;
  int count = 0;
  int hasDeleteValue = 0;
  double deleteValue = kNoValue;
  int minInfo = -1, maxInfo = -1;
};

inline SStoredStatistics StoredStatistics(const CSimpleStatisticsInfo<double, uint64_t>& statistics) {
  SStoredStatistics s;
  if (statistics.m_Count > 0) {
    s.min = statistics.m_Min;
    s.max = statistics.m_Max;
    s.sum = statistics.m_Sum;
    s.count = static_cast<int>(static_cast<uint32_t>(statistics.m_Count));
    s.minInfo = static_cast<int>(static_cast<uint32_t>(statistics.m_MinInfo));
    s.maxInfo = static_cast<int>(static_cast<uint32_t>(statistics.m_MaxInfo));
  }
  if (statistics.m_HasDeleteValue) {
    s.hasDeleteValue = 1;
    s.deleteValue = statistics.m_DeleteValue;
  }
  return s;
}

// The eight statistics columns of a VARIABLES row, in their stored order
// (min, max, sum, count, has delete value, delete value, min info, max info),
// put at to[0] .. to[7].
inline void StatisticsParameters(const CSimpleStatisticsInfo<double, uint64_t>& statistics,
                                 SQLParameter* to) {
  const SStoredStatistics s = StoredStatistics(statistics);
  to[0] = SQLParameter(s.min);
  to[1] = SQLParameter(s.max);
  to[2] = SQLParameter(s.sum);
  to[3] = SQLParameter(s.count);
  to[4] = SQLParameter(s.hasDeleteValue);
  to[5] = SQLParameter(s.deleteValue);
  to[6] = SQLParameter(s.minInfo);
  to[7] = SQLParameter(s.maxInfo);
}

// The 32-bit form in which the file stores particle ids and timestep values.
inline SQLParameter Int32(uint64_t value) {
  return SQLParameter(static_cast<int>(static_cast<uint32_t>(value)));
}

// A particle number read back: numbers are 32-bit unsigned and are stored as
// 32-bit signed values, so a negative one is the number above 2^31 that was
// written (-1 is 0xFFFFFFFF). Others are taken as the file states them.
inline uint64_t StoredParticleNumber(long long stored) {
  if (stored < 0 && stored >= INT32_MIN) return static_cast<uint32_t>(stored);
  return static_cast<uint64_t>(stored);
}

}  // namespace TrackDBDriver
