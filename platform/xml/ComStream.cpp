/*
 * Implements the two read-only byte streams, one over a stdio file and one over a block of memory,
 * and the functions that create them. Both share a base that answers interface queries and refuses
 * writes, so each stream adds just its own Read and Seek. A created stream belongs to the caller
 * through its first reference, and the last Release closes the file or frees the bytes.
 */
#include "platform/xml/ComStream.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ISequentialStream = {
    0x0c733a30, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
const IID IID_IStream = {0x0000000c, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// Reference counting and interface queries shared by the two streams.
class StreamBase : public TqComObject<IStream> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
    return QueryFor(riid, ppvObject, {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream});
  }
  HRESULT Write(const void*, ULONG, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    return STG_E_ACCESSDENIED;
  }

 private:
};

class FileStream : public StreamBase {
 public:
  explicit FileStream(FILE* file) : m_file(file) {}
  ~FileStream() override { std::fclose(m_file); }

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    const size_t n = std::fread(pv, 1, cb, m_file);
    if (pcbRead) *pcbRead = (ULONG)n;
    // A short count means either the end of the file or a failed read; ferror tells them apart.
    if (n < cb && std::ferror(m_file)) return STG_E_READFAULT;
    return n == cb ? S_OK : S_FALSE;
  }
  HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
    const int whence = origin == STREAM_SEEK_SET ? SEEK_SET : origin == STREAM_SEEK_CUR ? SEEK_CUR : SEEK_END;
    // The line above maps an unknown origin to SEEK_END, so it has to be refused here before
    // fseeko runs.
    if (origin > STREAM_SEEK_END || fseeko(m_file, (off_t)move, whence) != 0) return STG_E_INVALIDFUNCTION;
    if (newPosition) *newPosition = (ULONGLONG)ftello(m_file);
    return S_OK;
  }

 private:
  FILE* m_file;
};

class MemoryStream : public StreamBase {
 public:
  explicit MemoryStream(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    // Cannot wrap below zero, because Read and Seek keep m_position within the size. With 10
    // bytes, position 8 and cb 5, left is 2: two bytes are copied and the result is S_FALSE.
    const size_t left = m_bytes.size() - m_position;
    const size_t n = cb < left ? cb : left;
    if (n) std::memcpy(pv, m_bytes.data() + m_position, n);
    m_position += n;
    if (pcbRead) *pcbRead = (ULONG)n;
    return n == cb ? S_OK : S_FALSE;
  }
  HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
    LONGLONG base = origin == STREAM_SEEK_SET   ? 0
                    : origin == STREAM_SEEK_CUR ? (LONGLONG)m_position
                                                : (LONGLONG)m_bytes.size();
    if (origin > STREAM_SEEK_END || base + move < 0) return STG_E_INVALIDFUNCTION;
    m_position = (size_t)(base + move);
    // A seek beyond the end stops at the end, which Read relies on.
    if (m_position > m_bytes.size()) m_position = m_bytes.size();
    if (newPosition) *newPosition = m_position;
    return S_OK;
  }

 private:
  std::vector<BYTE> m_bytes;
  size_t m_position = 0;
};

}  // namespace

HRESULT SHCreateStreamOnFileA(LPCSTR pszFile, DWORD, IStream** ppstm) {
  if (!ppstm) return E_POINTER;
  *ppstm = nullptr;
  if (!pszFile) return E_INVALIDARG;
  struct stat info;
  if (stat(pszFile, &info) != 0) return STG_E_FILENOTFOUND;
  // Checked before opening, since fopen can succeed on a folder in read mode.
  if (!S_ISREG(info.st_mode)) return STG_E_ACCESSDENIED;
  FILE* file = std::fopen(pszFile, "rb");
  if (!file) return STG_E_ACCESSDENIED;
  *ppstm = new (std::nothrow) FileStream(file);
  if (!*ppstm) {
    // No stream exists to own the file yet, so it is closed here.
    std::fclose(file);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit) {
  try {
    std::vector<BYTE> bytes;
    // A null pInit gives an empty stream whatever cbInit says.
    if (pInit) bytes.assign(pInit, pInit + cbInit);
    return new MemoryStream(std::move(bytes));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
