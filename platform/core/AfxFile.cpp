/*
 * Implements file access over POSIX descriptors, the same interface over a memory buffer, and a
 * buffered archive that moves typed values through either. CFile turns errno values into
 * CFileException causes through OsErrorToException. An archive works in one direction: storing
 * gathers bytes in m_buffer until they are written out, loading fills m_buffer and hands it out
 * from m_bufferPos. The typed operators pass through _Put and _Get to Write and Read. The archive
 * does not own its CFile, so the file must outlive it, and the archive must be closed before the
 * file.
 */
#include "platform/core/AfxFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

// ---------------------------------------------------------------- CFile

CFile::CFile(const char* fileName, UINT openFlags) {
  // Open only returns FALSE, so the local exception carries the cause and errno out to the throw.
  CFileException error;
  if (!Open(fileName, openFlags, &error)) AfxThrowFileException(error.m_cause, error.m_lOsError, fileName);
}

CFile::~CFile() {
  // Calls ::close directly because Close can throw, which a destructor must not do. In a CMemFile
  // m_hFile stays hFileNull, so nothing happens here.
  if (m_hFile != hFileNull) ::close(m_hFile);
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
  if (m_hFile != hFileNull) Close();
  m_strFileName = fileName ? fileName : "";
  int flags = O_CLOEXEC;
  // The low two bits choose the access: modeCreate | modeWrite is 0x1001, which gives 1 and so
  // O_WRONLY, with O_CREAT and O_TRUNC added below.
  switch (openFlags & 3) {
    case modeRead:
      flags |= O_RDONLY;
      break;
    case modeWrite:
      flags |= O_WRONLY;
      break;
    default:
      flags |= O_RDWR;
      break;
  }
  if (openFlags & modeCreate) {
    flags |= O_CREAT;
    if (!(openFlags & modeNoTruncate)) flags |= O_TRUNC;
  }
  // A null or empty name fails with ENOENT without a system call.
  int fd = fileName && *fileName ? ::open(fileName, flags, 0666) : -1;
  // errno is taken at once, before fstat or ::close can change it; it means something only when fd
  // is negative.
  int osError = fileName && *fileName ? errno : ENOENT;
  if (fd >= 0) {
    // POSIX lets a directory be opened for reading, so that case is turned into a failure here.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      fd = -1;
      osError = EISDIR;
    }
  }
  if (fd < 0) {
    if (error) {
      error->m_cause = CFileException::OsErrorToException(osError);
      error->m_lOsError = osError;
      error->m_strFileName = m_strFileName;
    }
    return FALSE;
  }
  m_hFile = fd;
  return TRUE;
}

void CFile::_ThrowErrno(int osError) const {
  AfxThrowFileException(CFileException::OsErrorToException(osError), osError, m_strFileName);
}

// Loops because ::read may deliver less than asked. EINTR means a signal came before any data, so
// the call is repeated; 0 means the end of the file and gives a short count.
UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (!buffer) AfxThrowInvalidArgException();
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(m_hFile, (char*)buffer + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      _ThrowErrno(errno);
    }
    if (n == 0) break;
    done += (size_t)n;
  }
  return (UINT)done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (!buffer) AfxThrowInvalidArgException();
  size_t done = 0;
  // ::write may take only part of the data, so the rest is offered again. If a later step throws,
  // the earlier bytes are already in the file.
  while (done < count) {
    ssize_t n = ::write(m_hFile, (const char*)buffer + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      _ThrowErrno(errno);
    }
    done += (size_t)n;
  }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  // Any value other than begin or current counts from the end.
  int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
  off_t pos = ::lseek(m_hFile, (off_t)offset, whence);
  if (pos < 0) _ThrowErrno(errno);
  return (ULONGLONG)pos;
}

ULONGLONG CFile::GetPosition() const {
  off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
  if (pos < 0) _ThrowErrno(errno);
  return (ULONGLONG)pos;
}

ULONGLONG CFile::GetLength() const {
  struct stat st;
  if (fstat(m_hFile, &st) != 0) _ThrowErrno(errno);
  return (ULONGLONG)st.st_size;
}

// Cuts the file or extends it with zero bytes. The position stays where it was, unlike in
// CMemFile::SetLength.
void CFile::SetLength(ULONGLONG newLength) {
  if (ftruncate(m_hFile, (off_t)newLength) != 0) _ThrowErrno(errno);
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  // EINVAL and EROFS mean the descriptor does not support syncing, as with a pipe, so they are not
  // treated as lost data.
  if (fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS) _ThrowErrno(errno);
}

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  int fd = m_hFile;
  // Cleared before ::close, so that if this throws, the destructor does not close the same number
  // again after it may have been reused.
  m_hFile = hFileNull;
  if (::close(fd) != 0) _ThrowErrno(errno);
}

void CFile::Abort() {
  if (m_hFile == hFileNull) return;
  ::close(m_hFile);
  m_hFile = hFileNull;
}

CString CFile::GetFileName() const {
  // With no separator both searches give -1, so Mid starts at 0 and returns the whole name. For
  // "a/b\c.txt" the last separator is at 3 and the result is "c.txt".
  int slash = std::max(m_strFileName.ReverseFind('/'), m_strFileName.ReverseFind('\\'));
  return m_strFileName.Mid(slash + 1);
}

// ---------------------------------------------------------------- CMemFile

CMemFile::CMemFile(UINT growBytes) : m_growBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes) { Attach(buffer, bufferSize, growBytes); }

CMemFile::~CMemFile() { _Free(); }

// Returns to the empty, owning state but keeps m_growBytes. A caller's buffer is only forgotten,
// not freed.
void CMemFile::_Free() {
  if (m_autoDelete) free(m_buffer);
  m_buffer = nullptr;
  m_bufferSize = m_fileSize = m_position = 0;
  m_autoDelete = true;
}

void CMemFile::Attach(BYTE* buffer, UINT bufferSize, UINT growBytes) {
  _Free();
  m_buffer = buffer;
  m_bufferSize = buffer ? bufferSize : 0;
  // A caller's buffer that may not grow is the file's content; one that may
  // grow is empty space to write into, as MFC treats it.
  m_fileSize = growBytes == 0 ? m_bufferSize : 0;
  m_growBytes = growBytes;
  m_autoDelete = false;
}

// The sizes are reset too, so ask for GetLength first. An attached buffer that was never outgrown
// comes back as the caller's own pointer.
BYTE* CMemFile::Detach() {
  BYTE* buffer = m_buffer;
  m_buffer = nullptr;
  m_bufferSize = m_fileSize = m_position = 0;
  m_autoDelete = true;
  return buffer;
}

BOOL CMemFile::Open(const char*, UINT, CFileException*) { AfxThrowNotSupportedException(); }

// Raises the capacity only; m_fileSize and m_position are left to the caller.
void CMemFile::_Grow(size_t newSize) {
  if (newSize <= m_bufferSize) return;
  // Also keeps a zero grow size away from the division below.
  if (m_growBytes == 0) AfxThrowMemoryException();
  // Rounds up to whole steps: with a step of 1024, a need of 1500 gives (1500 + 1023) / 1024 = 2
  // steps, or 2048 bytes.
  size_t size = ((newSize + m_growBytes - 1) / m_growBytes) * m_growBytes;
  BYTE* grown;
  if (m_autoDelete) {
    // The result goes to a separate pointer because a failed realloc leaves the old block valid,
    // and m_buffer must still point to it.
    grown = (BYTE*)realloc(m_buffer, size);
  } else {
    // A caller's buffer is never freed or reallocated here: copy it.
    grown = (BYTE*)malloc(size);
    if (grown && m_fileSize) memcpy(grown, m_buffer, m_fileSize);
  }
  if (!grown) AfxThrowMemoryException();
  m_buffer = grown;
  m_bufferSize = size;
  // From here the buffer is the file's own, even if it began as a caller's; that caller's memory
  // no longer sees later writes.
  m_autoDelete = true;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  if (count == 0 || m_position >= m_fileSize) return 0;
  if (!buffer) AfxThrowInvalidArgException();
  size_t n = std::min((size_t)count, m_fileSize - m_position);
  memcpy(buffer, m_buffer + m_position, n);
  m_position += n;
  return (UINT)n;
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (!buffer) AfxThrowInvalidArgException();
  size_t end = m_position + count;
  // Growing comes first, so a failure leaves content and position unchanged.
  _Grow(end);
  // Seek may have moved past the end, and the gap must read as zeros. With 10 bytes of content and
  // position 15, writing 4 bytes clears 10 to 14, fills 15 to 18 and makes the size 19.
  if (m_position > m_fileSize) memset(m_buffer + m_fileSize, 0, m_position - m_fileSize);
  memcpy(m_buffer + m_position, buffer, count);
  m_position = end;
  m_fileSize = std::max(m_fileSize, end);
}

// A position past the end is allowed and takes no memory until a write. One before the start
// throws and leaves the old position.
ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = from == begin ? 0 : from == current ? (LONGLONG)m_position : (LONGLONG)m_fileSize;
  LONGLONG pos = base + offset;
  if (pos < 0) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  m_position = (size_t)pos;
  return (ULONGLONG)pos;
}

void CMemFile::SetLength(ULONGLONG newLength) {
  _Grow((size_t)newLength);
  // The added range is cleared because it may hold bytes left from before an earlier shrink.
  if (newLength > m_fileSize) memset(m_buffer + m_fileSize, 0, (size_t)newLength - m_fileSize);
  m_fileSize = (size_t)newLength;
  if (m_position > m_fileSize) m_position = m_fileSize;
}

// Discards the content; use Detach first to keep it.
void CMemFile::Close() { _Free(); }

// ---------------------------------------------------------------- CArchive

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*)
    : m_file(file), m_mode(mode), m_bufferSize(bufferSize > 0 ? (size_t)bufferSize : 4096) {
  if (!file) AfxThrowInvalidArgException();
  m_buffer.reserve(m_bufferSize);
}

CArchive::~CArchive() {
  if (!m_file) return;
  // With this flag, gathered bytes that were not flushed are dropped.
  if (m_mode & bNoFlushOnDelete) {
    Abort();
    return;
  }
  // A destructor must not throw: a failing final write is lost, as with Abort.
  try {
    Close();
  } catch (CException* e) {
    e->Delete();
    m_file = nullptr;
  }
}

void CArchive::_CheckOpen() const {
  if (!m_file) AfxThrowArchiveException(CArchiveException::genericException);
}

// A storing archive keeps its bytes if the file write throws, since the buffer is cleared only
// afterwards. When loading, 4096 bytes fetched and 100 consumed move the file back by 3996.
void CArchive::Flush() {
  _CheckOpen();
  if (IsStoring()) {
    if (!m_buffer.empty()) m_file->Write(m_buffer.data(), (UINT)m_buffer.size());
    m_buffer.clear();
  } else if (m_bufferPos < m_buffer.size()) {
    // Give unread bytes back so the file position matches what was consumed.
    m_file->Seek(-(LONGLONG)(m_buffer.size() - m_bufferPos), CFile::current);
    m_buffer.clear();
    m_bufferPos = 0;
  }
}

void CArchive::Close() {
  if (!m_file) return;
  Flush();
  m_file = nullptr;
}

// The file itself stays open. When loading, its position stays after the last block fetched, not
// after the last byte consumed.
void CArchive::Abort() {
  m_file = nullptr;
  m_buffer.clear();
  m_bufferPos = 0;
}

// The buffer is shrunk to what arrived, so its size is the count of valid bytes and an empty
// buffer tells Read that the file has ended. Call it only when all buffered bytes are consumed, as
// it overwrites them.
void CArchive::_Fill() {
  m_buffer.resize(m_bufferSize);
  UINT n = m_file->Read(m_buffer.data(), (UINT)m_bufferSize);
  m_buffer.resize(n);
  m_bufferPos = 0;
}

UINT CArchive::Read(void* buffer, UINT count) {
  _CheckOpen();
  if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_file->GetFilePath());
  BYTE* out = (BYTE*)buffer;
  UINT done = 0;
  while (done < count) {
    if (m_bufferPos >= m_buffer.size()) {
      _Fill();
      if (m_buffer.empty()) break;
    }
    size_t n = std::min((size_t)(count - done), m_buffer.size() - m_bufferPos);
    memcpy(out + done, m_buffer.data() + m_bufferPos, n);
    m_bufferPos += n;
    done += (UINT)n;
  }
  return done;
}

void CArchive::Write(const void* buffer, UINT count) {
  _CheckOpen();
  if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_file->GetFilePath());
  const BYTE* in = (const BYTE*)buffer;
  // Bytes must reach the file in order, so gathered ones go out first. With a 4096-byte buffer
  // holding 4000, a 200-byte write flushes and is then gathered, while a 5000-byte write goes
  // straight to the file.
  if (m_buffer.size() + count > m_bufferSize) {
    Flush();
    if (count >= m_bufferSize) {
      m_file->Write(in, count);
      return;
    }
  }
  m_buffer.insert(m_buffer.end(), in, in + count);
}

// An empty line gives TRUE with empty text, and a last line without a line end is still returned.
// Only a CR at the very end is removed.
BOOL CArchive::ReadString(CString& line) {
  line.Empty();
  char ch;
  bool any = false;
  while (Read(&ch, 1) == 1) {
    any = true;
    if (ch == '\n') break;
    line += ch;
  }
  if (!any) return FALSE;
  if (!line.IsEmpty() && line[line.GetLength() - 1] == '\r') line.Truncate(line.GetLength() - 1);
  return TRUE;
}

// No length is stored, so operator>> cannot read this text back; ReadString can, if the caller
// also writes line ends.
void CArchive::WriteString(const char* text) {
  if (text) Write(text, (UINT)strlen(text));
}

template <class T>
void CArchive::_Put(T v) {
  static_assert(std::is_trivially_copyable_v<T>);
  BYTE bytes[sizeof(T)];
  memcpy(bytes, &v, sizeof(T));  // the host is little-endian, as the format
  Write(bytes, sizeof(T));
}

// A value cut off by the end of the data throws instead of being returned in part.
template <class T>
T CArchive::_Get() {
  BYTE bytes[sizeof(T)];
  if (Read(bytes, sizeof(T)) != sizeof(T)) {
    AfxThrowArchiveException(CArchiveException::endOfFile, m_file ? m_file->GetFilePath() : CString());
  }
  T v;
  memcpy(&v, bytes, sizeof(T));
  return v;
}

CArchive& CArchive::operator<<(bool v) { return *this << (BYTE)(v ? 1 : 0); }
CArchive& CArchive::operator<<(char v) {
  _Put(v);
  return *this;
}
CArchive& CArchive::operator<<(BYTE v) {
  _Put(v);
  return *this;
}
CArchive& CArchive::operator<<(short v) {
  _Put(v);
  return *this;
}
CArchive& CArchive::operator<<(WORD v) {
  _Put(v);
  return *this;
}
CArchive& CArchive::operator<<(int v) {
  _Put((int32_t)v);
  return *this;
}
CArchive& CArchive::operator<<(UINT v) {
  _Put((uint32_t)v);
  return *this;
}
// Stored as 8 bytes whatever the width of long, so the reading side must use an 8-byte type too.
CArchive& CArchive::operator<<(long v) {
  _Put((int64_t)v);
  return *this;
}
CArchive& CArchive::operator<<(unsigned long v) {
  _Put((uint64_t)v);
  return *this;
}
CArchive& CArchive::operator<<(long long v) {
  _Put((int64_t)v);
  return *this;
}
CArchive& CArchive::operator<<(unsigned long long v) {
  _Put((uint64_t)v);
  return *this;
}
CArchive& CArchive::operator<<(float v) {
  _Put(v);
  return *this;
}
CArchive& CArchive::operator<<(double v) {
  _Put(v);
  return *this;
}

// Text: its length as a byte below 255, else 0xFF and a WORD below 0xFFFE,
// else 0xFF, 0xFFFF and a DWORD; then the bytes.
CArchive& CArchive::operator<<(const CString& v) {
  // Length 254 takes one byte. Length 300 is written as FF 2C 01. Length 0xFFFE takes the DWORD
  // form, because that WORD value is the UTF-16 marker.
  size_t length = (size_t)v.GetLength();
  if (length < 0xFF) {
    *this << (BYTE)length;
  } else if (length < 0xFFFE) {
    *this << (BYTE)0xFF << (WORD)length;
  } else {
    *this << (BYTE)0xFF << (WORD)0xFFFF << (UINT)length;
  }
  Write(v.GetString(), (UINT)length);
  return *this;
}

CArchive& CArchive::operator>>(bool& v) {
  v = _Get<BYTE>() != 0;
  return *this;
}
CArchive& CArchive::operator>>(char& v) {
  v = _Get<char>();
  return *this;
}
CArchive& CArchive::operator>>(BYTE& v) {
  v = _Get<BYTE>();
  return *this;
}
CArchive& CArchive::operator>>(short& v) {
  v = _Get<short>();
  return *this;
}
CArchive& CArchive::operator>>(WORD& v) {
  v = _Get<WORD>();
  return *this;
}
CArchive& CArchive::operator>>(int& v) {
  v = _Get<int32_t>();
  return *this;
}
CArchive& CArchive::operator>>(UINT& v) {
  v = _Get<uint32_t>();
  return *this;
}
CArchive& CArchive::operator>>(long& v) {
  v = (long)_Get<int64_t>();
  return *this;
}
CArchive& CArchive::operator>>(unsigned long& v) {
  v = (unsigned long)_Get<uint64_t>();
  return *this;
}
CArchive& CArchive::operator>>(long long& v) {
  v = _Get<int64_t>();
  return *this;
}
CArchive& CArchive::operator>>(unsigned long long& v) {
  v = _Get<uint64_t>();
  return *this;
}
CArchive& CArchive::operator>>(float& v) {
  v = _Get<float>();
  return *this;
}
CArchive& CArchive::operator>>(double& v) {
  v = _Get<double>();
  return *this;
}

// Decodes the prefix that operator<< writes. The target is assigned only after the whole text has
// arrived, so a failure leaves it unchanged.
CArchive& CArchive::operator>>(CString& v) {
  size_t length = _Get<BYTE>();
  if (length == 0xFF) {
    length = _Get<WORD>();
    if (length == 0xFFFE) {
      // The marker of a UTF-16 string, which this narrow build does not write.
      AfxThrowArchiveException(CArchiveException::badIndex, m_file->GetFilePath());
    }
    if (length == 0xFFFF) length = _Get<uint32_t>();
  }
  // Read in steps, so a corrupt length fails at the end of the data instead
  // of allocating its full size first.
  std::string bytes;
  size_t done = 0;
  while (done < length) {
    // A length of 150000 is read as 65536, 65536 and 18928 bytes.
    size_t step = std::min<size_t>(length - done, 65536);
    bytes.resize(done + step);
    if (Read(bytes.data() + done, (UINT)step) != step) {
      AfxThrowArchiveException(CArchiveException::endOfFile, m_file->GetFilePath());
    }
    done += step;
  }
  v = CString(bytes);
  return *this;
}
