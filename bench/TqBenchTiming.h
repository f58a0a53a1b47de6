// Timing helpers of the isoline comparisons: the thread's own CPU time, which
// other work on the core does not inflate, and the floor of any contouring,
// the time to write its output points once.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <memory>

// CPU milliseconds of this thread so far.
inline double TqBenchThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
}

// Writing `points` points (x and y as doubles) once into new memory, page
// faults included; the best of three, in milliseconds.
inline double TqBenchWriteFloorMs(size_t points) {
  double best = HUGE_VAL;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<double[]> out(new double[2 * points]);
    for (size_t p = 0; p < 2 * points; ++p) out[p] = double(p);
    benchmark::DoNotOptimize(out.get());
    best = std::min(best,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}
