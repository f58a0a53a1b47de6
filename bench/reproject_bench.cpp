// Reprojection of a 1920 x 1080 picture from web Mercator into UTM zone 32: the image reprojector
// with nearest and bilinear sampling on one thread and on all, against a floor (copying the
// target's bytes) and a peer (PROJ converting every target pixel's position back, the work the
// reprojector's sampled grid replaces). Prints the load average and core count: on a shared
// machine, figures taken with the load above half the cores are not measurements.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <proj.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/TqBenchMain.h"
#include "TqChart/mapbase/TqImageReprojector.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
// About 5 to 13 E and 53 to 57.5 N in web Mercator metres.
const CTqRectangle kSourceArea(556597.0, 6982997.0, 1447153.0, 7483853.0);

CString Id(int id) { return CTqMapProjection::IDtoProjectionString(id); }

// A picture with a pattern in every channel, so that sampling touches real bytes.
const CTqWorldImage& Source() {
  static CTqWorldImage* image = [] {
    auto* picture = new CTqWorldImage;
    picture->CreateNewBitmap(kWidth, kHeight, 24, 0);
    for (int y = 0; y < kHeight; ++y) {
      BYTE* row = picture->GetBits() + (size_t)y * picture->GetScanLineWidth();
      for (int x = 0; x < kWidth; ++x) {
        row[3 * x] = BYTE(x ^ y);
        row[3 * x + 1] = BYTE(x * 3 + y);
        row[3 * x + 2] = BYTE((x / 32 + y / 32) % 2 ? 230 : 20);
      }
    }
    picture->SetWorldCoords(kSourceArea);
    return picture;
  }();
  return *image;
}

// The UTM rectangle the target covers: the reprojected source area.
CTqRectangle TargetArea() {
  const CTqAreaReprojector reprojector(kSourceArea, CTqDatumConverter(Id(3), "UTM-32"), 0.001, 8);
  return reprojector.GetArea(true);
}

void Reproject(benchmark::State& state, CTqImageReprojector::EInterpolationType type) {
  const int threads = state.range(0) ? omp_get_num_procs() : 1;
  omp_set_num_threads(threads);
  CTqImageReprojector reprojector;
  reprojector.SetInterpolationType(type);
  reprojector.SetTargetImageSize(CTqImageReprojector::E_SIZE_WIDTH_HEIGHT, kWidth, kHeight);
  reprojector.SetTargetImageScale(CTqImageReprojector::E_SCALE_RECTANGLE, TargetArea());
  const CTqDatumConverter converter(Id(3), "UTM-32");
  CTqWorldImage target;
  for (auto _ : state) {
    if (!reprojector.Reproject(Source(), target, converter)) state.SkipWithError("reprojection refused");
    benchmark::DoNotOptimize(target.GetBits());
  }
  state.counters["threads"] = threads;
  TqBenchThreads(state, threads);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_ReprojectNearest(benchmark::State& state) {
  Reproject(state, CTqImageReprojector::E_NEAREST_NEIGHBOUR);
}
void BM_ReprojectBilinear(benchmark::State& state) { Reproject(state, CTqImageReprojector::E_BILINEAR); }

// Floor: writing the target's bytes once.
void BM_CopyTargetBytes(benchmark::State& state) {
  const size_t bytes = (size_t)Source().GetScanLineWidth() * kHeight;
  std::vector<BYTE> target(bytes);
  for (auto _ : state) {
    std::memcpy(target.data(), Source().GetBits(), bytes);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Peer: PROJ's own array call for every target pixel's position, UTM back to web Mercator, one thread.
void BM_ProjEveryPixel(benchmark::State& state) {
  PJ_CONTEXT* ctx = proj_context_create();
  const CString utm = CTqMapProjection("UTM-32").GetProjectionString();
  PJ* operation = proj_create_crs_to_crs(ctx, utm, Id(3), nullptr);
  PJ* pj = proj_normalize_for_visualization(ctx, operation);
  proj_destroy(operation);
  const CTqRectangle t = TargetArea();
  std::vector<double> x((size_t)kWidth * kHeight), y(x.size());
  for (auto _ : state) {
    for (int i = 0; i < kHeight; ++i)
      for (int j = 0; j < kWidth; ++j) {
        x[(size_t)i * kWidth + j] = t.x0 + j * (t.x1 - t.x0) / (kWidth - 1);
        y[(size_t)i * kWidth + j] = t.y0 + i * (t.y1 - t.y0) / (kHeight - 1);
      }
    proj_trans_generic(pj, PJ_FWD, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(),
                       nullptr, 0, 0, nullptr, 0, 0);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  proj_destroy(pj);
  proj_context_destroy(ctx);
}

}  // namespace

// Argument 0: one thread; 1: every core.
BENCHMARK(BM_ReprojectNearest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReprojectBilinear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyTargetBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjEveryPixel)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  // With an argument "--write-source=DIR" the source picture and its world file are written for gdalwarp.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-source=", 15) == 0) {
      const std::string dir = argv[i] + 15;
      CTqWorldImage& image = const_cast<CTqWorldImage&>(Source());
      image.SaveFile((dir + "/source.bmp").c_str());
      // A world file: pixel sizes and the centre of the upper-left pixel.
      const double dx = kSourceArea.GetWidth() / kWidth, dy = kSourceArea.GetHeight() / kHeight;
      if (FILE* f = std::fopen((dir + "/source.bpw").c_str(), "w")) {
        std::fprintf(f, "%.10f\n0\n0\n%.10f\n%.10f\n%.10f\n", dx, -dy, kSourceArea.x0 + dx / 2,
                     kSourceArea.y1 - dy / 2);
        std::fclose(f);
      }
      const CTqRectangle t = TargetArea();
      std::printf("%.3f %.3f %.3f %.3f\n", t.x0, t.y0, t.x1, t.y1);
      return 0;
    }
  }
  return TqBenchMain(argc, argv);
}
