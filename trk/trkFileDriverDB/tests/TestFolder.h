// A fresh folder per test below the run's own, and the bytes of a file.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/tests/TestScratch.h"

// inMemory: below /dev/shm where the machine has it, for a test of many
// commits that would otherwise wait for the disk at each.
class TestFolder : public tqtest::CScratchFolder {
 public:
  explicit TestFolder(bool inMemory = false) : CScratchFolder("trkdb_", inMemory) {}
};

// The bytes of a file, empty when it cannot be read.
inline std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
