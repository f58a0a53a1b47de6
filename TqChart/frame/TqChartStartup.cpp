/*
 * Brings the library's process-wide state up when the module is loaded and takes it down when it
 * is unloaded. Attach registers the built-in resources and loads the language library, fixes the
 * numeric locale, finds the module's folder and reads the themes from it. It then creates missing
 * registry keys and reads the settings into the record that TqChartProcess returns. The order
 * matters, because the later steps use the folder, the locale and the keys set up by the earlier
 * ones. Detach releases the language library and ends the extension module.
 */
#include "TqChartStartup.h"

#include <clocale>
#include <cstdlib>

#include "TqChart/foundation/TqLibraryTexts.h"
#include "TqChart/geo/TqBackgroundThemeSetup.h"
#include "TqChartProcess.h"
#include "TqChartResources.h"
#include "TqLanguage/TqLanguage.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PathUtil.h"
#include "platform/core/Resources.h"
#include "platform/core/TqNumericLocale.h"
#include "suite/Norhavenfl/NorhavenRegistry.h"

namespace {

// Shared by attach, which initialises it and links it into the extension chain, and detach, which
// terminates it.
AFX_EXTENSION_MODULE g_extensionModule = {};

struct SRegistryValue {
  const char* name;
  const char* defaultValue;
};

// The count is written by hand in kKeys and must equal the length of the values array, because
// CreateMissingKeys loops up to it.
struct SRegistryKey {
  const char* key;
  const SRegistryValue* values;
  int count;
};

const SRegistryValue kFontValues[] = {
    {"lfHeight", "90"},         {"lfWidth", "0"},        {"lfEscapement", "0"},    {"lfOrientation", "0"},
    {"lfWeight", "400"},        {"lfItalic", "0"},       {"lfUnderline", "0"},     {"lfStrikeOut", "0"},
    {"lfCharSet", "0"},         {"lfOutPrecision", "3"}, {"lfClipPrecision", "2"}, {"lfQuality", "1"},
    {"lfPitchAndFamily", "34"}, {"lfFaceName", "Arial"},
};
const SRegistryValue kDeviceScalingValues[] = {{"DeviceScale", "1.0"}};
const SRegistryValue kDrawingValues[] = {{"FlushThreshold", "500000"}};
const SRegistryValue kAnimateValues[] = {{"EditorAnimateDelay", "100"}, {"PlotAnimateDelay", "40"}};
const SRegistryValue kXmlReaderValues[] = {{"LibraryType", "trk"}};

// In the order the defaults are created.
const SRegistryKey kKeys[] = {
    {"Chart\\Font Settings\\Graphical Font", kFontValues, 14},
    {"Chart\\Device Scaling", kDeviceScalingValues, 1},
    {"Chart\\Drawing Setting", kDrawingValues, 1},
    {"Chart\\Animate", kAnimateValues, 2},
    {"Chart\\XML_Reader", kXmlReaderValues, 1},
};

// Creates every key that is missing with its defaults. A key that exists is
// left as it is. Returns the key that could not be created, or null.
const char* CreateMissingKeys() {
  // The reader only probes whether a key exists; a second object opened for writing creates it.
  // The first failure ends the loop, so keys created before it stay and later ones are not tried.
  CNorhavenRegistry reader(1, 1, 1);
  for (const SRegistryKey& key : kKeys) {
    if (!reader.Open(key.key, 0)) {
      CNorhavenRegistry writer(1, 1, 1);
      if (!writer.Open(key.key, 1)) return key.key;
      for (int i = 0; i < key.count; ++i) writer.Write(key.values[i].name, key.values[i].defaultValue);
      writer.Close();
    }
    reader.Close();
  }
  return nullptr;
}

// A value missing from an existing key reads as its default, as if the key had just been created.
CString ReadValue(CNorhavenRegistry& registry, const SRegistryValue& value) {
  CString text;
  registry.Read(value.name, text, value.defaultValue, 0);
  return text;
}

// Keys are picked by their position in kKeys, so reordering that table means changing the indices
// here. A key that does not open leaves its fields at the defaults they already hold.
void ReadSettings(STqChartProcess& process) {
  CNorhavenRegistry registry(1, 1, 1);
  if (registry.Open(kKeys[1].key, 0)) {
    process.deviceScaling =
        static_cast<float>(TqStrtodC(ReadValue(registry, kDeviceScalingValues[0]), nullptr));
    registry.Close();
  }
  if (registry.Open(kKeys[2].key, 0)) {
    // atoi reports no error: text that does not start with a number is stored as 0.
    process.flushThreshold = std::atoi(ReadValue(registry, kDrawingValues[0]));
    registry.Close();
  }
  if (registry.Open(kKeys[3].key, 0)) {
    process.editorAnimateDelay = std::atoi(ReadValue(registry, kAnimateValues[0]));
    process.plotAnimateDelay = std::atoi(ReadValue(registry, kAnimateValues[1]));
    registry.Close();
  }
  if (registry.Open(kKeys[4].key, 0)) {
    TqXMLreaderLibraryType = ReadValue(registry, kXmlReaderValues[0]);
    registry.Close();
  }
}

// Drops the file name and extension of the module's path. The directory part keeps its trailing
// separator, so a file name can be appended directly.
CString ModuleFolder(HINSTANCE instance) {
  char path[_MAX_PATH] = {};
  GetModuleFileNameA(instance, path, _MAX_PATH);
  char drive[_MAX_DRIVE] = {};
  char dir[_MAX_DIR] = {};
  _splitpath(path, drive, dir, nullptr, nullptr);
  char folder[_MAX_PATH] = {};
  _makepath(folder, drive, dir, nullptr, nullptr);
  return folder;
}

BOOL ProcessAttach(HINSTANCE instance) {
  STqChartProcess& process = TqChartProcess();
  AfxInitExtensionModule(g_extensionModule, instance);
  // The library's own texts answer every id a language library does not translate.
  TqChartRegisterResources();
  HINSTANCE resource = nullptr;
  process.languageLibrary = TqLangLoadResDll("TqChart", &resource, 1);
  process.languageResource = resource;
  new CDynLinkLibrary(g_extensionModule);  // the extension chain owns it
  // Affects number formatting and parsing in the whole process, with a point as the decimal sign.
  // It comes before the theme data and the settings are read.
  std::setlocale(LC_NUMERIC, "C");
  process.moduleFolder = ModuleFolder(instance);
  CTqBackgroundThemeSetup::Instance().ReadData(process.moduleFolder);
  // With the registry off the attach still succeeds, and the settings keep the initial values of
  // STqChartProcess.
  if (TqChartRegistryDisabled()) return TRUE;
  // On failure the settings are not read either. The text is stored in the process record before
  // the message box appears, so it remains available afterwards.
  if (const char* failed = CreateMissingKeys()) {
    process.startupFailed = true;
    process.startupError.Format(
        "The chart library cannot create the registry key \"%s\"; charts cannot be created.", failed);
    AfxMessageBox(process.startupError, MB_OK | MB_ICONERROR);
    return FALSE;
  }
  ReadSettings(process);
  return TRUE;
}

BOOL ProcessDetach() {
  STqChartProcess& process = TqChartProcess();
  // The record outlives this call, so both handles are cleared once the library is freed;
  // otherwise a later string load could swap in a dead handle.
  if (process.languageLibrary) FreeLibrary(process.languageLibrary);
  process.languageLibrary = nullptr;
  process.languageResource = nullptr;
  AfxTermExtensionModule(g_extensionModule, FALSE);
  return TRUE;
}

}  // namespace

// Thread notifications need no work and just report success.
BOOL DllMain(HINSTANCE instance, DWORD reason, void*) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return ProcessAttach(instance);
    case DLL_PROCESS_DETACH:
      return ProcessDetach();
    default:
      return TRUE;
  }
}
