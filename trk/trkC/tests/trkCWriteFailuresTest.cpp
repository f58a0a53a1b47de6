// The export writers on a disk that fills and in a process killed part way,
// through the C interface: a write that fails is answered with a code that is
// not 0; a document saved whole (KML, info report, statistics) is the last one
// saved complete, or the one there before; a file written as it goes keeps its
// whole lines; and a count file states every step finalised before the end.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/tests/SaveFailureSupport.h"
#include "platform/core/tests/TestTemp.h"
#include "suite/xfio/xfio.h"
#include "trk/trkFileDriverPCount/tests/Grd0Reader.h"
#include "trkCRunUtil.h"
#include "trkCTrackFiles.h"

namespace {

using trktest::SFormat;

constexpr int kSteps = 5;
// What a document's file held before the writer began.
const std::string kEarlier = "the document saved before\n";

enum EKind { kDocument, kAsItGoes, kCounts };
EKind Kind(int format) {
  if (format == 10 || format == 11) return kAsItGoes;
  return format == 12 || format == 14 ? kCounts : kDocument;
}

int Fill(void* track) {
  double length = 3600.0;
  int expected = kSteps;
  int code = trktest::SetText(track, trkSetTrackDetail, 0x10C0000A, "LONG/LAT");
  if (!code) code = trktest::SetText(track, trkSetTrackDetail, 0x10040008, "2024-01-01 00:00:00");
  if (!code) code = trkSetTrackDetail(track, 0x10200006, 0, &length);
  if (!code) code = trkSetTrackDetail(track, 0x10200007, 0, &expected);
  void* cls = nullptr;
  int number = 0;
  if (!code) code = trkAddParticleClass(track, &cls, &number);
  for (const char* name : {"x", "y", "z"}) {
    void* variable = nullptr;
    int index = 0;
    if (!code) code = trkAddClassVariable(cls, &variable, &index);
    if (!code) code = trktest::SetText(variable, trkSetClassVariableDetail, 0x04C0000D, name);
  }
  if (!code) code = trkPrepareDataAccess(track);
  return code;
}

int Step(void* track, int t) {
  int index = -1;
  int code = trkAddNextTimestep(track, &index);
  for (int p = 1; p <= 2 && !code; ++p) {
    int pid = 0;
    const double values[] = {10.0 + 0.01 * t * p, 50.0 + 0.001 * p, -1.5 * t};
    code = trkAddParticle(track, 1, static_cast<unsigned>(p), 0, &pid);
    if (!code) code = trkSetParticleTimestepValues(track, 1, pid, index, 0, values);
  }
  if (!code) code = trkFinaliseTimestep(track);
  return code;
}

// A writer's life: a track of one class (x, y, z) with two particles over
// kSteps steps, each finalised and saved. `reached` runs after each stage that
// answered 0: the track set up, each step finalised and saved, the track and
// the file released. Answers the first code that is not 0; the track and the
// file are released in any case.
int Life(const std::string& name, const SFormat& format, const std::function<void()>& reached) {
  void* file = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  int code = trkCreateFile(name.c_str(), static_cast<int>(name.size()), format.id, 0, &file);
  if (!code && format.timeStampOption) {
    int off = 0;
    code = trkSetFileOption(file, 5, 0, &off);
  }
  if (!code) code = trkAddTrack(file, &track, &trackNo);
  if (!code) code = Fill(track);
  if (!code) reached();
  for (int t = 0; t < kSteps && !code; ++t) {
    code = Step(track, t);
    if (!code) {
      reached();
      code = trkSaveTrack(track);
    }
    if (!code) reached();
  }
  const int released = track ? trkRelaseTrack(&track) : 0;
  if (!code && !(code = released)) reached();
  const int closed = file ? trkReleaseFile(&file) : 0;
  if (!code && !(code = closed)) reached();
  return code;
}

// Steps finalised once `reports` stages were reached.
int Finalised(int reports) { return std::min(kSteps, reports / 2); }

// The steps a grd0 file states, or -1 when its reader refuses it.
int Grd0Steps(const std::string& path) {
  GrdHeader* header = nullptr;
  xfioFile* file = nullptr;
  if (grdFileRead(path.c_str(), &header, &file) != 0) return -1;
  int steps = -1;
  grdGetEqCalendarAxis(header, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
  grdFileClose(header, &file);
  grdHeaderDestroy(&header);
  return steps;
}

// A writer of one format in a folder of its own, and what its whole life
// leaves there when nothing fails.
struct SWriter {
  explicit SWriter(const SFormat& f) : format(f), name(dir.file(std::string("run.") + f.extension)) {
    grdInitSystem();
    Prepare();
    EXPECT_EQ(Life(name, format, [this] { saved.insert(ReadBytes(name)); }), 0);
    complete = trktest::Files(dir.path());
  }
  // Puts what was there before a life: a document of its own for the
  // whole-document writers, nothing for the others.
  void Prepare() const {
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    if (Kind(format.id) == kDocument) WriteBytes(name, kEarlier);
  }
  // Checks the folder after a life that answered `code` (-1: killed) having
  // reached `reports` stages.
  void Check(int code, int reports) const {
    const std::map<std::string, std::string> files = trktest::Files(dir.path());
    if (code == 0) {
      EXPECT_EQ(files, complete);
      return;
    }
    const std::string file = ReadBytes(name);
    const std::string& whole = complete.at(std::string("run.") + format.extension);
    switch (Kind(format.id)) {
      case kDocument:
        EXPECT_TRUE(file == kEarlier || saved.count(file)) << file;
        break;
      case kAsItGoes:
        EXPECT_EQ(whole.compare(0, file.size(), file), 0) << file;
        EXPECT_TRUE(file.empty() || file.back() == '\n') << file;
        break;
      case kCounts:
        // Once a step is finalised (the count file made), every file reads,
        // the count file with every step finalised.
        if (reports < 2) break;
        EXPECT_TRUE(files.count("run.grd0"));
        for (const auto& entry : files) {
          if (entry.first[0] == '.') continue;  // a save's new file, left by the kill
          const int steps = Grd0Steps(dir.file(entry.first));
          EXPECT_GE(steps, 0) << entry.first;
          if (entry.first == "run.grd0") {
            EXPECT_GE(steps, Finalised(reports)) << entry.first;
          }
        }
        break;
    }
  }

  TestTempDir dir;
  const SFormat& format;
  std::string name;
  std::set<std::string> saved;  // the file at each stage of the life
  std::map<std::string, std::string> complete;
};

// The file sizes at which a write fails part way: each size a file of the
// life takes at a stage (with everyLine, at each line end too), one byte less
// and one more, and a spread between.
std::set<size_t> Limits(const SWriter& writer, bool everyLine) {
  std::set<size_t> limits;
  for (const std::string& file : writer.saved)
    for (size_t p = 0; p <= file.size(); ++p)
      if (p == file.size() || (everyLine && file[p] == '\n')) limits.insert({p, p + 1, p > 0 ? p - 1 : 0});
  size_t largest = 0;
  for (const auto& entry : writer.complete) largest = std::max(largest, entry.second.size());
  for (size_t p = 0; p < largest; p += std::max<size_t>(1, largest / 24)) limits.insert(p);
  return limits;
}

const SFormat* kWriters[] = {&trktest::kFormats[2], &trktest::kFormats[3], &trktest::kFormats[4],
                             &trktest::kFormats[5], &trktest::kFormats[6], &trktest::kFormats[7],
                             &trktest::kFormats[8]};

// Installs a filter that kills this process at its first pwrite of `size`
// bytes at `offset`, before the write is made. False where it cannot.
bool KillAtWrite(uint64_t size, uint64_t offset) {
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
  constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#else
  constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif
#ifdef SECCOMP_RET_KILL_PROCESS
  constexpr uint32_t kKill = SECCOMP_RET_KILL_PROCESS;
#else
  constexpr uint32_t kKill = SECCOMP_RET_KILL;
#endif
  // The low and high words of the size and the offset (little-endian).
  const uint32_t argument = offsetof(seccomp_data, args);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 0, 11),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwrite64, 0, 9),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument + 16),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(size), 0, 7),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument + 20),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(size >> 32), 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument + 24),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(offset), 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument + 28),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(offset >> 32), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, kKill),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  (void)size;
  (void)offset;
  return false;
#endif
}

// The u64 at offset in a file, little-endian (0 when it cannot be read).
uint64_t U64At(const std::string& name, std::streamoff offset) {
  std::ifstream in(name, std::ios::binary);
  unsigned char bytes[8] = {};
  in.seekg(offset);
  in.read(reinterpret_cast<char*>(bytes), 8);
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

// Writes fail from a size on (as on a full disk) at every write of the life:
// a life that answers 0 throughout has written every file whole, and one that
// does not leaves whole files and nothing of its own beside them.
TEST(trkCWriteFailures, AFullDiskIsAnsweredAndLeavesWholeFiles) {
  for (const SFormat* format : kWriters) {
    SCOPED_TRACE(format->name);
    const SWriter writer(*format);
    for (const size_t limit : Limits(writer, true)) {
      SCOPED_TRACE("writes fail beyond " + std::to_string(limit) + " bytes");
      writer.Prepare();
      int reports = 0;
      int code = 0;
      {
        const FileSizeLimit full(static_cast<rlim_t>(limit));
        code = Life(writer.name, *format, [&reports] { ++reports; });
      }
      writer.Check(code, reports);
      for (const std::string& name : FolderNames(writer.dir.path())) EXPECT_NE(name[0], '.') << name;
    }
  }
}

// A writer killed between two calls, or at a write (the one that takes a file
// beyond a size), leaves the document there before or the last one saved
// complete, and count files that read with every step finalised.
TEST(trkCWriteFailures, AKilledWriterLeavesWholeFiles) {
  for (const SFormat* format : kWriters) {
    if (Kind(format->id) == kAsItGoes) continue;
    SCOPED_TRACE(format->name);
    const SWriter writer(*format);
    const int stages = static_cast<int>(2 * kSteps + 3);
    for (int after = 0; after < stages; ++after) {
      SCOPED_TRACE("killed after " + std::to_string(after) + " stages");
      writer.Prepare();
      const trktest::SKilled killed = trktest::KillAfterReports(after, [&writer](int report) {
        Life(writer.name, writer.format, [report] { (void)!write(report, "r", 1); });
      });
      writer.Check(killed.killed ? -1 : 0, killed.reported);
    }
    for (const size_t limit : Limits(writer, false)) {
      SCOPED_TRACE("killed at the write beyond " + std::to_string(limit) + " bytes");
      writer.Prepare();
      const trktest::SKilled killed = trktest::KillAfterReports(stages + 1, [&writer, limit](int report) {
        signal(SIGXFSZ, [](int) { raise(SIGKILL); });
        rlimit size{};
        getrlimit(RLIMIT_FSIZE, &size);
        size.rlim_cur = static_cast<rlim_t>(limit);
        setrlimit(RLIMIT_FSIZE, &size);
        Life(writer.name, writer.format, [report] { (void)!write(report, "r", 1); });
      });
      writer.Check(killed.killed ? -1 : 0, killed.reported);
    }
  }
}

// A count file's writer stopped at either of the two writes that state a
// finalised step in the file (its step count and its statistics): the file
// reads with the steps finalised before, or with that step too, each count
// as written.
TEST(trkCWriteFailures, ACountWriterStoppedWithinAStepsFlush) {
  // The grd0 layout: the step count at 72 (8 bytes); the statistics, 24
  // bytes per item (one per class), at the offset the file states at 32.
  const SFormat& format = trktest::kFormats[5];
  ASSERT_EQ(format.id, 12);
  const struct {
    const char* write;
    bool statistics;
  } cases[] = {{"the step count", false}, {"the statistics", true}};
  constexpr int kBefore = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("stopped at ") + c.write);
    TestTempDir dir;
    const std::string name = dir.file("run.grd0");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      void* file = nullptr;
      void* track = nullptr;
      int trackNo = 0;
      int code = trkCreateFile(name.c_str(), static_cast<int>(name.size()), format.id, 0, &file);
      if (!code) code = trkAddTrack(file, &track, &trackNo);
      if (!code) code = Fill(track);
      for (int t = 0; t < kBefore && !code; ++t) code = Step(track, t);
      if (code) _exit(2);
      if (!(c.statistics ? KillAtWrite(24, U64At(name, 32)) : KillAtWrite(8, 72))) _exit(4);
      Step(track, kBefore);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4) GTEST_SKIP() << "no system call filter here";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "the writer was not stopped there";
    const int stopped = Grd0Steps(name);
    EXPECT_GE(stopped, kBefore);
    EXPECT_LE(stopped, kBefore + 1);
    const Grd0Content content = ReadGrd0(name);
    ASSERT_TRUE(content.ok);
    for (const std::vector<float>& step : content.values) EXPECT_EQ(step, std::vector<float>{2.0f});
  }
}

// An info report whose header could not be saved (a full disk at its first
// step) is saved again by the next save, which answers as that save does. The
// refused step is taken back, and the header waits for the next one.
TEST(trkCWriteFailures, AReportWhoseSaveFailedIsSavedAgain) {
  TestTempDir dir;
  const std::string name = dir.file("report.txt");
  void* file = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), 13, 0, &file), trkOK);
  ASSERT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
  ASSERT_EQ(Fill(track), trkOK);
  {
    const FileSizeLimit full(16);
    EXPECT_NE(Step(track, 0), trkOK);
    int steps = -1;
    EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(Step(track, 0), trkOK);
    EXPECT_NE(trkSaveTrack(track), trkOK);
  }
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_EQ(trkSaveTrack(track), trkOK);
  EXPECT_NE(ReadBytes(name).find("ClassID : 1"), std::string::npos) << ReadBytes(name);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&file), trkOK);
}
