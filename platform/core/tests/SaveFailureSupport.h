// Making a save fail part way, for the tests of the writers that replace a whole
// file: a file-size limit (a full disk as a writer sees it) and a device whose
// writes fail.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// While it lives, a write that would take a file beyond `bytes` fails (EFBIG)
// instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_oldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_old{};
  sighandler_t m_oldHandler;
};

// A character device whose writes fail with ENOSPC, like a full disk. Run as root
// (where a faulty save could remove any node), a node of the test's own in
// `folder`, or empty when none can be made; otherwise /dev/full, which an ordinary
// user cannot remove.
inline std::string TestDevice(const std::string& folder, const char* name, unsigned minor) {
  if (geteuid() != 0) return std::string("/dev/") + name;
  const std::string node = folder + "/" + name;
  return mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0 ? node : std::string();
}
inline std::string FailingDevice(const std::string& folder) { return TestDevice(folder, "full", 7); }
// The same for a device that takes every byte (/dev/null).
inline std::string NullDevice(const std::string& folder) { return TestDevice(folder, "null", 3); }

inline bool IsCharDevice(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
