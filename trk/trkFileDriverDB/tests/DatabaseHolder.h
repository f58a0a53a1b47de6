// A second program that holds a track database past the library's wait, for
// the tests of what a model and a chart host do beside it.
#pragma once

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace trkdbhold {

// How a second program holds the file: reading in a long transaction (the
// model's writes go in, its commit waits) or in an exclusive one (every
// statement of the model waits).
enum class EHold { kRead, kExclusive };

inline const char* Name(EHold hold) { return hold == EHold::kRead ? "read" : "exclusive"; }

// A second program holding the file until Free: its pid once it holds the
// lock, or -1.
inline pid_t Hold(const std::string& file, EHold hold) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    sqlite3* db = nullptr;
    bool held = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (hold == EHold::kExclusive) {
      held = held && sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    } else {
      held = held && sqlite3_exec(db, "BEGIN; SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr,
                                  nullptr) == SQLITE_OK;
    }
    const char byte = held ? 1 : 0;
    if (write(channel[1], &byte, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  close(channel[1]);
  if (child < 0) {
    close(channel[0]);
    return -1;
  }
  char byte = 0;
  const bool held = read(channel[0], &byte, 1) == 1 && byte == 1;
  close(channel[0]);
  if (held) return child;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

inline void Free(pid_t holder) {
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

}  // namespace trkdbhold
