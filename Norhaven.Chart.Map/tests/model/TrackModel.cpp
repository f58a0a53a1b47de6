// The model beside a .NET chart host, as a program of its own:
//   TrackModel write FILE  writes the track database of the chart's particle
//                          tests, with variable ranges that need no time step
//                          read, so that the chart reads each step when it
//                          first draws it;
//   TrackModel unsaved FILE  writes the same track by saves (file option 2 =
//                          0), as a model that ends without its last save
//                          and sets each particle's values of the last time
//                          step twice, the second time with a depth it then
//                          modifies;
//   TrackModel hold FILE   holds the file in an exclusive transaction, says
//                          "held" on its output once it does, and lets go when
//                          its input ends (the host closes it, or ends).
// Exit status 0 when it did what it was asked, 1 otherwise.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TqParticleFixtures.h"

namespace {

int Write(const std::string& file) {
  if (tqparticles::WriteTrackDatabase(file) != trkOK) return 1;
  sqlite3* db = nullptr;
  const bool done = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db,
                                 "UPDATE VARIABLES SET MinValue=-1000, MaxValue=1000 WHERE Code<>'Depth'; "
                                 "UPDATE VARIABLES SET MinValue=1.5, MaxValue=5.25 WHERE Code='Depth'",
                                 nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return done ? 0 : 1;
}

int WriteUnsaved(const std::string& path) {
  using namespace tqparticles;
  std::remove(path.c_str());
  void* file = nullptr;
  void* track = nullptr;
  void* cls = nullptr;
  int rc = trkOK, trackNo = 0, classNo = 0;
  auto check = [&rc](int code) {
    if (rc == trkOK) rc = code;
    return rc == trkOK;
  };
  check(trkCreateFile(path.c_str(), static_cast<int>(path.size()), 2, 0, &file));
  int bySaves = 0;
  check(trkSetFileOption(file, 2, sizeof bySaves, &bySaves));
  check(trkAddTrack(file, &track, &trackNo));
  check(trkAddParticleClass(track, &cls, &classNo));
  check(trkSetParticleClassDetail(cls, 0x08C00001, 8, const_cast<char*>("Drifters")));
  const struct {
    const char* code;
    int item;
  } vars[] = {{"x", 100183}, {"y", 100183}, {"Depth", 100001}};
  for (const auto& var : vars) {
    void* variable = nullptr;
    int index = 0, item = var.item, unit = 1000;
    check(trkAddClassVariable(cls, &variable, &index));
    check(trkSetClassVariableDetail(variable, 0x04C0000D, static_cast<int>(std::strlen(var.code)),
                                    const_cast<char*>(var.code)));
    check(trkSetClassVariableDetail(variable, 0x04200007, 0, &item));
    check(trkSetClassVariableDetail(variable, 0x04200008, 0, &unit));
  }
  check(trkPrepareDataAccess(track));
  const int last = kTimeSteps - 1;
  for (int t = 0; t < kTimeSteps && rc == trkOK; ++t) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-06-01 %02d:00:00", t);
    int index = -1;
    check(trkAddTimestep(track, time, 0, &index));
    for (int p = 1; p <= kParticles && rc == trkOK; ++p) {
      const SValues v = Values(p, t);
      if (v.x == kMissing) continue;
      int pid = 0;
      check(trkAddParticle(track, classNo, static_cast<unsigned>(p), 0, &pid));
      if (t == last) {
        const double first[3] = {0.0, 0.0, 0.0};
        const double again[3] = {v.x, v.y, -9.0};
        check(trkSetParticleTimestepValues(track, classNo, pid, index, 0, first));
        check(trkSetParticleTimestepValues(track, classNo, pid, index, 0, again));
        check(trkModifyParticleTimestepValue(track, classNo, pid, index, 2, v.depth));
      } else {
        const double values[3] = {v.x, v.y, v.depth};
        check(trkSetParticleTimestepValues(track, classNo, pid, index, 0, values));
      }
    }
    check(trkFinaliseTimestep(track));
    if (t == 1) check(trkSaveTrack(track));
  }
  // No save: the release writes the steps and values since the last one.
  if (track) check(trkRelaseTrack(&track));
  if (file) check(trkReleaseFile(&file));
  return rc == trkOK ? 0 : 1;
}

int Hold(const std::string& file) {
  sqlite3* db = nullptr;
  const bool held = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (held) {
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  return held ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) return Write(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "unsaved") == 0) return WriteUnsaved(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2]);
  std::fputs("usage: TrackModel write|unsaved|hold FILE\n", stderr);
  return 1;
}
