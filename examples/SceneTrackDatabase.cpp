// The track-database scene: a small particle-track file written and read back
// through the C interface of the particle-track library, as a model program
// would: one particle class "Drifters" with the variables x, y (map
// coordinates in metres) and Depth (metres), four particles over six hourly
// time steps, in the track database format "tracks.track". Reading it back
// checks every value and prints a summary.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "DemoScene.h"
#include "trk/trkC/trkC.h"

namespace {

using namespace tqdemo;

// The track database (SQLite) format of the particle-track library.
constexpr int kTrackDatabase = 2;
// Detail ids of the C interface.
constexpr int kStartTime = 0x10040008;   // text "YYYY-MM-DD HH:MM:SS", 19 characters
constexpr int kStepLength = 0x10200006;  // double, seconds
constexpr int kExpectedSteps = 0x10200007;
constexpr int kClassName = 0x08C00001;
constexpr int kVariableCode = 0x04C0000D;
constexpr int kVariableItem = 0x04200007;
constexpr int kVariableUnit = 0x04200008;
// Item and unit codes of the units library (tables in suite/qty/README.md,
// installed beside suite/qty/qty.h).
constexpr int kProjectedCoordinate = 100183;
constexpr int kWaterDepth = 100001;
constexpr int kMeter = 1000;

constexpr int kParticles = 4;
constexpr int kTimesteps = 6;
// The first time step; the others follow hourly.
const char* const kStart = "2026-06-01 00:00:00";

// The values of particle p (1 ..) at time step t: X, Y, Depth.
void ParticleValues(int p, int t, double values[3]) {
  values[0] = 500000.0 + 120.0 * t * p;
  values[1] = 6100000.0 + 80.0 * t - 50.0 * p;
  values[2] = 2.0 + 0.5 * p + 0.1 * t;
}

// The library's text for a status code.
std::string StatusText(int status) {
  char buffer[256] = {};
  char* text = buffer;
  trkGetErrorMessage(status, sizeof buffer, &text);
  return std::to_string(status) + " (" + buffer + ")";
}

// Fails the scene with the call, the library's reason and the place in the
// library that reported it when status is not trkOK.
bool Succeeded(CSceneOutput& output, int status, const char* call) {
  if (status == trkOK) return true;
  // Read first: every call sets the last error and its location, trkGetErrorMessage too.
  const int location = trkGetLastErrorLocation();
  output.Fail(std::string(call) + " failed: " + StatusText(status) + " at location " +
              std::to_string(location));
  return false;
}

bool WriteTracks(CSceneOutput& output, const std::string& path) {
  void* file = nullptr;
  if (!Succeeded(output, trkCreateFile(path.c_str(), int(path.size()), kTrackDatabase, 0, &file),
                 "trkCreateFile"))
    return false;
  void* track = nullptr;
  int trackNo = 0;
  bool ok = Succeeded(output, trkAddTrack(file, &track, &trackNo), "trkAddTrack");
  // The header: the start time (else the track starts on 1899-12-30), the
  // step length in seconds and the number of steps.
  double stepLength = 3600.0;
  int steps = kTimesteps;
  ok = ok &&
       Succeeded(output,
                 trkSetTrackDetail(track, kStartTime, int(std::strlen(kStart)), const_cast<char*>(kStart)),
                 "start time") &&
       Succeeded(output, trkSetTrackDetail(track, kStepLength, 0, &stepLength), "step length") &&
       Succeeded(output, trkSetTrackDetail(track, kExpectedSteps, 0, &steps), "expected steps");
  // The class and its variables; the track owns them.
  void* drifters = nullptr;
  int classNo = 0;
  ok = ok && Succeeded(output, trkAddParticleClass(track, &drifters, &classNo), "trkAddParticleClass");
  // A text goes with its length: strlen, never a number typed in.
  const char* className = "Drifters";
  ok =
      ok && Succeeded(output,
                      trkSetParticleClassDetail(drifters, kClassName, int(std::strlen(className)), className),
                      "class name");
  const struct {
    const char* code;
    int item;
  } variables[] = {{"x", kProjectedCoordinate}, {"y", kProjectedCoordinate}, {"Depth", kWaterDepth}};
  for (const auto& v : variables) {
    void* variable = nullptr;
    int index = 0;
    int item = v.item, unit = kMeter;
    ok = ok && Succeeded(output, trkAddClassVariable(drifters, &variable, &index), "trkAddClassVariable");
    ok = ok && Succeeded(output,
                         trkSetClassVariableDetail(variable, kVariableCode, int(std::string(v.code).size()),
                                                   const_cast<char*>(v.code)),
                         "variable code");
    ok = ok &&
         Succeeded(output, trkSetClassVariableDetail(variable, kVariableItem, 0, &item), "variable item");
    ok = ok &&
         Succeeded(output, trkSetClassVariableDetail(variable, kVariableUnit, 0, &unit), "variable unit");
  }
  // Time steps one after the other: add the step, its particles and their
  // values, then finalise it.
  ok = ok && Succeeded(output, trkPrepareDataAccess(track), "trkPrepareDataAccess");
  for (int t = 0; ok && t < kTimesteps; ++t) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-06-01 %02d:00:00", t);
    // The third argument is the step's number, which the text exports show.
    int index = -1;
    ok = Succeeded(output, trkAddTimestep(track, time, t, &index), "trkAddTimestep");
    for (int p = 1; ok && p <= kParticles; ++p) {
      int pid = 0;
      double values[3];
      ParticleValues(p, t, values);
      ok = Succeeded(output, trkAddParticle(track, classNo, unsigned(p), 0, &pid), "trkAddParticle") &&
           Succeeded(output, trkSetParticleTimestepValues(track, classNo, pid, index, 0, values),
                     "trkSetParticleTimestepValues");
    }
    ok = ok && Succeeded(output, trkFinaliseTimestep(track), "trkFinaliseTimestep");
  }
  ok = ok && Succeeded(output, trkSaveTrack(track), "trkSaveTrack");
  if (track) trkRelaseTrack(&track);
  trkReleaseFile(&file);
  return ok;
}

bool ReadTracks(CSceneOutput& output, const std::string& path) {
  void* file = nullptr;
  if (!Succeeded(output, trkOpenFile(path.c_str(), int(path.size()), kTrackDatabase, 1, 0, &file),
                 "trkOpenFile"))
    return false;
  void* track = nullptr;
  bool ok = Succeeded(output, trkOpenTrack(file, 1, &track), "trkOpenTrack");
  int timesteps = 0, classes = 0;
  ok = ok && Succeeded(output, trkCountTimesteps(track, &timesteps), "trkCountTimesteps") &&
       Succeeded(output, trkCountParticleClass(track, &classes), "trkCountParticleClass");
  // A text read through the interface goes into a buffer of `length`
  // characters that are not NUL, and comes back terminated.
  char name[33] = "                                ";
  void* drifters = nullptr;
  void* nameBuffer = name;
  ok = ok && Succeeded(output, trkGetParticleClassFromID(track, 1, &drifters), "trkGetParticleClassFromID") &&
       Succeeded(output, trkGetParticleClassDetail(drifters, kClassName, 32, &nameBuffer), "class name");
  // The start time likewise: 19 characters, and one for the terminator.
  char start[20] = "...................";
  void* startBuffer = start;
  ok = ok && Succeeded(output, trkGetTrackDetail(track, kStartTime, 19, &startBuffer), "start time");
  double largestError = 0.0;
  for (int p = 1; ok && p <= kParticles; ++p) {
    int pid = 0;
    ok = Succeeded(output, trkGetPIDFromNumber(track, 1, p, 0, &pid), "trkGetPIDFromNumber");
    for (int t = 0; ok && t < timesteps; ++t) {
      double read[3] = {}, expected[3];
      double* values = read;
      ok = Succeeded(output, trkGetParticleTimestepValues(track, 1, pid, t, 0, &values),
                     "trkGetParticleTimestepValues");
      ParticleValues(p, t, expected);
      for (int k = 0; k < 3; ++k) largestError = std::fmax(largestError, std::fabs(read[k] - expected[k]));
    }
  }
  if (track) trkRelaseTrack(&track);
  trkReleaseFile(&file);
  if (!ok) return false;
  std::printf("%s: %d class \"%s\", %d particles over %d time steps from %s, largest difference %g\n",
              std::filesystem::path(path).filename().c_str(), classes, name, kParticles, timesteps, start,
              largestError);
  if (timesteps != kTimesteps || classes != 1 || std::strcmp(name, "Drifters") != 0 ||
      std::strcmp(start, kStart) != 0 || largestError != 0.0) {
    output.Fail("the track file did not read back as written");
    return false;
  }
  return true;
}

void TrackDatabaseScene(CSceneOutput& output) {
  const auto path = output.Path("tracks.track");
  std::error_code ignored;
  std::filesystem::remove(path, ignored);  // the database format creates a new file only
  output.Report(WriteTracks(output, path.string()), path);
  ReadTracks(output, path.string());
}

}  // namespace

TQ_DEMO_SCENE("tracks", 90, TrackDatabaseScene);
