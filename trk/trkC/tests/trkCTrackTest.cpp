#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "trk/trkC/trkC.h"
#include "trk/trkFileDriver/IFileDriver.h"
#include "trkCTestUtil.h"

namespace {

using trktest::kPluginFormat;
using trktest::TextBuffer;

int SetText(void* handle, int (*set)(void*, int, int, void*), int id, const char* text) {
  return set(handle, id, static_cast<int>(std::strlen(text)), const_cast<char*>(text));
}

std::string GetText(void* handle, int (*get)(void*, int, int, void**), int id, int* result = nullptr) {
  TextBuffer buffer;
  void* value = buffer.ptr();
  const int code = get(handle, id, buffer.length(), &value);
  if (result) *result = code;
  return buffer.value();
}

// A file, a track with two classes of two variables and three timesteps.
class trkCTrack : public testing::Test {
 protected:
  void SetUp() override {
    trktest::LoadPlugin();
    ASSERT_EQ(trkCreateFile("run", 3, kPluginFormat, 0, &file), 0);
    int trackNo = 0;
    ASSERT_EQ(trkAddTrack(file, &track, &trackNo), 0);
    EXPECT_EQ(trackNo, 1);
    const int count = 3;
    ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, const_cast<int*>(&count)), 0);
    ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-01-01 00:00:00"), 0);
    ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C0000A, "LONG/LAT"), 0);
    for (int c = 0; c < 2; ++c) {
      void* cls = nullptr;
      int number = 0;
      ASSERT_EQ(trkAddParticleClass(track, &cls, &number), 0);
      classes.push_back(cls);
      for (const char* code : {"x", "y"}) {
        void* variable = nullptr;
        int index = 0;
        ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), 0);
        ASSERT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code), 0);
      }
    }
    ASSERT_EQ(trkPrepareDataAccess(track), 0);
    for (int t = 0; t < 3; ++t) {
      int index = -1;
      ASSERT_EQ(trkAddNextTimestep(track, &index), 0);
      ASSERT_EQ(index, t);
      for (unsigned particle = 10; particle < 12; ++particle) {
        int pid = 0;
        ASSERT_EQ(trkAddParticle(track, 1, particle, 3, &pid), 0);
        const double values[] = {particle + t * 0.5, -1.0 * t};
        ASSERT_EQ(trkSetParticleTimestepValues(track, 1, pid, t, 0, values), 0);
      }
      ASSERT_EQ(trkFinaliseTimestep(track), 0);
    }
  }
  void TearDown() override {
    if (track) {
      EXPECT_EQ(trkRelaseTrack(&track), 0);
    }
    if (file) {
      EXPECT_EQ(trkReleaseFile(&file), 0);
    }
  }
  void* file = nullptr;
  void* track = nullptr;
  std::vector<void*> classes;
};

TEST_F(trkCTrack, ReadsBackWhatWasBuilt) {
  EXPECT_EQ(static_cast<TRK::IFileDriver*>(file)->GetFileName(), "run.tpl");
  int n = 0;
  EXPECT_EQ(trkCountParticleClass(track, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(trkCountTimesteps(track, &n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(trkCountParticles(track, 1, 1, &n), 0);  // timestep before class
  EXPECT_EQ(n, 2);
  EXPECT_EQ(trkCountParticles(track, 1, 2, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(trkAllClassesHaveXYCoord(track, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(trkAllClassesHaveXYZCoord(track, &n), 0);
  EXPECT_EQ(n, 0);

  int pid = 0;
  EXPECT_EQ(trkGetPIDFromNumber(track, 1, 11, 0, &pid), 0);
  EXPECT_EQ(pid, 2);
  double values[2] = {};
  double* out = values;
  EXPECT_EQ(trkGetParticleTimestepValues(track, 1, pid, 2, 0, &out), 0);
  EXPECT_EQ(values[0], 12.0);
  EXPECT_EQ(values[1], -2.0);
  EXPECT_EQ(trkModifyParticleTimestepValue(track, 1, pid, 2, 1, 7.5), 0);
  EXPECT_EQ(trkGetParticleTimestepValues(track, 1, 99, 2, 0, &out), 0);
  EXPECT_EQ(values[0], -1e-35);
  EXPECT_EQ(trkGetParticleTimestepValues(track, 1, pid, 2, 0, &out), 0);
  EXPECT_EQ(values[1], 7.5);

  int number = 0, source = 0;
  EXPECT_EQ(trkGetnthParticleInTimestep(track, 1, 0, 1, &number, &source), 0);
  EXPECT_EQ(number, 11);
  EXPECT_EQ(source, 3);
  int smallest = 0, largest = 0;
  EXPECT_EQ(trkGetParticelClassMinMaxParticleNumber(classes[0], &smallest, &largest), 0);
  EXPECT_EQ(smallest, 10);
  EXPECT_EQ(largest, 11);

  EXPECT_EQ(GetText(track, trkGetTrackDetail, 0x10C0000A), "LONG/LAT");
  EXPECT_EQ(GetText(track, trkGetTrackDetail, 0x10040009), "2024-01-01 00:01:00");
  EXPECT_EQ(GetText(classes[1], trkGetParticleClassDetail, 0x08C00001), "Particle Class 2");
  void* cls = nullptr;
  EXPECT_EQ(trkGetParticleClassFromName(track, "Particle Class 2", 16, &cls), 0);
  EXPECT_EQ(cls, classes[1]);
  void* variable = nullptr;
  EXPECT_EQ(trkGetClassVariableFromName(classes[0], 0, "y", &variable), 0);
  EXPECT_EQ(GetText(variable, trkGetClassVariableDetail, 0x04C0000E), "Description Variable 2");
  EXPECT_EQ(trkReleaseClassVariable(&variable), 0);
  EXPECT_EQ(trkCountClassVariables(classes[0], &n), 0);
  EXPECT_EQ(n, 2);
}

TEST_F(trkCTrack, TrackAndVariableProperties) {
  const int unit = 1407;
  EXPECT_EQ(trkSetTrackDetail(track, 0x10200005, 0, const_cast<int*>(&unit)), 0);
  int value = 0;
  void* out = &value;
  EXPECT_EQ(trkGetTrackDetail(track, 0x10200005, 0, &out), 0);
  EXPECT_EQ(value, 1400);
  EXPECT_EQ(trkGetTrackDetail(track, 0x10000002, 0, &out), 0);
  EXPECT_EQ(value, 0x10080004);
  const int fixed = 0x10080003;
  EXPECT_EQ(trkSetTrackDetail(track, 0x10000002, 0, const_cast<int*>(&fixed)), 0);
  EXPECT_EQ(trkGetTrackDetail(track, 0x10000002, 0, &out), 0);
  EXPECT_EQ(value, 0x10080003);
  EXPECT_EQ(trkSetTrackDetail(track, 0x10040009, 0, nullptr), 4);
  EXPECT_EQ(trkGetTrackDetail(track, 0x10200007, 0, &out), 0);
  EXPECT_EQ(value, 3);
  const double hours = 2.0;
  const int hour = 1402;
  EXPECT_EQ(trkSetTrackDetail(track, 0x10200005, 0, const_cast<int*>(&hour)), 0);
  EXPECT_EQ(trkSetTrackDetail(track, 0x10200006, 0, const_cast<double*>(&hours)), 0);
  double seconds = 0;
  out = &seconds;
  EXPECT_EQ(trkGetTrackDetail(track, 0x10200006, 0, &out), 0);
  EXPECT_EQ(seconds, 7200.0);

  void* variable = nullptr;
  ASSERT_EQ(trkGetClassVariableFromID(classes[0], 0, &variable), 0);
  struct Case {
    int set, get;
  };
  const Case conversions[] = {{0x0408000B, 0x0408000B}, {0x0408000C, 0x0408000C}, {5, 0x0408000A}};
  for (const Case& c : conversions) {
    EXPECT_EQ(trkSetClassVariableDetail(variable, 0x04080009, 0, const_cast<int*>(&c.set)), 0);
    out = &value;
    EXPECT_EQ(trkGetClassVariableDetail(variable, 0x04080009, 0, &out), 0);
    EXPECT_EQ(value, c.get);
  }
  EXPECT_EQ(trkGetClassVariableDetail(variable, 0x12345, 0, &out), 100);
}

TEST_F(trkCTrack, FindTimestepInEveryMode) {
  struct Case {
    const char* time;
    int mode;
    int expected;  // -1: not found
  };
  const Case cases[] = {
      {"2024-01-01 00:00:45", 0x02000003, 2},  // halfway: the later one
      {"2024-01-01 00:00:30", 0x02000001, 0}, {"2024-01-01 00:00:00", 0x02000001, -1},
      {"2024-01-01 00:00:30", 0x02000002, 2}, {"2024-01-01 00:01:00", 0x02000002, -1},
      {"2024-01-01 00:01:00", 0, 2},          {"2024-01-01 00:01:01", 0, -1},
      {"2023-12-31 23:00:00", 0x02000003, 0}, {"2024-01-01 01:00:00", 0x02000003, -1},
  };
  for (const Case& c : cases) {
    int index = -1;
    EXPECT_EQ(trkFindTimestep(track, c.time, c.mode, &index), 0);
    EXPECT_EQ(index, c.expected) << c.time << " mode " << c.mode;
  }
  int index = -1;
  EXPECT_EQ(trkFindTimestep(track, "2024-01", 0, &index), 100);
}

TEST_F(trkCTrack, MisuseGivesErrorCodes) {
  void* set = &file;
  int n = 0;
  struct Case {
    const char* what;
    int result;
    int expected;
  };
  void* cls = nullptr;
  void* variable = nullptr;
  TextBuffer text;
  void* textValue = text.ptr();
  const Case cases[] = {
      {"create over a set handle", trkCreateFile("x", 1, kPluginFormat, 0, &set), 8},
      {"track over a set handle", trkAddTrack(file, &set, &n), 3},
      {"null track", trkCountTimesteps(nullptr, &n), 3},
      {"null class", trkCountClassVariables(nullptr, &n), 10},
      {"null variable", trkSetClassVariableDetail(nullptr, 0x04200007, 0, &n), 11},
      {"class over a set handle", trkAddParticleClass(track, &set, &n), 10},
      {"variable over a set handle", trkAddClassVariable(classes[0], &set, &n), 11},
      {"unknown class number", trkGetParticleClassFromID(track, 9, &cls), 100},
      {"name length mismatch", trkGetParticleClassFromName(track, "Particle Class 1", 3, &cls), 100},
      {"position past the end", trkGetnthParticleClass(track, 2, &n, &cls), 100},
      {"unknown variable code", trkGetClassVariableFromName(classes[0], 0, "z", &variable), 11},
      {"string length mismatch", trkSetTrackDetail(track, 0x10C00001, 2, const_cast<char*>("abc")), 100},
      {"buffer length mismatch", trkGetTrackDetail(track, 0x10C0000A, 3, &textValue), 100},
      {"unknown track property", trkGetTrackDetail(track, 0x10000099, 0, &textValue), 4},
      {"unknown class property", trkSetParticleClassDetail(classes[0], 0x08C00009, 1, "a"), 100},
      {"timestep beyond the expected count", trkAddTimestep(track, "2024-02-01 00:00:00", 0, &n), 100},
      {"malformed date", trkAddTimestep(track, "2024", 0, &n), 100},
      {"open over the driver's own track", trkOpenTrack(file, 1, &cls), 5},
      {"prepare particles", trkPrepareParticles(), 100},
      {"release a class of a track", trkReleaseParticleClass(&classes[0]), 10},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(trkRemoveParticleClass(track, 9), -1);
  EXPECT_EQ(trkGetLastError(), 10);  // untouched: still the code of the last case
  EXPECT_EQ(trkCountTimesteps(track, &n), 0);
  EXPECT_EQ(n, 3);
}

// An expected count whose per-timestep tables no memory could hold is refused
// with an error code; the track keeps what it has and takes a sensible count.
TEST_F(trkCTrack, ExpectedTimestepCountBeyondMemoryIsRefused) {
  const int huge = 2147483647;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, const_cast<int*>(&huge)), 0);
  EXPECT_EQ(trkPrepareDataAccess(track), 100);
  int n = 0;
  EXPECT_EQ(trkCountTimesteps(track, &n), 0);
  EXPECT_EQ(n, 3);
  const int count = 5;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, const_cast<int*>(&count)), 0);
  ASSERT_EQ(trkPrepareDataAccess(track), 0);
  int index = -1;
  EXPECT_EQ(trkAddNextTimestep(track, &index), 0);
  EXPECT_EQ(index, 3);
  int pid = 0;
  ASSERT_EQ(trkGetPIDFromNumber(track, 1, 11, 0, &pid), 0);
  std::vector<double> values(2);
  double* out = values.data();
  ASSERT_EQ(trkGetParticleTimestepValues(track, 1, pid, 2, 0, &out), 0);
  EXPECT_EQ(values[0], 12.0);
}

// A date the date-time type cannot hold (year 26, 30 February) would be
// written as "Invalid Date" into a file that could not be read again: it is
// refused where it enters, and the track keeps what it had.
TEST_F(trkCTrack, DatesTheDateTypeCannotHoldAreRefused) {
  const int count = 5;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, const_cast<int*>(&count)), 0);
  ASSERT_EQ(trkPrepareDataAccess(track), 0);
  for (const char* text : {"0026-01-01 00:00:00", "2024-02-30 00:00:00"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, text), 100);
    EXPECT_EQ(GetText(track, trkGetTrackDetail, 0x10040008), "2024-01-01 00:00:00");
    int index = -1;
    EXPECT_EQ(trkAddTimestep(track, text, 7, &index), 100);
    EXPECT_EQ(index, -1);
    int n = 0;
    ASSERT_EQ(trkCountTimesteps(track, &n), 0);
    EXPECT_EQ(n, 3);
  }
  int index = -1;
  EXPECT_EQ(trkAddTimestep(track, "2024-01-01 00:01:30", 7, &index), 0);
  EXPECT_EQ(index, 3);
}

TEST_F(trkCTrack, ReleasedHandlesAreRefused) {
  void* staleTrack = track;
  void* staleFile = file;
  ASSERT_EQ(trkReleaseFile(&file), 0);  // the track forgets its driver
  file = nullptr;
  int n = 0;
  EXPECT_EQ(trkCloseFile(staleFile), 8);
  void* fresh = nullptr;
  EXPECT_EQ(trkAddTrack(staleFile, &fresh, &n), 8);
  EXPECT_EQ(trkSaveTrack(track), 0);
  ASSERT_EQ(trkRelaseTrack(&track), 0);
  track = nullptr;
  EXPECT_EQ(trkCountTimesteps(staleTrack, &n), 3);
  EXPECT_EQ(trkRelaseTrack(&staleTrack), 3);
  EXPECT_EQ(trkCountClassVariables(classes[0], &n), 10);
}

TEST_F(trkCTrack, MergeTracksJoinsClassesAndParticles) {
  void* target = nullptr;
  void* targetFile = nullptr;
  ASSERT_EQ(trkCreateFile("merged", 6, kPluginFormat, 0, &targetFile), 0);
  int trackNo = 0;
  ASSERT_EQ(trkAddTrack(targetFile, &target, &trackNo), 0);
  EXPECT_EQ(trkMergeTracks(&target, &track, nullptr), 0);
  int n = 0;
  EXPECT_EQ(trkCountParticleClass(target, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(trkCountTimesteps(target, &n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(GetText(target, trkGetTrackDetail, 0x10C0000A), "LONG/LAT");
  int pid = 0;
  EXPECT_EQ(trkGetPIDFromNumber(target, 1, 10, 0, &pid), 0);
  double values[2] = {};
  double* out = values;
  EXPECT_EQ(trkGetParticleTimestepValues(target, 1, pid, 1, 0, &out), 0);
  EXPECT_EQ(values[0], 10.5);
  EXPECT_EQ(trkMergeTracks(nullptr, &track, nullptr), 3);
  EXPECT_EQ(trkRelaseTrack(&target), 0);
  EXPECT_EQ(trkReleaseFile(&targetFile), 0);
}

}  // namespace

namespace {

// Writes a track of one class with the header and the steps of a case into a
// new file of the format: a step is a date-time text, or "" for the next one.
// Answers the index of the first step refused (-1: none) and whether the save
// answered 0.
struct SWritten {
  int refused = -1;
  bool saved = false;
};
// A track added to the file, of one class with one variable ("depth"), from
// start with steps seconds apart, count of them expected, ready for its steps.
void* DepthTrack(void* file, const char* start, double seconds, int count, int* classNo) {
  void* track = nullptr;
  int trackNo = 0;
  EXPECT_EQ(trkAddTrack(file, &track, &trackNo), 0);
  EXPECT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, start), 0);
  EXPECT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &seconds), 0);
  EXPECT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &count), 0);
  void* cls = nullptr;
  EXPECT_EQ(trkAddParticleClass(track, &cls, classNo), 0);
  void* variable = nullptr;
  int index = 0;
  EXPECT_EQ(trkAddClassVariable(cls, &variable, &index), 0);
  EXPECT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, "depth"), 0);
  EXPECT_EQ(trkPrepareDataAccess(track), 0);
  return track;
}

SWritten WriteDates(const std::string& name, int format, const char* start, double seconds, int count,
                    const std::vector<const char*>& steps) {
  SWritten written;
  void* file = nullptr;
  EXPECT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), format, 0, &file), 0);
  int classNo = 0;
  void* track = DepthTrack(file, start, seconds, count, &classNo);
  for (size_t s = 0; s < steps.size() && written.refused < 0; ++s) {
    int step = -1;
    const int code = *steps[s] ? trkAddTimestep(track, steps[s], static_cast<int>(s), &step)
                               : trkAddNextTimestep(track, &step);
    if (code != 0) {
      EXPECT_EQ(code, 100);
      // A refused step leaves the track without it.
      int held = -1;
      EXPECT_EQ(trkCountTimesteps(track, &held), 0);
      EXPECT_EQ(held, static_cast<int>(s));
      written.refused = static_cast<int>(s);
      break;
    }
    int pid = 0;
    const double value = 1.5 * static_cast<double>(s);
    EXPECT_EQ(trkAddParticle(track, classNo, 7, 0, &pid), 0);
    EXPECT_EQ(trkSetParticleTimestepValues(track, classNo, pid, step, 0, &value), 0);
    EXPECT_EQ(trkFinaliseTimestep(track), 0);
  }
  written.saved = trkSaveTrack(track) == 0;
  // A file whose header was refused reports it again when it closes.
  EXPECT_EQ(trkRelaseTrack(&track) == 0, written.saved || format != 0);
  EXPECT_EQ(trkReleaseFile(&file), 0);
  return written;
}

}  // namespace

// Every date-time a writer takes, given or computed (the next timestep, the
// expected end of the header), is one the date type holds: on its first and
// last days only midnight. A track that would need another is refused where
// the date arises, and a file whose save answers 0 opens again with the same
// dates.
TEST(trkCTrackDates, BoundaryDatesAreWrittenAndReadBackOrRefused) {
  const struct {
    const char* name;
    const char* start;
    double seconds;
    int count;
    std::vector<const char*> steps;
    int refused;                    // the step refused, -1 when all are taken
    std::vector<const char*> read;  // the timesteps of the file read back
  } cases[] = {
      {"steps up to the last midnight",
       "9999-12-30 23:58:00",
       60,
       3,
       {"", "", ""},
       -1,
       {"9999-12-30 23:58:00", "9999-12-30 23:59:00", "9999-12-31 00:00:00"}},
      {"the first midnight", "0100-01-01 00:00:00", 60, 1, {""}, -1, {"0100-01-01 00:00:00"}},
      {"a given step and the next past the last midnight",
       "2024-01-01 00:00:00",
       60,
       3,
       {"9999-12-30 23:59:30", ""},
       1,
       {"9999-12-30 23:59:30"}},
      {"a given step at noon of the last day",
       "9999-12-30 00:00:00",
       60,
       3,
       {"", "9999-12-31 12:00:00"},
       1,
       {"9999-12-30 00:00:00"}},
      {"an expected end past the last midnight", "9999-12-30 23:59:59", 60, 2, {""}, 0, {}},
      {"an expected end after the first midnight", "0100-01-01 00:00:00", 60, 2, {""}, 0, {}},
  };
  const auto dir = trktest::TempDir("dates");
  for (const int format : {0, 2}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (format == 0 ? " (XML)" : " (database)"));
      const std::string name = (dir / (format == 0 ? "dates.xml" : "dates.track")).string();
      std::filesystem::remove(name);
      const SWritten written = WriteDates(name, format, c.start, c.seconds, c.count, c.steps);
      EXPECT_EQ(written.refused, c.refused);
      // A header the date type cannot state is never saved.
      EXPECT_EQ(written.saved, !c.read.empty());
      if (!written.saved) continue;
      void* file = nullptr;
      void* track = nullptr;
      ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), format, 1, 0, &file), 0);
      EXPECT_EQ(trkOpenTrack(file, 1, &track), 0);
      int n = -1;
      EXPECT_EQ(trkCountTimesteps(track, &n), 0);
      EXPECT_EQ(n, static_cast<int>(c.read.size()));
      // The database takes its start from the first timestep.
      if (!*c.steps.front()) {
        EXPECT_EQ(GetText(track, trkGetTrackDetail, 0x10040008), c.start);
      }
      for (size_t s = 0; s < c.read.size(); ++s) {
        int index = -1;
        EXPECT_EQ(trkFindTimestep(track, c.read[s], 0, &index), 0);
        EXPECT_EQ(index, static_cast<int>(s)) << c.read[s];
      }
      if (track) trkRelaseTrack(&track);
      trkReleaseFile(&file);
    }
  }
}

// Steps to and across 1899-12-30 00:00, where the date type's day numbers turn
// from counting days back to counting forward, computed or given, are stored
// at the clock's times and read back with their values. A given time that is
// exactly that zero asks for the next step, as trkAddNextTimestep does.
TEST(trkCTrackDates, StepsAcrossTheZeroDateAreStoredAtTheirTimes) {
  const struct {
    const char* name;
    const char* start;
    double seconds;
    std::vector<const char*> steps;   // a date-time text, or "" for the next step
    std::vector<const char*> stored;  // the times the file holds
  } cases[] = {
      {"every 30 min",
       "1899-12-29 23:00:00",
       1800,
       {"", "", "", ""},
       {"1899-12-29 23:00:00", "1899-12-29 23:30:00", "1899-12-30 00:00:00", "1899-12-30 00:30:00"}},
      {"the zero given after 23:30",
       "1899-12-29 23:00:00",
       1800,
       {"", "", "1899-12-30 00:00:00", ""},
       {"1899-12-29 23:00:00", "1899-12-29 23:30:00", "1899-12-30 00:00:00", "1899-12-30 00:30:00"}},
      {"the zero given after 22:00, hourly",
       "1899-12-29 22:00:00",
       3600,
       {"", "1899-12-30 00:00:00", ""},
       {"1899-12-29 22:00:00", "1899-12-29 23:00:00", "1899-12-30 00:00:00"}},
      {"every 30 min into 29 December",
       "1899-12-28 23:30:00",
       1800,
       {"", "", ""},
       {"1899-12-28 23:30:00", "1899-12-29 00:00:00", "1899-12-29 00:30:00"}},
      {"every day",
       "1899-12-28 00:00:00",
       86400,
       {"", "", "", ""},
       {"1899-12-28 00:00:00", "1899-12-29 00:00:00", "1899-12-30 00:00:00", "1899-12-31 00:00:00"}},
  };
  const auto dir = trktest::TempDir("zero");
  const struct {
    int id;
    const char* file;
  } formats[] = {{0, "zero.xml"}, {2, "zero.track"}, {10, "zero.txt"}};
  for (const auto& [format, fileName] : formats) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " (" + fileName + ")");
      const std::string name = (dir / fileName).string();
      std::filesystem::remove(name);
      void* file = nullptr;
      ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), format, 0, &file), 0);
      int classNo = 0;
      void* track = DepthTrack(file, c.start, c.seconds, static_cast<int>(c.steps.size()), &classNo);
      for (size_t s = 0; s < c.steps.size(); ++s) {
        int step = -1;
        EXPECT_EQ(*c.steps[s] ? trkAddTimestep(track, c.steps[s], static_cast<int>(s), &step)
                              : trkAddNextTimestep(track, &step),
                  0);
        EXPECT_EQ(step, static_cast<int>(s));
        int pid = 0;
        const double value = 10.0 + 0.01 * static_cast<double>(s);
        EXPECT_EQ(trkAddParticle(track, classNo, 7, 0, &pid), 0);
        EXPECT_EQ(trkSetParticleTimestepValues(track, classNo, pid, step, 0, &value), 0);
        EXPECT_EQ(trkFinaliseTimestep(track), 0);
      }
      EXPECT_EQ(trkSaveTrack(track), 0);
      EXPECT_EQ(trkRelaseTrack(&track), 0);
      EXPECT_EQ(trkReleaseFile(&file), 0);
      // A released handle keeps its value: the variables are set to null.
      track = file = nullptr;
      if (format == 10) {
        // The text table lists each step's row under its time.
        std::string rows;
        std::ifstream in(name);
        for (std::string line; std::getline(in, line);)
          if (!line.empty() && line[0] != '#') rows += line + "\n";
        std::string expected;
        for (size_t s = 0; s < c.stored.size(); ++s) {
          char row[64];
          std::snprintf(row, sizeof row, "%zu, %s, 1, 7, %g\n", s, c.stored[s],
                        10.0 + 0.01 * static_cast<double>(s));
          expected += row;
        }
        EXPECT_EQ(rows, expected);
        continue;
      }
      ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), format, 1, 0, &file), 0);
      EXPECT_EQ(trkOpenTrack(file, 1, &track), 0);
      if (!track) {
        trkReleaseFile(&file);
        continue;
      }
      int n = -1;
      EXPECT_EQ(trkCountTimesteps(track, &n), 0);
      EXPECT_EQ(n, static_cast<int>(c.stored.size()));
      int pid = -1;
      EXPECT_EQ(trkGetPIDFromNumber(track, classNo, 7, 0, &pid), 0);
      for (size_t s = 0; s < c.stored.size(); ++s) {
        int index = -1;
        EXPECT_EQ(trkFindTimestep(track, c.stored[s], 0, &index), 0);
        EXPECT_EQ(index, static_cast<int>(s)) << c.stored[s];
        double value = 0;
        double* out = &value;
        EXPECT_EQ(trkGetParticleTimestepValues(track, classNo, pid, static_cast<int>(s), 0, &out), 0);
        EXPECT_EQ(value, 10.0 + 0.01 * static_cast<double>(s)) << c.stored[s];
      }
      trkRelaseTrack(&track);
      trkReleaseFile(&file);
    }
  }
}

// Every format states its times in whole seconds: a step length with a
// fraction of a second, a negative one, or not a number, is refused where it
// is set and the track keeps its length; a length of whole seconds in any unit gives files
// that read back every step at its own time. A length that gives no next
// step (0 s) makes trkAddNextTimestep fail rather than answer the latest step
// again.
TEST(trkCTrackLength, FractionsOfASecondAreRefusedWholeSecondsReadBack) {
  const struct {
    const char* name;
    int unit;
    double length;
    double seconds;  // as stored, or -1: refused
  } cases[] = {
      {"half a second", 1400, 0.5, -1}, {"1.25 s", 1400, 1.25, -1},
      {"0.01 min", 1401, 0.01, -1},     {"not a number", 1400, std::nan(""), -1},
      {"infinite", 1400, HUGE_VAL, -1}, {"2 s", 1400, 2.0, 2.0},
      {"1.5 min", 1401, 1.5, 90.0},     {"0.1 h", 1402, 0.1, 360.0},
      {"zero", 1400, 0.0, 0.0},         {"-900 s", 1400, -900.0, -1},
      {"-15 min", 1401, -15.0, -1},     {"-0.5 s", 1400, -0.5, -1},
  };
  const auto dir = trktest::TempDir("lengths");
  for (const int format : {0, 2}) {
    for (const auto& c : cases) {
      // An XML file also needs a positive length: its first step refuses 0.
      if (format == 0 && c.seconds == 0.0) continue;
      SCOPED_TRACE(std::string(c.name) + (format == 0 ? " (XML)" : " (database)"));
      const std::string name = (dir / (format == 0 ? "steps.xml" : "steps.track")).string();
      std::filesystem::remove(name);
      void* file = nullptr;
      void* track = nullptr;
      int trackNo = 0;
      ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), format, 0, &file), 0);
      ASSERT_EQ(trkAddTrack(file, &track, &trackNo), 0);
      ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-01-01 00:00:00"), 0);
      const int count = 4;
      ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, const_cast<int*>(&count)), 0);
      ASSERT_EQ(trkSetTrackDetail(track, 0x10200005, 0, const_cast<int*>(&c.unit)), 0);
      double length = c.length;
      EXPECT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), c.seconds < 0 ? 100 : 0);
      double stored = 0.0;
      void* out = &stored;
      ASSERT_EQ(trkGetTrackDetail(track, 0x10200006, 0, &out), 0);
      EXPECT_EQ(stored, c.seconds < 0 ? 30.0 : c.seconds);
      void* cls = nullptr;
      int classNo = 0;
      ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), 0);
      void* variable = nullptr;
      int index = 0;
      ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), 0);
      ASSERT_EQ(trkPrepareDataAccess(track), 0);
      int taken = 0;
      for (int i = 0; i < count; ++i) {
        int step = -1;
        const int code = trkAddNextTimestep(track, &step);
        if (stored == 0.0 && i == 1) {
          EXPECT_EQ(code, 100);
          break;
        }
        ASSERT_EQ(code, 0);
        ASSERT_EQ(step, i);
        int pid = 0;
        const double value = i;
        ASSERT_EQ(trkAddParticle(track, classNo, 1, 0, &pid), 0);
        ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, step, 0, &value), 0);
        ASSERT_EQ(trkFinaliseTimestep(track), 0);
        ++taken;
      }
      int held = -1;
      EXPECT_EQ(trkCountTimesteps(track, &held), 0);
      EXPECT_EQ(held, taken);
      EXPECT_EQ(trkSaveTrack(track), 0);
      EXPECT_EQ(trkRelaseTrack(&track), 0);
      EXPECT_EQ(trkReleaseFile(&file), 0);
      if (stored == 0.0) continue;
      file = track = nullptr;
      ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), format, 1, 0, &file), 0);
      ASSERT_EQ(trkOpenTrack(file, 1, &track), 0);
      EXPECT_EQ(trkCountTimesteps(track, &held), 0);
      EXPECT_EQ(held, count);
      for (int i = 0; i < count; ++i) {
        const int at = static_cast<int>(i * stored);
        char time[32];
        std::snprintf(time, sizeof time, "2024-01-01 %02d:%02d:%02d", at / 3600, at / 60 % 60, at % 60);
        int found = -1;
        EXPECT_EQ(trkFindTimestep(track, time, 0, &found), 0);
        EXPECT_EQ(found, i) << time;
      }
      trkRelaseTrack(&track);
      trkReleaseFile(&file);
    }
  }
}

// A track of fewer than two steps has no span to give its step length: it
// reads back the length its file states, in every format read, and a step
// appended after the read follows the latest one by that length (in the
// database's write mode 0, which keeps it in memory; a track read from XML
// takes no step).
TEST(trkCTrackLength, FewerThanTwoStepsReadBackTheStatedLength) {
  const auto dir = trktest::TempDir("stated_length");
  for (const int format : {0, 1, 2}) {
    for (int steps = 0; steps <= 2; ++steps) {
      SCOPED_TRACE("format " + std::to_string(format) + ", " + std::to_string(steps) + " steps");
      const std::string name = (dir / (format == 2 ? "steps.track" : "steps.xml")).string();
      std::filesystem::remove(name);
      void* file = nullptr;
      void* track = nullptr;
      int trackNo = 0;
      ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), format, 0, &file), 0);
      ASSERT_EQ(trkAddTrack(file, &track, &trackNo), 0);
      ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-01-01 00:00:00"), 0);
      double length = 3600.0;
      ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), 0);
      const int expected = 4;
      ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, const_cast<int*>(&expected)), 0);
      void* cls = nullptr;
      int classNo = 0;
      ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), 0);
      void* variable = nullptr;
      int index = 0;
      ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), 0);
      ASSERT_EQ(trkPrepareDataAccess(track), 0);
      for (int i = 0; i < steps; ++i) {
        int step = -1;
        ASSERT_EQ(trkAddNextTimestep(track, &step), 0);
        int pid = 0;
        const double value = i;
        ASSERT_EQ(trkAddParticle(track, classNo, 1, 0, &pid), 0);
        ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, step, 0, &value), 0);
        ASSERT_EQ(trkFinaliseTimestep(track), 0);
      }
      ASSERT_EQ(trkSaveTrack(track), 0);
      ASSERT_EQ(trkRelaseTrack(&track), 0);
      ASSERT_EQ(trkReleaseFile(&file), 0);

      file = track = nullptr;
      ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), format, 1, 0, &file), 0);
      // The step appended below stays in memory: nothing is written to the file read.
      if (format == 2) {
        int whole = 0;
        ASSERT_EQ(trkSetFileOption(file, 2, 0, &whole), 0);
      }
      ASSERT_EQ(trkOpenTrack(file, 1, &track), 0);
      int held = -1;
      EXPECT_EQ(trkCountTimesteps(track, &held), 0);
      EXPECT_EQ(held, steps);
      double read = 0.0;
      void* out = &read;
      EXPECT_EQ(trkGetTrackDetail(track, 0x10200006, 0, &out), 0);
      EXPECT_EQ(read, 3600.0);
      // A writer going on sets the count it expects now.
      ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, const_cast<int*>(&expected)), 0);
      int next = -1;
      if (format != 2) {
        EXPECT_EQ(trkAddNextTimestep(track, &next), trkUNDEFINED);
        trkRelaseTrack(&track);
        trkReleaseFile(&file);
        continue;
      }
      EXPECT_EQ(trkAddNextTimestep(track, &next), 0);
      EXPECT_EQ(next, steps);
      // Within a second of the time the stated length gives (the sum of a
      // date and a length need not be the whole second exactly).
      const char* const around[][2] = {{"2023-12-31 23:59:59", "2024-01-01 00:00:01"},
                                       {"2024-01-01 00:59:59", "2024-01-01 01:00:01"},
                                       {"2024-01-01 01:59:59", "2024-01-01 02:00:01"}};
      int after = -1, later = -1;
      EXPECT_EQ(trkFindTimestep(track, around[steps][0], 0x02000002, &after), 0);
      EXPECT_EQ(trkFindTimestep(track, around[steps][1], 0x02000002, &later), 0);
      EXPECT_EQ(after, steps);
      EXPECT_EQ(later, -1);
      trkRelaseTrack(&track);
      trkReleaseFile(&file);
    }
  }
}

namespace {

// start + seconds as "YYYY-MM-DD hh:mm:ss" (UTC arithmetic, as the track's dates have no zone).
std::string TimeAfter(const char* start, long long seconds) {
  std::tm t{};
  std::sscanf(start, "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
              &t.tm_sec);
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  const time_t at = timegm(&t) + static_cast<time_t>(seconds);
  std::tm out{};
  gmtime_r(&at, &out);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &out);
  return text;
}

// A track of one class with `steps` steps from start, each length seconds
// after the one before: computed by trkAddNextTimestep, or given as texts.
void* StepTrack(void* file, const char* start, double length, int steps, bool computed) {
  int classNo = 0;
  void* track = DepthTrack(file, start, length, steps, &classNo);
  for (int i = 0; i < steps; ++i) {
    int step = -1;
    const std::string time = TimeAfter(start, static_cast<long long>(i * length));
    EXPECT_EQ(computed ? trkAddNextTimestep(track, &step) : trkAddTimestep(track, time.c_str(), i, &step), 0);
    EXPECT_EQ(step, i);
  }
  return track;
}

}  // namespace

// A step that trkAddNextTimestep computes lies on the whole second its file
// will store: an exact find of its own time, and a merge of a part with the
// same step times, match in memory as they do after a read.
TEST(trkCTrackNextStep, ComputedStepsLieOnTheWholeSecondsAFileStores) {
  trktest::LoadPlugin();
  constexpr int kSteps = 200;
  for (const char* start : {"2024-01-01 00:00:00", "2023-03-17 13:45:11"}) {
    for (const double length : {1.0, 7.0, 3600.0, 86400.0}) {
      SCOPED_TRACE(std::string(start) + ", " + std::to_string(length) + " s");
      void* file = nullptr;
      ASSERT_EQ(trkCreateFile("next", 4, kPluginFormat, 0, &file), 0);
      void* track = StepTrack(file, start, length, kSteps, true);
      int missed = 0;
      for (int i = 0; i < kSteps; ++i) {
        int found = -1;
        EXPECT_EQ(
            trkFindTimestep(track, TimeAfter(start, static_cast<long long>(i * length)).c_str(), 0, &found),
            0);
        if (found != i) ++missed;
      }
      EXPECT_EQ(missed, 0);
      void* partFile = nullptr;
      ASSERT_EQ(trkCreateFile("part", 4, kPluginFormat, 0, &partFile), 0);
      void* part = StepTrack(partFile, start, length, kSteps, false);
      EXPECT_EQ(trkMergeTracks(&track, &part, nullptr), 0);
      int held = -1;
      EXPECT_EQ(trkCountTimesteps(track, &held), 0);
      EXPECT_EQ(held, kSteps);
      trkRelaseTrack(&part);
      trkReleaseFile(&partFile);
      trkRelaseTrack(&track);
      trkReleaseFile(&file);
    }
  }
}
