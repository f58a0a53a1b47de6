// Time-series charts: loading 20 series of 100,000 steps each from a data
// file and drawing them into a 1920 x 1080 image.
//
// Loading should cost little more than reading the file: compare
// BM_TSLoad with BM_TSRawRead, which reads every item of every step through
// xfio into a buffer and nothing else. Drawing is compared with
// BM_TSLoadAndDraw - BM_TSLoad; BM_TSCopyFloor copies the 16 MB of times and
// values the overlays hold.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/timeseries/TqTSOverlayList.h"
#include "platform/gdi/DC.h"
#include "suite/xfio/xfio.h"
#include "bench/TqBenchMain.h"
#include "bench/TqBenchWindow.h"

namespace {

// Times loading a generated series file into a new chart, with and without drawing, beside a bare
// read of the same file and a memory copy. Shared() writes the file on first use, outside the
// timing loops, and its destructor deletes it at exit. Load() turns the file into item
// definitions, hands them to an overlay list that fills the chart, and draws on request. Each job
// reports 20 x 100,000 = 2,000,000 values per iteration, so the rates compare directly.
constexpr int kItems = 20, kSteps = 100000, kWidth = 1920, kHeight = 1080;

// The process id in the name keeps runs going on at the same time from writing to one another's
// file.
std::string SeriesPath() {
  const char* root = std::getenv("TQ_TEST_TMP");
  return std::string(root && *root ? root : "/tmp") + "/ts-bench-" + std::to_string(getpid()) + ".grd0";
}

struct SeriesFile {
  std::string path = SeriesPath();
  bool ok = false;
  // Writes the file step by step, one value per item in turn. The ok flag is tested in both loops,
  // so the first failed write ends them, and callers skip their benchmark when it is false.
  SeriesFile() {
    grdInitSystem();
    GrdHeader* h = nullptr;
    xfioFile* f = nullptr;
    if (grdHeaderCreate(1, "bench", "", 1, kItems, 1, &h) != XFIO_OK) return;
    grdSetEqCalendarAxis(h, "2020-01-01", "00:00:00", 1400, 0.0, 600.0, 0);
    for (int i = 1; i <= kItems; ++i) {
      grdSetItemInfo(h, grdItemD(h, i), 100000, "Water level", 1000, XFIO_FLOAT);
      grdSetItemAxisEqD0(grdItemD(h, i), 1000);
    }
    ok = grdFileCreate(path.c_str(), h, &f) == XFIO_OK;
    for (int s = 0; ok && s < kSteps; ++s)
      for (int i = 0; ok && i < kItems; ++i) {
        // Item i swings around i with amplitude 1, and higher items swing faster: item 0 stays
        // within -1..1 and turns through about 100 radians, item 19 stays within 18..20 and turns
        // through about 2000.
        const float v = static_cast<float>(i + std::sin(s * 0.001 * (i + 1)));
        ok = grdWriteItemTimeStep(h, f, 0.0, &v) == XFIO_OK;
      }
    // The close comes first in the condition so that it runs even after a failed write; the && ok
    // then keeps an earlier failure from being overwritten.
    if (f) ok = grdFileClose(h, &f) == XFIO_OK && ok;
    grdHeaderDestroy(&h);
  }
  ~SeriesFile() { unlink(path.c_str()); }
};

const SeriesFile& Shared() {
  static SeriesFile file;
  return file;
}

std::vector<CTqTSItemDef> Items(const std::string& path) {
  std::vector<CTqTSItemDef> items(kItems);
  for (int i = 0; i < kItems; ++i) {
    items[i].m_fileName = path.c_str();
    // Item numbers in the file start at 1, while this loop counts from 0.
    items[i].m_itemNo = i + 1;
    // Runs from blue to red, and stays within 0..255 for 20 items: the last gets (190, 0, 65).
    // More than 26 items would push the blue part below 0.
    items[i].m_linePresentation.SetColor(RGB(10 * i, 0, 255 - 10 * i));
  }
  return items;
}

// Body of both load benchmarks. The window, DC and bitmap are made once before the timing; the
// chart, item definitions and overlay list are new in each iteration, so their construction and
// destruction are timed along with the load.
void Load(benchmark::State& state, bool draw) {
  const SeriesFile& file = Shared();
  if (!file.ok) return state.SkipWithError("cannot write the series file");
  TqBenchWindow host{kWidth, kHeight};
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
  CBitmap* old = dc.SelectObject(&bitmap);
  for (auto _ : state) {
    CTqChart chart;
    chart.Create(&host, CTqChart::E_TIME_PLOT, 0, 0, 1, 1, CString("t"), CString("y"), 0, 0);
    std::vector<CTqTSItemDef> items = Items(file.path);
    CTqTimeAxisDef primary, secondary;
    CTqTSOverlayList list;
    if (!list.AddItemsToChart(&chart, items.data(), kItems, &primary, &secondary))
      return state.SkipWithError("load failed");
    if (draw) {
      dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255));
      // The chart gets its size before it draws. The background fill above is part of the drawing
      // time.
      chart.OnSize(&dc, 0, kWidth, kHeight);
      chart.Draw(&dc);
    }
    benchmark::DoNotOptimize(chart.GetOverlayCount());
  }
  // The bitmap is destroyed before the DC, so it must no longer be selected by then.
  dc.SelectObject(old);
  state.SetItemsProcessed(state.iterations() * int64_t(kItems) * kSteps);
}

void BM_TSLoad(benchmark::State& state) { Load(state, false); }
void BM_TSLoadAndDraw(benchmark::State& state) { Load(state, true); }

void BM_TSRawRead(benchmark::State& state) {
  const SeriesFile& file = Shared();
  if (!file.ok) return state.SkipWithError("cannot write the series file");
  // Allocated and zeroed before the loop, so the timed part only overwrites memory already in use.
  std::vector<double> values(static_cast<size_t>(kItems) * kSteps);
  for (auto _ : state) {
    GrdHeader* h = nullptr;
    xfioFile* f = nullptr;
    if (grdFileRead(file.path.c_str(), &h, &f) != XFIO_OK) return state.SkipWithError("cannot read");
    grdFindBlockDynamic(h, f);
    double time = 0.0;
    float v = 0.0f;
    for (int s = 0; s < kSteps; ++s)
      for (int i = 0; i < kItems; ++i) {
        grdReadItemTimeStep(h, f, &time, &v);
        // The file gives all items of one step together, but the buffer keeps each item's series
        // contiguous: item index 1 at step 5 goes to 1 x 100,000 + 5 = 100,005.
        values[static_cast<size_t>(i) * kSteps + s] = v;
      }
    grdFileClose(h, &f);
    grdHeaderDestroy(&h);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kItems) * kSteps);
}

void BM_TSCopyFloor(benchmark::State& state) {
  // 20 x 100,000 x 2 = 4,000,000 doubles, 32 MB per copy.
  const size_t n = static_cast<size_t>(kItems) * kSteps * 2;  // times and values
  std::vector<double> from(n, 1.0), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n * sizeof(double));
    benchmark::DoNotOptimize(to.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kItems) * kSteps);
}

BENCHMARK(BM_TSRawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TSLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TSLoadAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TSCopyFloor)->Unit(benchmark::kMillisecond);

}  // namespace

TQ_BENCH_MAIN()
