// Reading a track from its database: the header, classes, variables and
// timesteps, a step's particle rows on demand or the whole track, and the
// indexes that speed reading up.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>

#include "FileDriverSQLite.h"
#include "FileDriverSQLiteShared.h"
#include "TrackDBSchema.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"

using TRK::CClassVariable;
using TRK::CClassVariableList;
using TRK::CDateTimeInventory;
using TRK::CParticleClass;
using TRK::CTrack;
using TRK::ProgressCallback;
using namespace TrackDBDriver;

int CFileDriverSQLite::ReadTrack(CTrack& track, int trackNo, ProgressCallback callback) {
  static const char kFunction[] = "CFileDriverSQLite::ReadTrack";
  // The file's classes are found by their position in the track: read into
  // a track that holds classes (one read already), they would be taken for
  // others. Refused before anything changes.
  if (!track.m_Classes.empty())
    Fail("the track holds classes already: a track database is read into a track without classes", __LINE__,
         kFunction);
  // The classes come in with the numbers the file gives them (1, 2, ... by
  // position), whatever classes the track added and removed before; a load
  // that fails puts the track's counter back.
  track.m_ClassCounter = 0;
  try {
    return _ReadTrack(track, trackNo, callback);
  } catch (...) {
    // The track puts back what it held; no class of it is one read here.
    m_ReadClassPositions.clear();
    m_TimestepPositions.clear();
    m_StepRuns.clear();
    m_ReadParticles.clear();
    throw;
  }
}

int CFileDriverSQLite::_ReadTrack(CTrack& track, int trackNo, ProgressCallback callback) {
  static const char kFunction[] = "CFileDriverSQLite::ReadTrack";
  bool cancel = false;
  bool pause = false;
  if (callback) callback(-1, &cancel, &pause);
  AttachTrack(track);
  m_BoundTrackNo = trackNo;
  m_StepRuns.clear();
  m_ReadParticles.clear();
  if (GetReadMode() == E_READ_WHOLE_TRACK) _IndexBeforeValues(trackNo);
  // Header, classes, timesteps, particles and (read whole) the values come
  // from one commit of a writer that has the file open: one read
  // transaction, which the writer's next commit waits for (and which waits
  // for a commit under way), ended as soon as the reading is done.
  CTransactionScope snapshot(m_DB);
  ReadTrackHeader(track, trackNo, callback);
  ReadClassInventory(track, trackNo, callback);
  {
    CDateTimeInventory inventory;
    m_TimestepRows.clear();
    ReadDateTimeInventory(trackNo, inventory, callback);
    // A file without timesteps (written so, or left by a merge cancelled
    // before its first one) is a track of no timesteps with its header; with
    // neither, the file does not hold that track.
    if (inventory.Size() > 0)
      track.SetTimestepInventory(inventory);
    else if (!m_TrackRowRead)
      Fail("no track " + std::to_string(trackNo) + " in file", __LINE__, kFunction);
    // The track holds its timesteps in time order; their rows are found at
    // the file's position of each, whatever order the file lists them in.
    const CDateTimeInventory& steps = track.m_TimestepInventory;
    m_TimestepPositions.assign(steps.Size(), 0);
    for (std::size_t i = 0; i < steps.Size(); ++i) {
      std::size_t k = i;
      const bool found = inventory.Find(steps.GetTime(i), k, CDateTimeInventory::E_FIND_EXACT);
      m_TimestepPositions[i] = found && k < m_TimestepRows.size() ? m_TimestepRows[k] : i + 1;
    }
  }
  if (GetReadMode() == E_READ_ON_DEMAND) ReadParticleInventory(callback);

  const std::size_t classes = track.m_Classes.size();
  const std::size_t timesteps = track.CountTimesteps();
  double step = 1000.0;
  if (timesteps > 0) step = classes > 0 ? 1000.0 / classes / timesteps : 1000.0 / timesteps;
  double progress = 0.0;
  for (const CTrack::SClassEntry& entry : track.m_Classes) {
    for (std::size_t j = 0; j < timesteps; ++j) {
      if (GetReadMode() == E_READ_WHOLE_TRACK && entry.pClass)
        ReadTimestepDataParticleClass(j, track.m_TimestepInventory.GetTime(j),
                                      track.m_TimestepInventory.GetValue(j), *entry.pClass,
                                      entry.pClass->m_Number, callback);
      if (callback) {
        const double next = progress + step;
        callback(static_cast<int>(next), &cancel, &pause);
        while (pause && !cancel) {
          TRK::PauseWait();
          callback(static_cast<int>(next), &cancel, &pause);
        }
        if (cancel) Fail("user chanceled operation!", 1204, kFunction);
        progress = next;
      }
    }
  }
  snapshot.Rollback();
  TRK::IFileDriver::PrepareDataAccess();
  CreateReadIndexes(trackNo, static_cast<int>(classes));
  return 0;
}

int CFileDriverSQLite::ReadTrackHeader(CTrack& track, int trackNo, ProgressCallback callback) {
  static const char kFunction[] = "CFileDriverSQLite::ReadTrackHeader";
  _RequireConnection(399, kFunction);
  CSQLStatement stmt;
  m_DB.DoPrepare(TrackDB::kSelectTrack, stmt, trackNo);
  const int rc = m_DB.Step(stmt);
  m_TrackRowRead = rc == SQLITE_ROW && m_DB.GetInt(stmt, 1) == 1;
  if (m_TrackRowRead) {
    track.m_EngineName = m_DB.GetText(stmt, 2);
    track.m_Projection = m_DB.GetText(stmt, 3);
    track.SetTimestepLength(m_DB.GetDouble(stmt, 4));
    // ExpectedEndTime (column 7) follows from start, count and length and is
    // not read: files may hold null there.
    track.m_StartTime = TRK::TextToValidDateTime(m_DB.GetText(stmt, 6));
    track.m_ExpectedTimestepCount = static_cast<int>(m_DB.GetInt64(stmt, 5));
    track.m_Modified = true;
  } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    _FailStep(stmt, __LINE__, kFunction);
  }
  m_DB.Finalize(stmt);
  return TRK::CFileDriver::ReadTrackHeader(track, trackNo, callback);
}

void CFileDriverSQLite::ReadClassInventory(CTrack& track, int trackNo, ProgressCallback callback) {
  static const char kFunction[] = "CFileDriverSQLite::ReadClassInventory";
  TRK::CFileDriver::ReadClassInventory(track, trackNo, callback);
  _RequireConnection(757, kFunction);
  m_BoundTrackNo = trackNo;
  int count = 0;
  {
    CSQLStatement stmt;
    m_DB.DoPrepare(TrackDB::kCountClasses, stmt, trackNo);
    if (m_DB.Step(stmt) != SQLITE_ROW) {
      m_DB.Finalize(stmt);
      Fail("unexpected SQL result when reading class inventory", 726, kFunction);
    }
    count = m_DB.GetInt(stmt, 0);
    m_DB.Finalize(stmt);
  }
  AddClassRecords(count);
  m_ReadClassPositions.clear();
  for (int i = 1; i <= count; ++i) {
    unsigned number = 0;
    CParticleClass& cls = track.AddParticleClass(&number);
    const std::size_t position = track.CountParticleClasses();
    m_ReadClassPositions[number] = position;
    ReadClass(trackNo, number, cls, callback);
    // A reader writes nothing: the tables are the file's, and a class whose
    // table is missing fails when its rows are read.
    _MakeParticleTable(trackNo, position, false);
    ReadClassVariableList(number, cls.m_Variables, callback);
    _MakeDataTable(trackNo, position, cls.m_Variables.m_StoredCount, false);
  }
}

void CFileDriverSQLite::ReadClass(int trackNo, unsigned classNo, CParticleClass& cls,
                                  ProgressCallback callback) {
  static const char kFunction[] = "CFileDriverSQLite::ReadClass";
  TRK::CFileDriver::ReadClass(trackNo, classNo, cls, callback);
  _RequireConnection(796, kFunction);
  const std::size_t position = m_pTrack ? m_pTrack->CountParticleClasses() : 0;
  CSQLStatement stmt;
  m_DB.DoPrepare(TrackDB::kSelectClass, stmt, static_cast<std::size_t>(trackNo), position);
  if (m_DB.Step(stmt) != SQLITE_ROW) {
    m_DB.Finalize(stmt);
    Fail("unexpected SQL error reading class", 790, kFunction);
  }
  m_ClassRowIDs.push_back({trackNo, position, m_DB.GetInt(stmt, 0), {}, {}, {}});
  cls.m_Name = m_DB.GetText(stmt, 3);
  cls.m_Description = m_DB.GetText(stmt, 4);
  cls.m_TimestepData.m_FinaliseMode = 0;
  cls.m_TimestepData.m_Window = 1;
  m_DB.Finalize(stmt);
}

int CFileDriverSQLite::ReadClassVariableList(unsigned classNo, CClassVariableList& variables,
                                             ProgressCallback) {
  static const char kFunction[] = "CFileDriverSQLite::ReadClassVariableList";
  if (!m_ReadEnabled) return 100;
  _RequireConnection(693, kFunction);
  const int classRow = _ClassRowID(_BoundTrack(), _ClassPosition(classNo));
  CSQLStatement stmt;
  m_DB.DoPrepare(TrackDB::kSelectVariables, stmt, classRow);
  while (_NextRow(stmt, __LINE__, kFunction)) {
    const int varNumber = m_DB.GetInt(stmt, 2);
    CClassVariable variable;
    variable.m_Code = m_DB.GetText(stmt, 3);
    variable.m_Description = m_DB.GetText(stmt, 4);
    variable.m_QtyItem = m_DB.GetInt(stmt, 5);
    variable.m_QtyUnit = m_DB.GetInt(stmt, 6);
    const int conversion = m_DB.GetInt(stmt, 7);
    variable.m_Conversion = conversion == 1 || conversion == 2 ? conversion : 0;
    variable.m_StorageColumn = varNumber;
    variable.m_FileColumn = varNumber;
    variables.AppendVariable(variable);
    if (varNumber < 0 || static_cast<std::size_t>(varNumber) >= variables.Size()) continue;
    CSimpleStatisticsInfo<double, uint64_t>& statistics = variables[varNumber].m_Statistics;
    // A null minimum, maximum or sum (a NaN bound when written, a sum of both
    // infinities, a recalculation without values) is no value: NaN, never 0.
    statistics.m_Min = m_DB.GetValue(stmt, 8);
    statistics.m_Max = m_DB.GetValue(stmt, 9);
    statistics.m_Sum = m_DB.GetValue(stmt, 10);
    statistics.m_Count = static_cast<uint64_t>(m_DB.GetInt64(stmt, 11));
    statistics.m_HasDeleteValue = m_DB.GetInt(stmt, 12) != 0;
    statistics.m_DeleteValue = m_DB.GetDouble(stmt, 13);
    statistics.m_MinInfo = static_cast<uint64_t>(m_DB.GetInt64(stmt, 14));
    statistics.m_MaxInfo = static_cast<uint64_t>(m_DB.GetInt64(stmt, 15));
  }
  variables.m_StoredCount = static_cast<std::size_t>(
      std::count_if(variables.m_Variables.begin(), variables.m_Variables.end(),
                    [](const CClassVariable& v) { return v.m_StorageColumn != -1; }));
  // The file fixed the columns, also of a class without variables in a file
  // of no timesteps: a variable added from now on is stored at once.
  variables.m_StorageFixed = true;
  return m_DB.Finalize(stmt);
}

int CFileDriverSQLite::ReadDateTimeInventory(int trackNo, CDateTimeInventory& inventory, ProgressCallback) {
  static const char kFunction[] = "CFileDriverSQLite::ReadDateTimeInventory";
  _RequireConnection(607, kFunction);
  CSQLStatement stmt;
  m_DB.DoPrepare(TrackDB::kSelectTimesteps, stmt, trackNo);
  // The position of a row is its timestep position in the data tables; a
  // date listed again keeps the first row's.
  std::size_t row = 0;
  while (_NextRow(stmt, __LINE__, kFunction)) {
    ++row;
    const std::size_t before = inventory.Size();
    inventory.Insert(TRK::TextToValidDateTime(m_DB.GetText(stmt, 3)),
                     static_cast<uint64_t>(m_DB.GetInt64(stmt, 2)));
    if (inventory.Size() > before) m_TimestepRows.push_back(row);
  }
  m_DB.Finalize(stmt);
  return 0;
}

void CFileDriverSQLite::ReadParticleInventory(ProgressCallback callback) {
  static const char kFunction[] = "CFileDriverSQLite::ReadParticleInventory";
  if (!m_pTrack) return;
  for (std::size_t c = 1; c <= m_pTrack->m_Classes.size(); ++c) {
    _RequireConnection(874, kFunction);
    CParticleClass* cls = m_pTrack->m_Classes[c - 1].pClass;
    if (!cls) continue;
    CSQLStatement stmt;
    m_DB.DoPrepare(_Statements(m_ParticleTableStatements, _BoundTrack(), c).select, stmt, nullptr, 0);
    while (_NextRow(stmt, __LINE__, kFunction)) {
      cls->m_Particles.Insert(StoredParticleNumber(m_DB.GetInt64(stmt, 1)), m_DB.GetInt(stmt, 2));
    }
    m_DB.Finalize(stmt);
  }
  TRK::CFileDriver::ReadParticleInventory(callback);
}

void CFileDriverSQLite::ReadTimestepDataParticleClass(std::size_t index, const tq::CDateTime& time,
                                                      uint64_t value, CParticleClass& cls, unsigned classNo,
                                                      ProgressCallback callback) {
  static const char kFunction[] = "CFileDriverSQLite::ReadTimestepDataParticleClass";
  _RequireConnection(1114, kFunction);
  TRK::CParticleClassVerticalData& timesteps = cls.m_TimestepData;
  if (!timesteps.IsActive(index)) {
    // Making the slot active reads it through the track's driver when the
    // track reads on demand; the values are then in place.
    const CTrack* track = cls.m_pTrack;
    const bool onDemand = track && (track->m_OpenState & CTrack::E_OPEN_READ) && track->m_pFileDriver &&
                          track->m_pFileDriver->GetReadMode() == E_READ_ON_DEMAND;
    timesteps.Prepare(index);
    if (onDemand) return;
  }
  TRK::CParticleClassHorizontalData& data = timesteps[index];
  // A class added in memory has no rows in the file, unless this driver
  // wrote them as the track went: a later merge reads back the rows of a
  // timestep the track let go of before it writes the timestep again.
  const auto read = m_ReadClassPositions.find(classNo);
  const std::size_t written = _ClassPosition(classNo);
  const bool wroteClass =
      read == m_ReadClassPositions.end() && !_TrackIsRead() && GetWriteMode() == E_WRITE_AS_IT_GOES &&
      std::any_of(m_ClassRowIDs.begin(), m_ClassRowIDs.end(),
                  [&](const SClassRow& row) { return row.track == m_TrackRowID && row.position == written; });
  if (read == m_ReadClassPositions.end() && !wroteClass) {
    // Nor of the particles a merge's timestep lists (see below).
    if (!data.m_Rows.empty() && !_TrackIsRead()) data.Clear();
    TRK::CFileDriver::ReadTimestepDataParticleClass(index, time, value, cls, classNo, callback);
    return;
  }
  const STableStatements& table = wroteClass
                                      ? _Statements(m_DataTableStatements, m_TrackRowID, written)
                                      : _Statements(m_DataTableStatements, _BoundTrack(), read->second);
  // The rows hold the file's value columns; each variable takes the column it
  // was read from, which stays its own when variables are added or removed in
  // memory (one added there has none: no value). This driver writes variable
  // k's value into column k.
  const std::size_t columns = table.values;
  std::vector<int64_t> fromColumn(data.m_ValuesPerRow, -1);
  const std::vector<CClassVariable>& variables = cls.m_Variables.m_Variables;
  for (std::size_t k = 0; k < variables.size(); ++k) {
    const int64_t at = variables[k].m_StorageColumn;
    const int64_t column = wroteClass ? static_cast<int64_t>(k) : variables[k].m_FileColumn;
    if (at >= 0 && static_cast<std::size_t>(at) < fromColumn.size() && column >= 0 &&
        static_cast<std::size_t>(column) < columns)
      fromColumn[static_cast<std::size_t>(at)] = column;
  }
  std::vector<double> values(data.m_ValuesPerRow, kNoValue);
  // A particle listed twice at the timestep takes its later row, as a merge
  // or a write of the timestep again keeps it.
  std::vector<bool> listed;
  // A NaN was stored as null (SQLite binds it so): it reads back as NaN.
  const auto readValues = [&](CSQLStatement& stmt) {
    for (std::size_t k = 0; k < values.size(); ++k)
      values[k] = fromColumn[k] >= 0 ? m_DB.GetValue(stmt, static_cast<int>(fromColumn[k])) : kNoValue;
  };
  const auto storePID = [&](uint64_t pid) {
    if (pid < listed.size() && listed[pid] &&
        cls.OverwriteTimestepValues(index, pid, values.data(), values.size()))
      return;
    if (pid >= listed.size()) listed.resize(pid + 1, false);
    listed[pid] = true;
    data.SetValues(pid, values.data());
  };
  const auto store = [&](uint64_t number, int source) { storePID(cls.m_Particles.Insert(number, source)); };
  const auto readRows = [&](CSQLStatement& stmt) {
    while (_NextRow(stmt, __LINE__, kFunction)) {
      readValues(stmt);
      store(StoredParticleNumber(m_DB.GetInt64(stmt, static_cast<int>(columns))),
            m_DB.GetInt(stmt, static_cast<int>(columns + 1)));
    }
  };
  // The same rows from the data table alone, each with the particle rows of
  // its _ParticleID (read once) as the join would give them: none, one, or
  // each of several in their order.
  const SReadParticles* particles = nullptr;
  const auto readDataRows = [&](CSQLStatement& stmt) {
    sqlite3_stmt* row = stmt.Get();
    const int idColumn = static_cast<int>(columns);
    const std::vector<SReadParticle>& all = particles->rows;
    while (_NextRow(stmt, __LINE__, kFunction)) {
      // A _ParticleID that is no integer matches no particle row.
      if (sqlite3_column_type(row, idColumn) != SQLITE_INTEGER) continue;
      const int64_t id = sqlite3_column_int64(row, idColumn);
      auto at = std::lower_bound(all.begin(), all.end(), id,
                                 [](const SReadParticle& r, int64_t key) { return r.id < key; });
      if (at == all.end() || at->id != id) continue;
      readValues(stmt);
      for (; at != all.end() && at->id == id; ++at) store(StoredParticleNumber(at->number), at->source);
    }
  };
  CSQLStatement stmt;
  if (wroteClass && !data.m_Rows.empty()) {
    // A timestep that lists particles already (a merge's part brings them
    // to a timestep the track let go of) reads back their rows alone, found
    // through the rewrite index: the rows of this driver's table hold the
    // class's own PIDs. A listed particle the file holds no row of loses its
    // row, so that the timestep holds what the file holds of them.
    std::vector<uint64_t> pids;
    pids.reserve(data.m_Rows.size());
    for (const TRK::CParticleClassHorizontalData::SRow& row : data.m_Rows) pids.push_back(row.pid);
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    data.Clear();
    _IndexRewrittenRows(written);
    std::string select = "SELECT ";
    for (std::size_t k = 0; k < columns; ++k) select += "V" + std::to_string(k) + ", ";
    select += "_ParticleID FROM " + TrackDB::DataTableName(m_TrackRowID, written) +
              " WHERE _TimestepID=? AND _ParticleID IN (?";
    const std::size_t block = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(m_DB.GetLimit(SQLITE_LIMIT_VARIABLE_NUMBER), 2)) - 1, 4096);
    const int idColumn = static_cast<int>(columns);
    for (std::size_t first = 0; first < pids.size(); first += block) {
      const std::size_t count = std::min(block, pids.size() - first);
      std::string text = select;
      for (std::size_t k = 1; k < count; ++k) text += ",?";
      std::vector<SQLParameter> params;
      params.reserve(count + 1);
      params.emplace_back(static_cast<int>(index + 1));
      for (std::size_t k = 0; k < count; ++k) params.push_back(Int32(pids[first + k]));
      m_DB.DoPrepare(text + ")", stmt, params.data(), params.size());
      while (_NextRow(stmt, __LINE__, kFunction)) {
        readValues(stmt);
        storePID(static_cast<uint32_t>(m_DB.GetInt64(stmt, idColumn)));
      }
      m_DB.Finalize(stmt);
    }
  } else if (wroteClass) {
    // The rows this driver wrote are stored under the timestep's index + 1,
    // searched where it wrote them.
    std::vector<double> bounds;
    const std::string where = _RowRangeFilter(
        index, written, static_cast<std::size_t>(std::max(m_DB.GetLimit(SQLITE_LIMIT_VARIABLE_NUMBER), 3)),
        bounds);
    std::vector<SQLParameter> params;
    params.reserve(bounds.size() + 1);
    for (const double bound : bounds) params.emplace_back(bound);
    params.emplace_back(static_cast<int>(index + 1));
    m_DB.DoPrepare(table.select + " WHERE " + where + "_TimestepID=?", stmt, params.data(), params.size());
    readRows(stmt);
  } else {
    const std::size_t position = index < m_TimestepPositions.size() ? m_TimestepPositions[index] : index + 1;
    // One snapshot of the file for the runs and the rows they lead to.
    CTransactionScope snapshot(m_DB);
    const std::string dataTable = TrackDB::DataTableName(_BoundTrack(), read->second);
    const SStepRuns& steps = _StepRuns(_BoundTrack(), read->second);
    particles = &_ReadParticles(_BoundTrack(), read->second, steps.version);
    std::string select = table.select;
    if (particles->usable) {
      select = "SELECT ";
      for (std::size_t k = 0; k < columns; ++k) select += "V" + std::to_string(k) + ", ";
      select += "_ParticleID FROM " + dataTable;
    }
    const auto readAll = [&](CSQLStatement& rows) {
      particles->usable ? readDataRows(rows) : readRows(rows);
    };
    if (steps.indexed) {
      m_DB.DoPrepare(select + TrackDB::kTimestepFilter, stmt, static_cast<int>(position));
      readAll(stmt);
    } else {
      // Without an index on the timestep the filter alone would scan the
      // whole table for every timestep: the rows are searched in the runs of
      // row ids that hold the timestep, in row order as the scan gives them.
      const auto held = steps.runs.find(static_cast<int64_t>(position));
      const std::vector<SRowRange> runs = held == steps.runs.end() ? std::vector<SRowRange>() : held->second;
      if (!runs.empty()) {
        m_DB.DoPrepare(select + " WHERE " + dataTable + ".rowid BETWEEN ?2 AND ?3" + " AND _TimestepID=?1",
                       stmt, nullptr, 0);
        SQLParameter at(static_cast<int>(position));
        for (const SRowRange& run : runs) {
          m_DB.Reset(stmt);
          m_DB.Bind(stmt, &at, 1);
          if (sqlite3_bind_int64(stmt.Get(), 2, run.first) != SQLITE_OK ||
              sqlite3_bind_int64(stmt.Get(), 3, run.last) != SQLITE_OK)
            _FailStep(stmt, __LINE__, kFunction);
          readAll(stmt);
        }
      }
    }
    m_DB.Finalize(stmt);
    snapshot.Rollback();
  }
  m_DB.Finalize(stmt);
  timesteps.Prepare(index);
  TRK::CFileDriver::ReadTimestepDataParticleClass(index, time, value, cls, classNo, callback);
}

void CFileDriverSQLite::CreateReadIndexes(int trackNo, int classCount) {
  // A file that cannot be written is read without them, and so is one that
  // another program writes: a reader never writes under a writer, and adds
  // them only where it can without waiting.
  if (!m_DB.IsOpen() || m_DB.IsReadOnly() || m_DB.WrittenElsewhere()) return;
  // Each track's classes get theirs at the first read of that track that can
  // make them (a file merge's reorganisation makes its tables again without
  // them); one made already is kept.
  if (_ReadIndexesMade(trackNo, classCount)) return;
  // No wait for the indexes; the connection's own wait (the default, or the
  // one its program set) comes back however they end.
  struct SNoWait {
    explicit SNoWait(CSQL_DB& db) : db(db), wait(db.BusyWait()) { db.SetBusyWait(0); }
    ~SNoWait() { db.SetBusyWait(wait); }
    CSQL_DB& db;
    const int wait;
  } noWait(m_DB);
  // A cache of 8 MB while the indexes are made: their sort, which SQLite
  // keeps within the cache, writes fewer temporary files to read again, at
  // little more work; the cache is put back after.
  struct SSortCache {
    explicit SSortCache(CSQL_DB& db) : db(db) {
      CSQLStatement stmt;
      db.DoPrepare("PRAGMA cache_size", stmt, nullptr, 0);
      if (db.Step(stmt) == SQLITE_ROW) size = db.GetInt(stmt, 0);
      db.Finalize(stmt);
      db.Exec("PRAGMA cache_size=-8192");
    }
    ~SSortCache() {
      try {
        db.Exec("PRAGMA cache_size=" + std::to_string(size));
      } catch (...) {
        // A connection that cannot set its cache keeps the larger one.
      }
    }
    CSQL_DB& db;
    int size = -2000;
  } sortCache(m_DB);
  try {
    m_DB.Exec("BEGIN IMMEDIATE");
    m_DB.Exec(TrackDB::CreateTimestepIndex());
    for (int c = 1; c <= classCount; ++c) CreateClassIndexes(trackNo, c);
    m_DB.Exec("COMMIT");
    // The timesteps are read through the indexes from now on.
    m_StepRuns.clear();
  } catch (const trkException&) {
    // The file is busy, or has no room for them (a full disk): the track is
    // read without them, as beside a writer, and a later read makes them.
    m_DB.RollbackTransaction();
  }
}

bool CFileDriverSQLite::_ReadIndexesMade(int trackNo, int classCount) {
  std::set<std::string> names;
  CSQLStatement stmt;
  m_DB.DoPrepare("SELECT name FROM sqlite_master WHERE type='index'", stmt, nullptr, 0);
  while (_NextRow(stmt, __LINE__, "CFileDriverSQLite::_ReadIndexesMade")) names.insert(m_DB.GetText(stmt, 0));
  m_DB.Finalize(stmt);
  if (!names.count(TrackDB::kTimestepIndexName)) return false;
  for (int c = 1; c <= classCount; ++c)
    for (const char* prefix : {TrackDB::kParticleIdIndexPrefix, TrackDB::kTimestepIdIndexPrefix,
                               TrackDB::kParticleTableIndexPrefix})
      if (!names.count(TrackDB::ClassIndexName(prefix, trackNo, static_cast<std::size_t>(c)))) return false;
  return true;
}

void CFileDriverSQLite::CreateClassIndexes(int trackNo, int position) {
  // An index of the name made already (by an earlier read that made only
  // some) is kept: made again, it would cost a sort of the table for the
  // same index.
  const std::size_t c = static_cast<std::size_t>(position);
  const std::string pidIndex = TrackDB::ClassIndexName(TrackDB::kParticleIdIndexPrefix, trackNo, c);
  const std::string tidIndex = TrackDB::ClassIndexName(TrackDB::kTimestepIdIndexPrefix, trackNo, c);
  const std::string particleIndex = TrackDB::ClassIndexName(TrackDB::kParticleTableIndexPrefix, trackNo, c);
  const std::string d = TrackDB::DataTableName(trackNo, c);
  m_DB.Exec(TrackDB::CreateIndex(pidIndex, d, "(_ParticleID);", true));
  m_DB.Exec(TrackDB::CreateIndex(tidIndex, d, "(_TimestepID);", true));
  m_DB.Exec(
      TrackDB::CreateIndex(particleIndex, TrackDB::ParticleTableName(trackNo, c), "(_ParticleID);", true));
}

bool CFileDriverSQLite::_HasTimestepIndex(const std::string& table) {
  // Any whole index whose first column is the timestep serves the filter,
  // whatever its name.
  CSQLStatement stmt;
  SQLParameter name(table);
  m_DB.DoPrepare(
      "SELECT 1 FROM pragma_index_list(?1) AS l, pragma_index_info(l.name) AS i "
      "WHERE l.partial=0 AND i.seqno=0 AND i.name='_TimestepID' LIMIT 1",
      stmt, &name, 1);
  const bool found = _NextRow(stmt, __LINE__, "CFileDriverSQLite::_HasTimestepIndex");
  m_DB.Finalize(stmt);
  return found;
}

const CFileDriverSQLite::SStepRuns& CFileDriverSQLite::_StepRuns(int track, std::size_t position) {
  static const char kFunction[] = "CFileDriverSQLite::_StepRuns";
  int64_t version = 0;
  {
    CSQLStatement stmt;
    m_DB.DoPrepare("PRAGMA data_version", stmt, nullptr, 0);
    if (_NextRow(stmt, __LINE__, kFunction)) version = m_DB.GetInt64(stmt, 0);
    m_DB.Finalize(stmt);
  }
  SStepRuns& entry = m_StepRuns[{track, position}];
  if (entry.version == version) return entry;
  entry.runs.clear();
  entry.version = -1;
  const std::string table = TrackDB::DataTableName(track, position);
  entry.indexed = _HasTimestepIndex(table);
  if (!entry.indexed && !_RecordedRuns(track, position, entry)) {
    // One pass in row order: each run is a stretch of rows of one timestep
    // position. The read still filters on the position as stored: a run
    // only narrows where its rows are looked for.
    CSQLStatement stmt;
    m_DB.DoPrepare("SELECT rowid, _TimestepID FROM " + table, stmt, nullptr, 0);
    bool open = false;
    int64_t current = 0;
    SRowRange run = {0, 0};
    while (_NextRow(stmt, __LINE__, kFunction)) {
      const int64_t row = m_DB.GetInt64(stmt, 0);
      const int64_t at = m_DB.GetInt64(stmt, 1);
      if (open && at == current) {
        run.last = row;
        continue;
      }
      if (open) entry.runs[current].push_back(run);
      open = true;
      current = at;
      run = {row, row};
    }
    if (open) entry.runs[current].push_back(run);
    m_DB.Finalize(stmt);
  }
  entry.version = version;
  return entry;
}

bool CFileDriverSQLite::_RecordedRuns(int track, std::size_t position, SStepRuns& entry) {
  static const char kFunction[] = "CFileDriverSQLite::_RecordedRuns";
  const std::string table = TrackDB::DataTableName(track, position);
  const std::string stretches = TrackDB::RowStretchTableName(track, position);
  if (m_DB.TableExists(stretches) != 1) return false;
  // The stretches name row ids: the table's _PTSD_ID must be its row id, as
  // in the table its writer made (a merge's reorganisation makes it again
  // without).
  bool rowIds = false;
  int64_t least = 0, most = 0;
  bool empty = true;
  {
    CSQLStatement stmt;
    SQLParameter name(table);
    m_DB.DoPrepare(
        "SELECT EXISTS(SELECT 1 FROM pragma_table_info(?1) WHERE name='_PTSD_ID' AND pk=1 AND "
        "upper(type)='INTEGER'), (SELECT MIN(rowid) FROM " +
            table + "), (SELECT MAX(rowid) FROM " + table + ")",
        stmt, &name, 1);
    if (_NextRow(stmt, __LINE__, kFunction)) {
      rowIds = m_DB.GetInt(stmt, 0) == 1;
      empty = m_DB.IsNull(stmt, 1);
      least = m_DB.GetInt64(stmt, 1);
      most = m_DB.GetInt64(stmt, 2);
    }
    m_DB.Finalize(stmt);
  }
  if (!rowIds) return false;
  // They serve only where they cover every row the table holds, without a
  // gap, and end where the table ends: rows another program added (a merge
  // of an earlier version) lie outside them.
  std::map<int64_t, std::vector<SRowRange>> runs;
  int64_t reach = least - 1;
  bool covered = true;
  CSQLStatement stmt;
  m_DB.DoPrepare("SELECT _TimestepID, FirstRow, LastRow FROM " + stretches + " ORDER BY FirstRow, LastRow",
                 stmt, nullptr, 0);
  while (_NextRow(stmt, __LINE__, kFunction)) {
    const int64_t at = m_DB.GetInt64(stmt, 0);
    const SRowRange run = {m_DB.GetInt64(stmt, 1), m_DB.GetInt64(stmt, 2)};
    if (run.last < run.first) continue;
    if (run.first > reach + 1 && run.first <= most) covered = false;
    reach = std::max(reach, run.last);
    std::vector<SRowRange>& held = runs[at];
    if (!held.empty() && run.first <= held.back().last + 1)
      held.back().last = std::max(held.back().last, run.last);
    else
      held.push_back(run);
  }
  m_DB.Finalize(stmt);
  if (!empty && (!covered || reach != most)) return false;
  entry.runs = std::move(runs);
  return true;
}

const CFileDriverSQLite::SReadParticles& CFileDriverSQLite::_ReadParticles(int track, std::size_t position,
                                                                           int64_t version) {
  static const char kFunction[] = "CFileDriverSQLite::_ReadParticles";
  // Rows this connection wrote change the table without a new data version.
  const int64_t changes = m_DB.GetTotalChanges();
  SReadParticles& entry = m_ReadParticles[{track, position}];
  if (entry.version == version && entry.changes == changes && version >= 0) return entry;
  entry.rows.clear();
  entry.version = -1;
  entry.usable = true;
  CSQLStatement stmt;
  m_DB.DoPrepare("SELECT _ParticleID, ParticleNumber, SourceNumber FROM " +
                     TrackDB::ParticleTableName(track, position) + " ORDER BY rowid",
                 stmt, nullptr, 0);
  while (_NextRow(stmt, __LINE__, kFunction)) {
    // An id of another type compares by rules of its own: such a table is
    // joined as it was.
    if (sqlite3_column_type(stmt.Get(), 0) != SQLITE_INTEGER) entry.usable = false;
    entry.rows.push_back({m_DB.GetInt64(stmt, 0), m_DB.GetInt64(stmt, 1), m_DB.GetInt(stmt, 2)});
  }
  m_DB.Finalize(stmt);
  std::stable_sort(entry.rows.begin(), entry.rows.end(),
                   [](const SReadParticle& a, const SReadParticle& b) { return a.id < b.id; });
  entry.version = version;
  entry.changes = changes;
  return entry;
}

void CFileDriverSQLite::_IndexBeforeValues(int trackNo) {
  if (!m_DB.IsOpen() || m_DB.InTransaction() || m_DB.IsReadOnly() || m_DB.WrittenElsewhere()) return;
  try {
    int count = 0;
    {
      CSQLStatement stmt;
      m_DB.DoPrepare(TrackDB::kCountClasses, stmt, trackNo);
      if (m_DB.Step(stmt) == SQLITE_ROW) count = m_DB.GetInt(stmt, 0);
      m_DB.Finalize(stmt);
    }
    // A track without classes would only mark the file as indexed.
    if (count > 0) CreateReadIndexes(trackNo, count);
  } catch (const trkException&) {
    // A table missing fails the read itself, with its own message; a busy
    // file is indexed by the read's end, or a later read.
  }
}
