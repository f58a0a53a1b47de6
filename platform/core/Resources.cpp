/*
 * Gives loaded ELF modules the Windows calls for libraries and resources, using the dynamic loader
 * underneath. A module handle is the module's load address, and GetTable maps it to a resource
 * table that was either registered or returned by a function the module exports. Finding and
 * loading resources and strings then reads these static tables directly, without copies of the
 * binary data. One mutex guards the module map, the chain of CDynLinkLibrary objects and the
 * current resource handle; it is not recursive, so code holding it must not call helpers that lock
 * it again.
 */
#include "platform/core/Resources.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CObject)

namespace {

struct Module {
  const TqResourceTable* registered = nullptr;
  const TqResourceTable* exported = nullptr;
  // Tells "looked and found no export" from "not looked yet", so a module without a table is
  // searched just once.
  bool exportLooked = false;
  void* dlHandle = nullptr;  // from LoadLibraryA
  // LoadLibraryA calls not yet matched by FreeLibrary. However high it goes, dlHandle stands for
  // one loader reference.
  int loadCount = 0;
};

struct State {
  std::mutex mutex;
  std::map<HINSTANCE, Module> modules;
  std::vector<CDynLinkLibrary*> chain;  // most recent first, as MFC's list
  HINSTANCE resourceHandle = nullptr;
  // Needed because a null handle may be set on purpose: AfxGetResourceHandle then returns null
  // instead of the executable.
  bool resourceHandleSet = false;
};

State& GetState() {
  // Built at first use, so static constructors that register tables or libraries can run before
  // this file's own initialisers.
  static State* state = new State;  // never destroyed: used by unload-time code
  return *state;
}

// Per thread, like dlerror. A successful load does not clear it.
thread_local std::string t_lastLoadError;

HINSTANCE BaseOfDlHandle(void* handle) {
  struct link_map* map = nullptr;
  if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  // l_ld points at the module's dynamic section, which lies inside the module, so the result
  // equals the handle that any other address in it gives. l_addr would not do: it is 0 for an
  // executable linked at a fixed address.
  return TqModuleFromAddress(map->l_ld);
}

HINSTANCE MainModule() {
  static HINSTANCE main = [] {
    void* self = dlopen(nullptr, RTLD_LAZY);
    HINSTANCE base = BaseOfDlHandle(self);
    if (self) dlclose(self);
    return base;
  }();
  return main;
}

// A loader handle for a loaded module without changing its load count for
// long: the caller closes it with dlclose.
void* OpenLoaded(HINSTANCE module) {
  if (module == MainModule()) return dlopen(nullptr, RTLD_LAZY);
  Dl_info info;
  // The base must equal the handle itself; an address from the middle of a library is not a module
  // handle and is refused.
  if (!dladdr((const void*)module, &info) || !info.dli_fname || info.dli_fbase != (void*)module)
    return nullptr;
  // RTLD_NOLOAD keeps this from loading anything, yet success still adds a reference, which the
  // caller's dlclose gives back.
  return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

// A symbol defined in `module` itself.
void* OwnSymbol(HINSTANCE module, const char* name) {
  void* handle = OpenLoaded(module);
  if (!handle) return nullptr;
  void* symbol = dlsym(handle, name);
  dlclose(handle);
  // dlsym also searches the libraries that the module depends on. Without this test a module with
  // no table of its own would be given the one of a dependency.
  if (symbol && TqModuleFromAddress(symbol) != module) symbol = nullptr;
  return symbol;
}

// The table of `module`. The export is looked up without holding the state
// lock: the loader takes its own lock, and a library's start-up code may call
// in here under it.
const TqResourceTable* GetTable(HINSTANCE module) {
  if (!module) return nullptr;
  State& state = GetState();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = state.modules.find(module);
    if (it != state.modules.end()) {
      // A registered table wins over an exported one, and then the export is not even called.
      if (it->second.registered) return it->second.registered;
      if (it->second.exportLooked) return it->second.exported;
    }
  }
  const TqResourceTable* exported = nullptr;
  if (auto fn = (TqGetResourceTableFn)OwnSymbol(module, TQ_RESOURCE_TABLE_EXPORT)) exported = fn();
  std::lock_guard<std::mutex> lock(state.mutex);
  // The lock was released in between, so the entry is fetched afresh and `registered` tested
  // again: a table registered meanwhile still wins. Two threads may both do the lookup; the later
  // one just stores its result again.
  Module& m = state.modules[module];
  m.exportLooked = true;
  m.exported = exported;
  return m.registered ? m.registered : m.exported;
}

// A resource name or type against a table entry's number or text; texts
// compare without regard to case, as Windows resource names do.
bool NameMatches(LPCSTR wanted, UINT id, const char* name) {
  if (!wanted) return false;
  // A number matches only entries without a text name, and a text only entries that have one.
  if (IS_INTRESOURCE(wanted)) return !name && id == (UINT)(ULONG_PTR)wanted;
  return name && strcasecmp(wanted, name) == 0;
}

bool EntryMatches(const TqBinaryResource& r, LPCSTR name, LPCSTR type) {
  return NameMatches(type, r.typeId, r.typeName) && NameMatches(name, r.id, r.name);
}

// The entry for name and type: the language-neutral one when there is one,
// else the first; with `language` given, only that language.
const TqBinaryResource* FindEntry(HMODULE module, LPCSTR name, LPCSTR type, int language) {
  const TqResourceTable* table = GetTable(module);
  if (!table || !table->resources) return nullptr;
  const TqBinaryResource* first = nullptr;
  for (size_t i = 0; i < table->resourceCount; ++i) {
    const TqBinaryResource& r = table->resources[i];
    if (!EntryMatches(r, name, type)) continue;
    // A negative language means any. For entries in languages 7, 0 and 9 the second is returned at
    // once; with only 7 and 9 it is the first in table order.
    if (language >= 0) {
      if (r.language == language) return &r;
      continue;
    }
    if (r.language == 0) return &r;
    if (!first) first = &r;
  }
  return first;
}

const TqStringResource* FindString(HINSTANCE module, UINT id) {
  const TqResourceTable* table = GetTable(module);
  if (!table || !table->strings) return nullptr;
  for (size_t i = 0; i < table->stringCount; ++i) {
    // Entries without text count as missing, so callers may use the text unchecked.
    if (table->strings[i].id == id && table->strings[i].text) return &table->strings[i];
  }
  return nullptr;
}

// The current resource handle, then the chain, then the executable.
std::vector<HINSTANCE> SearchOrder() {
  State& state = GetState();
  std::vector<HINSTANCE> order;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    order.push_back(state.resourceHandleSet ? state.resourceHandle : nullptr);
    // Only the handles are copied under the lock. The search itself runs later, since GetTable
    // takes the same mutex.
    for (CDynLinkLibrary* lib : state.chain) order.push_back(lib->m_hResource);
  }
  // Done after unlocking, because MainModule calls into the loader. The executable may appear
  // twice in the list, which merely repeats a failed search.
  if (!order[0]) order[0] = MainModule();
  order.push_back(MainModule());
  return order;
}

}  // namespace

HINSTANCE TqModuleFromAddress(const void* address) {
  Dl_info info;
  if (!address || !dladdr(address, &info) || !info.dli_fbase) return nullptr;
  return (HINSTANCE)info.dli_fbase;
}

void TqRegisterResourceTable(HINSTANCE module, const TqResourceTable* table) {
  if (!module) return;
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // A null table takes the registration back, and GetTable falls back to the export.
  state.modules[module].registered = table;
}

const TqResourceTable* TqGetModuleResourceTable(HINSTANCE module) { return GetTable(module); }

CString TqGetModuleFolder(HINSTANCE module) {
  char path[PATH_MAX];
  if (GetModuleFileNameA(module, path, sizeof path) == 0) return CString();
  CString folder(path);
  // Keeps the trailing '/'. Without any slash ReverseFind gives -1, and the result is an empty
  // string.
  return folder.Left(folder.ReverseFind('/') + 1);
}

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (!fileName || !*fileName) {
    t_lastLoadError = "no library name";
    return nullptr;
  }
  // Runs before the lock is taken, because the library's constructors may register tables or join
  // the chain. RTLD_NOW makes an unresolved symbol fail here and not at a later call.
  void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    t_lastLoadError = error ? error : "cannot load library";
    return nullptr;
  }
  HINSTANCE module = BaseOfDlHandle(handle);
  if (!module) {
    dlclose(handle);
    t_lastLoadError = "cannot find the library's load address";
    return nullptr;
  }
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  Module& m = state.modules[module];
  if (m.loadCount > 0) {
    // The reference kept in dlHandle still holds the library, so this cannot unload it while the
    // mutex is held.
    dlclose(handle);  // the loader returns the same handle; one reference is kept per module
  } else {
    m.dlHandle = handle;
  }
  ++m.loadCount;
  return module;
}

BOOL FreeLibrary(HMODULE module) {
  void* handle = nullptr;
  {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = state.modules.find(module);
    // Modules not loaded through LoadLibraryA, such as the executable, may have an entry because
    // of their table, but their count is 0 and they are refused.
    if (it == state.modules.end() || it->second.loadCount == 0) return FALSE;
    if (--it->second.loadCount > 0) return TRUE;
    handle = it->second.dlHandle;
    // The address may later belong to another library: forget what was found.
    state.modules.erase(it);
  }
  // Called after the lock is released: unloading runs the library's destructors, which may take
  // the same mutex to leave the chain.
  return dlclose(handle) == 0 ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!module || !procName || IS_INTRESOURCE(procName)) return nullptr;  // no ordinals here
  return (FARPROC)OwnSymbol(module, procName);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (!fileName || size == 0) return 0;
  std::string path;
  if (!module || module == MainModule()) {
    char buffer[PATH_MAX];
    // readlink adds no NUL, so the path is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return 0;
    path.assign(buffer, (size_t)n);
  } else {
    Dl_info info;
    if (!dladdr((const void*)module, &info) || info.dli_fbase != (void*)module || !info.dli_fname) return 0;
    // The path as the loader found it; relative to the working folder when
    // the library was loaded by a relative path.
    path = info.dli_fname;
    char cwd[PATH_MAX];
    if (path[0] != '/' && getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
  }
  // The NUL needs room too: a path of 10 characters with size 10 is cut to 9 and returns 10, while
  // size 11 takes it whole and also returns 10.
  if (path.size() >= size) {
    memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    return size;
  }
  memcpy(fileName, path.c_str(), path.size() + 1);
  return (DWORD)path.size();
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (!moduleName) return MainModule();
  void* handle = dlopen(moduleName, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return nullptr;
  HINSTANCE module = BaseOfDlHandle(handle);
  // Drops the reference taken for the lookup, so the returned handle does not keep the module
  // loaded.
  dlclose(handle);
  return module;
}

const char* TqGetLastLoadError() { return t_lastLoadError.c_str(); }

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  // The resource handle is the address of the table entry itself, so nothing has to be freed, and
  // it lasts only as long as the table.
  return (HRSRC)FindEntry(module, name, type, -1);
}

HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  // Type comes before name in this call, the reverse of FindResourceA, so the two are swapped here
  // for FindEntry.
  return (HRSRC)FindEntry(module, name, type, language);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) return nullptr;
  return (HGLOBAL)((const TqBinaryResource*)resource)->data;
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource ? ((const TqBinaryResource*)resource)->size : 0;
}

// Nothing was allocated, and FALSE is the Windows answer for success in this call.
BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax) {
  const TqStringResource* s = FindString(module, id);
  if (!buffer || bufferMax <= 0) return 0;
  buffer[0] = '\0';
  if (!s) return 0;
  // Leaves room for the NUL: "Hello" with bufferMax 4 is stored as "Hel" and returns 3.
  size_t n = std::min(strlen(s->text), (size_t)bufferMax - 1);
  memcpy(buffer, s->text, n);
  buffer[n] = '\0';
  return (int)n;
}

BOOL EnumResourceLanguagesA(HMODULE module, LPCSTR type, LPCSTR name, ENUMRESLANGPROCA proc, LONG_PTR param) {
  std::vector<WORD> languages;
  const TqResourceTable* table = GetTable(module);
  if (table && table->resources) {
    for (size_t i = 0; i < table->resourceCount; ++i) {
      if (EntryMatches(table->resources[i], name, type)) languages.push_back(table->resources[i].language);
    }
  }
  // The result tells whether a match exists, not whether the callback saw all of them: a callback
  // that stops early, or a null one, still gives TRUE.
  if (languages.empty()) return FALSE;
  for (WORD language : languages) {
    if (!proc || !proc(module, type, name, language, param)) break;
  }
  return TRUE;
}

HINSTANCE AfxGetResourceHandle() {
  State& state = GetState();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.resourceHandleSet) return state.resourceHandle;
  }
  return MainModule();
}

void AfxSetResourceHandle(HINSTANCE module) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.resourceHandle = module;
  state.resourceHandleSet = true;
}

HINSTANCE AfxGetInstanceHandle() { return MainModule(); }

HINSTANCE AfxFindResourceHandle(LPCSTR name, LPCSTR type) {
  for (HINSTANCE module : SearchOrder()) {
    if (module && FindResourceA(module, name, type)) return module;
  }
  // Without a match the current handle is returned, so the caller's own lookup there fails in the
  // usual way. The string version below returns null instead, which LoadString turns into an empty
  // string.
  return AfxGetResourceHandle();
}

HINSTANCE AfxFindStringResourceHandle(UINT id) {
  for (HINSTANCE module : SearchOrder()) {
    if (module && FindString(module, id)) return module;
  }
  return nullptr;
}

BOOL CString::LoadString(UINT id) { return LoadString(AfxFindStringResourceHandle(id), id); }

BOOL CString::LoadString(HINSTANCE module, UINT id) {
  const TqStringResource* s = module ? FindString(module, id) : nullptr;
  if (!s) {
    // A failed load clears the string, so no earlier text is left to be taken for the resource.
    Empty();
    return FALSE;
  }
  *this = s->text;
  return TRUE;
}

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module) {
  // A second call changes nothing, even with another module, until AfxTermExtensionModule resets
  // the flag.
  if (state.bInitialized) return TRUE;
  state.bInitialized = TRUE;
  state.hModule = module;
  state.hResource = module;
  state.pFirstSharedClass = nullptr;
  state.pFirstSharedFactory = nullptr;
  return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all) {
  if (!state.bInitialized) return;
  std::vector<CDynLinkLibrary*> doomed;
  {
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (CDynLinkLibrary* lib : s.chain) {
      // Collected first and deleted after unlocking, because the destructor locks the same mutex
      // and erases from the chain being walked. The delete also means that objects in the chain at
      // this point must come from new.
      if (all || lib->m_hModule == state.hModule) doomed.push_back(lib);
    }
  }
  for (CDynLinkLibrary* lib : doomed) delete lib;  // each leaves the chain in its destructor
  state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system)
    : CDynLinkLibrary(state.hModule, state.hResource) {
  m_bSystem = system;
}

CDynLinkLibrary::CDynLinkLibrary(HINSTANCE module, HINSTANCE resource)
    : m_hModule(module), m_hResource(resource), m_bSystem(FALSE) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Put in front, so SearchOrder asks the newest library first and its resources hide equal ones
  // in older libraries.
  state.chain.insert(state.chain.begin(), this);
}

CDynLinkLibrary::~CDynLinkLibrary() {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.chain.erase(std::remove(state.chain.begin(), state.chain.end(), this), state.chain.end());
}
