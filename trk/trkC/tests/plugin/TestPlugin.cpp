// A driver plug-in for the tests: a base driver under format id 42.
#include "trk/trkFileDriver/FileDriver.h"

namespace {
class CTestPluginDriver : public TRK::CFileDriver {
 public:
  CTestPluginDriver() : CFileDriver(42, "TEST_PLUGIN", 0, 1, "Test plug-in driver", "tpl", true, 5) {}
  IFileDriver* Clone() const override { return new CTestPluginDriver(*this); }
  int GetTrackCount() override { return 1; }
  int AddTrack() override { return 1; }
};
}  // namespace

// Built once whole and once per entry point without it (a define
// the missing one: TRK_TEST_OMIT_GetDriver ...), for the loader's refusals.
extern "C" {
#ifndef TRK_TEST_OMIT_GetDriver
void* GetDriver() { return static_cast<TRK::IFileDriver*>(new CTestPluginDriver()); }
#endif
#ifndef TRK_TEST_OMIT_GetTRKBaseVersion
double GetTRKBaseVersion() { return 1.0; }
#endif
#ifndef TRK_TEST_OMIT_GetTRKCoreVersion
double GetTRKCoreVersion() { return 1.0; }
#endif
#ifndef TRK_TEST_OMIT_GetDriverVersion
double GetDriverVersion() { return 1.0; }
#endif
#ifndef TRK_TEST_OMIT_GetDriverDescription
const char* GetDriverDescription() { return "Test plug-in driver"; }
#endif
#ifndef TRK_TEST_OMIT_GetDriverID
int GetDriverID() { return 42; }
#endif
}
