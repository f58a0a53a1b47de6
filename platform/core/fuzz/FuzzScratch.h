// The scratch files of a fuzz target live only while one input runs.
// libFuzzer's fork and job modes start a process after each crash or time-out,
// and a file named after a process that /dev/shm keeps would stay until the
// machine restarts.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

namespace tqfuzz {

// Removes the named files and folders (with what they hold) when it goes out of scope.
class CScratch {
 public:
  CScratch(std::initializer_list<std::string> paths) : m_paths(paths) {}
  CScratch(const CScratch&) = delete;
  CScratch& operator=(const CScratch&) = delete;
  ~CScratch() {
    for (const std::string& path : m_paths) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }

 private:
  std::vector<std::string> m_paths;
};

}  // namespace tqfuzz
