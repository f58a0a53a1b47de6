// River networks: reading a network-editor file of 10,000 to 160,000 points,
// as a host loads a surveyed river.
//
// The reading should cost in proportion to the points: the counter x_10k of
// each size is its best CPU time over the best CPU time of 10,000 points of the
// same layout in the same run, cpu_s that best time in seconds, and
// per_point_us the time per point. A read that grows with the square of the
// points shows x_10k near (n / 10,000)^2 instead of n / 10,000.
// The layouts: one branch through the points in file order; the same with the
// points out of file order, as users' networks come; that with one point
// number given twice, as hand-edited and merged files have; n / 4 branches of
// 4 points each; and those with one point number given twice. All should grow
// as the first.
// The header gives the load average and the core count: the machine is shared.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "TqChart/features/TqSimpleRiverData.h"
#include "bench/TqBenchMain.h"
#include "bench/TqBenchTiming.h"

namespace {

enum ELayout { E_IN_ORDER, E_SCATTERED, E_SCATTERED_REPEAT, E_FOURS, E_FOURS_REPEAT, E_LAYOUTS };
const char* const kLayoutNames[E_LAYOUTS] = {"in-order", "scattered", "scattered-repeat", "fours",
                                             "fours-repeat"};

bool Scattered(ELayout layout) { return layout == E_SCATTERED || layout == E_SCATTERED_REPEAT; }
bool Repeat(ELayout layout) { return layout == E_SCATTERED_REPEAT || layout == E_FOURS_REPEAT; }
// Points the file gives: n, and one more where a number is given twice.
int PointCount(int n, ELayout layout) { return n + (Repeat(layout) ? 1 : 0); }

// The file of n points 1..n along a meandering line, and its branches; written
// once per size, layout and run. Scattered: the points stand in the file in a
// stride order, and the branch still runs 1..n, so nearly every point it names
// lies out of file order. Repeat: after the others, a point at another place
// is numbered n / 2 again. Fours: branches 1-4, 5-8, ...
const std::string& File(int n, ELayout layout) {
  static std::map<std::pair<int, int>, std::string> files;
  auto [it, inserted] = files.try_emplace({n, int(layout)});
  if (!inserted) return it->second;
  const char* root = std::getenv("TQ_TEST_TMP");
  std::string path = std::string(root && *root ? root : "/tmp") + "/river-bench-" + std::to_string(getpid()) +
                     "-" + std::to_string(n) + "-" + kLayoutNames[layout] + ".nwk";
  std::string text = "[Riverline_Network_editor]\n  [POINTS]\n";
  char line[128];
  auto point = [&](int i, double shift) {
    const int len = std::snprintf(line, sizeof line, "    point = %d, %.3f, %.3f\n", i, 500000.0 + i * 7.5,
                                  6100000.0 + (i % 400) * 2.25 + shift);
    text.append(line, size_t(len));
  };
  // 7919 is prime to every size benched.
  for (int k = 0; k < n; ++k) point(Scattered(layout) ? int(int64_t(k) * 7919 % n) + 1 : k + 1, 0.0);
  if (Repeat(layout)) point(n / 2, 1.0);
  text += "  EndSect\n  [BRANCHES]\n";
  const int per = layout == E_FOURS || layout == E_FOURS_REPEAT ? 4 : n;
  for (int first = 1; first <= n; first += per) {
    text += "    [branch]\n      definitions = \"B" + std::to_string(first) + "\"\n      points = ";
    for (int i = first; i < first + per && i <= n; ++i) text += (i > first ? ", " : "") + std::to_string(i);
    text += "\n    EndSect\n";
  }
  text += "  EndSect\nEndSect\n";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size()) path.clear();
  if (out) std::fclose(out);
  it->second = path;
  return it->second;
}

// The points of every branch together.
int BranchPoints(CTqSimpleRiverData& data) {
  int count = 0;
  CObList* rivers = data.GetRiverList();
  for (POSITION r = rivers->GetHeadPosition(); r;)
    count += int(static_cast<CTqSimpleRiver*>(rivers->GetNext(r))->m_points.GetCount());
  return count;
}

double g_best10k[E_LAYOUTS] = {};

void ReadNetwork(benchmark::State& state, ELayout layout) {
  const int n = int(state.range(0));
  const std::string& path = File(n, layout);
  if (path.empty()) return state.SkipWithError("cannot write the network file");
  // A read before the timed ones: the first read of a size, into memory new
  // to the process, may cost several times a later one.
  CTqSimpleRiverData().ReadRvlnwkfromFile(path.c_str());
  double best = 1e300;
  for (auto _ : state) {
    CTqSimpleRiverData data;
    const double t0 = TqBenchThreadCpuMs();
    const int ok = data.ReadRvlnwkfromFile(path.c_str());
    best = std::min(best, (TqBenchThreadCpuMs() - t0) / 1e3);
    // Every branch whole: each names each of its points once.
    if (!ok || data.GetPointList()->GetCount() != PointCount(n, layout) || BranchPoints(data) != n)
      state.SkipWithError("network not read");
  }
  if (n == 10000) g_best10k[layout] = best;
  if (g_best10k[layout] > 0) state.counters["x_10k"] = best / g_best10k[layout];
  state.counters["cpu_s"] = best;
  state.counters["per_point_us"] = best / n * 1e6;
  state.counters["load"] = TqBenchLoad();
  state.SetLabel(kLayoutNames[layout]);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_ReadNetwork(benchmark::State& state) { ReadNetwork(state, E_IN_ORDER); }
void BM_ReadNetworkScatteredOrder(benchmark::State& state) { ReadNetwork(state, E_SCATTERED); }
void BM_ReadNetworkScatteredRepeat(benchmark::State& state) { ReadNetwork(state, E_SCATTERED_REPEAT); }
void BM_ReadNetworkFours(benchmark::State& state) { ReadNetwork(state, E_FOURS); }
void BM_ReadNetworkFoursRepeat(benchmark::State& state) { ReadNetwork(state, E_FOURS_REPEAT); }

// 10,000 runs first: the other sizes' ratios are over it. Reads go on for a
// second of CPU time a size (wall time on a loaded machine would stop after
// one), so that the best of several is taken.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {10000, 20000, 40000, 80000, 160000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

}  // namespace

BENCHMARK(BM_ReadNetwork)->Apply(Sizes);
BENCHMARK(BM_ReadNetworkScatteredOrder)->Apply(Sizes);
BENCHMARK(BM_ReadNetworkScatteredRepeat)->Apply(Sizes);
BENCHMARK(BM_ReadNetworkFours)->Apply(Sizes);
BENCHMARK(BM_ReadNetworkFoursRepeat)->Apply(Sizes);

TQ_BENCH_MAIN();
