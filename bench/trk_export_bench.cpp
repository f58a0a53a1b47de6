// Exporting a track of 10,000 particles x 100 timesteps x 3 variables (x, y, z
// in a UTM zone) through the export drivers: KML (reprojected to degrees),
// the text table and the per-particle grd0 files, each beside the SQLite track
// database write of the same track in the same run. Every figure is the whole
// road: the track built through the driver as a simulation would, then saved
// and closed. The ratios to the database write are printed at the end with the
// load average and the core count.
//
// Links: trkC (the drivers and the track core), Helpkit, Google Benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Helpkit/Helpkit.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriverDB/FileDriverSQLite.h"
#include "trk/trkFileDriverGrd0/FileDriverGrd0A.h"
#include "trk/trkFileDriverKML/FileDriverKML.h"
#include "trk/trkFileDriverTXT/FileDriverTXT.h"

namespace {

constexpr std::size_t kParticles = 10000;
constexpr std::size_t kTimesteps = 100;

std::map<std::string, double>& Seconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

std::filesystem::path BenchDir(const char* name) {
  const char* root = std::getenv("TQ_TEST_TMP");
  const std::filesystem::path dir = std::filesystem::path(root && *root ? root : "/tmp") / "trk_export_bench" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Builds the track through the driver (which writes as it goes or on save) and closes it.
void Export(TRK::CFileDriver& driver, const std::string& file) {
  driver.Create(file);
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  driver.AttachTrack(track);
  track.m_Projection = "UTM-32";
  track.m_TimestepLength = 60;
  track.m_StartTime = tq::CDateTime(2024, 3, 1, 0, 0, 0, 0);
  track.m_ExpectedTimestepCount = static_cast<int>(kTimesteps);
  unsigned number = 0;
  TRK::CParticleClass& cls = track.AddParticleClass(&number);
  cls.m_Name = "oil";
  for (const char* code : {"x", "y", "z"}) {
    const std::size_t k = cls.m_Variables.AddVariable();
    cls.m_Variables[k].m_Code = code;
    cls.m_Variables[k].m_QtyUnit = 1000;
  }
  cls.PrepareDataAccess();
  track.PrepareDataAccess();
  std::vector<uint64_t> pids(kParticles);
  for (std::size_t p = 0; p < kParticles; ++p) pids[p] = cls.m_Particles.Insert(p + 1, 0);
  double values[3];
  for (std::size_t i = 0; i < kTimesteps; ++i) {
    tq::CDateTime time(0.0);
    const std::size_t index = track.AddTimestep(time, 0);
    for (std::size_t p = 0; p < kParticles; ++p) {
      values[0] = 500000.0 + static_cast<double>(p % 100) * 50.0 + static_cast<double>(i) * 3.0;
      values[1] = 6000000.0 + static_cast<double>(p / 100) * 50.0 + static_cast<double>(i) * 2.0;
      values[2] = -static_cast<double>(i) * 0.1;
      cls.SetTimestepValues(index, pids[p], values);
    }
    track.FinaliseTimestep(index);
  }
  track.SaveTrack(nullptr);
  track.CloseTrack();
}

template <typename Driver>
TRK::CFileDriver* Make() {
  return new Driver();
}

void BM_Export(benchmark::State& state, const char* name, const char* file, TRK::CFileDriver* (*make)()) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::filesystem::path dir = BenchDir(name);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    {
      std::unique_ptr<TRK::CFileDriver> driver(make());
      Export(*driver, (dir / file).string());
    }
    Seconds()[name] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kParticles * kTimesteps));
}

BENCHMARK_CAPTURE(BM_Export, sqlite, "sqlite", "track.track", &Make<CFileDriverSQLite>)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, kml, "kml", "track.kml", &Make<CFileDriverKML>)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, txt, "txt", "track.txt", &Make<CFileDriverTXT>)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, grd0, "grd0", "track.grd0", &Make<TRK::CFileDriverGrd0A>)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& seconds = Seconds();
  const auto peer = seconds.find("sqlite");
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("\nexport of %zu particles x %zu timesteps, time relative to the SQLite write of the same track\n",
              kParticles, kTimesteps);
  if (peer != seconds.end() && peer->second > 0)
    for (const char* name : {"kml", "txt", "grd0"})
      if (seconds.count(name))
        std::printf("  %-5s %8.3f s  ratio %.2f\n", name, seconds.at(name), seconds.at(name) / peer->second);
  std::printf("  sqlite %7.3f s\nload average %.2f %.2f %.2f on %u cores (shared machine)\n",
              peer != seconds.end() ? peer->second : 0.0, load[0], load[1], load[2],
              std::thread::hardware_concurrency());
  return 0;
}
