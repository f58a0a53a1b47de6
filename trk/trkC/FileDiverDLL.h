// One loaded driver plug-in library and its six entry points.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

namespace TRK {

class FileDiverDLL {
 public:
  typedef void* (*GetDriverFunc)();
  typedef double (*GetVersionFunc)();
  typedef const char* (*GetDescriptionFunc)();
  typedef int (*GetDriverIDFunc)();

  FileDiverDLL();
  // Copies share the library handle; only the holder kept in the plug-in
  // list unloads it.
  FileDiverDLL(const FileDiverDLL& other);
  FileDiverDLL& operator=(const FileDiverDLL& other);
  virtual ~FileDiverDLL();

  // Loads exactly the file named by path; false when it does not load.
  // Throws when an entry point is missing.
  bool LoadDriver(const std::string& path);
  void UnLoadDriver();
  // A new driver made by the plug-in; throws "no file driver loaded!".
  void* GetDriver();
  int GetDriverID() const { return m_GetDriverID(); }
  bool IsLoaded() const { return m_Loaded; }
  const std::string& GetLibraryName() const { return m_LibraryName; }

 private:
  static void* _GetNullDriver();
  static double _GetNullVersion();
  static const char* _GetNullDescription();
  static int _GetNullDriverID();
  void _SetNullEntryPoints();

  std::string m_LibraryName;
  HMODULE m_hModule;
  GetDriverFunc m_GetDriver;
  bool m_Loaded;
  GetVersionFunc m_GetTRKBaseVersion;
  GetVersionFunc m_GetTRKCoreVersion;
  GetVersionFunc m_GetDriverVersion;
  GetDescriptionFunc m_GetDriverDescription;
  GetDriverIDFunc m_GetDriverID;
};

// Loads the plug-ins named in "trk.cfg" of the install root's bin/x64 folder.
void InitFileFormatPlugins();

}  // namespace TRK
