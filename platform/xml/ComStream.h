// COM basics for byte streams: GUID, IUnknown, ISequentialStream, IStream, and
// read-only streams over a file or a block of memory.
//
// Interfaces are abstract classes with COM's slot order; objects count their
// references and delete themselves on the last Release.
#pragma once

#include <atomic>
#include <initializer_list>

#include "platform/core/WinTypes.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
typedef GUID IID;
typedef const GUID& REFIID;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002L)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005L)
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_READFAULT ((HRESULT)0x8003001EL)

// Stream modes (only reading is supported).
#define STGM_READ 0x00000000L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_DENY_NONE 0x00000040L

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

extern const IID IID_IUnknown;
extern const IID IID_ISequentialStream;
extern const IID IID_IStream;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

// Reference counting and interface lookup shared by our COM-style objects.
// An object starts with one reference and deletes itself when the last one goes.
template <class Interface>
class TqComObject : public Interface {
 public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

 protected:
  // QueryInterface for the interface ids in `ids`, all served by `Interface`.
  HRESULT QueryFor(REFIID riid, void** object, std::initializer_list<const IID*> ids) {
    if (!object) return E_POINTER;
    for (const IID* id : ids) {
      if (riid == *id) {
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
      }
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> m_refs{1};
};

class ISequentialStream : public IUnknown {
 public:
  // Reads up to cb bytes; S_OK, or S_FALSE at the end with fewer bytes read.
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

class IStream : public ISequentialStream {
 public:
  // origin: STREAM_SEEK_SET / _CUR / _END; newPosition may be null.
  virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
};

// A read-only stream on a file. STG_E_FILENOTFOUND for a missing file,
// STG_E_ACCESSDENIED when it cannot be opened for reading (a folder, say).
HRESULT SHCreateStreamOnFileA(LPCSTR pszFile, DWORD grfMode, IStream** ppstm);
// A read-only stream on a copy of the bytes; null when out of memory.
IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit);
