// CArchiveStream: an IStream over a CArchive, so that a picture can be read
// from (or written to) an archive. It lives as long as its owner keeps it:
// AddRef and Release count nothing and never delete it.
#pragma once

#include "platform/core/AfxFile.h"
#include "platform/xml/ComStream.h"

class CArchiveStream : public IStream {
 public:
  explicit CArchiveStream(CArchive* archive) : m_pArchive(archive) {}
  virtual ~CArchiveStream() = default;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // Reading needs a loading archive, writing a storing one (else STG_E_ACCESSDENIED).
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;
  // The archive buffers its file, so the stream cannot move: STG_E_INVALIDFUNCTION.
  HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override;

  CArchive* m_pArchive;
};
