// A fresh temporary folder per test, below TQ_TEST_TMP when set.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TestFolder {
 public:
  // inMemory: below /dev/shm where the machine has it, for a test of many
  // commits that would otherwise wait for the disk at each.
  explicit TestFolder(bool inMemory = false) {
    const char* root = std::getenv("TQ_TEST_TMP");
    if (inMemory && std::filesystem::is_directory("/dev/shm")) root = "/dev/shm";
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("trkdb_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    m_path = std::filesystem::path(root && *root ? root : "/tmp") / name;
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::string File(const std::string& name) const { return (m_path / name).string(); }
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// The bytes of a file, empty when it cannot be read.
inline std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
