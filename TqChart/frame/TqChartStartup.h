// Start-up and shutdown of the chart library.
//
// The library calls DllMain itself when it is loaded and unloaded (see
// TqChartLoad.cpp). Attach loads the language resources, makes number
// formatting independent of the locale, reads the background themes from the
// library's folder and, unless "TQCHART_NO_REGISTRY" is "1", creates the
// missing registry keys of its settings and reads the settings back.
#pragma once

#include "platform/core/WinTypes.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// FALSE on attach when a missing registry key cannot be created: the failure
// is recorded (charts then refuse Create) and shown once through the message
// box handler. TRUE otherwise.
BOOL DllMain(HINSTANCE instance, DWORD reason, void* reserved);
