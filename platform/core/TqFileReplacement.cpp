#include "platform/core/TqFileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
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

// The tag of a hidden name NewName gives (".stem~tag.ext"): the text after
// the last '~' up to the next dot, when it is one NewTag makes (three runs of
// lower-case hex digits joined by '-'); otherwise empty.
std::string TagOf(const std::string& name) {
  const size_t mark = name.rfind('~');
  if (name.empty() || name[0] != '.' || mark == std::string::npos) return std::string();
  const size_t end = std::min(name.find('.', mark), name.size());
  const std::string tag = name.substr(mark + 1, end - mark - 1);
  int runs = 0;
  bool inRun = false;
  for (const char c : tag) {
    if (c == '-') {
      if (!inRun) return std::string();
      inRun = false;
    } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
      if (!inRun) ++runs;
      inRun = true;
    } else {
      return std::string();
    }
  }
  return runs == 3 && inRun ? tag : std::string();
}

// Whether the process that made a tag has ended. Another user's process is
// there too (kill answers EPERM); this process's own saves are under way.
bool MakerHasEnded(const std::string& tag) {
  const unsigned long pid = std::strtoul(tag.c_str(), nullptr, 16);
  if (pid == 0 || pid > static_cast<unsigned long>(INT_MAX) || static_cast<pid_t>(pid) == getpid()) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The hidden names of a folder that carry a tag: the new files of saves under
// way and those that killed saves left. A folder is read again at most once a
// second, so that saving many files into one folder does not read it for each.
struct SHiddenNames {
  std::chrono::steady_clock::time_point read;
  std::vector<std::string> names;
};

std::mutex& HiddenNamesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, SHiddenNames>& HiddenNames() {
  static std::map<std::string, SHiddenNames> folders;
  return folders;
}

// Removes the new files that earlier saves of `target` left when their
// program was killed before the rename: the hidden names NewName gives the
// target, made by a process that has ended and held by no save (a save keeps
// its new file locked while it lasts).
void RemoveLeftovers(const SplitPath& target) {
  std::lock_guard<std::mutex> guard(HiddenNamesMutex());
  const std::string folder = target.folder.empty() ? "./" : target.folder;
  SHiddenNames& hidden = HiddenNames()[folder];
  const auto now = std::chrono::steady_clock::now();
  if (hidden.read == std::chrono::steady_clock::time_point() || now - hidden.read >= std::chrono::seconds(1)) {
    hidden.read = now;
    hidden.names.clear();
    if (DIR* dir = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(dir))
        if (!TagOf(entry->d_name).empty()) hidden.names.emplace_back(entry->d_name);
      closedir(dir);
    }
  }
  for (auto name = hidden.names.begin(); name != hidden.names.end();) {
    const std::string tag = TagOf(*name);
    const std::string path = target.folder + *name;
    if (NewName(target, tag) != path || !MakerHasEnded(tag)) {
      ++name;
      continue;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    bool gone = fd < 0 && errno == ENOENT;
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      gone = unlink(path.c_str()) == 0 || errno == ENOENT;
    if (fd >= 0) close(fd);
    name = gone ? hidden.names.erase(name) : name + 1;
  }
}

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
  std::vector<std::string> folders;  // still to try
  std::string ext;
  std::string path;
  int fd = -1;
  off_t pos = 0, size = 0;
  bool append = false;

  // A new file in the next folder that takes one, holding the bytes so far.
  bool MoveOn() {
    int error = errno;
    while (!folders.empty()) {
      std::string pattern = folders.front() + "/.tq-save-XXXXXX" + ext;
      struct statvfs room;
      const bool full = statvfs(folders.front().c_str(), &room) == 0 && room.f_bavail == 0;
      const bool kept = KeepsEveryName(folders.front());
      folders.erase(folders.begin());
      if (full) {  // a library writing the copy by its own name could not move on
        if (fd < 0) error = ENOSPC;
        continue;
      }
      if (kept) {  // the copy could not be removed there
        if (fd < 0) error = EPERM;
        continue;
      }
      const int next = mkostemps(pattern.data(), static_cast<int>(ext.size()), O_CLOEXEC);
      if (next < 0) {
        if (fd < 0) error = errno;  // no file at all: say why the last folder took none
        continue;
      }
      if (fd < 0 || CopyContent(fd, next, size)) {
        if (fd >= 0) {
          close(fd);
          unlink(path.c_str());
        }
        fd = next;
        path = pattern;
        return true;
      }
      close(next);
      unlink(pattern.c_str());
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
  const SplitPath parts = Split(m_targetPath);
  RemoveLeftovers(parts);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string writePath = NewName(parts, NewTag());
    const int fd = open(writePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // Locked while the save lasts (also while a library writes it by name),
    // so that no other program takes it for one a killed save left.
    m_held = open(writePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_held >= 0) flock(m_held, LOCK_EX | LOCK_NB);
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
  return false;
}

bool CTqFileReplacement::_OpenStaged() {
  auto staged = std::make_unique<SStaged>();
  staged->folders = TemporaryFolders(m_targetPath);
  staged->ext = Split(m_targetPath).ext;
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
