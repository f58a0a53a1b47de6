// The C interface: errors, version, library start-up, plug-ins, files and merging.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/core/TqFileReplacement.h"
#include "suite/Norhavenfl/NorhavenConfigFiles.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkC/FileDiverDLL.h"
#include "trk/trkC/FileDriverFactory.h"
#include "trk/trkC/trkC.h"
#include "trk/trkFileDriver/FileWriterLock.h"
// Implements the library-wide and file-level half of the C interface on top of the format registry
// in CFileDriverFactory. Loading the library runs trkInit, which registers the built-in formats
// and then the plug-ins listed in trk.cfg; trkFinalise undoes the plug-ins at unload. Creating or
// opening a file clones a registered prototype, and the clone becomes a handle that later calls
// check with IsDriver until trkReleaseFile deletes it. Exceptions end at TRK_CATCH as error codes,
// while TRK_FAIL records a code with its place, success included. The base must be defined before
// trkCInternal.h, which otherwise sets it to 0.
#define TRK_LOCATION_BASE 10000
#include "trk/trkC/trkCInternal.h"

#if defined(TRK_HAVE_FILEDRIVERDB) && __has_include("trk/trkFileDriverDB/FileDriverSQLite.h")
#include "trk/trkFileDriverDB/FileDriverSQLite.h"
// Set only when the build asks for the driver and its header can be found; trkInit tests this
// macro, so a missing header drops the format instead of breaking the build.
#define TRK_REGISTER_FILEDRIVERDB 1
#endif
#if defined(TRK_HAVE_FILEDRIVERXML) && __has_include("trk/trkFileDriverXML/FileDriverXML.h")
#include "trk/trkFileDriverXML/FileDriverXML.h"
#define TRK_REGISTER_FILEDRIVERXML 1
#endif
// The export drivers (formats 3 and 10-15).
#ifdef TRK_HAVE_trkFileDriverKMLPart
#include "trk/trkFileDriverKML/FileDriverKML.h"
#endif
#ifdef TRK_HAVE_trkFileDriverTXTPart
#include "trk/trkFileDriverTXT/FileDriverTXT.h"
#endif
#ifdef TRK_HAVE_trkFileDriverPCountPart
#include "trk/trkFileDriverPCount/FileDriverPCount.h"
#endif
#ifdef TRK_HAVE_trkFileDriverInfoHeaderPart
#include "trk/trkFileDriverInfoHeader/FileDriverInfoHeader.h"
#endif
#ifdef TRK_HAVE_trkFileDriverGrd0Part
#include "trk/trkFileDriverGrd0/FileDriverGrd0A.h"
#endif
#ifdef TRK_HAVE_trkFileDriverStatisticsPart
#include "trk/trkFileDriverStatistics/FileDriverStatistics.h"
#endif

using namespace TRK;
using namespace TRK::capi;

namespace {

// One loaded plug-in and the prototype it registered (null when refused).
struct SPlugin {
  // Owned by the list: trkFinalise unloads and deletes it.
  FileDiverDLL* holder;
  int id;
  // Kept to recognise the prototype by its address in trkFinalise; once registered, the registry
  // holds it under id.
  IFileDriver* prototype;
};
// The vector is allocated once and never destroyed, so it still exists when TrkUnload runs at
// process exit, whatever order the static objects are destroyed in.
std::vector<SPlugin>& Plugins() {
  static auto* plugins = new std::vector<SPlugin>;
  return *plugins;
}

// stat follows symbolic links, so a link to a regular file passes; a folder, a device or a missing
// path does not.
bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Loads one plug-in library; 1 registered, 0 refused, -1 not loaded. Throws
// when an entry point is missing.
int LoadPlugin(const std::string& path, bool replace) {
  // Until the push_back below takes it over, the unique_ptr deletes the holder on a failed load or
  // when an entry point throws.
  auto holder = std::make_unique<FileDiverDLL>();
  if (!holder->LoadDriver(path)) return -1;
  IFileDriver* driver = static_cast<IFileDriver*>(holder->GetDriver());
  // The plug-in is registered under the id its library reports, and trkFinalise looks it up again
  // under that same id.
  const int id = holder->GetDriverID();
  bool registered = false;
  if (driver) {
    registered = CFileDriverFactory::GetInstance().RegisterFormat(id, driver, replace);
    // A refused prototype is the plug-in's code: delete it while the library is loaded.
    if (!registered) delete driver;
  }
  // A refused plug-in is listed too, with a null prototype, so that trkFinalise still unloads its
  // library.
  Plugins().push_back(SPlugin{holder.release(), id, registered ? driver : nullptr});
  return registered ? 1 : 0;
}

struct SErrorText {
  int code;
  const char* text;
};
// The first entry doubles as the answer for codes not in the table, so it must stay first; the
// order of the others does not matter.
constexpr SErrorText kErrors[] = {{-1, "error code not initalised "},
                                  {100, "undefined condition"},
                                  {0, "no error"},
                                  {1, "buffer len too small"},
                                  {2, "track count exceeded"},
                                  {3, "invalid track"},
                                  {4, "functionality not avaliable"},
                                  {5, "file already in use"},
                                  {6, "no track data in file"},
                                  {7, "unkown track format"},
                                  {8, "invalid trk file driver"},
                                  {9, "feature or functionality not supported"},
                                  {10, "invalid class"},
                                  {11, "invalid variable"},
                                  {12, "invalid driver specific option"}};

struct SDetailText {
  unsigned id;
  const char* text;
};
// As in kErrors, the first entry is the fallback and must stay first.
constexpr SDetailText kDetails[] = {{0x40200001, "trk library version"},
                                    {0x20000000, "trk file property"},
                                    {0x10000000, "trk track property"},
                                    {0x08000000, "trk class property"},
                                    {0x04000000, "trk variable property"},
                                    {0x20000001, "File format ID"},
                                    {0x20000002, "Max supported number of tracks per file"},
                                    {0x20000003, "Number of tracks in file"},
                                    {0x20000004, "File format description"},
                                    {0x20000005, "Default file extension"},
                                    {0x20000006, "Format write enabled"},
                                    {0x20000007, "Format read enabled"},
                                    {0x20000008, "Format specific merge avaliable"},
                                    {0x20000009, "Primary engine support"},
                                    {0x2020000A, "Type of file format"},
                                    {0x20C0000B, "File format text ID"},
                                    {0x10C00001, "Particle Engine Name"},
                                    {0x10000002, "Timestep Specification"},
                                    {0x10080003, "Fixed Timestep"},
                                    {0x10080004, "Variable Timestep"},
                                    {0x10200005, "Timestep Unit"},
                                    {0x10200006, "Timestep Size"},
                                    {0x10200007, "Timestep Count"},
                                    {0x10040008, "Startdate/time"},
                                    {0x10C0000A, "Projection"},
                                    {0x08C00001, "Particle class Name"},
                                    {0x08C00002, "Particle class description"},
                                    {0x04000001, "Data Type"},
                                    {0x04080002, "Double"},
                                    {0x04080003, "Float"},
                                    {0x04080004, "Integer"},
                                    {0x04100005, "Delete value"},
                                    {0x04200007, "QTY item"},
                                    {0x04200008, "QTY unit"},
                                    {0x04080009, "QTY Converison"},
                                    {0x0408000B, "base unit conversion"},
                                    {0x0408000C, "user unit conversion"},
                                    {0x0408000A, "no unit conversion"},
                                    {0x04C0000D, "Code"},
                                    {0x04C0000E, "Description"}};

// The properties whose value is text. For these the callers check the size of the caller's buffer
// before GetFileDetail gets to write into it.
bool IsTextFileProperty(int id) { return id == 0x20000004 || id == 0x20000005 || id == 0x20C0000B; }

// A fresh clone of a registered format, deleted when it goes out of scope.
std::unique_ptr<IFileDriver> CloneOf(int formatId) {
  // Stays null when the format is not registered. The callers use the result without a null check,
  // so they must ask IsValidFormat first.
  IFileDriver* driver = nullptr;
  CFileDriverFactory::GetInstance().CloneFormat(formatId, driver);
  return std::unique_ptr<IFileDriver>(driver);
}

}  // namespace

namespace TRK {

// Reads trk.cfg line by line and loads each plug-in it names. Without the list there are no
// plug-ins and no message.
void InitFileFormatPlugins() {
  CFileDriverFactory::GetInstance();
  char root[260] = {};
  CNorhavenConfigFiles::GetInstallRoot(1, root, sizeof root);
  // The root is joined without a separator, so it has to end in a slash itself.
  const std::string folder = std::string(root) + "bin/x64/";
  std::ifstream list(folder + "trk.cfg", std::ios::binary);
  if (!list) return;
  std::string line;
  while (std::getline(list, line)) {
    // Only a # in the first column makes a comment. An empty line goes on: its path is the bare
    // folder, which is not a regular file, so it is reported as refused.
    if (!line.empty() && line[0] == '#') continue;
    // A plug-in is loaded from exactly the file named, never through the
    // library search path, and never from outside the list's folder tree.
    const std::string path = !line.empty() && line[0] == '/' ? line : folder + line;
    // Two dots in a row refuse the line wherever they stand, even inside a file name such as
    // a..b.so.
    if (line.find("..") != std::string::npos || !IsRegularFile(path)) {
      std::fprintf(stderr, "trk.cfg: refused plug-in line \"%s\"\n", line.c_str());
      continue;
    }
    // A plug-in that throws a std::exception is reported and the next line is tried; anything else
    // thrown leaves the loop and ends in trkInit. The results 0 and -1 of LoadPlugin pass without
    // a message.
    try {
      LoadPlugin(path, true);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "trk.cfg: %s\n", e.what());
    }
  }
}

}  // namespace TRK

extern "C" {

int trkGetLastError(void) { return LastError(); }
int trkGetLastErrorLocation(void) { return LastErrorLocation(); }

// Copies the text of a code into the buffer *text of size bytes. Code 5 gives "file already in
// use"; code 77 is not in the table, so it gives the first entry's text and the answer -1.
int trkGetErrorMessage(int code, int size, char** text) {
  TRK_TRY
  const SErrorText* entry = &kErrors[0];
  for (const SErrorText& e : kErrors)
    if (e.code == code && code != -1) entry = &e;
  if (!text || CopySized(*text, size, entry->text) != 0) TRK_FAIL(trkBUFFER_TOO_SMALL);
  // Returns without SetError, so the recorded last error stays as it was.
  if (entry->code == -1) return -1;
  // Success overwrites the last error, so a host must fetch trkGetLastError and
  // trkGetLastErrorLocation before it asks for the text.
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetDetailDescription(int id, int size, char** text) {
  TRK_TRY
  const SDetailText* entry = &kDetails[0];
  // Starts at 1 because entry 0 is already the preset. An id not in the table therefore gets the
  // text of entry 0 and still answers trkOK, unlike an unknown code in trkGetErrorMessage.
  for (size_t i = 1; i < sizeof kDetails / sizeof kDetails[0]; ++i)
    if (kDetails[i].id == static_cast<unsigned>(id)) entry = &kDetails[i];
  if (!text || CopySized(*text, size, entry->text) != 0) TRK_FAIL(trkBUFFER_TOO_SMALL);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

// Builds the version as major plus revision / 1000. With the texts below, the branch is not of the
// form Rel followed by a number, so the year counts: 2024 + 100 = 2124. Revision 14 adds 0.014,
// and the answer is 2124.014.
double trkVersion(void) {
  const char* branch = "$Branch: main$";
  const char* revision = "$Revision: 14$";
  const char* date = "Nov 13 2024";
  double major = 0.0;
  int n = 0;
  // Four characters and the closing zero, matching the %4s that fills it.
  char month[5] = {};
  int day = 0;
  int year = 0;
  if (std::sscanf(branch, "$Branch: Rel%d", &n) == 1)
    major = n;
  else if (std::sscanf(date, "%4s %d %d", month, &day, &year) == 3)
    major = year + 100;
  double minor = 0.001;
  if (std::sscanf(revision, "$Revision: %d", &n) == 1) minor = n / 1000.0;
  return major + minor;
}

// Runs from the library's load function, where an exception has no caller to handle it; a failure
// therefore ends the registration silently and keeps the formats registered so far.
void trkInit(void) {
  try {
    CFileDriverFactory& factory = CFileDriverFactory::GetInstance();
    // Registers without replacing: if the id is already taken, the earlier driver stays and the
    // new one, which the registry did not take, is deleted here.
    [[maybe_unused]] auto add = [&factory](IFileDriver* driver) {
      if (!factory.RegisterFormat(driver->GetFormatID(), driver, false)) delete driver;
    };
    // The built-in formats that are part of this build, in the order of their
    // ids (0-3, then 10-15).
#ifdef TRK_REGISTER_FILEDRIVERXML
    add(new CFileDriverXML_uncompressed());
    add(new CFileDriverXML_compressed());
#endif
#ifdef TRK_REGISTER_FILEDRIVERDB
    add(new CFileDriverSQLite());
#endif
#ifdef TRK_HAVE_trkFileDriverKMLPart
    add(new CFileDriverKML());
#endif
#ifdef TRK_HAVE_trkFileDriverTXTPart
    add(new CFileDriverTXT());
#endif
#ifdef TRK_HAVE_trkFileDriverPCountPart
    add(new TRK::CFileDriverPCountTxt());
    add(new TRK::CFilerDriverPCountGrd0());
#endif
#ifdef TRK_HAVE_trkFileDriverInfoHeaderPart
    add(new TRK::CFileDriverInfoHeader());
#endif
#ifdef TRK_HAVE_trkFileDriverGrd0Part
    add(new TRK::CFileDriverGrd0A());
#endif
#ifdef TRK_HAVE_trkFileDriverStatisticsPart
    add(new TRK::CFileDriverStatistics());
#endif
    // Comes after the built-in formats and registers with replace set, so that a plug-in can take
    // over the id of a built-in format.
    InitFileFormatPlugins();
  } catch (...) {
  }
}

// Drivers cloned from a plug-in's prototype run code of its library as well, so their handles must
// be released before this call.
void trkFinalise(void) {
  // A plug-in's prototype runs the plug-in's code: delete it before the library
  // goes. At process exit the registry may already be gone (with its prototypes).
  const bool registryAlive = CFileDriverFactory::_InstanceCount > 0;
  for (SPlugin& plugin : Plugins()) {
    const IFileDriver* current = nullptr;
    if (registryAlive && plugin.prototype) {
      CFileDriverFactory& factory = CFileDriverFactory::GetInstance();
      // A later plug-in may have replaced this one under the same id. Only the addresses are
      // compared, so the successor stays registered and a prototype already replaced is not
      // touched.
      if (factory.GetFormat(plugin.id, current) && current == plugin.prototype)
        factory.UnregisterFormat(plugin.id);
    }
    if (plugin.holder->IsLoaded()) plugin.holder->UnLoadDriver();
    delete plugin.holder;
  }
  // The emptied list makes a second call do nothing, which matters because a host may call this
  // before TrkUnload does.
  Plugins().clear();
}

// Answers the result of LoadPlugin, not an error code: 1 registered, 0 refused, -1 not loaded.
// These leave the last error unchanged; a thrown error is recorded and answers its code, 100 for a
// missing entry point.
int trkLibraryLoadFormat(int length, const char* path, int replace) {
  TRK_TRY
  if (!path) TRK_FAIL(trkUNDEFINED);
  CheckStringSize(path, length);
  // A name without a folder is taken from the current folder, not searched for.
  std::string name(path);
  // For example, a.so becomes ./a.so, while sub/a.so stays as given.
  if (name.find('/') == std::string::npos) name = "./" + name;
  const int result = LoadPlugin(name, replace != 0);
  return result;
  TRK_CATCH
}

// Knows one property, the number of registered formats, and writes it as an int to the place
// *value points to.
int trkLibraryGetDetail(int id, int, void** value) {
  TRK_TRY
  if (static_cast<unsigned>(id) != 0x40200002u || !value || !*value) TRK_FAIL(trkUNDEFINED);
  *static_cast<int*>(*value) = static_cast<int>(CFileDriverFactory::GetInstance().FormatCount());
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkLibraryGetFormatID(int position, int* id) {
  TRK_TRY
  int found = 0;
  // The sign is tested first because a negative position would turn into a huge one in the cast.
  if (position < 0 || !CFileDriverFactory::GetInstance().GetFormatID(static_cast<uint64_t>(position), found))
    TRK_FAIL(trkUNKNOWN_FORMAT);
  if (id) *id = found;
  TRK_FAIL(trkOK);
  TRK_CATCH
}

// Hands out a driver with no file opened. *driver must be null on entry, so that a handle still in
// use is not overwritten; the caller ends the new one with trkReleaseFile.
int trkLibraryGetDriver(int formatId, void** driver) {
  TRK_TRY
  if (!driver || *driver) TRK_FAIL(trkINVALID_DRIVER);
  IFileDriver* clone = nullptr;
  if (!CFileDriverFactory::GetInstance().CloneFormat(formatId, clone)) TRK_FAIL(trkUNKNOWN_FORMAT);
  // Without this entry IsDriver would refuse the handle in every later call.
  AddDriver(clone);
  *driver = clone;
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkLibraryGetFormatDetail(int formatId, int id, int length, void** value) {
  TRK_TRY
  const IFileDriver* prototype = nullptr;
  if (!CFileDriverFactory::GetInstance().GetFormat(formatId, prototype)) TRK_FAIL(trkUNKNOWN_FORMAT);
  // The properties are read from the registered prototype itself.
  auto* base = dynamic_cast<CFileDriver*>(const_cast<IFileDriver*>(prototype));
  if (!base) TRK_FAIL(trkUNDEFINED);
  // For text the caller's buffer must already hold exactly length characters: with length 20, for
  // instance, 20 blanks and a closing zero. Any other size throws and answers 100.
  if (IsTextFileProperty(id) && value) CheckStringSize(static_cast<const char*>(*value), length);
  TRK_FAIL(base->GetFileDetail(id, value, length));
  TRK_CATCH
}

int trkLibraryIsValidFormatID(int formatId, int* valid) {
  TRK_TRY
  if (valid) *valid = CFileDriverFactory::GetInstance().IsValidFormat(formatId) ? 1 : 0;
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkCreateFile(const char* name, int, int formatId, int, void** driver) {
  TRK_TRY
  if (!driver || *driver) TRK_FAIL(trkINVALID_DRIVER);
  // An unknown format answers -1 without recording an error, here as in trkOpenFile and the merge
  // calls.
  if (!CFileDriverFactory::GetInstance().IsValidFormat(formatId)) return -1;
  if (!name) TRK_FAIL(trkUNDEFINED);
  auto clone = CloneOf(formatId);
  auto* base = dynamic_cast<CFileDriver*>(clone.get());
  // A driver derived from CFileDriver may complete the name; any other gets it as given.
  const std::string full = base ? base->CompleteFileName(name) : std::string(name);
  // If this throws, the unique_ptr deletes the clone, and *driver stays null.
  clone->Create(full.c_str());
  // The clone is listed while the unique_ptr still owns it, so a failure here cannot leak it.
  AddDriver(clone.get());
  *driver = clone.release();
  TRK_FAIL(trkOK);
  TRK_CATCH
}

// Unlike trkCreateFile, which ignores the length it is given, this checks the name against length
// before anything else.
int trkOpenFile(const char* name, int length, int formatId, int mode, int, void** driver) {
  TRK_TRY
  CheckStringSize(name, length);
  if (!driver || *driver) TRK_FAIL(trkINVALID_DRIVER);
  if (!CFileDriverFactory::GetInstance().IsValidFormat(formatId)) return -1;
  auto clone = CloneOf(formatId);
  auto* base = dynamic_cast<CFileDriver*>(clone.get());
  const std::string full = base ? base->CompleteFileName(name) : std::string(name);
  clone->Open(full.c_str(), mode);
  AddDriver(clone.get());
  *driver = clone.release();
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkFlushFile(void* driver) {
  // The handle is looked up before it is cast, so a pointer that was released or never handed out
  // is refused without being used.
  if (!IsDriver(driver)) TRK_FAIL(trkINVALID_DRIVER);
  TRK_TRY
  static_cast<IFileDriver*>(driver)->Flush();
  TRK_FAIL(trkOK);
  TRK_CATCH
}

// Closes the file but keeps the handle, which still has to go through trkReleaseFile.
int trkCloseFile(void* driver) {
  if (!IsDriver(driver)) TRK_FAIL(trkINVALID_DRIVER);
  TRK_TRY
  IFileDriver* d = static_cast<IFileDriver*>(driver);
  CTrack* track = TrackOfDriver(d);
  // Must come before Close, while the file can still take the steps. A file in use throws here, so
  // nothing is closed and the call can be made again. A step refused for another reason only makes
  // whole false: the file is closed all the same and the answer is 100.
  const bool whole = !track || WriteRefusedFinalises(*track);
  d->Close();
  NoteClosed(*d);
  if (!whole) TRK_FAIL(100);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

// Apart from a file in use, a failure still deletes the driver: 100 means the handle is gone,
// while trkFILE_IN_USE leaves it valid for another try. *driver is not cleared, and the caller
// must null it before passing it to trkCreateFile or trkOpenFile, which refuse a non-null one.
int trkReleaseFile(void** driver) {
  if (!driver || !*driver) return -1;
  if (!IsDriver(*driver)) TRK_FAIL(trkINVALID_DRIVER);
  IFileDriver* d = static_cast<IFileDriver*>(*driver);
  // Shared by two paths that exclude each other: CloseBeforeRelease runs it when closing fails and
  // then rethrows, which skips the call below, so the driver is deleted once.
  const auto release = [d] {
    RemoveDriver(d);
    // Tracks still bound to the driver must not reach it after this.
    UnbindTracks(d);
    delete d;
  };
  TRK_TRY
  CTrack* track = TrackOfDriver(d);
  const bool whole = !track || WriteRefusedFinalises(*track);
  CloseBeforeRelease(*d, release);
  release();
  if (!whole) TRK_FAIL(100);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetFileOptionType(void* driver, int option, int* type) {
  if (!IsDriver(driver)) TRK_FAIL(trkINVALID_DRIVER);
  TRK_TRY
  if (type) *type = static_cast<IFileDriver*>(driver)->GetOptionType(option);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

// *value must point to an int, a double or a text buffer, according to the option's type; length
// matters only for text. An option of another type writes nothing and still answers trkOK.
int trkGetFileOption(void* driver, int option, int length, void** value) {
  if (!IsDriver(driver)) TRK_FAIL(trkINVALID_DRIVER);
  TRK_TRY
  IFileDriver* d = static_cast<IFileDriver*>(driver);
  if (!value || !*value) TRK_FAIL(trkUNDEFINED);
  switch (d->GetOptionType(option)) {
    case IFileDriver::E_OPTION_INT:
      *static_cast<int*>(*value) = d->GetOptionInt(option);
      break;
    case IFileDriver::E_OPTION_DOUBLE:
      *static_cast<double*>(*value) = d->GetOptionDouble(option);
      break;
    case IFileDriver::E_OPTION_STRING:
      TRK_FAIL(CopyTRKString(*value, length, d->GetOptionString(option)));
    default:
      break;
  }
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkGetFileOptionDescription(void* driver, int option, int size, char** text) {
  if (!IsDriver(driver)) TRK_FAIL(trkINVALID_DRIVER);
  TRK_TRY
  if (!text || CopySized(*text, size, static_cast<IFileDriver*>(driver)->GetOptionDescription(option)) != 0)
    TRK_FAIL(trkBUFFER_TOO_SMALL);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkSetFileOption(void* driver, int option, int length, void* value) {
  if (!IsDriver(driver)) TRK_FAIL(trkINVALID_DRIVER);
  TRK_TRY
  IFileDriver* d = static_cast<IFileDriver*>(driver);
  const int type = d->GetOptionType(option);
  // Relies on E_OPTION_INT to E_OPTION_STRING being consecutive values. Other types read no value,
  // so for them null is accepted and the call changes nothing.
  if (type >= IFileDriver::E_OPTION_INT && type <= IFileDriver::E_OPTION_STRING && !value)
    TRK_FAIL(trkUNDEFINED);
  switch (type) {
    case IFileDriver::E_OPTION_INT:
      d->SetOptionInt(option, *static_cast<const int*>(value));
      break;
    case IFileDriver::E_OPTION_DOUBLE:
      d->SetOptionDouble(option, *static_cast<const double*>(value));
      break;
    case IFileDriver::E_OPTION_STRING:
      CheckStringSize(static_cast<const char*>(value), length);
      d->SetOptionString(option, static_cast<const char*>(value));
      break;
    default:
      break;
  }
  TRK_FAIL(trkOK);
  TRK_CATCH
}

int trkSetFileDetail(void*, int, int, void*) { TRK_FAIL(trkNOT_SUPPORTED); }

// Takes length before id, the reverse of trkLibraryGetFormatDetail, and both are int, so the
// compiler does not notice a swap.
int trkGetFileDetail(void* driver, int length, int id, void** value) {
  if (!IsDriver(driver)) TRK_FAIL(trkINVALID_DRIVER);
  TRK_TRY
  auto* base = dynamic_cast<CFileDriver*>(static_cast<IFileDriver*>(driver));
  if (!base) TRK_FAIL(trkUNDEFINED);
  if (IsTextFileProperty(id) && value) CheckStringSize(static_cast<const char*>(*value), length);
  TRK_FAIL(base->GetFileDetail(id, value, length));
  TRK_CATCH
}

int trkMergeTracks(void** target, void** source, trkProgressCallback callback) {
  if (!target || !source || !IsTrack(*target) || !IsTrack(*source)) TRK_FAIL(trkINVALID_TRACK);
  TRK_TRY
#ifdef TRK_HAVE_FILEDRIVERXML
  // A layout that names each value by its variable's code refuses, before
  // anything changes, a class whose code cannot name it.
  const CTrack& to = *static_cast<CTrack*>(*target);
  if (const auto* xml = dynamic_cast<const CFileDriverXML_uncompressed*>(to.m_pFileDriver);
      xml && to.m_OpenState != CTrack::E_OPEN_READ)
    for (const CTrack::SClassEntry& entry : static_cast<CTrack*>(*source)->m_Classes)
      if (entry.pClass) xml->CheckElementNames(*entry.pClass);
#endif
  // Both handles were checked as live tracks above; a refusal thrown by the name check keeps this
  // from starting.
  static_cast<CTrack*>(*target)->ImportTrack(*static_cast<CTrack*>(*source), callback);
  TRK_FAIL(trkOK);
  TRK_CATCH
}

// kind selects the way: 1 and 3 let a driver of the format merge and pass kind on to it, 2 copies
// source over target without looking at formatId, and anything else answers trkUNDEFINED.
int trkMergeFiles(const char* target, int, const char* source, int, int formatId, int kind) {
  if (!target || !source) TRK_FAIL(trkNO_TRACK_DATA);
  TRK_TRY
  if (kind == 1 || kind == 3) {
    if (!CFileDriverFactory::GetInstance().IsValidFormat(formatId)) return -1;
    auto driver = CloneOf(formatId);
    if (!driver->IsFileMergeAvailable()) TRK_FAIL(trkNOT_SUPPORTED);
    TRK_FAIL(driver->MergeFiles(target, source, kind, nullptr) ? 0 : 100);
  }
  if (kind == 2) {
    // The copy replaces the target only when complete: a failed copy leaves it as it was.
    // A source that cannot be read leaves the target untouched, not even opened.
    if (!std::ifstream(source, std::ios::binary)) TRK_FAIL(trkUNDEFINED);
    // The copy writes the target as its writers do, under its writer lock: a
    // file another program writes is refused. One that cannot be written
    // takes no lock, and no writer either.
    TRK::CFileWriterLock writer;
    // Only a lock that failed because another program writes the file refuses the copy, and the
    // exception answers 100. The lock object is declared before the replacement file, so it is
    // destroyed after it and spans the whole copy.
    if (writer.Attach(target, false) && !writer.Lock() && writer.WrittenElsewhere())
      throw trkException(TRK::FileWrittenMessage(target).c_str(), __FILE_NAME__, __LINE__, "trkMergeFiles");
    CTqFileReplacement out;
    // The chain stops at the first failure, so Commit is reached only after the whole source has
    // been copied.
    if (!out.Open(target) || !out.CopyFrom(source) || !out.Commit()) TRK_FAIL(trkUNDEFINED);
    TRK_FAIL(trkOK);
  }
  TRK_FAIL(trkUNDEFINED);
  TRK_CATCH
}

// Each merge call works on a fresh clone that is deleted on return, so nothing stored in a
// driver's members here reaches trkFinaliseMergeFiles.
int trkInitMergeFiles(const char* target, int, int formatId, int flag) {
  if (!target) TRK_FAIL(trkNO_TRACK_DATA);
  TRK_TRY
  if (!CFileDriverFactory::GetInstance().IsValidFormat(formatId)) return -1;
  auto driver = CloneOf(formatId);
  if (!driver->IsFileMergeAvailable()) TRK_FAIL(trkNOT_SUPPORTED);
  TRK_FAIL(driver->InitMergeFiles(target, flag) ? 0 : 100);
  TRK_CATCH
}

int trkFinaliseMergeFiles(const char* target, int, int formatId, int flag, int more) {
  if (!target) TRK_FAIL(trkNO_TRACK_DATA);
  TRK_TRY
  if (!CFileDriverFactory::GetInstance().IsValidFormat(formatId)) return -1;
  auto driver = CloneOf(formatId);
  if (!driver->IsFileMergeAvailable()) TRK_FAIL(trkNOT_SUPPORTED);
  // more is a flag: values above 0 count as true, 0 and negative ones as false.
  TRK_FAIL(driver->FinaliseMergeFiles(target, flag, more > 0) ? 0 : 100);
  TRK_CATCH
}

}  // extern "C"

namespace {
// Load and unload of the library: built-in formats and plug-ins. Runs after
// the static objects of the library (it uses only function-level statics).
__attribute__((constructor(200))) void TrkLoad() { trkInit(); }
// Does nothing more when the host has already called trkFinalise, since the plug-in list is then
// empty.
__attribute__((destructor(200))) void TrkUnload() { trkFinalise(); }
}  // namespace
