// CFile, CMemFile and CArchive.
//
// CFile wraps a POSIX descriptor. Failures throw CFileException (Open reports
// them through its optional exception argument instead); CArchive throws
// CArchiveException for reads past the end and for writes while loading.
// Values in archives are little-endian with Windows widths (int and LONG 4
// bytes), as MFC writes them on x86, so archives move between systems.
#pragma once

#include <string>
#include <vector>

#include "platform/core/AfxException.h"
#include "platform/core/AfxObject.h"
#include "platform/core/AfxString.h"

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
    osNoBuffer = 0x10000,
    osWriteThrough = 0x20000,
    osRandomAccess = 0x40000,
    osSequentialScan = 0x80000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  static constexpr int hFileNull = -1;

  CFile() = default;
  // Opens the file; throws CFileException on failure.
  CFile(const char* fileName, UINT openFlags);
  ~CFile() override;

  // Opens `fileName`. modeCreate creates the file and empties it unless
  // modeNoTruncate is given. Share flags are accepted but not enforced: other
  // processes are not kept out. On failure returns FALSE and, when `error` is
  // given, fills it.
  virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG newLength);
  virtual void Flush();
  virtual void Close();
  // Closes without throwing.
  virtual void Abort();

  CString GetFilePath() const { return m_strFileName; }
  // The name and extension of the path.
  CString GetFileName() const;
  BOOL IsOpen() const { return m_hFile != hFileNull; }

  int m_hFile = hFileNull;

 protected:
  [[noreturn]] void _ThrowErrno(int osError) const;

  CString m_strFileName;
};

// A file in memory. Built with a grow size it owns a buffer that grows in
// steps of that size; attached to a caller's buffer with grow size 0 it
// cannot grow, and a write past the end throws CMemoryException.
class CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  explicit CMemFile(UINT growBytes = 1024);
  CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
  ~CMemFile() override;

  void Attach(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
  // Gives up the buffer (the caller owns it now, to free with free()) and
  // leaves the file empty.
  BYTE* Detach();

  BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr) override;
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override { return m_position; }
  ULONGLONG GetLength() const override { return m_fileSize; }
  void SetLength(ULONGLONG newLength) override;
  void Flush() override {}
  void Close() override;
  void Abort() override { Close(); }

 private:
  void _Free();
  void _Grow(size_t newSize);

  BYTE* m_buffer = nullptr;
  size_t m_bufferSize = 0;
  size_t m_fileSize = 0;
  size_t m_position = 0;
  UINT m_growBytes = 1024;
  bool m_autoDelete = true;  // the buffer was allocated here
};

class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // `bufferSize` is the number of bytes gathered before a write to the file;
  // a caller's buffer is not needed and is ignored.
  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  // Closes the archive (flushing a storing one) unless bNoFlushOnDelete was given.
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_mode & load) != 0; }
  BOOL IsStoring() const { return (m_mode & load) == 0; }
  CFile* GetFile() const { return m_file; }

  // Reads up to `count` bytes; fewer only at the end of the file.
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // Writes the gathered bytes to the file.
  void Flush();
  // Flushes a storing archive and detaches it from its file.
  void Close();
  // Detaches without flushing or throwing.
  void Abort();

  // A line up to and without its end (CR LF or LF); FALSE at the end of the file.
  BOOL ReadString(CString& line);
  // The text as it is, without a line end.
  void WriteString(const char* text);

  CArchive& operator<<(bool v);
  CArchive& operator<<(char v);
  CArchive& operator<<(BYTE v);
  CArchive& operator<<(short v);
  CArchive& operator<<(WORD v);
  CArchive& operator<<(int v);
  CArchive& operator<<(UINT v);
  CArchive& operator<<(long v);  // 64-bit here: LONGLONG
  CArchive& operator<<(unsigned long v);
  CArchive& operator<<(long long v);
  CArchive& operator<<(unsigned long long v);
  CArchive& operator<<(float v);
  CArchive& operator<<(double v);
  CArchive& operator<<(const CString& v);
  CArchive& operator<<(const char* v) { return *this << CString(v); }

  CArchive& operator>>(bool& v);
  CArchive& operator>>(char& v);
  CArchive& operator>>(BYTE& v);
  CArchive& operator>>(short& v);
  CArchive& operator>>(WORD& v);
  CArchive& operator>>(int& v);
  CArchive& operator>>(UINT& v);
  CArchive& operator>>(long& v);
  CArchive& operator>>(unsigned long& v);
  CArchive& operator>>(long long& v);
  CArchive& operator>>(unsigned long long& v);
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  CArchive& operator>>(CString& v);

 private:
  template <class T>
  void _Put(T v);
  template <class T>
  T _Get();
  void _Fill();
  void _CheckOpen() const;

  CFile* m_file;
  UINT m_mode;
  size_t m_bufferSize;
  std::vector<BYTE> m_buffer;
  size_t m_bufferPos = 0;  // loading: next unread byte of m_buffer
};
