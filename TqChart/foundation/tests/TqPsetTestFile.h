// Parameter-file fixtures for the foundation tests: what a builder wrote,
// stored in a temporary file and loaded back, or a file written as text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "suite/pset2004/pset2004.h"

class TqPsetTestFile {
 public:
  TqPsetTestFile() : m_builder(psetCreateBuilder()) {
    static int serial = 0;
    const char* dir = std::getenv("TQ_TEST_TMP");
    const std::filesystem::path folder(dir && *dir ? dir : "/tmp");
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    m_path =
        (folder / ("tq_foundation_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".pfs"))
            .string();
  }
  ~TqPsetTestFile() {
    psetClose(m_file);
    psetDeleteBuilder(m_builder);
    std::remove(m_path.c_str());
  }
  TqPsetTestFile(const TqPsetTestFile&) = delete;
  TqPsetTestFile& operator=(const TqPsetTestFile&) = delete;

  void* Builder() { return m_builder; }

  // Writes what the builder holds and loads it: the node readers search.
  void* Load() {
    EXPECT_EQ(psetWriteFile(m_builder, m_path.c_str()), 1);
    return Reload();
  }

  // Loads a file written as text.
  void* LoadText(const std::string& text) {
    std::ofstream(m_path) << text;
    return Reload();
  }

  std::string Text() const {
    std::ifstream in(m_path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  void* Reload() {
    psetClose(m_file);
    m_file = psetLoadFile(m_path.c_str(), 1);
    EXPECT_NE(m_file, nullptr) << Text();
    return m_file;
  }

  void* m_builder;
  void* m_file = nullptr;
  std::string m_path;
};
