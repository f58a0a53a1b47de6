#include "platform/core/TqFileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/core/TqFollowLinks.h"

namespace {

// A path split into its folder (with the trailing '/', or empty), the file name's
// stem and its extension (with the dot; none for a name whose only dot leads it).
struct SplitPath {
  std::string folder, stem, ext;
};

SplitPath Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  SplitPath parts;
  parts.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  parts.stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  parts.ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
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

// The new file's name: hidden, beside the target, with the target's extension last
// (a library that derives a set's other names from it keeps working). The stem is
// shortened so that the name stays within the folder's name length.
std::string NewName(const SplitPath& target, const std::string& tag) {
  constexpr size_t kMaxName = 255;
  const size_t fixed = 2 + tag.size() + target.ext.size();  // '.', '~'
  const size_t room = fixed < kMaxName ? kMaxName - fixed : 0;
  return target.folder + "." + target.stem.substr(0, room) + "~" + tag + target.ext;
}

}  // namespace

CTqFileReplacement::~CTqFileReplacement() { Discard(); }

bool CTqFileReplacement::_Create(const std::string& writePath, mode_t newFileMode) {
  const int fd = open(writePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
  if (fd < 0) return false;
  struct stat existing;
  if (stat(m_targetPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    (void)fchmod(fd, existing.st_mode & 07777);
  m_stream = fdopen(fd, "wb");
  if (!m_stream) {
    const int error = errno;
    close(fd);
    unlink(writePath.c_str());
    errno = error;
    return false;
  }
  m_writePath = writePath;
  m_open = true;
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
  if (stat(m_targetPath.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      // A device or a pipe: written where it is, never created, renamed over or removed.
      const int fd = open(m_targetPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) return false;
      m_stream = fdopen(fd, "wb");
      if (!m_stream) {
        close(fd);
        return false;
      }
      m_writePath = m_targetPath;
      m_inPlace = m_open = true;
      return true;
    }
    // A file its owner made read-only is not replaced, as it would not be overwritten.
    if (faccessat(AT_FDCWD, m_targetPath.c_str(), W_OK, AT_EACCESS) != 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  const SplitPath parts = Split(m_targetPath);
  for (int attempt = 0; attempt < 100; ++attempt) {
    m_tag = NewTag();
    if (_Create(NewName(parts, m_tag), newFileMode)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

bool CTqFileReplacement::OpenSibling(const char* target, const CTqFileReplacement& sibling,
                                     mode_t newFileMode) {
  Discard();
  if (!target || !*target || !sibling.m_open || sibling.m_inPlace) {
    errno = EINVAL;
    return false;
  }
  m_targetPath = TqFollowLinks(target);
  struct stat info;
  if (stat(m_targetPath.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    if (faccessat(AT_FDCWD, m_targetPath.c_str(), W_OK, AT_EACCESS) != 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  SplitPath parts = Split(sibling.m_targetPath);
  parts.ext = Split(m_targetPath).ext;
  m_tag = sibling.m_tag;
  return _Create(NewName(parts, m_tag), newFileMode);
}

bool CTqFileReplacement::CloseStream() {
  if (!m_stream) return !m_streamFailed;
  const bool ok = std::fflush(m_stream) == 0 && !std::ferror(m_stream);
  m_streamFailed = (std::fclose(m_stream) != 0 || !ok) || m_streamFailed;
  m_stream = nullptr;
  return !m_streamFailed;
}

bool CTqFileReplacement::Commit(bool written) {
  if (!m_open) return false;
  bool ok = written;
  int error = written ? 0 : EIO;
  const auto check = [&](bool step) {
    if (!step && ok) error = errno ? errno : EIO;
    ok = ok && step;
  };
  if (m_stream) {
    check(std::fflush(m_stream) == 0 && !std::ferror(m_stream));
    // A device or a pipe cannot be synced; the bytes were handed to it.
    if (!m_inPlace) check(fsync(fileno(m_stream)) == 0);
    check(std::fclose(m_stream) == 0);
    m_stream = nullptr;
  } else if (ok) {
    check(!m_streamFailed);
    if (ok && !m_inPlace) {
      const int fd = open(m_writePath.c_str(), O_RDONLY | O_CLOEXEC);
      check(fd >= 0 && fsync(fd) == 0);
      if (fd >= 0) close(fd);
    }
  }
  if (!m_inPlace) {
    if (ok) check(rename(m_writePath.c_str(), m_targetPath.c_str()) == 0);
    if (!ok) unlink(m_writePath.c_str());
  }
  m_open = m_inPlace = m_streamFailed = false;
  m_writePath.clear();
  errno = error;
  return ok;
}

void CTqFileReplacement::Discard() {
  if (m_stream) std::fclose(m_stream);
  m_stream = nullptr;
  if (m_open && !m_inPlace) unlink(m_writePath.c_str());
  m_open = m_inPlace = m_streamFailed = false;
  m_writePath.clear();
}
