// Making a save fail part way, for the tests of the writers that replace a whole
// file: a file-size limit (a full disk as a writer sees it), a device whose writes
// fail and a sync that fails; and saving as a plain user, in a folder marked
// append-only, with a temporary folder (nearly) full; and saves killed part way.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/TqFileReplacement.h"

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

// The unprivileged user and group (nobody, nogroup) that a test saves as.
constexpr uid_t kPlainUser = 65534;
constexpr gid_t kPlainGroup = 65534;

// Runs `save` in a child process as kPlainUser: 1 when it answers true, 0 when
// false, -1 when it cannot run as that user (the test does not run as root).
inline int RunAsPlainUser(const std::function<bool()>& save) {
  if (geteuid() != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kPlainGroup) != 0 || setuid(kPlainUser) != 0) _exit(2);
    _exit(save() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 0 ? 1 : WEXITSTATUS(status) == 1 ? 0 : -1;
}

// Runs `run` in a child process with a mount namespace of its own (as root, else
// in a user namespace), so that it may bind files and mount file systems that no
// other process sees: 1 when it answers true, 0 when false, -1 when no such
// namespace can be made here.
inline int RunInMountNamespace(const std::function<bool()>& run) {
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0) {
      const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(2);
      const auto put = [](const char* file, const std::string& text) {
        const int fd = open(file, O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) close(fd);
        return ok;
      };
      if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + uid + " 1") ||
          !put("/proc/self/gid_map", "0 " + gid + " 1"))
        _exit(2);
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(2);
    _exit(run() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 0 ? 1 : WEXITSTATUS(status) == 1 ? 0 : -1;
}

// Within RunInMountNamespace: binds the file `source` over the file `target`, as
// a container binds a single file of its host.
inline bool BindFile(const std::string& source, const std::string& target) {
  return mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// Within RunInMountNamespace: mounts a file system of `bytes` bytes over `folder`
// and fills it, so that no file there can take another byte, or only `room`
// more bytes (a multiple of 4096).
inline bool MountFullFolder(const std::string& folder, size_t bytes = 64 * 1024, off_t room = 0) {
  const std::string options = "size=" + std::to_string(bytes);
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
  const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string block(4096, 'f');
  off_t size = 0;
  for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) size += n;
  const bool full = errno == ENOSPC && size >= room && ftruncate(fd, size - room) == 0;
  close(fd);
  return full;
}

// While it lives, `folder` is marked append-only (chattr +a): a name may be
// added to it, but none removed or renamed; or, with `mark` FS_IMMUTABLE_FL,
// immutable (chattr +i): no name added, removed or renamed, while the files
// in it may still be written. Marked() is false where the mark cannot be set
// (not root, a file system without it).
class AppendOnlyFolder {
 public:
  explicit AppendOnlyFolder(const std::string& folder, int mark = FS_APPEND_FL) : m_mark(mark) {
    m_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (m_fd >= 0 && ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= m_mark;
      m_marked = ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~AppendOnlyFolder() {
    int flags = 0;
    if (m_marked && ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~m_mark;
      ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
    }
    if (m_fd >= 0) close(m_fd);
  }
  AppendOnlyFolder(const AppendOnlyFolder&) = delete;
  AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;

  bool Marked() const { return m_marked; }

 private:
  int m_mark;
  int m_fd = -1;
  bool m_marked = false;
};

// While it lives, every sync a save makes is noted (the synced file's inode and
// size at that moment), and the one numbered `failing` (from 1; 0 for none) fails.
class SyncWatch {
 public:
  struct Synced {
    ino_t inode;
    off_t size;
  };
  explicit SyncWatch(int failing = 0) {
    s_synced.clear();
    s_failing = failing;
    m_previous = TqSetFileSync(Sync);
  }
  ~SyncWatch() { TqSetFileSync(m_previous); }
  SyncWatch(const SyncWatch&) = delete;
  SyncWatch& operator=(const SyncWatch&) = delete;

  const std::vector<Synced>& Calls() const { return s_synced; }
  // Whether the file now at `path` was synced whole, as it is now.
  bool SyncedWhole(const std::string& path) const {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    return std::any_of(s_synced.begin(), s_synced.end(),
                       [&](const Synced& s) { return s.inode == info.st_ino && s.size == info.st_size; });
  }

 private:
  static int Sync(int fd) {
    struct stat info {};
    fstat(fd, &info);
    s_synced.push_back({info.st_ino, info.st_size});
    if (static_cast<int>(s_synced.size()) == s_failing) {
      errno = EIO;
      return -1;
    }
    return fsync(fd);
  }
  static inline std::vector<Synced> s_synced;
  static inline int s_failing = 0;
  TqFileSyncFunction m_previous;
};

// While it lives, TMPDIR names `folder`.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& folder) {
    const char* old = getenv("TMPDIR");
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (m_had)
      setenv("TMPDIR", m_old.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

 private:
  bool m_had;
  std::string m_old;
};

// Saves under way in child processes, for the tests of what killed saves leave.
// Start() runs `begin` in a new child (a save opened and written) and returns
// once it has; the child then waits until Go() and runs `end` (the save
// completed). Kill() ends a child at once, as a killed program ends. Children
// still waiting when the test ends early go on as after Go().
class WaitingSaves {
 public:
  WaitingSaves() {
    if (pipe(m_ready) != 0 || pipe(m_go) != 0) abort();
  }
  ~WaitingSaves() {
    Go();
    close(m_ready[0]);
    close(m_ready[1]);
    close(m_go[0]);
    for (const pid_t child : m_children) waitpid(child, nullptr, 0);
  }
  WaitingSaves(const WaitingSaves&) = delete;
  WaitingSaves& operator=(const WaitingSaves&) = delete;

  // The child's id, or -1 when it could not be started.
  pid_t Start(const std::function<bool()>& begin, const std::function<bool()>& end) {
    const pid_t child = fork();
    if (child == 0) {
      close(m_go[1]);
      const bool begun = begin();
      char byte = 0;
      if (write(m_ready[1], &byte, 1) != 1) _exit(2);
      while (read(m_go[0], &byte, 1) > 0) {
      }
      _exit(begun && end() ? 0 : 1);
    }
    char byte = 0;
    if (child < 0 || read(m_ready[0], &byte, 1) != 1) return -1;
    m_children.push_back(child);
    return child;
  }
  void Kill(pid_t child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
  }
  // Lets every waiting child go on.
  void Go() {
    if (m_go[1] >= 0) close(m_go[1]);
    m_go[1] = -1;
  }
  // Whether the child ended its save with success.
  bool Succeeded(pid_t child) {
    int status = -1;
    const bool ended = waitpid(child, &status, 0) == child;
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  int m_ready[2] = {-1, -1}, m_go[2] = {-1, -1};
  std::vector<pid_t> m_children;
};
