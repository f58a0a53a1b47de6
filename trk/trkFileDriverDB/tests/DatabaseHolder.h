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
// model's writes go in, its commit waits), in an exclusive one (every
// statement of the model waits), in one begun IMMEDIATE (it may write; other
// writers wait), or as a first reader making its read indexes (the same, with
// an index made and not yet committed).
enum class EHold { kRead, kExclusive, kImmediate, kIndexing };

inline const char* Name(EHold hold) {
  switch (hold) {
    case EHold::kRead:
      return "read";
    case EHold::kExclusive:
      return "exclusive";
    case EHold::kImmediate:
      return "immediate";
    case EHold::kIndexing:
      return "making read indexes";
  }
  return "";
}

// In a second program: takes the file and tells the first through channel
// whether it holds it; then keeps it until killed.
[[noreturn]] inline void HoldInChild(const std::string& file, EHold hold, int channel) {
  sqlite3* db = nullptr;
  bool held = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  if (hold == EHold::kExclusive) {
    held = held && sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
  } else if (hold == EHold::kImmediate) {
    held = held && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  } else if (hold == EHold::kIndexing) {
    held = held && sqlite3_exec(db,
                                "BEGIN IMMEDIATE; CREATE INDEX IF NOT EXISTS I_T_TID ON "
                                "TIMESTEPS(_TimestepID, TimestepValue)",
                                nullptr, nullptr, nullptr) == SQLITE_OK;
  } else {
    held = held && sqlite3_exec(db, "BEGIN; SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
                       SQLITE_OK;
  }
  const char byte = held ? 1 : 0;
  if (write(channel, &byte, 1) != 1) _exit(2);
  pause();
  _exit(0);
}

// A second program holding the file until Free: its pid once it holds the
// lock, or -1.
inline pid_t Hold(const std::string& file, EHold hold) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    HoldInChild(file, hold, channel[1]);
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

// A second program started before the first opens the file, that takes it
// when told: for a hold in the middle of a call of the first. (One forked
// there would take the first's own locks on the file for its own.)
class CLaterHolder {
 public:
  CLaterHolder(const std::string& file, EHold hold) {
    if (pipe(m_Go) != 0 || pipe(m_Held) != 0) return;
    m_Child = fork();
    if (m_Child == 0) {
      char byte = 0;
      if (read(m_Go[0], &byte, 1) != 1) _exit(2);
      HoldInChild(file, hold, m_Held[1]);
    }
  }
  ~CLaterHolder() {
    Free();
    for (int fd : {m_Go[0], m_Go[1], m_Held[0], m_Held[1]})
      if (fd >= 0) close(fd);
  }
  CLaterHolder(const CLaterHolder&) = delete;
  CLaterHolder& operator=(const CLaterHolder&) = delete;
  // Whether the second program took the file.
  bool Take() {
    if (m_Child <= 0) return false;
    const char go = 1;
    char byte = 0;
    return write(m_Go[1], &go, 1) == 1 && read(m_Held[0], &byte, 1) == 1 && byte == 1;
  }
  // Ends the second program and its hold.
  void Free() {
    if (m_Child <= 0) return;
    kill(m_Child, SIGKILL);
    waitpid(m_Child, nullptr, 0);
    m_Child = -1;
  }

 private:
  int m_Go[2] = {-1, -1};
  int m_Held[2] = {-1, -1};
  pid_t m_Child = -1;
};

inline void Free(pid_t holder) {
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

}  // namespace trkdbhold
