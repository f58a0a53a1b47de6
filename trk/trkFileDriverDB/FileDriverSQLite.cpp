// The track database driver (file format 2): creating and opening a file,
// its connection and transactions, the track rows and the per-class tables,
// and the driver's options. Writing is in FileDriverSQLiteWrite.cpp, reading
// in FileDriverSQLiteRead.cpp, merges in FileDriverSQLiteMerge.cpp.
#include "FileDriverSQLite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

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

CFileDriverSQLite::CFileDriverSQLite()
    : TRK::CFileDriver(2, "BINARY", 0, 100, "Norhaven Particle Track Database", "track", true, 5),
      m_ParticleTablesUnsure(false),
      m_TrackRowID(-1),
      m_BoundTrackNo(-1),
      m_Batching(false),
      m_BatchClass(nullptr),
      m_BatchIndex(0),
      m_BatchPosition(0),
      m_BlockRoad(false),
      m_BlockValues(0),
      m_BlockRows(0) {
  m_WriteAccessModes = {E_WRITE_AS_IT_GOES, E_WRITE_WHOLE_TRACK};
  m_CurrentWriteAccessMode = 0;
  m_ReadAccessModes = {E_READ_ON_DEMAND, E_READ_WHOLE_TRACK};
  m_CurrentReadAccessMode = 0;
  const TRK::SRecordHalf wanted = {true, false, 0};
  InitRecordStates(wanted, wanted);
  m_FileMergeAvailable = true;
}

CFileDriverSQLite::~CFileDriverSQLite() {
  try {
    m_DB.Close();
  } catch (...) {
    // The connection is forced shut by its own destructor.
  }
}

int CFileDriverSQLite::GetFormatTraitA() { return 1; }
int CFileDriverSQLite::GetFormatTraitB() { return 0; }
TRK::IFileDriver* CFileDriverSQLite::Clone() const {
  auto* clone = new CFileDriverSQLite();
  clone->SetBusyWait(m_DB.BusyWait());
  return clone;
}

void CFileDriverSQLite::_RequireConnection(int line, const char* function) {
  if (!m_DB.IsOpen()) Fail(kNoConnection, line, function);
}

bool CFileDriverSQLite::_TrackIsRead() const {
  return m_pTrack && m_pTrack->m_OpenState == CTrack::E_OPEN_READ;
}

void CFileDriverSQLite::_RequireWriter(const char* function) const {
  if (_TrackIsRead()) Fail("a track read from its file is not written to it", __LINE__, function);
}

bool CFileDriverSQLite::_NextRow(CSQLStatement& stmt, int line, const char* function) {
  const int rc = m_DB.Step(stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  _FailStep(stmt, line, function);
}

void CFileDriverSQLite::_FailStep(CSQLStatement& stmt, int line, const char* function) {
  const std::string message = m_DB.GetLastError();
  const bool busy = m_DB.LastBusy();
  m_DB.Finalize(stmt);
  if (busy) throw trkFileInUse(message.c_str(), kModule, line, function);
  Fail(message, line, function);
}

void CFileDriverSQLite::_ResetFileState() {
  m_DataTableStatements.clear();
  m_ParticleTableStatements.clear();
  m_ClassRowIDs.clear();
  m_ParticleRows.clear();
  m_ParticleTablesUnsure = false;
  m_TrackRowID = -1;
  m_BoundTrackNo = -1;
  m_TrackRowFigures = STrackFigures();
  m_TrackRowStated = false;
  m_HeldSteps = SHeldSteps();
  m_Reopened.clear();
  m_RowRanges.clear();
  m_RangeStarts.clear();
  m_RangesToPrune.clear();
  m_RewriteIndexed.clear();
  m_TimestepPositions.clear();
  m_TimestepRows.clear();
  m_ReadClassPositions.clear();
  m_StepRuns.clear();
  m_ReadParticles.clear();
}

// ------------------------------------------------------------------ lifecycle

void CFileDriverSQLite::Create(const std::string& name) {
  // Emptying a file that this driver's connection still holds would corrupt
  // it under the connection: a new file starts with a new connection.
  if (m_DB.IsOpen()) {
    m_DB.Close();
    _ResetFileState();
  }
  m_FileName = name;
  m_FileMode = 0;
  // A file another program writes is refused before anything of it changes;
  // one that programs read is emptied once their reads are done.
  m_DB.OpenForWriting(name);
  try {
    m_DB.Empty();
  } catch (...) {
    m_DB.Close();
    throw;
  }
  _New();
  if (m_pTrack) m_pTrack->m_OpenState = CTrack::E_OPEN_WRITE;
}

void CFileDriverSQLite::Create(const char* name) { Create(std::string(name ? name : "")); }

void CFileDriverSQLite::Open(const std::string& name, int mode) {
  if (mode == 0) {
    Create(name);
  } else if (mode == 1) {
    _OpenForReading(name);
  } else {
    Fail("unkown file mode", 264, "CFileDriverSQLite::Open");
  }
}

void CFileDriverSQLite::Open(const char* name, int mode) { Open(std::string(name ? name : ""), mode); }

void CFileDriverSQLite::_OpenForReading(const std::string& name) {
  m_FileName = name;
  m_FileMode = 1;
  // Read-write without create: a missing file is an error, not a new file.
  if (!m_DB.IsOpen()) m_DB.Open(name, false);
  for (const char* table : {"TRACK", "VARIABLES", "CLASSES", "TIMESTEPS"})
    if (m_DB.TableExists(table) != 1)
      Fail("not a " + m_Description + " file", 253, "CFileDriverSQLite::Open");
  if (m_pTrack) m_pTrack->m_OpenState = CTrack::E_OPEN_READ;
}

void CFileDriverSQLite::_New() {
  _RequireConnection(205, "CFileDriverSQLite::_New");
  // One transaction: a process that ends while the schema is made leaves a
  // file with none of the tables (an empty file) or all of them.
  CTransactionScope transaction(m_DB);
  for (const char* create :
       {TrackDB::kCreateTrack, TrackDB::kCreateVariables, TrackDB::kCreateClasses, TrackDB::kCreateTimesteps})
    m_DB.Exec(create);
  transaction.Commit("CFileDriverSQLite::_New");
}

void CFileDriverSQLite::Close() {
  if (!m_DB.IsOpen()) return;
  _AbortTrackTransaction();
  // Statistics go to the VARIABLES rows of a track written or read here; a
  // track that never reached the file has none to update. A track row that
  // states only how the track was added keeps it until the header is written.
  // A track read from the file leaves it as it is, whatever changed in
  // memory: a reader changes nothing. A track added to a file opened for
  // reading is written as one of a file created.
  // Written by saves, the track's close is its last save: what it holds that
  // the file lacks (timesteps finalised since the last save, values changed)
  // goes in with the close. So it does for a track added to a file opened
  // for reading once a save has written it.
  const bool save = m_pTrack && !_TrackIsRead() && m_pTrack->m_Modified &&
                    GetWriteMode() == E_WRITE_WHOLE_TRACK && (m_FileMode == 0 || m_TrackRowStated);
  // Before the state a refused close returns to: a timestep changed since
  // it was written stays to be written.
  if (save) _ReopenChangedTimesteps();
  const bool written = m_pTrack && !_TrackIsRead() && m_TrackRowID != -1 && m_TrackRowStated;
  if (save || (m_pTrack && m_pTrack->m_Modified && m_BoundTrackNo != -1 && !_TrackIsRead()) || written) {
    const SWrittenState before = _WrittenState();
    try {
      CTransactionScope transaction(m_DB);
      if (save) WriteTrack(nullptr);
      if (written) {
        // A class added since the last timestep was written has no row yet:
        // the next timestep would have written it, the close does instead.
        // Those of a merge cut short before their first timestep stay out,
        // as the merge left the file.
        _WriteMissingClasses(true);
        _WriteReopenedTimesteps();
        _UpdateTrackRow("CFileDriverSQLite::Close");
        _RestateClassRows("CFileDriverSQLite::Close");
      }
      if (m_pTrack->m_Modified && m_BoundTrackNo != -1) WriteStatistics(nullptr);
      transaction.Commit("CFileDriverSQLite::Close");
    } catch (const trkFileInUse&) {
      // A file held past the wait refuses the close: what it would have
      // written is taken back and the connection stays, so that the close
      // made again writes it.
      _RestoreWrittenState(before);
      throw;
    } catch (...) {
      m_DB.Close();
      throw;
    }
  }
  m_DB.Close();
}

// A track read from the file writes nothing: the writes it is refused must
// not leave a transaction open on the reader's connection.
void CFileDriverSQLite::BeginTransaction() {
  if (_TrackIsRead()) return;
  // One the track left open went with a failure that no write here saw.
  _AbortTrackTransaction();
  if (m_DB.InTransaction() || m_DB.BeginTransaction() != SQLITE_OK) return;
  m_TrackTransaction.open = true;
  m_TrackTransaction.known = _WrittenState(false);
  for (const std::vector<SParticleRow>& rows : m_ParticleRows)
    m_TrackTransaction.particleRows.push_back(rows.size());
  m_TrackTransaction.definitions = m_TimestepDefinitionStates.size();
  m_TrackTransaction.data = m_TimestepDataStates.size();
}

// A commit that fails (a full disk, a file held by a reader past the wait)
// takes the track's transaction back and fails the call that made it.
void CFileDriverSQLite::CommitTransaction() {
  if (!m_TrackTransaction.open) {
    m_DB.CommitTransaction();
    return;
  }
  if (m_DB.CommitTransaction() == SQLITE_OK) {
    m_TrackTransaction = STrackTransaction();
    _PruneRowRanges();
    return;
  }
  const std::string message = m_DB.GetLastError();
  const bool busy = m_DB.LastBusy();
  _AbortTrackTransaction();
  if (busy) throw trkFileInUse(message.c_str(), kModule, __LINE__, "CFileDriverSQLite::CommitTransaction");
  Fail(message, __LINE__, "CFileDriverSQLite::CommitTransaction");
}
void CFileDriverSQLite::Flush() {}
int CFileDriverSQLite::GetTrackCount() { return 1; }

int CFileDriverSQLite::AddTrack() {
  if (m_pTrack) return -1;
  // The track added is written here: a file opened for reading takes the
  // writer lock a created one holds, and refuses the track while another
  // program writes the file.
  m_DB.LockForWriting();
  // A file this driver created holds the track from now on: its TRACK row
  // goes in with the base tables and states a new track's header until the
  // track's own is written with its classes (at its first timestep, a merge
  // or a save). A program that ends before then leaves a track of no
  // timesteps. A file opened holds its own tracks: one added there goes in
  // only when it is written, and a program that never writes it leaves the
  // file as it was.
  // A track refused (a file held past the wait) leaves the driver as it was:
  // added again, it writes its row again.
  const SWrittenState before = _WrittenState();
  try {
    CTransactionScope transaction(m_DB);
    _New();
    if (m_TrackRowID == -1 && m_FileMode == 0) {
      const CTrack added;
      _WriteTrackRow(added, "CFileDriverSQLite::AddTrack");
      m_TrackRowStated = false;
    }
    // The number is the track's TRACK row id: the row written, or in a file
    // opened the one its first write will insert, after the file's last track.
    int number = m_TrackRowID;
    if (number == -1) {
      CSQLStatement stmt;
      m_DB.DoPrepare("SELECT COALESCE(MAX(_TrackID),0)+1 FROM TRACK", stmt, nullptr, 0);
      _StepDone(stmt, "CFileDriverSQLite::AddTrack");
      number = m_DB.GetInt(stmt, 0);
      m_DB.Finalize(stmt);
    }
    transaction.Commit("CFileDriverSQLite::AddTrack");
    return number;
  } catch (...) {
    _RestoreWrittenState(before);
    throw;
  }
}

void CFileDriverSQLite::DeleteTrack(int trackNo) {
  static const char kFunction[] = "CFileDriverSQLite::DeleteTrack";
  if (!m_DB.IsOpen()) Fail("SQL error '" + m_DB.GetLastError() + "'", 292, kFunction);
  // A number the file does not hold deletes nothing: refused, not passed off
  // as done.
  {
    CSQLStatement stmt;
    m_DB.DoPrepare("SELECT COUNT(*) FROM TRACK WHERE _TrackID=?1", stmt, trackNo);
    _StepDone(stmt, kFunction);
    const bool held = m_DB.GetInt(stmt, 0) > 0;
    m_DB.Finalize(stmt);
    if (!held) Fail("'" + m_FileName + "' holds no track " + std::to_string(trackNo), __LINE__, kFunction);
  }
  // A delete writes the file: one opened for reading takes the writer lock,
  // as a track added does, and is refused while another program writes it.
  m_DB.LockForWriting();
  m_DB.Exec(TrackDB::kDeleteTrack + std::to_string(trackNo));
  // The row a track was added with, deleted before its header was written:
  // the header writes a row of its own.
  if (trackNo == m_TrackRowID && !m_TrackRowStated) m_TrackRowID = -1;
}

// -------------------------------------------------------------------- helpers

std::size_t CFileDriverSQLite::_ClassPosition(unsigned classNo) const {
  if (!m_pTrack) Fail("particle class not found!", __LINE__, "CFileDriverSQLite::_ClassPosition");
  // Numbered from 1 in the order added, class n is mostly at position n; a
  // track's numbers are its own (the core gives none twice), so that one is
  // the first of its number.
  const std::vector<CTrack::SClassEntry>& classes = m_pTrack->m_Classes;
  if (classNo >= 1 && classNo <= classes.size() && classes[classNo - 1].pClass &&
      classes[classNo - 1].pClass->m_Number == classNo)
    return classNo;
  if (m_pTrack)
    for (std::size_t i = 0; i < m_pTrack->m_Classes.size(); ++i)
      if (m_pTrack->m_Classes[i].pClass && m_pTrack->m_Classes[i].pClass->m_Number == classNo) return i + 1;
  Fail("particle class not found!", __LINE__, "CFileDriverSQLite::_ClassPosition");
}

CFileDriverSQLite::SClassRow* CFileDriverSQLite::_FindClassRow(int track, std::size_t position) {
  if (position >= 1 && position <= m_ClassRowIDs.size()) {
    SClassRow& row = m_ClassRowIDs[position - 1];
    if (row.track == track && row.position == position) return &row;
  }
  for (SClassRow& row : m_ClassRowIDs)
    if (row.track == track && row.position == position) return &row;
  return nullptr;
}

int CFileDriverSQLite::_ClassRowID(int track, std::size_t position) const {
  if (const SClassRow* row = const_cast<CFileDriverSQLite*>(this)->_FindClassRow(track, position))
    return row->rowId;
  Fail("class " + std::to_string(position) + " of track " + std::to_string(track) + " has no CLASSES row",
       __LINE__, "CFileDriverSQLite::_ClassRowID");
}

const CFileDriverSQLite::STableStatements& CFileDriverSQLite::_Statements(
    const std::vector<STableStatements>& table, int track, std::size_t position) const {
  // Entry p - 1 is the class at position p while the classes are made once each, in position order.
  if (position >= 1 && position <= table.size() && table[position - 1].track == track &&
      table[position - 1].position == position)
    return table[position - 1];
  for (const STableStatements& entry : table)
    if (entry.track == track && entry.position == position) return entry;
  Fail("no table of class " + std::to_string(position) + " of track " + std::to_string(track), __LINE__,
       "CFileDriverSQLite::_Statements");
}

int CFileDriverSQLite::_MakeDataTable(int track, std::size_t position, std::size_t variables, bool create) {
  // The timestep foreign key holds only while this track's timestep positions
  // are the TIMESTEPS row ids, that is while no other rows are there.
  bool foreignKey = false;
  {
    CSQLStatement stmt;
    m_DB.DoPrepare("SELECT COUNT(*) FROM TIMESTEPS WHERE _TrackID<>?1", stmt, track);
    _StepDone(stmt, "CFileDriverSQLite::_MakeDataTable");
    foreignKey = m_DB.GetInt(stmt, 0) == 0;
    m_DB.Finalize(stmt);
  }
  const TrackDB::STableTexts texts = TrackDB::DataTableTexts(track, position, variables, foreignKey);
  m_DataTableStatements.push_back({texts.create, texts.insert, texts.select, track, position, variables});
  if (!create) return 0;
  m_DB.Exec(texts.create);
  return m_DB.Exec(TrackDB::CreateRowStretchTable(track, position));
}

void CFileDriverSQLite::_RecordRowStretch(std::size_t position, std::size_t index, int64_t first,
                                          int64_t last) {
  CSQLStatement stmt;
  m_DB.DoPrepare("INSERT INTO " + TrackDB::RowStretchTableName(m_TrackRowID, position) + " VALUES (?1,?2,?3)",
                 stmt, nullptr, 0);
  if (sqlite3_bind_int64(stmt.Get(), 1, static_cast<int64_t>(index + 1)) != SQLITE_OK ||
      sqlite3_bind_int64(stmt.Get(), 2, first) != SQLITE_OK ||
      sqlite3_bind_int64(stmt.Get(), 3, last) != SQLITE_OK)
    _FailStep(stmt, __LINE__, "CFileDriverSQLite::_RecordRowStretch");
  _StepDone(stmt, "CFileDriverSQLite::_RecordRowStretch");
  m_DB.Finalize(stmt);
}

int CFileDriverSQLite::_MakeParticleTable(int track, std::size_t position, bool create) {
  const TrackDB::STableTexts texts = TrackDB::ParticleTableTexts(track, position);
  m_ParticleTableStatements.push_back({texts.create, texts.insert, texts.select, track, position});
  return create ? m_DB.Exec(texts.create) : 0;
}

// Steps a statement that must give a row or finish; anything else is an error
// that reaches the caller (a refused row never goes missing silently).
void CFileDriverSQLite::_StepDone(CSQLStatement& stmt, const char* function) {
  const int rc = m_DB.Step(stmt);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  _FailStep(stmt, __LINE__, function);
}

// -------------------------------------------------------------------- options

int CFileDriverSQLite::GetOptionType(int) { return E_OPTION_INT; }

void CFileDriverSQLite::SetOptionInt(int option, int value) {
  if (option == 1) m_CurrentReadAccessMode = value == 1 ? 0 : 1;
  if (option == 2) m_CurrentWriteAccessMode = value == 1 ? 0 : 1;
}

int CFileDriverSQLite::GetOptionInt(int option) {
  if (option == 1) return GetReadMode() == E_READ_ON_DEMAND ? 1 : 0;
  if (option == 2) return GetWriteMode() == E_WRITE_AS_IT_GOES ? 1 : 0;
  return -1;
}

bool CFileDriverSQLite::MergeTrack(TRK::IFileDriver*, ProgressCallback) { return false; }
