// Writes of the track database that the file refuses (a trigger that refuses
// a row, a full disk), and writers of one file at once, through the C
// interface: a call that answers 0 has written what it says, a refused call
// leaves nothing of itself in the file, and the writer goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TrackDBCApiUtil.h"
#include "platform/core/tests/SaveFailureSupport.h"
#include "trk/trkC/trkC.h"
#include "trk/trkFileDriverDB/FileDriverSQLite.h"

namespace {

namespace fs = std::filesystem;
using namespace trkdbtest;

constexpr int kSteps = 3;
// Enough rows that the rows of a step take pages of their own.
constexpr int kParticles = 150;

double Value(int cls, int particle, int step, int k) { return cls * 1e5 + particle * 10.0 + step + 0.25 * k; }

void Exec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Header and classes 1 and 2 of the variables x and y.
void WriteHeader(void* track) {
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C00001, "model"), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2025-05-01 00:00:00"), trkOK);
  double length = 3600.0;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
  int expected = kSteps;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
  for (int c = 1; c <= 2; ++c) {
    void* cls = nullptr;
    int number = 0;
    ASSERT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
    for (const char* code : {"x", "y"}) {
      void* variable = nullptr;
      int index = 0;
      ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
      ASSERT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code), trkOK);
    }
  }
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
}

// The values of step `step`, set on the track's current step.
void SetValues(void* track, int index, int step) {
  for (int c = 1; c <= 2; ++c)
    for (int p = 1; p <= kParticles; ++p) {
      int pid = 0;
      ASSERT_EQ(trkAddParticle(track, c, static_cast<unsigned>(p), 0, &pid), trkOK);
      const double values[] = {Value(c, p, step, 0), Value(c, p, step, 1)};
      ASSERT_EQ(trkSetParticleTimestepValues(track, c, pid, index, 0, values), trkOK);
    }
}

// What the stored track `trackNo` of the file holds: its engine, its class
// count and a letter per step listed: W every row of both classes with its
// values, 0 no row, p part of them. "duplicate rows" follows when the data
// tables hold more rows than the track reads.
std::string Stored(const std::string& file, int trackNo = 1) {
  void* driver = nullptr;
  void* track = nullptr;
  if (trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver) != trkOK)
    return "(no file)";
  std::string stored = "(no track)";
  if (trkOpenTrack(driver, trackNo, &track) == trkOK) {
    std::string engine(64, '.');
    void* text = engine.data();
    EXPECT_EQ(trkGetTrackDetail(track, 0x10C00001, static_cast<int>(engine.size()), &text), trkOK);
    int classes = 0, steps = 0;
    EXPECT_EQ(trkCountParticleClass(track, &classes), trkOK);
    EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
    stored = std::string(engine.c_str()) + ", " + std::to_string(classes) + " classes, steps ";
    std::vector<int> read(static_cast<size_t>(classes) + 1, 0);
    for (int t = 0; t < steps; ++t) {
      int whole = 0, rows = 0;
      for (int c = 1; c <= classes; ++c) {
        int count = 0;
        EXPECT_EQ(trkCountParticles(track, t, c, &count), trkOK);
        rows += count;
        read[static_cast<size_t>(c)] += count;
        for (int p = 1; p <= kParticles; ++p) {
          int pid = -1;
          EXPECT_EQ(trkGetPIDFromNumber(track, c, p, 0, &pid), trkOK);
          double values[2] = {};
          double* out = values;
          if (pid < 0 || trkGetParticleTimestepValues(track, c, pid, t, 0, &out) != trkOK) continue;
          if (values[0] == Value(c, p, t, 0) && values[1] == Value(c, p, t, 1)) ++whole;
        }
      }
      stored += whole == 2 * kParticles && rows == whole ? 'W' : rows == 0 ? '0' : 'p';
    }
    for (int c = 1; c <= classes; ++c) {
      const std::string table =
          "PARTICLE_TIMESTEP_DATA_T" + std::to_string(trackNo) + "_C" + std::to_string(c);
      if (Query(file, "SELECT COUNT(*) FROM " + table) > read[static_cast<size_t>(c)]) {
        stored += ", duplicate rows";
        break;
      }
    }
    trkRelaseTrack(&track);
  }
  trkReleaseFile(&driver);
  return stored;
}

// A refusal of the file: put in place before a call, taken away after it.
struct SRefusal {
  virtual ~SRefusal() = default;
};

// A trigger that refuses rows; dropped with the refusal.
struct STrigger : SRefusal {
  STrigger(const std::string& f, const std::string& table, const std::string& when) : file(f) {
    Exec(file, "CREATE TRIGGER refuse BEFORE INSERT ON " + table + " WHEN " + when +
                   " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  }
  ~STrigger() override { Exec(file, "DROP TRIGGER refuse"); }
  std::string file;
};

// A disk full at the file's size: no write takes the file beyond it.
struct SFullDisk : SRefusal {
  explicit SFullDisk(const std::string& file) : limit(static_cast<rlim_t>(fs::file_size(file))) {}
  FileSizeLimit limit;
};

using MakeRefusal = std::function<std::unique_ptr<SRefusal>(const std::string& file)>;

MakeRefusal Trigger(const std::string& table, const std::string& when) {
  return [=](const std::string& file) { return std::make_unique<STrigger>(file, table, when); };
}
std::unique_ptr<SRefusal> FullDisk(const std::string& file) { return std::make_unique<SFullDisk>(file); }

// The life of a writer of kSteps steps of both classes, in write mode 2 (as
// it goes) or 0 (at the save), on a new file. The refusal comes before the
// call named `at` (A0 the add of step 0, F1 the finalise of step 1, S the
// save); once a call is refused, a lifted refusal goes and the call is made
// again. Answers the calls as letters (A add, F finalise, S save, R release),
// upper case for 0 and lower case for any other answer.
std::string Life(const std::string& file, int writeMode, const MakeRefusal& refusal, const std::string& at,
                 bool lifted) {
  void* driver = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  EXPECT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
  int option = writeMode == 2 ? 1 : 0;
  EXPECT_EQ(trkSetFileOption(driver, 2, sizeof option, &option), trkOK);
  EXPECT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  WriteHeader(track);
  std::string answers;
  std::unique_ptr<SRefusal> refused;
  const auto call = [&](char letter, const std::string& name, const std::function<int()>& run) {
    if (name == at) refused = refusal(file);
    int rc = run();
    answers += static_cast<char>(rc == trkOK ? letter : letter - 'A' + 'a');
    if (rc != trkOK && refused && lifted) {
      refused.reset();
      rc = run();
      answers += static_cast<char>(rc == trkOK ? letter : letter - 'A' + 'a');
    }
    return rc;
  };
  for (int t = 0; t < kSteps; ++t) {
    int index = -1;
    if (call('A', "A" + std::to_string(t), [&] { return trkAddNextTimestep(track, &index); }) != trkOK)
      continue;
    SetValues(track, index, t);
    call('F', "F" + std::to_string(t), [&] { return trkFinaliseTimestep(track); });
  }
  call('S', "S", [&] { return trkSaveTrack(track); });
  call('R', "R", [&] { return trkRelaseTrack(&track); });
  refused.reset();
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
  return answers;
}

}  // namespace

// A call the file refuses answers 100 and takes back what it wrote (rows of
// the other class, the header and classes of a first step); the calls after
// it answer 0 only for what they write, and the file never holds part of a
// refused step nor a row twice. A refusal lifted after the refused call has
// the call made again, and the file is whole.
TEST(TrackDBCApiRefusedWrites, ARefusedCallLeavesNothingOfItselfAndTheWriterGoesOn) {
  const MakeRefusal classTwoAtStep1 = Trigger("PARTICLE_TIMESTEP_DATA_T1_C2", "NEW._TimestepID = 2");
  const MakeRefusal step0 = Trigger("TIMESTEPS", "NEW.TimestepNumber = 0");
  const MakeRefusal step1 = Trigger("TIMESTEPS", "NEW.TimestepNumber = 1");
  const struct {
    const char* what;
    int writeMode;
    MakeRefusal refusal;
    const char* at;
    bool lifted;
    const char* answers;
    const char* stored;
  } cases[] = {
      {"a row of class 2 refused at step 1's finalise", 2, classTwoAtStep1, "F1", false, "AFAfAFsr",
       "model, 2 classes, steps W0W"},
      {"a row of class 2 refused once at step 1's finalise", 2, classTwoAtStep1, "F1", true, "AFAfFAFSR",
       "model, 2 classes, steps WWW"},
      {"a full disk at step 1's finalise", 2, FullDisk, "F1", true, "AFAfFAFSR",
       "model, 2 classes, steps WWW"},
      {"the first step refused, with its header and classes", 2, step0, "A0", false, "aaaSR",
       "model, 2 classes, steps "},
      {"the first step refused once", 2, step0, "A0", true, "aAFAFAFSR", "model, 2 classes, steps WWW"},
      {"step 1 refused once at its add", 2, step1, "A1", true, "AFaAFAFSR", "model, 2 classes, steps WWW"},
      {"a full disk at the save", 0, FullDisk, "S", true, "AFAFAFsSR", "model, 2 classes, steps WWW"},
      {"step 1 refused once at the save", 0, step1, "S", true, "AFAFAFsSR", "model, 2 classes, steps WWW"},
  };
  const fs::path dir = TempDir();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", write mode " + std::to_string(c.writeMode));
    const std::string file = (dir / "run.track").string();
    fs::remove(file);
    EXPECT_EQ(Life(file, c.writeMode, c.refusal, c.at, c.lifted), c.answers);
    EXPECT_EQ(Stored(file), c.stored);
  }
}

// A step whose finalise the file refused, and that was not made again, is
// written by the end of the track written as it goes (the release of the
// track or the file, or the close of the file), as the finalise made again
// would: whole once the refusal is gone, and while the file still refuses
// it, the end answers 100 rather than 0. A busy file answers 5 and leaves the
// step to write when the end is made again.
TEST(TrackDBCApiRefusedWrites, TheEndWritesAStepWhoseFinaliseWasRefused) {
  const struct {
    const char* ending;
    bool lifted;
    int answer;
    const char* stored;
  } cases[] = {
      {"trkRelaseTrack", true, trkOK, "model, 2 classes, steps WWW"},
      {"trkRelaseTrack", false, trkUNDEFINED, "model, 2 classes, steps WW0"},
      {"trkCloseFile", true, trkOK, "model, 2 classes, steps WWW"},
      {"trkCloseFile", false, trkUNDEFINED, "model, 2 classes, steps WW0"},
      {"trkReleaseFile", true, trkOK, "model, 2 classes, steps WWW"},
  };
  const fs::path dir = TempDir();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ending) + (c.lifted ? ", the refusal lifted" : ", still refused"));
    const std::string file = (dir / "run.track").string();
    fs::remove(file);
    void* driver = nullptr;
    void* track = nullptr;
    int trackNo = 0;
    ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
    ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
    ASSERT_NO_FATAL_FAILURE(WriteHeader(track));
    std::unique_ptr<SRefusal> refused;
    for (int t = 0; t < kSteps; ++t) {
      int index = -1;
      ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
      ASSERT_NO_FATAL_FAILURE(SetValues(track, index, t));
      if (t == kSteps - 1) refused = Trigger("PARTICLE_TIMESTEP_DATA_T1_C2", "NEW._TimestepID = 3")(file);
      EXPECT_EQ(trkFinaliseTimestep(track), t == kSteps - 1 ? trkUNDEFINED : trkOK);
    }
    if (c.lifted) refused.reset();
    if (std::string(c.ending) == "trkRelaseTrack") {
      EXPECT_EQ(trkRelaseTrack(&track), c.answer);
    } else if (std::string(c.ending) == "trkCloseFile") {
      EXPECT_EQ(trkCloseFile(driver), c.answer);
      EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    } else {
      // A second program holds the file at first: answered 5, the file
      // stays as it was and the release made again writes the step.
      {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        auto* sqlite = dynamic_cast<CFileDriverSQLite*>(static_cast<TRK::IFileDriver*>(driver));
        ASSERT_NE(sqlite, nullptr);
        sqlite->SetBusyWait(0);
        EXPECT_EQ(trkReleaseFile(&driver), trkFILE_IN_USE);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
      }
      EXPECT_EQ(Stored(file), "model, 2 classes, steps WW0");
      EXPECT_EQ(trkReleaseFile(&driver), c.answer);
      driver = nullptr;
      EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    }
    refused.reset();
    if (driver) {
      EXPECT_EQ(trkReleaseFile(&driver), trkOK);
    }
    EXPECT_EQ(Stored(file), c.stored);
  }
}

namespace {

// Writes steps first to last - 1 of both classes to the track, each
// finalised (the header before step 0), and then saves it when asked.
void WriteSteps(void* track, int first = 0, int last = kSteps, bool save = true) {
  if (first == 0) {
    ASSERT_NO_FATAL_FAILURE(WriteHeader(track));
  }
  for (int t = first; t < last; ++t) {
    int index = -1;
    ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
    ASSERT_NO_FATAL_FAILURE(SetValues(track, index, t));
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  if (save) {
    ASSERT_EQ(trkSaveTrack(track), trkOK);
  }
}

// A new file holding one track of WriteSteps.
void WriteFile(const std::string& file) {
  void* driver = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  ASSERT_NO_FATAL_FAILURE(WriteSteps(track));
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&driver), trkOK);
}

// Value k of particle 1 of class 1 at the step, in the stored track.
double StoredValue(const std::string& file, int trackNo, int step, int k) {
  void* driver = nullptr;
  void* track = nullptr;
  double values[2] = {-1.0, -1.0};
  double* out = values;
  EXPECT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver), trkOK);
  EXPECT_EQ(trkOpenTrack(driver, trackNo, &track), trkOK);
  int pid = -1;
  EXPECT_EQ(trkGetPIDFromNumber(track, 1, 1, 0, &pid), trkOK);
  EXPECT_EQ(trkGetParticleTimestepValues(track, 1, pid, step, 0, &out), trkOK);
  trkRelaseTrack(&track);
  trkReleaseFile(&driver);
  return values[k];
}

// Another program: a child process, started before this one opens the file,
// that writes it each time it is asked and tells what its write answered.
class CAnotherProgram {
 public:
  explicit CAnotherProgram(const std::function<int()>& write) {
    if (pipe(m_ask) != 0 || pipe(m_answer) != 0) return;
    m_child = fork();
    if (m_child != 0) {
      close(m_ask[0]);
      close(m_answer[1]);
      return;
    }
    close(m_ask[1]);
    close(m_answer[0]);
    char byte = 0;
    while (read(m_ask[0], &byte, 1) == 1) {
      const unsigned char rc = static_cast<unsigned char>(write());
      if (::write(m_answer[1], &rc, 1) != 1) break;
    }
    _exit(0);
  }
  ~CAnotherProgram() {
    close(m_ask[1]);
    close(m_answer[0]);
    if (m_child > 0) waitpid(m_child, nullptr, 0);
  }
  CAnotherProgram(const CAnotherProgram&) = delete;
  CAnotherProgram& operator=(const CAnotherProgram&) = delete;

  // What the write answered, -1 when the program gave no answer.
  int Write() {
    const char byte = 1;
    unsigned char rc = 0;
    if (write(m_ask[1], &byte, 1) != 1 || read(m_answer[0], &rc, 1) != 1) return -1;
    return rc;
  }

 private:
  int m_ask[2] = {-1, -1}, m_answer[2] = {-1, -1};
  pid_t m_child = -1;
};

// Opens the file for reading and adds a track to it; the handles through
// the arguments.
int OpenAndAddTrack(const std::string& file, void*& driver, void*& track) {
  int trackNo = 0;
  const int opened = trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver);
  return opened != trkOK ? opened : trkAddTrack(driver, &track, &trackNo);
}

}  // namespace

// A track added to a file opened for reading is released as a track of a
// file created: the release writes what changed since its steps were written
// (the header, and a value of a step written as it went), with or without a
// save, and leaves the file's own track as it was.
TEST(TrackDBCApiRefusedWrites, ATrackAddedToAFileOpenedForReadingIsReleasedAsOneOfACreatedFile) {
  const struct {
    const char* what;
    bool openedForReading;
    int writeMode;
    bool saved;
  } cases[] = {
      {"created, write mode 2", false, 2, false},
      {"opened for reading, write mode 2", true, 2, false},
      {"opened for reading, write mode 2, saved", true, 2, true},
      {"opened for reading, write mode 0, saved", true, 0, true},
      {"created, write mode 0, saved", false, 0, true},
  };
  const fs::path dir = TempDir();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = (dir / "released.track").string();
    fs::remove(file);
    void* driver = nullptr;
    void* track = nullptr;
    int trackNo = 0;
    if (c.openedForReading) {
      ASSERT_NO_FATAL_FAILURE(WriteFile(file));
      ASSERT_EQ(OpenAndAddTrack(file, driver, track), trkOK);
      trackNo = 2;
    } else {
      ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
      ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
    }
    int option = c.writeMode == 2 ? 1 : 0;
    ASSERT_EQ(trkSetFileOption(driver, 2, sizeof option, &option), trkOK);
    ASSERT_NO_FATAL_FAILURE(WriteSteps(track));
    if (!c.saved && c.writeMode == 2) {
      // Steps written as they went, changed without a save since.
      ASSERT_EQ(trkModifyParticleTimestepValue(track, 1, 1, kSteps - 1, 1, 555.0), trkOK);
    }
    ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C00001, "changed"), trkOK);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&driver), trkOK);
    const std::string stored = Stored(file, trackNo);
    EXPECT_EQ(stored.substr(0, stored.find(',')), "changed");
    if (!c.saved) {
      EXPECT_EQ(StoredValue(file, trackNo, kSteps - 1, 1), 555.0);
    }
    if (c.openedForReading) {
      EXPECT_EQ(Stored(file, 1), "model, 2 classes, steps WWW");
    }
  }
}

// The bytes of a file.
std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// While one program writes a file (created, or opened for reading with a
// track added; as it goes or by saves), another is refused each way of
// writing it, as a second create is: a create, a track added to the file
// opened for reading, a track deleted from it, a file merge into it, a copy
// over it and the merge's finalisation. The refused call changes no byte of
// the file and the writer goes on to a whole track. Once the first has
// released the file, the second writes it.
TEST(TrackDBCApiRefusedWrites, ASecondProgramWritingAFileIsRefused) {
  const fs::path dir = TempDir();
  const std::string file = (dir / "held.track").string();
  const std::string part = (dir / "part.track").string();
  const struct {
    const char* what;
    std::function<int()> write;
  } seconds[] = {
      {"creates it",
       [&] {
         void* driver = nullptr;
         const int rc = trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver);
         if (driver) trkReleaseFile(&driver);
         return rc;
       }},
      {"adds a track to it opened for reading",
       [&] {
         void* driver = nullptr;
         void* track = nullptr;
         const int rc = OpenAndAddTrack(file, driver, track);
         if (track) trkRelaseTrack(&track);
         if (driver) trkReleaseFile(&driver);
         return rc;
       }},
      {"deletes its first track opened for reading",
       [&] {
         void* driver = nullptr;
         int rc = trkOpenFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 1, 0, &driver);
         if (rc == trkOK) rc = trkDeleteTrack(driver, 1);
         if (driver) trkReleaseFile(&driver);
         return rc;
       }},
      {"merges a file into it",
       [&] { return trkMergeFiles(file.c_str(), 0, part.c_str(), 0, kDatabase, 1); }},
      {"copies a file over it",
       [&] { return trkMergeFiles(file.c_str(), 0, part.c_str(), 0, kDatabase, 2); }},
      {"finalises a merge into it", [&] { return trkFinaliseMergeFiles(file.c_str(), 0, kDatabase, 0, 0); }},
  };
  for (const int writeMode : {2, 0}) {
    for (const bool created : {true, false}) {
      for (const auto& second : seconds) {
        SCOPED_TRACE(std::string(created ? "a file created" : "a file opened for reading with a track added") +
                     ", write mode " + std::to_string(writeMode) + ", the second program " + second.what);
        fs::remove(file);
        ASSERT_NO_FATAL_FAILURE(WriteFile(file));
        fs::copy_file(file, part, fs::copy_options::overwrite_existing);
        CAnotherProgram other(second.write);
        void* driver = nullptr;
        void* track = nullptr;
        int trackNo = 0;
        if (created) {
          ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
          ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
        } else {
          ASSERT_EQ(OpenAndAddTrack(file, driver, track), trkOK);
          trackNo = 2;
        }
        int option = writeMode == 2 ? 1 : 0;
        ASSERT_EQ(trkSetFileOption(driver, 2, sizeof option, &option), trkOK);
        // The second program comes while the writer is between its steps.
        ASSERT_NO_FATAL_FAILURE(WriteSteps(track, 0, kSteps - 1, writeMode == 0));
        const std::string before = Bytes(file);
        EXPECT_EQ(other.Write(), trkUNDEFINED);
        EXPECT_TRUE(Bytes(file) == before) << "the refused call changed the file";
        ASSERT_NO_FATAL_FAILURE(WriteSteps(track, kSteps - 1, kSteps));
        EXPECT_EQ(trkRelaseTrack(&track), trkOK);
        EXPECT_EQ(trkReleaseFile(&driver), trkOK);
        EXPECT_EQ(Stored(file, trackNo), "model, 2 classes, steps WWW");
        if (!created) {
          EXPECT_EQ(Stored(file, 1), "model, 2 classes, steps WWW");
        }
        // A create empties the file: the second one takes the track again.
        ASSERT_NO_FATAL_FAILURE(WriteFile(file));
        EXPECT_EQ(other.Write(), trkOK);
      }
    }
  }
}

// A save by write mode 0 that finds the file held by a reader past the wait
// answers 5, "file already in use", as every call that finds the file busy
// does, and changes nothing; once the reader is done, the save goes in whole.
TEST(TrackDBCApiRefusedWrites, ASaveFindingTheFileBusyPastTheWaitIsToldTheFileIsInUse) {
  const std::string file = (TempDir() / "busy.track").string();
  void* driver = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), kDatabase, 0, &driver), trkOK);
  int option = 0;
  ASSERT_EQ(trkSetFileOption(driver, 2, sizeof option, &option), trkOK);
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  ASSERT_NO_FATAL_FAILURE(WriteSteps(track, 0, kSteps, false));
  const std::string before = Bytes(file);
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    // A read under way, holding the file until it is killed.
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const char byte = 1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM TRACK", -1, &stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(stmt) != SQLITE_ROW || write(held[1], &byte, 1) != 1)
      _exit(1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(held[0], &byte, 1), 1);
  EXPECT_EQ(trkSaveTrack(track), trkFILE_IN_USE);
  kill(reader, SIGKILL);
  waitpid(reader, nullptr, 0);
  close(held[0]);
  close(held[1]);
  EXPECT_TRUE(Bytes(file) == before) << "the refused save changed the file";
  EXPECT_EQ(trkSaveTrack(track), trkOK);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
  EXPECT_EQ(Stored(file), "model, 2 classes, steps WWW");
}
