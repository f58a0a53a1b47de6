// Process-wide state of the chart library: the settings read at start-up, the
// language resource handle, and whether the start-up failed.
#pragma once

#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

struct STqChartProcess {
  float deviceScaling = 1.0f;            // "DeviceScale"
  int flushThreshold = 500000;           // "FlushThreshold", primitives between flushes
  int editorAnimateDelay = 100;          // "EditorAnimateDelay", milliseconds
  int plotAnimateDelay = 40;             // "PlotAnimateDelay", milliseconds
  HINSTANCE languageLibrary = nullptr;   // freed at detach
  HINSTANCE languageResource = nullptr;  // swapped in around string loads
  CString moduleFolder;                  // the library's folder, ending in '/'
  // Set when the registry defaults could not be created; charts then refuse Create.
  bool startupFailed = false;
  CString startupError;
};

// The one record of the process (a function-local static: usable at any point of loading).
STqChartProcess& TqChartProcess();

// 1 when the environment variable "TQCHART_NO_REGISTRY" is "1": all registry access is off.
int TqChartRegistryDisabled();

// String resource `id` loaded with the language resource handle swapped in (the
// previous handle is put back at once); `fallback` when no module has it.
CString TqChartLoadString(UINT id, const char* fallback);
