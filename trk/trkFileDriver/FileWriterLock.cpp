#include "FileWriterLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace TRK {

namespace {

// Past SQLite's pending, reserved and shared lock bytes (from 2^30 on).
const off_t kWriterByte = 0x40000000 + 0x1000;

bool SetWriterLock(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kWriterByte;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

struct CFileWriterLock::SFile {
  std::pair<dev_t, ino_t> key;
  int fd = -1;
  std::vector<int> spare;  // further descriptors, closed with it
  int writers = 0;         // writer locks of this process held on it
  ~SFile() {
    if (fd >= 0) close(fd);
    for (int other : spare) close(other);
  }
};

namespace {

std::mutex& FilesMutex() {
  static std::mutex mutex;
  return mutex;
}

// The open files by device and inode, each kept while a holder has it.
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<CFileWriterLock::SFile>>& Files() {
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<CFileWriterLock::SFile>> files;
  return files;
}

std::shared_ptr<CFileWriterLock::SFile> Known(const std::pair<dev_t, ino_t>& key) {
  auto it = Files().find(key);
  return it == Files().end() ? nullptr : it->second.lock();
}

}  // namespace

CFileWriterLock::~CFileWriterLock() { Release(); }

bool CFileWriterLock::Attach(const std::string& name, bool create) {
  Release();
  std::lock_guard<std::mutex> guard(FilesMutex());
  // A file this process has open already is found by its identity, without
  // a descriptor of its own: closing one would drop the other holders' locks.
  struct stat st = {};
  if (stat(name.c_str(), &st) == 0) {
    // A pipe or a device is written where it is and holds no file of ours:
    // it takes no lock, and is not opened, for a pipe's reader would take
    // this writer's open and close for the writer's own.
    if (!S_ISREG(st.st_mode)) {
      m_Unlocked = true;
      return true;
    }
    m_File = Known(std::make_pair(st.st_dev, st.st_ino));
    if (m_File) return true;
  }
  // A writer needs the file writable; a reader only checks for writers. A
  // pipe put in the file's place meanwhile is not waited for.
  int fd = open(name.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0), 0644);
  if (fd < 0 && !create) fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    m_Unlocked = true;
    return true;
  }
  const std::pair<dev_t, ino_t> key(st.st_dev, st.st_ino);
  std::shared_ptr<SFile> file = Known(key);
  if (file) {
    // Made known under another name meanwhile: the descriptor stays open
    // with the file's, for the same reason.
    file->spare.push_back(fd);
  } else {
    file = std::make_shared<SFile>();
    file->key = key;
    file->fd = fd;
    Files()[key] = file;
  }
  m_File = std::move(file);
  return true;
}

bool CFileWriterLock::Lock() {
  if (m_Unlocked) return m_Locked = true;
  if (!m_File) return false;
  if (m_Locked) return true;
  std::lock_guard<std::mutex> guard(FilesMutex());
  if (m_File->writers > 0) return false;
  if (!SetWriterLock(m_File->fd, F_WRLCK)) return false;
  ++m_File->writers;
  m_Locked = true;
  return true;
}

void CFileWriterLock::Release() {
  if (m_Unlocked) m_Locked = m_Unlocked = false;
  if (!m_File) return;
  std::lock_guard<std::mutex> guard(FilesMutex());
  if (m_Locked && --m_File->writers == 0) SetWriterLock(m_File->fd, F_UNLCK);
  m_Locked = false;
  const std::pair<dev_t, ino_t> key = m_File->key;
  m_File.reset();
  auto it = Files().find(key);
  if (it != Files().end() && it->second.expired()) Files().erase(it);
}

bool CFileWriterLock::WrittenElsewhere() const {
  if (!m_File) return false;
  std::lock_guard<std::mutex> guard(FilesMutex());
  if (m_File->writers > (m_Locked ? 1 : 0)) return true;
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kWriterByte;
  lock.l_len = 1;
  // A lock this process holds through the shared descriptor does not
  // conflict: only another program's shows.
  return fcntl(m_File->fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

int CFileWriterLock::Descriptor() const { return m_File ? m_File->fd : -1; }

std::string FileWrittenMessage(const std::string& name) {
  return "file '" + name + "' is being written by another program";
}

}  // namespace TRK
