// xfio: writing and reading a 1000 x 1000 grid over 100 time steps.
//
// Reading one time step should cost about one pass over its bytes: compare the bytes per second
// of BM_XfioReadTimeStep with BM_XfioCopyTimeStep, a plain copy of the same amount from memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "suite/xfio/xfio.h"
#include "bench/TqBenchMain.h"

namespace {

constexpr int kJ = 1000, kK = 1000, kSteps = 100;
constexpr size_t kCells = static_cast<size_t>(kJ) * kK;

std::string GridPath() {
  const char* root = std::getenv("TQ_TEST_TMP");
  return std::string(root && *root ? root : "/tmp") + "/xfio-bench-" + std::to_string(getpid()) + ".grd2";
}

// Writes the grid file; returns false when the library refuses.
bool WriteGrid(const std::string& path, std::vector<float>& values) {
  GrdHeader* h = nullptr;
  xfioFile* f = nullptr;
  if (grdHeaderCreate(2, "bench", "", 1, 1, 1, &h) != XFIO_OK) return false;
  grdSetEqCalendarAxis(h, "2020-01-01", "00:00:00", 1400, 0.0, 3600.0, 0);
  grdSetItemInfo(h, grdItemD(h, 1), 100000, "Water level", 1003, XFIO_FLOAT);
  grdSetItemAxisEqD2(grdItemD(h, 1), 1000, kJ, kK, 0.0f, 0.0f, 10.0f, 10.0f);
  bool ok = grdFileCreate(path.c_str(), h, &f) == XFIO_OK;
  for (int s = 0; ok && s < kSteps; ++s) {
    values[0] = static_cast<float>(s);  // a different block each step
    ok = grdWriteItemTimeStep(h, f, 0.0, values.data()) == XFIO_OK;
  }
  if (f) grdFileClose(h, &f);
  grdHeaderDestroy(&h);
  return ok;
}

struct GridFile {
  std::string path = GridPath();
  bool ok;
  GridFile() {
    std::vector<float> values(kCells);
    for (size_t i = 0; i < kCells; ++i) values[i] = static_cast<float>(i % 977) * 0.01f;
    ok = WriteGrid(path, values);
  }
  ~GridFile() { unlink(path.c_str()); }
};

const GridFile& SharedGrid() {
  static GridFile grid;
  return grid;
}

void BM_XfioWriteGrid(benchmark::State& state) {
  const std::string path = GridPath() + ".w";
  std::vector<float> values(kCells, 1.5f);
  for (auto _ : state)
    if (!WriteGrid(path, values)) state.SkipWithError(grdGetLastErrorText());
  unlink(path.c_str());
  state.SetBytesProcessed(state.iterations() * kSteps * static_cast<int64_t>(kCells * sizeof(float)));
}
BENCHMARK(BM_XfioWriteGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

// Random access to one time step of the open file, optionally converted feet -> metre.
void ReadTimeStep(benchmark::State& state, bool convert) {
  const GridFile& grid = SharedGrid();
  GrdHeader* h = nullptr;
  xfioFile* f = nullptr;
  if (!grid.ok || grdFileRead(grid.path.c_str(), &h, &f) != XFIO_OK) {
    state.SkipWithError("cannot make or open the grid file");
    return;
  }
  if (convert) grdSetItemUnitConversion(grdItemD(h, 1), XFIO_CONVERT_TO_UNIT, 1000);
  std::vector<float> values(kCells);
  int step = 0;
  for (auto _ : state) {
    grdFindItemDynamic(h, f, step, 1);
    double time = 0;
    grdReadItemTimeStep(h, f, &time, values.data());
    benchmark::DoNotOptimize(values.data());
    step = (step + 37) % kSteps;
  }
  grdFileClose(h, &f);
  grdHeaderDestroy(&h);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCells * sizeof(float)));
}

void BM_XfioReadTimeStep(benchmark::State& state) { ReadTimeStep(state, false); }
BENCHMARK(BM_XfioReadTimeStep)->Unit(benchmark::kMillisecond);

void BM_XfioReadTimeStepConverted(benchmark::State& state) { ReadTimeStep(state, true); }
BENCHMARK(BM_XfioReadTimeStepConverted)->Unit(benchmark::kMillisecond);

// The yardstick: one copy of a time step's bytes.
void BM_XfioCopyTimeStep(benchmark::State& state) {
  std::vector<float> from(kCells, 1.0f), to(kCells);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kCells * sizeof(float));
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCells * sizeof(float)));
}
BENCHMARK(BM_XfioCopyTimeStep)->Unit(benchmark::kMillisecond);

}  // namespace

TQ_BENCH_MAIN()
