// File format 2: the particle track database, an SQLite 3 file.
//
// Writing follows the track: in write mode 2 the track writes its header and
// classes with its first timestep, each timestep definition as it is added and
// each timestep's data as it is finalised, together with the particles those
// data refer to, so that a file cut short after any committed timestep reads
// back whole; saving rewrites the particle tables from the track, all in one
// transaction. Reading (mode 1) reads header, classes, variables, timesteps
// and particles at once and the values of a timestep when the core first
// needs them; a track read is never written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SQL_DB.h"
#include "trk/trkFileDriver/FileDriver.h"

class CFileDriverSQLite : public TRK::CFileDriver {
 public:
  // The statement texts of one per-class table and the table they belong to.
  struct STableStatements {
    std::string create;
    std::string insert;
    std::string select;
    int track;
    std::size_t position;
    std::size_t values = 0;  // value columns of a data table
  };

  CFileDriverSQLite();

  int GetFormatTraitA() override;
  int GetFormatTraitB() override;
  ~CFileDriverSQLite() override;
  TRK::IFileDriver* Clone() const override;
  void Create(const std::string& name) override;
  void Create(const char* name) override;
  void Open(const std::string& name, int mode) override;
  void Open(const char* name, int mode) override;
  void Close() override;
  void BeginTransaction() override;
  void CommitTransaction() override;
  void Flush() override;
  int GetTrackCount() override;
  void DeleteTrack(int trackNo) override;
  int AddTrack() override;
  // Refuses a class of more variables than a data table has columns for
  // (MaxClassVariables) before anything is written, then as the base.
  void PrepareDataAccess() override;
  void WriteClassInventory(TRK::ProgressCallback callback) override;
  void WriteClass(const TRK::CParticleClass& cls, TRK::ProgressCallback callback) override;
  void ReadClass(int trackNo, unsigned classNo, TRK::CParticleClass& cls,
                 TRK::ProgressCallback callback) override;
  void WriteVariableStatistics(unsigned classNo, std::size_t index, const TRK::CClassVariable& variable,
                               TRK::ProgressCallback callback) override;
  void WriteParticleInventory(TRK::ProgressCallback callback) override;
  void ReadParticleInventory(TRK::ProgressCallback callback) override;
  void UpdateDateTimeInventory(TRK::ProgressCallback callback) override;
  void WriteTrackHeader(TRK::ProgressCallback callback) override;
  void ReadTimestepDataParticleClass(std::size_t index, const tq::CDateTime& time, uint64_t value,
                                     TRK::CParticleClass& cls, unsigned classNo,
                                     TRK::ProgressCallback callback) override;
  void WriteTimestepDataParticle(std::size_t index, const tq::CDateTime& time, uint64_t value,
                                 const TRK::CParticleClass& cls, unsigned classNo, uint64_t pid,
                                 const double* values, TRK::ProgressCallback callback) override;
  void WriteTimestepDefiniton(std::size_t index, const tq::CDateTime& time, uint64_t value,
                              TRK::ProgressCallback callback) override;
  void UpdateTimestepDefinition(std::size_t index, const tq::CDateTime& time, uint64_t value,
                                TRK::ProgressCallback callback) override;
  void WriteTimestepData(std::size_t index, const tq::CDateTime& time, uint64_t value,
                         TRK::ProgressCallback callback) override;
  // A value of a timestep written as the track went changes: the timestep is
  // written again, its rows replaced, by the next save or the close.
  void UpdateTimestepData(std::size_t index, const tq::CDateTime& time, uint64_t value,
                          TRK::ProgressCallback callback) override;
  // A class added goes in with the next timestep or save, with the variables
  // it has then. The file cannot restate a class it holds: removing a class
  // whose rows (or a later class's) are written, or changing the variables
  // of a class written, is refused.
  void UpdateClassInventory(TRK::ProgressCallback callback) override;
  void UpdateClass(const TRK::CParticleClass& cls, TRK::ProgressCallback callback) override;
  void UpdateClassVariableList(unsigned classNo, const std::vector<TRK::CClassVariable>& variables,
                               TRK::ProgressCallback callback) override;
  int ReadTrack(TRK::CTrack& track, int trackNo, TRK::ProgressCallback callback) override;
  // Saves the track in one transaction: a save cut short leaves the file as
  // it was before it.
  void WriteTrack(TRK::ProgressCallback callback) override;
  int GetOptionType(int option) override;
  void SetOptionInt(int option, int value) override;
  int GetOptionInt(int option) override;
  bool MergeTrack(TRK::IFileDriver* source, TRK::ProgressCallback callback) override;
  // Merges track 1 of source into destination; kind is the merge mode (3 also
  // recalculates the destination's variable statistics from its data).
  bool MergeFiles(const std::string& destination, const std::string& source, int kind,
                  TRK::ProgressCallback callback) override;
  bool FinaliseMergeFiles(const std::string& file, int flag, bool more) override;
  void RecalculateVariableStatistics(int trackNo) override;
  void ReadClassInventory(TRK::CTrack& track, int trackNo, TRK::ProgressCallback callback) override;
  int ReadClassVariableList(unsigned classNo, TRK::CClassVariableList& variables,
                            TRK::ProgressCallback callback) override;
  void WriteVariableDefinition(unsigned classNo, std::size_t index, const TRK::CClassVariable& variable,
                               TRK::ProgressCallback callback) override;
  int ReadDateTimeInventory(int trackNo, TRK::CDateTimeInventory& inventory,
                            TRK::ProgressCallback callback) override;
  int ReadTrackHeader(TRK::CTrack& track, int trackNo, TRK::ProgressCallback callback) override;

  // Merges track trackNo of source into destination at the SQL level. The
  // source file is not changed.
  bool MergeTrackFiles(const std::string& destination, const std::string& source, int trackNo, int mode);
  // Called, when set, by a merge of mode 3 with the destination's name just
  // before the statistics are recalculated: a test seam where a second
  // program takes the file.
  static std::function<void(const std::string& destination)> s_BeforeRecalculation;
  void CreateReadIndexes(int trackNo, int classCount);
  void CreateClassIndexes(int trackNo, int position);

  int GetTrackRowID() const { return m_TrackRowID; }
  // The most variables a class of the file holds: a data table's columns
  // (SQLite's limit, 2,000 unless the connection says otherwise) less the
  // driver's three (_PTSD_ID, _TimestepID, _ParticleID).
  int MaxClassVariables() const;
  // The longest a statement waits for a file another program holds locked
  // (CSQL_DB::kBusyWaitMilliseconds unless set), also after a track is read.
  // The driver's file merges wait as long, and a clone takes the wait of the
  // driver it is made from.
  void SetBusyWait(int milliseconds) { m_DB.SetBusyWait(milliseconds); }
  int BusyWait() const { return m_DB.BusyWait(); }

 private:
  using TRK::CFileDriver::ReadClassInventory;
  using TRK::CFileDriver::ReadClassVariableList;
  using TRK::CFileDriver::ReadDateTimeInventory;
  using TRK::CFileDriver::ReadTrackHeader;

  // The texts a VARIABLES row states.
  struct SVariableTexts {
    std::string code, description;
    int item = 0, unit = 0, conversion = 0;
    bool operator==(const SVariableTexts& other) const {
      return code == other.code && description == other.description && item == other.item &&
             unit == other.unit && conversion == other.conversion;
    }
  };
  struct SClassRow {
    int track;
    std::size_t position;
    int rowId;
    // What the rows of a class written here state: its CLASSES row and its
    // VARIABLES rows by variable position.
    std::string name, description;
    std::vector<SVariableTexts> variables;
    std::vector<int64_t> variableRows = {};  // the VARIABLES row id by position (0: unknown)
  };

  // A particle as its particle table holds it.
  struct SParticleRow {
    uint64_t pid;
    uint64_t number;
    int source;
    bool operator==(const SParticleRow& other) const {
      return pid == other.pid && number == other.number && source == other.source;
    }
  };

  void _New();
  void _OpenForReading(const std::string& name);
  void _ResetFileState();
  void _RequireConnection(int line, const char* function);
  // Whether the bound track is one read from the file (and not written to
  // it): writing it would add a copy of it to the file.
  bool _TrackIsRead() const;
  // Every write of a track read from the file fails.
  void _RequireWriter(const char* function) const;
  // Steps a query: true with a row ready, false when done; any other answer
  // finalises the statement and throws with SQLite's message.
  bool _NextRow(CSQLStatement& stmt, int line, const char* function);
  // Finalises a statement whose step failed and throws its error:
  // trkFileInUse when the file stayed locked past the wait.
  [[noreturn]] void _FailStep(CSQLStatement& stmt, int line, const char* function);
  // Throws when the class has more variables than MaxClassVariables.
  void _RequireColumnRoom(const TRK::CParticleClass& cls, const char* function) const;
  // 1-based position of the class with that number in the bound track.
  std::size_t _ClassPosition(unsigned classNo) const;
  // Row id of the track whose classes are bound: the written or the read one.
  int _BoundTrack() const { return m_BoundTrackNo; }
  int _ClassRowID(int track, std::size_t position) const;
  // The CLASSES row this driver wrote for the class at position of track, or
  // null. Rows are kept in the order written: the class at position p of a
  // track written alone is entry p - 1, looked at first.
  SClassRow* _FindClassRow(int track, std::size_t position);
  const STableStatements& _Statements(const std::vector<STableStatements>& table, int track,
                                      std::size_t position) const;
  // Keeps the statements of a class's table; runs its create unless reading.
  int _MakeDataTable(int track, std::size_t position, std::size_t variables, bool create = true);
  int _MakeParticleTable(int track, std::size_t position, bool create = true);
  void _StepDone(CSQLStatement& stmt, const char* function);
  // Adds the particles of the class at position that joined its index map
  // since the particle table was last written.
  void _WriteNewParticles(std::size_t position, const TRK::CParticleClass& cls);
  // Deletes the rows that a timestep written before holds of the particles
  // about to be written at it again.
  void _DeleteRowsRewritten(std::size_t index);
  // The row id ranges this driver wrote the rows of timestep index of the
  // class at position in, as a filter "(_PTSD_ID BETWEEN ? AND ? OR ...) AND "
  // with their bounds added; empty (the whole table) without any, or when
  // their bounds would pass limit parameters.
  std::string _RowRangeFilter(std::size_t index, std::size_t position, std::size_t limit,
                              std::vector<double>& bounds) const;
  // The row id the next row of the class table at position takes.
  int64_t _NextRowID(std::size_t position);
  // Before a timestep's rows are written: where each class's rows begin.
  void _BeginRowRanges();
  // After: the row id range each class's rows took joins the ranges of
  // timestep index.
  void _KeepRowRanges(std::size_t index);
  // Records in the file the stretch of row ids the class at position wrote
  // rows of timestep index in.
  void _RecordRowStretch(std::size_t position, std::size_t index, int64_t first, int64_t last);
  struct SRowRange;
  static void _AddRowRange(std::vector<SRowRange>& ranges, SRowRange range);
  // Once the file stands committed (no transaction open): the ranges of the
  // timesteps written since that hold no row of their timestep go.
  void _PruneRowRanges();
  // Written by saves: the timesteps written whose rows changed since become
  // pending again.
  void _ReopenChangedTimesteps();
  // Fills tables with every class's particles by ascending number and
  // rewrites the particle tables that do not hold just these rows.
  void _WriteParticleTables(std::vector<std::vector<SParticleRow>>& tables);
  // Starts gathering the data rows of cls at timestep index into blocks; false
  // when its variables do not fit its data table (a row then goes alone and
  // fails as such).
  bool _BeginRowBlocks(std::size_t index, const TRK::CParticleClass& cls, unsigned classNo);
  // Inserts the gathered rows; a partial block (last) goes by a statement of
  // its own size.
  void _InsertRowBlock(const char* function);
  // Inserts the rows gathered of a class and gives back the full block's
  // statement, which holds the process-wide statement lock while prepared.
  void _EndClassRows(const char* function);
  void _EndRowBlocks();
  // What the TRACK row states of the written track.
  struct STrackFigures {
    std::string engine, projection;
    double length = 0.0;
    int count = 0;
    tq::CDateTime start, end;
    bool operator==(const STrackFigures& other) const {
      return engine == other.engine && projection == other.projection && length == other.length &&
             count == other.count && start == other.start && end == other.end;
    }
  };
  STrackFigures _TrackFigures(const TRK::CTrack& track) const;
  // Writes the TRACK row of track: inserted when the driver has none yet,
  // otherwise restated (the row a track was added with).
  void _WriteTrackRow(const TRK::CTrack& track, const char* function);
  // Rewrites the TRACK row when the timesteps written have changed what it states.
  void _UpdateTrackRow(const char* function);
  // Writes the classes of the bound track that have no CLASSES row yet: all
  // of them the first time, later those added since or a merge brings. With
  // wantedOnly, a class whose record is unwanted (a merge cut short before
  // its first timestep) is left out.
  void _WriteMissingClasses(bool wantedOnly = false);
  // Sets the class to keep the finalised timesteps in memory that the write
  // mode needs: one written as it goes keeps one.
  void _KeepFinalisedTimesteps(TRK::CParticleClass& cls) const;
  // Restates the CLASSES and VARIABLES rows of the written track whose
  // class has since taken another name, description or variable texts (set
  // by the program, or brought by a merge).
  void _RestateClassRows(const char* function);
  static SVariableTexts _VariableTexts(const TRK::CClassVariable& variable);
  // Writes again the timesteps a change reopened since their finalise wrote them.
  void _WriteReopenedTimesteps();
  // Writes the timestep definitions up to index not written yet, in index
  // order: with missing classes, each reaches the file with the rows of a
  // timestep, in its transaction.
  void _WritePendingTimesteps(std::size_t index);
  void _RecalculateStatistics(CSQL_DB& db, int trackNo, const std::string& schema);
  int _ReadTrack(TRK::CTrack& track, int trackNo, TRK::ProgressCallback callback);

  // What the driver knows of the rows it has written; a save that is rolled
  // back returns to what it knew before. Without timesteps, the particle rows
  // and the timestep records are left out (a track transaction keeps them by
  // their counts and a journal, at a cost that does not grow with the track).
  struct SWrittenState {
    std::vector<STableStatements> dataTables, particleTables;
    std::vector<SClassRow> classRows;
    std::vector<std::vector<SParticleRow>> particleRows;
    bool particleTablesUnsure;
    int trackRowID, boundTrackNo;
    bool trackRowStated;
    STrackFigures trackRowFigures;
    std::size_t heldCount;
    tq::CDateTime heldFirst, heldLatest;
    TRK::SRecordState header, classInventory, particleInventory, dateTimeInventory;
    std::vector<TRK::SRecordState> classes, definitions, data;
    std::set<std::size_t> reopened;
  };
  SWrittenState _WrittenState(bool timesteps = true) const;
  void _RestoreWrittenState(const SWrittenState& state, bool timesteps = true);

  // The transaction the track brackets the writes of one call with
  // (BeginTransaction to CommitTransaction). A write of it that fails, or its
  // commit, takes the whole transaction back, and the driver returns to what
  // it knew when it began: the file never holds part of a refused call, and
  // the next call begins afresh.
  struct STrackTransaction {
    bool open = false;
    SWrittenState known;  // without timesteps
    std::vector<std::size_t> particleRows;
    std::size_t definitions = 0, data = 0;  // timestep records
    // Timestep records as they were before the transaction changed them.
    std::vector<std::pair<std::size_t, TRK::SRecordState>> definitionJournal, dataJournal;
  };
  // Keeps entry index of a timestep record table before a write of the open
  // track transaction changes it.
  void _Journal(const std::vector<TRK::SRecordState>& table,
                std::vector<std::pair<std::size_t, TRK::SRecordState>>& journal, std::size_t index);
  void _AbortTrackTransaction();
  STrackTransaction m_TrackTransaction;

  CSQL_DB m_DB;
  std::vector<STableStatements> m_DataTableStatements;
  std::vector<STableStatements> m_ParticleTableStatements;
  std::vector<SClassRow> m_ClassRowIDs;
  // Per class position (1-based, index position - 1) of the written track: the
  // rows of its particle table in row order, as this driver wrote them.
  std::vector<std::vector<SParticleRow>> m_ParticleRows;
  // Set when a failed write may have left the particle tables unlike
  // m_ParticleRows; the next save then rewrites them.
  bool m_ParticleTablesUnsure;
  int m_TrackRowID;
  int m_BoundTrackNo;
  STrackFigures m_TrackRowFigures;  // as the TRACK row states them
  // Whether the TRACK row states the track's own header; until then it holds
  // a new track's, as the track was added.
  bool m_TrackRowStated = false;
  // The timesteps the TIMESTEPS rows written by this driver list: their
  // number, the earliest and the latest.
  struct SHeldSteps {
    std::size_t count = 0;
    tq::CDateTime first, latest;
  };
  SHeldSteps m_HeldSteps;
  // Reading: the file's timestep position (1-based) of each timestep index of
  // the track read, which holds its timesteps in time order; and, while the
  // inventory is read, the row position of each of its entries.
  std::vector<std::size_t> m_TimestepPositions;
  std::vector<std::size_t> m_TimestepRows;
  // Whether the last header read found the track's TRACK row.
  bool m_TrackRowRead = false;
  // The file's position (1-based) of each class read, by class number: a
  // timestep read on demand after the track's classes changed in memory reads
  // a class's own rows, and none for a class the file does not hold.
  std::map<unsigned, std::size_t> m_ReadClassPositions;
  // While a timestep's data are written, the rows of a class are gathered and
  // inserted a block at a time by one multi-row statement, prepared once per
  // class and timestep; the timestep id is bound once per statement.
  bool m_Batching;
  CSQLStatement m_BatchStatement;           // inserts m_BlockRows rows
  const TRK::CParticleClass* m_BatchClass;  // the class the gathered rows belong to
  std::size_t m_BatchIndex;                 // their timestep index
  std::size_t m_BatchPosition;              // the class's position
  bool m_BlockRoad;                         // rows go in blocks (else one by one)
  std::vector<int64_t> m_RowColumns;        // storage column of each variable of that class
  std::size_t m_BlockValues;                // value columns of the class's data table
  std::size_t m_BlockRows;                  // rows per full block
  std::vector<int> m_BlockPIDs;             // the gathered rows: particle ids (32-bit, as stored)
  std::vector<double> m_BlockData;          // and their values in variable order (unbound ones unused)
  std::vector<int64_t> m_BlockColumns;      // k for a variable with a value column, else -1
  // While a save writes: the timesteps it writes as the track adds them stay
  // pending, so that their finalise (or a later save) writes them whole.
  bool m_Saving = false;
  // Timesteps written as the track went whose values changed since: the next
  // save, or the close, writes them again.
  std::set<std::size_t> m_Reopened;
  // While a timestep's write writes the reopened ones first.
  bool m_WritingReopened = false;
  // By timestep index and class position - 1: the row id ranges in which
  // this driver wrote rows of the timestep, in row id order. Rows take ids
  // above the largest in their table; a range goes only once the file
  // stands committed without a row of the timestep in it (_PruneRowRanges),
  // so the ranges hold whatever a rollback took back, and a timestep written
  // again is searched in them alone. At most kMaxRowRanges a timestep and
  // class: more are joined (_AddRowRange).
  struct SRowRange {
    int64_t first, last;
  };
  static constexpr std::size_t kMaxRowRanges = 16;
  std::vector<std::vector<std::vector<SRowRange>>> m_RowRanges;
  std::vector<int64_t> m_RangeStarts;     // by class position - 1, while rows are written; -1 none
  std::set<std::size_t> m_RangesToPrune;  // timestep indexes written since the last prune
  // By class position - 1: whether the class's data table has the rewrite
  // index (kRewriteIndexPrefix) as the file stands. Its rows are then found
  // through it instead of the row ranges, which are still kept (a failed
  // write forgets the mark, and the ranges serve again), and the row
  // stretch record is emptied and no longer written: readers read through
  // the index too.
  std::vector<bool> m_RewriteIndexed;
  bool _RewriteIndexed(std::size_t position) const {
    return position > 0 && position <= m_RewriteIndexed.size() && m_RewriteIndexed[position - 1];
  }
  // Makes the rewrite index of the class at position, once: a merge brings
  // rows to a timestep written before, whose replaced rows must be found
  // without a search of every row the timestep holds.
  void _IndexRewrittenRows(std::size_t position);

  // Reading a class whose data table has no index on its timestep column (a
  // file read-only here, held by a writer, or not yet indexed): the runs of
  // row ids that hold its rows of each timestep position, as its writer
  // recorded them or else found by one pass over the table, and found again
  // once another connection has changed the file (its data version), so that
  // a timestep read searches its runs instead of the whole table.
  struct SStepRuns {
    int64_t version = -1;
    bool indexed = false;                            // read through an index instead
    std::map<int64_t, std::vector<SRowRange>> runs;  // by timestep position
  };
  std::map<std::pair<int, std::size_t>, SStepRuns> m_StepRuns;  // by track and class position
  bool _HasTimestepIndex(const std::string& table);
  // Whether the file holds the mark and the read indexes of every class of
  // the track.
  bool _ReadIndexesMade(int trackNo, int classCount);
  // The runs of the class's table as the file holds them now (one snapshot
  // of it must be open).
  const SStepRuns& _StepRuns(int track, std::size_t position);
  // The runs as the table's writer recorded them, where the record covers
  // every row the table holds; false (entry unchanged) where it does not.
  bool _RecordedRuns(int track, std::size_t position, SStepRuns& entry);
  // The particle table of a read class, read once per state of the file
  // (its data version and this connection's changes) instead of joined to
  // every timestep's rows: its rows by _ParticleID, in row order within one.
  struct SReadParticle {
    int64_t id;
    int64_t number;
    int source;
  };
  struct SReadParticles {
    int64_t version = -1;
    int64_t changes = -1;
    bool usable = false;              // every _ParticleID an integer; else the rows are joined
    std::vector<SReadParticle> rows;  // by id, then row order
  };
  std::map<std::pair<int, std::size_t>, SReadParticles> m_ReadParticles;  // by track and class position
  // The particle rows of the class's table as the file holds them now (one
  // snapshot of it must be open), version being its data version.
  const SReadParticles& _ReadParticles(int track, std::size_t position, int64_t version);
  // Read whole, the read indexes are made before the values are read (where
  // the file may take them), so that the values are read through them.
  void _IndexBeforeValues(int trackNo);
};
