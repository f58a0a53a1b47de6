// Files for the encryption tests: a fresh folder per test and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/tests/TestScratch.h"

// A folder named after the running test, below the run's own, made empty on
// construction and removed afterwards. A death test's child process, which runs
// the test again from its start, works in the same folder.
class TestTempDir {
 public:
  TestTempDir() : m_folder("tqencrypt-"), m_path(m_folder.Path().string()) {}

  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_folder.File(name); }

 private:
  tqtest::CScratchFolder m_folder;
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
