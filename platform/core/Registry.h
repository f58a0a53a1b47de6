// The registry: hierarchical keys with text and 32-bit values in one file.
//
// The file is TQ_REGISTRY_FILE when that is set, else
// $XDG_CONFIG_HOME/tq/registry.txt, else ~/.config/tq/registry.txt; it is
// looked up at every call. Every change is a read-modify-write of the whole
// file under an exclusive flock on "<file>.lock", and the new content replaces
// the file by rename, so readers (which take no lock) always see a whole file
// and two processes writing at once keep each other's values. When the lock
// file cannot be opened (its folder is not writable, or it is a directory)
// every change fails with ERROR_ACCESS_DENIED while reading goes on. A file
// that cannot be parsed is never overwritten: every call then answers
// ERROR_BADDB.
//
// File format: a key is a line "[HKEY_CURRENT_USER\Software\...]" followed by
// its values, one per line: "name"=sz:"text" or "name"=dword:0000002a.
// Bytes outside printable ASCII in names and texts are written as \xHH, and
// '"' and '\' as \" and \\; '%', '[', ']' and such bytes in key names as %HH.
// Names of keys and values compare without regard to ASCII case.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

typedef DWORD REGSAM;
typedef HKEY* PHKEY;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003Fu

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L
#define ERROR_BADDB 1009L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L

// The registry file in use now.
const char* TqGetRegistryFilePath();
// Where the registry file last failed to parse ("file:line: cause"; empty when
// it never did). Calls on a file that does not parse answer ERROR_BADDB.
std::string TqGetRegistryParseError();

// `key` is a root (HKEY_CURRENT_USER...) or an open key. A handle with
// KEY_SET_VALUE (KEY_WRITE, KEY_ALL_ACCESS) may change values; creating and
// deleting subkeys is allowed on any handle.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options, REGSAM desired,
                     const void* security, PHKEY result, LPDWORD disposition);
LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCloseKey(HKEY key);
// REG_SZ (and REG_EXPAND_SZ) sizes count the terminating NUL. With `data`
// null only the type and size are given; a buffer that is too small gives
// ERROR_MORE_DATA and the size needed.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize);
// Stores REG_SZ/REG_EXPAND_SZ (up to the first NUL within `dataSize`) and
// REG_DWORD (`dataSize` 4); other types are ERROR_INVALID_PARAMETER.
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes a key with all its subkeys and values.
LONG SHDeleteKeyA(HKEY key, LPCSTR subKey);
