// The model beside a .NET chart host, as a program of its own:
//   TrackModel write FILE  writes the track database of the chart's particle
//                          tests, with variable ranges that need no time step
//                          read, so that the chart reads each step when it
//                          first draws it;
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
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2]);
  std::fputs("usage: TrackModel write|hold FILE\n", stderr);
  return 1;
}
