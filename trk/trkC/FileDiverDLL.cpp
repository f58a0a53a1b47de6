/*
 * Loads a plug-in library, resolves its entry points and calls the plug-in through them. While
 * nothing is loaded, the pointers lead to the _GetNull functions, so they are never null. The
 * handle, the loaded flag and the pointers change together on load, unload and copy. Each loaded
 * object owns one reference to the library, which UnLoadDriver gives back, also from the
 * destructor.
 */
#include "trk/trkC/FileDiverDLL.h"

#include "platform/core/Resources.h"
#include "trk/trkBase/trkException.h"

namespace TRK {

namespace {
// An exported function as the type it was made with.
template <typename F>
F EntryPoint(FARPROC entry) {
  // void (*)() serves as the generic function type that GCC and Clang convert without a mismatch
  // warning. The result may only be called if F is the function's real type.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(entry));
}
}  // namespace

void* FileDiverDLL::_GetNullDriver() { return nullptr; }
double FileDiverDLL::_GetNullVersion() { return 0.0; }
const char* FileDiverDLL::_GetNullDescription() { return "no driver dll loaded"; }
int FileDiverDLL::_GetNullDriverID() { return 0; }

void FileDiverDLL::_SetNullEntryPoints() {
  m_GetDriver = &_GetNullDriver;
  m_GetTRKBaseVersion = &_GetNullVersion;
  m_GetTRKCoreVersion = &_GetNullVersion;
  m_GetDriverVersion = &_GetNullVersion;
  m_GetDriverDescription = &_GetNullDescription;
  m_GetDriverID = &_GetNullDriverID;
}

FileDiverDLL::FileDiverDLL() : m_LibraryName("nulldrv"), m_hModule(nullptr), m_Loaded(false) {
  _SetNullEntryPoints();
}

FileDiverDLL::FileDiverDLL(const FileDiverDLL& other) : m_hModule(nullptr), m_Loaded(false) {
  // The assignment below starts with UnLoadDriver, which reads the handle and the flag, so the
  // object must already be in its empty state.
  _SetNullEntryPoints();
  *this = other;
}

FileDiverDLL& FileDiverDLL::operator=(const FileDiverDLL& other) {
  if (this == &other) return *this;
  // If both objects hold the same library, the reference held by other keeps it in memory here.
  UnLoadDriver();
  m_LibraryName = other.m_LibraryName;
  m_hModule = other.m_hModule;
  m_GetDriver = other.m_GetDriver;
  m_Loaded = other.m_Loaded;
  m_GetTRKBaseVersion = other.m_GetTRKBaseVersion;
  m_GetTRKCoreVersion = other.m_GetTRKCoreVersion;
  m_GetDriverVersion = other.m_GetDriverVersion;
  m_GetDriverDescription = other.m_GetDriverDescription;
  m_GetDriverID = other.m_GetDriverID;
  // Each holder frees the library once, so a copy takes a reference of its own
  // (the same handle comes back).
  if (m_Loaded && m_hModule && !LoadLibraryA(m_LibraryName.c_str())) {
    // Without a reference of its own the copy must count as unloaded, or its destructor would free
    // the one that belongs to other.
    m_hModule = nullptr;
    m_Loaded = false;
    _SetNullEntryPoints();
  }
  return *this;
}

FileDiverDLL::~FileDiverDLL() { UnLoadDriver(); }

bool FileDiverDLL::LoadDriver(const std::string& path) {
  static constexpr const char* kFunction = "TRK::FileDiverDLL::LoadDriver";
  // The old library goes before the new one is tried, so a failed load leaves the object empty,
  // not with its former driver.
  if (m_Loaded) UnLoadDriver();
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return false;
  struct SEntry {
    const char* name;
    const char* message;
  };
  static constexpr SEntry kEntries[] = {
      {"GetDriver", "entrypoint GetDriver function not found!"},
      {"GetTRKBaseVersion", "entrypoint GetTRKBaseVersion function not found!"},
      {"GetTRKCoreVersion", "entrypoint GetTRKCoreVersion function not found!"},
      {"GetDriverVersion", "entrypoint GetDriverVersion function not found!"},
      {"GetDriverDescription", "entrypoint GetDriverDescription function not found!"},
      {"GetDriverID", "entrypoint GetDriverID function not found!"}};
  // entries[i] belongs to kEntries[i], and the assignments below pick by position, so the order of
  // the table must match them.
  FARPROC entries[6] = {};
  for (size_t i = 0; i < 6; ++i) {
    entries[i] = GetProcAddress(module, kEntries[i].name);
    if (!entries[i]) {
      // No member has been set yet, so after the throw the object is simply unloaded and the
      // module's reference is returned.
      FreeLibrary(module);
      throw trkException(kEntries[i].message, __FILE_NAME__, __LINE__, kFunction);
    }
  }
  m_LibraryName = path;
  m_hModule = module;
  m_GetDriver = EntryPoint<GetDriverFunc>(entries[0]);
  m_GetTRKBaseVersion = EntryPoint<GetVersionFunc>(entries[1]);
  m_GetTRKCoreVersion = EntryPoint<GetVersionFunc>(entries[2]);
  m_GetDriverVersion = EntryPoint<GetVersionFunc>(entries[3]);
  m_GetDriverDescription = EntryPoint<GetDescriptionFunc>(entries[4]);
  m_GetDriverID = EntryPoint<GetDriverIDFunc>(entries[5]);
  m_Loaded = true;
  return true;
}

void FileDiverDLL::UnLoadDriver() {
  if (m_hModule && m_Loaded) {
    FreeLibrary(m_hModule);
    // The old addresses point into the freed library and must not be called again. With handle and
    // flag cleared too, a second call does nothing.
    _SetNullEntryPoints();
    m_hModule = nullptr;
    m_Loaded = false;
  }
}

void* FileDiverDLL::GetDriver() {
  if (!m_Loaded)
    throw trkException("no file driver loaded!", __FILE_NAME__, __LINE__, "TRK::FileDiverDLL::GetDriver");
  return m_GetDriver();
}

}  // namespace TRK
