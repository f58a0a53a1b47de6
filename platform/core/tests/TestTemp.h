// A fresh folder for one test's files, below the run's own, removed with
// everything in it when the object goes; a test may hold several.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/tests/TestScratch.h"

class TestTempDir {
 public:
  TestTempDir() {
    std::string pattern = (tqtest::RunFolder() / "tqcore-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    m_path = pattern;
  }
  ~TestTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TestTempDir(const TestTempDir&) = delete;
  TestTempDir& operator=(const TestTempDir&) = delete;

  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};
