// Helpers of the track database's C interface tests.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace trkdbtest {

const int kDatabase = 2;

// A fresh folder of the running test, below TQ_TEST_TMP when set.
inline std::filesystem::path TempDir() {
  const char* root = std::getenv("TQ_TEST_TMP");
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::path dir = std::filesystem::path(root && *root ? root : "/tmp") / ("trkdb_capi_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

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
