// Helpers of the C interface tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/tests/TestScratch.h"
#include "trk/trkC/trkC.h"

namespace trktest {

constexpr int kPluginFormat = 42;

// A fresh folder below the run's own.
inline std::filesystem::path TempDir(const std::string& name) { return tqtest::FreshFolder("trkC_" + name); }

// Makes sure the test plug-in is registered under format 42.
inline void LoadPlugin() {
  const std::string path = TRK_TEST_PLUGIN;
  trkLibraryLoadFormat(static_cast<int>(path.size()), path.c_str(), 1);
}

// A TRK-string buffer: a text of the declared length, as callers pass it.
struct TextBuffer {
  explicit TextBuffer(int length = 64) : text(static_cast<size_t>(length), '.') {}
  void* ptr() { return text.data(); }
  std::string value() const { return std::string(text.c_str()); }
  int length() const { return static_cast<int>(text.size()); }
  std::string text;
};

}  // namespace trktest
