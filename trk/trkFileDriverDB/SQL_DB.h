// The thin SQLite connection wrapper of the track database driver.
//
// Every statement prepared anywhere in the process runs under one process-wide
// lock, held from its preparation until it is finalized: at most one prepared
// statement exists at a time. The lock is not recursive; a thread that prepares
// a second statement before finalizing its first gets a resource-deadlock
// std::system_error at once instead of hanging.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "trk/trkFileDriver/FileWriterLock.h"

namespace tq {
class CDateTime;
}

class CSQL_DB;

// One typed statement parameter. Texts and date-times are owned copies.
class SQLParameter {
 public:
  enum EType { eInt = 0, eDouble = 1, eSize = 2, eText = 3, eDateTime = 4 };

  SQLParameter();
  explicit SQLParameter(int value);
  explicit SQLParameter(double value);
  explicit SQLParameter(std::size_t value);
  explicit SQLParameter(const std::string& value);
  explicit SQLParameter(const char* value);
  explicit SQLParameter(const tq::CDateTime& value);
  SQLParameter(SQLParameter&& other) noexcept;
  SQLParameter& operator=(SQLParameter&& other) noexcept;
  SQLParameter(const SQLParameter&) = delete;
  SQLParameter& operator=(const SQLParameter&) = delete;
  ~SQLParameter();

  // Binds to position (1-based); an unknown type leaves the position unbound.
  int Bind(sqlite3_stmt* stmt, int position) const;

 private:
  void _Release();

  union {
    int i;
    double d;
    std::size_t s;
    std::string* text;
    tq::CDateTime* date;
  } m_value;
  int m_type;
};

// The statement holder: finalizes its statement (and so gives the statement lock
// back) when it goes out of scope still holding one, for example while an
// exception passes.
class CSQLStatement {
 public:
  CSQLStatement() = default;
  CSQLStatement(const CSQLStatement&) = delete;
  CSQLStatement& operator=(const CSQLStatement&) = delete;
  ~CSQLStatement();

  sqlite3_stmt* Get() const { return m_stmt; }
  explicit operator bool() const { return m_stmt != nullptr; }

 private:
  friend class CSQL_DB;
  sqlite3_stmt* m_stmt = nullptr;
  CSQL_DB* m_db = nullptr;
};

class CSQL_DB {
 public:
  // The journal and synchronous settings every connection runs with.
  static const char kJournalSettings[];
  // How long a statement waits for a file that another connection holds
  // locked (a reader's read, a writer's commit) before it fails busy.
  static const int kBusyWaitMilliseconds = 10000;

  CSQL_DB();
  CSQL_DB(const CSQL_DB&) = delete;
  CSQL_DB& operator=(const CSQL_DB&) = delete;
  ~CSQL_DB();

  // Opens name read-write; a missing file is created only when create is set.
  // A file the process cannot write is opened read-only by SQLite.
  int Open(const std::string& name, bool create = true);
  // Takes the file's writer lock, creating the file when missing, then opens
  // it; throws naming the file when another writer holds the lock.
  int OpenForWriting(const std::string& name);
  // Takes the writer lock of the file open here, as OpenForWriting does,
  // before the first write of a connection opened for reading. A file that
  // cannot be written takes none: its writes fail on their own.
  void LockForWriting();
  // Takes the writer lock of an existing file written by another connection
  // (one that attaches it); throws naming the file when it cannot be written
  // or another writer holds it.
  static void LockForWriting(TRK::CFileWriterLock& lock, const std::string& name);
  void Close();
  // Empties the file opened for writing: a database is reset through SQLite,
  // anything else is truncated.
  int Empty();
  // Whether a writer other than this connection has the file open.
  bool WrittenElsewhere() const { return m_file.WrittenElsewhere(); }
  // The descriptor of the file shared by the process's holders (-1: none).
  int FileDescriptor() const { return m_file.Descriptor(); }
  // The longest a statement waits for a locked file; 0 fails at once.
  void SetBusyWait(int milliseconds) { m_busyWait = milliseconds; }
  int BusyWait() const { return m_busyWait; }
  // Whether the last step or statement failed because the file was locked.
  bool LastBusy() const { return m_lastBusy; }
  bool IsOpen() const { return m_db != nullptr; }
  bool IsReadOnly() const;
  const std::string& GetFileName() const { return m_fileName; }

  int Exec(const std::string& sql);
  // A connection that holds the file's writer lock begins IMMEDIATE, as
  // BeginWriteTransaction does; any other deferred.
  int BeginTransaction();
  // Takes the write lock at once, under the busy wait: a deferred transaction
  // that reads and then writes is refused without the wait while another
  // connection writes the file.
  int BeginWriteTransaction();
  int CommitTransaction();
  int RollbackTransaction();
  bool InTransaction() const;

  int Prepare(const std::string& sql, CSQLStatement& stmt);
  int DoPrepare(const std::string& sql, CSQLStatement& stmt, SQLParameter* params, std::size_t count);
  int DoPrepare(const std::string& sql, CSQLStatement& stmt, int param);
  int DoPrepare(const std::string& sql, CSQLStatement& stmt, std::size_t param);
  int DoPrepare(const std::string& sql, CSQLStatement& stmt, std::size_t param1, std::size_t param2);
  // Rebinds a prepared statement for its next row; throws on a failed bind.
  void Bind(CSQLStatement& stmt, SQLParameter* params, std::size_t count);
  // Binds a data row without parameter objects: two integers, then per value
  // values[columns[k]] as a double, a negative column leaving its parameter
  // unbound. Fails as Bind does.
  void BindRow(CSQLStatement& stmt, int first, int second, const double* values, const int64_t* columns,
               std::size_t count);
  // The same from parameter position on: position = id, then position + 1 + k
  // = values[columns[k]].
  void BindRowAt(CSQLStatement& stmt, int position, int id, const double* values, const int64_t* columns,
                 std::size_t count);
  int Step(CSQLStatement& stmt);
  int Reset(CSQLStatement& stmt);
  int Finalize(CSQLStatement& stmt);

  int GetInt(CSQLStatement& stmt, int column);
  long long GetInt64(CSQLStatement& stmt, int column);
  double GetDouble(CSQLStatement& stmt, int column);
  // A stored value: SQLite binds a NaN as null, so a null reads as NaN.
  double GetValue(CSQLStatement& stmt, int column);
  std::string GetText(CSQLStatement& stmt, int column);
  bool IsNull(CSQLStatement& stmt, int column);
  int GetColumnCount(CSQLStatement& stmt);
  long long GetLastInsertRowId() const;
  // The rows this connection has inserted, changed or deleted since it opened.
  long long GetTotalChanges() const;
  // The connection's current value of an SQLite limit (SQLITE_LIMIT_...).
  int GetLimit(int id) const;

  int TableExists(const std::string& name);
  std::string& GetLastError() { return m_lastError; }

 private:
  void _CopyError();
  int _OpenConnection(const std::string& name, bool create);
  static int _WaitWhileBusy(void* self, int count);
  // Throws the last error: trkFileInUse when the file was locked.
  [[noreturn]] void _Throw(int rc, int line, const char* function);
  // Finalizes a statement whose bind failed and throws SQLite's message.
  [[noreturn]] void _FailBind(CSQLStatement& stmt);
  void _ReleaseLock();

  std::string m_fileName;
  std::string m_lastError;
  sqlite3* m_db;
  CSQLStatement* m_outstanding;
  std::atomic<bool> m_lockHeld;
  TRK::CFileWriterLock m_file;
  int m_busyWait = kBusyWaitMilliseconds;
  std::chrono::steady_clock::time_point m_busySince;
  bool m_lastBusy = false;
};
