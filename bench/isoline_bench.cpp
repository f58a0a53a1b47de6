// Isoline construction on a 1000 x 1000 node lattice: collecting the contour
// segments (CreateIsolines) and chaining them into polylines (ConnectIsolines).
//
// Two fields over [-1, 1] x [-1, 1]: the paraboloid (x*x + y*y)/2 with 19
// levels 0.05 .. 0.95, and the same paraboloid with uniform noise of +-0.05
// and 11 levels 0.0 .. 1.0. The counters give milliseconds per level for each
// phase, and the number of segments and polylines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"

namespace {

constexpr int kNodes = 1000;

class LatticeIsolines : public CTqIsolineOverlay {
 public:
  explicit LatticeIsolines(const std::vector<float>& values) : m_values(values) {}

  size_t SegmentCount() const { return m_segments; }

 protected:
  // Each cell looks only at the levels inside its value range (the levels are
  // sorted), so the work grows with cells plus crossings.
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override {
    m_segments = 0;
    const double h = 2.0 / (kNodes - 1);
    CQuadElement q;
    CIntersections r;
    for (int k = 0; k + 1 < kNodes; ++k) {
      for (int j = 0; j + 1 < kNodes; ++j) {
        const int dj[4] = {0, 1, 1, 0}, dk[4] = {0, 0, 1, 1};
        double lo = 1e300, hi = -1e300;
        for (int c = 0; c < 4; ++c) {
          q.x[c] = -1.0 + (j + dj[c]) * h;
          q.y[c] = -1.0 + (k + dk[c]) * h;
          q.z[c] = m_values[size_t(k + dk[c]) * kNodes + size_t(j + dj[c])];
          lo = std::min(lo, q.z[c]);
          hi = std::max(hi, q.z[c]);
        }
        // The finders move a level by a relative 1e-7; the margin keeps those in range.
        const float* first = std::lower_bound(levels, levels + count, float(lo - 1e-6 * (1 + std::abs(lo))));
        for (const float* level = first; level < levels + count && *level <= hi + 1e-6 * (1 + std::abs(hi));
             ++level) {
          const int crossed = _FindIntersections(&q, *level, &r);
          if (!crossed) continue;
          const int i = int(level - levels);
          m_segments += AddLine(i, r.x[0], r.y[0], r.x[1], r.y[1], view) != 0;
          if (crossed == 15) m_segments += AddLine(i, r.x[2], r.y[2], r.x[3], r.y[3], view) != 0;
        }
      }
    }
  }
  CString GetMapProjection() override { return CString(); }

 private:
  const std::vector<float>& m_values;
  size_t m_segments = 0;
};

std::vector<float> Field(double noise) {
  std::vector<float> values(size_t(kNodes) * kNodes);
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> uniform(-noise, noise);
  const double h = 2.0 / (kNodes - 1);
  for (int k = 0; k < kNodes; ++k) {
    for (int j = 0; j < kNodes; ++j) {
      const double x = -1.0 + j * h, y = -1.0 + k * h;
      values[size_t(k) * kNodes + j] = float((x * x + y * y) / 2 + (noise > 0 ? uniform(random) : 0.0));
    }
  }
  return values;
}

std::vector<float> Levels(double first, double step, int count) {
  std::vector<float> levels;
  for (int i = 0; i < count; ++i) levels.push_back(float(first + i * step));
  return levels;
}

void Run(benchmark::State& state, double noise, const std::vector<float>& levels) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  const std::vector<float> values = Field(noise);
  CTqChart chart;
  LatticeIsolines overlay(values);
  overlay.SetParent(&chart);
  const CTqRectangle view(-1, -1, 1, 1);
  double create = 0, connect = 0;
  size_t lines = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    overlay.CreateIsolines(view, levels);
    const auto t1 = std::chrono::steady_clock::now();
    overlay.ConnectIsolines();
    const auto t2 = std::chrono::steady_clock::now();
    create += std::chrono::duration<double, std::milli>(t1 - t0).count();
    connect += std::chrono::duration<double, std::milli>(t2 - t1).count();
    lines = 0;
    for (int k = 0; k < overlay.GetIsoLevelCount(); ++k) lines += size_t(overlay.GetPolylineCount(k));
  }
  const double perLevel = double(state.iterations()) * double(levels.size());
  state.counters["create_ms_per_level"] = create / perLevel;
  state.counters["connect_ms_per_level"] = connect / perLevel;
  state.counters["segments"] = double(overlay.SegmentCount());
  state.counters["polylines"] = double(lines);
  overlay.SetParent(nullptr);
}

void BM_IsolinesParaboloid(benchmark::State& state) { Run(state, 0.0, Levels(0.05, 0.05, 19)); }
void BM_IsolinesNoisy(benchmark::State& state) { Run(state, 0.05, Levels(0.0, 0.1, 11)); }

BENCHMARK(BM_IsolinesParaboloid)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IsolinesNoisy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
