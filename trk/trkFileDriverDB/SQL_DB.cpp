#include "SQL_DB.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "Helpkit/Helpkit.h"
#include "trk/trkBase/trkBase.h"
#include "trk/trkBase/trkException.h"

namespace {

// Source module named by the wrapper's exceptions.
const char kModule[] = "SQLDB";

// The process-wide statement lock. A plain mutex plus the id of the thread
// that holds it, so that a relock from the same thread fails at once rather
// than deadlocking (locking a std::mutex twice is undefined behaviour).
struct StatementLock {
  std::mutex mutex;
  std::atomic<std::thread::id> owner{};

  void Lock() {
    if (owner.load() == std::this_thread::get_id())
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    mutex.lock();
    owner.store(std::this_thread::get_id());
  }
  void Unlock() {
    owner.store(std::thread::id());
    mutex.unlock();
  }
};

StatementLock& TheStatementLock() {
  static StatementLock lock;
  return lock;
}

}  // namespace

// The rollback journal is kept on disk and synced at commit points so that a
// crash while writing leaves the previous committed state of the file intact.
const char CSQL_DB::kJournalSettings[] = "PRAGMA synchronous = NORMAL; PRAGMA journal_mode = DELETE;";

// ---------------------------------------------------------------- SQLParameter

SQLParameter::SQLParameter() : m_type(-1) { m_value.s = 0; }
SQLParameter::SQLParameter(int value) : m_type(eInt) { m_value.i = value; }
SQLParameter::SQLParameter(double value) : m_type(eDouble) { m_value.d = value; }
SQLParameter::SQLParameter(std::size_t value) : m_type(eSize) { m_value.s = value; }
SQLParameter::SQLParameter(const std::string& value) : m_type(eText) {
  m_value.text = new std::string(value);
}
SQLParameter::SQLParameter(const char* value) : m_type(eText) {
  m_value.text = new std::string(value ? value : "");
}
SQLParameter::SQLParameter(const tq::CDateTime& value) : m_type(eDateTime) {
  m_value.date = new tq::CDateTime(value);
}

SQLParameter::SQLParameter(SQLParameter&& other) noexcept : m_value(other.m_value), m_type(other.m_type) {
  other.m_type = -1;
}

SQLParameter& SQLParameter::operator=(SQLParameter&& other) noexcept {
  if (this != &other) {
    _Release();
    m_value = other.m_value;
    m_type = other.m_type;
    other.m_type = -1;
  }
  return *this;
}

SQLParameter::~SQLParameter() { _Release(); }

void SQLParameter::_Release() {
  if (m_type == eText) delete m_value.text;
  if (m_type == eDateTime) delete m_value.date;
  m_type = -1;
}

int SQLParameter::Bind(sqlite3_stmt* stmt, int position) const {
  switch (m_type) {
    case eInt:
      return sqlite3_bind_int(stmt, position, m_value.i);
    case eDouble:
      return sqlite3_bind_double(stmt, position, m_value.d);
    case eSize:
      // Only the low 32 bits are stored, as the file format has always done.
      return sqlite3_bind_int(stmt, position, static_cast<int>(static_cast<unsigned>(m_value.s)));
    case eText:
      return sqlite3_bind_text(stmt, position, m_value.text->c_str(), -1, SQLITE_TRANSIENT);
    case eDateTime: {
      const std::string text = TRK::DateTimeToText(*m_value.date);
      return sqlite3_bind_text(stmt, position, text.c_str(), -1, SQLITE_TRANSIENT);
    }
    default:
      return SQLITE_OK;
  }
}

// --------------------------------------------------------------- CSQLStatement

CSQLStatement::~CSQLStatement() {
  if (m_stmt && m_db) m_db->Finalize(*this);
}

// --------------------------------------------------------------------- CSQL_DB

CSQL_DB::CSQL_DB() : m_db(nullptr), m_outstanding(nullptr), m_lockHeld(false) {}

CSQL_DB::~CSQL_DB() {
  try {
    Close();
  } catch (...) {
    // A connection that refuses to close is forced shut below.
  }
  if (m_db) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
  }
}

void CSQL_DB::_CopyError() {
  m_lastError = m_db ? sqlite3_errmsg(m_db) : "no database connected";
  m_lastBusy = m_db && sqlite3_errcode(m_db) == SQLITE_BUSY;
  if (m_lastBusy) m_lastError = "file '" + m_fileName + "' is in use by another program: " + m_lastError;
}

void CSQL_DB::_Throw(int rc, int line, const char* function) {
  if (rc == SQLITE_BUSY) throw trkFileInUse(m_lastError.c_str(), kModule, line, function);
  throw trkException(m_lastError.c_str(), kModule, line, function);
}

// Waits in short sleeps, so that a commit that frees the file is taken up at
// once, until the connection's wait is over.
int CSQL_DB::_WaitWhileBusy(void* self, int count) {
  CSQL_DB& db = *static_cast<CSQL_DB*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) db.m_busySince = now;
  if (now - db.m_busySince >= std::chrono::milliseconds(db.m_busyWait)) return 0;
  std::this_thread::sleep_for(count < 20 ? std::chrono::microseconds(100) : std::chrono::milliseconds(1));
  return 1;
}

void CSQL_DB::_ReleaseLock() {
  if (m_lockHeld.exchange(false)) {
    m_outstanding = nullptr;
    TheStatementLock().Unlock();
  }
}

int CSQL_DB::Open(const std::string& name, bool create) {
  Close();
  int rc = _OpenConnection(name, create);
  // The process's holders of the file share one descriptor of it (see
  // CFileWriterLock); a file without one is read without the writer check.
  m_file.Attach(name, false);
  return rc;
}

int CSQL_DB::OpenForWriting(const std::string& name) {
  Close();
  if (!m_file.Attach(name, true))
    throw trkException(("cannot create file '" + name + "'").c_str(), kModule, __LINE__, "CSQL_DB::Open");
  if (!m_file.Lock()) {
    m_file.Release();
    throw trkException(TRK::FileWrittenMessage(name).c_str(), kModule, __LINE__, "CSQL_DB::Open");
  }
  try {
    return _OpenConnection(name, true);
  } catch (...) {
    m_file.Release();
    throw;
  }
}

void CSQL_DB::LockForWriting() {
  if (!m_db || m_file.Locked() || IsReadOnly()) return;
  if (!m_file.Lock())
    throw trkException(TRK::FileWrittenMessage(m_fileName).c_str(), kModule, __LINE__,
                       "CSQL_DB::LockForWriting");
}

void CSQL_DB::LockForWriting(TRK::CFileWriterLock& lock, const std::string& name) {
  // Joined as a writer only when there, so that no file is made.
  std::error_code error;
  if (!std::filesystem::exists(name, error) || !lock.Attach(name, true))
    throw trkException(("cannot write file '" + name + "'").c_str(), kModule, __LINE__,
                       "CSQL_DB::LockForWriting");
  if (!lock.Lock()) {
    lock.Release();
    throw trkException(TRK::FileWrittenMessage(name).c_str(), kModule, __LINE__, "CSQL_DB::LockForWriting");
  }
}

int CSQL_DB::_OpenConnection(const std::string& name, bool create) {
  m_fileName = name;
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr);
  m_lastError = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
  if (rc != SQLITE_OK) {
    // Without a usable connection nothing may run on the handle later.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_fileName.clear();
    throw trkException(m_lastError.c_str(), kModule, 82, "CSQL_DB::Open");
  }
  sqlite3_extended_result_codes(m_db, 0);
  sqlite3_exec(m_db, kJournalSettings, nullptr, nullptr, nullptr);
  // Set after the journal settings, which are not waited for: a file that
  // another connection holds keeps the settings it has.
  sqlite3_busy_handler(m_db, _WaitWhileBusy, this);
  return sqlite3_exec(m_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
}

void CSQL_DB::Close() {
  if (!m_db) {
    m_file.Release();
    return;
  }
  if (m_lockHeld.load()) {
    if (m_outstanding && m_outstanding->m_stmt) {
      sqlite3_finalize(m_outstanding->m_stmt);
      m_outstanding->m_stmt = nullptr;
    }
    _ReleaseLock();
  }
  if (sqlite3_close(m_db) != SQLITE_OK) {
    _CopyError();
    throw trkException("error closing sql db", kModule, 57, "CSQL_DB::Close");
  }
  m_db = nullptr;
  m_fileName.clear();
  m_file.Release();
}

int CSQL_DB::Empty() {
  if (!m_db) return SQLITE_MISUSE;
  struct stat st = {};
  if (FileDescriptor() >= 0 && fstat(FileDescriptor(), &st) == 0 && st.st_size == 0) return SQLITE_OK;
  // Through SQLite a database is emptied under its locks: readers finish
  // their reads first, and a journal that a crash left is played back.
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_RESET_DATABASE, 1, nullptr);
  int rc = sqlite3_exec(m_db, "VACUUM", nullptr, nullptr, nullptr);
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
  if (rc == SQLITE_OK) return rc;
  _CopyError();
  if (rc != SQLITE_NOTADB && rc != SQLITE_CORRUPT) _Throw(rc, __LINE__, "CSQL_DB::Empty");
  // Not a database: no program reads it as one, and the writer lock keeps
  // other writers out while it is cut to nothing. A journal beside it would
  // be played back into the new file.
  const std::string name = m_fileName;
  sqlite3_close_v2(m_db);
  m_db = nullptr;
  if (ftruncate(FileDescriptor(), 0) != 0) {
    m_fileName.clear();
    m_file.Release();
    throw trkException(("cannot create file '" + name + "'").c_str(), kModule, __LINE__, "CSQL_DB::Empty");
  }
  std::remove((name + "-journal").c_str());
  return _OpenConnection(name, true);
}

bool CSQL_DB::IsReadOnly() const { return m_db && sqlite3_db_readonly(m_db, "main") == 1; }

int CSQL_DB::Exec(const std::string& sql) {
  if (!m_db) return -1;
  char* message = nullptr;
  int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return 0;
  _CopyError();
  if (message && rc != SQLITE_BUSY) m_lastError = message;
  sqlite3_free(message);
  _Throw(rc, 115, "CSQL_DB::Exec");
}

int CSQL_DB::BeginTransaction() {
  if (!m_db) return SQLITE_MISUSE;
  if (m_file.Locked()) return BeginWriteTransaction();
  const int rc = sqlite3_exec(m_db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) _CopyError();
  return rc;
}

int CSQL_DB::BeginWriteTransaction() {
  if (!m_db) return SQLITE_MISUSE;
  const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE TRANSACTION", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) _CopyError();
  return rc;
}

int CSQL_DB::CommitTransaction() {
  if (!m_db) return SQLITE_MISUSE;
  int rc = sqlite3_exec(m_db, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) _CopyError();
  return rc;
}

int CSQL_DB::RollbackTransaction() {
  if (!m_db) return SQLITE_MISUSE;
  if (sqlite3_get_autocommit(m_db)) return SQLITE_OK;
  return sqlite3_exec(m_db, "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
}

bool CSQL_DB::InTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

int CSQL_DB::Prepare(const std::string& sql, CSQLStatement& stmt) {
  if (!m_db) return -1;
  TheStatementLock().Lock();
  m_lockHeld.store(true);
  m_outstanding = &stmt;
  stmt.m_db = this;
  int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt.m_stmt, nullptr);
  if (rc == SQLITE_OK && stmt.m_stmt) return SQLITE_OK;
  if (rc == SQLITE_OK) rc = SQLITE_MISUSE;  // an empty text prepares no statement
  _CopyError();
  if (stmt.m_stmt) sqlite3_finalize(stmt.m_stmt);
  stmt.m_stmt = nullptr;
  _ReleaseLock();
  return rc;
}

void CSQL_DB::_FailBind(CSQLStatement& stmt) {
  _CopyError();
  Finalize(stmt);
  throw trkException(m_lastError.c_str(), kModule, 188, "CSQL_DB::DoPrepare");
}

void CSQL_DB::Bind(CSQLStatement& stmt, SQLParameter* params, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (params[i].Bind(stmt.m_stmt, static_cast<int>(i + 1)) != SQLITE_OK) _FailBind(stmt);
}

void CSQL_DB::BindRow(CSQLStatement& stmt, int first, int second, const double* values,
                      const int64_t* columns, std::size_t count) {
  if (sqlite3_bind_int(stmt.m_stmt, 1, first) != SQLITE_OK) _FailBind(stmt);
  BindRowAt(stmt, 2, second, values, columns, count);
}

void CSQL_DB::BindRowAt(CSQLStatement& stmt, int position, int id, const double* values,
                        const int64_t* columns, std::size_t count) {
  int rc = sqlite3_bind_int(stmt.m_stmt, position, id);
  for (std::size_t k = 0; k < count && rc == SQLITE_OK; ++k)
    if (columns[k] >= 0)
      rc = sqlite3_bind_double(stmt.m_stmt, position + 1 + static_cast<int>(k), values[columns[k]]);
  if (rc != SQLITE_OK) _FailBind(stmt);
}

int CSQL_DB::DoPrepare(const std::string& sql, CSQLStatement& stmt, SQLParameter* params, std::size_t count) {
  int rc = Prepare(sql, stmt);
  if (rc != SQLITE_OK) {
    if (rc == -1) m_lastError = "no database connected";
    _Throw(rc, 188, "CSQL_DB::DoPrepare");
  }
  Bind(stmt, params, count);
  return 0;
}

int CSQL_DB::DoPrepare(const std::string& sql, CSQLStatement& stmt, int param) {
  SQLParameter p(param);
  return DoPrepare(sql, stmt, &p, 1);
}

int CSQL_DB::DoPrepare(const std::string& sql, CSQLStatement& stmt, std::size_t param) {
  SQLParameter p(param);
  return DoPrepare(sql, stmt, &p, 1);
}

int CSQL_DB::DoPrepare(const std::string& sql, CSQLStatement& stmt, std::size_t param1, std::size_t param2) {
  SQLParameter p[2] = {SQLParameter(param1), SQLParameter(param2)};
  return DoPrepare(sql, stmt, p, 2);
}

int CSQL_DB::Step(CSQLStatement& stmt) {
  if (!m_lockHeld.load() || !stmt.m_stmt) return -1;
  int rc = sqlite3_step(stmt.m_stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) _CopyError();
  return rc;
}

int CSQL_DB::Reset(CSQLStatement& stmt) {
  if (!stmt.m_stmt) return -1;
  return sqlite3_reset(stmt.m_stmt);
}

int CSQL_DB::Finalize(CSQLStatement& stmt) {
  if (!m_lockHeld.load()) return -1;
  int rc = -1;
  if (stmt.m_stmt) {
    rc = sqlite3_finalize(stmt.m_stmt);
    // sqlite3_finalize always frees the statement; its result repeats the
    // statement's last error.
    stmt.m_stmt = nullptr;
  }
  _ReleaseLock();
  return rc;
}

int CSQL_DB::GetInt(CSQLStatement& stmt, int column) {
  if (!stmt.m_stmt) return 2147483647;
  return sqlite3_column_int(stmt.m_stmt, column);
}

long long CSQL_DB::GetInt64(CSQLStatement& stmt, int column) {
  if (!stmt.m_stmt) return 2147483647;
  return sqlite3_column_int64(stmt.m_stmt, column);
}

double CSQL_DB::GetDouble(CSQLStatement& stmt, int column) {
  if (!stmt.m_stmt) return -1e-35;
  return sqlite3_column_double(stmt.m_stmt, column);
}

double CSQL_DB::GetValue(CSQLStatement& stmt, int column) {
  if (stmt.m_stmt && IsNull(stmt, column)) return std::numeric_limits<double>::quiet_NaN();
  return GetDouble(stmt, column);
}

std::string CSQL_DB::GetText(CSQLStatement& stmt, int column) {
  if (!stmt.m_stmt) return std::string();
  const unsigned char* text = sqlite3_column_text(stmt.m_stmt, column);
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt.m_stmt, column)));
}

bool CSQL_DB::IsNull(CSQLStatement& stmt, int column) {
  return !stmt.m_stmt || sqlite3_column_type(stmt.m_stmt, column) == SQLITE_NULL;
}

int CSQL_DB::GetColumnCount(CSQLStatement& stmt) {
  return stmt.m_stmt ? sqlite3_column_count(stmt.m_stmt) : 0;
}

long long CSQL_DB::GetLastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

long long CSQL_DB::GetTotalChanges() const { return m_db ? sqlite3_total_changes64(m_db) : 0; }

int CSQL_DB::GetLimit(int id) const { return m_db ? sqlite3_limit(m_db, id, -1) : 0; }

int CSQL_DB::TableExists(const std::string& name) {
  // The name is bound as a parameter rather than pasted into the text.
  CSQLStatement stmt;
  const int prepared = Prepare("SELECT name FROM sqlite_master WHERE tbl_name = ?1 AND type = 'table'", stmt);
  if (prepared == SQLITE_BUSY) _Throw(prepared, __LINE__, "CSQL_DB::TableExists");
  if (prepared != SQLITE_OK) return -1;
  int result = -1;
  int rc = sqlite3_bind_text(stmt.m_stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  if (rc == SQLITE_OK) rc = Step(stmt);
  if (rc == SQLITE_ROW) result = GetColumnCount(stmt);
  Finalize(stmt);
  // A file another program holds locked is not a file without the table.
  if (rc == SQLITE_BUSY) _Throw(rc, __LINE__, "CSQL_DB::TableExists");
  return result;
}
