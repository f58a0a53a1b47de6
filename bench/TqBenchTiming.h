// Timing helpers of the isoline comparisons: the thread's own CPU time, which
// other work on the core does not inflate, and the floor of any contouring,
// the time to write its output points once.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/mman.h>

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

// Writing `points` points (x and y as doubles) once, in milliseconds, the
// best of three: into new memory, page faults included (`reused` false), or
// into memory written once before (`reused` true), as a warm run finds it.
inline double TqBenchWriteFloorMs(size_t points, bool reused = false) {
  double best = HUGE_VAL;
  std::unique_ptr<double[]> kept;
  if (reused) {
    kept.reset(new double[2 * points]);
    for (size_t p = 0; p < 2 * points; ++p) kept[p] = 0.0;
    benchmark::DoNotOptimize(kept.get());
  }
  const size_t bytes = 2 * points * sizeof(double);
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    // New pages straight from the system: the C library may be set to keep
    // and hand out again what was freed.
    void* fresh = reused || !bytes ? nullptr
                                   : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) return HUGE_VAL;
    double* out = reused ? kept.get() : static_cast<double*>(fresh);
    for (size_t p = 0; p < 2 * points && out; ++p) out[p] = double(p);
    benchmark::DoNotOptimize(out);
    best = std::min(best,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (fresh) munmap(fresh, bytes);
  }
  return best;
}
