#include "TqPlotControl.h"

#include <cstring>

#include "platform/core/Registry.h"
#include "suite/Norhavenfl/NorhavenRegistry.h"

namespace {

const char kGraphicsKey[] = "Tools\\Graphics";

// A control key names a key below the graphics tools, nested ones included.
// A key without a name in it (empty, or separators only) would address the
// whole list, as would a NUL that cuts the path short.
bool NamesAKey(const CString& key) {
  if (std::strlen(key) != (size_t)key.GetLength()) return false;
  for (int i = 0; i < key.GetLength(); ++i)
    if (key[i] != '\\') return true;
  return false;
}

}  // namespace

LONG CTqPlotControl::RegisterAsTqShellPlotControl(const CString& controlKey, const CString& classId,
                                                  const CString& name, const CString& helpFile,
                                                  unsigned helpId) {
  if (!NamesAKey(controlKey)) return E_UNEXPECTED;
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
  if (!NamesAKey(controlKey)) return ERROR_INVALID_PARAMETER;
  const CString path = CString("Software\\") + CNorhavenRegistry::GetRootKey() + "\\Velmora\\" +
                       kGraphicsKey + "\\" + controlKey;
  return SHDeleteKeyA(HKEY_LOCAL_MACHINE, path);
}
