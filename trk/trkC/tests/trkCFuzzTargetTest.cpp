// The track database fuzz target run in this process, as libFuzzer runs it:
// its scratch file in /dev/shm lives only while an input runs, so that runs
// of the target leave nothing there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "trk/trkC/fuzz/track_db_fuzz.cpp"
#include "trkCTestUtil.h"

TEST(trkCFuzzTarget, TrackDatabaseTargetLeavesNoScratchFile) {
  if (access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no writable /dev/shm";
  ASSERT_EQ(LLVMFuzzerInitialize(nullptr, nullptr), 0);
  const std::filesystem::path dir = trktest::TempDir("fuzz_target");
  const std::string seed = (dir / "saved.track").string();
  trkfuzz::WriteTrack(seed, 2, 2, 3, true);
  std::ifstream in(seed, std::ios::binary);
  const std::string track((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(track.empty());
  const std::string scratch = "/dev/shm/tq-track-fuzz-" + std::to_string(getpid()) + ".track";
  for (const std::string& input : {track, track.substr(0, track.size() / 2), std::string("not a track")}) {
    SCOPED_TRACE(std::to_string(input.size()) + " bytes");
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    EXPECT_FALSE(std::filesystem::exists(scratch));
    EXPECT_FALSE(std::filesystem::exists(scratch + "-journal"));
  }
}
