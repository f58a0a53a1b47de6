// Runs the chart library's start-up when the shared library is loaded and its
// shutdown when it is unloaded. The start-up reads the library's key texts,
// which are built at priority 1000, so the loader object comes right after
// them and before every static object of default priority; it is destroyed
// before them. Nothing else refers to this file: a program that links the
// library's parts statically (the tests) starts nothing by itself.
#include "TqChartStartup.h"
#include "platform/core/Resources.h"

namespace {

struct STqChartLoader {
  // A failed start-up is recorded and reported there; the host keeps running.
  STqChartLoader() { DllMain(TqThisModule(), DLL_PROCESS_ATTACH, nullptr); }
  ~STqChartLoader() { DllMain(TqThisModule(), DLL_PROCESS_DETACH, nullptr); }
};

STqChartLoader g_loader __attribute__((init_priority(1010)));

}  // namespace
