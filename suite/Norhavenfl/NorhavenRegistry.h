// Registry access for the suite's products.
//
// Each product area has its own tree:
//   <hive>\Software\<GetRootKey()>\<area name>\...
// where the hive is HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, chosen at
// construction. Area 1 is "Velmora"; other areas have no tree and every Open
// fails. Keys given to Open are relative to the area's tree and use '\'
// between their components.
#pragma once

#include "platform/core/AfxString.h"
#include "platform/core/Registry.h"
#include "platform/core/WinTypes.h"

class CNorhavenRegistry {
 public:
  // productArea: 1 for the Velmora tools. currentUser: 1 for the user's
  // settings (HKEY_CURRENT_USER), 0 for the machine's (HKEY_LOCAL_MACHINE).
  // writable: 1 opens keys for reading and writing, 0 for reading only (Write
  // then fails).
  CNorhavenRegistry(int productArea, int currentUser, int writable);
  ~CNorhavenRegistry();
  CNorhavenRegistry(const CNorhavenRegistry&) = delete;
  CNorhavenRegistry& operator=(const CNorhavenRegistry&) = delete;

  // Opens `key` below the area's tree, creating it and the keys above it when
  // `create` is non-zero. A key open before is closed first. Non-zero on success.
  int Open(const char* key, int create);
  // Stores a text value (REG_SZ) in the open key; non-zero on success.
  int Write(const char* name, const char* value);
  // Stores a 32-bit value (REG_DWORD) in the open key; non-zero on success.
  int Write(const char* name, DWORD value);
  // Fills `value` with the stored text (a 32-bit value as its decimal text).
  // When the key is not open or has no such value, `value` becomes
  // `defaultValue` and the result is 0; otherwise 1. `reserved` is not used.
  int Read(const char* name, CString& value, const char* defaultValue, int reserved = 0);
  // Ends the access to the open key, if any.
  void Close();
  int IsOpen() const { return m_key != nullptr; }

  // The suite's registry root key below "Software".
  static const char* GetRootKey();
  // The area's tree below the hive ("Software\Norhaven\Velmora" for area 1);
  // empty for an unknown area.
  static CString GetAreaPath(int productArea);

 private:
  int m_productArea;
  HKEY m_hive;
  REGSAM m_access;
  HKEY m_key = nullptr;
};
