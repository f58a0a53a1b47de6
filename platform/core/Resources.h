// Modules, resource tables and the current resource handle.
//
// A module handle (HINSTANCE/HMODULE) is the load address of a shared library
// or of the executable, as on Windows, so the same module always has the same
// handle. A module's resources are a TqResourceTable: string resources by id
// and binary resources (bitmaps, cursors, custom types such as "IMAGE") by
// type and name, each with a language. A module gets its table either by
// registering it (TqRegisterResourceTable) or by exporting the function named
// by TQ_RESOURCE_TABLE_EXPORT; a language resource library is a shared library
// that does the latter (see TQ_EXPORT_RESOURCE_TABLE).
//
// The current resource handle is the module that CString::LoadString and
// AfxFindResourceHandle look in first; modules that joined through
// CDynLinkLibrary are searched after it, so a language library without a
// translation for an id falls back to the library's own text.
#pragma once

#include <cstddef>

#include "platform/core/AfxObject.h"
#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)((WORD)(i)))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

// Standard resource types.
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

#define LANG_NEUTRAL 0x00
#define SUBLANG_NEUTRAL 0x00

// A string resource; the text is Windows-1252.
struct TqStringResource {
  UINT id;
  const char* text;
};

// A binary resource. Its type is `typeName` when that is not null (a custom
// type such as "IMAGE"), else the numeric type `typeId` (2 for RT_BITMAP...).
// Likewise its name is `name`, or the number `id` when `name` is null.
// A bitmap is a packed DIB (BITMAPINFOHEADER, colour table, bits).
struct TqBinaryResource {
  UINT typeId;
  const char* typeName;
  UINT id;
  const char* name;
  LANGID language;  // 0 for language-neutral
  const void* data;
  DWORD size;
};

struct TqResourceTable {
  const TqStringResource* strings;
  size_t stringCount;
  const TqBinaryResource* resources;
  size_t resourceCount;
};

// The export through which a module gives its table:
//   extern "C" const TqResourceTable* TqGetResourceTable();
#define TQ_RESOURCE_TABLE_EXPORT "TqGetResourceTable"
typedef const TqResourceTable* (*TqGetResourceTableFn)();

// Defines that export for `table` (a TqResourceTable with static storage).
#define TQ_EXPORT_RESOURCE_TABLE(table)                                                           \
  extern "C" __attribute__((visibility("default"))) const TqResourceTable* TqGetResourceTable() { \
    return &(table);                                                                              \
  }

typedef INT_PTR (*FARPROC)();

// The module that contains `address`; null when it lies in no module.
HINSTANCE TqModuleFromAddress(const void* address);
// The module of the code that calls it (each module compiles its own copy).
static inline HINSTANCE TqThisModule() { return TqModuleFromAddress((const void*)&TqThisModule); }

// Gives `module` the resource table `table` (null removes it; the module's
// export is then used again). The table must outlive the registration.
void TqRegisterResourceTable(HINSTANCE module, const TqResourceTable* table);
// The table of `module`: the registered one, else its export; null if none.
const TqResourceTable* TqGetModuleResourceTable(HINSTANCE module);

// The folder of the module's file with a trailing '/'; empty when unknown.
CString TqGetModuleFolder(HINSTANCE module);

// Win32 module functions over the dynamic loader.
HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
// Only symbols defined in `module` itself, not in the libraries it uses.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// The full path of the module's file (the executable's for null). Returns the
// length copied; a path that does not fit is truncated, terminated, and
// `size` is returned.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
// The module already loaded under that file name (null: the executable).
HMODULE GetModuleHandleA(LPCSTR moduleName);
// The text of the last failed LoadLibraryA of this thread.
const char* TqGetLastLoadError();

// Win32 resource functions. A name or type is a string or MAKEINTRESOURCE(id).
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
// Copies string resource `id` (truncated to `bufferMax` bytes with the NUL);
// returns its length, 0 when the module has no such string.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax);

typedef BOOL (*ENUMRESLANGPROCA)(HMODULE module, LPCSTR type, LPCSTR name, WORD language, LONG_PTR param);
// Calls `proc` for each language of the resource, in table order, until it
// returns FALSE. FALSE when the module has no such resource.
BOOL EnumResourceLanguagesA(HMODULE module, LPCSTR type, LPCSTR name, ENUMRESLANGPROCA proc, LONG_PTR param);

// The current resource handle; the executable until one is set.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
HINSTANCE AfxGetInstanceHandle();
// The first module holding the resource: the current resource handle, then
// the CDynLinkLibrary chain, then the executable; the current resource handle
// when none has it.
HINSTANCE AfxFindResourceHandle(LPCSTR name, LPCSTR type);
// The same search for string resource `id`; null when no module has it.
HINSTANCE AfxFindStringResourceHandle(UINT id);

// Makes a module the current resource handle for the lifetime of the object.
class CTqResourceHandleScope {
 public:
  explicit CTqResourceHandleScope(HINSTANCE module) : m_previous(AfxGetResourceHandle()) {
    AfxSetResourceHandle(module);
  }
  ~CTqResourceHandleScope() { AfxSetResourceHandle(m_previous); }
  CTqResourceHandleScope(const CTqResourceHandleScope&) = delete;
  CTqResourceHandleScope& operator=(const CTqResourceHandleScope&) = delete;

 private:
  HINSTANCE m_previous;
};

// Extension libraries: a library records its module at load time and joins
// the resource search through a CDynLinkLibrary.
struct AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
  CRuntimeClass* pFirstSharedClass;
  void* pFirstSharedFactory;
};

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
// Deletes the CDynLinkLibrary objects of the module (all of them when `all`).
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

class CDynLinkLibrary : public CObject {
  DECLARE_DYNAMIC(CDynLinkLibrary)
 public:
  // Joins the chain; the chain owns the object until AfxTermExtensionModule.
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system = FALSE);
  CDynLinkLibrary(HINSTANCE module, HINSTANCE resource);
  ~CDynLinkLibrary() override;

  HMODULE m_hModule;
  HMODULE m_hResource;
  BOOL m_bSystem;
};
