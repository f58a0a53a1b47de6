// Peak memory and time of a track read from a database against the track's
// length, through the C interface, 100 particles x 3 variables a step (and
// the read of 1,000 particles at 1,000 and 4,000 steps):
//
// BM_ReadStepByStep: a program that opens a track and reads every value of
// every particle, a step at a time, from the first step to the last.
// BM_ReadParticleByParticle: a program that opens a track and reads one
// particle across all steps, then the next (as a host drawing trajectories
// does), for every particle or the first few; with a budget (MiB, given to
// the program as TRK_READ_BUDGET_MB) smaller than the track for the longer
// ones. Besides peak and time, the MB the program read from files: the
// rchar of /proc/self/io, which counts every byte read by read() and
// pread(), as SQLite reads its file, whether the page cache held it or not;
// read_bytes counts only what the block device delivered, 0 for a file on
// /dev/shm and for any page read before, so it cannot tell a file read once
// from a file read a thousand times.
// BM_Merge: a program that merges two parts of the same steps (particles
// 1..n and n+1..2n) into a new database written as it goes: the first merge,
// then a later merge into the steps the first wrote.
//
// Each program runs in a process of its own (the peak is its ru_maxrss); the
// parts are written beforehand by another. With TQ_TRK_MEMORY_BEFORE set to
// the path of this program built from other sources (the code before a
// change), each size runs that program and this one in turn, in one run, and
// prints both side by side: the peak MB, the seconds, and this one's against
// the other's. The peak must not grow with the steps: the growth per 1,000
// steps between the shortest and the longest track is printed beside them.
// The files go to $TQ_TEST_TMP (default /tmp); a memory file system there
// (/dev/shm) keeps the disk's syncs, a commit per step, out of the times.
// Each part is opened once after it is written, so that the indexes the
// first read of a file adds are there for every program compared; that
// first read's MB are printed once.
//
// Links: trkC (the drivers, the track core and the C interface), Google
// Benchmark.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/TqBenchMain.h"
#include "trk/trkC/trkC.h"

namespace {

constexpr int kDatabase = 2;
constexpr int kVariables = 3;

std::string BenchDir() {
  const char* root = std::getenv("TQ_TEST_TMP");
  const std::filesystem::path dir = std::filesystem::path(root && *root ? root : "/tmp") / "trk_memory_bench";
  std::filesystem::create_directories(dir);
  return dir.string();
}

double Value(int particle, int step, int k) { return particle * 0.5 + step / 3.0 + k; }

std::string StepTime(int step) {
  // Hourly steps from 2000-01-01.
  const long hours = step;
  const long days = hours / 24;
  char text[32];
  // Up to 10,000 steps: 417 days, within 2000 and 2001.
  static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,
                                   31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  long day = days;
  int month = 0;
  while (day >= kMonthDays[month]) day -= kMonthDays[month++];
  std::snprintf(text, sizeof text, "%04d-%02d-%02ld %02ld:00:00", 2000 + month / 12, month % 12 + 1, day + 1,
                hours % 24);
  return text;
}

// --- what the child processes run ---------------------------------------

// A database written as it goes: one class of x, y, z, particles first ..
// first + particles - 1 at every step.
int WritePart(const char* name, int particles, int steps, int first) {
  std::filesystem::remove(name);
  void* file = nullptr;
  void* track = nullptr;
  void* cls = nullptr;
  int trackNo = 0, number = 0, index = 0, asItGoes = 1;
  if (trkCreateFile(name, static_cast<int>(std::strlen(name)), kDatabase, 0, &file) != trkOK) return 1;
  if (trkSetFileOption(file, 2, sizeof asItGoes, &asItGoes) != trkOK) return 1;
  if (trkAddTrack(file, &track, &trackNo) != trkOK) return 1;
  if (trkSetTrackDetail(track, 0x10200007, 0, &steps) != trkOK) return 1;
  if (trkAddParticleClass(track, &cls, &number) != trkOK) return 1;
  trkSetParticleClassDetail(cls, 0x08C00001, 5, "Drift");
  for (const char* code : {"x", "y", "z"}) {
    void* variable = nullptr;
    if (trkAddClassVariable(cls, &variable, &index) != trkOK) return 1;
    trkSetClassVariableDetail(variable, 0x04C0000D, 1, const_cast<char*>(code));
  }
  if (trkPrepareDataAccess(track) != trkOK) return 1;
  std::vector<int> pids(static_cast<size_t>(particles));
  double values[kVariables];
  for (int t = 0; t < steps; ++t) {
    if (trkAddTimestep(track, StepTime(t).c_str(), t, &index) != trkOK) return 1;
    for (int p = 0; p < particles; ++p) {
      if (t == 0 && trkAddParticle(track, number, static_cast<unsigned>(first + p), 0, &pids[p]) != trkOK)
        return 1;
      for (int k = 0; k < kVariables; ++k) values[k] = Value(first + p, t, k);
      if (trkSetParticleTimestepValues(track, number, pids[p], index, 0, values) != trkOK) return 1;
    }
    if (trkFinaliseTimestep(track) != trkOK) return 1;
  }
  if (trkRelaseTrack(&track) != trkOK) return 1;
  return trkReleaseFile(&file) == trkOK ? 0 : 1;
}

// Bytes the process has read from files so far (rchar of /proc/self/io).
long long BytesRead() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (!io) return -1;
  char line[128];
  long long bytes = -1;
  while (std::fgets(line, sizeof line, io))
    if (std::sscanf(line, "rchar: %lld", &bytes) == 1) break;
  std::fclose(io);
  return bytes;
}

// Every value of every particle, a step at a time ("steps"), or one particle
// across all steps, then the next ("particles": the first `passes`, or all
// for 0; "whole": so, from the track read whole). Prints the sum and the
// bytes read from files from the open on.
int Read(const char* name, const std::string& order, int passes) {
  const long long before = BytesRead();
  void* file = nullptr;
  void* track = nullptr;
  if (trkOpenFile(name, static_cast<int>(std::strlen(name)), kDatabase, 1, 0, &file) != trkOK) return 1;
  int whole = 0;
  if (order == "whole" && trkSetFileOption(file, 1, sizeof whole, &whole) != trkOK) return 1;
  if (trkOpenTrack(file, 1, &track) != trkOK) return 1;
  int steps = 0, smallest = 0, largest = 0;
  void* cls = nullptr;
  trkCountTimesteps(track, &steps);
  trkGetParticleClassFromID(track, 1, &cls);
  trkGetParticelClassMinMaxParticleNumber(cls, &smallest, &largest);
  std::vector<int> pids;
  for (int number = smallest; number <= largest; ++number) {
    int pid = 0;
    if (trkGetPIDFromNumber(track, 1, number, 0, &pid) == trkOK) pids.push_back(pid);
  }
  double sum = 0;
  double values[kVariables];
  double* out = values;
  if (order == "particles" || order == "whole") {
    if (passes > 0 && static_cast<size_t>(passes) < pids.size()) pids.resize(static_cast<size_t>(passes));
    for (const int pid : pids)
      for (int t = 0; t < steps; ++t) {
        if (trkGetParticleTimestepValues(track, 1, pid, t, 0, &out) != trkOK) return 1;
        sum += values[0] + values[1] + values[2];
      }
  } else {
    for (int t = 0; t < steps; ++t)
      for (const int pid : pids) {
        if (trkGetParticleTimestepValues(track, 1, pid, t, 0, &out) != trkOK) return 1;
        sum += values[0] + values[1] + values[2];
      }
  }
  trkReleaseParticleClass(&cls);
  trkRelaseTrack(&track);
  trkReleaseFile(&file);
  std::printf("%.6g %lld\n", sum, BytesRead() - before);
  return 0;
}

// Two parts merged into a new database written as it goes; prints the
// seconds of each merge.
int Merge(const char* target, const char* first, const char* second) {
  std::filesystem::remove(target);
  void* file = nullptr;
  void* track = nullptr;
  int trackNo = 0, asItGoes = 1;
  if (trkCreateFile(target, static_cast<int>(std::strlen(target)), kDatabase, 0, &file) != trkOK) return 1;
  if (trkSetFileOption(file, 2, sizeof asItGoes, &asItGoes) != trkOK) return 1;
  if (trkAddTrack(file, &track, &trackNo) != trkOK) return 1;
  double seconds[2] = {0, 0};
  const char* parts[2] = {first, second};
  for (int k = 0; k < 2; ++k) {
    void* partFile = nullptr;
    void* part = nullptr;
    if (trkOpenFile(parts[k], static_cast<int>(std::strlen(parts[k])), kDatabase, 1, 0, &partFile) != trkOK)
      return 1;
    if (trkOpenTrack(partFile, 1, &part) != trkOK) return 1;
    const auto start = std::chrono::steady_clock::now();
    if (trkMergeTracks(&track, &part, nullptr) != trkOK) return 1;
    seconds[k] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    trkRelaseTrack(&part);
    trkReleaseFile(&partFile);
  }
  if (trkRelaseTrack(&track) != trkOK) return 1;
  if (trkReleaseFile(&file) != trkOK) return 1;
  std::printf("%.3f %.3f\n", seconds[0], seconds[1]);
  return 0;
}

int RunChild(int argc, char** argv) {
  const std::string mode = argv[2];
  int rc = 2;
  if (mode == "write" && argc == 7)
    rc = WritePart(argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
  else if (mode == "read" && argc == 4)
    rc = Read(argv[3], "steps", 0);
  else if (mode == "read" && argc == 6)
    rc = Read(argv[3], argv[4], std::atoi(argv[5]));
  else if (mode == "merge" && argc == 6)
    rc = Merge(argv[3], argv[4], argv[5]);
  std::fflush(stdout);
  return rc;
}

// --- the parent ----------------------------------------------------------

struct SRun {
  bool ok = false;
  double peakMB = 0;
  double seconds = 0;
  double cpuSeconds = 0;  // user and system: less swayed by a loaded machine
  double readMB = -1;     // what a read printed it read from files
  std::string out;        // what the child printed
};

// Runs program with the arguments in a process of its own; a budget of 0
// MiB or more is its TRK_READ_BUDGET_MB, otherwise it has none.
SRun Run(const std::string& program, const std::vector<std::string>& arguments, int budget = -1) {
  SRun run;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    if (budget >= 0)
      setenv("TRK_READ_BUDGET_MB", std::to_string(budget).c_str(), 1);
    else
      unsetenv("TRK_READ_BUDGET_MB");
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--trk-memory-child")};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  char buffer[256];
  ssize_t n = 0;
  while (child > 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, buffer + n);
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kB
  for (const timeval& time : {usage.ru_utime, usage.ru_stime})
    run.cpuSeconds += static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  double sum = 0;
  long long bytes = 0;
  if (std::sscanf(run.out.c_str(), "%lf %lld", &sum, &bytes) == 2)
    run.readMB = static_cast<double>(bytes) / 1e6;
  return run;
}

std::string Self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// The programs compared: the one of other sources first, when given.
std::vector<std::pair<std::string, std::string>> Programs() {
  std::vector<std::pair<std::string, std::string>> programs;
  if (const char* before = std::getenv("TQ_TRK_MEMORY_BEFORE"); before && *before)
    programs.emplace_back("before", before);
  programs.emplace_back("this", Self());
  return programs;
}

// A part of the length, particles first .. first + particles - 1, written
// once per run; empty when it could not be written.
std::string Part(int particles, int steps, int first) {
  static std::map<std::vector<int>, std::string> written;
  const std::vector<int> key{particles, steps, first};
  if (const auto found = written.find(key); found != written.end()) return found->second;
  const std::string name = BenchDir() + "/part_" + std::to_string(particles) + "x" + std::to_string(steps) +
                           "_from_" + std::to_string(first) + ".track";
  if (!Run(Self(), {"write", name, std::to_string(particles), std::to_string(steps), std::to_string(first)})
           .ok)
    return {};
  // The first read adds the file's read indexes (read whole, it reads the
  // table once more): a read step by step, by this program, before any compared.
  const SRun firstRead = Run(Self(), {"read", name});
  if (!firstRead.ok) return {};
  std::fprintf(stderr, "part %d x %d steps written; its first read (adding the indexes) read %.1f MB\n",
               particles, steps, firstRead.readMB);
  return written[key] = name;
}

// Peak MB by program and length, for the growth per 1,000 steps.
std::map<std::string, std::map<int, double>>& Peaks(const char* what) {
  static std::map<std::string, std::map<std::string, std::map<int, double>>> peaks;
  return peaks[what];
}

void Report(benchmark::State& state, const char* what, int steps, const std::vector<SRun>& runs,
            const std::vector<std::pair<std::string, std::string>>& programs) {
  std::string line;
  char text[256];
  for (size_t k = 0; k < runs.size(); ++k) {
    const SRun& run = runs[k];
    std::map<int, double>& peaks = Peaks(what)[programs[k].first];
    peaks[steps] = run.peakMB;
    double growth = 0;
    if (peaks.size() > 1)
      growth = (peaks.rbegin()->second - peaks.begin()->second) * 1000.0 /
               (peaks.rbegin()->first - peaks.begin()->first);
    std::snprintf(
        text, sizeof text, "  %-6s %7.1f MB %8.2f s (%.2f s CPU)  (%+.1f MB per 1,000 steps since %d steps)",
        programs[k].first.c_str(), run.peakMB, run.seconds, run.cpuSeconds, growth, peaks.begin()->first);
    line += text;
    if (run.readMB >= 0) {
      std::snprintf(text, sizeof text, "  read %.1f MB from the file", run.readMB);
      line += text;
      state.counters[programs[k].first + "_read_MB"] = run.readMB;
    }
    line += "\n";
    state.counters[programs[k].first + "_MB"] = run.peakMB;
    state.counters[programs[k].first + "_s"] = run.seconds;
    state.counters[programs[k].first + "_cpu_s"] = run.cpuSeconds;
  }
  if (runs.size() == 2) {
    std::snprintf(text, sizeof text, "  this / before: peak %.2f, time %.2f, CPU %.2f\n",
                  runs[1].peakMB / runs[0].peakMB, runs[1].seconds / runs[0].seconds,
                  runs[1].cpuSeconds / runs[0].cpuSeconds);
    line += text;
    state.counters["peak_per_before"] = runs[1].peakMB / runs[0].peakMB;
    state.counters["time_per_before"] = runs[1].seconds / runs[0].seconds;
  }
  std::fprintf(stderr, "%s, %d steps x %d particles x %d variables (%s):\n%s", what, steps,
               static_cast<int>(state.range(0)), kVariables, TqBenchLoadText().c_str(), line.c_str());
  TqBenchThreads(state, 1);
}

// Args: particles, steps, and for a read particle by particle the particles
// read across all steps (0: all) and the budget in MiB (-1: none set).
void ReadBench(benchmark::State& state, const std::string& order) {
  const int particles = static_cast<int>(state.range(0));
  const int steps = static_cast<int>(state.range(1));
  const bool byParticle = order != "steps";
  const int passes = byParticle ? static_cast<int>(state.range(2)) : 0;
  const int budget = byParticle ? static_cast<int>(state.range(3)) : -1;
  const std::string part = Part(particles, steps, 1);
  if (part.empty()) {
    state.SkipWithError("the part could not be written");
    return;
  }
  const auto programs = Programs();
  std::vector<SRun> runs;
  for (auto _ : state)
    for (const auto& program : programs) {
      runs.push_back(Run(program.second, {"read", part, order, std::to_string(passes)}, budget));
      if (!runs.back().ok) state.SkipWithError(("the read failed: " + program.first).c_str());
    }
  if (runs.size() != programs.size()) return;
  std::string what = order == "steps"       ? "read step by step"
                     : order == "particles" ? "read particle by particle"
                                            : "read whole, particle by particle";
  if (passes > 0) what += " (the first " + std::to_string(passes) + ")";
  if (budget >= 0) what += ", budget " + std::to_string(budget) + " MiB";
  Report(state, what.c_str(), steps, runs, programs);
}

void BM_ReadStepByStep(benchmark::State& state) { ReadBench(state, "steps"); }
void BM_ReadParticleByParticle(benchmark::State& state) { ReadBench(state, "particles"); }
void BM_ReadWholeParticleByParticle(benchmark::State& state) { ReadBench(state, "whole"); }

void BM_Merge(benchmark::State& state) {
  const int particles = static_cast<int>(state.range(0));
  const int steps = static_cast<int>(state.range(1));
  const std::pair<std::string, std::string> parts{Part(particles, steps, 1),
                                                  Part(particles, steps, particles + 1)};
  if (parts.first.empty() || parts.second.empty()) {
    state.SkipWithError("the parts could not be written");
    return;
  }
  const auto programs = Programs();
  const std::string target = BenchDir() + "/joined.track";
  std::vector<SRun> runs;
  std::string detail;
  for (auto _ : state)
    for (const auto& program : programs) {
      runs.push_back(Run(program.second, {"merge", target, parts.first, parts.second}));
      if (!runs.back().ok) state.SkipWithError(("the merge failed: " + program.first).c_str());
    }
  if (runs.size() != programs.size()) return;
  // Each program's first and later merge, in seconds.
  for (size_t k = 0; k < runs.size(); ++k) {
    double first = 0, later = 0;
    if (std::sscanf(runs[k].out.c_str(), "%lf %lf", &first, &later) == 2) {
      char text[96];
      std::snprintf(text, sizeof text, "(first merge %.2f s, later merge %.2f s)", first, later);
      detail += (k ? "; " : "") + programs[k].first + " " + text;
      state.counters[programs[k].first + "_later_s"] = later;
    }
  }
  Report(state, "merge of two parts, the first then a later one", steps, runs, programs);
  std::fprintf(stderr, "  %s\n", detail.c_str());
}

// 100 particles (a row costs the reader some 40 bytes held, so a reader that
// holds every step grows by 4 kB a step); 1,000 to 10,000 hourly steps.
BENCHMARK(BM_ReadStepByStep)
    ->Args({100, 1000})
    ->Args({100, 2000})
    ->Args({100, 4000})
    ->Args({100, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The read of 1,000 particles a step, at 1,000 and 4,000 steps.
BENCHMARK(BM_ReadStepByStep)
    ->Args({1000, 1000})
    ->Args({1000, 4000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// Every one of 1,000 particles read across 1,000 steps, the track read whole
// and read on demand with the default budget; then the first 3 across 1,000 to 10,000 steps with a budget of
// 16 MiB, smaller than the tracks past 1,000 steps (some 40 MB a 1,000).
BENCHMARK(BM_ReadWholeParticleByParticle)
    ->Args({1000, 1000, 0, -1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ReadParticleByParticle)->Args({1000, 1000, 0, -1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadParticleByParticle)
    ->Args({1000, 1000, 3, 16})
    ->Args({1000, 4000, 3, 16})
    ->Args({1000, 10000, 3, 16})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Merge)
    ->Args({100, 1000})
    ->Args({100, 2000})
    ->Args({100, 4000})
    ->Args({100, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--trk-memory-child") == 0) return RunChild(argc, argv);
  return TqBenchMain(argc, argv);
}
