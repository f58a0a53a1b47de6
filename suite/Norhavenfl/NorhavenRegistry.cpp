/*
 * Holds at most one open registry key per object and moves named values in and out of it. Open
 * joins the area's path and the caller's key and leaves the handle in m_key; Write and Read then
 * work on that handle. A null m_key means nothing is open, and both test for it first, so Open
 * must succeed before either can.
 */
#include "NorhavenRegistry.h"

#include <cstring>

CNorhavenRegistry::CNorhavenRegistry(int productArea, int currentUser, int writable)
    : m_productArea(productArea),
      m_hive(currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE),
      m_access(writable ? KEY_READ | KEY_WRITE : KEY_READ) {}

CNorhavenRegistry::~CNorhavenRegistry() { Close(); }

const char* CNorhavenRegistry::GetRootKey() { return "Norhaven"; }

CString CNorhavenRegistry::GetAreaPath(int productArea) {
  if (productArea != 1) return CString();
  return CString("Software\\") + GetRootKey() + "\\Velmora";
}

int CNorhavenRegistry::Open(const char* key, int create) {
  // The old key is closed before the arguments are checked, so a failed Open leaves nothing open.
  Close();
  CString area = GetAreaPath(m_productArea);
  if (area.IsEmpty() || !key) return 0;
  CString path = area + "\\" + key;
  LONG status = create ? RegCreateKeyExA(m_hive, path, 0, nullptr, REG_OPTION_NON_VOLATILE, m_access, nullptr,
                                         &m_key, nullptr)
                       : RegOpenKeyExA(m_hive, path, 0, m_access, &m_key);
  if (status != ERROR_SUCCESS) m_key = nullptr;
  return m_key ? 1 : 0;
}

int CNorhavenRegistry::Write(const char* name, const char* value) {
  if (!m_key || !value) return 0;
  // REG_SZ data includes the terminating zero: "100" is stored as 4 bytes.
  DWORD size = (DWORD)strlen(value) + 1;
  return RegSetValueExA(m_key, name, 0, REG_SZ, (const BYTE*)value, size) == ERROR_SUCCESS ? 1 : 0;
}

int CNorhavenRegistry::Write(const char* name, DWORD value) {
  if (!m_key) return 0;
  return RegSetValueExA(m_key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value) == ERROR_SUCCESS ? 1
                                                                                                       : 0;
}

int CNorhavenRegistry::Read(const char* name, CString& value, const char* defaultValue, int) {
  // Set first, so that each failing return below leaves the default in place.
  value = defaultValue;
  if (!m_key) return 0;
  DWORD type = REG_NONE;
  DWORD size = 0;
  // With no data buffer this call only reports the type and size, which decide how the value is
  // read.
  if (RegQueryValueExA(m_key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return 0;
  if (type == REG_DWORD) {
    DWORD number = 0;
    size = sizeof number;
    if (RegQueryValueExA(m_key, name, nullptr, &type, (BYTE*)&number, &size) != ERROR_SUCCESS) return 0;
    value.Format("%u", (unsigned)number);
    return 1;
  }
  // Another process may change the value between the two calls: retry on growth.
  for (int attempt = 0; attempt < 4; ++attempt) {
    CString text;
    char* buffer = text.GetBuffer((int)size + 1);
    DWORD capacity = size + 1;
    LONG status = RegQueryValueExA(m_key, name, nullptr, &type, (BYTE*)buffer, &capacity);
    if (status == ERROR_MORE_DATA) {
      text.ReleaseBuffer(0);
      // On ERROR_MORE_DATA the call has put the size it needs into `capacity`, and the next
      // attempt allocates by it. After four such attempts the read fails with the default.
      size = capacity;
      continue;
    }
    if (status != ERROR_SUCCESS) {
      text.ReleaseBuffer(0);
      return 0;
    }
    text.ReleaseBuffer();
    value = text;
    return 1;
  }
  return 0;
}

// Does nothing when no key is open, so Open and the destructor call it without a check.
void CNorhavenRegistry::Close() {
  if (m_key) RegCloseKey(m_key);
  m_key = nullptr;
}
