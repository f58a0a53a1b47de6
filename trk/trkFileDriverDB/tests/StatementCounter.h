// Counts, while it lives, one status of the statements (sqlite3_stmt_status)
// that finish in every connection the process opens.
#pragma once

#include <sqlite3.h>

#include <string>

// Status: an SQLITE_STMTSTATUS_ value. SkipIndexMaking leaves out the
// statements that make an index (which pass over their table once).
template <int Status, bool SkipIndexMaking = false>
class CStatementCounter {
 public:
  CStatementCounter() {
    s_count = 0;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(Trace));
  }
  ~CStatementCounter() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(Trace)); }
  CStatementCounter(const CStatementCounter&) = delete;
  CStatementCounter& operator=(const CStatementCounter&) = delete;
  static long long Count() { return s_count; }

 private:
  static int Trace(sqlite3* db, char**, const void*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, Finished, nullptr);
    return SQLITE_OK;
  }
  static int Finished(unsigned, void*, void* statement, void*) {
    sqlite3_stmt* stmt = static_cast<sqlite3_stmt*>(statement);
    if (SkipIndexMaking) {
      const char* sql = sqlite3_sql(stmt);
      if (sql && std::string(sql).rfind("CREATE INDEX", 0) == 0) return 0;
    }
    s_count += sqlite3_stmt_status(stmt, Status, 1);
    return 0;
  }
  static inline long long s_count = 0;
};
