/*
 * Keeps one process-wide record, created on first use, and loads strings from its language
 * resource or else from the default resource handle, while the registry switch comes from an
 * environment variable.
 */
#include "TqChartProcess.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/Resources.h"

STqChartProcess& TqChartProcess() {
  static STqChartProcess process;
  return process;
}

int TqChartRegistryDisabled() {
  const char* value = std::getenv("TQCHART_NO_REGISTRY");
  // Just the exact text 1 switches it on; unset, empty or 01 gives 0.
  return value && std::strcmp(value, "1") == 0 ? 1 : 0;
}

CString TqChartLoadString(UINT id, const char* fallback) {
  CString text;
  {
    CTqResourceHandleScope scope(TqChartProcess().languageResource ? TqChartProcess().languageResource
                                                                   : AfxGetResourceHandle());
    // A failed load yields the fallback text, so callers see no error.
    if (!text.LoadString(id)) text = fallback;
  }
  return text;
}
