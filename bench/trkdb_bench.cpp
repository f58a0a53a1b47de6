// Track file writing and reading: particles x timesteps x 3 variables,
// written through a driver as a track writes as it goes, and read back whole.
// The two XML layouts against the database driver on the same track, in the
// same program.
//
// The database driver is measured against a bare SQLite insert of the same
// rows. Bare means: one prepared INSERT into a table of the same columns
// (_PTSD_ID INTEGER PRIMARY KEY, _TimestepID, _ParticleID, V0, V1, V2),
// without foreign keys or further indexes, with the driver's journal and
// synchronous settings (CSQL_DB::kJournalSettings), all rows in one
// transaction. BM_DriverAgainstBare runs the two in turn in one run and
// prints CPU and wall time of both (min and median) and the driver's rate as
// a share of the bare rate.
//
// BM_WriterBesideViewer: the time a writer takes for a track of 200
// timesteps (written as it goes, a commit per timestep) while a viewer in a
// second process opens the file and reads its whole track over and over (a
// timestep at a time),
// against the same writer alone, in turn in one run: the share of the time
// alone, and the reads the viewer made.
//
// BM_SaveEveryStep: a track written by saves (write mode 0) saved after
// every timestep, against the same track saved once at its end, in turn in
// one run: the time of the last save and of all saves against the one save
// (1 = as fast), and the first, middle and last save's time.
//
// BM_SaveChangingOldSteps: the same saves after every step, every 10th
// writing an old timestep again; those saves of the first fifth of the track
// against those of the last fifth (1 = as fast).
//
// BM_LateClassMemory: the peak resident memory of a program that writes a
// track as it goes (write mode 2) through the C interface, 300 particles x 3
// variables in each of two classes, the second added after the first step,
// against the same program with both classes from the start, each in a
// process of its own, at 500 and at 5,000 steps. A track written as it goes
// keeps one finalised step of each class in memory, so the peak must not grow
// with the steps: the growth per step of each, and the late program's peak
// against the other's (1 = as small).
//
// BM_PollingViewer: a model writing particles x timesteps x 3 variables as
// it goes (a commit per timestep), alone and beside a viewer in a second
// program, in turn in one run. Range 2 is the viewer: 0 polls (opens the file
// and the track, reads the last finalised timestep on demand, lets both go,
// and again until the model is done); 1 keeps the file open once the model
// has written 20 timesteps and reads those on demand over and over, a
// timestep at a time. Each read of the viewer is set against its floor,
// measured by the viewer right after it: the bytes a bare connection reads
// for the header tables (TRACK, CLASSES, VARIABLES, TIMESTEPS, the particle
// table) and that timestep's rows, found by their row ids. Gives the model's
// time (wall and CPU) beside the viewer against alone, and the viewer's
// bytes per read against the floor (median and max; the last read of a run
// is left out, as it may come after the model's end, when it is the file's
// first read and adds the read indexes).
//
// BM_ReadCost: what a read of a database track written as it goes costs a
// new program, against one SELECT of the data table in the same run (the
// floor): bytes read (rchar of /proc/self/io, which counts the reads SQLite
// makes of the file), CPU and wall seconds, each measured by the reading
// program itself. Range 2 is the read: 0 whole (file option 1 = 0), first
// read of the file; 1 whole, a second program's read after it; 2 on demand,
// the opening and a pass over every timestep, then a second pass in the same
// program (the reader keeps two timesteps, so each is read again); 3 on
// demand, a second program's pass after it; 4 whole and 5 on demand while
// another program holds the file for writing; 6 whole and 7 on demand of a
// file the reader may not write (its mode 0444, read as user nobody). A
// case reads a fresh copy of the file written once per size, without read
// indexes; cases 1 and 3 read the copy a first read has indexed.
//
// BM_MergeParts: a run joined from parts of one particle over the same 2
// timesteps, merged one after the other into a database (range 1: write
// mode 2, the file written as it goes, or 0, by saves, saved after every
// 100th merge): CPU seconds of the 10th and of the last merges (the median of
// 9 around each) and the last against the 10th (1 = as cheap: a merge costs
// what the part brings, not what came before).
//
// BM_JoinParts: a run computed in parts joined as the join section of
// particle-tracks.md does it: each part a database of its own (one class of
// one variable, range 1 particles x 24 hourly steps), merged one after the
// other with trkMergeTracks into a new database, then saved and released.
// Range 2 is the split: 0 per source (each part new particles at the same 24
// steps), 1 per domain (half of each part's particles held by the part
// before, their rows replaced), 2 per period (24 new steps in every part),
// 3 per source into a database written by saves (file option 2 = 0). The
// floor, in the same run: the same rows (range 0 x range 1 particles x 24
// steps, per period 24 x range 0 steps) as one part, merged alike. Gives wall
// seconds of the 10th, the middle and the last merges (the median of 9 around
// each), the last against the 10th, the whole join (merges, save, release)
// against the floor's, and the joined data table's largest row id and its
// row record against its rows and steps.
//
// BM_SaveOneStepAgain: a track of 2 particles x 2 timesteps written by saves
// (write mode 0), one value of timestep 0 changed and the track saved again,
// over and over: CPU seconds of the 10th and of the last saves (the median of
// 9 around each) and the last against the 10th.
//
// BM_ManyClasses: a track of many classes, each of 2 particles x 2
// timesteps x 3 variables, written as it goes (write mode 2) through the C
// interface and read back whole by a first reader (every value asked for),
// at 250 classes and at range 0, in turn in one run: wall seconds per class
// of each and the large track's cost per class against the small one's (1 =
// as cheap).
//
// Links: trkC (the drivers, the track core and the C interface), Helpkit,
// SQLite, Google Benchmark.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Helpkit/Helpkit.h"
#include "bench/TqBenchMain.h"
#include "bench/TqBenchPeak.h"
#include "trk/trkC/trkC.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriverDB/FileDriverSQLite.h"
#include "trk/trkFileDriverXML/FileDriverXML.h"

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

void SaveTrack(TRK::CTrack& track) { track.SaveTrack(nullptr); }

// Writes a track of 3 variables through the driver, saved by save once at the
// end, or after every timestep when everyStep is set.
void WriteTrack(TRK::IFileDriver& driver, const std::string& file, std::size_t particles,
                std::size_t timesteps, const std::function<void(TRK::CTrack&)>& save = SaveTrack,
                bool everyStep = false) {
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
    const std::size_t index = track.AddTimestep(time, static_cast<uint64_t>(i));
    for (std::size_t p = 0; p < particles; ++p) {
      for (std::size_t k = 0; k < 3; ++k) values[k] = Value(p, i, k);
      cls.SetTimestepValues(index, pids[p], values);
    }
    track.FinaliseTimestep(index);
    if (everyStep) save(track);
  }
  if (!everyStep) save(track);
  track.CloseTrack();
}

void WriteTrack(const std::string& file, std::size_t particles, std::size_t timesteps) {
  CFileDriverSQLite driver;
  WriteTrack(driver, file, particles, timesteps);
}

void BareInsert(const std::string& file, std::size_t particles, std::size_t timesteps) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db, CSQL_DB::kJournalSettings, nullptr, nullptr, nullptr);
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

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The bare insert and the driver in turn, in one run, the one that starts
// alternating: CPU (process) and wall time of each, min and median over the
// iterations, and the driver's share of the bare rate (bare time / driver
// time, 1 = as fast as bare) from the mins and from the medians.
void BM_DriverAgainstBare(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto timesteps = static_cast<std::size_t>(state.range(1));
  const std::string bare = BenchFile("against_bare.db"), track = BenchFile("against_track.db");
  std::vector<double> bareWall, bareCpu, driverWall, driverCpu;
  bool bareFirst = true;
  for (auto _ : state) {
    std::filesystem::remove(bare);
    for (int turn = 0; turn < 2; ++turn) {
      const bool runBare = (turn == 0) == bareFirst;
      const auto wall0 = std::chrono::steady_clock::now();
      const double cpu0 = CpuSeconds();
      if (runBare)
        BareInsert(bare, particles, timesteps);
      else
        WriteTrack(track, particles, timesteps);
      const double cpu = CpuSeconds() - cpu0;
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
      (runBare ? bareWall : driverWall).push_back(wall);
      (runBare ? bareCpu : driverCpu).push_back(cpu);
    }
    bareFirst = !bareFirst;
  }
  state.counters["bare_cpu_min"] = Min(bareCpu);
  state.counters["driver_cpu_min"] = Min(driverCpu);
  state.counters["share_cpu_min"] = Min(bareCpu) / Min(driverCpu);
  state.counters["share_cpu_med"] = Median(bareCpu) / Median(driverCpu);
  state.counters["share_wall_min"] = Min(bareWall) / Min(driverWall);
  state.counters["share_wall_med"] = Median(bareWall) / Median(driverWall);
  std::fprintf(stderr,
               "%zu particles x %zu timesteps x 3 variables, %zu runs each, seconds min / median:\n"
               "  bare   CPU %.3f / %.3f  wall %.3f / %.3f\n"
               "  driver CPU %.3f / %.3f  wall %.3f / %.3f\n"
               "  driver share of bare: CPU %.0f %% / %.0f %%  wall %.0f %% / %.0f %%\n",
               particles, timesteps, bareCpu.size(), Min(bareCpu), Median(bareCpu), Min(bareWall),
               Median(bareWall), Min(driverCpu), Median(driverCpu), Min(driverWall), Median(driverWall),
               100.0 * Min(bareCpu) / Min(driverCpu), 100.0 * Median(bareCpu) / Median(driverCpu),
               100.0 * Min(bareWall) / Min(driverWall), 100.0 * Median(bareWall) / Median(driverWall));
}

// Writes a track by saves (write mode 0), saved after every timestep when
// everyStep is set, else once at the end. Gives the seconds of each save.
std::vector<double> WriteBySaves(const std::string& file, std::size_t particles, std::size_t timesteps,
                                 bool everyStep) {
  CFileDriverSQLite driver;
  driver.SetOptionInt(2, 0);
  std::vector<double> saves;
  const auto save = [&](TRK::CTrack& track) {
    const auto start = std::chrono::steady_clock::now();
    track.SaveTrack(nullptr);
    saves.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  };
  WriteTrack(driver, file, particles, timesteps, save, everyStep);
  return saves;
}

double Sum(const std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  return sum;
}

void BM_SaveEveryStep(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto timesteps = static_cast<std::size_t>(state.range(1));
  const std::string file = BenchFile("saves.track");
  std::vector<double> once, last, all, first, middle;
  bool onceFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool everyStep = (turn == 0) != onceFirst;
      std::filesystem::remove(file);
      const std::vector<double> saves = WriteBySaves(file, particles, timesteps, everyStep);
      if (!everyStep) {
        once.push_back(saves.back());
        continue;
      }
      first.push_back(saves.front());
      middle.push_back(saves[saves.size() / 2]);
      last.push_back(saves.back());
      all.push_back(Sum(saves));
    }
    onceFirst = !onceFirst;
  }
  state.counters["once_s_med"] = Median(once);
  state.counters["last_per_once_med"] = Median(last) / Median(once);
  state.counters["all_per_once_med"] = Median(all) / Median(once);
  TqBenchThreads(state, 1);
  std::fprintf(stderr,
               "%zu particles x %zu timesteps x 3 variables by saves (write mode 0), %zu runs each, "
               "seconds min / median:\n"
               "  one save at the end       %.4f / %.4f\n"
               "  a save after every step:  first %.4f / %.4f  middle %.4f / %.4f  last %.4f / %.4f\n"
               "                            all saves %.3f / %.3f\n"
               "  last save / one save: %.2f / %.2f   all saves / one save: %.2f / %.2f\n",
               particles, timesteps, once.size(), Min(once), Median(once), Min(first), Median(first),
               Min(middle), Median(middle), Min(last), Median(last), Min(all), Median(all),
               Min(last) / Min(once), Median(last) / Median(once), Min(all) / Min(once),
               Median(all) / Median(once));
}

// Writes a track by saves (write mode 0), saved after every timestep; every
// 10th timestep first changes one value of the timestep 10 before it (of
// step 0 each time when sameStep is set), which that save writes again.
// Gives the CPU seconds of each of those saves.
std::vector<double> SaveChangingOldSteps(const std::string& file, std::size_t particles,
                                         std::size_t timesteps, bool sameStep) {
  CFileDriverSQLite driver;
  driver.SetOptionInt(2, 0);
  std::vector<double> saves;
  std::size_t added = 0;
  const auto save = [&](TRK::CTrack& track) {
    const std::size_t latest = added++;
    const bool change = latest >= 10 && latest % 10 == 0;
    if (change) {
      const std::size_t old = sameStep ? 0 : latest - 10;
      TRK::CParticleClass& cls = track.GetnthParticleClass(0);
      TRK::CParticleClassHorizontalData& data = cls.m_TimestepData[old];
      data.GetValueRow(static_cast<std::size_t>(data.FindRow(1)))[0] += 1.0;
      data.m_Modified = true;
      track.m_Modified = true;
      driver.UpdateTimestepData(old, track.m_TimestepInventory.GetTime(old),
                                track.m_TimestepInventory.GetValue(old), nullptr);
    }
    // CPU time of the thread: the machine's other work does not count.
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    track.SaveTrack(nullptr);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    if (change)
      saves.push_back(static_cast<double>(end.tv_sec - start.tv_sec) +
                      static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9);
  };
  WriteTrack(driver, file, particles, timesteps, save, true);
  return saves;
}

// BM_SaveChangingOldSteps: the saves of SaveChangingOldSteps that write an
// old timestep again, those of the first fifth of the track against those of
// the last fifth (1 = as fast: a save costs what it writes, not what the file
// holds), for an old step 10 before the latest (range 2 = 0) and for step 0
// each time (1).
void BM_SaveChangingOldSteps(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto timesteps = static_cast<std::size_t>(state.range(1));
  const bool sameStep = state.range(2) != 0;
  const std::string file = BenchFile("old_steps.track");
  std::vector<double> first, last;
  for (auto _ : state) {
    std::filesystem::remove(file);
    const std::vector<double> saves = SaveChangingOldSteps(file, particles, timesteps, sameStep);
    const std::size_t fifth = std::max<std::size_t>(saves.size() / 5, 1);
    first.insert(first.end(), saves.begin(), saves.begin() + static_cast<std::ptrdiff_t>(fifth));
    last.insert(last.end(), saves.end() - static_cast<std::ptrdiff_t>(fifth), saves.end());
  }
  state.counters["last_per_first_med"] = Median(last) / Median(first);
  TqBenchThreads(state, 1);
  std::fprintf(stderr,
               "%zu particles x %zu timesteps x 3 variables by saves after every step, an old step (%s) "
               "changed every 10th, CPU seconds of those saves min / median:\n"
               "  first fifth %.4f / %.4f  last fifth %.4f / %.4f  last / first: %.2f / %.2f\n",
               particles, timesteps, sameStep ? "step 0" : "10 before", Min(first), Median(first), Min(last),
               Median(last), Min(last) / Min(first), Median(last) / Median(first));
}

// A viewer: opens the file and reads its whole track (every timestep's
// values, a timestep at a time, as a chart reads them) until stop is readable, then writes the number of
// reads that succeeded to done.
[[noreturn]] void ViewUntilStopped(const std::string& file, int stop, int done) {
  int reads = 0;
  pollfd wait = {stop, POLLIN, 0};
  while (poll(&wait, 1, 0) == 0) {
    try {
      CFileDriverSQLite driver;
      driver.Open(file, 1);
      TRK::CTrack track;
      track.SetFileDriver(&driver);
      track.LoadTrack(1, nullptr);
      const std::size_t steps = track.CountTimesteps();
      TRK::CParticleClass& cls = track.GetnthParticleClass(0);
      for (std::size_t i = 0; i < steps; ++i) cls.m_TimestepData.Prepare(i);
      ++reads;
    } catch (const std::exception&) {
      // Not made yet, or refused as in use: open it again.
    }
  }
  const ssize_t written = write(done, &reads, sizeof reads);
  _exit(written == sizeof reads ? 0 : 1);
}

// One run of the model writing file, alone or, where viewed, beside a viewer
// process: view(stop, done) runs in the child and ends it, seeing stop readable
// once the parent closes its end after the write; collect(done) then reads
// what the viewer wrote. Answers the write's wall and CPU seconds.
template <class View, class Collect>
std::pair<double, double> WriteBesideViewer(bool viewed, const std::string& file, std::size_t particles,
                                            std::size_t timesteps, View view, Collect collect) {
  std::filesystem::remove(file);
  int stop[2] = {-1, -1}, done[2] = {-1, -1};
  pid_t viewer = -1;
  if (viewed && pipe(stop) == 0 && pipe(done) == 0) {
    viewer = fork();
    if (viewer == 0) {
      close(stop[1]);
      close(done[0]);
      view(stop[0], done[1]);
    }
    close(done[1]);
    done[1] = -1;
  }
  const auto wall0 = std::chrono::steady_clock::now();
  const double cpu0 = CpuSeconds();
  WriteTrack(file, particles, timesteps);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  const double cpu = CpuSeconds() - cpu0;
  if (viewer > 0) {
    close(stop[1]);
    stop[1] = -1;
    collect(done[0]);
    waitpid(viewer, nullptr, 0);
  }
  for (int fd : {stop[0], stop[1], done[0], done[1]})
    if (fd >= 0) close(fd);
  return {wall, cpu};
}

void BM_WriterBesideViewer(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto timesteps = static_cast<std::size_t>(state.range(1));
  const std::string file = BenchFile("viewed.track");
  std::vector<double> alone, beside;
  std::vector<int> reads;
  bool aloneFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool viewed = (turn == 0) != aloneFirst;
      const double wall = WriteBesideViewer(
                              viewed, file, particles, timesteps,
                              [&](int stop, int done) { ViewUntilStopped(file, stop, done); },
                              [&](int done) {
                                int count = 0;
                                if (read(done, &count, sizeof count) == sizeof count) reads.push_back(count);
                              })
                              .first;
      (viewed ? beside : alone).push_back(wall);
    }
    aloneFirst = !aloneFirst;
  }
  std::vector<double> counts(reads.begin(), reads.end());
  state.counters["alone_wall_min"] = Min(alone);
  state.counters["beside_wall_min"] = Min(beside);
  state.counters["beside_per_alone_med"] = Median(beside) / Median(alone);
  state.counters["viewer_reads_med"] = counts.empty() ? 0.0 : Median(counts);
  TqBenchThreads(state, 2);
  std::fprintf(stderr,
               "writer of %zu particles x %zu timesteps, %zu runs each, seconds min / median:\n"
               "  alone          wall %.3f / %.3f\n"
               "  beside viewer  wall %.3f / %.3f  (viewer reads per run, median: %.0f)\n"
               "  beside / alone: %.2f / %.2f\n",
               particles, timesteps, alone.size(), Min(alone), Median(alone), Min(beside), Median(beside),
               counts.empty() ? 0.0 : Median(counts), Min(beside) / Min(alone),
               Median(beside) / Median(alone));
}

// Adds a class of the variables x, y and z and its particles 1 .. particles;
// false when a call is refused.
bool AddClassOf(void* track, std::size_t particles, int* number) {
  void* cls = nullptr;
  if (trkAddParticleClass(track, &cls, number) != trkOK) return false;
  for (int k = 0; k < 3; ++k) {
    void* variable = nullptr;
    int index = 0;
    if (trkAddClassVariable(cls, &variable, &index) != trkOK) return false;
  }
  for (std::size_t p = 0; p < particles; ++p) {
    int pid = 0;
    if (trkAddParticle(track, *number, static_cast<unsigned>(p + 1), 0, &pid) != trkOK) return false;
  }
  return true;
}

// Writes a track of two classes in write mode 2 through the C interface, the
// second class added after the first step when late is set; true when every
// call answered 0.
bool WriteTwoClasses(const std::string& file, std::size_t particles, std::size_t steps, bool late) {
  void* driver = nullptr;
  void* track = nullptr;
  int trackNo = 0, first = 0, second = 0;
  if (trkCreateFile(file.c_str(), static_cast<int>(file.size()), 2, 0, &driver) != trkOK) return false;
  int asItGoes = 1;
  bool ok = trkSetFileOption(driver, 2, sizeof asItGoes, &asItGoes) == trkOK &&
            trkAddTrack(driver, &track, &trackNo) == trkOK;
  int expected = static_cast<int>(steps);
  ok = ok && trkSetTrackDetail(track, 0x10200007, 0, &expected) == trkOK;
  ok = ok && AddClassOf(track, particles, &first);
  if (!late) ok = ok && AddClassOf(track, particles, &second);
  ok = ok && trkPrepareDataAccess(track) == trkOK;
  double values[3];
  for (std::size_t i = 0; ok && i < steps; ++i) {
    if (late && i == 1) ok = AddClassOf(track, particles, &second);
    int index = 0;
    ok = ok && trkAddNextTimestep(track, &index) == trkOK;
    for (int number : {first, second}) {
      if (number == 0) continue;
      for (std::size_t p = 0; ok && p < particles; ++p) {
        for (std::size_t k = 0; k < 3; ++k) values[k] = Value(p, i, k);
        ok = trkSetParticleTimestepValues(track, number, static_cast<int>(p + 1), index, 0, values) == trkOK;
      }
    }
    ok = ok && trkFinaliseTimestep(track) == trkOK;
  }
  ok = ok && trkSaveTrack(track) == trkOK;
  if (track) ok = trkRelaseTrack(&track) == trkOK && ok;
  return trkReleaseFile(&driver) == trkOK && ok;
}

// Peak resident memory in MB of a process that writes the track; -1 when it
// fails.
double PeakMBOfWriter(const std::string& file, std::size_t particles, std::size_t steps, bool late) {
  std::filesystem::remove(file);
  return TqBenchChildPeakMiB([&] { return WriteTwoClasses(file, particles, steps, late); });
}

void BM_LateClassMemory(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto fewer = static_cast<std::size_t>(state.range(1));
  const auto more = static_cast<std::size_t>(state.range(2));
  const std::string file = BenchFile("late_class.track");
  // By (late, steps): the peaks of the runs.
  std::vector<double> peaks[2][2];
  for (auto _ : state)
    for (int late = 0; late < 2; ++late)
      for (int n = 0; n < 2; ++n)
        peaks[late][n].push_back(PeakMBOfWriter(file, particles, n ? more : fewer, late));
  double median[2][2];
  for (int late = 0; late < 2; ++late)
    for (int n = 0; n < 2; ++n) median[late][n] = Median(peaks[late][n]);
  const double steps = static_cast<double>(more - fewer);
  const double growthLate = (median[1][1] - median[1][0]) * 1024.0 / steps;
  const double growthStart = (median[0][1] - median[0][0]) * 1024.0 / steps;
  state.counters["late_MB_fewer"] = median[1][0];
  state.counters["late_MB_more"] = median[1][1];
  state.counters["late_per_start_more"] = median[1][1] / median[0][1];
  state.counters["late_kB_per_step"] = growthLate;
  TqBenchThreads(state, 1);
  std::fprintf(stderr,
               "write mode 2, %zu particles x 3 variables in each of 2 classes, %zu runs each, peak resident "
               "MB (median):\n"
               "  both classes from the start  %zu steps %.1f  %zu steps %.1f  (%.2f kB a step)\n"
               "  second class after step 0    %zu steps %.1f  %zu steps %.1f  (%.2f kB a step)\n"
               "  late / from the start at %zu steps: %.2f\n",
               particles, peaks[0][0].size(), fewer, median[0][0], more, median[0][1], growthStart, fewer,
               median[1][0], more, median[1][1], growthLate, more, median[1][1] / median[0][1]);
}

// The bytes this program has read through read calls so far.
double ReadBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0.0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0.0;
}

// One stretch of a reading program: bytes, CPU and wall seconds.
struct SCost {
  double bytes = 0.0, cpu = 0.0, wall = 0.0;
};

struct SMark {
  double bytes, cpu;
  std::chrono::steady_clock::time_point wall;
  static SMark Now() { return {ReadBytes(), CpuSeconds(), std::chrono::steady_clock::now()}; }
  SCost Since(const SMark& before) const {
    return {bytes - before.bytes, cpu - before.cpu,
            std::chrono::duration<double>(wall - before.wall).count()};
  }
};

// The floor: one SELECT of every row and column of the data table.
SCost SelectTable(const std::string& file) {
  const SMark start = SMark::Now();
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM PARTICLE_TIMESTEP_DATA_T1_C1", -1, &stmt, nullptr);
  double sum = 0.0;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    for (int k = 0; k < sqlite3_column_count(stmt); ++k) sum += sqlite3_column_double(stmt, k);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  benchmark::DoNotOptimize(sum);
  return SMark::Now().Since(start);
}

// Reads the track of file whole (onDemand false) or on demand, every value of
// every timestep in one pass, then on demand a second pass: the cost of the
// opening and the first pass, and of the second.
std::vector<SCost> ReadPasses(const std::string& file, bool onDemand, std::size_t particles,
                              std::size_t timesteps) {
  const SMark start = SMark::Now();
  CFileDriverSQLite driver;
  driver.SetOptionInt(1, onDemand ? 1 : 0);
  driver.Open(file, 1);
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  track.LoadTrack(1, nullptr);
  TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  // A viewer moving through time keeps a few timesteps.
  track.m_ReadBudget = 0;
  cls.m_TimestepData.m_ReadWindow = 2;
  double sum = 0.0;
  double values[3];
  std::vector<SCost> costs;
  SMark mark = start;
  for (int pass = 0; pass < (onDemand ? 2 : 1); ++pass) {
    for (std::size_t i = 0; i < timesteps; ++i)
      for (uint64_t pid = 1; pid <= particles; ++pid) {
        cls.GetTimestepValues(i, pid, values);
        sum += values[2];
      }
    const SMark now = SMark::Now();
    costs.push_back(now.Since(mark));
    mark = now;
  }
  benchmark::DoNotOptimize(sum);
  return costs;
}

// Runs work in a program of its own (as user nobody when asked) and gives
// the costs it measured; none when it failed.
std::vector<SCost> InProgram(const std::function<std::vector<SCost>()>& work, bool asNobody = false) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::vector<SCost> costs;
    try {
      // Still allowed to read its own /proc/self/io once it is nobody.
      if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0 || prctl(PR_SET_DUMPABLE, 1) != 0)) _exit(1);
      costs = work();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "read failed: %s\n", e.what());
      _exit(1);
    }
    const ssize_t size = static_cast<ssize_t>(costs.size() * sizeof(SCost));
    _exit(write(channel[1], costs.data(), costs.size() * sizeof(SCost)) == size ? 0 : 1);
  }
  close(channel[1]);
  std::vector<SCost> costs;
  SCost cost;
  while (child > 0 && read(channel[0], &cost, sizeof cost) == sizeof cost) costs.push_back(cost);
  close(channel[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) costs.clear();
  return costs;
}

// A program that holds file for writing (a track added to it opened for
// reading takes its writer lock) until stop is closed; its pid once it holds
// it, or -1.
pid_t HoldForWriting(const std::string& file, int& stop) {
  int ready[2], hold[2];
  if (pipe(ready) != 0 || pipe(hold) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    close(hold[1]);
    char byte = 0;
    try {
      CFileDriverSQLite writer;
      writer.Open(file, 1);
      writer.AddTrack();
      byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(1);
      while (read(hold[0], &byte, 1) > 0) {
      }
    } catch (const std::exception&) {
      _exit(1);
    }
    _exit(0);
  }
  close(ready[1]);
  close(hold[0]);
  char byte = 0;
  const bool held = child > 0 && read(ready[0], &byte, 1) == 1 && byte == 1;
  close(ready[0]);
  stop = hold[1];
  if (!held && child > 0) {
    close(stop);
    waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

// The file of a size written once, copied afresh for each case.
std::string WrittenTrack(std::size_t particles, std::size_t timesteps) {
  static std::map<std::pair<std::size_t, std::size_t>, std::string> written;
  std::string& file = written[{particles, timesteps}];
  if (file.empty()) {
    file = BenchFile(
        ("read_cost_" + std::to_string(particles) + "x" + std::to_string(timesteps) + ".track").c_str());
    WriteTrack(file, particles, timesteps);
  }
  return file;
}

void BM_ReadCost(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto timesteps = static_cast<std::size_t>(state.range(1));
  const int read = static_cast<int>(state.range(2));
  static const char* const kReads[] = {
      "whole, first read",      "whole, second read",        "on demand, first read",
      "on demand, second read", "whole, beside a writer",    "on demand, beside a writer",
      "whole, read-only file",  "on demand, read-only file",
  };
  const std::string source = WrittenTrack(particles, timesteps);
  const std::string file = BenchFile("read_cost.track");
  std::vector<SCost> floor, costs;
  for (auto _ : state) {
    std::filesystem::copy_file(source, file, std::filesystem::copy_options::overwrite_existing);
    floor = InProgram([&] { return std::vector<SCost>{SelectTable(file)}; });
    const bool whole = read == 0 || read == 1 || read == 4 || read == 6;
    const auto passes = [&] { return ReadPasses(file, !whole, particles, timesteps); };
    if (read == 1 || read == 3) InProgram(passes);  // the first read, which indexes the file
    int stop = -1;
    pid_t writer = -1;
    if (read == 4 || read == 5) writer = HoldForWriting(file, stop);
    if (read >= 6) {
      chmod(file.c_str(), 0444);
      chmod(std::filesystem::path(file).parent_path().c_str(), 0755);
    }
    costs = InProgram(passes, read >= 6);
    if (writer > 0) {
      close(stop);
      waitpid(writer, nullptr, 0);
    }
    if (read >= 6) chmod(file.c_str(), 0644);
  }
  if (floor.empty() || costs.empty()) {
    state.SkipWithError("a reading program failed");
    return;
  }
  const SCost& f = floor[0];
  state.counters["MB_first"] = costs[0].bytes / 1e6;
  state.counters["bytes_per_floor_first"] = costs[0].bytes / f.bytes;
  state.counters["cpu_per_floor_first"] = costs[0].cpu / f.cpu;
  double loads[3] = {0, 0, 0};
  getloadavg(loads, 3);
  std::fprintf(stderr,
               "%zu particles x %zu timesteps x 3 variables, %s (load %.1f):\n"
               "  floor, one SELECT of the table  %10.1f MB  CPU %7.2f s  wall %7.2f s\n",
               particles, timesteps, kReads[read], loads[0], f.bytes / 1e6, f.cpu, f.wall);
  for (std::size_t k = 0; k < costs.size(); ++k)
    std::fprintf(stderr, "  %-31s  %10.1f MB  CPU %7.2f s  wall %7.2f s  (%.2fx / %.2fx the floor)\n",
                 k == 0 ? "opening and first pass" : "second pass", costs[k].bytes / 1e6, costs[k].cpu,
                 costs[k].wall, costs[k].bytes / f.bytes, costs[k].cpu / f.cpu);
  TqBenchThreads(state, 1);
}

// The bytes a bare connection reads for the header tables and the rows of
// timestep index step, which a track written as it goes holds at the row ids
// step x particles + 1 to (step + 1) x particles.
double PollFloorBytes(const std::string& file, std::size_t particles, std::size_t step) {
  const double before = ReadBytes();
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_busy_timeout(db, 10000);
  const std::string first = std::to_string(step * particles + 1);
  const std::string last = std::to_string((step + 1) * particles);
  double sum = 0.0;
  for (const std::string& sql :
       {std::string("SELECT * FROM TRACK"), std::string("SELECT * FROM CLASSES"),
        std::string("SELECT * FROM VARIABLES"), std::string("SELECT * FROM TIMESTEPS"),
        std::string("SELECT * FROM PARTICLES_T1_C1"),
        "SELECT * FROM PARTICLE_TIMESTEP_DATA_T1_C1 WHERE rowid BETWEEN " + first + " AND " + last}) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) sum += sqlite3_column_double(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  benchmark::DoNotOptimize(sum);
  return ReadBytes() - before;
}

// The viewer of BM_PollingViewer until stop is readable; then writes to done
// the number of reads and, per read, its bytes against its floor.
[[noreturn]] void PollUntilStopped(const std::string& file, bool keepOpen, std::size_t particles, int stop,
                                   int done) {
  std::vector<double> shares;
  pollfd wait = {stop, POLLIN, 0};
  std::unique_ptr<CFileDriverSQLite> driver;
  std::unique_ptr<TRK::CTrack> track;
  std::size_t next = 0;
  while (poll(&wait, 1, 0) == 0) {
    try {
      const double before = ReadBytes();
      std::size_t step = 0;
      if (!track) {
        driver = std::make_unique<CFileDriverSQLite>();
        driver->SetOptionInt(1, 1);
        driver->Open(file, 1);
        track = std::make_unique<TRK::CTrack>();
        track->SetFileDriver(driver.get());
        track->LoadTrack(1, nullptr);
        track->m_ReadBudget = 0;
      }
      const std::size_t steps = track->CountTimesteps();
      const bool enough = keepOpen ? steps >= 21 : steps >= 2;
      if (enough) {
        TRK::CParticleClass& cls = track->GetnthParticleClass(0);
        cls.m_TimestepData.m_ReadWindow = 1;
        step = keepOpen ? next++ % 20 : steps - 2;
        double values[3];
        cls.GetTimestepValues(step, 1, values);
        benchmark::DoNotOptimize(values[0]);
      }
      const double bytes = ReadBytes() - before;
      if (!keepOpen || !enough) {
        track.reset();
        driver.reset();
      }
      if (enough) shares.push_back(bytes / PollFloorBytes(file, particles, step));
    } catch (const std::exception&) {
      // Not made yet, or refused as in use: open it again.
      track.reset();
      driver.reset();
    }
  }
  // The last read may come after the model's end: then it is the file's
  // first read, which adds the read indexes.
  if (!shares.empty()) shares.pop_back();
  const int count = static_cast<int>(shares.size());
  bool ok = write(done, &count, sizeof count) == sizeof count;
  const ssize_t size = static_cast<ssize_t>(shares.size() * sizeof(double));
  ok = ok && write(done, shares.data(), shares.size() * sizeof(double)) == size;
  _exit(ok ? 0 : 1);
}

void BM_PollingViewer(benchmark::State& state) {
  const auto particles = static_cast<std::size_t>(state.range(0));
  const auto timesteps = static_cast<std::size_t>(state.range(1));
  const bool keepOpen = state.range(2) == 1;
  const std::string file = BenchFile("polled.track");
  std::vector<double> alone, beside, aloneCpu, besideCpu, shares, reads;
  bool aloneFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool viewed = (turn == 0) != aloneFirst;
      const auto [wall, cpu] = WriteBesideViewer(
          viewed, file, particles, timesteps,
          [&](int stop, int done) { PollUntilStopped(file, keepOpen, particles, stop, done); },
          [&](int done) {
            int count = 0;
            if (read(done, &count, sizeof count) != sizeof count) return;
            reads.push_back(count);
            std::vector<double> got(static_cast<std::size_t>(count));
            std::size_t at = 0;
            const std::size_t size = got.size() * sizeof(double);
            char* bytes = reinterpret_cast<char*>(got.data());
            for (ssize_t n = 1; at < size && n > 0; at += static_cast<std::size_t>(n))
              n = read(done, bytes + at, size - at);
            if (at == size) shares.insert(shares.end(), got.begin(), got.end());
          });
      (viewed ? beside : alone).push_back(wall);
      (viewed ? besideCpu : aloneCpu).push_back(cpu);
    }
    aloneFirst = !aloneFirst;
  }
  if (shares.empty()) shares.push_back(0.0);
  const double maxShare = *std::max_element(shares.begin(), shares.end());
  state.counters["beside_per_alone_med"] = Median(beside) / Median(alone);
  state.counters["read_per_floor_med"] = Median(shares);
  state.counters["read_per_floor_max"] = maxShare;
  TqBenchThreads(state, 2);
  double loads[3] = {0, 0, 0};
  getloadavg(loads, 3);
  std::fprintf(stderr,
               "model of %zu particles x %zu timesteps x 3 variables, viewer %s, %zu runs each (load %.1f), "
               "seconds min / median:\n"
               "  alone          wall %.3f / %.3f  CPU %.3f / %.3f\n"
               "  beside viewer  wall %.3f / %.3f  CPU %.3f / %.3f  (viewer reads per run, median: %.0f)\n"
               "  beside / alone: wall %.2f / %.2f  CPU %.2f / %.2f\n"
               "  a viewer's read against its floor: median %.2f, max %.2f\n",
               particles, timesteps, keepOpen ? "keeping the file open" : "polling", alone.size(), loads[0],
               Min(alone), Median(alone), Min(aloneCpu), Median(aloneCpu), Min(beside), Median(beside),
               Min(besideCpu), Median(besideCpu), reads.empty() ? 0.0 : Median(reads),
               Min(beside) / Min(alone), Median(beside) / Median(alone), Min(besideCpu) / Min(aloneCpu),
               Median(besideCpu) / Median(aloneCpu), Median(shares), maxShare);
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The median of the 9 entries of v around at (0-based).
double MedianAround(const std::vector<double>& v, std::size_t at) {
  const std::size_t first = at >= 4 ? at - 4 : 0;
  const std::size_t last = std::min(first + 9, v.size());
  return Median(std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(first),
                                    v.begin() + static_cast<std::ptrdiff_t>(last)));
}

// A part of one particle (number) of the class "c" of 3 variables over 2
// timesteps 10 minutes apart, in memory.
void FillPart(TRK::CTrack& part, std::size_t number) {
  unsigned classNo = 0;
  TRK::CParticleClass& cls = part.AddParticleClass(&classNo);
  cls.m_Name.assign(1, 'c');
  for (const char* code : {"x", "y", "z"}) cls.m_Variables[cls.m_Variables.AddVariable()].m_Code = code;
  cls.PrepareDataAccess();
  part.m_StartTime = tq::CDateTime(2024, 1, 1, 0, 0, 0, 0);
  part.m_TimestepLength = 600.0;
  part.m_ExpectedTimestepCount = 2;
  part.PrepareDataAccess();
  const uint64_t pid = cls.m_Particles.Insert(number, 0);
  double values[3];
  for (std::size_t i = 0; i < 2; ++i) {
    tq::CDateTime time(0.0);
    const std::size_t index = part.AddTimestep(time, 0);
    for (std::size_t k = 0; k < 3; ++k) values[k] = Value(number, i, k);
    cls.SetTimestepValues(index, pid, values);
  }
}

// Merges parts of one particle each into a new database in the write mode
// (option 2: 1 as it goes, 0 by saves, saved after every 100th merge); gives
// the CPU seconds of each merge (with its save).
std::vector<double> MergeParts(const std::string& file, std::size_t parts, int writeOption) {
  CFileDriverSQLite driver;
  driver.SetOptionInt(2, writeOption);
  driver.Create(file);
  TRK::CTrack target;
  target.SetFileDriver(&driver);
  driver.AttachTrack(target);
  std::vector<double> seconds;
  seconds.reserve(parts);
  for (std::size_t k = 1; k <= parts; ++k) {
    TRK::CTrack part;
    FillPart(part, k);
    const double start = ThreadSeconds();
    target.ImportTrack(part, nullptr);
    if (writeOption == 0 && k % 100 == 0) target.SaveTrack(nullptr);
    seconds.push_back(ThreadSeconds() - start);
  }
  target.SaveTrack(nullptr);
  target.CloseTrack();
  return seconds;
}

void BM_MergeParts(benchmark::State& state) {
  const auto parts = static_cast<std::size_t>(state.range(0));
  const int writeOption = static_cast<int>(state.range(1));
  const std::string file = BenchFile("parts.track");
  std::vector<double> tenth, last;
  for (auto _ : state) {
    std::filesystem::remove(file);
    const std::vector<double> seconds = MergeParts(file, parts, writeOption);
    tenth.push_back(MedianAround(seconds, 9));
    last.push_back(MedianAround(seconds, parts - 5));
  }
  state.counters["last_per_10th_med"] = Median(last) / Median(tenth);
  TqBenchThreads(state, 1);
  std::fprintf(stderr,
               "%zu parts of 1 particle x 2 timesteps merged, write mode %d, CPU seconds of a merge "
               "min / median:\n"
               "  10th %.6f / %.6f  last %.6f / %.6f  last / 10th: %.2f / %.2f\n",
               parts, writeOption == 1 ? 2 : 0, Min(tenth), Median(tenth), Min(last), Median(last),
               Min(last) / Min(tenth), Median(last) / Median(tenth));
}

// A part of a join, written as a database of its own through the C
// interface: one class "c" of one variable, particles first ..
// first + particles - 1 at the steps from step on (hourly from 2026-06-01),
// each value telling particle, step and part apart.
bool WriteJoinPart(const std::string& file, std::size_t first, std::size_t particles, std::size_t step,
                   std::size_t steps, std::size_t part) {
  std::filesystem::remove(file);
  void* driver = nullptr;
  void* track = nullptr;
  int trackNo = 0, number = 0;
  if (trkCreateFile(file.c_str(), static_cast<int>(file.size()), 2, 0, &driver) != trkOK) return false;
  bool ok = trkAddTrack(driver, &track, &trackNo) == trkOK;
  char time[80];
  const auto stepTime = [&time](std::size_t at) {
    std::snprintf(time, sizeof time, "2026-%02zu-%02zu %02zu:00:00", 6 + at / (24 * 30), 1 + at / 24 % 30,
                  at % 24);
    return time;
  };
  const std::string start = stepTime(step);
  ok = ok && trkSetTrackDetail(track, 0x10040008, static_cast<int>(start.size()),
                               const_cast<char*>(start.c_str())) == trkOK;
  double length = 3600.0;
  int expected = static_cast<int>(steps);
  ok = ok && trkSetTrackDetail(track, 0x10200006, 0, &length) == trkOK &&
       trkSetTrackDetail(track, 0x10200007, 0, &expected) == trkOK;
  void* cls = nullptr;
  void* variable = nullptr;
  int index = 0;
  ok = ok && trkAddParticleClass(track, &cls, &number) == trkOK &&
       trkAddClassVariable(cls, &variable, &index) == trkOK;
  for (std::size_t p = 0; ok && p < particles; ++p) {
    int pid = 0;
    ok = trkAddParticle(track, number, static_cast<unsigned>(first + p), 0, &pid) == trkOK;
  }
  ok = ok && trkPrepareDataAccess(track) == trkOK;
  for (std::size_t i = 0; ok && i < steps; ++i) {
    ok = trkAddTimestep(track, stepTime(step + i), static_cast<int>(step + i), &index) == trkOK;
    for (std::size_t p = 0; ok && p < particles; ++p) {
      const double value = Value(first + p, step + i, 0) + 1000.0 * static_cast<double>(part);
      ok = trkSetParticleTimestepValues(track, number, static_cast<int>(p + 1), index, 0, &value) == trkOK;
    }
    ok = ok && trkFinaliseTimestep(track) == trkOK;
  }
  ok = ok && trkSaveTrack(track) == trkOK;
  if (track) ok = trkRelaseTrack(&track) == trkOK && ok;
  return trkReleaseFile(&driver) == trkOK && ok;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Joins the part files into a new database as the page's example does (write
// mode as it goes unless bySaves); gives the wall seconds of each merge and,
// last, of the save and release. Empty when a call is refused.
std::vector<double> JoinParts(const std::string& joined, const std::vector<std::string>& parts, bool bySaves) {
  std::filesystem::remove(joined);
  void* file = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  std::vector<double> seconds;
  if (trkCreateFile(joined.c_str(), static_cast<int>(joined.size()), 2, 0, &file) != trkOK) return {};
  int option = 0;
  bool ok = (!bySaves || trkSetFileOption(file, 2, sizeof option, &option) == trkOK) &&
            trkAddTrack(file, &track, &trackNo) == trkOK;
  for (const std::string& part : parts) {
    void* partFile = nullptr;
    void* partTrack = nullptr;
    const double start = WallSeconds();
    ok = ok && trkOpenFile(part.c_str(), static_cast<int>(part.size()), 2, 1, 0, &partFile) == trkOK;
    ok = ok && trkOpenTrack(partFile, 1, &partTrack) == trkOK;
    ok = ok && trkMergeTracks(&track, &partTrack, nullptr) == trkOK;
    if (partTrack) trkRelaseTrack(&partTrack);
    if (partFile) trkReleaseFile(&partFile);
    seconds.push_back(WallSeconds() - start);
  }
  const double start = WallSeconds();
  ok = ok && trkSaveTrack(track) == trkOK;
  if (track) ok = trkRelaseTrack(&track) == trkOK && ok;
  ok = trkReleaseFile(&file) == trkOK && ok;
  seconds.push_back(WallSeconds() - start);
  return ok ? seconds : std::vector<double>();
}

// Of the joined file's data table: the largest row id, the rows, and the
// rows of its row record (0 when it has none).
std::vector<long long> JoinedTableFigures(const std::string& file) {
  sqlite3* db = nullptr;
  std::vector<long long> figures(3, -1);
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    const char* queries[] = {"SELECT MAX(rowid) FROM PARTICLE_TIMESTEP_DATA_T1_C1",
                             "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_DATA_T1_C1",
                             "SELECT COUNT(*) FROM PARTICLE_TIMESTEP_ROWS_T1_C1"};
    for (std::size_t q = 0; q < 3; ++q) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, queries[q], -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        figures[q] = sqlite3_column_int64(stmt, 0);
      sqlite3_finalize(stmt);
    }
  }
  sqlite3_close(db);
  return figures;
}

void BM_JoinParts(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto particles = static_cast<std::size_t>(state.range(1));
  const int split = static_cast<int>(state.range(2));
  const char* kSplits[] = {"per source", "per domain", "per period", "per source, by saves"};
  const std::size_t steps = 24;
  // The parts, and the same rows as one part.
  std::vector<std::string> parts;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string file = BenchFile(("join_part" + std::to_string(k) + ".track").c_str());
    const std::size_t first = 1 + k * (split == 1 ? particles / 2 : split == 2 ? 0 : particles);
    const bool ok = WriteJoinPart(file, first, particles, split == 2 ? k * steps : 0, steps, k);
    if (!ok) state.SkipWithError("a part could not be written");
    parts.push_back(file);
  }
  const std::vector<std::string> whole = {BenchFile("join_whole.track")};
  if (!(split == 2 ? WriteJoinPart(whole[0], 1, particles, 0, steps * count, 0)
                   : WriteJoinPart(whole[0], 1, particles * count, 0, steps, 0)))
    state.SkipWithError("the one part could not be written");
  const std::string joined = BenchFile("joined.track");
  std::vector<double> tenth, middle, last, join, floor;
  std::vector<long long> figures;
  for (auto _ : state) {
    const std::vector<double> one = JoinParts(joined, whole, split == 3);
    const std::vector<double> seconds = JoinParts(joined, parts, split == 3);
    if (one.empty() || seconds.size() != count + 1) {
      state.SkipWithError("a merge was refused");
      break;
    }
    figures = JoinedTableFigures(joined);
    tenth.push_back(MedianAround(seconds, 9));
    middle.push_back(MedianAround(seconds, count / 2 - 1));
    last.push_back(MedianAround(seconds, count - 5));
    floor.push_back(one[0] + one[1]);
    double sum = 0.0;
    for (const double s : seconds) sum += s;
    join.push_back(sum);
  }
  for (const std::string& part : parts) std::filesystem::remove(part);
  std::filesystem::remove(whole[0]);
  if (tenth.empty()) return;
  state.counters["last_per_10th_med"] = Median(last) / Median(tenth);
  state.counters["join_per_one_part_med"] = Median(join) / Median(floor);
  TqBenchThreads(state, 1);
  std::fprintf(stderr,
               "%zu parts of %zu particles x 24 steps joined %s (%s), wall seconds min / median:\n"
               "  merge 10 %.4f / %.4f  merge %zu %.4f / %.4f  last %.4f / %.4f  last / 10th %.2f / %.2f\n"
               "  whole join %.3f / %.3f  the same rows as one part %.3f / %.3f  join / one part %.2f / %.2f\n"
               "  data table: largest row id %lld for %lld rows (%.2f), row record %lld rows for %zu steps\n",
               count, particles, kSplits[split], TqBenchLoadText().c_str(), Min(tenth), Median(tenth),
               count / 2, Min(middle), Median(middle), Min(last), Median(last), Min(last) / Min(tenth),
               Median(last) / Median(tenth), Min(join), Median(join), Min(floor), Median(floor),
               Min(join) / Min(floor), Median(join) / Median(floor), figures[0], figures[1],
               figures[1] > 0 ? static_cast<double>(figures[0]) / static_cast<double>(figures[1]) : 0.0,
               figures[2], split == 2 ? steps * count : steps);
}

// Saves a track of 2 particles x 2 timesteps by saves (write mode 0) saves
// times, changing one value of timestep 0 before each; gives the CPU seconds
// of each save.
std::vector<double> SaveOneStepAgain(const std::string& file, std::size_t saves) {
  CFileDriverSQLite driver;
  driver.SetOptionInt(2, 0);
  std::vector<double> seconds;
  seconds.reserve(saves);
  std::size_t made = 0;
  const auto save = [&](TRK::CTrack& track) {
    track.SaveTrack(nullptr);
    if (track.CountTimesteps() < 2) return;
    TRK::CParticleClass& cls = track.GetnthParticleClass(0);
    for (; made < saves; ++made) {
      TRK::CParticleClassHorizontalData& data = cls.m_TimestepData[0];
      data.GetValueRow(static_cast<std::size_t>(data.FindRow(1)))[0] += 1.0;
      data.m_Modified = true;
      track.m_Modified = true;
      const double start = ThreadSeconds();
      track.SaveTrack(nullptr);
      seconds.push_back(ThreadSeconds() - start);
    }
  };
  WriteTrack(driver, file, 2, 2, save, true);
  return seconds;
}

void BM_SaveOneStepAgain(benchmark::State& state) {
  const auto saves = static_cast<std::size_t>(state.range(0));
  const std::string file = BenchFile("one_step.track");
  std::vector<double> tenth, last;
  for (auto _ : state) {
    std::filesystem::remove(file);
    const std::vector<double> seconds = SaveOneStepAgain(file, saves);
    tenth.push_back(MedianAround(seconds, 9));
    last.push_back(MedianAround(seconds, saves - 5));
  }
  state.counters["last_per_10th_med"] = Median(last) / Median(tenth);
  TqBenchThreads(state, 1);
  std::fprintf(stderr,
               "2 particles x 2 timesteps by saves, timestep 0 changed and saved %zu times, CPU seconds "
               "of a save min / median:\n"
               "  10th %.6f / %.6f  last %.6f / %.6f  last / 10th: %.2f / %.2f\n",
               saves, Min(tenth), Median(tenth), Min(last), Median(last), Min(last) / Min(tenth),
               Median(last) / Median(tenth));
}

// Writes classes classes of 2 particles x 2 timesteps x 3 variables as it
// goes through the C interface; false when a call is refused.
bool WriteClasses(const std::string& file, std::size_t classes) {
  void* driver = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  if (trkCreateFile(file.c_str(), static_cast<int>(file.size()), 2, 0, &driver) != trkOK) return false;
  int asItGoes = 1;
  bool ok = trkSetFileOption(driver, 2, sizeof asItGoes, &asItGoes) == trkOK &&
            trkAddTrack(driver, &track, &trackNo) == trkOK;
  int expected = 2;
  ok = ok && trkSetTrackDetail(track, 0x10200007, 0, &expected) == trkOK;
  std::vector<int> numbers(classes);
  for (std::size_t c = 0; ok && c < classes; ++c) ok = AddClassOf(track, 2, &numbers[c]);
  ok = ok && trkPrepareDataAccess(track) == trkOK;
  double values[3];
  for (std::size_t i = 0; ok && i < 2; ++i) {
    int index = 0;
    ok = trkAddNextTimestep(track, &index) == trkOK;
    for (std::size_t c = 0; ok && c < classes; ++c)
      for (std::size_t p = 0; ok && p < 2; ++p) {
        for (std::size_t k = 0; k < 3; ++k) values[k] = Value(p + c, i, k);
        ok = trkSetParticleTimestepValues(track, numbers[c], static_cast<int>(p + 1), index, 0, values) ==
             trkOK;
      }
    ok = ok && trkFinaliseTimestep(track) == trkOK;
  }
  ok = ok && trkSaveTrack(track) == trkOK;
  if (track) ok = trkRelaseTrack(&track) == trkOK && ok;
  return trkReleaseFile(&driver) == trkOK && ok;
}

// Reads every value of the track of WriteClasses; false when a call is refused.
bool ReadClasses(const std::string& file, std::size_t classes) {
  void* driver = nullptr;
  void* track = nullptr;
  if (trkOpenFile(file.c_str(), static_cast<int>(file.size()), 2, 1, 0, &driver) != trkOK) return false;
  bool ok = trkOpenTrack(driver, 1, &track) == trkOK;
  double values[3];
  for (std::size_t c = 0; ok && c < classes; ++c)
    for (int i = 0; ok && i < 2; ++i)
      for (int p = 1; ok && p <= 2; ++p) {
        double* out = values;
        ok = trkGetParticleTimestepValues(track, static_cast<int>(c + 1), p, i, 0, &out) == trkOK;
      }
  if (track) ok = trkRelaseTrack(&track) == trkOK && ok;
  return trkReleaseFile(&driver) == trkOK && ok;
}

void BM_ManyClasses(benchmark::State& state) {
  const auto many = static_cast<std::size_t>(state.range(0));
  const std::size_t sizes[] = {250, many};
  const std::string file = BenchFile("classes.track");
  std::vector<double> write[2], read[2];
  for (auto _ : state) {
    for (std::size_t s = 0; s < 2; ++s) {
      std::filesystem::remove(file);
      double start = WallSeconds();
      if (!WriteClasses(file, sizes[s])) state.SkipWithError("the track of many classes was not written");
      write[s].push_back((WallSeconds() - start) / static_cast<double>(sizes[s]));
      start = WallSeconds();
      if (!ReadClasses(file, sizes[s])) state.SkipWithError("the track of many classes was not read");
      read[s].push_back((WallSeconds() - start) / static_cast<double>(sizes[s]));
    }
  }
  state.counters["write_per_class_ratio"] = Median(write[1]) / Median(write[0]);
  state.counters["read_per_class_ratio"] = Median(read[1]) / Median(read[0]);
  TqBenchThreads(state, 1);
  std::fprintf(stderr,
               "classes of 2 particles x 2 timesteps x 3 variables, wall ms per class min / median:\n"
               "  250 classes: write %.3f / %.3f  first read %.3f / %.3f\n"
               "  %zu classes: write %.3f / %.3f  first read %.3f / %.3f\n"
               "  %zu against 250: write %.2f / %.2f  first read %.2f / %.2f\n",
               Min(write[0]) * 1e3, Median(write[0]) * 1e3, Min(read[0]) * 1e3, Median(read[0]) * 1e3, many,
               Min(write[1]) * 1e3, Median(write[1]) * 1e3, Min(read[1]) * 1e3, Median(read[1]) * 1e3, many,
               Min(write[1]) / Min(write[0]), Median(write[1]) / Median(write[0]),
               Min(read[1]) / Min(read[0]), Median(read[1]) / Median(read[0]));
}

// The full size: 100,000 particles x 100 timesteps x 3 variables.
BENCHMARK(BM_BareSQLiteInsert)->Args({100000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverWrite)->Args({100000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverRead)->Args({100000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverAgainstBare)->Args({100000, 20})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriterBesideViewer)->Args({1000, 200})->Unit(benchmark::kMillisecond)->Iterations(3);
// Saves after every step against one save: the track of 40 steps, and of 1,000.
BENCHMARK(BM_SaveEveryStep)->Args({300, 40})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveEveryStep)->Args({300, 1000})->Unit(benchmark::kMillisecond)->Iterations(3);
// Saves after every step that write an old step again: first fifth against last.
BENCHMARK(BM_SaveChangingOldSteps)
    ->Args({300, 1000, 0})
    ->Args({300, 1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// The reads of a track of 1,000 particles x 1,000 and x 3,000 timesteps.
BENCHMARK(BM_ReadCost)
    ->ArgsProduct({{1000}, {1000, 3000}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// A model beside a viewer that polls it, or keeps its file open: 1,000
// particles x 1,000 and x 5,000 timesteps.
BENCHMARK(BM_PollingViewer)
    ->Args({1000, 1000, 0})
    ->Args({1000, 5000, 0})
    ->Args({1000, 1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// The peak memory of a writer whose second class comes after the first step.
BENCHMARK(BM_LateClassMemory)->Args({300, 500, 5000})->Unit(benchmark::kMillisecond)->Iterations(1);
// A run joined from 1,000 parts in either write mode; a step saved again 1,000 times.
BENCHMARK(BM_MergeParts)->Args({1000, 1})->Args({1000, 0})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JoinParts)
    ->ArgsProduct({{100}, {200}, {0, 1, 2, 3}})
    ->Args({1000, 20, 0})
    ->Args({1000, 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SaveOneStepAgain)->Args({1000})->Unit(benchmark::kMillisecond)->Iterations(3);
// 4,000 classes against 250.
BENCHMARK(BM_ManyClasses)->Args({4000})->Unit(benchmark::kMillisecond)->Iterations(1);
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
