// A step's particles set in another order than they were added (a model that
// sorts its particles by grid cell or reuses slots does so at every step):
// descending, the first two swapped, shuffled, against the order added, at
// 16,000, 32,000 and 64,000 particles. Each road is timed as a host sees it
// through the C interface (the merge through the track core), in CPU
// seconds (the lookups' cost, not the disk's on a shared machine), the
// least of 3 runs:
//   set          step 1's values set, after step 0 in order (XML file)
//   XML read     the XML file opened and step 1's values got particle by particle
//   database     4 steps written as they go (write mode 2), steps 1 and 3 in the order
//   db read      that file read on demand, every step's values got particle by particle
//   text table   4 steps written, steps 1 and 3 in the order
//   statistics   4 steps written, steps 1 and 3 in the order
//   merge        a track of 2 steps merged into one of the same particles, step 1 in the order in both
// The ratio of each order to the order added, per road and size, is printed
// at the end with the load average and the core count.
//
// Links: trkC (the drivers and the track core), Google Benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "trk/trkC/trkC.h"
#include "trk/trkCore/Track.h"

namespace {

namespace fs = std::filesystem;
// The process's CPU time.
struct Clock {
  using time_point = double;
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
};

enum EOrder { kAscending, kDescending, kFirstTwoSwapped, kShuffled, kOrderCount };
const char* const kOrderNames[] = {"ascending", "descending", "first two swapped", "shuffled"};
const char* const kRoads[] = {"set", "XML read", "database", "db read", "text table", "statistics", "merge"};
constexpr long kSizes[] = {16000, 32000, 64000};
constexpr int kRuns = 3;

// The least seconds by road, particle count and order.
std::map<std::string, double>& Seconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}
void Record(const std::string& key, double seconds) {
  auto [it, added] = Seconds().emplace(key, seconds);
  if (!added) it->second = std::min(it->second, seconds);
}
std::string Key(const std::string& road, long particles, int order) {
  return road + "/" + std::to_string(particles) + "/" + kOrderNames[order];
}
double Since(double start) { return Clock::now() - start; }

fs::path BenchDir() {
  const char* root = std::getenv("TQ_TEST_TMP");
  const fs::path dir = fs::path(root && *root ? root : "/tmp") / "trk_order_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<unsigned> Order(int order, long particles) {
  std::vector<unsigned> numbers(static_cast<size_t>(particles));
  for (size_t k = 0; k < numbers.size(); ++k) numbers[k] = static_cast<unsigned>(k + 1);
  if (order == kDescending) std::reverse(numbers.begin(), numbers.end());
  if (order == kFirstTwoSwapped) std::swap(numbers[0], numbers[1]);
  if (order == kShuffled) std::shuffle(numbers.begin(), numbers.end(), std::mt19937(143));
  return numbers;
}

double Value(unsigned particle, int step, int k) { return 500000.0 + 10.0 * particle + step * (k + 1); }

int SetText(void* handle, int (*set)(void*, int, int, void*), int id, const std::string& text) {
  return set(handle, id, static_cast<int>(text.size()), const_cast<char*>(text.c_str()));
}

// A file of the format with a track of class "oil" (x, y, z) of the
// particles, added in order; nothing written yet. Answers the PIDs by number.
std::vector<int> Begin(const std::string& name, int format, int writeMode, long particles, void*& file,
                       void*& track) {
  trkCreateFile(name.c_str(), static_cast<int>(name.size()), format, 0, &file);
  if (writeMode >= 0) trkSetFileOption(file, 2, sizeof writeMode, &writeMode);
  int number = 0;
  trkAddTrack(file, &track, &number);
  SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00");
  SetText(track, trkSetTrackDetail, 0x10C0000A, "UTM-32");
  int expected = 8;
  trkSetTrackDetail(track, 0x10200007, 0, &expected);
  void* cls = nullptr;
  trkAddParticleClass(track, &cls, &number);
  trkSetParticleClassDetail(cls, 0x08C00001, 3, "oil");
  for (const char* code : {"x", "y", "z"}) {
    void* variable = nullptr;
    int index = 0;
    trkAddClassVariable(cls, &variable, &index);
    SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code);
  }
  trkPrepareDataAccess(track);
  std::vector<int> pids(static_cast<size_t>(particles) + 1, 0);
  for (unsigned p = 1; p <= static_cast<unsigned>(particles); ++p) trkAddParticle(track, 1, p, 0, &pids[p]);
  return pids;
}

// One step's values set in the order; answers the seconds the sets took.
double SetStep(void* track, const std::vector<int>& pids, int step, const std::vector<unsigned>& order) {
  int index = -1;
  trkAddNextTimestep(track, &index);
  const auto start = Clock::now();
  for (unsigned p : order) {
    double values[] = {Value(p, step, 0), Value(p, step, 1), Value(p, step, 2)};
    trkSetParticleTimestepValues(track, 1, pids[p], index, 0, values);
  }
  const double seconds = Since(start);
  trkFinaliseTimestep(track);
  return seconds;
}

// Steps 0 .. steps - 1, the odd ones in the order.
void WriteSteps(void* track, const std::vector<int>& pids, int steps, int order, long particles) {
  const std::vector<unsigned> ascending = Order(kAscending, particles), other = Order(order, particles);
  for (int t = 0; t < steps; ++t) SetStep(track, pids, t, t % 2 ? other : ascending);
}

void End(void*& file, void*& track) {
  trkSaveTrack(track);
  trkRelaseTrack(&track);
  trkReleaseFile(&file);
}

// Every step's values of every particle got from the file, by particle number.
void ReadBack(const std::string& name, int format, int readMode, long particles, int firstStep, int steps) {
  void* file = nullptr;
  void* track = nullptr;
  trkOpenFile(name.c_str(), static_cast<int>(name.size()), format, 1, 0, &file);
  trkSetFileOption(file, 1, sizeof readMode, &readMode);
  trkOpenTrack(file, 1, &track);
  double values[3];
  double* address = values;
  for (int t = firstStep; t < steps; ++t)
    for (int p = 1; p <= particles; ++p) {
      int pid = 0;
      trkGetPIDFromNumber(track, 1, p, 0, &pid);
      trkGetParticleTimestepValues(track, 1, pid, t, 0, &address);
      benchmark::DoNotOptimize(values[0]);
    }
  trkRelaseTrack(&track);
  trkReleaseFile(&file);
}

void XMLRoad(long particles, int order, const fs::path& dir) {
  const std::string name = (dir / "track.xml").string();
  void* file = nullptr;
  void* track = nullptr;
  const std::vector<int> pids = Begin(name, 0, -1, particles, file, track);
  SetStep(track, pids, 0, Order(kAscending, particles));
  Record(Key("set", particles, order), SetStep(track, pids, 1, Order(order, particles)));
  End(file, track);
  const auto start = Clock::now();
  ReadBack(name, 0, 0, particles, 1, 2);
  Record(Key("XML read", particles, order), Since(start));
}

void DatabaseRoad(long particles, int order, const fs::path& dir) {
  const std::string name = (dir / "track.track").string();
  auto start = Clock::now();
  void* file = nullptr;
  void* track = nullptr;
  const std::vector<int> pids = Begin(name, 2, 1, particles, file, track);
  WriteSteps(track, pids, 4, order, particles);
  End(file, track);
  Record(Key("database", particles, order), Since(start));
  start = Clock::now();
  ReadBack(name, 2, 1, particles, 0, 4);
  Record(Key("db read", particles, order), Since(start));
}

void ExportRoad(const char* road, int format, const char* file, long particles, int order,
                const fs::path& dir) {
  const std::string name = (dir / file).string();
  const auto start = Clock::now();
  void* driver = nullptr;
  void* track = nullptr;
  const std::vector<int> pids = Begin(name, format, -1, particles, driver, track);
  WriteSteps(track, pids, 4, order, particles);
  End(driver, track);
  Record(Key(road, particles, order), Since(start));
}

// A track of 2 steps in memory, step 1 in the order.
void FillTrack(TRK::CTrack& track, long particles, int order, double offset) {
  unsigned number = 0;
  TRK::CParticleClass& cls = track.AddParticleClass(&number);
  cls.m_Name = "oil";
  for (const char* code : {"x", "y", "z"}) cls.m_Variables[cls.m_Variables.AddVariable()].m_Code = code;
  cls.PrepareDataAccess();
  track.m_ExpectedTimestepCount = 2;
  track.m_StartTime = tq::CDateTime(2024, 3, 1, 0, 0, 0, 0);
  track.PrepareDataAccess();
  std::vector<uint64_t> pids(static_cast<size_t>(particles) + 1);
  for (unsigned p = 1; p <= static_cast<unsigned>(particles); ++p) pids[p] = cls.m_Particles.Insert(p, 0);
  for (int t = 0; t < 2; ++t) {
    tq::CDateTime time;
    const size_t index = track.AddTimestep(time, 0);
    for (unsigned p : Order(t == 0 ? kAscending : order, particles)) {
      const double values[] = {Value(p, t, 0) + offset, Value(p, t, 1), Value(p, t, 2)};
      cls.SetTimestepValues(index, pids[p], values);
    }
  }
}

void MergeRoad(long particles, int order) {
  TRK::CTrack target, source;
  FillTrack(target, particles, order, 0.0);
  FillTrack(source, particles, order, 1.0);
  const auto start = Clock::now();
  target.ImportTrack(source, nullptr);
  Record(Key("merge", particles, order), Since(start));
}

void BM_Orders(benchmark::State& state) {
  const long particles = state.range(0);
  const int order = static_cast<int>(state.range(1));
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      const fs::path dir = BenchDir();
      XMLRoad(particles, order, dir);
      DatabaseRoad(particles, order, dir);
      ExportRoad("text table", 10, "track.txt", particles, order, dir);
      ExportRoad("statistics", 15, "track.txt", particles, order, dir);
      MergeRoad(particles, order);
      fs::remove_all(dir);
    }
  }
}

}  // namespace

BENCHMARK(BM_Orders)
    ->ArgsProduct({{kSizes[0], kSizes[1], kSizes[2]}, {kAscending, kDescending, kFirstTwoSwapped, kShuffled}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char** argv) {
  // A first run that warms the libraries and the allocator, not counted.
  {
    const fs::path dir = BenchDir();
    XMLRoad(kSizes[0], kAscending, dir);
    DatabaseRoad(kSizes[0], kAscending, dir);
    MergeRoad(kSizes[0], kAscending);
    Seconds().clear();
    fs::remove_all(dir);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& seconds = Seconds();
  std::printf(
      "\nCPU seconds of the order added (least of %d runs), and each other order's ratio to it\n%-11s %7s "
      "%10s",
      kRuns, "road", "size", "ascending");
  for (int order = kDescending; order < kOrderCount; ++order) std::printf(" %18s", kOrderNames[order]);
  std::printf("\n");
  for (const char* road : kRoads)
    for (long size : kSizes) {
      const long particles = size;
      const auto base = seconds.find(Key(road, particles, kAscending));
      if (base == seconds.end() || base->second <= 0) continue;
      std::printf("%-11s %7ld %9.4fs", road, particles, base->second);
      for (int order = kDescending; order < kOrderCount; ++order) {
        const auto other = seconds.find(Key(road, particles, order));
        if (other != seconds.end()) std::printf(" %17.2fx", other->second / base->second);
      }
      std::printf("\n");
    }
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("load average %.2f %.2f %.2f on %u cores (shared machine)\n", load[0], load[1], load[2],
              std::thread::hardware_concurrency());
  return 0;
}
