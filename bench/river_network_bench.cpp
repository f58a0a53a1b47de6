// River networks: reading a network-editor file whose one branch lists all its
// points, from 10,000 to 160,000 points, as a host loads a surveyed river.
//
// The reading should cost in proportion to the points: the counter x_10k of
// each size is its best time over the best time of 10,000 points in the same
// run, and per_point the time per point in microseconds. A read that grows with
// the square of the points shows x_10k near (n / 10,000)^2 instead of n / 10,000.
// The scattered-order rows read the same network with its points out of file order, as users'
// networks come: they should grow as the in-order ones.
// The header gives the load average and the core count: the machine is shared.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "TqChart/features/TqSimpleRiverData.h"
#include "bench/TqBenchMain.h"

namespace {

// The file of n points along a meandering line, and one branch through all of them; written once
// per size, order and run. Scattered: the points stand in the file in a stride order, and the
// branch still runs 1..n, so nearly every point it names lies out of file order.
const std::string& File(int n, bool scattered) {
  static std::map<std::pair<int, bool>, std::string> files;
  auto [it, inserted] = files.try_emplace({n, scattered});
  if (!inserted) return it->second;
  const char* root = std::getenv("TQ_TEST_TMP");
  std::string path = std::string(root && *root ? root : "/tmp") + "/river-bench-" + std::to_string(getpid()) +
                     "-" + std::to_string(n) + (scattered ? "-scattered" : "") + ".nwk";
  std::string text = "[Riverline_Network_editor]\n  [POINTS]\n";
  char line[128];
  for (int k = 0; k < n; ++k) {
    // 7919 is prime to every size benched.
    const int i = scattered ? int(int64_t(k) * 7919 % n) + 1 : k + 1;
    const int len = std::snprintf(line, sizeof line, "    point = %d, %.3f, %.3f\n", i, 500000.0 + i * 7.5,
                                  6100000.0 + (i % 400) * 2.25);
    text.append(line, size_t(len));
  }
  text += "  EndSect\n  [BRANCHES]\n    [branch]\n      definitions = \"Main\"\n      points = ";
  for (int i = 1; i <= n; ++i) {
    text += std::to_string(i);
    if (i < n) text += ", ";
  }
  text += "\n    EndSect\n  EndSect\nEndSect\n";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size()) path.clear();
  if (out) std::fclose(out);
  it->second = path;
  return it->second;
}

void ReadNetwork(benchmark::State& state, bool scattered, double& best10k) {
  const int n = int(state.range(0));
  const std::string& path = File(n, scattered);
  if (path.empty()) return state.SkipWithError("cannot write the network file");
  double best = 1e300;
  for (auto _ : state) {
    CTqSimpleRiverData data;
    const auto t0 = std::chrono::steady_clock::now();
    const int ok = data.ReadRvlnwkfromFile(path.c_str());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!ok || data.GetPointList()->GetCount() != n) state.SkipWithError("network not read");
  }
  if (n == 10000) best10k = best;
  if (best10k > 0) state.counters["x_10k"] = best / best10k;
  state.counters["per_point_us"] = best / n * 1e6;
  state.counters["load"] = TqBenchLoad();
  state.SetItemsProcessed(state.iterations() * n);
}

double g_best10k = 0.0, g_scatteredBest10k = 0.0;

void BM_ReadNetwork(benchmark::State& state) { ReadNetwork(state, false, g_best10k); }
void BM_ReadNetworkScatteredOrder(benchmark::State& state) { ReadNetwork(state, true, g_scatteredBest10k); }

}  // namespace

// 10,000 runs first: the other sizes' ratios are over it.
BENCHMARK(BM_ReadNetwork)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReadNetworkScatteredOrder)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

TQ_BENCH_MAIN();
