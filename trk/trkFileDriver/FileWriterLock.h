// One writer per file, across programs: a writer takes the file's writer lock
// for as long as it has the file open, and a second writer (another program,
// or another driver of this program) is refused while it is held.
//
// The lock is an open-file-description lock on one byte past the lock bytes
// of SQLite, so it is held beside a database connection without touching its
// locks. Closing any descriptor of a file drops every POSIX lock the process
// holds on it (SQLite's own), so the process keeps one descriptor per file,
// shared by every writer lock and database connection of that file, and
// closes it only when the last of them is gone.
#pragma once

#include <memory>
#include <string>

namespace TRK {

class CFileWriterLock {
 public:
  CFileWriterLock() = default;
  CFileWriterLock(const CFileWriterLock&) = delete;
  CFileWriterLock& operator=(const CFileWriterLock&) = delete;
  ~CFileWriterLock();

  // Joins the process's holders of the file; with create (a writer) the file
  // is made when missing and must be writable. False when it cannot be opened.
  // A target that is not a regular file (a pipe, a device) is not opened: it
  // is attached without a lock, and every writer of it locks it at once.
  bool Attach(const std::string& name, bool create);
  // Takes the writer lock of the attached file without waiting; false when
  // another writer holds it.
  bool Lock();
  // Leaves the file; a held writer lock goes with it.
  void Release();
  // Whether a writer other than this one holds the file's writer lock.
  bool WrittenElsewhere() const;
  bool Locked() const { return m_Locked; }
  // The shared descriptor of the attached file (-1 when none).
  int Descriptor() const;

  struct SFile;

 private:
  std::shared_ptr<SFile> m_File;
  bool m_Locked = false;
  bool m_Unlocked = false;  // attached to a target that takes no lock
};

// The refusal of a second writer, naming the file.
std::string FileWrittenMessage(const std::string& name);

}  // namespace TRK
