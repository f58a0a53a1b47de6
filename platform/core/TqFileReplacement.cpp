#include "platform/core/TqFileReplacement.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/core/TqFollowLinks.h"
#include "platform/core/TqHiddenFiles.h"

namespace {

std::atomic<TqFileSyncFunction> g_sync{fsync};

int Sync(int fd) { return g_sync.load()(fd); }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the file at `path` (described by `info`) lies in a sticky folder that
// lets only the file's or the folder's owner replace it, and we are neither.
bool OnlyItsOwnerMayReplace(const std::string& path, const struct stat& info) {
  const uid_t me = geteuid();
  if (me == 0 || info.st_uid == me) return false;
  struct stat about;
  return stat(FolderOf(path).c_str(), &about) == 0 && (about.st_mode & S_ISVTX) && about.st_uid != me;
}

// Whether no name in `folder` may be removed or replaced: a folder marked
// append-only (chattr +a) or immutable. No new file may take a target's place
// there, and one made there could never be removed again.
bool KeepsEveryName(const std::string& folder) {
  struct statx about;
  return statx(AT_FDCWD, folder.c_str(), 0, 0, &about) == 0 &&
         (about.stx_attributes & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) != 0;
}

// Whether the file at `path` is a mount point of its own (a single file bound
// over another): no rename may replace it. Where the system does not tell, a
// file on another device than its folder is one.
bool IsMountPoint(const std::string& path) {
  struct statx about;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE, &about) == 0 &&
      (about.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
    return (about.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  struct stat file, folder;
  return stat(path.c_str(), &file) == 0 && stat(FolderOf(path).c_str(), &folder) == 0 &&
         file.st_dev != folder.st_dev;
}

// What `read` (listxattr's or getxattr's buffer and size) gives whole: a list of
// attribute names or a value; false when it cannot be read.
bool ReadWhole(const std::function<ssize_t(char*, size_t)>& read, std::string& bytes) {
  for (;;) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return false;
    bytes.assign(static_cast<size_t>(size), '\0');
    const ssize_t got = size ? read(bytes.data(), bytes.size()) : 0;
    if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (got < 0) return false;
    bytes.resize(static_cast<size_t>(got));
    return true;
  }
}

// The names of a file's extended attributes, read by `list`; false when they
// cannot be read. A file system without attributes has none.
bool AttributeNames(const std::function<ssize_t(char*, size_t)>& list, std::vector<std::string>& names) {
  names.clear();
  std::string buffer;
  if (!ReadWhole(list, buffer)) return errno == ENOTSUP;
  for (size_t at = 0; at < buffer.size();) {
    const size_t end = std::min(buffer.find('\0', at), buffer.size());
    names.push_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

// Gives the new file `fd` the extended attributes of the file at `target` (its
// access control list among them) and no others (such as an access control
// list it took from its folder's default); false where any cannot be read or
// set. One the new file has already with the same value is left alone.
bool CopyAttributes(const std::string& target, int fd) {
  std::vector<std::string> theirs, mine;
  if (!AttributeNames([&](char* b, size_t n) { return listxattr(target.c_str(), b, n); }, theirs) ||
      !AttributeNames([&](char* b, size_t n) { return flistxattr(fd, b, n); }, mine))
    return false;
  for (const std::string& name : mine)
    if (std::find(theirs.begin(), theirs.end(), name) == theirs.end() && fremovexattr(fd, name.c_str()) != 0)
      return false;
  for (const std::string& name : theirs) {
    std::string value, own;
    if (!ReadWhole([&](char* b, size_t n) { return getxattr(target.c_str(), name.c_str(), b, n); }, value))
      return false;
    if (std::find(mine.begin(), mine.end(), name) != mine.end() &&
        ReadWhole([&](char* b, size_t n) { return fgetxattr(fd, name.c_str(), b, n); }, own) && own == value)
      continue;
    if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// Gives the new file `fd` what the target it replaces has, as a plain write would
// keep it: owner and group, extended attributes, then the permission with its
// set-id and sticky bits (after the owner, whose change clears set-id bits).
// False where the system refuses any of them: the target is then written in place.
bool KeepWhatTheTargetHas(int fd, const std::string& target, const struct stat& info) {
  const mode_t mode = info.st_mode & 07777;
  struct stat made;
  return fchown(fd, info.st_uid, info.st_gid) == 0 && CopyAttributes(target, fd) && fchmod(fd, mode) == 0 &&
         fstat(fd, &made) == 0 && made.st_uid == info.st_uid && made.st_gid == info.st_gid &&
         (made.st_mode & 07777) == mode;
}

// The folders for a temporary copy of a file written in place, in the order
// tried: TMPDIR, /tmp, then the target's own folder (one that lets no name go
// is passed over when tried).
std::vector<std::string> TemporaryFolders(const std::string& target) {
  std::vector<std::string> folders;
  const char* tmp = getenv("TMPDIR");
  if (tmp && *tmp) folders.emplace_back(tmp);
  folders.emplace_back("/tmp");
  folders.push_back(FolderOf(target));
  return folders;
}

// Writes all of `size` bytes of `from` over `to` in place, then cuts `to` to that
// size. The room is reserved first where the file system can, so that a full disk
// or a size limit fails the copy before a byte of the target changes.
bool CopyContent(int from, int to, off_t size) {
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
  return ftruncate(to, size) == 0;
}

}  // namespace

// The temporary copy of a file written in place, behind the stream the caller
// writes (or a library opens by name): when its folder is full, what it holds
// moves to a new file in the next folder that takes one, and the writing goes
// on there.
struct CTqFileReplacement::SStaged {
  ~SStaged() {
    if (fd >= 0) close(fd);
    if (held >= 0) close(held);
  }
  std::string target;
  std::vector<std::string> folders;  // still to try
  std::string path;
  int fd = -1;
  int held = -1;  // the copy's lock while the save lasts
  off_t pos = 0, size = 0;
  bool append = false;

  // A new file in the next folder that takes one, holding the bytes so far.
  bool MoveOn() {
    int error = errno;
    while (!folders.empty()) {
      const std::string folder = folders.front();
      struct statvfs room;
      const bool full = statvfs(folder.c_str(), &room) == 0 && room.f_bavail == 0;
      const bool kept = KeepsEveryName(folder);
      folders.erase(folders.begin());
      if (full) {  // a library writing the copy by its own name could not move on
        if (fd < 0) error = ENOSPC;
        continue;
      }
      if (kept) {  // the copy could not be removed there
        if (fd < 0) error = EPERM;
        continue;
      }
      std::string nextPath;
      int nextHeld = -1;
      const int next = TqCreateHiddenFile(target, folder, 0600, nextPath, nextHeld);
      if (next < 0) {
        if (fd < 0) error = errno;  // no file at all: say why the last folder took none
        continue;
      }
      if (fd < 0 || CopyContent(fd, next, size)) {
        if (fd >= 0) {
          close(fd);
          unlink(path.c_str());
        }
        if (held >= 0) close(held);
        fd = next;
        held = nextHeld;
        path = nextPath;
        return true;
      }
      close(next);
      unlink(nextPath.c_str());
      if (nextHeld >= 0) close(nextHeld);
    }
    errno = error;
    return false;
  }

  static ssize_t Read(void* cookie, char* bytes, size_t n) {
    SStaged& s = *static_cast<SStaged*>(cookie);
    for (;;) {
      const ssize_t m = pread(s.fd, bytes, n, s.pos);
      if (m < 0 && errno == EINTR) continue;
      if (m > 0) s.pos += m;
      return m;
    }
  }
  static ssize_t Write(void* cookie, const char* bytes, size_t n) {
    SStaged& s = *static_cast<SStaged*>(cookie);
    if (s.append) s.pos = s.size;
    size_t done = 0;
    while (done < n) {
      const ssize_t m = pwrite(s.fd, bytes + done, n - done, s.pos);
      if (m < 0 && errno == EINTR) continue;
      if (m < 0 && (errno == ENOSPC || errno == EDQUOT) && s.MoveOn()) continue;
      if (m <= 0) {
        if (m == 0) errno = ENOSPC;
        break;
      }
      done += static_cast<size_t>(m);
      s.pos += m;
      s.size = std::max(s.size, s.pos);
    }
    return static_cast<ssize_t>(done);
  }
  static int Seek(void* cookie, off64_t* offset, int whence) {
    SStaged& s = *static_cast<SStaged*>(cookie);
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s.pos : s.size;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) {
      errno = EINVAL;
      return -1;
    }
    if (*offset < -base) {
      errno = EINVAL;
      return -1;
    }
    s.pos = base + *offset;
    *offset = s.pos;
    return 0;
  }
  static int Close(void* cookie) {
    SStaged& s = *static_cast<SStaged*>(cookie);
    const int result = s.fd >= 0 ? close(s.fd) : 0;
    s.fd = -1;
    return result;
  }
};

TqFileSyncFunction TqSetFileSync(TqFileSyncFunction sync) { return g_sync.exchange(sync ? sync : fsync); }

CTqFileReplacement::CTqFileReplacement() = default;
CTqFileReplacement::~CTqFileReplacement() { Discard(); }

bool CTqFileReplacement::_OpenBeside(const struct stat* existing, mode_t newFileMode) {
  std::string writePath;
  const int fd = TqCreateHiddenFile(m_targetPath, std::string(), newFileMode, writePath, m_held);
  if (fd < 0) return false;
  if (existing && !KeepWhatTheTargetHas(fd, m_targetPath, *existing)) {
    close(fd);
    unlink(writePath.c_str());
    _Release();
    errno = EPERM;
    return false;
  }
  m_stream = fdopen(fd, "wb");
  if (!m_stream) {
    const int error = errno;
    close(fd);
    unlink(writePath.c_str());
    _Release();
    errno = error;
    return false;
  }
  m_writePath = writePath;
  m_how = kBeside;
  return true;
}

bool CTqFileReplacement::_OpenStaged() {
  auto staged = std::make_unique<SStaged>();
  staged->folders = TemporaryFolders(m_targetPath);
  staged->target = m_targetPath;
  errno = ENOENT;
  if (!staged->MoveOn()) return false;
  m_stream = fopencookie(staged.get(), "wb", {nullptr, SStaged::Write, SStaged::Seek, SStaged::Close});
  if (!m_stream) {
    const int error = errno;
    SStaged::Close(staged.get());
    unlink(staged->path.c_str());
    errno = error;
    return false;
  }
  m_staged = std::move(staged);
  m_how = kStaged;
  return true;
}

bool CTqFileReplacement::_OpenDirect(int flags, mode_t newFileMode) {
  const int fd = open(m_targetPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags, newFileMode);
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
  const bool exists = stat(m_targetPath.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists) {
    if (S_ISDIR(info.st_mode)) {
      errno = EISDIR;
      return false;
    }
    // A device or a pipe: written where it is, never created, renamed over or removed.
    if (!S_ISREG(info.st_mode)) return _OpenDirect(0);
    // A file its owner made read-only is not replaced, as it would not be overwritten.
    if (faccessat(AT_FDCWD, m_targetPath.c_str(), W_OK, AT_EACCESS) != 0) return false;
  }
  // What earlier saves of this target left when their program was killed,
  // beside it or as a temporary copy of a file written in place.
  TqRemoveLeftHiddenFiles(m_targetPath, TemporaryFolders(m_targetPath));
  // A folder that lets no name go (append-only) refuses the rename, and the
  // new file beside the target could not be removed after: the file is made in
  // place, as a plain write makes it. So is a file with further hard links, so
  // that every name sees the new content; one whose folder takes no new file,
  // or lets only its owner replace it (a sticky folder such as /tmp), a mount
  // point, and one whose owner, group or attributes a new file could not have.
  const bool keepsNames = KeepsEveryName(FolderOf(m_targetPath));
  if (!exists && !keepsNames) return _OpenBeside(nullptr, newFileMode);
  if (exists && !keepsNames && info.st_nlink <= 1 && !OnlyItsOwnerMayReplace(m_targetPath, info) &&
      !IsMountPoint(m_targetPath) && _OpenBeside(&info, newFileMode))
    return true;
  m_create = !exists;
  m_newFileMode = newFileMode;
  if (_OpenStaged()) return true;
  // Not even a temporary file: as a plain write would.
  if (!_OpenDirect(O_TRUNC | (exists ? 0 : O_CREAT), newFileMode)) return false;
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

const std::string& CTqFileReplacement::WritePath() const { return m_staged ? m_staged->path : m_writePath; }

FILE* CTqFileReplacement::OpenByName(const char* mode) {
  if (m_how == kClosed || m_stream || !mode || !*mode) {
    errno = EINVAL;
    return nullptr;
  }
  if (!m_staged) return std::fopen(m_writePath.c_str(), mode);
  SStaged& s = *m_staged;
  if (s.fd >= 0) {  // a stream of its own is still open
    errno = EBUSY;
    return nullptr;
  }
  // No stream: the copy's file is closed again, and errno says why.
  const auto fail = [&s]() -> FILE* {
    const int error = errno;
    SStaged::Close(&s);
    errno = error;
    return nullptr;
  };
  const bool truncate = mode[0] == 'w';
  s.fd = open(s.path.c_str(), O_RDWR | O_CLOEXEC | (truncate ? O_TRUNC : 0));
  struct stat info;
  if (s.fd < 0 || fstat(s.fd, &info) != 0) return fail();
  s.size = info.st_size;
  s.append = mode[0] == 'a';
  s.pos = s.append ? s.size : 0;
  FILE* stream = fopencookie(&s, mode, {SStaged::Read, SStaged::Write, SStaged::Seek, SStaged::Close});
  return stream ? stream : fail();
}

bool CTqFileReplacement::CopyFrom(const char* from) {
  if (!m_stream || !from) {
    errno = EINVAL;
    return false;
  }
  const int in = open(from, O_RDONLY | O_CLOEXEC);
  bool ok = in >= 0;
  int error = errno;
  char block[1 << 16];
  while (ok) {
    const ssize_t n = read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      error = errno;
      break;
    }
    errno = 0;
    ok = std::fwrite(block, 1, static_cast<size_t>(n), m_stream) == static_cast<size_t>(n);
    if (!ok) error = errno ? errno : EIO;
  }
  if (in >= 0) close(in);
  errno = 0;
  if (!CloseStream() && ok) {
    ok = false;
    error = errno ? errno : EIO;
  }
  errno = error;
  return ok;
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
      const int fd = open(WritePath().c_str(), O_RDONLY | O_CLOEXEC);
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
    ok = rename(WritePath().c_str(), m_targetPath.c_str()) == 0;
    error = errno;
    if (!ok) unlink(WritePath().c_str());
  } else if (m_how == kStaged) {
    const int from = open(WritePath().c_str(), O_RDONLY | O_CLOEXEC);
    // A new file is made only now that its content is complete; one that
    // appeared meanwhile is written over, as a plain write would.
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    int to = from >= 0 && m_create ? open(m_targetPath.c_str(), flags | O_CREAT | O_EXCL, m_newFileMode) : -1;
    const bool created = to >= 0;
    if (from >= 0 && !created && (!m_create || errno == EEXIST)) to = open(m_targetPath.c_str(), flags);
    struct stat info;
    ok = from >= 0 && to >= 0 && fstat(from, &info) == 0 && CopyContent(from, to, info.st_size) &&
         Sync(to) == 0;
    error = errno;
    if (to >= 0 && close(to) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (from >= 0) close(from);
    unlink(WritePath().c_str());
    if (!ok && created) unlink(m_targetPath.c_str());  // where the folder lets it go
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

void CTqFileReplacement::_Release() {
  if (m_held >= 0) close(m_held);
  m_held = -1;
}

void CTqFileReplacement::_Reset() {
  _Release();
  m_staged.reset();
  m_how = kClosed;
  m_syncDirect = m_streamFailed = m_create = false;
  m_writePath.clear();
}

void CTqFileReplacement::Discard() {
  if (m_stream) std::fclose(m_stream);
  m_stream = nullptr;
  if (m_how == kBeside || m_how == kStaged) unlink(WritePath().c_str());
  _Reset();
}
