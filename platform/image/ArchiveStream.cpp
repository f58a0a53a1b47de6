/*
 * Serves COM stream calls from an archive that runs in one direction: reads pass only while it
 * loads and writes only while it stores. Each transfer zeroes its optional count first, so a
 * failed call reports no bytes. Exceptions thrown by the archive are caught and become error
 * codes, as none may cross a COM interface.
 */
#include "platform/image/ArchiveStream.h"

#include <exception>

namespace {
// The interface ids answered, by value (no link to the stream part needed).
const IID kUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kSequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID kStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}  // namespace

HRESULT CArchiveStream::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == kUnknown || riid == kSequentialStream || riid == kStream) {
    *object = static_cast<IStream*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT CArchiveStream::Read(void* buffer, ULONG count, ULONG* read) {
  if (read) *read = 0;
  if (!m_pArchive || !m_pArchive->IsLoading()) return STG_E_ACCESSDENIED;
  if (count && !buffer) return E_POINTER;
  try {
    const UINT got = count ? m_pArchive->Read(buffer, count) : 0;
    if (read) *read = got;
    // A short read is a success of its own kind: with 10 bytes asked for and 4 left, the count is
    // 4 and the result S_FALSE.
    return got == count ? S_OK : S_FALSE;
  } catch (...) {
    return STG_E_READFAULT;
  }
}

HRESULT CArchiveStream::Write(const void* buffer, ULONG count, ULONG* written) {
  if (written) *written = 0;
  if (!m_pArchive || m_pArchive->IsLoading()) return STG_E_ACCESSDENIED;
  if (count && !buffer) return E_POINTER;
  try {
    if (count) m_pArchive->Write(buffer, count);
    if (written) *written = count;
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CArchiveStream::Seek(LONGLONG, DWORD, ULONGLONG* newPosition) {
  if (newPosition) *newPosition = 0;
  return STG_E_INVALIDFUNCTION;
}
