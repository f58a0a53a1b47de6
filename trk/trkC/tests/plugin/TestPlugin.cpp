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

extern "C" {
void* GetDriver() { return static_cast<TRK::IFileDriver*>(new CTestPluginDriver()); }
double GetTRKBaseVersion() { return 1.0; }
double GetTRKCoreVersion() { return 1.0; }
double GetDriverVersion() { return 1.0; }
const char* GetDriverDescription() { return "Test plug-in driver"; }
int GetDriverID() { return 42; }
}
