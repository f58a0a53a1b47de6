// File merge, reorganisation after a merge and the recalculation of the
// variable statistics of a track database, all at the SQL level.
#include <exception>
#include <string>
#include <vector>

#include "FileDriverSQLite.h"
#include "FileDriverSQLiteShared.h"
#include "TrackDBSchema.h"
#include "trk/trkBase/trkBase.h"
#include "trk/trkBase/trkException.h"

using TrackDBDriver::Fail;
using TrackDBDriver::FailWithLastError;
using TrackDBDriver::kModule;

namespace {

// Column 0 of the single row of a query with integer parameters; 0 without a row.
int QueryInt(CSQL_DB& db, const std::string& sql, std::size_t a, std::size_t b = 0, int params = 1) {
  CSQLStatement stmt;
  if (params == 2)
    db.DoPrepare(sql, stmt, a, b);
  else
    db.DoPrepare(sql, stmt, a);
  const int rc = db.Step(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    db.Finalize(stmt);
    FailWithLastError(db, __LINE__, "CFileDriverSQLite::QueryInt");
  }
  const int value = rc == SQLITE_ROW ? db.GetInt(stmt, 0) : 0;
  db.Finalize(stmt);
  return value;
}

// The date-time texts of the TIMESTEPS rows of a track in the schema, in row
// order: the n-th row is the timestep at position n of the data tables.
std::vector<std::string> TimestepTexts(CSQL_DB& db, const std::string& schema, std::size_t track) {
  static const char kFunction[] = "CFileDriverSQLite::MergeFiles";
  CSQLStatement stmt;
  db.DoPrepare("SELECT TimestepValue FROM " + schema + ".TIMESTEPS WHERE _TrackID=?1 ORDER BY _TimestepID",
               stmt, track);
  std::vector<std::string> texts;
  for (int rc = db.Step(stmt); rc != SQLITE_DONE; rc = db.Step(stmt)) {
    if (rc != SQLITE_ROW) {
      db.Finalize(stmt);
      FailWithLastError(db, __LINE__, kFunction);
    }
    texts.push_back(db.GetText(stmt, 0));
  }
  db.Finalize(stmt);
  return texts;
}

bool SameTime(const std::string& a, const std::string& b) {
  if (a == b) return true;
  try {
    return TRK::TextToValidDateTime(a) == TRK::TextToValidDateTime(b);
  } catch (const std::exception&) {
    return false;
  }
}

// A file merge files the source's rows under the target's timestep of the
// same position: it takes parts over the target's timesteps (split by
// particles or by source), and refuses a source that lists a timestep at a
// position where the target lists another time or none.
void RequireTargetTimesteps(CSQL_DB& db, std::size_t track) {
  const std::vector<std::string> source = TimestepTexts(db, "main", track);
  const std::vector<std::string> target = TimestepTexts(db, "DESTINATION", track);
  for (std::size_t p = 0; p < source.size(); ++p) {
    if (p < target.size() && SameTime(source[p], target[p])) continue;
    const std::string held = p < target.size()
                                 ? "the target's is " + target[p]
                                 : "the target holds " + std::to_string(target.size()) + " timesteps";
    Fail("can not merge files: timestep " + std::to_string(p + 1) + " of the source is " + source[p] +
             ", where " + held + "; a file merge takes only parts over the target's timesteps",
         __LINE__, "CFileDriverSQLite::MergeFiles");
  }
}

// Rolls an open transaction back unless it was committed.
class CMergeTransaction {
 public:
  explicit CMergeTransaction(CSQL_DB& db) : m_db(db) {
    if (m_db.BeginWriteTransaction() != SQLITE_OK)
      FailWithLastError(m_db, __LINE__, "CFileDriverSQLite::MergeFiles");
  }
  ~CMergeTransaction() { m_db.RollbackTransaction(); }
  // A commit refused because another program holds the file rolls back in
  // the destructor: the file keeps its last committed state.
  void Commit(const char* function) {
    if (m_db.CommitTransaction() != SQLITE_OK) FailWithLastError(m_db, __LINE__, function);
  }

 private:
  CSQL_DB& m_db;
};

}  // namespace

std::function<void(const std::string&)> CFileDriverSQLite::s_BeforeRecalculation;

bool CFileDriverSQLite::MergeFiles(const std::string& destination, const std::string& source, int kind,
                                   TRK::ProgressCallback) {
  return MergeTrackFiles(destination, source, 1, kind);
}

bool CFileDriverSQLite::MergeTrackFiles(const std::string& destination, const std::string& source,
                                        int trackNo, int mode) {
  static const char kFunction[] = "CFileDriverSQLite::MergeFiles";
  // The destination is written as a creating writer writes it, under its
  // writer lock; the lock outlives the connections that open the file.
  TRK::CFileWriterLock writer;
  CSQL_DB::LockForWriting(writer, destination);
  CSQL_DB db;
  db.SetBusyWait(m_DB.BusyWait());
  db.Open(source, false);
  {
    // The destination's name is a bound value: no text of it becomes SQL.
    SQLParameter name(destination);
    CSQLStatement stmt;
    db.DoPrepare("ATTACH DATABASE ?1 AS DESTINATION;", stmt, &name, 1);
    if (db.Step(stmt) != SQLITE_DONE) {
      db.Finalize(stmt);
      FailWithLastError(db, __LINE__, kFunction);
    }
    db.Finalize(stmt);
  }
  const std::size_t t = static_cast<std::size_t>(trackNo);
  RequireTargetTimesteps(db, t);
  const int classes = QueryInt(db, "SELECT COUNT(*) FROM DESTINATION.CLASSES WHERE _TrackID=?1", t);
  std::vector<int> classRows, variableCounts;
  for (int c = 1; c <= classes; ++c)
    classRows.push_back(QueryInt(db, "SELECT * FROM DESTINATION.CLASSES WHERE _TrackID=?1 and ClassNumber=?2",
                                 t, static_cast<std::size_t>(c), 2));
  for (int c = 1; c <= classes; ++c)
    variableCounts.push_back(QueryInt(db, "SELECT COUNT(*) FROM DESTINATION.VARIABLES WHERE _ClassID=?1",
                                      static_cast<std::size_t>(classRows[c - 1])));

  CMergeTransaction transaction(db);
  for (int c = 1; c <= classes; ++c) {
    const std::string P = TrackDB::ParticleTableName(trackNo, static_cast<std::size_t>(c));
    const std::string D = TrackDB::DataTableName(trackNo, static_cast<std::size_t>(c));
    std::string V;
    for (int k = 0; k < variableCounts[c - 1]; ++k) V += ",V" + std::to_string(k);
    // The particle ids are remapped in temporary copies of the source's
    // tables, so that the source file stays as it was and can be merged again.
    const std::string SP = "SourceParticles_tmp";
    const std::string SD = "SourceData_tmp";
    const std::string statements[] = {
        "CREATE TEMPORARY TABLE " + SP + " AS SELECT _ParticleID, ParticleNumber, SourceNumber FROM main." +
            P,
        "CREATE TEMPORARY TABLE " + SD + " AS SELECT _TimestepID, _ParticleID" + V + " FROM main." + D,
        "CREATE TEMPORARY TABLE NewParticles_tmp AS SELECT * FROM " + SP +
            " WHERE ParticleNumber NOT IN(SELECT ParticleNumber FROM  DESTINATION." + P + "); ",
        "CREATE TEMPORARY TABLE ComParticles_tmp AS SELECT * FROM " + SP +
            " WHERE ParticleNumber IN(SELECT ParticleNumber FROM  DESTINATION." + P + "); ",
        "ALTER TABLE NewParticles_tmp ADD COLUMN NewPID INTEGER",
        "ALTER TABLE ComParticles_tmp ADD COLUMN NewPID INTEGER",
        "ALTER TABLE " + SP + " ADD COLUMN NewPID INTEGER",
        "ALTER TABLE " + SD + " ADD COLUMN NewPID INTEGER",
        "CREATE INDEX NewPIDIndex ON NewParticles_tmp(_ParticleID)",
        "CREATE INDEX ComPIDIndex ON ComParticles_tmp(_ParticleID)",
        "CREATE INDEX MainPIDIndex ON " + SP + "(_ParticleID)",
        "CREATE INDEX IF NOT EXISTS DESTINATION.MainPIDIndexPID ON " + P + "(_ParticleID)",
        "CREATE INDEX IF NOT EXISTS DESTINATION.MainPIDIndexPN ON " + P + "(ParticleNumber)",
        "CREATE INDEX TimestepDataPIDIndex ON " + SD + "(_ParticleID)",
        "UPDATE NewParticles_tmp SET NewPID = (SELECT COALESCE(MAX(_ParticleID),0) FROM DESTINATION." + P +
            ") + _ParticleID",
        "UPDATE ComParticles_tmp SET NewPID = ((SELECT _ParticleID FROM DESTINATION." + P +
            " WHERE DESTINATION." + P + ".ParticleNumber = ComParticles_tmp.ParticleNumber ))",
        "UPDATE " + SP + " SET NewPID = (select NewPID from NewParticles_tmp WHERE " + SP +
            "._ParticleID = NewParticles_tmp._ParticleID) WHERE EXISTS(select 1 from NewParticles_tmp "
            "WHERE " +
            SP + "._ParticleID = NewParticles_tmp._ParticleID)",
        "UPDATE " + SP + " SET NewPID = (select NewPID from ComParticles_tmp WHERE " + SP +
            "._ParticleID = ComParticles_tmp._ParticleID) WHERE EXISTS(select 1 from ComParticles_tmp "
            "WHERE " +
            SP + "._ParticleID = ComParticles_tmp._ParticleID)",
        "UPDATE " + SD + " SET NewPID = (select NewPID from " + SP + " WHERE " + SP + "._ParticleID = " + SD +
            "._ParticleID) WHERE EXISTS(select 1 from " + SP + " WHERE " + SP + "._ParticleID = " + SD +
            "._ParticleID)",
        "UPDATE " + SP + " SET _ParticleID = NewPID",
        "UPDATE " + SD + " SET _ParticleID = NewPID",
        "CREATE INDEX NewNPIDIndex ON NewParticles_tmp(NewPID)",
        "DROP INDEX DESTINATION.MainPIDIndexPID",
        "DROP INDEX DESTINATION.MainPIDIndexPN",
        "INSERT INTO DESTINATION." + P +
            " SELECT * FROM ( SELECT _ParticleID, ParticleNumber, SourceNumber FROM " + SP +
            " WHERE NewPID IN(SELECT NewPID FROM NewParticles_tmp))",
        "INSERT INTO DESTINATION." + D + " SELECT NULL, _TimestepID, _ParticleID " + V + " FROM " + SD,
        "DROP TABLE NewParticles_tmp;",
        "DROP TABLE ComParticles_tmp;",
        "DROP INDEX MainPIDIndex",
        "DROP INDEX TimestepDataPIDIndex",
        "DROP TABLE " + SP + ";",
        "DROP TABLE " + SD + ";",
    };
    for (const std::string& sql : statements) db.Exec(sql);
  }
  if (classes >= 1) {
    db.Exec(
        "CREATE TEMPORARY TABLE CombinedVarStats AS SELECT _ClassID,VarNumber, MinValue, MaxValue, "
        "DeleteValue FROM "
        "VARIABLES UNION ALL  SELECT _ClassID, VarNumber, MinValue, MaxValue, DeleteValue FROM "
        "DESTINATION.VARIABLES ORDER BY _ClassID,VarNumber;");
    // A minimum or maximum that is the mark of no value is none: a file stores
    // it for a variable without values (and an earlier writer as the minimum
    // of one that had missing values). When neither file holds a value, the
    // target keeps the statistics of no value, as the writer stores them. The
    // mark is written as SQLite reads it exactly (-1e-35).
    const std::string none = "-1e-35";
    for (int c = 1; c <= classes; ++c) {
      const std::string Ic = std::to_string(classRows[c - 1]);
      for (int k = 0; k < variableCounts[c - 1]; ++k) {
        const std::string K = std::to_string(k);
        const std::string S = "SELECT * FROM CombinedVarStats WHERE _ClassID=" + Ic + " AND VarNumber=" + K;
        const std::string target = " WHERE (DESTINATION.VARIABLES._ClassID=" + Ic +
                                   " AND DESTINATION.VARIABLES.VarNumber=" + K + ")";
        db.Exec("UPDATE DESTINATION.VARIABLES SET  MinValue= (SELECT min(minValue) FROM (" + S +
                " AND abs(minValue)>DeleteValue AND minValue<>" + none +
                ")), MaxValue= (SELECT max(maxValue) FROM (" + S +
                " AND abs(minValue)>DeleteValue AND maxValue<>" + none +
                ")), SumValue=0, NValues=1, MinInfo=-1, MaxInfo=-1" + target + ";");
        db.Exec("UPDATE DESTINATION.VARIABLES SET MinValue=" + none + ", MaxValue=" + none + ", SumValue=" +
                none + ", NValues=0" + target + " AND MinValue IS NULL AND MaxValue IS NULL;");
      }
    }
  }
  // The recalculation is part of the merge's transaction: a merge refused at
  // its commit leaves the destination as it was, statistics and rows alike,
  // and made again merges once.
  if (mode == 3) {
    if (s_BeforeRecalculation) s_BeforeRecalculation(destination);
    _RecalculateStatistics(db, trackNo, "DESTINATION.");
  }
  transaction.Commit(kFunction);
  db.Close();
  return true;
}

bool CFileDriverSQLite::FinaliseMergeFiles(const std::string& file, int, bool) {
  static const char kFunction[] = "CFileDriverSQLite::FinaliseMergeFiles";
  TRK::CFileWriterLock writer;
  CSQL_DB::LockForWriting(writer, file);
  CSQL_DB db;
  db.SetBusyWait(m_DB.BusyWait());
  db.Open(file, false);
  int classes = 0;
  {
    CSQLStatement stmt;
    db.DoPrepare(TrackDB::kCountClasses, stmt, 1);
    if (db.Step(stmt) != SQLITE_ROW) {
      db.Finalize(stmt);
      if (db.LastBusy()) FailWithLastError(db, __LINE__, kFunction);
      Fail("unexpected SQL result when reading class inventory", 2015, kFunction);
    }
    classes = db.GetInt(stmt, 0);
    db.Finalize(stmt);
  }
  {
    CMergeTransaction transaction(db);
    for (int c = 1; c <= classes; ++c) {
      const std::string P = TrackDB::ParticleTableName(1, static_cast<std::size_t>(c));
      const std::string D = TrackDB::DataTableName(1, static_cast<std::size_t>(c));
      db.Exec("CREATE TABLE N_" + P + " AS SELECT * FROM " + P + " ORDER BY _ParticleID;");
      db.Exec("CREATE TABLE N_" + D + " AS SELECT * FROM " + D + " ORDER BY _TimestepID, _ParticleID;");
      db.Exec("DROP TABLE " + P + ";");
      db.Exec("DROP TABLE " + D + ";");
      db.Exec("ALTER TABLE N_" + P + " RENAME TO " + P + ";");
      db.Exec("ALTER TABLE N_" + D + " RENAME TO " + D + ";");
    }
    transaction.Commit(kFunction);
  }
  db.Exec("VACUUM;");
  db.Close();
  return true;
}

void CFileDriverSQLite::RecalculateVariableStatistics(int trackNo) {
  if (!m_DB.IsOpen()) return;
  CMergeTransaction transaction(m_DB);
  _RecalculateStatistics(m_DB, trackNo, "");
  transaction.Commit("CFileDriverSQLite::RecalculateVariableStatistics");
}

// A value counts when it is present and is not the variable's delete value;
// negative values count like any other. The tables are those of the schema
// (empty, or an attached file's name and a dot); the caller holds the
// transaction.
void CFileDriverSQLite::_RecalculateStatistics(CSQL_DB& db, int trackNo, const std::string& schema) {
  static const char kFunction[] = "CFileDriverSQLite::RecalculateVariableStatistics";
  const std::string t = std::to_string(trackNo);
  const std::string variablesTable = schema + "VARIABLES";
  const int classes = QueryInt(db, "SELECT COUNT(*) FROM " + schema + "CLASSES WHERE _TrackID=?1",
                               static_cast<std::size_t>(trackNo));
  for (int c = 1; c <= classes; ++c) {
    std::string Ic = "0";
    {
      CSQLStatement stmt;
      if (db.Prepare("SELECT * FROM " + schema + "CLASSES WHERE _TrackID = " + t +
                         " and ClassNumber = " + std::to_string(c),
                     stmt) != SQLITE_OK)
        FailWithLastError(db, __LINE__, kFunction);
      if (db.Step(stmt) == SQLITE_ROW) Ic = std::to_string(db.GetInt(stmt, 0));
      db.Finalize(stmt);
    }
    int variables = 0;
    {
      CSQLStatement stmt;
      if (db.Prepare("SELECT COUNT(*) FROM " + variablesTable + " WHERE _ClassID = " + Ic, stmt) != SQLITE_OK)
        FailWithLastError(db, __LINE__, kFunction);
      if (db.Step(stmt) == SQLITE_ROW) variables = db.GetInt(stmt, 0);
      db.Finalize(stmt);
    }
    const std::string D = schema + TrackDB::DataTableName(trackNo, static_cast<std::size_t>(c));
    for (int k = 0; k < variables; ++k) {
      const std::string V =
          std::string("V").append(std::to_string(k));  // no literal + temporary: GCC 12 -Wrestrict
      const std::string where =
          "._ClassID = " + Ic + " AND " + variablesTable + ".VarNumber = " + std::to_string(k);
      const std::string F = "SELECT " + V + " FROM " + D + " WHERE " + V + " IS NOT NULL AND " + V +
                            " <> (SELECT DeleteValue FROM " + variablesTable + " WHERE " + variablesTable +
                            where + ")";
      db.Exec("UPDATE " + variablesTable + " SET (MinValue, MaxValue, SumValue, NValues) = (SELECT min(" + V +
              "), max(" + V + "), sum(" + V + "), count(" + V + ") FROM (" + F +
              ")), MinInfo=-1, MaxInfo=-1 WHERE (" + variablesTable + where + ");");
    }
  }
}
