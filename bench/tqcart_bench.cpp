// Geographic to UTM for 1,000,000 points: the cartography library's datum converter, one point per
// call as the chart's loops use it, against PROJ's own array call on the same points.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <vector>

#include "suite/TqCart/TqDatumConverter.h"
#include "bench/TqBenchMain.h"

namespace {

// Converts the same million longitude and latitude pairs to UTM zone 32 in two ways: one
// CTqDatumConverter call per point, and one PROJ call for the whole array. Points() builds the
// input once and hands it out as const; each iteration works on a fresh copy. Setting up the
// converter and the PROJ objects stays outside the timing.
constexpr int kPoints = 1000000;

struct CPoints {
  std::vector<double> lon, lat;
  CPoints() : lon(kPoints), lat(kPoints) {
    // A 1000 x 1000 lattice over zone 32 between 40 and 60 degrees north.
    for (int i = 0; i < kPoints; ++i) {
      // Column i % 1000 sets the longitude and row i / 1000, an integer division, the latitude: i
      // = 500,250 gives 7.5 and 50.0. Longitude stops at 11.994, short of the zone's edge at 12.
      lon[i] = 6.0 + 6.0 * (i % 1000) / 1000.0;
      lat[i] = 40.0 + 20.0 * (i / 1000) / 1000.0;
    }
  }
};

const CPoints& Points() {
  static const CPoints points;
  return points;
}

void BM_DatumConverter(benchmark::State& state) {
  const CPoints& points = Points();
  const CTqDatumConverter converter(CTqMapProjection::IDtoProjectionString(CTqMapProjection::E_PROJ_LONG_LAT),
                                    "UTM-32");
  std::vector<double> x(kPoints), y(kPoints);
  for (auto _ : state) {
    // The copies are timed, but BM_ProjTransGeneric makes the same ones, so the comparison stays
    // even.
    x = points.lon;
    y = points.lat;
    for (int i = 0; i < kPoints; ++i) converter.Convert(x[i], y[i]);
    benchmark::DoNotOptimize(x.data());
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ProjTransGeneric(benchmark::State& state) {
  const CPoints& points = Points();
  PJ_CONTEXT* ctx = proj_context_create();
  const CString from = CTqMapProjection::IDtoProjectionString(CTqMapProjection::E_PROJ_LONG_LAT);
  const CString to = CTqMapProjection("UTM-32").GetProjectionString();
  PJ* operation = proj_create_crs_to_crs(ctx, from, to, nullptr);
  // Makes PROJ take longitude before latitude and give easting before northing, whatever axis
  // order the definitions state. The result is a new object, so the first one can be destroyed.
  PJ* pj = proj_normalize_for_visualization(ctx, operation);
  proj_destroy(operation);
  std::vector<double> x(kPoints), y(kPoints);
  for (auto _ : state) {
    x = points.lon;
    y = points.lat;
    // Transforms in place, so x and y must be refilled for each iteration. The strides are one
    // double because the arrays are separate; z and time are not given.
    proj_trans_generic(pj, PJ_FWD, x.data(), sizeof(double), kPoints, y.data(), sizeof(double), kPoints,
                       nullptr, 0, 0, nullptr, 0, 0);
    benchmark::DoNotOptimize(x.data());
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  // The transformation belongs to the context, so it is destroyed first.
  proj_destroy(pj);
  proj_context_destroy(ctx);
}

}  // namespace

BENCHMARK(BM_DatumConverter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjTransGeneric)->Unit(benchmark::kMillisecond);

TQ_BENCH_MAIN()
