// Writes that restate what a file holds: a database track written by saves
// whose steps a merge or a change fills again, and an XML track written into
// a pipe. Each call that answers 0 leaves the file holding what it says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "trk/trkC/trkC.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

using namespace trktest;

std::string Hour(int i) {
  char time[32];
  std::snprintf(time, sizeof time, "2026-06-01 %02d:00:00", i);
  return time;
}

// Creates the file of the writer and adds class 1 of variables x and y,
// expecting the steps given.
int Start(const std::string& file, const SWriter& writer, int steps, void*& driver, void*& track) {
  int trackNo = 0, classNo = 0, index = 0;
  int rc = trkCreateFile(file.c_str(), static_cast<int>(file.size()), writer.format, 0, &driver);
  int mode = writer.writeMode;
  if (rc == trkOK && mode >= 0) rc = trkSetFileOption(driver, 2, 0, &mode);
  if (rc == trkOK) rc = trkAddTrack(driver, &track, &trackNo);
  void* cls = nullptr;
  if (rc == trkOK) rc = trkAddParticleClass(track, &cls, &classNo);
  for (const char* code : {"x", "y"}) {
    void* variable = nullptr;
    if (rc == trkOK) rc = trkAddClassVariable(cls, &variable, &index);
    if (rc == trkOK) rc = SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code);
  }
  if (rc == trkOK) rc = trkSetTrackDetail(track, 0x10200007, 0, &steps);
  if (rc == trkOK) rc = trkPrepareDataAccess(track);
  return rc;
}

// Sets step i of particles first .. first + count - 1 of class 1, x = the
// number + shift, y = the step, and finalises it.
int SetStep(void* track, int i, unsigned first, unsigned count, double shift) {
  int index = -1;
  int rc = trkAddTimestep(track, Hour(i).c_str(), i, &index);
  for (unsigned n = first; rc == trkOK && n < first + count; ++n) {
    int pid = 0;
    const double values[] = {n + shift, static_cast<double>(i)};
    rc = trkAddParticle(track, 1, n, 0, &pid);
    if (rc == trkOK) rc = trkSetParticleTimestepValues(track, 1, pid, index, 0, values);
  }
  return rc == trkOK ? trkFinaliseTimestep(track) : rc;
}

// Releases the track and its file; the handles become null for the next file.
int End(void*& driver, void*& track) {
  int rc = trkRelaseTrack(&track);
  const int released = trkReleaseFile(&driver);
  driver = track = nullptr;
  return rc == trkOK ? released : rc;
}

// A database track written by saves (write mode 0) takes a stored part
// through a merge after its first save: the part's rows at its steps replace
// the particles' rows there (particle 2) and add new particles (3). The next
// save writes those steps again, where a step whose rows changed could pass
// for written and keep its old rows.
TEST(trkCWrittenAgain, AMergeAfterASaveReachesTheFile) {
  const std::filesystem::path dir = TempDir("merge_after_save");
  const std::string part = (dir / "part.track").string(), file = (dir / "model.track").string();
  void* driver = nullptr;
  void* track = nullptr;
  ASSERT_EQ(Start(part, kDatabaseAsItGoes, 2, driver, track), trkOK);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(SetStep(track, i, 2, 2, 0.5), trkOK);
  ASSERT_EQ(End(driver, track), trkOK);

  ASSERT_EQ(Start(file, kDatabaseWhole, 2, driver, track), trkOK);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(SetStep(track, i, 1, 2, 0.0), trkOK);
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(MergeStored(track, part), trkOK);
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(End(driver, track), trkOK);

  WithStoredTrack(file, kDatabase, [](void* stored) {
    ASSERT_NE(stored, nullptr);
    for (int i = 0; i < 2; ++i) {
      int count = 0;
      EXPECT_EQ(trkCountParticles(stored, i, 1, &count), trkOK);
      EXPECT_EQ(count, 3) << "step " << i;
      for (const int n : {1, 2, 3}) {
        int pid = 0;
        EXPECT_EQ(trkGetPIDFromNumber(stored, 1, n, 0, &pid), trkOK);
        double values[2] = {0.0, 0.0};
        double* out = values;
        EXPECT_EQ(trkGetParticleTimestepValues(stored, 1, pid, i, 0, &out), trkOK);
        EXPECT_EQ(values[0], n == 1 ? 1.0 : n + 0.5) << "step " << i << ", particle " << n;
      }
    }
  });
}

// A step of more particles than one delete statement takes, written by a
// save and changed: the next save replaces every one of its rows, and the
// step holds one row per particle.
TEST(trkCWrittenAgain, AStepOfManyParticlesWrittenAgainKeepsOneRowEach) {
  const std::filesystem::path dir = TempDir("many_written_again");
  const std::string file = (dir / "model.track").string();
  const unsigned particles = 5000;
  void* driver = nullptr;
  void* track = nullptr;
  ASSERT_EQ(Start(file, kDatabaseWhole, 1, driver, track), trkOK);
  ASSERT_EQ(SetStep(track, 0, 1, particles, 0.0), trkOK);
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkModifyParticleTimestepValue(track, 1, static_cast<int>(particles), 0, 1, -1.0), trkOK);
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(End(driver, track), trkOK);
  EXPECT_EQ(QueryRow(file, "SELECT COUNT(*), COUNT(DISTINCT _ParticleID) FROM PARTICLE_TIMESTEP_DATA_T1_C1"),
            "5000|5000");
  EXPECT_EQ(QueryRow(file, "SELECT V1 FROM PARTICLE_TIMESTEP_DATA_T1_C1 WHERE _ParticleID=5000"), "-1.0");
}

// An XML track created on a pipe is written into it, where its reader takes
// it: a pipe holds no file that another program could be writing. Read back
// from what the reader took, it is the track an XML file of its own holds.
TEST(trkCWrittenAgain, AnXMLTrackCreatedOnAPipeIsWrittenIntoIt) {
  const std::filesystem::path dir = TempDir("xml_on_a_pipe");
  const std::string pipe = (dir / "pipe.xml").string(), file = (dir / "file.xml").string();
  const auto write = [](const std::string& name) {
    void* driver = nullptr;
    void* track = nullptr;
    int rc = Start(name, kXML, 2, driver, track);
    for (int i = 0; rc == trkOK && i < 2; ++i) rc = SetStep(track, i, 1, 3, 0.25);
    if (rc == trkOK) rc = trkSaveTrack(track);
    const int ended = track ? End(driver, track) : trkOK;
    return rc == trkOK ? ended : rc;
  };
  ASSERT_EQ(write(file), trkOK);

  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The reader is there first, as a pipe's reader waits for its writer.
  const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    close(fd);
    signal(SIGPIPE, SIG_IGN);
    _exit(write(pipe));
  }
  std::string bytes;
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    char block[65536];
    const ssize_t n = read(fd, block, sizeof block);
    if (n > 0) {
      bytes.append(block, static_cast<size_t>(n));
      continue;
    }
    if (ended) break;  // read once more after the writer's end
    ended = waitpid(writer, &status, WNOHANG) == writer;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(fd);
  if (!ended) {
    kill(writer, SIGKILL);
    waitpid(writer, &status, 0);
    FAIL() << "the writer never returned";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), trkOK);
  const std::string taken = (dir / "taken.xml").string();
  std::ofstream(taken, std::ios::binary) << bytes;
  std::string expected, read;
  WithStoredTrack(file, kXML.format, [&](void* stored) { expected = stored ? Dump(stored) : ""; });
  WithStoredTrack(taken, kXML.format, [&](void* stored) { read = stored ? Dump(stored) : ""; });
  EXPECT_NE(expected, "");
  EXPECT_EQ(read, expected);
}

}  // namespace
