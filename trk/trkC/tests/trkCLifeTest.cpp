// Random lives of a track through the C interface, checked call by call
// against a small reference model of what the track and its file hold: a
// model writing step by step (both write modes of the database, XML),
// saving, changing classes, variables and values, merging earlier and later
// parts into the database, with a second program holding the file at a
// random call; then a viewer reading the file back and
// changing the track in memory. Besides the plain lives, four flavours: merges
// cancelled at a random report of their progress callback, calls refused with
// 5 left or made again only later while the model goes on, classes and
// variables removed and added in any order before and between preparations,
// and long tracks read on demand in a host's orders, changed, let go of and
// read back, merged into and merged out; and more (see EFlavour), among them
// runs joined from tens of parts per source and per domain, whose database
// tables are counted row by row as well.
// Every answer is checked: 0 means the track in memory equals the model with
// the call done, any other answer that it equals the model without it and
// the file is byte for byte as before (a merge that does not complete keeps
// the time steps it finished, in the track and the file). After
// every save, release and close the file read back equals the model, and
// nothing is left beside it.
//
// A failing life prints its seed and the shortest list of calls that still
// fails. TRK_LIFE_SEED=<first>[:<count>] runs other seeds, TRK_LIFE_SECONDS=<n>
// lives seeds one after the other for that long (TrkLifeLong), over the kinds
// TRK_LIFE_KINDS=<first>:<last> (places in the list; all by default), in
// the flavours TRK_LIFE_FLAVOURS=<first>:<last> (all by default).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "trk/trkC/trkC.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriverDB/FileDriverSQLite.h"
#include "trk/trkFileDriverDB/TrackDBSchema.h"
#include "trk/trkFileDriverDB/tests/DatabaseHolder.h"
#include "trkCLifeFormats.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

namespace fs = std::filesystem;
using trkdbhold::CLaterHolder;
using trkdbhold::EHold;
using trklife::EFamily;

// Rules the library is still being mended to keep: while a rule is off the
// lives stay off its path. Each is on once its mend is in the tree.
struct SRules {
  bool writeOnRelease = true;    // a write-mode-0 release or close writes what the file lacks
  bool setAgainReplaces = true;  // values set again into a step replace the particle's row
  bool loadKeepsNumbers = true;  // a load after a class was added and removed
  bool layout0Codes = true;      // a layout-0 code that is no XML name
  // After a merge that answers anything but 0 (cancelled, or refused with 5
  // and not made again at once) the model goes on with its own steps.
  bool mergeNotDoneGoesOn = true;
  // A track whose class numbers have gaps (a class removed before it was
  // prepared, or between preparations) is prepared again.
  bool gapsPrepare = true;
};
SRules Rules() {
  SRules rules;
  if (const char* all = std::getenv("TRK_LIFE_ALL_RULES"); all && *all == '1')
    rules = SRules{true, true, true, true, true, true};
  return rules;
}

// What a life does besides the plain writer's and reader's calls. Plain
// lives are drawn as they always were, so that their seeds stay the same.
enum class EFlavour {
  kPlain,
  kCancels,       // merges cancelled at a random report of their progress callback
  kRefusalsLeft,  // calls refused with 5 left, or made again only later
  kRemovals,      // classes and variables removed and added in any order, prepared again
  // Long tracks read on demand (opened or loaded) in a host's orders,
  // changed in every way, let go of, read back and merged out, cancelled or whole.
  kOnDemand,
  // Classes filled at a step to a number of rows on either side of the ends
  // of the database's blocks of rows, set in an order drawn.
  kBlocks,
  // Runs of many merges of one small part, and of many saves of one step
  // changed before each (the database).
  kRuns,
  // Runs joined from tens of small parts merged one after the other, per
  // source or per domain (the database).
  kJoins,
};
const char* const kFlavourNames[] = {"plain",     "cancels", "refusals left", "removals",
                                     "on demand", "blocks",  "runs",          "joins"};

// Merges of earlier and later parts into the model's track join the
// database lives; TRK_LIFE_MERGES=0 leaves them out.
bool Merges() {
  const char* merges = std::getenv("TRK_LIFE_MERGES");
  return !merges || *merges != '0';
}

constexpr double kAbsent = -1e-35;
constexpr int kEngine = 0x10C00001, kProjection = 0x10C0000A, kStart = 0x10040008, kLength = 0x10200006,
              kExpected = 0x10200007, kClassName = 0x08C00001, kCode = 0x04C0000D, kDescription = 0x04C0000E;
constexpr double kStepSeconds = 600.0;
// A call the model lets answer 0 (and do its work) or 100 (and change nothing).
constexpr int kOkOrRefused = -1000;

struct SKind {
  const char* name;
  int format;
  int writeMode;  // option 2 of the database: 1 as it goes, 0 by saves; -1 none
  const char* extension;
  bool database() const { return format == 2; }
  EFamily family() const { return trklife::FamilyOf(format); }
  // Read back through the library; the others are compared with a straight write.
  bool readable() const { return family() == EFamily::kStored; }
  // KML and the statistics write the whole document: the track holds every step.
  bool asItGoes() const { return !(database() && writeMode == 0) && family() != EFamily::kWhole; }
  // Written as it goes, the database and XML hold one finalised step in
  // memory; the other formats keep every step.
  bool letsGo() const { return asItGoes() && family() == EFamily::kStored; }
  // Once the header is written, the texts and classes are fixed (XML and the text formats).
  bool fixesHeader() const { return !database() && family() != EFamily::kWhole; }
  // A save writes the header, except in the text table and the info report.
  bool headerBySave() const { return family() != EFamily::kTable; }
};
const SKind kKinds[] = {{"database, write mode 2", 2, 1, "track"},
                        {"database, write mode 0", 2, 0, "track"},
                        {"XML layout 0", 0, -1, "xml"},
                        {"XML layout 1", 1, -1, "xml"},
                        {"text table", 10, -1, "txt"},
                        {"counts, text", 11, -1, "txt"},
                        {"counts, grd0", 12, -1, "grd0"},
                        {"grd0 per particle", 14, -1, "grd0"},
                        {"info report", 13, -1, "txt"},
                        {"KML", 3, -1, "kml"},
                        {"statistics", 15, -1, "txt"}};

// ---------------------------------------------------------------------------
// The reference model: plain containers.

struct MVariable {
  int id;  // the variable's identity: values stay with it whatever its code or place
  std::string code;
};
struct MClass {
  int uid;     // identity across renumbering
  int number;  // the number the track gives it
  std::string name;
  std::vector<MVariable> variables;
  bool written = false;             // stated in the file: its variables no longer change
  bool inUse = false;               // prepared: its variables are stored and counted
  int room = 0;                     // the steps it has room for: as the track had when it came, and after
  std::set<int> neverHeld;          // written as it goes: steps let go before the class took them
  // Written as it goes: the latest step finalised that the class had room
  // for, which it holds; the earlier ones are let go. A step finalised past
  // its room leaves the one it holds held.
  int held = -1;
  std::map<unsigned, int> pids;     // particle number -> PID
  std::map<unsigned, int> sources;  // particle number -> source
};
struct MStep {
  int grid;  // start + grid * length
  bool finalised = false;
  // Its finalise was refused and left: the end of the track writes it.
  bool finaliseRefused = false;
};
using MRowKey = std::tuple<int, int, unsigned>;  // class uid, step, particle number
using MRow = std::map<int, double>;              // variable id -> value

struct MTrack {
  std::string engine, projection, start = "2026-06-01 00:00:00";
  int expected = 10;
  std::vector<MClass> classes;
  int classCounter = 0;
  std::vector<MStep> steps;
  std::map<MRowKey, MRow> rows;
  int latestFinalised = -1;  // write mode 2: earlier steps are no longer held
  int room = 0;              // the steps its preparations, reads and merges gave the classes room for
  bool headerWritten = false;
  bool changedSinceOpen = false;
  bool xmlStart = false;  // read back from XML: the start the header states
  // Write mode 2: a step not finalised reaches the file by a save (its rows
  // as they were then) or by its finalise, not by the release or close.
  int savedOpenStep = -1;
  std::map<MRowKey, MRow> savedOpenRows;
  // The variables' statistics count the values a row was first set with (a
  // row set again or modified leaves them); a file merge of kind 3 counts
  // them again from the rows, one of kind 1 leaves them unknown to the model.
  std::map<MRowKey, MRow> firstRows;
  enum class EStatistics { kFirstValues, kRows, kUnknown } statistics = EStatistics::kFirstValues;

  MClass* ByNumber(int number) {
    for (MClass& c : classes)
      if (c.number == number) return &c;
    return nullptr;
  }
  bool NumbersWithoutGaps() const {
    for (size_t i = 0; i < classes.size(); ++i)
      if (classes[i].number != static_cast<int>(i) + 1) return false;
    return true;
  }
};

std::string TimeText(int grid) { return trklife::TimeOf(grid); }

// A variable's statistics as text: the count of the values that are
// numbers, their minimum, maximum and sum (to 10 digits: the
// order of the additions may round the sum apart).
std::string StatisticsText(uint64_t count, double min, double max, double sum) {
  if (count == 0) return "0 values";
  std::ostringstream out;
  // A range ending at -0, or a sum of -0, is stored as 0, the same number.
  out << count << " values, " << min + 0.0 << " .. " << max + 0.0 << ", sum ";
  out.precision(10);
  out << sum + 0.0;
  return out.str();
}

std::string ModelStatistics(const MTrack& m) {
  std::ostringstream out;
  for (const MClass& c : m.classes) {
    if (!c.inUse) continue;
    const std::map<MRowKey, MRow>& rows = m.statistics == MTrack::EStatistics::kRows ? m.rows : m.firstRows;
    for (const MVariable& v : c.variables) {
      uint64_t count = 0;
      double min = 0, max = 0, sum = 0;
      for (const auto& [key, row] : rows) {
        if (std::get<0>(key) != c.uid) continue;
        const auto value = row.find(v.id);
        if (value == row.end() || std::isnan(value->second)) continue;
        const double x = value->second;
        if (count++ == 0) {
          min = max = sum = x;
        } else {
          min = std::min(min, x);
          max = std::max(max, x);
          sum += x;
        }
      }
      out << "class " << c.number << " " << v.code << ": " << StatisticsText(count, min, max, sum) << "\n";
    }
  }
  return out.str();
}

std::string LibraryStatistics(void* handle) {
  const TRK::CTrack& track = *static_cast<const TRK::CTrack*>(handle);
  std::ostringstream out;
  for (size_t n = 0; n < track.CountParticleClasses(); ++n) {
    const TRK::CParticleClass& c = track.GetnthParticleClass(n);
    if (c.CountVariables(true) == 0) continue;
    for (size_t k = 0; k < c.CountVariables(); ++k) {
      const TRK::CClassVariable& v = c.GetVariable(k);
      const auto& s = v.m_Statistics;
      out << "class " << c.m_Number << " " << v.m_Code << ": "
          << StatisticsText(s.m_Count, s.m_Min, s.m_Max, s.m_Sum) << "\n";
    }
  }
  return out.str();
}

std::string Number(double v) {
  if (std::isnan(v)) return "nan";
  if (v == 0 && std::signbit(v)) return "-0";
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

// What a track holds as text, the same for the model and the library, so
// that a difference shows as the first line that differs. Steps listed in
// `steps` only (a reader's check leaves steps it has not read to be read
// later).
struct SView {
  bool values = true;
  std::set<int> steps;  // empty: all
  bool all = true;
};

std::string ModelText(const MTrack& m, const SView& view, bool held, bool fileHeader) {
  std::ostringstream out;
  out << "engine '" << m.engine << "' projection '" << m.projection << "'\n";
  out << "start " << (fileHeader && !m.xmlStart && !m.steps.empty() ? TimeText(m.steps[0].grid) : m.start)
      << "\n";
  out << m.classes.size() << " classes, " << m.steps.size() << " steps\n";
  for (const MClass& c : m.classes) {
    out << "class " << c.number << " '" << c.name << "':";
    if (c.inUse)
      for (const MVariable& v : c.variables) out << " " << v.code;
    out << "\n";
  }
  for (size_t t = 0; t < m.steps.size(); ++t) {
    out << "step " << t << " at " << TimeText(m.steps[t].grid) << "\n";
    if (!view.values) continue;
    if (!view.all && !view.steps.count(static_cast<int>(t))) continue;
    for (const MClass& c : m.classes) {
      if (held && c.held >= 0 && static_cast<int>(t) < c.held) {
        // A class added later never held the steps before it: none there.
        out << "  class " << c.number
            << (c.neverHeld.count(static_cast<int>(t)) ? ": 0 particles\n" : ": not held\n");
        continue;
      }
      std::vector<std::string> lines;
      for (const auto& [key, row] : m.rows) {
        if (std::get<0>(key) != c.uid || std::get<1>(key) != static_cast<int>(t)) continue;
        const unsigned number = std::get<2>(key);
        std::ostringstream line;
        const auto source = c.sources.find(number);
        line << "  class " << c.number << " particle " << number << "/"
             << (source == c.sources.end() ? -1 : source->second) << ":";
        for (const MVariable& v : c.variables) {
          if (!c.inUse) break;
          const auto value = row.find(v.id);
          line << " " << Number(value == row.end() ? kAbsent : value->second);
        }
        lines.push_back(line.str());
      }
      out << "  class " << c.number << ": " << lines.size() << " particles\n";
      for (const std::string& line : lines) out << line << "\n";
    }
  }
  return out.str();
}

std::string GetText(void* handle, int (*get)(void*, int, int, void**), int id) {
  trktest::TextBuffer buffer(256);
  void* text = buffer.ptr();
  if (get(handle, id, buffer.length(), &text) != trkOK) return "(refused)";
  return buffer.value();
}
int ClassGet(void* cls, int id, int length, void** value) {
  return trkGetParticleClassDetail(cls, id, length, value);
}
int TrackGet(void* track, int id, int length, void** value) {
  return trkGetTrackDetail(track, id, length, value);
}
int VariableGet(void* variable, int id, int length, void** value) {
  return trkGetClassVariableDetail(variable, id, length, value);
}

std::string LibraryText(void* track, const MTrack& m, const SView& view) {
  std::ostringstream out;
  out << "engine '" << GetText(track, TrackGet, kEngine) << "' projection '"
      << GetText(track, TrackGet, kProjection) << "'\n";
  trktest::TextBuffer start(19);
  void* startText = start.ptr();
  out << "start " << (trkGetTrackDetail(track, kStart, 19, &startText) == trkOK ? start.value() : "(refused)")
      << "\n";
  int classes = -1, steps = -1;
  trkCountParticleClass(track, &classes);
  trkCountTimesteps(track, &steps);
  out << classes << " classes, " << steps << " steps\n";
  std::vector<std::pair<int, int>> numbers;  // number, variables
  for (int position = 0; position < classes; ++position) {
    void* cls = nullptr;
    int number = 0, variables = 0;
    if (trkGetnthParticleClass(track, position, &number, &cls) != trkOK) {
      out << "class at " << position << " refused\n";
      continue;
    }
    trkCountClassVariables(cls, &variables);
    out << "class " << number << " '" << GetText(cls, ClassGet, kClassName) << "':";
    for (int k = 0; k < variables; ++k) {
      void* variable = nullptr;
      trkGetClassVariableFromID(cls, k, &variable);
      out << " " << (variable ? GetText(variable, VariableGet, kCode) : "(none)");
    }
    out << "\n";
    numbers.emplace_back(number, variables);
  }
  for (int t = 0; t < steps; ++t) {
    // The step's place: the model's time found at index t.
    int index = -1;
    const std::string time = t < static_cast<int>(m.steps.size()) ? TimeText(m.steps[t].grid) : "?";
    if (time != "?") trkFindTimestep(track, time.c_str(), 0, &index);
    out << "step " << t << " at " << (index == t ? time : "(another time)") << "\n";
    if (!view.values) continue;
    if (!view.all && !view.steps.count(t)) continue;
    for (const auto& [number, variables] : numbers) {
      int count = 0;
      const int rc = trkCountParticles(track, t, number, &count);
      if (rc != trkOK) {
        out << "  class " << number << ": "
            << (rc == trkUNDEFINED ? "not held" : "count answers " + std::to_string(rc)) << "\n";
        continue;
      }
      std::map<unsigned, std::string> lines;
      std::vector<std::string> extra;
      for (int n = 0; n < count; ++n) {
        int particle = -1, source = -1, pid = -1;
        if (trkGetnthParticleInTimestep(track, number, t, n, &particle, &source) != trkOK) {
          extra.push_back("  row " + std::to_string(n) + " refused");
          continue;
        }
        trkGetPIDFromNumber(track, number, particle, 0, &pid);
        std::vector<double> values(static_cast<size_t>(variables) + 1, 7.5);
        double* address = values.data();
        std::ostringstream line;
        line << "  class " << number << " particle " << particle << "/" << source << ":";
        if (trkGetParticleTimestepValues(track, number, pid, t, 0, &address) != trkOK) {
          line << " (values refused)";
        } else {
          for (int k = 0; k < variables; ++k) line << " " << Number(values[static_cast<size_t>(k)]);
        }
        if (lines.count(static_cast<unsigned>(particle))) extra.push_back(line.str() + " (again)");
        lines[static_cast<unsigned>(particle)] = line.str();
      }
      out << "  class " << number << ": " << count << " particles\n";
      for (const auto& [particle, line] : lines) out << line << "\n";
      for (const std::string& line : extra) out << line << "\n";
    }
  }
  return out.str();
}

// The first line where two texts differ, with both.
std::string Difference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string la, lb;
  int line = 1;
  while (true) {
    const bool ga = static_cast<bool>(std::getline(a, la)), gb = static_cast<bool>(std::getline(b, lb));
    if (!ga && !gb) return "";
    if (!ga) la = "(end)";
    if (!gb) lb = "(end)";
    if (la != lb)
      return "line " + std::to_string(line) + ": model '" + la + "', library '" + lb + "'\n--- model:\n" +
             expected + "--- library:\n" + actual;
    ++line;
  }
}

// ---------------------------------------------------------------------------
// A life: a list of operations, each resolved against the model when it
// runs (so that any sublist is a life too), each made of C calls.

enum EOp {
  kHeader,
  kAddClass,
  kRemoveClass,
  kRenameClass,
  kAddVariable,
  kRemoveVariable,
  kRenameVariable,
  kPrepare,
  kAddStep,
  kAddNextStep,
  kFinalise,
  kAddParticle,
  kSetValues,
  kModify,
  kSave,
  kSetExpected,
  kHold,
  kCloseTrack,
  kCloseFile,
  kRelease,
  // The reader's life, after the writer released the file.
  kOpenRead,
  kMerge,
  kReadStep,
  // A batch tool's, after the writer released the file.
  kMergeFile,
  // The calls refused with 5 and left for later, made again now.
  kRetry,
  // A value set or modified at every step the track lists, each its own.
  kSweep,
  // A reader's host orders: every class at each step of a pass (forward,
  // backward, back and forth, jumps), or one particle across all steps.
  kReadPass,
  kReadParticle,
  // The track read merged into a new database, cancelled or whole.
  kMergeOut,
  // Particles added to a class and values set for each at the latest step,
  // up to a count drawn across the ends of the blocks of rows.
  kFill,
  // A merge of one small part made a thousand times and more, or a step
  // changed and saved as often.
  kRun,
  // Tens of small parts merged one after the other: per source, each brings
  // particles new to the track; per domain, each also brings again some it
  // holds, whose rows it replaces.
  kJoin,
  kOpCount
};
const char* const kOpNames[] = {"header",          "add class",    "remove class",
                                "rename class",    "add variable", "remove variable",
                                "rename variable", "prepare",      "add step",
                                "add next step",   "finalise",     "add particle",
                                "set values",      "modify",       "save",
                                "set expected",    "hold",         "close track",
                                "close file",      "release",      "open for reading",
                                "merge",           "read step",    "file merge",
                                "make again",      "change every step", "read a pass",
                                "read a particle", "merge out", "fill a class",
                                "run",             "join"};

struct SOp {
  EOp kind;
  uint32_t a = 0, b = 0, c = 0, d = 0;
};

// A row of a part merged into the track: its class's place, its step's place among the part's.
struct SPartRow {
  size_t cls, step;
  unsigned number;
  std::vector<double> values;
};

const char* const kNames[] = {"Oil", "Gas", "Drifters", "two words", "Oil"};
const char* const kCodes[] = {"x", "y", "z", "Depth", "speed", "T_1"};

struct SLifeResult {
  std::string failure;  // empty: the life held
  std::vector<std::string> calls;
  long callCount = 0;
};

class CLife {
 public:
  CLife(const SKind& kind, EFlavour flavour, const SRules& rules, const fs::path& dir,
        const std::vector<SOp>& ops)
      : m_Kind(kind), m_Flavour(flavour), m_Rules(rules), m_Dir(dir), m_Ops(ops) {}

  SLifeResult Run() {
    fs::remove_all(m_Dir);
    fs::create_directories(m_Dir);
    // The grd0 files per particle of a run in parts: the life writes part 1.
    m_File = (m_Dir / (std::string(m_Kind.format == 14 ? "life_p1." : "life.") + m_Kind.extension)).string();
    // A second program that may hold the file later is started before the
    // file is opened (one forked later would share this program's locks).
    if (m_Kind.database())
      for (const SOp& op : m_Ops)
        if (op.kind == kHold)
          m_Holders.push_back(
              std::make_unique<CLaterHolder>(m_File, op.a % 2 ? EHold::kExclusive : EHold::kRead));
    // A third of the lives expect 3 steps at first, so that steps past the
    // count the classes were prepared for come once it is raised.
    if (!m_Ops.empty() && m_Ops.front().d % 3 == 0) m_Model.expected = 3;
    // Lives on demand give the tracks they read no memory budget of their
    // own, so that they let go of all but each class's last steps read.
    if (m_Flavour == EFlavour::kOnDemand) setenv("TRK_READ_BUDGET_MB", "0", 1);
    Start();
    for (size_t i = 0; i < m_Ops.size() && m_Result.failure.empty(); ++i) Apply(m_Ops[i]);
    if (m_Result.failure.empty()) End();
    Cleanup();
    m_Holders.clear();
    if (m_Flavour == EFlavour::kOnDemand) unsetenv("TRK_READ_BUDGET_MB");
    return m_Result;
  }

 private:
  // --- calls -----------------------------------------------------------
  void Log(const std::string& text) {
    m_Result.calls.push_back(text);
    ++m_Result.callCount;
  }
  void Fail(const std::string& what) {
    if (m_Result.failure.empty()) m_Result.failure = what;
  }
  bool Failed() const { return !m_Result.failure.empty(); }

  std::string FileBytes() const { return fs::exists(m_File) ? trktest::ReadBytes(m_File) : "(no file)"; }

  // The rows of a class at a step the track holds, or null.
  const TRK::CParticleClassHorizontalData* StepData(const MClass& c, int step) const {
    const TRK::CParticleClassVerticalData& data = static_cast<const TRK::CTrack*>(m_Track)
                                                      ->GetParticleClass(static_cast<unsigned>(c.number))
                                                      .m_TimestepData;
    return data.IsActive(static_cast<size_t>(step)) ? &data[static_cast<size_t>(step)] : nullptr;
  }
  std::set<uint64_t> StepPIDs(const MClass& c, int step) const {
    std::set<uint64_t> pids;
    if (const TRK::CParticleClassHorizontalData* data = StepData(c, step))
      for (const TRK::CParticleClassHorizontalData::SRow& row : data->m_Rows) pids.insert(row.pid);
    return pids;
  }

  // Makes a call that the model expects to answer `expected`; with a hold
  // pending, the second program holds the file during it: answered 5, the
  // track and file are as before and the call is made again once free.
  // Answers whether the call did its work (answered 0).
  bool Call(const std::string& text, int expected, const std::function<int()>& call,
            const std::function<void()>& apply = {}) {
    if (Failed()) return false;
    m_LeftRefused = false;
    const std::string before = FileBytes();
    int rc;
    if (m_HoldPending >= 0 && (m_Flavour != EFlavour::kRefusalsLeft || WritesOrReads(text))) {
      CLaterHolder& holder = *m_Holders[static_cast<size_t>(m_HoldPending)];
      m_HoldPending = -1;
      const bool held = holder.Take();
      Log(text + "  [file held by a second program" + (held ? "" : ", not taken") + "]");
      rc = call();
      holder.Free();
      if (rc == trkFILE_IN_USE) {
        Log("  -> 5");
        if (FileBytes() != before) return Fail(text + " answered 5 and changed the file"), false;
        // A merge keeps in memory what it took before the file refused it.
        if (!m_RefusedKeepsMemory) CheckMemory(text + " answered 5");
        if (Failed()) return false;
        const int policy = m_AgainAtOnce ? 0 : m_HoldPolicy;
        if (policy != 0) {
          // The model goes on without the call: made again at a later "make again", or never.
          Log(policy == 1 ? "  [left, made again later]" : "  [left, never made again]");
          if (policy == 1 && m_CurrentOp) m_Deferred.push_back(*m_CurrentOp);
          m_LeftRefused = true;
          return false;
        }
        Log(text + "  [made again]");
        rc = call();
      }
    } else {
      Log(text);
      rc = call();
    }
    if (rc != trkOK)
      Log("  -> " + std::to_string(rc) + " (location " + std::to_string(trkGetLastErrorLocation()) + ")");
    if (expected == kOkOrRefused && (rc == trkOK || rc == trkUNDEFINED)) expected = rc;
    if (rc != expected) {
      Fail(text + " answered " + std::to_string(rc) + " where the model expects " + std::to_string(expected) +
           " (location " + std::to_string(trkGetLastErrorLocation()) + ")");
      return false;
    }
    if (rc != trkOK && rc != -1 && !m_MayWriteAndFail) {
      if (FileBytes() != before)
        return Fail(text + " answered " + std::to_string(rc) + " and changed the file"), false;
    }
    if (rc == trkOK && apply) apply();
    return rc == trkOK;
  }

  // The calls that write or read the file, which a hold left for later waits for.
  static bool WritesOrReads(const std::string& text) {
    for (const char* call : {"trkSaveTrack", "trkFinaliseTimestep", "trkRelaseTrack", "trkCloseTrack",
                             "trkCloseFile", "trkReleaseFile", "trkMergeTracks", "trkAddTimestep",
                             "trkAddNextTimestep", "trkLoadTrack", "trkCountParticles", "trkOpenTrack"})
      if (text.rfind(call, 0) == 0) return true;
    return false;
  }

  void CheckMemory(const std::string& after) {
    if (Failed() || !m_Track) return;
    SView view;
    if (m_Reading) {
      view.all = false;
      // A reader on demand checks the steps it changed after every call, and
      // every step at each pass of its reads.
      view.steps = m_Flavour == EFlavour::kOnDemand ? m_ChangedSteps : m_ReadSteps;
    }
    const bool held = m_Kind.letsGo() && !m_Reading;
    // Written as it goes, the steps a merge that did not complete reached
    // again may stay held or be let go: their values are checked in the file.
    if (held && !m_HeldUnknown.empty()) {
      view.all = false;
      for (int t = 0; t < static_cast<int>(m_Model.steps.size()); ++t)
        if (!m_HeldUnknown.count(t)) view.steps.insert(t);
    }
    const std::string diff =
        Difference(ModelText(m_Model, view, held, m_Reading), LibraryText(m_Track, m_Model, view));
    if (!diff.empty()) Fail("after " + after + ", the track in memory differs from the model: " + diff);
    // The database's tracks keep their variables' statistics: a writer's as
    // it counts them, a reader's as the file stores them.
    if (!Failed() && m_Kind.database() && m_Model.statistics != MTrack::EStatistics::kUnknown &&
        (!m_Reading || !m_Model.changedSinceOpen)) {
      const std::string stats = Difference(ModelStatistics(m_Model), LibraryStatistics(m_Track));
      if (!stats.empty()) Fail("after " + after + ", the statistics in memory differ from the model's: " + stats);
    }
  }

  // The file read back by a second handle equals the model (the statistics
  // it stores too, unless they wait for a save).
  void CheckFile(const std::string& after, bool closing = true, bool statistics = true) {
    if (Failed()) return;
    if (!m_Kind.readable()) return CheckStraightWrite(after, closing ? m_End : trklife::EEnd::kSave);
    if (m_Kind.database() || m_Closed) {
      void* file = nullptr;
      void* track = nullptr;
      int rc = trkOpenFile(m_File.c_str(), static_cast<int>(m_File.size()), m_Kind.format, 1, 0, &file);
      if (rc == trkOK) {
        int whole = 0;
        trkSetFileOption(file, 1, sizeof whole, &whole);
        rc = trkOpenTrack(file, 1, &track);
      }
      if (rc != trkOK) {
        Fail("after " + after + ", the file does not read back: " + std::to_string(rc));
      } else {
        MTrack saved = FileModel(closing);
        const std::string diff =
            Difference(ModelText(saved, SView{}, false, true), LibraryText(track, saved, SView{}));
        if (!diff.empty()) Fail("after " + after + ", the file read back differs from the model: " + diff);
        // The statistics the database stores with each variable.
        if (!Failed() && m_Kind.database() && statistics &&
            saved.statistics != MTrack::EStatistics::kUnknown) {
          const std::string stats = Difference(ModelStatistics(saved), LibraryStatistics(track));
          if (!stats.empty()) Fail("after " + after + ", the statistics the file stores differ from the model's: " + stats);
        }
        if (!Failed() && m_Kind.database() && m_Flavour == EFlavour::kJoins) CheckTableRows(after, saved);
      }
      if (track) trkRelaseTrack(&track);
      if (file) trkReleaseFile(&file);
    }
    if (m_Closed) CheckNothingBeside(after);
  }

  // The rows of each class's table at each step, counted in the file itself:
  // a reader takes the later of two rows of a particle at a step, so a row
  // written twice shows only here.
  void CheckTableRows(const std::string& after, const MTrack& saved) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(m_File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return Fail("after " + after + ", the file does not open in SQLite");
    }
    std::ostringstream model, file;
    for (size_t p = 0; p < saved.classes.size(); ++p) {
      std::map<int, int> rows;  // step id -> rows
      for (const auto& [key, row] : saved.rows)
        if (std::get<0>(key) == saved.classes[p].uid) ++rows[std::get<1>(key) + 1];
      for (const auto& [step, count] : rows)
        model << "class " << p + 1 << " step " << step << ": " << count << " rows of " << count
              << " particles\n";
      const std::string sql = "SELECT _TimestepID, COUNT(*), COUNT(DISTINCT _ParticleID) FROM " +
                              TrackDB::DataTableName(1, p + 1) + " GROUP BY _TimestepID ORDER BY _TimestepID";
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        file << "class " << p + 1 << ": " << sqlite3_errmsg(db) << "\n";
      while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        file << "class " << p + 1 << " step " << sqlite3_column_int(stmt, 0) << ": "
             << sqlite3_column_int(stmt, 1) << " rows of " << sqlite3_column_int(stmt, 2) << " particles\n";
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    const std::string diff = Difference(model.str(), file.str());
    if (!diff.empty()) Fail("after " + after + ", the file's tables hold other rows than the model: " + diff);
  }

  // A format the library does not read: its folder equals that of a
  // straight write of the model's state, ended as the life's file was.
  void CheckStraightWrite(const std::string& after, trklife::EEnd end) {
    if (m_Joined) return;  // the folder holds the join of the parts, checked by it
    const auto expected =
        trklife::StraightWrite(m_Kind.format, m_Model, m_RowOrder, m_Descriptions, m_Prepared, m_EverSaved,
                               m_Dir, fs::path(m_File).filename().string(), end);
    if (expected.count("(error)"))
      return Fail("after " + after + ", the straight write of the model failed: " + expected.at("(error)"));
    const std::string diff = trklife::FolderDifference(expected, trktest::Files(m_Dir));
    if (!diff.empty()) Fail("after " + after + ", the file differs from the model's: " + diff);
  }

  void CheckNothingBeside(const std::string& after) {
    for (const auto& entry : fs::directory_iterator(m_Dir))
      if (entry.path().string() != m_File)
        return Fail("after " + after + ", " + entry.path().filename().string() + " is left beside the file");
  }

  // What the file holds by the model: the track as a reader numbers it.
  MTrack FileModel(bool closing = true) const {
    MTrack saved = m_Model;
    const int open =
        saved.steps.empty() || saved.steps.back().finalised ? -1 : static_cast<int>(saved.steps.size()) - 1;
    if (closing && m_Kind.database() && m_Kind.writeMode == 1 && open >= 0 &&
        !saved.steps[static_cast<size_t>(open)].finaliseRefused) {
      for (auto it = saved.rows.begin(); it != saved.rows.end();)
        it = std::get<1>(it->first) == open ? saved.rows.erase(it) : std::next(it);
      if (saved.savedOpenStep == open)
        saved.rows.insert(saved.savedOpenRows.begin(), saved.savedOpenRows.end());
    }
    if (!m_Kind.database()) {
      // XML writes its header at the latest when the file closes, with every
      // class (also one never prepared), and the particles' source numbers
      // only with its option 2.
      saved.headerWritten = true;
      for (MClass& c : saved.classes) c.written = true;
      for (MClass& c : saved.classes)
        for (auto& [number, source] : c.sources) source = 0;
      saved.xmlStart = true;
    }
    if (!saved.headerWritten) {
      // Until its first step or save the file holds a new track's header and no classes.
      MTrack fresh;
      fresh.start = "1899-12-30 00:00:00";
      fresh.headerWritten = true;
      return fresh;
    }
    // A class added after the header is written goes in with the next step or save.
    saved.classes.erase(std::remove_if(saved.classes.begin(), saved.classes.end(),
                                       [](const MClass& c) { return !c.written; }),
                        saved.classes.end());
    int number = 0;
    for (MClass& c : saved.classes) {
      // The database numbers its classes by their place, XML keeps their numbers.
      ++number;
      if (m_Kind.database()) c.number = number;
      c.inUse = true;
    }
    // Particles without a row at any step are not listed by a reader.
    return saved;
  }

  // --- the life ----------------------------------------------------------
  void Start() {
    Call("trkCreateFile(" + std::string(m_Kind.extension) + ", format " + std::to_string(m_Kind.format) + ")",
         trkOK, [&] {
           return trkCreateFile(m_File.c_str(), static_cast<int>(m_File.size()), m_Kind.format, 0, &m_Driver);
         });
    if (Failed()) return;
    if (trklife::HasTimeStamps(m_Kind.format)) {
      int off = 0;
      Call("trkSetFileOption(5, 0: no time of writing)", trkOK,
           [&] { return trkSetFileOption(m_Driver, 5, sizeof off, &off); });
    }
    if (m_Kind.database()) {
      dynamic_cast<CFileDriverSQLite*>(static_cast<TRK::IFileDriver*>(m_Driver))->SetBusyWait(50);
      int mode = m_Kind.writeMode;
      Call("trkSetFileOption(2, " + std::to_string(mode) + ")", trkOK,
           [&] { return trkSetFileOption(m_Driver, 2, sizeof mode, &mode); });
    }
    int number = 0;
    Call("trkAddTrack", trkOK, [&] { return trkAddTrack(m_Driver, &m_Track, &number); });
    double length = kStepSeconds;
    Call("trkSetTrackDetail(start)", trkOK,
         [&] { return trkSetTrackDetail(m_Track, kStart, 19, const_cast<char*>(m_Model.start.c_str())); });
    Call("trkSetTrackDetail(length)", trkOK, [&] { return trkSetTrackDetail(m_Track, kLength, 0, &length); });
    int expected = m_Model.expected;
    Call("trkSetTrackDetail(expected " + std::to_string(expected) + ")", trkOK,
         [&] { return trkSetTrackDetail(m_Track, kExpected, 0, &expected); });
    if (trklife::NeedsProjection(m_Kind.format)) {
      const std::string projection = "UTM-32";
      Call(
          "trkSetTrackDetail(projection '" + projection + "')", trkOK,
          [&] {
            return trkSetTrackDetail(m_Track, kProjection, static_cast<int>(projection.size()),
                                     const_cast<char*>(projection.c_str()));
          },
          [&] { m_Model.projection = projection; });
    }
    CheckMemory("the start");
  }

  bool Writing() const { return m_Track && !m_Reading && !m_Closed; }
  MClass* PickClass(uint32_t r) {
    if (m_Model.classes.empty()) return nullptr;
    return &m_Model.classes[r % m_Model.classes.size()];
  }
  void* ClassHandle(const MClass& c) {
    void* cls = nullptr;
    trkGetParticleClassFromID(m_Track, c.number, &cls);
    return cls;
  }
  double Value(uint32_t r) const {
    const uint32_t k = r % 64;
    if (m_Kind.database() || !m_Kind.readable()) {
      // The statistics report refuses on purpose a particle whose values of a
      // variable are all NaN (its own test holds that): no NaN there.
      if (k == 0) return m_Kind.format == 15 ? 0.5 : std::nan("");
      if (k == 1) return -0.0;
      if (k == 2) return HUGE_VAL;
      if (k == 3) return 1.0 / 3.0;
    }
    return static_cast<double>(static_cast<int>(r % 20001) - 10000) / 4.0;
  }
  // Whether a class's variables can still change: refused once written.
  bool ClassFixed(const MClass& c) const {
    if (m_Kind.family() == EFamily::kWhole) return false;
    return c.written || (m_Kind.fixesHeader() && m_Model.headerWritten);
  }
  // Header, names and codes: the database restates them, XML refuses them once the header is written.
  bool TextsFixed() const { return m_Kind.fixesHeader() && m_Model.headerWritten; }

  // Whether a format that writes as it goes refuses values for the step: a
  // step the track let go; a step written (finalised), in XML and the text
  // table; in the counts, only a row new to a written step (its count is
  // written). KML and the statistics write the whole document again.
  bool WrittenStepRefuses(int step, bool newRow) const {
    if (m_Kind.family() == EFamily::kWhole) return false;
    if (step < m_Model.latestFinalised) return true;
    const bool written = m_Model.steps[static_cast<size_t>(step)].finalised;
    if (m_Kind.family() == EFamily::kCounts) return written && newRow;
    if (m_Kind.format == 13) return false;  // the info report states no values
    return written;
  }

  // Marks what the file states once the header or a step is written.
  void WriteHeader() {
    m_Model.headerWritten = true;
    for (MClass& c : m_Model.classes) c.written = true;
  }

  void Apply(const SOp& op) {
    const std::string name = kOpNames[op.kind];
    if (m_Reading && op.kind != kReadStep && op.kind != kOpenRead && op.kind != kHold &&
        op.kind != kAddClass && op.kind != kRemoveClass && op.kind != kRenameClass &&
        op.kind != kAddVariable && op.kind != kRemoveVariable && op.kind != kRenameVariable &&
        op.kind != kModify && op.kind != kSetValues && op.kind != kSave && op.kind != kAddNextStep &&
        op.kind != kRelease && op.kind != kRetry && op.kind != kSweep && op.kind != kReadPass &&
        op.kind != kReadParticle && op.kind != kMergeOut && op.kind != kMerge)
      return;
    // The lives on demand change a track loaded as one opened.
    if (m_Loaded && m_Flavour != EFlavour::kOnDemand && op.kind != kReadStep && op.kind != kHold &&
        op.kind != kRelease && op.kind != kRetry)
      return;
    const SOp* outer = m_CurrentOp;
    m_CurrentOp = &op;
    ApplyOp(op, name);
    m_CurrentOp = outer;
  }

  void ApplyOp(const SOp& op, const std::string& name) {
    switch (op.kind) {
      case kHold:
        if (m_Kind.database() && m_HoldPending < 0 && m_NextHolder < m_Holders.size()) {
          m_HoldPending = static_cast<int>(m_NextHolder++);
          m_HoldPolicy = m_Flavour == EFlavour::kRefusalsLeft ? static_cast<int>(op.b % 3) : 0;
        }
        return;
      case kSweep: {
        // Held, let go, written again by a merge or never reached: every step answers as the model says.
        for (size_t t = 0; t < m_Model.steps.size() && !Failed(); ++t) {
          const uint32_t k = static_cast<uint32_t>(t);
          const SOp change{(op.a + k) % 3 ? kModify : kSetValues, op.a + k * 7, op.b + k * 13, 0, op.d + k * 31};
          m_ForcedStep = static_cast<int>(t);
          ApplyOp(change, kOpNames[change.kind]);
          m_ForcedStep = -1;
        }
        return;
      }
      case kRetry: {
        std::vector<SOp> deferred;
        deferred.swap(m_Deferred);
        for (const SOp& again : deferred) {
          if (Failed()) return;
          Log(std::string("[made again later: ") + kOpNames[again.kind] + "]");
          Apply(again);
        }
        return;
      }
      case kHeader: {
        if (!Writing()) return;
        // A projection KML converts from: a UTM zone.
        const uint32_t zone = trklife::NeedsProjection(m_Kind.format) ? 1 + op.b % 60 : op.b % 100;
        const std::string text =
            std::string(op.a % 2 ? "engine " : "UTM-") + std::to_string(op.a % 2 ? op.b % 100 : zone);
        const int id = op.a % 2 ? kEngine : kProjection;
        Call(
            "trkSetTrackDetail(" + std::string(op.a % 2 ? "engine" : "projection") + ", '" + text + "')",
            // A text set to what it is changes nothing, so nothing is refused.
            TextsFixed() && text != (op.a % 2 ? m_Model.engine : m_Model.projection) ? trkUNDEFINED : trkOK,
            [&] {
              return trkSetTrackDetail(m_Track, id, static_cast<int>(text.size()),
                                       const_cast<char*>(text.c_str()));
            },
            [&] { (op.a % 2 ? m_Model.engine : m_Model.projection) = text; });
        break;
      }
      case kAddClass: {
        if (!m_Track || m_Model.classes.size() >= 3) return;
        if (!m_Reading && m_Kind.fixesHeader() && m_Model.headerWritten) {
          void* cls = nullptr;
          int number = 0;
          Call("trkAddParticleClass", trkUNDEFINED,
               [&] { return trkAddParticleClass(m_Track, &cls, &number); });
          break;
        }
        void* cls = nullptr;
        int number = 0;
        MClass c;
        c.uid = ++m_Uid;
        if (!Call("trkAddParticleClass", trkOK, [&] { return trkAddParticleClass(m_Track, &cls, &number); }))
          break;
        // The next number no class holds (an XML file read states its writer's numbers, gaps and all).
        do
          c.number = ++m_Model.classCounter;
        while (m_Model.ByNumber(c.number));
        for (int t = 0; t <= m_Model.latestFinalised; ++t) c.neverHeld.insert(t);
        c.inUse = m_Reading || m_Prepared;  // a prepared track takes a class's variables at once
        // and gives it the room the track was given, or its expected count if that is more.
        if (c.inUse)
          c.room = std::max({m_Model.room, m_Model.expected, static_cast<int>(m_Model.steps.size())});
        if (number != c.number)
          return Fail("trkAddParticleClass numbered the class " + std::to_string(number) +
                      " where the model numbers it " + std::to_string(c.number));
        // The default name is "Particle Class n", n the first free from the count.
        // The lives keep class names apart (a renamed class may already hold
        // the name with the number).
        c.name = kNames[op.a % 5];
        for (bool taken = true; taken;) {
          taken = false;
          for (const MClass& o : m_Model.classes) taken = taken || o.name == c.name;
          if (taken) c.name += " " + std::to_string(c.uid);
        }
        m_Model.classes.push_back(c);
        m_Model.changedSinceOpen = true;
        MClass& added = m_Model.classes.back();
        Call("trkSetParticleClassDetail(name '" + added.name + "')", trkOK, [&] {
          return trkSetParticleClassDetail(cls, kClassName, static_cast<int>(added.name.size()),
                                           added.name.c_str());
        });
        const uint32_t variables = 1 + op.b % 3;
        for (uint32_t k = 0; k < variables && !Failed(); ++k) AddVariable(m_Model.classes.back(), op.c + k);
        // A class added to a prepared track is prepared with it, as a model
        // does, or (a third of the time) has the room the track gives it.
        if (m_Prepared && !m_Reading && op.d % 3 != 0) Prepare();
        CheckMemory(name);
        return;
      }
      case kRemoveClass: {
        MClass* c = PickClass(op.a);
        if (!c || !m_Track) return;
        if (m_Reading && !m_Kind.database()) return;
        const int number = c->number;
        const bool fixed = !m_Reading && ClassFixed(*c);
        Call(
            "trkRemoveParticleClass(" + std::to_string(number) + ")", fixed ? trkUNDEFINED : trkOK,
            [&] { return trkRemoveParticleClass(m_Track, number); },
            [&] {
              const int uid = c->uid;
              m_Model.classes.erase(m_Model.classes.begin() + (c - m_Model.classes.data()));
              for (auto it = m_Model.rows.begin(); it != m_Model.rows.end();)
                it = std::get<0>(it->first) == uid ? m_Model.rows.erase(it) : std::next(it);
              m_Model.changedSinceOpen = true;
            });
        break;
      }
      case kRenameClass: {
        MClass* c = PickClass(op.a);
        if (!c || !m_Track) return;
        if (m_Reading && !m_Kind.database()) return;
        std::string text = std::string(kNames[op.b % 5]) + " " + std::to_string(op.c % 10);
        for (const MClass& o : m_Model.classes)
          if (o.name == text && o.uid != c->uid) return;
        void* cls = ClassHandle(*c);
        // A class given the name it has changes nothing, so nothing is refused.
        Call(
            "trkSetParticleClassDetail(" + std::to_string(c->number) + ", name '" + text + "')",
            !m_Reading && TextsFixed() && text != c->name ? trkUNDEFINED : trkOK,
            [&] {
              return trkSetParticleClassDetail(cls, kClassName, static_cast<int>(text.size()), text.c_str());
            },
            [&] {
              if (text == c->name) return;
              c->name = text;
              m_Model.changedSinceOpen = true;
            });
        break;
      }
      case kAddVariable: {
        MClass* c = PickClass(op.a);
        if (!c || !m_Track || c->variables.size() >= 5) return;
        if (m_Reading && !m_Kind.database()) return;
        AddVariable(*c, op.b);
        break;
      }
      case kRemoveVariable: {
        MClass* c = PickClass(op.a);
        if (!c || !m_Track || c->variables.empty()) return;
        if (m_Reading && !m_Kind.database()) return;
        const size_t k = op.b % c->variables.size();
        void* cls = ClassHandle(*c);
        PinHeld(*c);
        Call(
            "trkRemoveClassVariable(class " + std::to_string(c->number) + ", " + std::to_string(k) + ")",
            !m_Reading && ClassFixed(*c) ? trkUNDEFINED : trkOK,
            [&] { return trkRemoveClassVariable(cls, static_cast<int>(k)); },
            [&] {
              c->variables.erase(c->variables.begin() + static_cast<long>(k));
              m_Model.changedSinceOpen = true;
            });
        break;
      }
      case kRenameVariable: {
        MClass* c = PickClass(op.a);
        if (!c || !m_Track || c->variables.empty()) return;
        if (m_Reading && !m_Kind.database()) return;
        const size_t k = op.b % c->variables.size();
        std::string code = std::string(kCodes[op.c % 6]) + std::to_string(op.d % 3);
        // A code no XML element name can hold (a vertical tab), in layout 0.
        const bool noName = m_Rules.layout0Codes && m_Kind.format == 0 && op.d % 5 == 0;
        if (noName) code = "a\vb" + std::to_string(op.d % 3);
        for (const MVariable& v : c->variables)
          if (v.code == code) return;
        const bool fixed = !m_Reading && TextsFixed();
        void* cls = ClassHandle(*c);
        void* variable = nullptr;
        trkGetClassVariableFromID(cls, static_cast<int>(k), &variable);
        Call(
            "trkSetClassVariableDetail(class " + std::to_string(c->number) + ", " + std::to_string(k) +
                ", code '" + code + "')",
            fixed    ? trkUNDEFINED
            : noName ? kOkOrRefused
                     : trkOK,
            [&] {
              return trkSetClassVariableDetail(variable, kCode, static_cast<int>(code.size()),
                                               const_cast<char*>(code.c_str()));
            },
            [&] {
              c->variables[k].code = code;
              m_Model.changedSinceOpen = true;
            });
        break;
      }
      case kPrepare: {
        if (!Writing()) return;
        Prepare();
        break;
      }
      case kAddStep:
      case kAddNextStep: {
        if (!m_Track) return;
        if (m_Reading) {
          int index = -1;
          Call("trkAddNextTimestep (a track read)", trkUNDEFINED,
               [&] { return trkAddNextTimestep(m_Track, &index); });
          break;
        }
        if (m_Closed) return;
        // A format that writes as it goes takes a step once the one before is finalised.
        if (m_Kind.asItGoes() && !m_Model.steps.empty() && !m_Model.steps.back().finalised) return;
        if (m_ExpectedUnknown) return;
        if (!m_Prepared) {
          if (!Prepare()) return;
        }
        const int grid =
            m_Model.steps.empty()
                ? (op.kind == kAddNextStep ? 0 : static_cast<int>(op.a % 2))
                : m_Model.steps.back().grid + 1 + (op.kind == kAddNextStep ? 0 : static_cast<int>(op.a % 2));
        const bool full = static_cast<int>(m_Model.steps.size()) >= m_Model.expected;
        int index = -1;
        const auto apply = [&] {
          m_Model.steps.push_back(MStep{grid});
          // The first step writes the header and the classes (also after a
          // save); a class added after it goes in with the next step
          // finalised (or a save).
          if (m_Kind.asItGoes() && (!m_Model.headerWritten || m_Model.steps.size() == 1)) WriteHeader();
        };
        if (op.kind == kAddNextStep) {
          Call(
              "trkAddNextTimestep", full ? trkUNDEFINED : trkOK,
              [&] { return trkAddNextTimestep(m_Track, &index); }, apply);
        } else {
          const std::string time = TimeText(grid);
          Call(
              "trkAddTimestep('" + time + "')", full ? trkUNDEFINED : trkOK,
              [&] { return trkAddTimestep(m_Track, time.c_str(), grid, &index); }, apply);
        }
        if (!Failed() && index != -1 && index != static_cast<int>(m_Model.steps.size()) - 1)
          return Fail("the step added has index " + std::to_string(index));
        break;
      }
      case kFinalise: {
        if (!Writing() || m_Model.steps.empty()) return;
        if (m_Model.steps.back().finalised) {
          // A model that makes the call again: the step stays as it is, held
          // where it was; a class added since goes in with it, as with a step.
          bool everyClassHeld = true;
          for (const MClass& c : m_Model.classes)
            everyClassHeld = everyClassHeld && !c.neverHeld.count(static_cast<int>(m_Model.steps.size()) - 1);
          if (m_Kind.readable() && op.b % 4 == 0 && everyClassHeld)
            Call(
                "trkFinaliseTimestep (again)", trkOK, [&] { return trkFinaliseTimestep(m_Track); },
                [&] {
                  if (m_Kind.asItGoes()) WriteHeader();
                });
          break;
        }
        Call(
            "trkFinaliseTimestep", trkOK, [&] { return trkFinaliseTimestep(m_Track); },
            [&] {
              m_Model.steps.back().finalised = true;
              if (m_Kind.asItGoes()) WriteHeader();
              if (m_Kind.letsGo()) {
                m_Model.latestFinalised = static_cast<int>(m_Model.steps.size()) - 1;
                bool pastRoom = false;
                for (MClass& c : m_Model.classes) {
                  if (m_Model.latestFinalised < c.room) {
                    c.held = m_Model.latestFinalised;
                  } else {
                    c.neverHeld.insert(m_Model.latestFinalised);
                    pastRoom = true;
                  }
                }
                // Whatever a merge left held, the track now holds this step
                // alone; a class with no room for it lets nothing go, so it
                // keeps the step a merge ended at (perhaps before the one it
                // held), which stays unknown to the model.
                if (!pastRoom) m_HeldUnknown.clear();
              }
            });
        // Written as it goes, a finalise refused and left is the end's to write.
        if (m_LeftRefused && m_Kind.database() && m_Kind.writeMode == 1)
          m_Model.steps.back().finaliseRefused = true;
        break;
      }
      case kFill: {
        MClass* c = PickClass(op.a);
        if (!c || !Writing() || !c->inUse || m_Model.steps.empty()) return;
        // Either side of the end of one and two blocks of 64 rows.
        static const unsigned kSizes[] = {63, 64, 65, 127, 128, 129};
        const unsigned count = kSizes[op.b % std::size(kSizes)];
        const int step = static_cast<int>(m_Model.steps.size()) - 1;
        // Only where every row is taken, as values set at the step are.
        if (step >= c->room || m_HeldUnknown.count(step)) return;
        if (m_Kind.database() && m_Kind.writeMode == 1 && (step < c->held || c->neverHeld.count(step)))
          return;
        if (!m_Kind.database() && WrittenStepRefuses(step, true)) return;
        // The particles are added in number order and set in an order of
        // the life's: as added, reversed, shuffled, or one pair swapped (a
        // model that sorts its particles by cell or reuses slots).
        static const char* const kOrders[] = {"as added", "reversed", "shuffled", "one pair swapped"};
        const uint32_t orderKind = op.c % std::size(kOrders);
        std::vector<unsigned> order(count);
        for (unsigned k = 0; k < count; ++k) order[k] = k + 1;
        std::mt19937 draw(op.c);
        if (orderKind == 1) std::reverse(order.begin(), order.end());
        if (orderKind == 2)
          for (unsigned k = count - 1; k > 0; --k) std::swap(order[k], order[draw() % (k + 1)]);
        if (orderKind == 3) {
          const unsigned k = draw() % (count / 2);
          std::swap(order[k], order[k + 1]);
        }
        std::map<unsigned, int> pids;
        std::map<MRowKey, MRow> rows;
        // A row is looked up once to be set, once more where the particle
        // has its row there: at a sorted search's cost at most, in any order.
        uint64_t lookups = 0, compared = 0;
        size_t held = 0;
        Call(
            "fill class " + std::to_string(c->number) + " with particles 1 to " + std::to_string(count) +
                " at step " + std::to_string(step) + ", set " + kOrders[orderKind],
            trkOK,
            [&] {
              for (unsigned number = 1; number <= count; ++number) {
                const int rc =
                    trkAddParticle(m_Track, c->number, number, static_cast<int>(number % 2), &pids[number]);
                if (rc != trkOK) return rc;
              }
              const std::set<uint64_t> had = StepPIDs(*c, step);
              lookups = 0;
              for (unsigned number : order) lookups += had.count(static_cast<uint64_t>(pids[number])) ? 2 : 1;
              const TRK::CParticleClassHorizontalData* data = StepData(*c, step);
              const uint64_t before = data ? data->CountPIDsCompared() : 0;
              for (unsigned number : order) {
                std::vector<double> values(c->variables.size() + 1, 0.0);
                MRow& row = rows[MRowKey{c->uid, step, number}];
                for (size_t k = 0; k < c->variables.size(); ++k) {
                  values[k] = Value(op.d * 31 + number * 7919 + static_cast<uint32_t>(k) * 131);
                  row[c->variables[k].id] = values[k];
                }
                const int rc =
                    trkSetParticleTimestepValues(m_Track, c->number, pids[number], step, 0, values.data());
                if (rc != trkOK) return rc;
              }
              data = StepData(*c, step);
              compared = data ? data->CountPIDsCompared() - before : 0;
              held = data ? data->CountRows() : 0;
              return static_cast<int>(trkOK);
            },
            [&] {
              for (const auto& [number, pid] : pids) {
                c->pids[number] = pid;
                c->sources.emplace(number, static_cast<int>(number % 2));
              }
              // The rows new to the step follow in the order set.
              for (unsigned number : order) {
                const MRowKey key{c->uid, step, number};
                if (!m_Model.rows.count(key)) {
                  m_RowOrder[key] = ++m_RowsSet;
                  m_Model.firstRows[key] = rows[key];
                }
                m_Model.rows[key] = rows[key];
              }
              m_Model.changedSinceOpen = true;
            });
        uint64_t bits = 1;
        while ((uint64_t{1} << bits) <= held) ++bits;
        if (!Failed() && compared > lookups * (bits + 1))
          Fail("a fill looked its rows up at more than a sorted search's cost: " + std::to_string(lookups) +
               " lookups among " + std::to_string(held) + " rows compared " + std::to_string(compared) +
               " particle ids, more than " + std::to_string(lookups * (bits + 1)));
        break;
      }
      case kAddParticle: {
        MClass* c = PickClass(op.a);
        if (!c || !Writing() || !c->inUse) return;
        const unsigned number = 1 + op.b % 6;
        const int source = static_cast<int>(number % 2);
        int pid = -1;
        Call("trkAddParticle(class " + std::to_string(c->number) + ", " + std::to_string(number) + ")", trkOK,
             [&] { return trkAddParticle(m_Track, c->number, number, source, &pid); });
        if (Failed()) return;
        const auto known = c->pids.find(number);
        if (known != c->pids.end() && known->second != pid)
          return Fail("trkAddParticle of a known particle gave another PID");
        c->pids[number] = pid;
        c->sources.emplace(number, source);
        break;
      }
      case kSetValues:
      case kModify: {
        MClass* c = PickClass(op.a);
        if (!c || !c->inUse || m_Model.steps.empty() || !m_Track || (m_Closed && !m_Reading)) return;
        if (m_Reading && !m_Kind.database()) return;
        unsigned number;
        int pid = -1;
        // A reader on demand changes a particle of the class's rows: two
        // times in three at a step of its row (overwritten or modified), else
        // at any step (perhaps a row added).
        std::optional<MRowKey> rowOf;
        if (m_Reading && m_Flavour == EFlavour::kOnDemand && m_ForcedStep < 0) {
          std::vector<MRowKey> keys;
          for (const auto& [key, row] : m_Model.rows)
            if (std::get<0>(key) == c->uid) keys.push_back(key);
          if (!keys.empty()) rowOf = keys[op.b % keys.size()];
        }
        if (m_Reading) {
          number = rowOf ? std::get<2>(*rowOf) : 1 + op.b % 6;
          if (trkGetPIDFromNumber(m_Track, c->number, static_cast<int>(number), 0, &pid) != trkOK || pid < 0)
            return;
          c->pids[number] = pid;
        } else {
          if (c->pids.empty()) return;
          auto it = c->pids.begin();
          std::advance(it, op.b % c->pids.size());
          number = it->first;
          pid = it->second;
        }
        int step = m_ForcedStep >= 0 ? m_ForcedStep
                                     : static_cast<int>(m_Model.steps.size()) - 1 -
                                           static_cast<int>(op.c % std::min<size_t>(m_Model.steps.size(), 3));
        // A reader on demand changes any step, read or not (the change reads it).
        if (m_Reading && m_Flavour == EFlavour::kOnDemand && m_ForcedStep < 0) {
          step = rowOf && op.c % 3 != 0 ? std::get<1>(*rowOf) : static_cast<int>(op.c % m_Model.steps.size());
          m_ReadSteps.insert(step);
        }
        if (m_Reading) m_ChangedSteps.insert(step);
        if (m_Reading && !m_ReadSteps.count(step)) return;  // read the step first
        // Written as it goes, the steps written before a class came are left alone.
        if (!m_Reading && m_Kind.database() && m_Kind.writeMode == 1 && c->neverHeld.count(step)) return;
        const MRowKey key{c->uid, step, number};
        const bool hasRow = m_Model.rows.count(key) > 0;
        // Where the file no longer takes it: a step the track let go, a step XML wrote; or a
        // step past the room the class was given.
        bool refused = step >= c->room;
        if (!m_Reading) {
          if (m_Kind.database() && m_Kind.writeMode == 1 && step < c->held) refused = true;
          // Past the class's room every format refuses, as the database does.
          if (!m_Kind.database())
            refused = refused || WrittenStepRefuses(step, op.kind == kSetValues && !hasRow);
        }
        // A step a merge that did not complete reached again may still be
        // held: it takes the values (which then reach the file) or refuses them.
        // So may the step the track held before a merge ending before it.
        const bool heldUnknown = !m_Reading && m_HeldUnknown.count(step) && step < c->room;
        const int refusedOr = heldUnknown ? kOkOrRefused : trkUNDEFINED;
        if (op.kind == kSetValues) {
          if (hasRow && !m_Rules.setAgainReplaces) return;
          std::vector<double> values(c->variables.size() + 1, 0.0);
          std::string text;
          for (size_t k = 0; k < c->variables.size(); ++k) {
            values[k] = Value(op.d * 31 + static_cast<uint32_t>(k) * 7919);
            text += (k ? ", " : "") + Number(values[k]);
          }
          Call(
              "trkSetParticleTimestepValues(class " + std::to_string(c->number) + ", particle " +
                  std::to_string(number) + ", step " + std::to_string(step) + ", {" + text + "})",
              refused || heldUnknown ? refusedOr : trkOK,
              [&] { return trkSetParticleTimestepValues(m_Track, c->number, pid, step, 0, values.data()); },
              [&] {
                MRow row;
                for (size_t k = 0; k < c->variables.size(); ++k) row[c->variables[k].id] = values[k];
                if (!m_Model.rows.count(key)) {
                  m_RowOrder[key] = ++m_RowsSet;
                  m_Model.firstRows[key] = row;
                }
                m_Model.rows[key] = row;
                m_Model.changedSinceOpen = true;
              });
        } else {
          if (c->variables.empty()) return;
          const size_t k = op.d % c->variables.size();
          const double value = Value(op.d * 13 + 5);
          // A particle without a row at a step XML wrote that the class still
          // holds: 0, nothing changes. A class without room for the steps
          // finalised after it holds it still.
          if (!m_Kind.database() && !hasRow &&
              step >= (m_Kind.letsGo() ? c->held : m_Model.latestFinalised) && step < c->room)
            refused = false;
          Call(
              "trkModifyParticleTimestepValue(class " + std::to_string(c->number) + ", particle " +
                  std::to_string(number) + ", step " + std::to_string(step) + ", variable " +
                  std::to_string(k) + ", " + Number(value) + ")" + (hasRow ? "" : " [no row]"),
              refused || heldUnknown ? refusedOr : trkOK,
              [&] {
                return trkModifyParticleTimestepValue(m_Track, c->number, pid, step, static_cast<int>(k),
                                                      value);
              },
              [&] {
                // A particle without a row at the step: 0 and nothing changes.
                auto row = m_Model.rows.find(key);
                if (row != m_Model.rows.end()) {
                  row->second[c->variables[k].id] = value;
                  m_Model.changedSinceOpen = true;
                }
              });
        }
        break;
      }
      case kSave: {
        if (!m_Track || (m_Closed && !m_Reading)) return;
        if (m_Reading) {
          Call("trkSaveTrack (a track read)", m_Model.changedSinceOpen ? trkUNDEFINED : trkOK,
               [&] { return trkSaveTrack(m_Track); });
          break;
        }
        if (Call("trkSaveTrack", trkOK, [&] { return trkSaveTrack(m_Track); })) {
          Saved();
          CheckMemory(name);
          CheckFile(name, false);
        }
        return;
      }
      case kSetExpected: {
        if (!Writing()) return;
        // A track prepared before a class was removed cannot be prepared for
        // more steps (a numbering with gaps is refused): the formats that take
        // a removal after the first step leave the count as it is.
        if (!m_Rules.gapsPrepare && !m_Kind.readable() && m_Prepared && !m_Model.NumbersWithoutGaps()) return;
        int expected = (m_ExpectedUnknown ? static_cast<int>(m_Model.steps.size()) : m_Model.expected) + 1 +
                       static_cast<int>(op.a % 4);
        const bool fixed = m_Kind.fixesHeader() && m_Model.headerWritten;
        Call(
            "trkSetTrackDetail(expected " + std::to_string(expected) + ")", fixed ? trkUNDEFINED : trkOK,
            [&] { return trkSetTrackDetail(m_Track, kExpected, 0, &expected); },
            [&] {
              m_Model.expected = expected;
              m_ExpectedUnknown = false;
            });
        // A third of the time the model raises the count without preparing
        // again: the classes keep the room they were prepared with.
        if (!fixed && op.b % 3 != 0) Prepare();
        break;
      }
      case kCloseTrack:
      case kCloseFile: {
        if (!Writing()) return;
        // A close refused with 5 leaves what it had to write as it was.
        const MTrack before = m_Model;
        BeforeTheEnd();
        const bool done = op.kind == kCloseTrack
                              ? Call("trkCloseTrack", trkOK, [&] { return trkCloseTrack(m_Track); })
                              : Call("trkCloseFile", trkOK, [&] { return trkCloseFile(m_Driver); });
        if (!done) {
          if (!Failed()) m_Model = before;
          return;
        }
        m_End = op.kind == kCloseTrack ? trklife::EEnd::kCloseTrack : trklife::EEnd::kCloseFile;
        Closed();
        CheckMemory(name);
        CheckFile(name);
        return;
      }
      case kRelease:
        if (m_Reading) {
          ReleaseReader();
          return;
        }
        ReleaseWriter();
        return;
      case kOpenRead:
        if (m_Reading || Failed()) return;
        ReleaseWriter();
        if (!m_Kind.readable() || m_Track || m_Driver) return;
        if (m_Flavour == EFlavour::kOnDemand)
          OpenReader(false, op.a % 3 == 2, op.b % 2 == 0);  // opened or loaded, on demand
        else
          OpenReader(op.a % 3 == 0, m_Kind.database() && op.a % 3 == 2, op.b % 2 == 0);
        return;
      case kMerge:
        Merge(op);
        break;
      case kRun: {
        // As often as a run joined from a thousand parts writes its steps
        // again, or a model saving after every change saves a step.
        const int times = 1000 + static_cast<int>(op.b % 100);
        if (op.a % 2 == 0) {
          Merge(op, times);
          break;
        }
        SaveRun(op, times);
        return;
      }
      case kJoin:
        Join(op);
        return;
      case kMergeFile:
        MergeFile(op);
        return;
      case kReadPass: {
        if (!m_Reading || !m_Track || m_Model.steps.empty()) return;
        const int n = static_cast<int>(m_Model.steps.size());
        const char* const kPasses[] = {"forward", "backward", "back and forth", "jumping"};
        const uint32_t pass = op.a % 4;
        std::vector<int> order;
        std::mt19937 jumps(op.b);
        for (int k = 0; k < n; ++k) {
          if (pass == 3) {
            order.push_back(static_cast<int>(jumps() % static_cast<uint32_t>(n)));
          } else {
            order.push_back(pass == 1 ? n - 1 - k : k);
            // A host that looks back at the step before each one.
            if (pass == 2 && k > 0) order.push_back(k - 1);
          }
        }
        Log(std::string("[reading every class at each step, ") + kPasses[pass] + ", over " +
            std::to_string(n) + " steps]");
        for (int t : order) {
          ReadAndCompare(t, kPasses[pass]);
          if (Failed()) return;
        }
        CheckHeld(name);
        return;
      }
      case kReadParticle:
        ReadParticle(op);
        CheckHeld(name);
        return;
      case kMergeOut:
        MergeOut(op);
        CheckHeld(name);
        return;
      case kReadStep: {
        if (!m_Reading || m_Model.steps.empty()) return;
        const int step = static_cast<int>(op.a % m_Model.steps.size());
        // A reader on demand reads a step again, held or let go.
        if (m_ReadSteps.count(step) && m_Flavour != EFlavour::kOnDemand) return;
        // Counting the particles of a class reads the step.
        if (m_Model.classes.empty()) return;
        int count = 0;
        const int number = m_Model.classes[op.b % m_Model.classes.size()].number;
        if (Call("trkCountParticles(step " + std::to_string(step) + ", class " + std::to_string(number) + ")",
                 trkOK, [&] { return trkCountParticles(m_Track, step, number, &count); }))
          m_ReadSteps.insert(step);
        if (m_Flavour == EFlavour::kOnDemand) ReadAndCompare(step, "its values after its count");
        break;
      }
      default:
        return;
    }
    CheckMemory(name);
  }

  // Reads step t of every class, as a host reads it, and compares it with the model.
  void ReadAndCompare(int t, const std::string& how) {
    SView view;
    view.all = false;
    view.steps = {t};
    m_ReadSteps.insert(t);
    const std::string diff =
        Difference(ModelText(m_Model, view, false, true), LibraryText(m_Track, m_Model, view));
    if (!diff.empty())
      Fail("reading step " + std::to_string(t) + " (" + how + "), the track differs from the model: " + diff);
  }

  // A variable added or removed lays out anew the steps a reader's class
  // holds, which are then changed in memory and stay.
  void PinHeld(const MClass& c) {
    if (!m_Reading || !m_Track) return;
    const auto& data = static_cast<TRK::CParticleClass*>(ClassHandle(c))->m_TimestepData;
    for (size_t t = 0; t < data.m_Slots.size(); ++t)
      if (data.IsActive(t)) m_Pinned[c.number].insert(static_cast<int>(t));
  }

  // A track read on demand holds, of each class, at most the last steps
  // read besides those changed in memory; it let go of the others.
  void CheckHeld(const std::string& after) {
    if (Failed() || !m_Reading || !m_Track) return;
    constexpr size_t kReadWindow = 4;
    const TRK::CTrack& track = *static_cast<const TRK::CTrack*>(m_Track);
    for (size_t n = 0; n < track.CountParticleClasses(); ++n) {
      const TRK::CParticleClassVerticalData& data = track.GetnthParticleClass(n).m_TimestepData;
      const std::set<int>& pinned = m_Pinned[static_cast<int>(track.GetnthParticleClass(n).m_Number)];
      size_t held = 0;
      for (size_t t = 0; t < data.m_Slots.size(); ++t)
        if (data.IsActive(t) && !m_ChangedSteps.count(static_cast<int>(t)) &&
            !pinned.count(static_cast<int>(t)))
          ++held;
      if (held > kReadWindow)
        return Fail("after " + after + ", class " + std::to_string(track.GetnthParticleClass(n).m_Number) +
                    " holds " + std::to_string(held) + " steps unchanged, more than " +
                    std::to_string(kReadWindow));
    }
  }

  // One particle across all steps, forward or backward, as a host drawing
  // its path reads it: each step's values as the model holds them (a step
  // without its row gives the delete value of every variable).
  void ReadParticle(const SOp& op) {
    if (!m_Reading || !m_Track || m_Model.steps.empty() || m_Model.classes.empty()) return;
    const MClass& c = m_Model.classes[op.a % m_Model.classes.size()];
    const unsigned number = 1 + op.b % 6;
    int pid = -1;
    if (trkGetPIDFromNumber(m_Track, c.number, static_cast<int>(number), 0, &pid) != trkOK || pid < 0) return;
    const int n = static_cast<int>(m_Model.steps.size());
    const bool backward = op.c % 2 != 0;
    Log("[reading particle " + std::to_string(number) + " of class " + std::to_string(c.number) +
        " across all steps" + (backward ? ", backward]" : "]"));
    std::ostringstream model, library;
    for (int k = 0; k < n; ++k) {
      const int t = backward ? n - 1 - k : k;
      m_ReadSteps.insert(t);
      std::vector<double> values(c.variables.size() + 1, 7.5);
      double* address = values.data();
      const int rc = trkGetParticleTimestepValues(m_Track, c.number, pid, t, 0, &address);
      library << "step " << t << ":";
      if (rc != trkOK)
        library << " answers " << rc;
      else
        for (size_t k = 0; k < c.variables.size(); ++k) library << " " << Number(values[k]);
      library << "\n";
      model << "step " << t << ":";
      const auto row = m_Model.rows.find(MRowKey{c.uid, t, number});
      for (const MVariable& v : c.variables) {
        double value = kAbsent;
        if (row != m_Model.rows.end() && row->second.count(v.id)) value = row->second.at(v.id);
        model << " " << Number(value);
      }
      model << "\n";
    }
    const std::string diff = Difference(model.str(), library.str());
    if (!diff.empty())
      Fail("reading particle " + std::to_string(number) + " of class " + std::to_string(c.number) +
           " across all steps, the track differs from the model: " + diff);
  }

  // The track read, its changes and the steps it let go of, merged into a
  // new database (written as it goes or by saves), whole or cancelled at a
  // report: the new file holds the steps the merge finished, each with every
  // class's rows as the track read holds them, and the track read stays as it was.
  void MergeOut(const SOp& op) {
    if (!m_Reading || !m_Track || m_Model.steps.empty() || m_Model.classes.empty()) return;
    for (const MClass& c : m_Model.classes)
      if (c.variables.empty()) return;
    const fs::path outDir = m_Dir.parent_path() / (m_Dir.filename().string() + "-out");
    fs::remove_all(outDir);
    fs::create_directories(outDir);
    const std::string out = (outDir / "out.track").string();
    void* file = nullptr;
    void* track = nullptr;
    int number = 0, mode = static_cast<int>(op.b % 2);
    const auto release = [&] {
      bool ok = !track || trkRelaseTrack(&track) == trkOK;
      ok = (!file || trkReleaseFile(&file) == trkOK) && ok;
      return ok;
    };
    if (trkCreateFile(out.c_str(), static_cast<int>(out.size()), 2, 0, &file) != trkOK ||
        trkSetFileOption(file, 2, sizeof mode, &mode) != trkOK ||
        trkAddTrack(file, &track, &number) != trkOK) {
      release();
      return Fail("the new database to merge the track read into could not be made");
    }
    trktest::TextBuffer startText(19);
    void* startAddress = startText.ptr();
    const std::string start =
        trkGetTrackDetail(m_Track, kStart, 19, &startAddress) == trkOK ? startText.value() : "(refused)";
    const size_t steps = m_Model.steps.size(), pairs = m_Model.classes.size() * steps;
    const bool cancels = op.a % 3 == 0;
    s_CancelAt = cancels ? static_cast<int>(op.a / 3 % (pairs + 1)) : -1;
    const std::string text = "trkMergeTracks(the track read into a new database, write mode " +
                             std::to_string(mode) +
                             (cancels ? ", cancelled at report " + std::to_string(s_CancelAt) : "") + ")";
    Log(text);
    s_Reports = 0;
    const int rc = trkMergeTracks(&track, &m_Track, cancels ? CancelAt : nullptr);
    if (rc != (cancels ? trkUNDEFINED : trkOK)) {
      release();
      return Fail(text + " answered " + std::to_string(rc));
    }
    CheckMemory(text);
    if (!release()) return Fail("the new database did not release after " + text);
    // What the new file holds by the model.
    const size_t finished =
        cancels ? std::max<size_t>(static_cast<size_t>(s_CancelAt), 1) / m_Model.classes.size() : steps;
    MTrack expected = m_Model;
    expected.steps.resize(finished);
    for (auto it = expected.rows.begin(); it != expected.rows.end();)
      it = std::get<1>(it->first) >= static_cast<int>(finished) ? expected.rows.erase(it) : std::next(it);
    if (finished == 0) expected.start = start;
    int position = 0;
    for (MClass& c : expected.classes) c.number = ++position;
    expected.statistics = MTrack::EStatistics::kRows;
    void* outFile = nullptr;
    void* outTrack = nullptr;
    int whole = 0;
    if (trkOpenFile(out.c_str(), static_cast<int>(out.size()), 2, 1, 0, &outFile) != trkOK ||
        trkSetFileOption(outFile, 1, sizeof whole, &whole) != trkOK ||
        trkOpenTrack(outFile, 1, &outTrack) != trkOK) {
      Fail("after " + text + ", the new database does not read back");
    } else {
      std::string diff =
          Difference(ModelText(expected, SView{}, false, true), LibraryText(outTrack, expected, SView{}));
      if (!diff.empty()) Fail("after " + text + ", the new database differs from the model: " + diff);
      // A variable without a value in some row (added to the track read)
      // holds -1e-35 there, which is no value in the statistics either.
      diff = Failed() ? "" : Difference(ModelStatistics(expected), LibraryStatistics(outTrack));
      if (!diff.empty()) Fail("after " + text + ", the statistics the new database stores differ: " + diff);
    }
    if (outTrack) trkRelaseTrack(&outTrack);
    if (outFile) trkReleaseFile(&outFile);
    fs::remove_all(outDir);
  }

  void AddVariable(MClass& c, uint32_t r) {
    void* cls = ClassHandle(c);
    PinHeld(c);
    const bool fixed = !m_Reading && ClassFixed(c);
    void* variable = nullptr;
    int index = -1;
    if (!Call("trkAddClassVariable(class " + std::to_string(c.number) + ")", fixed ? trkUNDEFINED : trkOK,
              [&] { return trkAddClassVariable(cls, &variable, &index); }))
      return;
    std::string code = kCodes[r % 6];
    for (bool taken = true; taken;) {
      taken = false;
      for (const MVariable& v : c.variables) taken = taken || v.code == code;
      if (taken) code += "_";
    }
    // Described by its place when added: the code it had first was "Variable_" and that number.
    m_Descriptions[m_Uid + 1] = "Description Variable " + std::to_string(c.variables.size() + 1);
    c.variables.push_back(MVariable{++m_Uid, code});
    m_Model.changedSinceOpen = true;
    Call("trkSetClassVariableDetail(code '" + code + "')", trkOK, [&] {
      return trkSetClassVariableDetail(variable, kCode, static_cast<int>(code.size()),
                                       const_cast<char*>(code.c_str()));
    });
  }

  // Merges an earlier or later part, written to a database of its own, into
  // the track: the part's classes are the track's (matched by name), its
  // steps some of the track's last steps and perhaps later ones.
  // A value of a row the model holds at the latest step, changed and the
  // track saved, `times` times; the file is compared with the model after
  // the last save. Where the model would refuse the change, nothing.
  void SaveRun(const SOp& op, int times) {
    if (!Writing() || !m_Kind.database() || m_Model.steps.empty()) return;
    const int step = static_cast<int>(m_Model.steps.size()) - 1;
    std::vector<MRowKey> keys;
    for (const auto& [key, row] : m_Model.rows)
      if (std::get<1>(key) == step) keys.push_back(key);
    if (keys.empty()) return;
    const MRowKey key = keys[op.c % keys.size()];
    MClass* c = nullptr;
    for (MClass& candidate : m_Model.classes)
      if (candidate.uid == std::get<0>(key)) c = &candidate;
    if (!c || !c->inUse || c->variables.empty() || !c->pids.count(std::get<2>(key))) return;
    // Where the file no longer takes the change (as the model's own change says).
    if (step >= c->room || m_HeldUnknown.count(step) || c->neverHeld.count(step) ||
        (m_Kind.writeMode == 1 && step < c->held))
      return;
    const int pid = c->pids[std::get<2>(key)];
    const size_t k = op.d % c->variables.size();
    Log("[value " + std::to_string(k) + " of particle " + std::to_string(std::get<2>(key)) + " of class " +
        std::to_string(c->number) + " at step " + std::to_string(step) + " changed and saved " +
        std::to_string(times) + " times]");
    double value = 0.0;
    for (int n = 0; n < times; ++n) {
      value = Value(op.d + static_cast<uint32_t>(n));
      int rc = trkModifyParticleTimestepValue(m_Track, c->number, pid, step, static_cast<int>(k), value);
      const char* what = "trkModifyParticleTimestepValue";
      if (rc == trkOK) {
        what = "trkSaveTrack";
        rc = trkSaveTrack(m_Track);
      }
      if (rc != trkOK)
        return Fail(std::string(what) + " at change " + std::to_string(n + 1) + " of the run answered " +
                    std::to_string(rc) + " (location " + std::to_string(trkGetLastErrorLocation()) + ")");
      m_Model.rows[key][c->variables[k].id] = value;
      m_Model.changedSinceOpen = true;
      Saved();
    }
    CheckMemory("the run of saves");
    CheckFile("the run of saves", false);
  }

  // Made `times` times, the same part merged again each time after the first.
  void Merge(const SOp& op, int times = 1) {
    // The lives on demand also merge into the track read, which holds the merge in memory.
    const bool intoReader = m_Reading && m_Flavour == EFlavour::kOnDemand && !m_Model.steps.empty();
    if ((!Writing() && !intoReader) || !m_Kind.database() || m_Model.classes.empty()) return;
    if (!intoReader && m_Kind.asItGoes() && !m_Model.steps.empty() && !m_Model.steps.back().finalised) return;
    for (const MClass& c : m_Model.classes)
      if (!c.inUse || c.variables.empty()) return;
    // The part's steps: the track's last few, then up to two later ones; or
    // a third of the time any span of the track's steps, perhaps with later
    // ones (steps the track let go of, the one it holds, new ones).
    std::vector<int> grids;
    const size_t held = m_Model.steps.size();
    const bool anySpan = held > 0 && (op.b >> 16) % 3 == 0;
    size_t from = held - (held == 0 ? 0 : op.b % std::min<size_t>(held + 1, 3)), to = held;
    if (anySpan) {
      from = (op.b >> 4) % held;
      to = from + 1 + (op.b >> 10) % (held - from);
    }
    for (size_t k = from; k < to; ++k) grids.push_back(m_Model.steps[k].grid);
    const int later = anySpan && to < held ? 0 : static_cast<int>(op.c % 3);
    const int last = m_Model.steps.empty() ? -1 : m_Model.steps.back().grid;
    for (int k = 1; k <= later; ++k) grids.push_back(last + k);
    if (grids.empty()) return;
    // The part's rows: particle by particle, step by step.
    std::vector<SPartRow> rows;
    // A random third of particles 1 to 6, or a quarter of the time all of them.
    std::mt19937 random(op.d);
    const bool everyParticle = (op.c >> 8) % 4 == 0;
    for (size_t c = 0; c < m_Model.classes.size(); ++c)
      for (size_t t = 0; t < grids.size(); ++t)
        for (unsigned number = 1; number <= 6; ++number)
          if (random() % 3 == 0 || everyParticle) {
            std::vector<double> values;
            for (size_t k = 0; k < m_Model.classes[c].variables.size(); ++k)
              values.push_back(Value(static_cast<uint32_t>(random())));
            rows.push_back(SPartRow{c, t, number, values});
          }
    MergePart(op, grids, rows, times);
  }

  // Writes a part of the track's classes at the steps of `grids` with
  // `rows` to a database of its own and merges it into the track (made
  // `times` times, the same part merged again each time after the first);
  // the model takes what the merge reached. Answers whether it merged.
  bool MergePart(const SOp& op, const std::vector<int>& grids, const std::vector<SPartRow>& rows,
                 int times = 1, bool partBySave = false) {
    const fs::path partDir = m_Dir.parent_path() / (m_Dir.filename().string() + "-part");
    fs::remove_all(partDir);
    fs::create_directories(partDir);
    const std::string part = (partDir / "part.track").string();
    // The parts of one run describe their variables alike: the part takes the track's descriptions.
    std::vector<std::vector<std::string>> descriptions;
    for (const MClass& c : m_Model.classes) {
      void* cls = ClassHandle(c);
      descriptions.emplace_back();
      for (size_t k = 0; k < c.variables.size(); ++k) {
        void* variable = nullptr;
        trkGetClassVariableFromID(cls, static_cast<int>(k), &variable);
        descriptions.back().push_back(variable ? GetText(variable, VariableGet, kDescription) : "");
      }
    }
    if (!WritePart(part, grids, rows, descriptions, partBySave))
      return Fail("the part to merge could not be written"), false;
    void* partFile = nullptr;
    void* partTrack = nullptr;
    if (trkOpenFile(part.c_str(), static_cast<int>(part.size()), 2, 1, 0, &partFile) != trkOK ||
        trkOpenTrack(partFile, 1, &partTrack) != trkOK)
      return Fail("the part to merge does not read back"), false;
    std::ostringstream text;
    text << "trkMergeTracks(a part of steps";
    for (int grid : grids) text << " " << TimeText(grid).substr(11);
    text << ", " << rows.size() << " rows)";
    // A merge cancelled at a report of its progress callback: the first
    // report is -1, whose cancel stops the merge at the next report.
    const size_t pairs = m_Model.classes.size() * grids.size();
    const bool cancels = (m_Flavour == EFlavour::kCancels || m_Flavour == EFlavour::kOnDemand) &&
                         m_Rules.mergeNotDoneGoesOn && op.a % 2 == 0;
    s_CancelAt = cancels ? static_cast<int>(op.a / 2 % (pairs + 1)) : -1;
    if (cancels) text << " cancelled at report " << s_CancelAt;
    m_RefusedKeepsMemory = true;
    m_AgainAtOnce = !m_Rules.mergeNotDoneGoesOn;
    m_MayWriteAndFail = cancels;
    const bool done = Call(text.str(), cancels ? trkUNDEFINED : trkOK, [&] {
      // Counted from the call: one refused with 5 and made again reports afresh.
      s_Reports = 0;
      return trkMergeTracks(&m_Track, &partTrack, cancels ? CancelAt : nullptr);
    });
    m_AgainAtOnce = m_MayWriteAndFail = false;
    if (done && times > 1) {
      Log("  [merged again " + std::to_string(times - 1) + " times]");
      for (int n = 1; n < times; ++n)
        if (const int rc = trkMergeTracks(&m_Track, &partTrack, nullptr); rc != trkOK) {
          Fail(text.str() + " merged again answered " + std::to_string(rc) + " at merge " +
               std::to_string(n + 1) + " (location " + std::to_string(trkGetLastErrorLocation()) + ")");
          break;
        }
    }
    const bool left = !done && m_LeftRefused;
    if (done || (!Failed() && (cancels || left))) {
      // Cancelled: the pairs of step and class up to the report; refused and
      // left: the part's header and time steps, none of its rows.
      const size_t reached = done ? pairs : left ? 0 : std::max<size_t>(static_cast<size_t>(s_CancelAt), 1);
      MergeReached(grids, rows, reached, done, !left);
      CheckMemory(text.str() + (done ? "" : " not done"));
    }
    m_RefusedKeepsMemory = false;
    trkRelaseTrack(&partTrack);
    trkReleaseFile(&partFile);
    fs::remove_all(partDir);
    return done && !Failed();
  }

  // A run joined from parts as a model run in parts joins it: tens of small
  // parts, each a database of its own, merged into the track one after the
  // other. Per source each part brings particles new to the track; per
  // domain it also brings again some of those the track holds (the life's
  // own, an earlier part's), whose rows it replaces where it has one. A part
  // lies at the steps the track holds (a quarter of them at a span of those)
  // and is drawn from a stream of its own. Written as it goes, the file is
  // checked after every part (its statistics wait for a save); the join is
  // then saved.
  void Join(const SOp& op) {
    if (!Writing() || !m_Kind.database() || m_Model.classes.empty() || m_Model.steps.empty()) return;
    if (m_Kind.asItGoes() && !m_Model.steps.back().finalised) return;
    for (const MClass& c : m_Model.classes)
      if (!c.inUse || c.variables.empty()) return;
    const bool perDomain = op.a % 2 != 0;
    const int parts = 6 + static_cast<int>(op.b % 20);
    Log(std::string("[a join per ") + (perDomain ? "domain" : "source") + " of " + std::to_string(parts) +
        " parts]");
    unsigned fresh = 7;
    for (const MClass& c : m_Model.classes)
      if (!c.pids.empty()) fresh = std::max(fresh, c.pids.rbegin()->first + 1);
    for (int k = 0; k < parts && !Failed(); ++k) {
      std::mt19937 random(op.d + 7919u * static_cast<uint32_t>(k));
      const size_t held = m_Model.steps.size();
      size_t from = 0, to = held;
      if (random() % 4 == 0) {
        from = random() % held;
        to = from + 1 + random() % (held - from);
      }
      std::vector<int> grids;
      for (size_t t = from; t < to; ++t) grids.push_back(m_Model.steps[t].grid);
      std::vector<SPartRow> rows;
      for (size_t c = 0; c < m_Model.classes.size(); ++c) {
        std::vector<unsigned> numbers;
        for (uint32_t n = 1 + random() % 3; n > 0; --n) numbers.push_back(fresh++);
        std::vector<unsigned> known;
        if (perDomain)
          for (const auto& [number, pid] : m_Model.classes[c].pids) known.push_back(number);
        for (uint32_t n = 1 + random() % 3; n > 0 && !known.empty(); --n) {
          const size_t at = random() % known.size();
          numbers.push_back(known[at]);
          known.erase(known.begin() + static_cast<long>(at));
        }
        // In an order of the part's (the PIDs it gives them).
        for (size_t n = numbers.size(); n > 1; --n) std::swap(numbers[n - 1], numbers[random() % n]);
        for (size_t t = 0; t < grids.size(); ++t)
          for (const unsigned number : numbers) {
            if (random() % 6 == 0) continue;
            std::vector<double> values;
            for (size_t v = 0; v < m_Model.classes[c].variables.size(); ++v)
              values.push_back(Value(static_cast<uint32_t>(random())));
            rows.push_back(SPartRow{c, t, number, values});
          }
      }
      Log("[part " + std::to_string(k + 1) + " of the join]");
      // Written by one save, a part costs the join one transaction.
      if (!MergePart(op, grids, rows, 1, true)) return;
      if (m_Kind.asItGoes()) CheckFile("part " + std::to_string(k + 1) + " of the join", false, false);
    }
    if (Failed()) return;
    if (Call("trkSaveTrack (the join)", trkOK, [&] { return trkSaveTrack(m_Track); })) {
      Saved();
      CheckMemory("the join saved");
      CheckFile("the join saved", false);
    }
  }

  // The model takes a merge of the part's `grids` and `rows` that reached its
  // first `reached` pairs of time step and class (time steps in time order,
  // the classes inside). A merge that does not complete keeps the time steps
  // it finished, each with every class's rows, and nothing more of the part;
  // a later merge that finished none leaves the track as it was, a first one
  // keeps the part's header.
  template <typename Rows>
  void MergeReached(const std::vector<int>& grids, const Rows& rows, size_t reached, bool whole, bool wrote) {
    const size_t classes = m_Model.classes.size();
    const size_t finished = whole ? grids.size() : reached / classes;
    // A track written as it goes whose file states its header takes a merge
    // as a later one, also before its first step.
    const bool first = m_Model.steps.empty() && !(m_Kind.asItGoes() && m_Model.headerWritten);
    if (!whole) {
      // Its expected count is no promise of the pages: the model sets it again before its next step.
      m_ExpectedUnknown = true;
      if (finished == 0 && !first) return;
    }
    m_Model.changedSinceOpen = true;
    // The target's engine becomes the part's; a database written as it goes
    // writes the header as the merge begins.
    m_Model.engine = "part engine";
    if (m_Kind.asItGoes() && wrote) WriteHeader();
    const int heldBefore = m_Model.latestFinalised;
    std::vector<int> index(finished);
    for (size_t g = 0; g < finished; ++g) {
      if (m_Model.steps.empty() || grids[g] > m_Model.steps.back().grid)
        m_Model.steps.push_back(MStep{grids[g]});
      index[g] = 0;
      while (m_Model.steps[static_cast<size_t>(index[g])].grid != grids[g]) ++index[g];
    }
    // The merge finalises every step it finished in every class, so the
    // track written as it goes lets go of the steps before its latest.
    for (size_t t = 0; t < m_Model.steps.size() && finished > 0; ++t)
      if (static_cast<int>(t) <= index.back()) m_Model.steps[t].finalised = true;
    if (m_Kind.asItGoes() && finished > 0) {
      WriteHeader();
      m_Model.latestFinalised = std::max(m_Model.latestFinalised, index.back());
      // The merge gives every class room for its steps first.
      for (MClass& c : m_Model.classes) {
        for (int t : index) c.neverHeld.erase(t);
        c.held = std::max(c.held, index.back());
      }
    }
    if (whole) m_Model.expected = static_cast<int>(m_Model.steps.size());
    GrowRoom(static_cast<int>(m_Model.steps.size()));
    for (const auto& row : rows) {
      if (row.step >= finished) continue;
      MClass& c = m_Model.classes[row.cls];
      MRow values;
      for (size_t k = 0; k < c.variables.size(); ++k) values[c.variables[k].id] = row.values[k];
      const MRowKey key{c.uid, index[row.step], row.number};
      if (m_Reading) m_ChangedSteps.insert(index[row.step]);
      // A row new to the track counts in the statistics; one replaced leaves them.
      if (!m_Model.rows.count(key)) m_Model.firstRows[key] = values;
      m_Model.rows[key] = values;
      c.sources.emplace(row.number, static_cast<int>(row.number % 2));
      int pid = -1;
      trkGetPIDFromNumber(m_Track, c.number, static_cast<int>(row.number), 0, &pid);
      c.pids[row.number] = pid;
    }
    // A whole merge ending before the step the track held holds the step it
    // ended at: the two may stay held or be let go until the next finalise.
    if (whole && finished > 0 && index.back() < heldBefore) {
      m_HeldUnknown.insert(index.back());
      m_HeldUnknown.insert(heldBefore);
    }
    // Written as it goes, the steps the merge reached again (finished or
    // not) may stay held or be let go until the model's next finalise.
    if (!whole)
      for (size_t t = 0; t < m_Model.steps.size(); ++t)
        if (std::find(grids.begin(), grids.end(), m_Model.steps[t].grid) != grids.end())
          m_HeldUnknown.insert(static_cast<int>(t));
  }

  // The progress callback of a cancelled merge: sets cancel at report s_CancelAt (0 the first).
  static void CancelAt(int /*permille*/, bool* cancel, bool* /*pause*/) {
    if (s_Reports++ == s_CancelAt) *cancel = true;
  }
  static inline int s_CancelAt = -1, s_Reports = 0;

  // A batch tool merges an earlier part, a file of the format written
  // straight from the model's classes and steps with other particles, into
  // the file the writer released: the file then holds both.
  void MergeFile(const SOp& op) {
    if (Failed() || m_Reading) return;
    ReleaseWriter();
    if (Failed() || m_Track || m_Driver || m_Model.steps.empty() || m_Model.classes.empty()) return;
    // A database merges by the file's classes and steps: the model becomes
    // what the file holds, every step written.
    if (m_Kind.database()) {
      m_Model = FileModel();
      m_Model.classCounter = static_cast<int>(m_Model.classes.size());
      for (MStep& step : m_Model.steps) step.finalised = true;
      // The file states an expected count no lower than the steps it lists,
      // also where a merge that did not complete kept more than the track
      // expected: the part is written with that count.
      m_Model.expected = std::max(m_Model.expected, static_cast<int>(m_Model.steps.size()));
      if (m_Model.classes.empty()) return;
    }
    MTrack part = m_Model;
    part.rows.clear();
    std::map<MRowKey, long> order;
    std::mt19937 random(op.a);
    // Three particles after every one the life holds (7 to 9 unless a class was filled).
    unsigned first = 7;
    for (const MClass& c : m_Model.classes)
      if (!c.pids.empty()) first = std::max(first, c.pids.rbegin()->first + 1);
    for (MClass& c : part.classes) {
      c.pids.clear();
      c.sources.clear();
      if (!c.inUse || c.variables.empty()) continue;
      for (size_t t = 0; t < part.steps.size(); ++t)
        for (unsigned number = first; number < first + 3; ++number) {
          if (random() % 2) continue;
          MRow row;
          for (const MVariable& v : c.variables) row[v.id] = Value(static_cast<uint32_t>(random()));
          const MRowKey key{c.uid, static_cast<int>(t), number};
          part.rows[key] = row;
          order[key] = static_cast<long>(order.size());
          // PIDs after the life's: the part's particles come after them.
          c.pids[number] = 1000 + static_cast<int>(number);
          c.sources[number] = static_cast<int>(number % 2);
        }
    }
    if (part.rows.empty()) return;
    if (m_Kind.format == 14) return JoinParts(part, order);
    const fs::path partDir = m_Dir.parent_path() / (m_Dir.filename().string() + "-part");
    fs::remove_all(partDir);
    fs::create_directories(partDir);
    const std::string partFile = (partDir / (std::string("part.") + m_Kind.extension)).string();
    const std::string error =
        trklife::WriteStraight(m_Kind.format, part, order, m_Descriptions, m_Prepared, m_EverSaved, partDir,
                               fs::path(partFile).filename().string(), m_End);
    if (!error.empty()) return Fail("the part to merge could not be written: " + error);
    // The database recounts the variables' statistics with kind 3, and
    // sorts its tables once the parts are merged.
    const int kind = m_Kind.database() && op.b % 2 ? 3 : 1;
    Call(
        "trkMergeFiles(a part of " + std::to_string(part.rows.size()) + " rows, kind " +
            std::to_string(kind) + ")",
        trkOK, [&] { return trkMergeFiles(m_File.c_str(), 0, partFile.c_str(), 0, m_Kind.format, kind); },
        [&] {
          for (const auto& [key, row] : part.rows) {
            m_Model.rows[key] = row;
            m_RowOrder[key] = ++m_RowsSet;
          }
          // Kind 3 counts the statistics again from the rows; kind 1 keeps
          // the ranges and stores a sum and count of its own.
          m_Model.statistics = kind == 3 ? MTrack::EStatistics::kRows : MTrack::EStatistics::kUnknown;
          for (size_t k = 0; k < part.classes.size(); ++k) {
            m_Model.classes[k].pids.insert(part.classes[k].pids.begin(), part.classes[k].pids.end());
            m_Model.classes[k].sources.insert(part.classes[k].sources.begin(), part.classes[k].sources.end());
          }
        });
    fs::remove_all(partDir);
    if (m_Kind.database())
      Call("trkFinaliseMergeFiles", trkOK,
           [&] { return trkFinaliseMergeFiles(m_File.c_str(), 0, m_Kind.format, 0, 0); });
    CheckFile("the file merge");
  }

  // A run in parts of the grd0 files per particle: the part written straight
  // beside the life's as part 2, then joined into life.grd0, the parts'
  // particle files removed. The folder then holds the parts' count files and
  // the files of the whole run written straight.
  void JoinParts(const MTrack& part, const std::map<MRowKey, long>& order) {
    m_Joined = true;
    std::map<std::string, std::string> expected;
    expected["life_p1.grd0"] = trktest::ReadBytes(m_File);
    const std::string error = trklife::WriteStraight(m_Kind.format, part, order, m_Descriptions, m_Prepared,
                                                     m_EverSaved, m_Dir, "life_p2.grd0", m_End);
    if (!error.empty()) return Fail("the part to join could not be written: " + error);
    expected["life_p2.grd0"] = trktest::ReadBytes(m_Dir / "life_p2.grd0");
    const std::string joined = (m_Dir / "life.grd0").string(), second = (m_Dir / "life_p2.grd0").string();
    const std::map<std::string, std::string> before = trktest::Files(m_Dir);
    Call("trkInitMergeFiles(life.grd0)", trkOK, [&] { return trkInitMergeFiles(joined.c_str(), 0, 14, 0); });
    Call("trkMergeFiles(life.grd0, life_p1.grd0, kind 2)", trkOK,
         [&] { return trkMergeFiles(joined.c_str(), 0, m_File.c_str(), 0, 14, 2); });
    Call("trkMergeFiles(life.grd0, life_p2.grd0, kind 1)", trkOK,
         [&] { return trkMergeFiles(joined.c_str(), 0, second.c_str(), 0, 14, 1); });
    Call("trkFinaliseMergeFiles(life.grd0, remove the parts)", trkOK,
         [&] { return trkFinaliseMergeFiles(joined.c_str(), 0, 14, 0, 1); });
    if (Failed()) return;
    MTrack whole = m_Model;
    std::map<MRowKey, long> wholeOrder = m_RowOrder;
    for (const auto& [key, row] : part.rows) {
      whole.rows[key] = row;
      wholeOrder[key] = ++m_RowsSet;
    }
    for (size_t k = 0; k < part.classes.size(); ++k) {
      whole.classes[k].pids.insert(part.classes[k].pids.begin(), part.classes[k].pids.end());
      whole.classes[k].sources.insert(part.classes[k].sources.begin(), part.classes[k].sources.end());
    }
    // The join takes the classes the joined count file counts particles of:
    // the particle files of a class without values at any step stay as parts.
    MTrack joinedClasses = whole, partsKept = whole;
    for (size_t k = 0; k < whole.classes.size(); ++k) {
      bool counted = false;
      for (const auto& [key, row] : whole.rows) counted = counted || std::get<0>(key) == whole.classes[k].uid;
      (counted ? partsKept : joinedClasses).classes[k].pids.clear();
    }
    const auto kept = trklife::StraightWrite(m_Kind.format, partsKept, wholeOrder, m_Descriptions, m_Prepared,
                                             m_EverSaved, m_Dir, "life_p1.grd0", m_End);
    for (const auto& [name, bytes] : kept)
      if (name != "life_p1.grd0" && before.count(name)) expected[name] = before.at(name);
    // The whole run written straight: its count file and particle files.
    const auto straight = trklife::StraightWrite(m_Kind.format, joinedClasses, wholeOrder, m_Descriptions,
                                                 m_Prepared, m_EverSaved, m_Dir, "life.grd0", m_End);
    if (straight.count("(error)"))
      return Fail("after the join, the straight write of the whole run failed: " + straight.at("(error)"));
    expected.insert(straight.begin(), straight.end());
    const std::string diff = trklife::FolderDifference(expected, trktest::Files(m_Dir));
    if (!diff.empty()) Fail("after the join, the folder differs from the model's: " + diff);
  }

  // Writes the part: the track's classes (names and codes), the steps at the
  // grid times and the rows; as it goes, or by its one save.
  template <typename Rows>
  bool WritePart(const std::string& part, const std::vector<int>& grids, const Rows& rows,
                 const std::vector<std::vector<std::string>>& descriptions, bool bySave) {
    void* file = nullptr;
    void* track = nullptr;
    int number = 0, mode = 0;
    bool ok = trkCreateFile(part.c_str(), static_cast<int>(part.size()), 2, 0, &file) == trkOK &&
              (!bySave || trkSetFileOption(file, 2, sizeof mode, &mode) == trkOK) &&
              trkAddTrack(file, &track, &number) == trkOK;
    const std::string start = m_Model.start;
    const std::string engine = "part engine";
    double length = kStepSeconds;
    int expected = static_cast<int>(grids.size());
    ok = ok && trkSetTrackDetail(track, kStart, 19, const_cast<char*>(start.c_str())) == trkOK &&
         trkSetTrackDetail(track, kLength, 0, &length) == trkOK &&
         trkSetTrackDetail(track, kExpected, 0, &expected) == trkOK &&
         trkSetTrackDetail(track, kEngine, static_cast<int>(engine.size()),
                           const_cast<char*>(engine.c_str())) == trkOK &&
         trkSetTrackDetail(track, kProjection, static_cast<int>(m_Model.projection.size()),
                           const_cast<char*>(m_Model.projection.c_str())) == trkOK;
    for (size_t n = 0; n < m_Model.classes.size(); ++n) {
      const MClass& c = m_Model.classes[n];
      void* cls = nullptr;
      int classNo = 0;
      ok = ok && trkAddParticleClass(track, &cls, &classNo) == trkOK &&
           trkSetParticleClassDetail(cls, kClassName, static_cast<int>(c.name.size()), c.name.c_str()) ==
               trkOK;
      for (size_t k = 0; k < c.variables.size(); ++k) {
        const std::string& code = c.variables[k].code;
        const std::string& description = descriptions[n][k];
        void* variable = nullptr;
        int index = 0;
        ok = ok && trkAddClassVariable(cls, &variable, &index) == trkOK &&
             trkSetClassVariableDetail(variable, kCode, static_cast<int>(code.size()),
                                       const_cast<char*>(code.c_str())) == trkOK &&
             trkSetClassVariableDetail(variable, kDescription, static_cast<int>(description.size()),
                                       const_cast<char*>(description.c_str())) == trkOK;
      }
    }
    ok = ok && trkPrepareDataAccess(track) == trkOK;
    for (size_t t = 0; ok && t < grids.size(); ++t) {
      int index = -1;
      ok = trkAddTimestep(track, TimeText(grids[t]).c_str(), grids[t], &index) == trkOK;
      for (const auto& row : rows) {
        if (!ok || row.step != t) continue;
        int pid = -1;
        ok = trkAddParticle(track, static_cast<int>(row.cls) + 1, row.number,
                            static_cast<int>(row.number % 2), &pid) == trkOK &&
             trkSetParticleTimestepValues(track, static_cast<int>(row.cls) + 1, pid, index, 0,
                                          row.values.data()) == trkOK;
      }
      ok = ok && trkFinaliseTimestep(track) == trkOK;
    }
    ok = ok && trkSaveTrack(track) == trkOK;
    if (track) ok = trkRelaseTrack(&track) == trkOK && ok;
    if (file) ok = trkReleaseFile(&file) == trkOK && ok;
    return ok;
  }

  // Preparations, reads and merges give every class room for `steps`.
  void GrowRoom(int steps) {
    m_Model.room = std::max(m_Model.room, steps);
    for (MClass& c : m_Model.classes) c.room = std::max(c.room, steps);
  }

  // Prepares the track: its classes store and count their variables. Until
  // the library prepares a numbering with gaps, the lives leave it unprepared.
  bool Prepare() {
    if (!m_Rules.gapsPrepare && !m_Model.NumbersWithoutGaps()) return false;
    return Call(
        "trkPrepareDataAccess", trkOK, [&] { return trkPrepareDataAccess(m_Track); },
        [&] {
          m_Prepared = true;
          GrowRoom(m_Model.expected);
          for (MClass& c : m_Model.classes) c.inUse = true;
        });
  }

  // The release or close of a database track writes what the file lacks
  // (written by saves: every change since the last save; as it goes: a class
  // added since the last step was finalised).
  void BeforeTheEnd() {
    if (!m_Kind.database()) return;
    bool unwritten = false;
    for (const MClass& c : m_Model.classes) unwritten = unwritten || !c.written;
    if (m_Rules.writeOnRelease) {
      if (m_Kind.writeMode == 0 || (m_Model.headerWritten && unwritten)) WriteHeader();
      return;
    }
    if (m_Kind.writeMode == 0 || (m_Model.headerWritten && unwritten)) SaveFirst();
  }

  void SaveFirst() {
    if (Call("trkSaveTrack", trkOK, [&] { return trkSaveTrack(m_Track); })) Saved();
  }

  void Saved() {
    m_EverSaved = true;
    if (m_Kind.headerBySave()) WriteHeader();
    m_Model.savedOpenStep = -1;
    m_Model.savedOpenRows.clear();
    if (m_Model.steps.empty() || m_Model.steps.back().finalised) return;
    m_Model.savedOpenStep = static_cast<int>(m_Model.steps.size()) - 1;
    for (const auto& [key, row] : m_Model.rows)
      if (std::get<1>(key) == m_Model.savedOpenStep) m_Model.savedOpenRows[key] = row;
  }

  void Closed() { m_Closed = true; }

  void ReleaseWriter() {
    if (m_Reading || Failed()) return;
    if (m_Track) {
      // A release refused with 5 leaves the track and what it had to write as they were.
      const MTrack before = m_Model;
      if (!m_Closed) BeforeTheEnd();
      if (!Call("trkRelaseTrack", trkOK, [&] { return trkRelaseTrack(&m_Track); })) {
        if (!Failed()) m_Model = before;
        return;
      }
      m_Track = nullptr;
      m_Closed = true;
    }
    if (m_Driver) {
      if (!Call("trkReleaseFile", trkOK, [&] { return trkReleaseFile(&m_Driver); })) return;
      m_Driver = nullptr;
    }
    CheckFile("the release");
  }

  void OpenReader(bool whole, bool load, bool addAndRemove) {
    if (Failed()) return;
    m_Model = FileModel();
    m_Model.latestFinalised = -1;
    // A track read has room for the steps its file holds.
    m_Model.room = 0;
    for (MClass& c : m_Model.classes) c.room = 0;
    GrowRoom(static_cast<int>(m_Model.steps.size()));
    m_Model.changedSinceOpen = false;
    m_Model.classCounter = static_cast<int>(m_Model.classes.size());
    for (MClass& c : m_Model.classes) {
      c.pids.clear();
      // A reader lists only the particles with rows.
    }
    Call("trkOpenFile(mode 1)", trkOK, [&] {
      return trkOpenFile(m_File.c_str(), static_cast<int>(m_File.size()), m_Kind.format, 1, 0, &m_Driver);
    });
    if (Failed()) return;
    if (m_Kind.database())
      dynamic_cast<CFileDriverSQLite*>(static_cast<TRK::IFileDriver*>(m_Driver))->SetBusyWait(50);
    if (whole) {
      int option = 0;
      Call("trkSetFileOption(1, 0: read whole)", trkOK,
           [&] { return trkSetFileOption(m_Driver, 1, sizeof option, &option); });
    }
    if (load) {
      // A track added to the file opened for reading takes its track by a load.
      int number = 0;
      Call("trkAddTrack", trkOK, [&] { return trkAddTrack(m_Driver, &m_Track, &number); });
      if (addAndRemove && m_Rules.loadKeepsNumbers) {
        void* cls = nullptr;
        int classNo = 0;
        Call("trkAddParticleClass", trkOK, [&] { return trkAddParticleClass(m_Track, &cls, &classNo); });
        Call("trkRemoveParticleClass(" + std::to_string(classNo) + ")", trkOK,
             [&] { return trkRemoveParticleClass(m_Track, classNo); });
      }
      Call("trkLoadTrack", trkOK, [&] { return trkLoadTrack(m_Track); });
      m_Loaded = true;
    } else {
      Call("trkOpenTrack(1)", trkOK, [&] { return trkOpenTrack(m_Driver, 1, &m_Track); });
    }
    if (Failed()) return;
    m_Reading = true;
    m_Closed = false;
    m_ReadBytes = FileBytes();
    CheckMemory("trkOpenTrack");
  }

  void ReleaseReader() {
    if (!m_Track) return;
    if (!Call("trkRelaseTrack (a track read)", trkOK, [&] { return trkRelaseTrack(&m_Track); })) return;
    m_Track = nullptr;
    if (m_Driver && !Call("trkReleaseFile", trkOK, [&] { return trkReleaseFile(&m_Driver); })) return;
    m_Driver = nullptr;
    if (!Failed() && FileBytes() != m_ReadBytes) Fail("releasing a track read changed the file");
    CheckNothingBeside("the reader's release");
  }

  // The end releases the track; a release refused with 5 and left is made again.
  void End() {
    for (int k = 0; k < 3 && !Failed(); ++k) {
      if (m_Reading)
        ReleaseReader();
      else
        ReleaseWriter();
      if (!m_Track && !m_Driver) return;
    }
  }

  void Cleanup() {
    if (m_Track) trkRelaseTrack(&m_Track);
    if (m_Driver) trkReleaseFile(&m_Driver);
    m_Track = m_Driver = nullptr;
  }

  const SKind& m_Kind;
  EFlavour m_Flavour;
  SRules m_Rules;
  fs::path m_Dir;
  std::vector<SOp> m_Ops;
  std::string m_File, m_ReadBytes;
  void* m_Driver = nullptr;
  void* m_Track = nullptr;
  MTrack m_Model;
  int m_Uid = 0;
  bool m_Prepared = false, m_Closed = false, m_Reading = false, m_Loaded = false;
  std::set<int> m_ReadSteps, m_HeldUnknown;
  std::set<int> m_ChangedSteps;  // the steps a reader changed in memory
  // A reader's class's steps laid out anew by a variable added or removed.
  std::map<int, std::set<int>> m_Pinned;
  // The order in which the life first set each row, and how the writer's
  // file was ended, for the straight write of the formats the library does not read.
  std::map<MRowKey, long> m_RowOrder;
  // A variable's description: "Description Variable " and its place when added
  // (a class's follows its name).
  std::map<int, std::string> m_Descriptions;
  long m_RowsSet = 0;
  bool m_EverSaved = false, m_Joined = false;
  trklife::EEnd m_End = trklife::EEnd::kRelease;
  std::vector<std::unique_ptr<CLaterHolder>> m_Holders;
  size_t m_NextHolder = 0;
  int m_HoldPending = -1;
  bool m_RefusedKeepsMemory = false;
  // The pending hold's refusal: 0 made again at once, 1 left and made again
  // at a later "make again", 2 left for good; the calls left for later.
  int m_HoldPolicy = 0;
  bool m_AgainAtOnce = false, m_LeftRefused = false, m_MayWriteAndFail = false, m_ExpectedUnknown = false;
  const SOp* m_CurrentOp = nullptr;
  int m_ForcedStep = -1;  // the step a sweep changes
  std::vector<SOp> m_Deferred;
  SLifeResult m_Result;
};

// A life on demand: a database writer's long track of a few particles in
// two or three classes (merges cut short among its steps), then a reader
// that opens or loads it on demand, reads it in a host's orders so that it
// lets go of steps and reads them back, changes it in every way the "as
// read" mark knows, and merges it out into a new database.
std::vector<SOp> DrawOnDemandLife(uint32_t seed) {
  std::mt19937 random(seed);
  auto next = [&] { return static_cast<uint32_t>(random()); };
  std::vector<SOp> ops;
  auto add = [&](EOp op) { ops.push_back(SOp{op, next(), next(), next(), next()}); };
  const int classes = 2 + static_cast<int>(next() % 2);
  for (int k = 0; k < classes; ++k) add(kAddClass);
  const int particles = 4 + static_cast<int>(next() % 8);
  for (int k = 0; k < particles; ++k) add(kAddParticle);
  const int steps = 6 + static_cast<int>(next() % 10);
  int holds = 0;
  for (int s = 0; s < steps; ++s) {
    add(next() % 4 ? kAddNextStep : kAddStep);
    const int rows = 2 + static_cast<int>(next() % 6);
    for (int k = 0; k < rows; ++k) add(kSetValues);
    if (next() % 4 == 0) add(kModify);
    if (next() % 6 == 0) add(kAddParticle);
    add(kFinalise);
    const uint32_t r = next() % 12;
    if (r < 2) {
      add(kSave);
    } else if (r == 2) {
      add(kMerge);
      if (next() % 2) add(kSweep);
    }
    // The model expects more steps as it goes (a merge leaves it expecting those it holds).
    if (s % 2 == 1 || r == 2) add(kSetExpected);
  }
  const uint32_t end = next() % 10;
  if (end < 2)
    add(kCloseTrack);
  else if (end < 3)
    add(kCloseFile);
  add(kOpenRead);
  const int readerOps = 15 + static_cast<int>(next() % 25);
  for (int k = 0; k < readerOps; ++k) {
    const uint32_t r = next() % 100;
    if (r < 14)
      add(kReadPass);
    else if (r < 24)
      add(kReadParticle);
    else if (r < 30)
      add(kReadStep);
    else if (r < 42)
      add(kSetValues);
    else if (r < 52)
      add(kModify);
    else if (r < 58)
      add(kAddVariable);
    else if (r < 64)
      add(kRemoveVariable);
    else if (r < 67)
      add(kRenameVariable);
    else if (r < 71)
      add(kAddClass);
    else if (r < 75)
      add(kRemoveClass);
    else if (r < 79)
      add(kSave);
    else if (r < 82)
      add(kMergeOut);
    else if (r < 85)
      add(kMerge);
    else if (r < 87 && holds < 1) {
      // A second program holds the file during a step's read (answered 5,
      // the step stays unread and is read again).
      add(kHold);
      add(kReadStep);
      ++holds;
    } else {
      add(kReadPass);
    }
  }
  // At the end a second program holds the file for writing while a step is
  // read, most likely one let go of: answered 5, it stays unread and is read again.
  add(kHold);
  ops.back().a |= 1;
  add(kReadStep);
  add(kRelease);
  return ops;
}

// A life drawn from the seed: a writer's life, perhaps a reader's after it.
std::vector<SOp> DrawLife(uint32_t seed, const SKind& kind, EFlavour flavour = EFlavour::kPlain) {
  if (flavour == EFlavour::kOnDemand) return DrawOnDemandLife(seed);
  std::mt19937 random(seed);
  auto next = [&] { return static_cast<uint32_t>(random()); };
  std::vector<SOp> ops;
  auto add = [&](EOp op) { ops.push_back(SOp{op, next(), next(), next(), next()}); };
  const int classes = 1 + static_cast<int>(next() % 2);
  for (int k = 0; k < classes; ++k) add(kAddClass);
  int holds = 0;
  if (flavour == EFlavour::kRemovals) {
    // Classes and variables added and removed before the first preparation
    // and between preparations, in any order.
    add(kAddClass);
    const int changes = 4 + static_cast<int>(next() % 10);
    for (int k = 0; k < changes; ++k) {
      const EOp early[] = {kAddClass,       kRemoveClass, kRemoveClass, kAddVariable, kRemoveVariable,
                           kRenameVariable, kRenameClass, kPrepare,     kSetExpected};
      add(early[next() % std::size(early)]);
    }
  }
  const int writerOps = 20 + static_cast<int>(next() % 40);
  for (int k = 0; k < writerOps; ++k) {
    const uint32_t r = next() % 100;
    // The flavours' own calls take the place of some plain ones.
    if (flavour == EFlavour::kCancels && kind.database() && r % 10 == 9) {
      // A class added after the track's last step, before a merge into it.
      if (next() % 3 == 0) add(kAddClass);
      add(kMerge);
      // Every step changed after the merge, before and after the next step.
      if (next() % 2) add(kSweep);
      add(kSetExpected);
      continue;
    }
    if (flavour == EFlavour::kCancels && kind.database() && r % 10 == 8) {
      add(kSweep);
      continue;
    }
    if (flavour == EFlavour::kRefusalsLeft && kind.database() && r % 8 == 7) {
      if (holds < 6 && next() % 3) {
        // Half of them wait for a save.
        add(kHold);
        if (next() % 2) add(kSave);
        ++holds;
      } else {
        add(kRetry);
      }
      continue;
    }
    if (flavour == EFlavour::kRuns && kind.database() && r % 10 == 9) {
      add(kRun);
      continue;
    }
    if (flavour == EFlavour::kJoins && kind.database() && r % 40 == 39) {
      add(kJoin);
      if (next() % 2) add(kSetExpected);
      continue;
    }
    // Not the grd0 files per particle, which would write a file for each.
    if (flavour == EFlavour::kBlocks && r % 6 == 5 && kind.format != 14) {
      add(kFill);
      continue;
    }
    if (flavour == EFlavour::kRemovals && r % 8 == 7) {
      const EOp later[] = {kAddClass, kRemoveClass, kAddVariable, kRemoveVariable, kPrepare, kSetExpected};
      add(later[next() % std::size(later)]);
      continue;
    }
    if (r < 12)
      add(kAddParticle);
    else if (r < 30)
      add(kSetValues);
    else if (r < 38)
      add(kModify);
    else if (r < 46)
      add(kAddNextStep);
    else if (r < 51)
      add(kAddStep);
    else if (r < 60)
      add(kFinalise);
    else if (r < 66)
      add(kSave);
    else if (r < 69)
      add(kAddClass);
    else if (r < 71)
      add(kRemoveClass);
    else if (r < 74)
      add(kRenameClass);
    else if (r < 77)
      add(kAddVariable);
    else if (r < 79)
      add(kRemoveVariable);
    else if (r < 82)
      add(kRenameVariable);
    else if (r < 85)
      add(kHeader);
    else if (r < 87)
      add(kSetExpected);
    else if (r < 88)
      add(kPrepare);
    else if (r < 90 && kind.database() && Merges()) {
      add(kMerge);
      // A model that goes on after a merge expects more steps again.
      if (next() % 2) add(kSetExpected);
      if (flavour != EFlavour::kPlain && next() % 3 == 0) add(kSweep);
    } else if (r < 92 && kind.database() && holds < 2) {
      add(kHold);
      ++holds;
    } else {
      add(kFinalise);
    }
  }
  if (flavour == EFlavour::kRefusalsLeft) add(kRetry);
  // A join once the writer has written its steps.
  if (flavour == EFlavour::kJoins && kind.database()) add(kJoin);
  const uint32_t end = next() % 10;
  if (end < 2)
    add(kCloseTrack);
  else if (end < 3)
    add(kCloseFile);
  if (next() % 3 != 0 && kind.readable()) {
    add(kOpenRead);
    const int readerOps = 5 + static_cast<int>(next() % 20);
    for (int k = 0; k < readerOps; ++k) {
      const uint32_t r = next() % 100;
      if (r < 30)
        add(kReadStep);
      else if (r < 40)
        add(kModify);
      else if (r < 48)
        add(kSetValues);
      else if (r < 54)
        add(kAddVariable);
      else if (r < 60)
        add(kRemoveVariable);
      else if (r < 64)
        add(kRenameVariable);
      else if (r < 68)
        add(kAddClass);
      else if (r < 72)
        add(kRemoveClass);
      else if (r < 76)
        add(kRenameClass);
      else if (r < 82)
        add(kSave);
      else if (r < 86)
        add(kAddNextStep);
      else if (r < 92 && kind.database() && holds < 3) {
        add(kHold);
        ++holds;
      } else {
        add(kReadStep);
      }
    }
  }
  if (trklife::MergesFiles(kind.format) && next() % 2 == 0) add(kMergeFile);
  add(kRelease);
  return ops;
}

// Drops operations while the life still fails: the shortest failing life.
std::vector<SOp> Shrink(const SKind& kind, EFlavour flavour, const SRules& rules, const fs::path& dir,
                        std::vector<SOp> ops, const std::string& failure) {
  const std::string kindOf = failure.substr(0, failure.find(':'));
  for (size_t chunk = ops.size() / 2; chunk >= 1; chunk /= 2) {
    for (size_t start = 0; start + chunk <= ops.size();) {
      std::vector<SOp> fewer(ops.begin(), ops.begin() + static_cast<long>(start));
      fewer.insert(fewer.end(), ops.begin() + static_cast<long>(start + chunk), ops.end());
      const std::string failure = CLife(kind, flavour, rules, dir, fewer).Run().failure;
      if (!failure.empty() && failure.substr(0, failure.find(':')) == kindOf)
        ops = fewer;
      else
        start += chunk;
    }
    if (chunk == 1) break;
  }
  return ops;
}

struct SFigures {
  long lives = 0, calls = 0, failures = 0;
};

// The long run's start: a failure tells how long the run took to find it.
std::optional<std::chrono::steady_clock::time_point> s_LongStart;

// Lives the seed in one kind; a failure is reported with its shortest life.
void LiveSeed(uint32_t seed, const SKind& kind, EFlavour flavour, const SRules& rules, const fs::path& dir,
              SFigures& figures) {
  const std::vector<SOp> ops = DrawLife(seed, kind, flavour);
  const SLifeResult result = CLife(kind, flavour, rules, dir, ops).Run();
  ++figures.lives;
  figures.calls += result.callCount;
  if (result.failure.empty()) return;
  ++figures.failures;
  if (s_LongStart)
    std::printf("seed %u, %s (%s) failed after %.1f s\n", seed, kind.name,
                kFlavourNames[static_cast<int>(flavour)],
                std::chrono::duration<double>(std::chrono::steady_clock::now() - *s_LongStart).count());
  // TRK_LIFE_SHRINK=0 reports the life as drawn, without looking for its shortest.
  const char* shrink = std::getenv("TRK_LIFE_SHRINK");
  const std::vector<SOp> shortest =
      shrink && *shrink == '0' ? ops : Shrink(kind, flavour, rules, dir, ops, result.failure);
  const SLifeResult again = CLife(kind, flavour, rules, dir, shortest).Run();
  std::ostringstream report;
  report << kind.name << " (" << kFlavourNames[static_cast<int>(flavour)] << "), seed " << seed << ": "
         << result.failure.substr(0, 4000) << "\nShortest failing life (" << shortest.size() << " of "
         << ops.size() << " operations):\n";
  for (const std::string& call : again.calls) report << "  " << call << "\n";
  report << "It fails with: " << again.failure.substr(0, 4000);
  ADD_FAILURE() << report.str();
}

std::pair<uint32_t, uint32_t> SeedRange(uint32_t first, uint32_t count) {
  if (const char* text = std::getenv("TRK_LIFE_SEED"); text && *text) {
    first = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    count = 1;
    if (const char* colon = std::strchr(text, ':'))
      count = static_cast<uint32_t>(std::strtoul(colon + 1, nullptr, 10));
  }
  return {first, count};
}

// A fixed set of seeds per kind; each kind is a suite of its own, so that
// they run side by side.
void LiveFixedSeeds(int kindIndex, uint32_t count, uint32_t firstSeed = 1,
                    EFlavour flavour = EFlavour::kPlain) {
  const SKind& kind = kKinds[kindIndex];
  const fs::path dir = trktest::TempDir(std::string("life") + std::to_string(kindIndex) + "-" +
                                        std::to_string(static_cast<int>(flavour)));
  SFigures figures;
  const auto [first, seeds] = SeedRange(firstSeed, count);
  for (uint32_t seed = first; seed < first + seeds; ++seed)
    LiveSeed(seed, kind, flavour, Rules(), dir / "life", figures);
}

TEST(TrkLifeDatabaseAsItGoes, FixedSeedsHoldTheModel) {
  LiveFixedSeeds(0, 6);
  // Seeds the long run failed on: a later merge into a step let go of,
  // refused with 5 while a second program reads the file and made again.
  LiveFixedSeeds(0, 1, 31004);
  // A merge ending at a step let go of, then a step finalised past the room
  // the classes were prepared with: they hold the merged step still.
  LiveFixedSeeds(0, 1, 2900003);
}
TEST(TrkLifeDatabaseBySaves, FixedSeedsHoldTheModel) {
  LiveFixedSeeds(1, 6);
  // Seeds the long run failed on: a class added after a merge, in the room
  // the track was prepared with.
  LiveFixedSeeds(1, 1, 90165);
}
TEST(TrkLifeXmlLayout0, FixedSeedsHoldTheModel) { LiveFixedSeeds(2, 12); }
TEST(TrkLifeXmlLayout1, FixedSeedsHoldTheModel) { LiveFixedSeeds(3, 12); }
// The formats the library does not read, in three groups.
TEST(TrkLifeTextAndInfo, FixedSeedsHoldTheModel) {
  LiveFixedSeeds(4, 6);  // text table
  LiveFixedSeeds(8, 6);  // info report
  // Seeds the long run failed on: a header text set again to what it is.
  LiveFixedSeeds(4, 1, 50459);
}
TEST(TrkLifeCounts, FixedSeedsHoldTheModel) {
  LiveFixedSeeds(5, 6);         // text
  LiveFixedSeeds(6, 6);         // grd0
  LiveFixedSeeds(7, 6);         // grd0 per particle
  LiveFixedSeeds(7, 1, 50089);  // a join with a class holding no values
}
TEST(TrkLifeWholeDocuments, FixedSeedsHoldTheModel) {
  LiveFixedSeeds(9, 6);         // KML
  LiveFixedSeeds(10, 6);        // statistics
  LiveFixedSeeds(9, 1, 50038);  // a particle added after a save
  // A class prepared for fewer steps than the track takes once its count was raised.
  LiveFixedSeeds(9, 1, 20071);
  // A value set and changed past the room the class was prepared with: refused.
  LiveFixedSeeds(9, 1, 1801034);
  LiveFixedSeeds(10, 1, 1801034);
}

// Lives that cancel merges, leave refusals and remove in any order, in
// suites of their own that run beside the others.
// Seed 1 cancels merges that finish no step and some; seed 3 of the
// refusals leaves a save refused in write mode 2, then changes the latest
// finalised step.
TEST(TrkLifeCancels, FixedSeedsHoldTheModel) {
  for (uint32_t seed : {1, 3})
    for (int kind : {0, 1}) LiveFixedSeeds(kind, 1, seed, EFlavour::kCancels);
  // Seeds the long run failed on: a file merge after a cancelled merge kept
  // more steps than the track expected.
  LiveFixedSeeds(1, 1, 500121, EFlavour::kCancels);
  // Merges into steps the track let go of and the one it holds, cut short
  // and whole, each step changed after them: the statistics, the steps read
  // back and let go again, the window of held steps.
  LiveFixedSeeds(0, 1, 20001, EFlavour::kCancels);
  LiveFixedSeeds(0, 1, 21003, EFlavour::kCancels);
  LiveFixedSeeds(0, 1, 23006, EFlavour::kCancels);
  // A merge cancelled once it finished a step before the one the track held,
  // with a class added after that step: the held step stays held.
  LiveFixedSeeds(0, 1, 23010, EFlavour::kCancels);
  // A merge cancelled before it finished a step gives back the room it gave
  // the class: a step past the room prepared stays refused.
  LiveFixedSeeds(1, 1, 1801034, EFlavour::kCancels);
  // A merge cancelled once it finished a new step, then the finalise made
  // again: that of the step it finished, where a class added after the step
  // before took that step and let it go.
  LiveFixedSeeds(0, 1, 6390042, EFlavour::kCancels);
}
TEST(TrkLifeRefusalsLeft, FixedSeedsHoldTheModel) {
  for (uint32_t seed : {1, 3})
    for (int kind : {0, 1}) LiveFixedSeeds(kind, 1, seed, EFlavour::kRefusalsLeft);
  // Seeds the long run failed on: a class removed after a refused finalise,
  // the finalise made again while the file is held.
  LiveFixedSeeds(0, 1, 2329, EFlavour::kRefusalsLeft);
  // A step finalised past the room the class was prepared with, after a
  // merge: the class holds the step before it still.
  LiveFixedSeeds(0, 1, 24003, EFlavour::kRefusalsLeft);
}
TEST(TrkLifeRemovals, FixedSeedsHoldTheModel) {
  for (int kind : {0, 1, 2, 3, 4, 6, 7, 9}) LiveFixedSeeds(kind, 1, 1, EFlavour::kRemovals);
  // An XML file read with a gap in its class numbers takes a class of a number of its own.
  LiveFixedSeeds(2, 1, 20013, EFlavour::kRemovals);
  // Classes 1 and 3 removed before the file was written: a class added to the
  // track read takes the number after the count read, 3.
  LiveFixedSeeds(2, 1, 1805013, EFlavour::kRemovals);
  LiveFixedSeeds(3, 1, 1805013, EFlavour::kRemovals);
  // A value changed for a particle without a row at a written step that a
  // class without room for the later steps still holds: 0.
  LiveFixedSeeds(2, 1, 7307066, EFlavour::kRemovals);
  LiveFixedSeeds(3, 1, 7307066, EFlavour::kRemovals);
}

// Classes filled to either side of the ends of the database's blocks of
// rows. Seed 3 fails in both write modes where a step whose class ends with
// a full block of rows is not written; XML and the text table read and
// write such classes as well. Seed 1 of these, and seed 3 by saves, fill a
// step in reverse, which fails where a step's rows out of order are
// searched from the start.
TEST(TrkLifeBlocks, FixedSeedsHoldTheModel) {
  for (int kind : {0, 1}) LiveFixedSeeds(kind, 1, 3, EFlavour::kBlocks);
  for (int kind : {2, 4}) LiveFixedSeeds(kind, 1, 1, EFlavour::kBlocks);
}

// Runs of a thousand merges of one small part and more, and of as many
// saves of one changed step, in a suite of their own. Seed 5 written as it
// goes merges its part again, seed 1 by saves changes and saves a step: each
// fails where every write of a step adds to what the next one searches.
TEST(TrkLifeRuns, FixedSeedsHoldTheModel) {
  LiveFixedSeeds(0, 1, 5, EFlavour::kRuns);
  LiveFixedSeeds(1, 1, 1, EFlavour::kRuns);
}

// Runs joined from tens of parts per source and per domain into a database
// written as it goes, in a suite of their own. Seed 1 fails where a merge
// drops a row of its part, puts one at another step or under another
// particle, or counts again in the statistics a value it replaces; and where
// a step written again keeps its old rows beside the new ones, which only
// the count of the table's rows shows (a reader takes the later row). Seed 2
// fails where the file merge after the join drops rows.
TEST(TrkLifeJoins, FixedSeedsHoldTheModel) { LiveFixedSeeds(0, 2, 1, EFlavour::kJoins); }

// Long tracks read on demand, in a suite of their own.
// Seeds 1 and 3 written as it goes, 2 and 4 by saves: each of the mark's
// clears, the letting go and the read-back by the file's columns fails one.
TEST(TrkLifeOnDemand, FixedSeedsHoldTheModel) {
  for (uint32_t seed : {1, 3}) LiveFixedSeeds(0, 1, seed, EFlavour::kOnDemand);
  for (uint32_t seed : {2, 4}) LiveFixedSeeds(1, 1, seed, EFlavour::kOnDemand);
  // Seeds the long run failed on: a later merge cancelled once it finished a
  // step the track held, then the expected count raised without preparing
  // again: a step past the room the track was prepared with stays refused.
  LiveFixedSeeds(0, 1, 1059043, EFlavour::kOnDemand);
}

// The long run: TRK_LIFE_SECONDS of lives over every kind, from TRK_LIFE_SEED;
// TRK_LIFE_STOP=1 ends it at its first failure.
TEST(TrkLifeLong, LivesForTheGivenTime) {
  const char* seconds = std::getenv("TRK_LIFE_SECONDS");
  if (!seconds || !*seconds) GTEST_SKIP() << "set TRK_LIFE_SECONDS for the long run";
  const char* stop = std::getenv("TRK_LIFE_STOP");
  const bool stopAtFailure = stop && *stop == '1';
  s_LongStart = std::chrono::steady_clock::now();
  auto until = *s_LongStart + std::chrono::seconds(std::atol(seconds));
  const fs::path dir = trktest::TempDir("life-long");
  uint32_t seed = SeedRange(1000, 1).first;
  // TRK_LIFE_KINDS=<first>:<last> lives only those kinds (their places in the list).
  std::pair<size_t, size_t> kinds{0, std::size(kKinds) - 1};
  if (const char* text = std::getenv("TRK_LIFE_KINDS"); text && *text) {
    kinds.first = kinds.second = std::strtoul(text, nullptr, 10);
    if (const char* colon = std::strchr(text, ':')) kinds.second = std::strtoul(colon + 1, nullptr, 10);
  }
  // TRK_LIFE_FLAVOURS=<first>:<last> lives only those flavours (their places in the list).
  std::pair<int, int> flavours{0, static_cast<int>(std::size(kFlavourNames)) - 1};
  if (const char* text = std::getenv("TRK_LIFE_FLAVOURS"); text && *text) {
    flavours.first = flavours.second = std::atoi(text);
    if (const char* colon = std::strchr(text, ':')) flavours.second = std::atoi(colon + 1);
  }
  // Every flavour of life in each kind; cancels, refusals left and lives on demand in the database.
  std::map<std::string, SFigures> figures;
  while (std::chrono::steady_clock::now() < until) {
    for (size_t k = kinds.first; k <= kinds.second && k < std::size(kKinds); ++k)
      for (int f = flavours.first; f <= flavours.second && f < static_cast<int>(std::size(kFlavourNames));
           ++f) {
        const EFlavour flavour = static_cast<EFlavour>(f);
        if ((flavour == EFlavour::kCancels || flavour == EFlavour::kRefusalsLeft ||
             flavour == EFlavour::kOnDemand || flavour == EFlavour::kRuns || flavour == EFlavour::kJoins) &&
            !kKinds[k].database())
          continue;
        SFigures& kindFigures = figures[std::string(kKinds[k].name) + ", " + kFlavourNames[f]];
        LiveSeed(seed, kKinds[k], flavour, Rules(), dir / "life", kindFigures);
        if (stopAtFailure && kindFigures.failures > 0) until = std::chrono::steady_clock::now();
      }
    ++seed;
  }
  s_LongStart.reset();
  long lives = 0, calls = 0, failures = 0;
  for (const auto& [name, f] : figures) {
    std::printf("%s: %ld lives, %ld calls, %ld failed\n", name.c_str(), f.lives, f.calls, f.failures);
    lives += f.lives;
    calls += f.calls;
    failures += f.failures;
  }
  std::printf("all: %ld lives, %ld calls, %ld failed, seeds up to %u\n", lives, calls, failures, seed);
}

}  // namespace
