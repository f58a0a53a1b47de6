// Files for the encryption tests: a fresh folder per test and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A folder named after the running test, below TQ_TEST_TMP (else /tmp), made empty on
// construction and removed afterwards. The name is fixed so that a death test's child
// process, which runs the test again from its start, works in the same folder.
class TestTempDir {
 public:
  TestTempDir() {
    const char* base = std::getenv("TQ_TEST_TMP");
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    m_path = (std::filesystem::path(base && *base ? base : "/tmp") /
              (std::string("tqencrypt-") + test->test_suite_name() + "-" + test->name()))
                 .string();
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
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

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

inline std::string ToHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(digits[c >> 4]);
    hex.push_back(digits[c & 15]);
  }
  return hex;
}
