// The peak resident memory of a piece of work run in a process of its own: a
// fork of this one, whose ru_maxrss counts only what the work and the pages
// it shares with this process (copied at the fork) brought in.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

// Runs work() in a forked child; its peak resident MiB, or -1 when the work
// answered false or the child died. *seconds, when given, gets the child's
// wall time.
inline double TqBenchChildPeakMiB(const std::function<bool()>& work, double* seconds = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) _exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1.0;
  if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kB
}
