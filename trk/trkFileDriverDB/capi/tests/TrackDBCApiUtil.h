// Helpers of the track database's C interface tests.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/tests/TestScratch.h"

namespace trkdbtest {

const int kDatabase = 2;

// A fresh folder of the running test, below the run's own.
inline std::filesystem::path TempDir() { return tqtest::FreshFolder("trkdb_capi_" + tqtest::TestName()); }

// Column 0 of the first row of a query; -12345 without one.
inline long long Query(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  long long result = -12345;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    result = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return result;
}

inline int SetText(void* handle, int (*set)(void*, int, int, void*), int id, const std::string& text) {
  return set(handle, id, static_cast<int>(text.size()), const_cast<char*>(text.c_str()));
}

}  // namespace trkdbtest
