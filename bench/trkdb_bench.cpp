// Track file writing and reading: particles x timesteps x 3 variables,
// written through a driver as a track writes as it goes, and read back whole.
// The two XML layouts against the database driver on the same track, in the
// same program.
//
// The database driver is measured against a bare SQLite insert of the same
// rows. Bare means: one prepared INSERT into a table of the same columns
// (_PTSD_ID INTEGER PRIMARY KEY, _TimestepID, _ParticleID, V0, V1, V2),
// without foreign keys or further indexes, with the driver's journal and
// synchronous settings (journal_mode DELETE, synchronous NORMAL), all rows in
// one transaction. BM_DriverAgainstBare runs the two in turn in one run and
// gives the driver's rate as a share of the bare rate (driver_share, from
// the best run of each) with both times.
//
// Links: trkC (the drivers and the track core), Helpkit, SQLite, Google Benchmark.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Helpkit/Helpkit.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriverDB/FileDriverSQLite.h"
#include "trk/trkFileDriverXML/FileDriverXML.h"
#include "bench/TqBenchMain.h"

namespace {

std::string BenchFile(const char* name) {
  const char* root = std::getenv("TQ_TEST_TMP");
  const std::filesystem::path dir = std::filesystem::path(root && *root ? root : "/tmp") / "trkdb_bench";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / name).string();
  std::filesystem::remove(file);
  std::filesystem::remove(file + "-journal");
  return file;
}

double Value(std::size_t particle, std::size_t timestep, std::size_t k) {
  return static_cast<double>(particle) * 0.5 + static_cast<double>(timestep) / 3.0 + static_cast<double>(k);
}

void WriteTrack(TRK::IFileDriver& driver, const std::string& file, std::size_t particles,
                std::size_t timesteps) {
  driver.Create(file);
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  if (auto* base = dynamic_cast<TRK::CFileDriver*>(&driver)) base->AttachTrack(track);
  track.m_ExpectedTimestepCount = static_cast<int>(timesteps);
  unsigned number = 0;
  TRK::CParticleClass& cls = track.AddParticleClass(&number);
  for (const char* code : {"x", "y", "z"}) cls.m_Variables[cls.m_Variables.AddVariable()].m_Code = code;
  cls.PrepareDataAccess();
  track.PrepareDataAccess();
  std::vector<uint64_t> pids(particles);
  for (std::size_t p = 0; p < particles; ++p) pids[p] = cls.m_Particles.Insert(p + 1, 0);
  double values[3];
  for (std::size_t i = 0; i < timesteps; ++i) {
    tq::CDateTime time(0.0);
    const std::size_t index = track.AddTimestep(time, 0);
    for (std::size_t p = 0; p < particles; ++p) {
      for (std::size_t k = 0; k < 3; ++k) values[k] = Value(p, i, k);
      cls.SetTimestepValues(index, pids[p], values);
    }
    track.FinaliseTimestep(index);
  }
  track.SaveTrack(nullptr);
  track.CloseTrack();
}

void WriteTrack(const std::string& file, std::size_t particles, std::size_t timesteps) {
  CFileDriverSQLite driver;
  WriteTrack(driver, file, particles, timesteps);
}

void BareInsert(const std::string& file, std::size_t particles, std::size_t timesteps) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous = NORMAL; PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr);
  sqlite3_exec(db,
               "CREATE TABLE PARTICLE_TIMESTEP_DATA_T1_C1(_PTSD_ID INTEGER PRIMARY KEY,_TimestepID "
               "INTEGER,_ParticleID INTEGER,V0,V1,V2)",
               nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO PARTICLE_TIMESTEP_DATA_T1_C1 VALUES (NULL,?,?,?,?,?)", -1, &stmt,
                     nullptr);
  for (std::size_t i = 0; i < timesteps; ++i)
    for (std::size_t p = 0; p < particles; ++p) {
      sqlite3_bind_int(stmt, 1, static_cast<int>(i + 1));
      sqlite3_bind_int(stmt, 2, static_cast<int>(p + 1));
      for (int k = 0; k < 3; ++k) sqlite3_bind_double(stmt, 3 + k, Value(p, i, static_cast<std::size_t>(k)));
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
  sqlite3_finalize(stmt);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void SetRows(benchmark::State& state, std::size_t rows) {
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(rows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareSQLiteInsert(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto timesteps = static_cast<std::size_t>(state.range(1));
  const std::string file = BenchFile("bare.db");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
    BareInsert(file, particles, timesteps);
  }
  SetRows(state, particles * timesteps);
}

void BM_DriverWrite(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto timesteps = static_cast<std::size_t>(state.range(1));
  const std::string file = BenchFile("write.track");
  for (auto _ : state) WriteTrack(file, particles, timesteps);
  SetRows(state, particles * timesteps);
}

// Reads a whole track and every value of it, one timestep after the other.
double ReadTrack(TRK::IFileDriver& driver, const std::string& file, std::size_t particles,
                 std::size_t timesteps) {
  driver.Open(file, 1);
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  track.LoadTrack(1, nullptr);
  TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  // A reader that moves on through time keeps one timestep in memory.
  cls.m_TimestepData.m_FinaliseMode = 2;
  double sum = 0;
  double values[3];
  for (std::size_t i = 0; i < timesteps; ++i) {
    for (uint64_t pid = 1; pid <= particles; ++pid) {
      cls.GetTimestepValues(i, pid, values);
      sum += values[2];
    }
    track.FinaliseTimestep(i);
  }
  return sum;
}

void BM_DriverRead(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto timesteps = static_cast<std::size_t>(state.range(1));
  const std::string file = BenchFile("read.track");
  WriteTrack(file, particles, timesteps);
  double sum = 0;
  for (auto _ : state) {
    CFileDriverSQLite driver;
    sum += ReadTrack(driver, file, particles, timesteps);
  }
  benchmark::DoNotOptimize(sum);
  SetRows(state, particles * timesteps);
}

// The XML layouts: range 2 is the format (0 one element per value, 1 a
// value list per particle).
std::unique_ptr<CFileDriverXML_uncompressed> XMLDriver(int64_t format) {
  if (format == 1) return std::make_unique<CFileDriverXML_compressed>();
  return std::make_unique<CFileDriverXML_uncompressed>();
}

void BM_XMLWrite(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto timesteps = static_cast<std::size_t>(state.range(1));
  const std::string file = BenchFile("write.xml");
  for (auto _ : state) WriteTrack(*XMLDriver(state.range(2)), file, particles, timesteps);
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  SetRows(state, particles * timesteps);
}

void BM_XMLRead(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto timesteps = static_cast<std::size_t>(state.range(1));
  const std::string file = BenchFile("read.xml");
  WriteTrack(*XMLDriver(state.range(2)), file, particles, timesteps);
  double sum = 0;
  for (auto _ : state) sum += ReadTrack(*XMLDriver(state.range(2)), file, particles, timesteps);
  benchmark::DoNotOptimize(sum);
  SetRows(state, particles * timesteps);
}

// The bare insert and the driver in turn, in one run: the best of each and
// the driver's share of the bare rate.
void BM_DriverAgainstBare(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto timesteps = static_cast<std::size_t>(state.range(1));
  const std::string bare = BenchFile("against_bare.db"), track = BenchFile("against_track.db");
  double bestBare = 1e300, bestDriver = 1e300;
  for (auto _ : state) {
    std::filesystem::remove(bare);
    auto t0 = std::chrono::steady_clock::now();
    BareInsert(bare, particles, timesteps);
    auto t1 = std::chrono::steady_clock::now();
    WriteTrack(track, particles, timesteps);
    auto t2 = std::chrono::steady_clock::now();
    bestBare = std::min(bestBare, std::chrono::duration<double>(t1 - t0).count());
    bestDriver = std::min(bestDriver, std::chrono::duration<double>(t2 - t1).count());
  }
  state.counters["bare_s"] = bestBare;
  state.counters["driver_s"] = bestDriver;
  state.counters["driver_share"] = bestBare / bestDriver;
}

// The full size: 100,000 particles x 100 timesteps x 3 variables.
BENCHMARK(BM_BareSQLiteInsert)->Args({100000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverWrite)->Args({100000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverRead)->Args({100000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverAgainstBare)->Args({100000, 20})->Unit(benchmark::kMillisecond)->Iterations(3);
// The XML layouts beside the database on one track of 10,000 particles x 100
// timesteps x 3 variables.
BENCHMARK(BM_DriverWrite)->Args({10000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverRead)->Args({10000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XMLWrite)
    ->Args({10000, 100, 0})
    ->Args({10000, 100, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_XMLRead)
    ->Args({10000, 100, 0})
    ->Args({10000, 100, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

TQ_BENCH_MAIN()
