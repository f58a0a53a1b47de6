// What every benchmark prints beside its figures: the machine's load average
// and core count (the machine may be shared), before and after the run; and
// multi-thread figures taken while the load was above half the cores are
// marked as not measured.
//
// A benchmark file ends with TQ_BENCH_MAIN() instead of BENCHMARK_MAIN(), and
// a benchmark that runs on several threads calls TqBenchThreads(state,
// threads) once its figures are in.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The one-minute load average, -1 when unknown.
inline double TqBenchLoad() {
  double load[3] = {0, 0, 0};
  return getloadavg(load, 3) >= 1 ? load[0] : -1.0;
}

inline int TqBenchCores() { return int(sysconf(_SC_NPROCESSORS_ONLN)); }

// "load 3.10 1.2 0.9 on 8 cores"
inline std::string TqBenchLoadText() {
  double load[3] = {-1, -1, -1};
  getloadavg(load, 3);
  char text[96];
  std::snprintf(text, sizeof text, "load average %.2f %.2f %.2f on %d cores", load[0], load[1], load[2],
                TqBenchCores());
  return text;
}

// Whether the figures of a run on `threads` threads count: the load counter
// goes with every figure, and with more than one thread a load above half the
// cores labels the row "not measured" and sets the counter measured to 0.
inline bool TqBenchThreads(benchmark::State& state, int threads) {
  const double load = TqBenchLoad();
  const int cores = TqBenchCores();
  state.counters["load"] = load;
  const bool measured = threads <= 1 || (load >= 0 && load <= cores / 2.0);
  state.counters["measured"] = measured ? 1 : 0;
  if (!measured) {
    char label[96];
    std::snprintf(label, sizeof label, "not measured: load %.1f > %d cores / 2", load, cores);
    state.SetLabel(label);
  }
  return measured;
}

inline int TqBenchMain(int argc, char** argv) {
  const std::string before = TqBenchLoadText();
  benchmark::AddCustomContext("machine", before + " (shared with other work: figures vary)");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fprintf(stderr, "after the run: %s\n", TqBenchLoadText().c_str());
  return 0;
}

#define TQ_BENCH_MAIN() \
  int main(int argc, char** argv) { return TqBenchMain(argc, argv); }
