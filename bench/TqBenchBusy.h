// Half the cores kept busy by other work while an object lives: shells that
// spin, started as programs of their own. Threads of the benchmark's own
// process would count as its own work (the thread choice subtracts those),
// and a fork would share its pages until written.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

class TqBenchBusyHalf {
 public:
  TqBenchBusyHalf() {
    char shell[] = "/bin/sh", flag[] = "-c", loop[] = "while :; do :; done";
    char* args[] = {shell, flag, loop, nullptr};
    for (int i = 0; i < int(sysconf(_SC_NPROCESSORS_ONLN)) / 2; ++i) {
      pid_t child = 0;
      if (posix_spawn(&child, shell, nullptr, nullptr, args, environ) == 0) m_children.push_back(child);
    }
    usleep(100000);  // the children show as runnable
  }
  TqBenchBusyHalf(const TqBenchBusyHalf&) = delete;
  TqBenchBusyHalf& operator=(const TqBenchBusyHalf&) = delete;
  ~TqBenchBusyHalf() {
    for (pid_t child : m_children) kill(child, SIGKILL);
    for (pid_t child : m_children) waitpid(child, nullptr, 0);
  }

 private:
  std::vector<pid_t> m_children;
};
