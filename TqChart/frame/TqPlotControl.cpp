#include "TqPlotControl.h"

#include <cstring>

#include "platform/core/Registry.h"
#include "suite/Norhavenfl/NorhavenRegistry.h"

namespace {

const char kGraphicsKey[] = "Tools\\Graphics";

// A control key names exactly one key below the graphics tools: an empty key
// would address the whole list, and a separator (or a NUL that cuts the path
// short) another key.
bool IsSingleKeyName(const CString& key) {
  return !key.IsEmpty() && std::strlen(key) == (size_t)key.GetLength() && key.Find('\\') < 0 &&
         key.Find('/') < 0;
}

}  // namespace

LONG CTqPlotControl::RegisterAsTqShellPlotControl(const CString& controlKey, const CString& classId,
                                                  const CString& name, const CString& helpFile,
                                                  unsigned helpId) {
  if (!IsSingleKeyName(controlKey)) return E_UNEXPECTED;
  UnRegisterAsTqShellPlotControl(controlKey);
  CNorhavenRegistry registry(1, 0, 1);
  if (!registry.Open(kGraphicsKey, 1)) return E_UNEXPECTED;
  registry.Write("Type", "Graphics");
  if (!registry.Open(CString(kGraphicsKey) + "\\" + controlKey, 1)) return E_UNEXPECTED;
  registry.Write("CLSID", classId);
  registry.Write("Name", name);
  registry.Write("ChmFile", helpFile);
  return registry.Write("HelpID", (DWORD)helpId) ? 0 : E_UNEXPECTED;
}

LONG CTqPlotControl::UnRegisterAsTqShellPlotControl(const CString& controlKey) {
  if (!IsSingleKeyName(controlKey)) return ERROR_INVALID_PARAMETER;
  const CString path = CString("Software\\") + CNorhavenRegistry::GetRootKey() + "\\Velmora\\" +
                       kGraphicsKey + "\\" + controlKey;
  return SHDeleteKeyA(HKEY_LOCAL_MACHINE, path);
}
