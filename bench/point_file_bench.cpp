// XYZ point files: reading a file of 1,000,000 lines "x y z" and drawing its
// points into a 1920 x 1080 image, as a host shows a survey.
//
// Floors in the same run: BM_PlainParse reads the same file into memory and
// parses its three numbers per line with strtod into a vector, nothing else;
// BM_MemcpyFloor copies the file's bytes. The counters x_parse and x_memcpy of
// the reading and the drawing are their time over those floors' best times.
// The header gives the load average and the core count: the machine is shared.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TqChart/features/TqXYZOverlay.h"
#include "TqChart/frame/TqChart.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "bench/TqBenchMain.h"
#include "bench/TqBenchWindow.h"

namespace {

constexpr int kLines = 1000000, kWidth = 1920, kHeight = 1080;

struct SFile {
  std::string path;
  std::string bytes;
};

// A survey of soundings over 20 x 10 km, written once per run.
const SFile& File() {
  static const SFile file = [] {
    SFile f;
    const char* root = std::getenv("TQ_TEST_TMP");
    f.path = std::string(root && *root ? root : "/tmp") + "/point-bench-" + std::to_string(getpid()) + ".xyz";
    f.bytes.reserve(size_t(kLines) * 32);
    char line[96];
    for (int i = 0; i < kLines; ++i) {
      const double x = 500000.0 + (i % 2000) * 10.0 + 0.25, y = 6100000.0 + (i / 2000) * 20.0 + 0.5;
      const double z = -20.0 + 15.0 * std::sin(x * 1e-3) * std::cos(y * 1e-3);
      const int n = std::snprintf(line, sizeof line, "%.2f %.2f %.3f\n", x, y, z);
      f.bytes.append(line, size_t(n));
    }
    FILE* out = std::fopen(f.path.c_str(), "wb");
    if (!out || std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) != f.bytes.size()) f.path.clear();
    if (out) std::fclose(out);
    return f;
  }();
  return file;
}

double g_parseBest = 0.0, g_memcpyBest = 0.0;

template <class F>
double Best(benchmark::State& state, F f) {
  double best = 1e300;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void Ratios(benchmark::State& state, double best) {
  if (g_parseBest > 0) state.counters["x_parse"] = best / g_parseBest;
  if (g_memcpyBest > 0) state.counters["x_memcpy"] = best / g_memcpyBest;
}

void BM_MemcpyFloor(benchmark::State& state) {
  const SFile& file = File();
  std::vector<char> to(file.bytes.size());
  g_memcpyBest = Best(state, [&] {
    std::memcpy(to.data(), file.bytes.data(), file.bytes.size());
    benchmark::DoNotOptimize(to.data());
  });
}

void BM_PlainParse(benchmark::State& state) {
  const SFile& file = File();
  if (file.path.empty()) return state.SkipWithError("cannot write the point file");
  g_parseBest = Best(state, [&] {
    FILE* in = std::fopen(file.path.c_str(), "rb");
    std::string text(file.bytes.size(), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in));
    std::fclose(in);
    std::vector<double> values;
    values.reserve(size_t(kLines) * 3);
    const char* p = text.c_str();
    for (char* end = nullptr;; p = end) {
      const double v = std::strtod(p, &end);
      if (end == p) break;
      values.push_back(v);
    }
    benchmark::DoNotOptimize(values.data());
  });
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_XYZRead(benchmark::State& state) {
  const SFile& file = File();
  CTqXYZData data;
  Ratios(state, Best(state, [&] {
           if (!data.ReadXYZfromTextFile(file.path.c_str()) || data.GetData()->size() != size_t(kLines))
             state.SkipWithError("file not read");
         }));
  state.SetItemsProcessed(state.iterations() * kLines);
}

// thinning: the default threshold of visible points (500000), or 0 for every point.
void Draw(benchmark::State& state, unsigned long threshold) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const SFile& file = File();
  CTqXYZData data;
  if (!data.ReadXYZfromTextFile(file.path.c_str())) return state.SkipWithError("file not read");
  CTqRectangle area;
  data.GetDataArea(area);
  TqBenchWindow host{kWidth, kHeight};
  CTqChart chart;
  chart.Create(&host, CTqChart::E_XY_PLOT, area.x0, area.y0, area.x1, area.y1, CString("x"), CString("y"), 0,
               0);
  CTqXYZOverlay overlay;
  overlay.CreatePalette(CTqZOverlay::Rainbow, 16, 0, -1e-35, -1e-35);
  overlay.SetData(&data);
  overlay.SetVisiblePointsThreshold(threshold);
  chart.AddOverlay(&overlay);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
  CBitmap* old = dc.SelectObject(&bitmap);
  chart.OnSize(&dc, 0, kWidth, kHeight);
  Ratios(state, Best(state, [&] { chart.Draw(&dc); }));
  dc.SelectObject(old);
  chart.RemoveOverlay(&overlay);
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_XYZDrawThinned(benchmark::State& state) { Draw(state, 500000); }
void BM_XYZDrawAll(benchmark::State& state) { Draw(state, 0); }

BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_XYZRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_XYZDrawThinned)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XYZDrawAll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (const int failed = TqBenchMain(argc, argv)) return failed;
  std::remove(File().path.c_str());
  return 0;
}
