#include <gtest/gtest.h>

#include "host/CoreHost.h"
#include "trk/trkC/FileDriverFactory.h"
#include "trk/trkFileDriver/FileDriver.h"
#include "trkCTestUtil.h"

namespace {

// A track made by another library's copy of the core is written by a driver
// made in trkC: both see one layout and bind one copy of the core.
TEST(CoreBinding, TrackFromAnotherLibraryIsWrittenByADriverOfTrkC) {
  void (TRK::CTrack::*member)(size_t) = &TRK::CTrack::FinaliseTimestep;
  void* here = nullptr;
  __builtin_memcpy(&here, &member, sizeof here);
  EXPECT_EQ(here, HostFinaliseTimestepAddress());

  trktest::LoadPlugin();
  TRK::IFileDriver* driver = nullptr;
  ASSERT_TRUE(TRK::CFileDriverFactory::GetInstance().CloneFormat(trktest::kPluginFormat, driver));
  TRK::CTrack* track = HostMakeTrack();
  track->SetFileDriver(driver);
  dynamic_cast<TRK::CFileDriver&>(*driver).AttachTrack(*track);
  track->m_Modified = true;
  track->SaveTrack(nullptr);
  EXPECT_EQ(driver->m_TimestepDataStates.size(), 2u);
  EXPECT_GT(driver->m_TimestepDataStates[1].write.count, 0u);
  HostDeleteTrack(track);
  EXPECT_EQ(driver->m_pTrack, nullptr);
  delete driver;
}

}  // namespace
