#include "platform/core/TqFileReplacement.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/core/TqFollowLinks.h"

namespace {

std::atomic<TqFileSyncFunction> g_sync{fsync};

int Sync(int fd) { return g_sync.load()(fd); }

// An extension longer than this is not kept in a new file's name: only the
// common short ones tell a reader anything, and a long one would leave no room.
constexpr size_t kMaxKeptExtension = 16;

struct SplitPath {
  std::string folder;  // with the trailing '/', or empty
  std::string stem;
  std::string ext;  // with the dot; empty for none, a leading dot or one too long to keep
};

SplitPath Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  SplitPath parts;
  parts.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  const bool kept = dot != std::string::npos && dot != 0 && name.size() - dot <= kMaxKeptExtension;
  parts.stem = kept ? name.substr(0, dot) : name;
  parts.ext = kept ? name.substr(dot) : std::string();
  return parts;
}

std::string NewTag() {
  static std::atomic<unsigned> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char tag[48];
  snprintf(tag, sizeof tag, "%x-%x-%lx", static_cast<unsigned>(getpid()), counter.fetch_add(1),
           static_cast<unsigned long>(now.tv_nsec));
  return tag;
}

// The longest name a file in `folder` may have, and still give a path within PATH_MAX.
size_t NameMax(const std::string& folder) {
  size_t most = NAME_MAX;
  const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (limit > 0) most = std::min(most, static_cast<size_t>(limit));
  const size_t pathRoom = folder.size() + 1 < PATH_MAX ? PATH_MAX - 1 - folder.size() : 0;
  return std::min(most, pathRoom);
}

// The first `bytes` bytes of `text`, not cutting a UTF-8 character in two.
std::string CutText(const std::string& text, size_t bytes) {
  if (bytes >= text.size()) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// The new file's name: hidden, beside the target, with the target's extension
// last. The rest of the target's name is shortened so that the new name stays
// within the longest name the folder takes: every name that can be opened can
// be saved.
std::string NewName(const SplitPath& target, const std::string& tag) {
  const size_t fixed = 2 + tag.size() + target.ext.size();  // '.', '~'
  const size_t most = NameMax(target.folder);
  const size_t room = fixed < most ? most - fixed : 0;
  return target.folder + "." + CutText(target.stem, room) + "~" + tag + target.ext;
}

// Whether the file at `path` (described by `info`) lies in a sticky folder that
// lets only the file's or the folder's owner replace it, and we are neither.
bool OnlyItsOwnerMayReplace(const std::string& path, const struct stat& info) {
  const uid_t me = geteuid();
  if (me == 0 || info.st_uid == me) return false;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat about;
  return stat(folder.c_str(), &about) == 0 && (about.st_mode & S_ISVTX) && about.st_uid != me;
}

// The folders for a temporary copy of a file written in place.
std::vector<std::string> TemporaryFolders() {
  std::vector<std::string> folders;
  const char* tmp = getenv("TMPDIR");
  if (tmp && *tmp) folders.emplace_back(tmp);
  folders.emplace_back("/tmp");
  return folders;
}

// Writes all of `size` bytes of `from` over `to` in place, then cuts `to` to that
// size. The room is reserved first where the file system can, so that a full disk
// or a size limit fails the copy before a byte of the target changes.
bool CopyInPlace(int from, int to, off_t size) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(size) > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  if (size > 0 && fallocate(to, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
    return false;
  char block[1 << 16];
  off_t done = 0;
  while (done < size) {
    const ssize_t n = pread(from, block, sizeof block, done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // the copy shrank under us
      return false;
    }
    for (ssize_t put = 0; put < n;) {
      const ssize_t m = pwrite(to, block + put, static_cast<size_t>(n - put), done + put);
      if (m < 0 && errno == EINTR) continue;
      if (m <= 0) {
        if (m == 0) errno = EIO;
        return false;
      }
      put += m;
    }
    done += n;
  }
  return ftruncate(to, size) == 0 && Sync(to) == 0;
}

}  // namespace

TqFileSyncFunction TqSetFileSync(TqFileSyncFunction sync) { return g_sync.exchange(sync ? sync : fsync); }

CTqFileReplacement::~CTqFileReplacement() { Discard(); }

bool CTqFileReplacement::_OpenBeside(const struct stat* existing, mode_t newFileMode) {
  const SplitPath parts = Split(m_targetPath);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string writePath = NewName(parts, NewTag());
    const int fd = open(writePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (existing) {
      // The replaced file's owner and group, where the system lets us give them;
      // the mode after them, since a change of owner clears the set-id bits.
      if (fchown(fd, existing->st_uid, existing->st_gid) != 0)
        (void)fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
      (void)fchmod(fd, existing->st_mode & 07777);
    }
    m_stream = fdopen(fd, "wb");
    if (!m_stream) {
      const int error = errno;
      close(fd);
      unlink(writePath.c_str());
      errno = error;
      return false;
    }
    m_writePath = writePath;
    m_how = kBeside;
    return true;
  }
  return false;
}

bool CTqFileReplacement::_OpenStaged() {
  const std::string ext = Split(m_targetPath).ext;
  int error = ENOENT;
  for (const std::string& folder : TemporaryFolders()) {
    std::string pattern = folder + "/.tq-save-XXXXXX" + ext;
    const int fd = mkostemps(pattern.data(), static_cast<int>(ext.size()), O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      continue;
    }
    m_stream = fdopen(fd, "wb");
    if (!m_stream) {
      error = errno;
      close(fd);
      unlink(pattern.c_str());
      continue;
    }
    m_writePath = pattern;
    m_how = kStaged;
    return true;
  }
  errno = error;
  return false;
}

bool CTqFileReplacement::_OpenDirect(int flags) {
  const int fd = open(m_targetPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags);
  if (fd < 0) return false;
  m_stream = fdopen(fd, "wb");
  if (!m_stream) {
    const int error = errno;
    close(fd);
    errno = error;
    return false;
  }
  m_writePath = m_targetPath;
  m_how = kDirect;
  return true;
}

bool CTqFileReplacement::Open(const char* target, mode_t newFileMode) {
  Discard();
  if (!target || !*target) {
    errno = EINVAL;
    return false;
  }
  m_targetPath = TqFollowLinks(target);
  struct stat info;
  if (stat(m_targetPath.c_str(), &info) != 0) {
    if (errno != ENOENT) return false;
    return _OpenBeside(nullptr, newFileMode);
  }
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // A device or a pipe: written where it is, never created, renamed over or removed.
  if (!S_ISREG(info.st_mode)) return _OpenDirect(0);
  // A file its owner made read-only is not replaced, as it would not be overwritten.
  if (faccessat(AT_FDCWD, m_targetPath.c_str(), W_OK, AT_EACCESS) != 0) return false;
  // A file with further hard links is written in place, so that every name sees
  // the new content; so is one whose folder takes no new file, or lets only its
  // owner replace it (a sticky folder such as /tmp).
  if (info.st_nlink <= 1 && !OnlyItsOwnerMayReplace(m_targetPath, info) && _OpenBeside(&info, newFileMode))
    return true;
  if (_OpenStaged()) return true;
  // Not even a temporary file: as a plain write would.
  if (!_OpenDirect(O_TRUNC)) return false;
  m_syncDirect = true;
  return true;
}

bool CTqFileReplacement::CloseStream() {
  if (!m_stream) return !m_streamFailed;
  const bool ok = std::fflush(m_stream) == 0 && !std::ferror(m_stream);
  m_streamFailed = (std::fclose(m_stream) != 0 || !ok) || m_streamFailed;
  m_stream = nullptr;
  return !m_streamFailed;
}

bool CTqFileReplacement::_Complete(bool written) {
  if (m_how == kClosed) {
    errno = EINVAL;
    return false;
  }
  bool ok = written;
  int error = written ? 0 : EIO;
  const auto check = [&](bool step) {
    if (!step && ok) error = errno ? errno : EIO;
    ok = ok && step;
  };
  // The copy that replaces the target must be on its disk before the rename;
  // a temporary copy is synced once copied into the target. A device or a pipe
  // cannot be synced: the bytes were handed to it.
  const bool sync = m_how == kBeside || m_syncDirect;
  if (m_stream) {
    check(std::fflush(m_stream) == 0 && !std::ferror(m_stream));
    if (sync && ok) check(Sync(fileno(m_stream)) == 0);
    check(std::fclose(m_stream) == 0);
    m_stream = nullptr;
  } else if (ok) {
    check(!m_streamFailed);
    if (ok && sync) {
      const int fd = open(m_writePath.c_str(), O_RDONLY | O_CLOEXEC);
      check(fd >= 0 && Sync(fd) == 0);
      if (fd >= 0) close(fd);
    }
  }
  errno = error;
  return ok;
}

bool CTqFileReplacement::_Replace() {
  bool ok = true;
  int error = 0;
  if (m_how == kBeside) {
    ok = rename(m_writePath.c_str(), m_targetPath.c_str()) == 0;
    error = errno;
    if (!ok) unlink(m_writePath.c_str());
  } else if (m_how == kStaged) {
    const int from = open(m_writePath.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = open(m_targetPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    ok = from >= 0 && to >= 0 && fstat(from, &info) == 0 && CopyInPlace(from, to, info.st_size);
    error = errno;
    if (to >= 0 && close(to) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (from >= 0) close(from);
    unlink(m_writePath.c_str());
  }
  _Reset();
  errno = error;
  return ok;
}

bool CTqFileReplacement::Commit(bool written) { return CommitAll({this}, written); }

bool CTqFileReplacement::CommitAll(std::initializer_list<CTqFileReplacement*> saves, bool written) {
  bool ok = written;
  int error = written ? 0 : EIO;
  for (CTqFileReplacement* save : saves) {
    if (!save->_Complete(ok) && ok) {
      ok = false;
      error = errno;
    }
  }
  // Copies in place first: the one that can still fail before it changes a byte.
  // Then the renames, which only a broken file system refuses.
  for (const How how : {kStaged, kDirect, kBeside}) {
    for (CTqFileReplacement* save : saves) {
      if (save->m_how != how) continue;
      if (!ok) {
        save->Discard();
      } else if (!save->_Replace()) {
        ok = false;
        error = errno;
      }
    }
  }
  errno = error;
  return ok;
}

void CTqFileReplacement::_Reset() {
  m_how = kClosed;
  m_syncDirect = m_streamFailed = false;
  m_writePath.clear();
}

void CTqFileReplacement::Discard() {
  if (m_stream) std::fclose(m_stream);
  m_stream = nullptr;
  if (m_how == kBeside || m_how == kStaged) unlink(m_writePath.c_str());
  _Reset();
}
