// Writing a track to its database: the header, classes and variables, the
// timestep definitions and each step's particle rows (in write mode 2 as the
// model finalises a step, in write mode 0 at a save), rewrites of changed
// steps and the journal that restores the driver's state when a write fails.
#include <algorithm>
#include <cmath>
#include <cstdint>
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

void CFileDriverSQLite::WriteTrackHeader(ProgressCallback callback) try {
  static const char kFunction[] = "CFileDriverSQLite::WriteTrackHeader";
  _RequireConnection(350, kFunction);
  _RequireWriter(kFunction);
  if (!m_TrackRowStated && m_pTrack) {
    const CTrack& track = *m_pTrack;
    // An end the date type does not hold is refused before the row is written.
    try {
      track.ExpectedEndTime();
    } catch (const std::out_of_range& e) {
      Fail(e.what(), __LINE__, kFunction);
    }
    _WriteTrackRow(track, kFunction);
    for (const CTrack::SClassEntry& entry : track.m_Classes)
      if (entry.pClass) _KeepFinalisedTimesteps(*entry.pClass);
  }
  if (m_TrackRowID != -1) m_BoundTrackNo = m_TrackRowID;
  TRK::CFileDriver::WriteTrackHeader(callback);
} catch (...) {
  _AbortTrackTransaction();
  throw;
}

void CFileDriverSQLite::_WriteTrackRow(const CTrack& track, const char* function) {
  const STrackFigures figures = _TrackFigures(track);
  SQLParameter params[] = {SQLParameter(1),
                           SQLParameter(track.m_EngineName),
                           SQLParameter(track.m_Projection),
                           SQLParameter(figures.length),
                           SQLParameter(figures.count),
                           SQLParameter(figures.start),
                           SQLParameter(figures.end),
                           SQLParameter(m_TrackRowID)};
  const bool insert = m_TrackRowID == -1;
  CSQLStatement stmt;
  m_DB.DoPrepare(insert ? TrackDB::kInsertTrack : TrackDB::kRestateTrack, stmt, params, insert ? 7 : 8);
  _StepDone(stmt, function);
  if (insert) m_TrackRowID = static_cast<int>(m_DB.GetLastInsertRowId());
  m_DB.Finalize(stmt);
  m_TrackRowFigures = figures;
  m_TrackRowStated = true;
}

// The row states the track's header (start, expected count, length and the
// end they give) as long as that covers the timesteps the file lists: a count
// below them grows to their number and an end before the latest one moves to
// it. A track whose start was never set (the zero date) has a header that says
// nothing about its timesteps: the row then states what a reader derives from
// the timesteps (the earliest as start, their number, their mean spacing and
// the latest as end). Timesteps the track holds but the file does not list
// yet (a merge cut short) are not stated.
CFileDriverSQLite::STrackFigures CFileDriverSQLite::_TrackFigures(const CTrack& track) const {
  STrackFigures f;
  // A merge gives a target of no projection the part's projection and engine
  // after the row was written: the row states them as the track holds them.
  f.engine = track.m_EngineName;
  f.projection = track.m_Projection;
  const std::size_t held = m_HeldSteps.count;
  f.length = track.m_TimestepLength;
  f.count = track.m_ExpectedTimestepCount;
  f.start = track.m_StartTime;
  if (held > 0 && static_cast<double>(track.m_StartTime) == 0.0) {
    f.start = m_HeldSteps.first;
    f.count = static_cast<int>(held);
    if (held > 1)
      f.length = std::round((m_HeldSteps.latest - m_HeldSteps.first).GetTotalMilliSeconds() /
                            static_cast<double>(held - 1)) /
                 1000.0;
    f.end = m_HeldSteps.latest;
    return f;
  }
  if (held > static_cast<std::size_t>(std::max(f.count, 0))) f.count = static_cast<int>(held);
  // A count below 1 spans no time: the end is the start (a span of 2^32 - 1
  // timesteps would put the end out of the date range, stored as null).
  // An end past what the date type holds (more timesteps than the header
  // expected) is the latest one held.
  const double spans = f.count > 1 ? f.count - 1.0 : 0.0;
  try {
    f.end = TRK::AddSecondsChecked(f.start, spans * f.length, "expected end time");
  } catch (const std::out_of_range&) {
    f.end = held > 0 ? m_HeldSteps.latest : f.start;
  }
  if (held > 0 && f.end < m_HeldSteps.latest) f.end = m_HeldSteps.latest;
  return f;
}

void CFileDriverSQLite::_UpdateTrackRow(const char* function) {
  if (m_TrackRowID == -1 || !m_TrackRowStated || !m_pTrack || !m_DB.IsOpen()) return;
  const STrackFigures figures = _TrackFigures(*m_pTrack);
  if (figures == m_TrackRowFigures) return;
  SQLParameter params[] = {SQLParameter(figures.engine), SQLParameter(figures.projection),
                           SQLParameter(figures.length), SQLParameter(figures.count),
                           SQLParameter(figures.start),  SQLParameter(figures.end),
                           SQLParameter(m_TrackRowID)};
  CSQLStatement stmt;
  m_DB.DoPrepare(TrackDB::kUpdateTrack, stmt, params, 7);
  _StepDone(stmt, function);
  m_DB.Finalize(stmt);
  m_TrackRowFigures = figures;
}

void CFileDriverSQLite::_KeepFinalisedTimesteps(CParticleClass& cls) const {
  // A track written as it goes keeps one finalised timestep of a class in
  // memory; one written at its saves keeps them all for the next save.
  if (GetWriteMode() != E_WRITE_AS_IT_GOES) return;
  cls.m_TimestepData.m_FinaliseMode = 2;
  cls.m_TimestepData.m_Window = 1;
}

void CFileDriverSQLite::_WriteMissingClasses(bool wantedOnly) {
  for (std::size_t c = 1; c <= m_pTrack->m_Classes.size(); ++c) {
    CParticleClass* cls = m_pTrack->m_Classes[c - 1].pClass;
    const bool written = _FindClassRow(m_TrackRowID, c) != nullptr;
    if (!cls || written) continue;
    if (wantedOnly && c <= m_ClassStates.size() && !m_ClassStates[c - 1].write.wanted) continue;
    WriteClass(*cls, nullptr);
    // A class added after the header keeps the window the others keep.
    _KeepFinalisedTimesteps(*cls);
  }
}

CFileDriverSQLite::SVariableTexts CFileDriverSQLite::_VariableTexts(const CClassVariable& variable) {
  return {variable.m_Code, variable.m_Description, variable.m_QtyItem, variable.m_QtyUnit,
          variable.m_Conversion};
}

void CFileDriverSQLite::_RestateClassRows(const char* function) {
  for (SClassRow& row : m_ClassRowIDs) {
    if (row.track != m_TrackRowID || row.position == 0 || row.position > m_pTrack->m_Classes.size()) continue;
    const CParticleClass* cls = m_pTrack->m_Classes[row.position - 1].pClass;
    if (!cls) continue;
    if (cls->m_Name != row.name || cls->m_Description != row.description) {
      SQLParameter params[] = {SQLParameter(cls->m_Name), SQLParameter(cls->m_Description),
                               SQLParameter(row.rowId)};
      CSQLStatement stmt;
      m_DB.DoPrepare(TrackDB::kUpdateClassTexts, stmt, params, 3);
      _StepDone(stmt, function);
      m_DB.Finalize(stmt);
      row.name = cls->m_Name;
      row.description = cls->m_Description;
    }
    // Variables added since the class was written have no row (nor a column).
    const std::vector<CClassVariable>& variables = cls->m_Variables.m_Variables;
    for (std::size_t k = 0; k < row.variables.size() && k < variables.size(); ++k) {
      const SVariableTexts texts = _VariableTexts(variables[k]);
      if (texts == row.variables[k]) continue;
      SQLParameter params[] = {
          SQLParameter(texts.code), SQLParameter(texts.description), SQLParameter(texts.item),
          SQLParameter(texts.unit), SQLParameter(texts.conversion),  SQLParameter(row.rowId),
          SQLParameter(k)};
      CSQLStatement stmt;
      m_DB.DoPrepare(TrackDB::kUpdateVariableTexts, stmt, params, 7);
      _StepDone(stmt, function);
      m_DB.Finalize(stmt);
      row.variables[k] = texts;
    }
  }
}

void CFileDriverSQLite::_WriteReopenedTimesteps() {
  const CDateTimeInventory& inventory = m_pTrack->m_TimestepInventory;
  const std::set<std::size_t> reopened = m_Reopened;
  for (const std::size_t i : reopened)
    if (i < inventory.Size()) WriteTimestepData(i, inventory.GetTime(i), inventory.GetValue(i), nullptr);
}

void CFileDriverSQLite::UpdateTimestepData(std::size_t index, const tq::CDateTime&, uint64_t,
                                           ProgressCallback) {
  if (_TrackIsRead() || index >= m_TimestepDataStates.size() || !m_TimestepDataStates[index].write.done)
    return;
  m_TimestepDataStates[index].write.done = false;
  // Written by saves, the timestep waits for the next save.
  if (GetWriteMode() == E_WRITE_AS_IT_GOES) m_Reopened.insert(index);
}

void CFileDriverSQLite::_ReopenChangedTimesteps() {
  if (!m_pTrack) return;
  for (std::size_t i = 0; i < m_TimestepDataStates.size(); ++i) {
    TRK::SRecordHalf& record = m_TimestepDataStates[i].write;
    if (!record.done) continue;
    for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes) {
      const TRK::CParticleClassVerticalData* data = entry.pClass ? &entry.pClass->m_TimestepData : nullptr;
      if (data && data->IsActive(i) && (*data)[i].m_Modified) {
        record.done = false;
        break;
      }
    }
  }
}

void CFileDriverSQLite::UpdateClassInventory(ProgressCallback) {}

void CFileDriverSQLite::UpdateClass(const CParticleClass& cls, ProgressCallback) {
  const std::size_t position = _ClassPosition(cls.m_Number);
  for (const SClassRow& row : m_ClassRowIDs)
    if (row.track == m_TrackRowID && row.position >= position)
      Fail("the classes of '" + m_FileName +
               "' are written and the file cannot restate them: a class can no longer be removed",
           __LINE__, "CFileDriverSQLite::UpdateClass");
}

void CFileDriverSQLite::UpdateClassVariableList(unsigned classNo, const std::vector<CClassVariable>&,
                                                ProgressCallback) {
  const std::size_t position = _ClassPosition(classNo);
  for (const SClassRow& row : m_ClassRowIDs)
    if (row.track == m_TrackRowID && row.position == position)
      Fail("class " + std::to_string(position) + " of '" + m_FileName +
               "' is written and the file cannot restate its variables: they can no longer change",
           __LINE__, "CFileDriverSQLite::UpdateClassVariableList");
}

void CFileDriverSQLite::_WritePendingTimesteps(std::size_t index) {
  const CDateTimeInventory& inventory = m_pTrack->m_TimestepInventory;
  if (index >= inventory.Size()) return;
  _EnsureTimestepRecord(m_TimestepDefinitionStates, index);
  // Definitions are written in index order, so the pending ones end the list.
  std::size_t first = index + 1;
  while (first > 0 && !m_TimestepDefinitionStates[first - 1].write.done) --first;
  for (std::size_t i = first; i <= index; ++i)
    WriteTimestepDefiniton(i, inventory.GetTime(i), inventory.GetValue(i), nullptr);
}

void CFileDriverSQLite::WriteClassInventory(ProgressCallback) try {
  _RequireWriter("CFileDriverSQLite::WriteClassInventory");
  CTransactionScope transaction(m_DB);
  // The inventory goes in once: a class that has its CLASSES row already (a
  // save before the first timestep wrote it, and the first timestep writes
  // the inventory again) keeps that row, and only classes added since get one.
  if (m_pTrack) _WriteMissingClasses();
  ++m_ClassInventoryState.write.count;
  if (m_ClassInventoryState.write.wanted) m_ClassInventoryState.write.done = true;
  transaction.Commit("CFileDriverSQLite::WriteClassInventory");
} catch (...) {
  _AbortTrackTransaction();
  throw;
}

int CFileDriverSQLite::MaxClassVariables() const {
  // Without a connection, the limit SQLite is built with by default.
  const int columns = m_DB.IsOpen() ? m_DB.GetLimit(SQLITE_LIMIT_COLUMN) : 2000;
  return std::max(columns - 3, 0);
}

void CFileDriverSQLite::_RequireColumnRoom(const CParticleClass& cls, const char* function) const {
  const std::size_t most = static_cast<std::size_t>(MaxClassVariables());
  if (cls.m_Variables.m_Variables.size() <= most) return;
  Fail("class " + std::to_string(cls.m_Number) + " has " +
           std::to_string(cls.m_Variables.m_Variables.size()) +
           " variables: a class of a track database holds at most " + std::to_string(most),
       __LINE__, function);
}

void CFileDriverSQLite::PrepareDataAccess() {
  if (m_pTrack)
    for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes)
      if (entry.pClass) _RequireColumnRoom(*entry.pClass, "CFileDriverSQLite::PrepareDataAccess");
  TRK::CFileDriver::PrepareDataAccess();
}

void CFileDriverSQLite::WriteClass(const CParticleClass& cls, ProgressCallback callback) {
  static const char kFunction[] = "CFileDriverSQLite::WriteClass";
  _RequireConnection(434, kFunction);
  _RequireWriter(kFunction);
  // A class given more variables after the preparation (or brought by a
  // merge) is refused before its row: the write's transaction leaves the
  // file as it was.
  _RequireColumnRoom(cls, kFunction);
  const std::size_t position = _ClassPosition(cls.m_Number);
  const int track = m_TrackRowID;
  {
    SQLParameter params[] = {SQLParameter(track), SQLParameter(position), SQLParameter(cls.m_Name),
                             SQLParameter(cls.m_Description)};
    CSQLStatement stmt;
    m_DB.DoPrepare(TrackDB::kInsertClass, stmt, params, 4);
    _StepDone(stmt, kFunction);
    m_ClassRowIDs.push_back({track,
                             position,
                             static_cast<int>(m_DB.GetLastInsertRowId()),
                             cls.m_Name,
                             cls.m_Description,
                             {},
                             {}});
    m_DB.Finalize(stmt);
  }
  const bool made = std::any_of(
      m_DataTableStatements.begin(), m_DataTableStatements.end(),
      [&](const STableStatements& entry) { return entry.track == track && entry.position == position; });
  if (!made) {
    // Tables named after a track row id that this driver has just been given
    // are left over from a deleted track whose id SQLite gives again: their
    // rows and columns are not this track's.
    m_DB.Exec("DROP TABLE IF EXISTS " + TrackDB::DataTableName(track, position));
    m_DB.Exec("DROP TABLE IF EXISTS " + TrackDB::ParticleTableName(track, position));
  }
  // One column per variable of the class: a class written before the track
  // is prepared stores its variables once prepared, and its rows go into
  // this table.
  _MakeDataTable(track, position, cls.m_Variables.m_Variables.size());
  _MakeParticleTable(track, position);
  TRK::CFileDriver::WriteClass(cls, callback);
}

void CFileDriverSQLite::WriteVariableDefinition(unsigned classNo, std::size_t index,
                                                const CClassVariable& variable, ProgressCallback) {
  static const char kFunction[] = "CFileDriverSQLite::WriteVariableDefinition";
  _RequireConnection(559, kFunction);
  SQLParameter params[15] = {SQLParameter(_ClassRowID(m_TrackRowID, _ClassPosition(classNo))),
                             SQLParameter(index),
                             SQLParameter(variable.m_Code),
                             SQLParameter(variable.m_Description),
                             SQLParameter(variable.m_QtyItem),
                             SQLParameter(variable.m_QtyUnit),
                             SQLParameter(variable.m_Conversion)};
  StatisticsParameters(variable.m_Statistics, params + 7);
  CSQLStatement stmt;
  m_DB.DoPrepare(TrackDB::kInsertVariable, stmt, params, 15);
  _StepDone(stmt, kFunction);
  const int64_t rowId = m_DB.GetLastInsertRowId();
  m_DB.Finalize(stmt);
  if (SClassRow* row = _FindClassRow(m_TrackRowID, _ClassPosition(classNo))) {
    if (row->variables.size() <= index) row->variables.resize(index + 1);
    if (row->variableRows.size() <= index) row->variableRows.resize(index + 1, 0);
    row->variables[index] = _VariableTexts(variable);
    row->variableRows[index] = rowId;
  }
}

void CFileDriverSQLite::WriteVariableStatistics(unsigned classNo, std::size_t index,
                                                const CClassVariable& variable, ProgressCallback) {
  static const char kFunction[] = "CFileDriverSQLite::WriteVariableStatistics";
  _RequireConnection(493, kFunction);
  // A class that a merge brought reaches the file with its first timestep;
  // one cancelled before it has no row to update.
  const SClassRow* row = _FindClassRow(_BoundTrack(), _ClassPosition(classNo));
  if (!row) return;
  // The row this driver wrote is updated by its id; others by class and position.
  const int64_t rowId = index < row->variableRows.size() ? row->variableRows[index] : 0;
  SQLParameter params[10];
  StatisticsParameters(variable.m_Statistics, params);
  params[8] = rowId > 0 ? SQLParameter(static_cast<std::size_t>(rowId)) : SQLParameter(row->rowId);
  params[9] = SQLParameter(index);
  CSQLStatement stmt;
  m_DB.DoPrepare(rowId > 0 ? TrackDB::kUpdateVariableStatisticsOfRow : TrackDB::kUpdateVariableStatistics,
                 stmt, params, rowId > 0 ? 9 : 10);
  _StepDone(stmt, kFunction);
  m_DB.Finalize(stmt);
}

void CFileDriverSQLite::WriteTimestepDefiniton(std::size_t index, const tq::CDateTime& time, uint64_t value,
                                               ProgressCallback) try {
  static const char kFunction[] = "CFileDriverSQLite::WriteTimestepDefiniton";
  _RequireConnection(827, kFunction);
  _RequireWriter(kFunction);
  _Journal(m_TimestepDefinitionStates, m_TrackTransaction.definitionJournal, index);
  // A timestep beyond the sized record table is still written, never dropped.
  _EnsureTimestepRecord(m_TimestepDefinitionStates, index);
  TRK::SRecordHalf& record = m_TimestepDefinitionStates[index].write;
  if (!record.wanted || record.done) return;
  SQLParameter params[] = {SQLParameter(m_TrackRowID), Int32(value), SQLParameter(time)};
  CSQLStatement stmt;
  m_DB.DoPrepare(TrackDB::kInsertTimestep, stmt, params, 3);
  _StepDone(stmt, kFunction);
  m_DB.Finalize(stmt);
  ++record.count;
  record.done = true;
  if (m_HeldSteps.count == 0 || time < m_HeldSteps.first) m_HeldSteps.first = time;
  if (m_HeldSteps.count == 0 || m_HeldSteps.latest < time) m_HeldSteps.latest = time;
  ++m_HeldSteps.count;
} catch (...) {
  _AbortTrackTransaction();
  throw;
}

void CFileDriverSQLite::UpdateTimestepDefinition(std::size_t index, const tq::CDateTime& time, uint64_t value,
                                                 ProgressCallback) {
  if (!m_DB.IsOpen()) return;
  SQLParameter params[] = {SQLParameter(m_TrackRowID), Int32(value), SQLParameter(time)};
  CSQLStatement stmt;
  m_DB.DoPrepare(TrackDB::kUpdateTimestep, stmt, params, 3);
  _StepDone(stmt, "CFileDriverSQLite::UpdateTimestepDefinition");
  m_DB.Finalize(stmt);
  _Journal(m_TimestepDefinitionStates, m_TrackTransaction.definitionJournal, index);
  _Count(m_TimestepDefinitionStates, index, true);
}

void CFileDriverSQLite::UpdateDateTimeInventory(ProgressCallback callback) {
  CTransactionScope transaction(m_DB);
  // A definition is written once: a timestep keeps its time, and the later
  // ones are written with their rows (_WritePendingTimesteps). Restating the
  // written rows by their timestep value, which need not be unique, would
  // give every row of one value the time of the last, and cost every save a
  // search per timestep.
  if (m_DateTimeInventoryState.write.count == 0)
    WriteDateTimeInventory(callback);
  else
    ++m_DateTimeInventoryState.write.count;
  transaction.Commit("CFileDriverSQLite::UpdateDateTimeInventory");
}

void CFileDriverSQLite::WriteParticleInventory(ProgressCallback callback) {
  static const char kFunction[] = "CFileDriverSQLite::WriteParticleInventory";
  if (!m_DB.IsOpen() || !m_pTrack) return;
  CTransactionScope transaction(m_DB);
  std::vector<std::vector<SParticleRow>> tables(m_pTrack->m_Classes.size());
  try {
    _WriteParticleTables(tables);
    TRK::CFileDriver::WriteParticleInventory(callback);
    transaction.Commit(kFunction);
  } catch (...) {
    // Within a caller's transaction the tables may keep part of the rewrite.
    m_ParticleTablesUnsure = true;
    throw;
  }
  m_ParticleRows = std::move(tables);
  m_ParticleTablesUnsure = false;
}

void CFileDriverSQLite::_WriteParticleTables(std::vector<std::vector<SParticleRow>>& tables) {
  static const char kFunction[] = "CFileDriverSQLite::WriteParticleInventory";
  for (std::size_t c = 1; c <= m_pTrack->m_Classes.size(); ++c) {
    const CParticleClass* cls = m_pTrack->m_Classes[c - 1].pClass;
    if (!cls) continue;
    std::vector<SParticleRow>& rows = tables[c - 1];
    rows.reserve(cls->m_Particles.Size());
    for (const auto& [number, entry] : cls->m_Particles.m_Numbers)
      rows.push_back({cls->m_Particles.m_Records[entry.record].pid->first, number, entry.source});
    // Particles that arrived in ascending number order were written with the
    // timesteps just as they are listed here.
    if (!m_ParticleTablesUnsure && c <= m_ParticleRows.size() && m_ParticleRows[c - 1] == rows) continue;
    const STableStatements& statements = _Statements(m_ParticleTableStatements, m_TrackRowID, c);
    // The table holds the whole index map: a second save rewrites it rather
    // than adding every particle again.
    m_DB.Exec("DELETE FROM " + TrackDB::ParticleTableName(m_TrackRowID, c));
    CSQLStatement stmt;
    if (m_DB.Prepare(statements.insert, stmt) != SQLITE_OK) FailWithLastError(m_DB, __LINE__, kFunction);
    for (const SParticleRow& row : rows) {
      SQLParameter params[] = {Int32(row.pid), Int32(row.number), SQLParameter(row.source)};
      m_DB.Bind(stmt, params, 3);
      _StepDone(stmt, kFunction);
      m_DB.Reset(stmt);
    }
    m_DB.Finalize(stmt);
  }
}

void CFileDriverSQLite::_WriteNewParticles(std::size_t position, const CParticleClass& cls) {
  static const char kFunction[] = "CFileDriverSQLite::_WriteNewParticles";
  if (m_ParticleRows.size() < position) m_ParticleRows.resize(position);
  std::vector<SParticleRow>& written = m_ParticleRows[position - 1];
  const TRK::CParticleIndexMap& particles = cls.m_Particles;
  // Records are only ever appended; a shorter map was cleared and is written
  // again at save.
  if (written.size() >= particles.Size()) return;
  CSQLStatement stmt;
  const STableStatements& statements = _Statements(m_ParticleTableStatements, m_TrackRowID, position);
  if (m_DB.Prepare(statements.insert, stmt) != SQLITE_OK) FailWithLastError(m_DB, __LINE__, kFunction);
  for (std::size_t r = written.size(); r < particles.Size(); ++r) {
    const TRK::CParticleIndexMap::SRecord& record = particles.m_Records[r];
    const SParticleRow row = {record.pid->first, record.number->first, record.number->second.source};
    SQLParameter params[] = {Int32(row.pid), Int32(row.number), SQLParameter(row.source)};
    m_DB.Bind(stmt, params, 3);
    _StepDone(stmt, kFunction);
    m_DB.Reset(stmt);
    written.push_back(row);
  }
  m_DB.Finalize(stmt);
}

void CFileDriverSQLite::_DeleteRowsRewritten(std::size_t index) {
  static const char kFunction[] = "CFileDriverSQLite::_DeleteRowsRewritten";
  if (index >= m_TimestepDataStates.size() || m_TimestepDataStates[index].write.count == 0) return;
  const std::size_t limit =
      static_cast<std::size_t>(std::max(m_DB.GetLimit(SQLITE_LIMIT_VARIABLE_NUMBER), 3));
  for (std::size_t c = 1; c <= m_pTrack->m_Classes.size(); ++c) {
    const CParticleClass* cls = m_pTrack->m_Classes[c - 1].pClass;
    if (!cls || !cls->m_TimestepData.IsActive(index)) continue;
    const TRK::CParticleClassHorizontalData& data = cls->m_TimestepData[index];
    if (data.m_Rows.empty()) continue;
    const std::string table = TrackDB::DataTableName(m_TrackRowID, c);
    // A timestep written again other than for a change the track made there
    // (a merge brings rows to it, maybe those of a few particles among many
    // it holds) finds the rows it replaces through the rewrite index.
    if (!m_Saving && m_Reopened.count(index) == 0) _IndexRewrittenRows(c);
    // Otherwise the rows are searched in the row id ranges this driver wrote
    // the timestep's rows in, so that a timestep written again costs what it
    // holds, not what the file holds; without any, the whole table.
    std::vector<double> bounds;
    const std::string where = _RowRangeFilter(index, c, limit, bounds);
    // The particles go a block at a time into one statement, within the
    // connection's limit of parameters.
    const std::size_t block = std::min<std::size_t>(limit - 1 - bounds.size(), 4096);
    for (std::size_t first = 0; first < data.m_Rows.size(); first += block) {
      const std::size_t count = std::min(block, data.m_Rows.size() - first);
      std::string text = "DELETE FROM " + table + " WHERE " + where + "_TimestepID=? AND _ParticleID IN (?";
      for (std::size_t k = 1; k < count; ++k) text += ",?";
      text += ")";
      std::vector<SQLParameter> params;
      params.reserve(bounds.size() + count + 1);
      for (const double bound : bounds) params.emplace_back(bound);
      params.emplace_back(static_cast<int>(index + 1));
      for (std::size_t k = 0; k < count; ++k) params.push_back(Int32(data.m_Rows[first + k].pid));
      CSQLStatement stmt;
      m_DB.DoPrepare(text, stmt, params.data(), params.size());
      _StepDone(stmt, kFunction);
      m_DB.Finalize(stmt);
    }
  }
}

std::string CFileDriverSQLite::_RowRangeFilter(std::size_t index, std::size_t position, std::size_t limit,
                                               std::vector<double>& bounds) const {
  if (index >= m_RowRanges.size() || position == 0 || position > m_RowRanges[index].size() ||
      _RewriteIndexed(position))
    return "";
  const std::vector<SRowRange>& ranges = m_RowRanges[index][position - 1];
  if (ranges.empty() || 2 * ranges.size() + 3 >= limit) return "";
  std::string where;
  for (const SRowRange& range : ranges) {
    where += where.empty() ? "(" : " OR ";
    where += "_PTSD_ID BETWEEN ? AND ?";
    bounds.push_back(static_cast<double>(range.first));
    bounds.push_back(static_cast<double>(range.last));
  }
  return where + ") AND ";
}

void CFileDriverSQLite::_IndexRewrittenRows(std::size_t position) {
  static const char kFunction[] = "CFileDriverSQLite::_IndexRewrittenRows";
  if (_RewriteIndexed(position)) return;
  CTransactionScope transaction(m_DB);
  m_DB.Exec(TrackDB::CreateIndex(TrackDB::ClassIndexName(TrackDB::kRewriteIndexPrefix, m_TrackRowID, position),
                                 TrackDB::DataTableName(m_TrackRowID, position), "(_TimestepID, _ParticleID);",
                                 true));
  // Readers read the table through the index from now on: the record,
  // which would gain a row per timestep and merge, goes.
  m_DB.Exec("DELETE FROM " + TrackDB::RowStretchTableName(m_TrackRowID, position));
  transaction.Commit(kFunction);
  if (m_RewriteIndexed.size() < position) m_RewriteIndexed.resize(position, false);
  m_RewriteIndexed[position - 1] = true;
}

int64_t CFileDriverSQLite::_NextRowID(std::size_t position) {
  static const char kFunction[] = "CFileDriverSQLite::_NextRowID";
  CSQLStatement stmt;
  m_DB.DoPrepare("SELECT COALESCE(MAX(_PTSD_ID),0)+1 FROM " + TrackDB::DataTableName(m_TrackRowID, position),
                 stmt, nullptr, 0);
  if (m_DB.Step(stmt) != SQLITE_ROW) _FailStep(stmt, __LINE__, kFunction);
  const int64_t next = m_DB.GetInt64(stmt, 0);
  m_DB.Finalize(stmt);
  return next;
}

void CFileDriverSQLite::_BeginRowRanges() {
  const std::size_t classes = m_pTrack->m_Classes.size();
  m_RangeStarts.assign(classes, -1);
  for (std::size_t c = 1; c <= classes; ++c)
    if (m_pTrack->m_Classes[c - 1].pClass) m_RangeStarts[c - 1] = _NextRowID(c);
}

void CFileDriverSQLite::_KeepRowRanges(std::size_t index) {
  if (m_RowRanges.size() <= index) m_RowRanges.resize(index + 1);
  std::vector<std::vector<SRowRange>>& ranges = m_RowRanges[index];
  for (std::size_t c = 1; c <= m_RangeStarts.size(); ++c) {
    if (m_RangeStarts[c - 1] < 0) continue;
    const int64_t last = _NextRowID(c) - 1;
    if (last < m_RangeStarts[c - 1]) continue;
    if (ranges.size() < c) ranges.resize(c);
    _AddRowRange(ranges[c - 1], {m_RangeStarts[c - 1], last});
    if (!_RewriteIndexed(c)) _RecordRowStretch(c, index, m_RangeStarts[c - 1], last);
  }
  m_RangeStarts.clear();
  // Emptied by this write's delete once it commits, the timestep's earlier
  // ranges go then.
  m_RangesToPrune.insert(index);
}

void CFileDriverSQLite::_AddRowRange(std::vector<SRowRange>& ranges, SRowRange range) {
  // In row id order; past the most kept, the two ranges closest to each
  // other become one that spans both (and the rows between, searched in
  // vain), so that a filter of the ranges stays short however often the
  // timestep is written before its ranges are pruned.
  ranges.insert(std::upper_bound(ranges.begin(), ranges.end(), range,
                                 [](const SRowRange& a, const SRowRange& b) { return a.first < b.first; }),
                range);
  while (ranges.size() > kMaxRowRanges) {
    std::size_t closest = 1;
    for (std::size_t k = 2; k < ranges.size(); ++k)
      if (ranges[k].first - ranges[k - 1].last < ranges[closest].first - ranges[closest - 1].last)
        closest = k;
    ranges[closest - 1].first = std::min(ranges[closest - 1].first, ranges[closest].first);
    ranges[closest - 1].last = std::max(ranges[closest - 1].last, ranges[closest].last);
    ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(closest));
  }
}

void CFileDriverSQLite::_PruneRowRanges() {
  // Only as the file stands committed: a range emptied by a delete that a
  // rollback takes back would lose the rows it holds again. A range goes
  // once it holds no row of its timestep; one that a rollback took back goes
  // too, as its rows are gone. Pruning is a saving only: a failed query
  // keeps the ranges.
  if (!m_DB.IsOpen() || m_DB.InTransaction() || m_TrackRowID == -1) return;
  const std::set<std::size_t> steps = std::move(m_RangesToPrune);
  m_RangesToPrune.clear();
  for (const std::size_t index : steps) {
    if (index >= m_RowRanges.size()) continue;
    for (std::size_t c = 1; c <= m_RowRanges[index].size(); ++c) {
      std::vector<SRowRange>& ranges = m_RowRanges[index][c - 1];
      // Indexed, the ranges serve only when the mark is lost: kept, at most
      // kMaxRowRanges, without a search of them.
      if (ranges.empty() || _RewriteIndexed(c)) continue;
      CSQLStatement stmt;
      if (m_DB.Prepare("SELECT EXISTS(SELECT 1 FROM " + TrackDB::DataTableName(m_TrackRowID, c) +
                           " WHERE _PTSD_ID BETWEEN ?1 AND ?2 AND _TimestepID=?3)",
                       stmt) != SQLITE_OK) {
        m_DB.Finalize(stmt);
        continue;
      }
      for (auto range = ranges.begin(); range != ranges.end();) {
        m_DB.Reset(stmt);
        if (sqlite3_bind_int64(stmt.Get(), 1, range->first) != SQLITE_OK ||
            sqlite3_bind_int64(stmt.Get(), 2, range->last) != SQLITE_OK ||
            sqlite3_bind_int64(stmt.Get(), 3, static_cast<int64_t>(index + 1)) != SQLITE_OK ||
            m_DB.Step(stmt) != SQLITE_ROW)
          break;
        range = m_DB.GetInt(stmt, 0) != 0 ? std::next(range) : ranges.erase(range);
      }
      m_DB.Finalize(stmt);
    }
  }
}

void CFileDriverSQLite::WriteTimestepData(std::size_t index, const tq::CDateTime& time, uint64_t value,
                                          ProgressCallback callback) try {
  static const char kFunction[] = "CFileDriverSQLite::WriteTimestepData";
  // A timestep finalised after the file was closed must not pass for written.
  _RequireConnection(__LINE__, kFunction);
  _RequireWriter(kFunction);
  // A change to a timestep written as the track went (the latest finalised
  // one, which the track still holds) is written with the next timestep's
  // rows at the latest: once those are written, the track drops it.
  if (!m_WritingReopened && !m_Saving && GetWriteMode() == E_WRITE_AS_IT_GOES && m_pTrack) {
    m_WritingReopened = true;
    try {
      const CDateTimeInventory& inventory = m_pTrack->m_TimestepInventory;
      const std::set<std::size_t> reopened = m_Reopened;
      for (const std::size_t i : reopened)
        if (i != index && i < inventory.Size())
          WriteTimestepData(i, inventory.GetTime(i), inventory.GetValue(i), nullptr);
    } catch (...) {
      m_WritingReopened = false;
      throw;
    }
    m_WritingReopened = false;
  }
  _Journal(m_TimestepDataStates, m_TrackTransaction.dataJournal, index);
  CTransactionScope transaction(m_DB);
  // The rows of a timestep are read through the particle table: the
  // particles they refer to are committed with them, not only at save.
  std::vector<std::size_t> particlesWritten(m_ParticleRows.size());
  for (std::size_t c = 0; c < m_ParticleRows.size(); ++c) particlesWritten[c] = m_ParticleRows[c].size();
  // The particles written are forgotten, to be written again with a later
  // timestep; a caller's transaction may still commit them, so the save
  // rewrites the tables.
  const auto forgetNewParticles = [&] {
    m_ParticleTablesUnsure = true;
    m_ParticleRows.resize(particlesWritten.size());
    for (std::size_t c = 0; c < particlesWritten.size(); ++c) m_ParticleRows[c].resize(particlesWritten[c]);
  };
  m_Batching = true;
  try {
    if (m_pTrack && m_DB.IsOpen() && m_TrackRowID != -1) {
      _WriteMissingClasses();
      _RestateClassRows(kFunction);
      _WritePendingTimesteps(index);
      for (std::size_t c = 1; c <= m_pTrack->m_Classes.size(); ++c)
        if (const CParticleClass* cls = m_pTrack->m_Classes[c - 1].pClass) _WriteNewParticles(c, *cls);
      // A timestep written again (a later merge brings rows to it) replaces
      // the rows of its particles rather than adding a second row each.
      _DeleteRowsRewritten(index);
      _BeginRowRanges();
    }
    TRK::CFileDriver::WriteTimestepData(index, time, value, callback);
    _EndClassRows(kFunction);
    if (!m_RangeStarts.empty()) _KeepRowRanges(index);
    _UpdateTrackRow(kFunction);
  } catch (...) {
    forgetNewParticles();
    m_RewriteIndexed.clear();
    _EndRowBlocks();
    // Rows a caller's transaction may still commit stay within the ranges.
    try {
      if (!m_RangeStarts.empty()) _KeepRowRanges(index);
    } catch (...) {
      m_RangeStarts.clear();
    }
    throw;
  }
  _EndRowBlocks();
  try {
    transaction.Commit(kFunction);
  } catch (...) {
    forgetNewParticles();
    m_RewriteIndexed.clear();
    throw;
  }
  _PruneRowRanges();
  // A timestep the track writes as it goes is done once its finalise wrote
  // it (or, finalised and changed since, once it is written again); a save
  // before its finalise writes the rows it has so far. Written by a save,
  // the timestep is done until its rows change: a later save writes it again
  // only then (_ReopenChangedTimesteps), so that a save writes what changed,
  // not the whole track again.
  const bool reopened = m_Reopened.erase(index) > 0;
  const bool bySaves = GetWriteMode() == E_WRITE_WHOLE_TRACK;
  if (bySaves ? m_Saving && m_pTrack : !m_Saving || reopened) {
    _EnsureTimestepRecord(m_TimestepDataStates, index);
    if (m_TimestepDataStates[index].write.wanted) m_TimestepDataStates[index].write.done = true;
  }
  if (bySaves && m_Saving && m_pTrack) {
    for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes)
      if (entry.pClass && entry.pClass->m_TimestepData.IsActive(index))
        entry.pClass->m_TimestepData[index].m_Modified = false;
  }
} catch (...) {
  _AbortTrackTransaction();
  throw;
}

bool CFileDriverSQLite::_BeginRowBlocks(std::size_t index, const CParticleClass& cls, unsigned classNo) {
  m_BatchClass = &cls;
  m_BatchIndex = index;
  m_BatchPosition = _ClassPosition(classNo);
  const std::vector<CClassVariable>& variables = cls.m_Variables.m_Variables;
  // A variable without a value column (negative) has no value to store.
  m_RowColumns.resize(variables.size());
  for (std::size_t k = 0; k < variables.size(); ++k) m_RowColumns[k] = variables[k].m_StorageColumn;
  m_BlockValues = _Statements(m_DataTableStatements, m_TrackRowID, m_BatchPosition).values;
  for (std::size_t k = m_BlockValues; k < m_RowColumns.size(); ++k)
    if (m_RowColumns[k] >= 0) return false;
  // Blocks of up to 64 rows: longer ones gain little, and a block's
  // parameters must stay within the connection's limit.
  const std::size_t parameters =
      static_cast<std::size_t>(std::max(m_DB.GetLimit(SQLITE_LIMIT_VARIABLE_NUMBER), 0));
  m_BlockRows = parameters > 1 ? std::min<std::size_t>(64, (parameters - 1) / (m_BlockValues + 1)) : 0;
  if (m_BlockRows == 0) return false;
  // The gathered values lie in variable order, so variable k binds from k.
  m_BlockColumns.resize(m_RowColumns.size());
  for (std::size_t k = 0; k < m_RowColumns.size(); ++k)
    m_BlockColumns[k] = m_RowColumns[k] >= 0 ? static_cast<int64_t>(k) : -1;
  m_BlockPIDs.reserve(m_BlockRows);
  m_BlockData.reserve(m_BlockRows * m_RowColumns.size());
  return true;
}

void CFileDriverSQLite::_InsertRowBlock(const char* function) {
  const std::size_t rows = m_BlockPIDs.size();
  if (rows == 0) return;
  // One statement at a time: a partial block's own statement replaces the
  // full block's.
  CSQLStatement partial;
  CSQLStatement* stmt = &m_BatchStatement;
  if (rows != m_BlockRows || !m_BatchStatement) {
    if (rows != m_BlockRows) {
      if (m_BatchStatement) m_DB.Finalize(m_BatchStatement);
      stmt = &partial;
    }
    const std::string text = TrackDB::DataTableRowsInsert(m_TrackRowID, m_BatchPosition, m_BlockValues, rows);
    if (m_DB.Prepare(text, *stmt) != SQLITE_OK) FailWithLastError(m_DB, __LINE__, function);
    SQLParameter timestep(static_cast<int>(m_BatchIndex + 1));
    m_DB.Bind(*stmt, &timestep, 1);
  }
  const std::size_t stride = m_RowColumns.size();
  for (std::size_t r = 0; r < rows; ++r)
    m_DB.BindRowAt(*stmt, static_cast<int>(2 + r * (m_BlockValues + 1)), m_BlockPIDs[r],
                   m_BlockData.data() + r * stride, m_BlockColumns.data(), stride);
  m_BlockPIDs.clear();
  m_BlockData.clear();
  _StepDone(*stmt, function);
  if (stmt == &partial)
    m_DB.Finalize(partial);
  else
    m_DB.Reset(*stmt);
}

void CFileDriverSQLite::_EndClassRows(const char* function) {
  _InsertRowBlock(function);
  // Rows that end with a full block leave its statement prepared, and the
  // thread's next statement (the next class's rows, the timestep's row
  // ranges) is refused until it is finalized.
  if (m_BatchStatement) m_DB.Finalize(m_BatchStatement);
}

void CFileDriverSQLite::_EndRowBlocks() {
  m_Batching = false;
  m_BatchClass = nullptr;
  m_BlockPIDs.clear();
  m_BlockData.clear();
  if (m_BatchStatement) m_DB.Finalize(m_BatchStatement);
}

void CFileDriverSQLite::WriteTimestepDataParticle(std::size_t index, const tq::CDateTime&, uint64_t,
                                                  const CParticleClass& cls, unsigned classNo, uint64_t pid,
                                                  const double* values, ProgressCallback) {
  static const char kFunction[] = "CFileDriverSQLite::WriteTimestepDataParticle";
  if (!KnownPID(cls.m_Particles, pid)) Fail("invalid PID", 1024, kFunction);
  if (!m_DB.IsOpen()) return;
  const int storedPID = static_cast<int>(static_cast<uint32_t>(pid));
  if (m_Batching) {
    // Rows of one class and timestep follow each other; another class or
    // timestep first inserts the rows gathered so far.
    if (m_BatchClass != &cls || m_BatchIndex != index) {
      _EndClassRows(kFunction);
      m_BlockRoad = _BeginRowBlocks(index, cls, classNo);
    }
    if (m_BlockRoad) {
      const std::size_t stride = m_RowColumns.size();
      const std::size_t at = m_BlockData.size();
      m_BlockData.resize(at + stride);
      for (std::size_t k = 0; k < stride; ++k)
        if (m_RowColumns[k] >= 0) m_BlockData[at + k] = values[m_RowColumns[k]];
      m_BlockPIDs.push_back(storedPID);
      if (m_BlockPIDs.size() == m_BlockRows) _InsertRowBlock(kFunction);
      return;
    }
  }
  std::vector<int64_t> columns(cls.m_Variables.m_Variables.size());
  for (std::size_t k = 0; k < columns.size(); ++k)
    columns[k] = cls.m_Variables.m_Variables[k].m_StorageColumn;
  CSQLStatement stmt;
  const STableStatements& statements =
      _Statements(m_DataTableStatements, m_TrackRowID, _ClassPosition(classNo));
  if (m_DB.Prepare(statements.insert, stmt) != SQLITE_OK) FailWithLastError(m_DB, __LINE__, kFunction);
  m_DB.BindRow(stmt, static_cast<int>(index + 1), storedPID, values, columns.data(), columns.size());
  _StepDone(stmt, kFunction);
  m_DB.Finalize(stmt);
}

void CFileDriverSQLite::WriteTrack(ProgressCallback callback) {
  static const char kFunction[] = "CFileDriverSQLite::WriteTrack";
  _RequireWriter(kFunction);
  _AbortTrackTransaction();
  // Every timestep the track holds is written.
  _EnsureTrackTimestepRecords();
  // One transaction for header, classes, timesteps, particles, rows and
  // statistics: a save killed or failed part way never leaves timesteps
  // listed without their rows. The driver then forgets what the rollback
  // took back, so that the next save writes it again.
  // Before the state a failed save returns to: a timestep changed since it
  // was written stays to be written.
  if (GetWriteMode() == E_WRITE_WHOLE_TRACK) _ReopenChangedTimesteps();
  CTransactionScope transaction(m_DB);
  const bool own = transaction.Owns();
  const SWrittenState before = own ? _WrittenState() : SWrittenState();
  m_Saving = true;
  try {
    // A class added since the classes were written goes in before its rows.
    if (m_pTrack && m_TrackRowID != -1 && m_ClassInventoryState.write.done) _WriteMissingClasses();
    TRK::CFileDriver::WriteTrack(callback);
    // A save states the header, classes and variables as the track holds them now.
    if (m_pTrack && m_TrackRowID != -1 && m_TrackRowStated) {
      _UpdateTrackRow(kFunction);
      _RestateClassRows(kFunction);
    }
    m_Saving = false;
    transaction.Commit(kFunction);
  } catch (...) {
    m_Saving = false;
    if (own) {
      transaction.Rollback();
      _RestoreWrittenState(before);
      m_RewriteIndexed.clear();
    }
    throw;
  }
  _PruneRowRanges();
}

CFileDriverSQLite::SWrittenState CFileDriverSQLite::_WrittenState(bool timesteps) const {
  SWrittenState state{m_DataTableStatements,
                      m_ParticleTableStatements,
                      m_ClassRowIDs,
                      {},
                      m_ParticleTablesUnsure,
                      m_TrackRowID,
                      m_BoundTrackNo,
                      m_TrackRowStated,
                      m_TrackRowFigures,
                      m_HeldSteps.count,
                      m_HeldSteps.first,
                      m_HeldSteps.latest,
                      m_TrackHeaderState,
                      m_ClassInventoryState,
                      m_ParticleInventoryState,
                      m_DateTimeInventoryState,
                      m_ClassStates,
                      {},
                      {},
                      m_Reopened};
  if (timesteps) {
    state.particleRows = m_ParticleRows;
    state.definitions = m_TimestepDefinitionStates;
    state.data = m_TimestepDataStates;
  }
  return state;
}

void CFileDriverSQLite::_RestoreWrittenState(const SWrittenState& state, bool timesteps) {
  m_DataTableStatements = state.dataTables;
  m_ParticleTableStatements = state.particleTables;
  m_ClassRowIDs = state.classRows;
  m_ParticleTablesUnsure = state.particleTablesUnsure;
  m_TrackRowID = state.trackRowID;
  m_BoundTrackNo = state.boundTrackNo;
  m_TrackRowStated = state.trackRowStated;
  m_TrackRowFigures = state.trackRowFigures;
  m_HeldSteps.count = state.heldCount;
  m_HeldSteps.first = state.heldFirst;
  m_HeldSteps.latest = state.heldLatest;
  m_TrackHeaderState = state.header;
  m_ClassInventoryState = state.classInventory;
  m_ParticleInventoryState = state.particleInventory;
  m_DateTimeInventoryState = state.dateTimeInventory;
  m_ClassStates = state.classes;
  m_Reopened = state.reopened;
  if (timesteps) {
    m_ParticleRows = state.particleRows;
    m_TimestepDefinitionStates = state.definitions;
    m_TimestepDataStates = state.data;
  }
}

void CFileDriverSQLite::_Journal(const std::vector<TRK::SRecordState>& table,
                                 std::vector<std::pair<std::size_t, TRK::SRecordState>>& journal,
                                 std::size_t index) {
  // An entry the transaction adds goes with the table's count.
  if (m_TrackTransaction.open && index < table.size()) journal.emplace_back(index, table[index]);
}

void CFileDriverSQLite::_AbortTrackTransaction() {
  if (!m_TrackTransaction.open) return;
  STrackTransaction transaction = std::move(m_TrackTransaction);
  m_TrackTransaction = STrackTransaction();
  m_DB.RollbackTransaction();
  _RestoreWrittenState(transaction.known, false);
  m_RewriteIndexed.clear();
  // Particles are only appended to the tables while the track writes.
  m_ParticleRows.resize(transaction.particleRows.size());
  for (std::size_t c = 0; c < m_ParticleRows.size(); ++c)
    if (m_ParticleRows[c].size() > transaction.particleRows[c])
      m_ParticleRows[c].resize(transaction.particleRows[c]);
  const auto restore = [](std::vector<TRK::SRecordState>& table, std::size_t count,
                          const std::vector<std::pair<std::size_t, TRK::SRecordState>>& journal) {
    for (auto entry = journal.rbegin(); entry != journal.rend(); ++entry)
      if (entry->first < table.size()) table[entry->first] = entry->second;
    if (table.size() > count) table.resize(count);
  };
  restore(m_TimestepDefinitionStates, transaction.definitions, transaction.definitionJournal);
  restore(m_TimestepDataStates, transaction.data, transaction.dataJournal);
}
