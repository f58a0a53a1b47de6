// CTqPlotControl: announces a graphics control to the suite's shell through
// the registry ("Tools\Graphics\<control key>" of the Velmora tools, local
// machine) and removes that entry again. Static operations only.
#pragma once

#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

class CTqPlotControl {
 public:
  // Writes "CLSID", "Name", "ChmFile" and the number "HelpID" under the
  // control's key after removing any earlier entry. 0 on success, else
  // E_UNEXPECTED; a key without a name in it (empty, or separators only) is
  // refused. A key with separators names a nested key.
  static LONG RegisterAsTqShellPlotControl(const CString& controlKey, const CString& classId,
                                           const CString& name, const CString& helpFile, unsigned helpId);
  // Deletes the control's key with everything below it. The registry's status:
  // 0 on success, ERROR_FILE_NOT_FOUND when there is no such entry, and
  // ERROR_INVALID_PARAMETER for a key without a name in it, which would name
  // the whole list of controls.
  static LONG UnRegisterAsTqShellPlotControl(const CString& controlKey);

  CTqPlotControl& operator=(const CTqPlotControl&) { return *this; }

 private:
  CTqPlotControl() = default;
  ~CTqPlotControl() = default;
};
