// A stored track exported the way the guide shows (a new file of the format,
// a track added to it, the stored track merged in, saved) gives the same file
// as the same track written directly into that format: every class at every
// time step, whichever format the file has.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"
#include "trkCRunUtil.h"
#include "trkCTestUtil.h"
#include "trkCTrackFiles.h"

namespace {

namespace fs = std::filesystem;

using namespace trktest;
constexpr int kSteps = 5;
constexpr int kParticles = 3;

// Classes of different variables whose particles start at different time steps:
// particle p of a class is released at the class's first step + p.
struct SClassSpec {
  const char* name;
  std::vector<const char*> codes;
  int firstStep;
};
const SClassSpec kClasses[] = {
    {"Drifters", {"x", "y", "Speed"}, 0},
    {"Oil", {"x", "y"}, 1},
    {"Sediment", {"x", "y", "z", "Mass"}, 2},
};

// Which classes, particles and time steps of the whole a track holds: a part
// of a run computed per source, per domain or per period.
struct SPart {
  unsigned classes = ~0u;    // bit c: class c
  unsigned particles = ~0u;  // bit p: particle p of every class
  int firstStep = 0;
  int endStep = kSteps;
  int expected = kSteps;  // the expected timestep count the track states
  bool describe = true;   // false: the classes keep their default descriptions
  const char* description = nullptr;  // every class's, instead of its name + " particles"
};

void WriteSteps(void* track, size_t classCount, const SPart& part, const std::vector<int>& numbers);

// Fills a track just added to a file with the first classCount classes (those
// of the part) and writes it time step by time step, as a model program does.
void WriteTrack(void* track, size_t classCount, const SPart& part = SPart()) {
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C00001, "merge test"), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10C0000A, "LONG/LAT"), trkOK);
  ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2024-03-01 00:00:00"), trkOK);
  double length = 900.0;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
  int expected = part.expected;
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
  std::vector<int> numbers(classCount);
  for (size_t c = 0; c < classCount; ++c) {
    if (!(part.classes >> c & 1u)) continue;
    void* cls = nullptr;
    int number = 0;
    ASSERT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
    numbers[c] = number;
    const std::string name = kClasses[c].name;
    ASSERT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, static_cast<int>(name.size()), name.c_str()), trkOK);
    // Named, not numbered by its position: a part holds some of the classes.
    const std::string description = part.description ? part.description : name + " particles";
    if (part.describe) {
      ASSERT_EQ(trkSetParticleClassDetail(cls, 0x08C00002, static_cast<int>(description.size()),
                                          description.c_str()),
                trkOK);
    }
    for (const char* code : kClasses[c].codes) {
      void* variable = nullptr;
      int index = 0;
      ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
      ASSERT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code), trkOK);
      ASSERT_EQ(SetText(variable, trkSetClassVariableDetail, 0x04C0000E, std::string(code) + " of " + name),
                trkOK);
    }
  }
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  WriteSteps(track, classCount, part, numbers);
}

// Writes the part's steps into a track whose classes (those of the part) have
// the numbers given, as a model program does.
void WriteSteps(void* track, size_t classCount, const SPart& part, const std::vector<int>& numbers) {
  for (int t = part.firstStep; t < part.endStep; ++t) {
    char time[32];
    std::snprintf(time, sizeof time, "2024-03-01 %02d:%02d:00", t / 4, 15 * (t % 4));
    int index = -1;
    ASSERT_EQ(trkAddTimestep(track, time, t, &index), trkOK);
    for (size_t c = 0; c < classCount; ++c)
      for (int p = 0; p < kParticles; ++p) {
        if (!(part.classes >> c & 1u) || !(part.particles >> p & 1u)) continue;
        if (t < kClasses[c].firstStep + p) continue;
        int pid = 0;
        ASSERT_EQ(trkAddParticle(track, numbers[c], static_cast<unsigned>(p + 1), 0, &pid), trkOK);
        std::vector<double> values;
        values.push_back(9.0 + 0.01 * static_cast<double>(c) + 0.002 * t + 0.0005 * p);
        values.push_back(55.0 - 0.01 * static_cast<double>(c) + 0.001 * t);
        for (size_t k = 2; k < kClasses[c].codes.size(); ++k)
          values.push_back(100.0 * static_cast<double>(c) + 10.0 * p + t + 0.25 * static_cast<double>(k));
        ASSERT_EQ(trkSetParticleTimestepValues(track, numbers[c], pid, index, 0, values.data()), trkOK);
      }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
}

// Writes the part of the track of classCount classes into a new file of the
// format (a database unless told).
void WriteDatabase(const std::string& name, size_t classCount, const SPart& part, int format = kDatabase) {
  void* file = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), format, 0, &file), trkOK);
  ASSERT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
  WriteTrack(track, classCount, part);
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
}


class trkCMergeExport : public testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    dir = trktest::TempDir("merge_export_" + std::to_string(GetParam()));
    database = (dir / "source.track").string();
    WriteDatabase(database, GetParam(), SPart());
  }

  template <typename Fill>
  std::map<std::string, std::string> Write(const SFormat& format, Fill fill) {
    return WriteFormat(dir, format, fill);
  }

  // The guide's export: the stored track merged into a new file of the format.
  std::map<std::string, std::string> Export(const SFormat& format, trkProgressCallback callback = nullptr) {
    void* source = nullptr;
    void* sourceTrack = nullptr;
    EXPECT_EQ(trkOpenFile(database.c_str(), static_cast<int>(database.size()), kDatabase, 1, 0, &source),
              trkOK);
    EXPECT_EQ(trkOpenTrack(source, 1, &sourceTrack), trkOK);
    auto files = Write(format, [&sourceTrack, callback](void* track) {
      EXPECT_EQ(trkMergeTracks(&track, &sourceTrack, callback), trkOK);
    });
    EXPECT_EQ(trkRelaseTrack(&sourceTrack), trkOK);
    EXPECT_EQ(trkReleaseFile(&source), trkOK);
    return files;
  }

  fs::path dir;
  std::string database;
};

TEST_P(trkCMergeExport, MergedFileEqualsTheTrackWrittenDirectly) {
  const size_t classCount = GetParam();
  for (const SFormat& format : kFormats) {
    SCOPED_TRACE(format.name);
    const auto expected = Write(format, [classCount](void* track) { WriteTrack(track, classCount); });
    const auto files = Export(format);
    ASSERT_EQ(files.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      SCOPED_TRACE(name);
      ASSERT_EQ(files.count(name), 1u);
      EXPECT_EQ(files.at(name), bytes);
    }
    if (format.readable) {
      // The direct write reads back with every class and every value row.
      const std::string& track = expected.at("track");
      size_t rows = 0;
      for (size_t c = 0; c < classCount; ++c) {
        EXPECT_NE(track.find(std::string(kClasses[c].name) + ", "), std::string::npos);
        for (int p = 0; p < kParticles; ++p)
          rows += static_cast<size_t>(std::max(kSteps - kClasses[c].firstStep - p, 0));
      }
      size_t found = 0;
      for (size_t at = track.find("  step "); at != std::string::npos; at = track.find("  step ", at + 1))
        ++found;
      EXPECT_EQ(found, rows);
    }
  }
}

std::vector<int> g_reports;
void Record(int permille, bool*, bool*) { g_reports.push_back(permille); }

// One report per class and time step, rising to 1000 exactly (3 classes of 5
// time steps sum to just below it).
TEST_P(trkCMergeExport, ProgressReportsEachClassAtEachStepUpTo1000) {
  g_reports.clear();
  const SFormat textTable = {10, "text table", "txt", true, false};
  Export(textTable, &Record);
  ASSERT_EQ(g_reports.size(), 1 + GetParam() * kSteps);
  EXPECT_EQ(g_reports.front(), -1);
  for (size_t k = 2; k < g_reports.size(); ++k) EXPECT_GT(g_reports[k], g_reports[k - 1]);
  EXPECT_EQ(g_reports.back(), 1000);
}

INSTANTIATE_TEST_SUITE_P(Classes, trkCMergeExport, testing::Values(size_t{2}, size_t{3}),
                         [](const testing::TestParamInfo<size_t>& info) {
                           return std::to_string(info.param);
                         });

// A run computed in parts, merged one part after the other into a file of
// each format: the file holds the whole run, as the whole written directly,
// or, where the format has already written what the later part would write
// again, the later merge is refused before anything is written.
struct SSplit {
  const char* name;
  SPart first;
  SPart second;
};
const SSplit kSplits[] = {
    {"per source", SPart{0b001u}, SPart{0b110u}},
    {"per domain", SPart{~0u, 0b011u}, SPart{~0u, 0b100u}},
    {"per period", SPart{~0u, ~0u, 0, 3}, SPart{~0u, ~0u, 3, kSteps}},
};

// Whether the second merge is taken, per format (in the order of kFormats)
// and split: formats that write as they go cannot add a class to the classes
// they have written, write a time step twice, or go past the time steps their
// written header states.
const bool kJoined[][3] = {
    {false, false, false},  // XML
    {true, true, true},     // database
    {true, true, true},     // KML (written at save)
    {false, false, false},  // text table
    {false, false, false},  // counts
    {false, false, false},  // grd0 counts
    {false, true, false},   // info report (classes and expected end in its header, totals at close)
    {false, false, false},  // grd0 per particle
    {true, true, true},     // statistics (written at save)
};

class trkCMergeParts : public testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    dir = trktest::TempDir("merge_parts_" + std::to_string(GetParam()));
    first = (dir / "first.track").string();
    second = (dir / "second.track").string();
    const SSplit& split = kSplits[GetParam()];
    WriteDatabase(first, 3, split.first);
    WriteDatabase(second, 3, split.second);
  }

  fs::path dir;
  std::string first;
  std::string second;
};

TEST_P(trkCMergeParts, LaterMergeJoinsThePartsOrIsRefusedWithTheFileUnchanged) {
  for (size_t f = 0; f < std::size(kFormats); ++f) {
    const SFormat& format = kFormats[f];
    SCOPED_TRACE(format.name);
    const bool joined = kJoined[f][GetParam()];
    const auto files = WriteFormat(dir, format, [&](void* track) {
      ASSERT_EQ(MergeStored(track, first), trkOK);
      if (joined) {
        EXPECT_EQ(MergeStored(track, second), trkOK);
        return;
      }
      const auto before = Files(dir / "out");
      std::string message;
      EXPECT_EQ(MergeStored(track, second, nullptr, &message), trkUNDEFINED);
      EXPECT_NE(message.find("can not merge"), std::string::npos) << message;
      EXPECT_NE(message.find("written"), std::string::npos) << message;
      EXPECT_EQ(MergeStored(track, second), trkUNDEFINED);
      EXPECT_EQ(Files(dir / "out"), before);
    });
    // Refused, the file is what the first part alone gives.
    const auto expected =
        joined ? WriteFormat(dir, format, [](void* track) { WriteTrack(track, 3); })
               : WriteFormat(dir, format, [&](void* track) { EXPECT_EQ(MergeStored(track, first), trkOK); });
    EXPECT_EQ(files, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Splits, trkCMergeParts, testing::Values(size_t{0}, size_t{1}, size_t{2}),
                         [](const testing::TestParamInfo<size_t>& info) {
                           std::string name = kSplits[info.param].name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// A part that brings time steps before the latest one the target holds is
// refused in every format, before anything is written: files list their
// steps in time order.
TEST(trkCMergeOrder, EarlierPeriodAfterALaterOneIsRefused) {
  const fs::path dir = trktest::TempDir("merge_order");
  const std::string early = (dir / "early.track").string();
  const std::string late = (dir / "late.track").string();
  WriteDatabase(early, 3, SPart{~0u, ~0u, 0, 3});
  WriteDatabase(late, 3, SPart{~0u, ~0u, 3, kSteps});
  const SFormat& database = kFormats[1];
  WriteFormat(dir, database, [&](void* track) {
    ASSERT_EQ(MergeStored(track, late), trkOK);
    std::string message;
    EXPECT_EQ(MergeStored(track, early, nullptr, &message), trkUNDEFINED);
    EXPECT_NE(message.find("before the latest timestep"), std::string::npos) << message;
  });
}

// A merge cancelled part way leaves the target with every time step up to
// the one it reached finalised and written; the merge reports after each
// class at each step, so a cancel in the middle of a step leaves that step out.

TEST(trkCMergeCancel, TargetHoldsEveryStepUpToTheOneReached) {
  const fs::path dir = trktest::TempDir("merge_cancel");
  const std::string database = (dir / "whole.track").string();
  WriteDatabase(database, 3, SPart());
  struct {
    int cancelAt;  // report (3 per step: one per class)
    int steps;     // steps the target holds
  } const cases[] = {{3, 1}, {9, 3}, {10, 3}, {14, 4}};
  for (const SFormat& format : {kFormats[0], kFormats[3], kFormats[5]}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(format.name) + " cancelled at report " + std::to_string(c.cancelAt));
      g_cancelAt = c.cancelAt;
      g_report = 0;
      // Not saved: a save would write the steps the merge did not reach.
      const auto files = WriteFormat(
          dir, format, [&](void* track) { EXPECT_EQ(MergeStored(track, database, &CancelAt), trkUNDEFINED); },
          false);
      const auto expected = WriteFormat(dir, format, [&](void* track) {
        WriteTrack(track, 3, SPart{~0u, ~0u, 0, c.steps});
      });
      EXPECT_EQ(files, expected);
    }
  }
}

// A first merge cut short into a format that writes as it goes leaves the
// header it wrote before the part's first step: the part's start and
// expected steps (its whole span), as a model's file that stops early does,
// with the rows of the steps finished. The track keeps expecting the part's
// steps (the XML reader refuses a step past those its header states), so
// the model's next steps fill them, and the file ends as the whole written
// directly: the XML reads it back, the others byte for byte.
TEST(trkCMergeCancel, AFirstMergeCutShortKeepsThePartsSpanForTheModelsNextSteps) {
  const fs::path dir = trktest::TempDir("merge_cut_span");
  const std::string database = (dir / "whole.track").string();
  WriteDatabase(database, 3, SPart());
  const SFormat compactXml{1, "XML, compact layout", "xml", false, true};
  const std::vector<int> numbers = {1, 2, 3};
  for (const SFormat& format : {kFormats[0], compactXml, kFormats[3], kFormats[4], kFormats[6]})
    for (const bool goesOn : {false, true}) {
      SCOPED_TRACE(std::string(format.name) + (goesOn ? ", the model goes on" : ", cut short"));
      g_cancelAt = 6;  // after the second step's last class
      g_report = 0;
      const auto files = WriteFormat(
          dir, format,
          [&](void* track) {
            EXPECT_EQ(MergeStored(track, database, &CancelAt), trkUNDEFINED);
            int count = 0;
            EXPECT_EQ(trkCountTimesteps(track, &count), trkOK);
            EXPECT_EQ(count, 2);
            if (goesOn) WriteSteps(track, 3, SPart{~0u, ~0u, 2, kSteps}, numbers);
          },
          false);
      if (format.readable) {
        const std::string bytes = ReadBytes(dir / "out" / (std::string("out.") + format.extension));
        EXPECT_NE(bytes.find("<ExpectedEndTime>2024-03-01 01:00:00</ExpectedEndTime>"), std::string::npos)
            << bytes.substr(0, 600);
      }
      const auto expected = WriteFormat(dir, format, [&](void* track) {
        WriteTrack(track, 3, SPart{~0u, ~0u, 0, goesOn ? kSteps : 2});
      });
      EXPECT_EQ(files, expected);
    }
}

// The timestep count reads the timesteps the track holds whatever expected
// count was set, in every format: 3 timesteps added and finalised read 3.
TEST(trkCMergeCancel, TheTimestepCountIsTheTimestepsHeldWhateverTheExpectedCount) {
  const fs::path dir = trktest::TempDir("step_count");
  for (const SFormat& format : kFormats)
    for (const int expected : {3, 10, 40}) {
      SCOPED_TRACE(std::string(format.name) + ", expected " + std::to_string(expected));
      WriteFormat(dir, format, [&](void* track) {
        WriteTrack(track, 3, SPart{~0u, ~0u, 0, 3, expected});
        int count = -1;
        void* out = &count;
        EXPECT_EQ(trkGetTrackDetail(track, 0x10200007, 0, &out), trkOK);
        EXPECT_EQ(count, 3);
      });
    }
}

// A first merge cut short after the part's first step (the part's steps 3
// to 5, cancelled at its first report), in every format: the timestep count
// reads the step the track holds, and the expected end time the last step it
// takes: the part's last where the format wrote its header for the part's
// steps, else the step it holds. Once the model's next steps are added, the
// count reads them too.
TEST(trkCMergeCancel, AFirstMergeCutShortCountsTheStepsHeldAndStatesTheEndItTakes) {
  const fs::path dir = trktest::TempDir("merge_cut_count");
  const std::string database = (dir / "part.track").string();
  WriteDatabase(database, 1, SPart{~0u, ~0u, 3, 6, 6});
  for (const SFormat& format : kFormats) {
    SCOPED_TRACE(format.name);
    const bool takesThePartsSteps = !(format.id == 2 || format.id == 3 || format.id == 15);
    WriteFormat(
        dir, format,
        [&](void* track) {
          g_cancelAt = 1;
          g_report = 0;
          EXPECT_EQ(MergeStored(track, database, &CancelAt), trkUNDEFINED);
          int held = 0, stated = -1;
          void* out = &stated;
          EXPECT_EQ(trkCountTimesteps(track, &held), trkOK);
          EXPECT_EQ(held, 1);
          EXPECT_EQ(trkGetTrackDetail(track, 0x10200007, 0, &out), trkOK);
          EXPECT_EQ(stated, 1);
          TextBuffer end;
          void* endText = end.ptr();
          EXPECT_EQ(trkGetTrackDetail(track, 0x10040009, end.length(), &endText), trkOK);
          EXPECT_EQ(end.value(), takesThePartsSteps ? "2024-03-01 01:15:00" : "2024-03-01 00:45:00");
          int taken = held;
          for (const char* time : {"2024-03-01 01:00:00", "2024-03-01 01:15:00", "2024-03-01 01:30:00"}) {
            int index = -1;
            if (trkAddTimestep(track, time, 0, &index) != trkOK) break;
            ++taken;
            EXPECT_EQ(trkFinaliseTimestep(track), trkOK);
          }
          EXPECT_EQ(taken, takesThePartsSteps ? 3 : 1);
          EXPECT_EQ(trkGetTrackDetail(track, 0x10200007, 0, &out), trkOK);
          EXPECT_EQ(stated, taken);
        },
        false);
  }
}

const char kTrackRow[] = "SELECT TimestepLen, Timesteps, StartTime, ExpectedEndTime FROM TRACK";

// Merges the parts one after the other into a new database and saves it; a
// part named .xml is an XML file, any other a database.
void JoinDatabase(const std::string& joined, const std::vector<std::string>& parts) {
  void* file = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkCreateFile(joined.c_str(), static_cast<int>(joined.size()), kDatabase, 0, &file), trkOK);
  ASSERT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
  for (const std::string& part : parts)
    EXPECT_EQ(MergeStored(track, part, nullptr, nullptr, part.ends_with(".xml") ? 0 : kDatabase), trkOK)
        << part;
  EXPECT_EQ(trkSaveTrack(track), trkOK);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&file), trkOK);
}

// A database joined from parts states in its TRACK row the time steps it
// holds, as the whole written directly does: an outside reader of the file
// (sqlite3, a peer) reads the track from that row.
TEST_P(trkCMergeParts, JoinedDatabaseRowStatesEveryStep) {
  const std::string joined = (dir / "joined.track").string();
  const std::string whole = (dir / "whole.track").string();
  WriteDatabase(whole, 3, SPart());
  JoinDatabase(joined, {first, second});
  EXPECT_EQ(QueryRow(whole, kTrackRow), "900.0|5|2024-03-01 00:00:00|2024-03-01 01:00:00");
  EXPECT_EQ(QueryRow(joined, kTrackRow), QueryRow(whole, kTrackRow));
}

// A step of WriteOneValueDatabase: its time, the value given with it, and particle 1's value.
struct SOneValueStep {
  std::string time;
  int stepValue;
  double value;
};

// Writes `name` through the C interface as the guide shows: a database of one
// track (no start time, count or length set) with one class of one variable,
// and particle 1 at each of the steps in turn; afterStep(n) runs once step n
// is committed.
void WriteOneValueDatabase(const std::string& name, const std::vector<SOneValueStep>& steps,
                           const std::function<void(size_t)>& afterStep = {},
                           const std::function<void(void*)>& header = {}) {
  void* file = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), kDatabase, 0, &file), trkOK);
  ASSERT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
  if (header) header(track);
  void* cls = nullptr;
  int classNo = 0;
  ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
  void* variable = nullptr;
  int index = 0;
  ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (size_t n = 0; n < steps.size(); ++n) {
    ASSERT_EQ(trkAddTimestep(track, steps[n].time.c_str(), steps[n].stepValue, &index), trkOK);
    int pid = 0;
    ASSERT_EQ(trkAddParticle(track, classNo, 1, 0, &pid), trkOK);
    ASSERT_EQ(trkSetParticleTimestepValues(track, classNo, pid, index, 0, &steps[n].value), trkOK);
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
    if (afterStep) afterStep(n);
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&file), trkOK);
}

// A database written as the guide shows (no start time, count or length
// set) states the time steps it holds: the first, their number, their
// spacing and the last; not the zero date.
TEST(trkCTrackRow, TrackWrittenWithoutAStartTimeStatesItsSteps) {
  const fs::path dir = trktest::TempDir("track_row");
  const std::string name = (dir / "guide.track").string();
  std::vector<SOneValueStep> steps;
  for (int t = 0; t < 6; ++t) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-06-01 %02d:00:00", t);
    steps.push_back({time, t, double(t)});
  }
  ASSERT_NO_FATAL_FAILURE(WriteOneValueDatabase(name, steps, [&](size_t step) {
    // Each step committed leaves a row that covers it.
    if (step == 2) {
      EXPECT_EQ(QueryRow(name, kTrackRow), "3600.0|3|2026-06-01 00:00:00|2026-06-01 02:00:00");
    }
  }));
  EXPECT_EQ(QueryRow(name, kTrackRow), "3600.0|6|2026-06-01 00:00:00|2026-06-01 05:00:00");
}

// A track whose header states an end before the steps written (times given
// past it) states the latest step as the end of its TRACK row.
TEST(trkCTrackRow, EndMovesToTheLatestStepHeld) {
  const fs::path dir = trktest::TempDir("track_row_end");
  const std::string name = (dir / "late.track").string();
  const std::vector<SOneValueStep> steps = {
      {"2026-06-01 00:00:00", 0, 1.0}, {"2026-06-01 00:10:00", 1, 2.0}, {"2026-06-01 00:20:00", 2, 3.0}};
  const auto header = [](void* track) {
    ASSERT_EQ(SetText(track, trkSetTrackDetail, 0x10040008, "2026-06-01 00:00:00"), trkOK);
    double length = 60.0;
    ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
    int count = 3;
    ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &count), trkOK);
  };
  ASSERT_NO_FATAL_FAILURE(WriteOneValueDatabase(
      name, steps,
      [&](size_t step) {
        if (step == 1) {
          EXPECT_EQ(QueryRow(name, kTrackRow), "60.0|3|2026-06-01 00:00:00|2026-06-01 00:10:00");
        }
      },
      header));
  EXPECT_EQ(QueryRow(name, kTrackRow), "60.0|3|2026-06-01 00:00:00|2026-06-01 00:20:00");
}

// The description of each class of a track, in class order.
std::vector<std::string> ClassDescriptions(void* track) {
  std::vector<std::string> descriptions;
  int classes = 0;
  EXPECT_EQ(trkCountParticleClass(track, &classes), trkOK);
  for (int position = 0; position < classes; ++position) {
    int number = 0;
    void* cls = nullptr;
    EXPECT_EQ(trkGetnthParticleClass(track, position, &number, &cls), trkOK);
    trktest::TextBuffer description;
    void* text = description.ptr();
    EXPECT_EQ(trkGetParticleClassDetail(cls, 0x08C00002, description.length(), &text), trkOK);
    descriptions.push_back(description.value());
  }
  return descriptions;
}

// Parts whose classes keep their default descriptions join whatever position
// a class has in each part: a default description follows the class's name
// rather than stating its position.
TEST(trkCMergeJoin, DefaultDescriptionsFollowTheNameAndJoin) {
  const fs::path dir = trktest::TempDir("merge_descriptions");
  const std::string first = (dir / "first.track").string();
  const std::string second = (dir / "second.track").string();
  const std::string joined = (dir / "joined.track").string();
  WriteDatabase(first, 3, SPart{0b011u, ~0u, 0, kSteps, kSteps, false});   // Drifters, Oil
  WriteDatabase(second, 3, SPart{0b110u, ~0u, 0, kSteps, kSteps, false});  // Oil, Sediment
  JoinDatabase(joined, {first, second});
  std::vector<std::string> expected;
  for (const SClassSpec& cls : kClasses) expected.push_back(std::string("Description ") + cls.name);
  WithStoredTrack(joined, kDatabase, [&](void* track) {
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(ClassDescriptions(track), expected);
  });
}

// Parts of one run written in different formats join: an XML file holds no
// class descriptions, so its classes read back without one, which does not
// count against the description a database part holds. The joined class keeps
// the database part's description, whichever part comes first, and the joined
// track is the whole.
TEST(trkCMergeJoin, DatabaseAndXmlPartsOfARunJoinInEitherOrder) {
  const fs::path dir = trktest::TempDir("merge_formats");
  const std::string whole = (dir / "whole.track").string();
  WriteDatabase(whole, 3, SPart());
  std::string wholeDump;
  WithStoredTrack(whole, kDatabase, [&](void* track) {
    if (track) wholeDump = Dump(track);
  });
  const struct {
    const char* name;
    bool xmlFirst;
    bool describe;  // false: the database part keeps the default descriptions
  } cases[] = {
      {"database part first", false, true},
      {"XML part first", true, true},
      {"database part first, default descriptions", false, false},
      {"XML part first, default descriptions", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const SSplit& split : {kSplits[1], kSplits[2]}) {  // every class in both parts
      SCOPED_TRACE(split.name);
      SPart first = split.first, second = split.second;
      first.describe = second.describe = c.describe;
      const std::string firstName = (dir / (c.xmlFirst ? "first.xml" : "first.track")).string();
      const std::string secondName = (dir / (c.xmlFirst ? "second.track" : "second.xml")).string();
      WriteDatabase(firstName, 3, first, c.xmlFirst ? 0 : kDatabase);
      WriteDatabase(secondName, 3, second, c.xmlFirst ? kDatabase : 0);
      const std::string joined = (dir / "joined.track").string();
      JoinDatabase(joined, {firstName, secondName});
      std::vector<std::string> expected;
      for (const SClassSpec& cls : kClasses)
        expected.push_back(c.describe ? std::string(cls.name) + " particles"
                                      : std::string("Description ") + cls.name);
      WithStoredTrack(joined, kDatabase, [&](void* track) {
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(ClassDescriptions(track), expected);
        EXPECT_EQ(Dump(track), wholeDump);
      });
    }
  }
}

// Class descriptions decide a join of parts merged one after the other into
// a new database. Two that differ refuse the later part, and the file keeps
// the steps of the first. An empty one, set on purpose or read from XML
// (which holds none), joins any other in either order, and the joined file
// states the other. A later part without steps still gives the classes
// written without a description the one it brings.
TEST(trkCMergeJoin, ClassDescriptionsJoinOrRefuseALaterPart) {
  const fs::path dir = trktest::TempDir("merge_class_descriptions");
  struct SPartFile {
    int format;
    const char* description;  // null: the class's name + " particles"
    int firstStep, endStep;
  };
  const struct {
    const char* what;
    SPartFile first, second;
    int secondJoins;  // trkMergeTracks of the second part
    int steps;
    const char* description;  // of the joined class
  } cases[] = {
      {"described A, then B", {kDatabase, "A", 0, 2}, {kDatabase, "B", 2, 4}, trkUNDEFINED, 2, "A"},
      {"described empty, then X", {kDatabase, "", 0, 2}, {kDatabase, "X", 2, 4}, trkOK, 4, "X"},
      {"described X, then empty", {kDatabase, "X", 0, 2}, {kDatabase, "", 2, 4}, trkOK, 4, "X"},
      // The second part's class is described, as the first part's cannot be.
      {"XML, then no steps", {0, nullptr, 0, 2}, {kDatabase, nullptr, 0, 0}, trkOK, 2, "Drifters particles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> parts;
    for (const SPartFile* part : {&c.first, &c.second}) {
      parts.push_back((dir / (std::string(part == &c.first ? "first" : "second") +
                              (part->format == kDatabase ? ".track" : ".xml")))
                          .string());
      SPart drifters{0b001u, ~0u, part->firstStep, part->endStep};
      drifters.description = part->description;
      WriteDatabase(parts.back(), 1, drifters, part->format);
    }
    const std::string joined = (dir / "joined.track").string();
    void* file = nullptr;
    void* track = nullptr;
    int trackNo = 0;
    ASSERT_EQ(trkCreateFile(joined.c_str(), static_cast<int>(joined.size()), kDatabase, 0, &file), trkOK);
    ASSERT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
    EXPECT_EQ(MergeStored(track, parts[0], nullptr, nullptr, c.first.format), trkOK);
    EXPECT_EQ(MergeStored(track, parts[1], nullptr, nullptr, c.second.format), c.secondJoins);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
    EXPECT_EQ(QueryRow(joined, "SELECT COUNT(*), ClassDesciption FROM CLASSES"),
              std::string("1|") + c.description);
    WithStoredTrack(joined, kDatabase, [&](void* stored) {
      ASSERT_NE(stored, nullptr);
      int steps = -1;
      EXPECT_EQ(trkCountTimesteps(stored, &steps), trkOK);
      EXPECT_EQ(steps, c.steps);
      EXPECT_EQ(ClassDescriptions(stored), std::vector<std::string>{c.description});
    });
  }
}

// Into a format whose written header states the expected time steps, a later
// merge may add time steps up to that count; one past it is refused before
// anything is written.
TEST(trkCMergeBoundary, LaterStepsUpToTheWrittenCountAreTakenOnePastIsRefused) {
  const fs::path dir = trktest::TempDir("merge_boundary");
  const std::string oneStep = (dir / "one.track").string();
  const std::string twoSteps = (dir / "two.track").string();
  WriteDatabase(oneStep, 3, SPart{~0u, ~0u, 3, 4});
  WriteDatabase(twoSteps, 3, SPart{~0u, ~0u, 3, 5});
  const struct {
    int expected;  // the count the target's header states (3 steps written)
    const std::string* part;
    int end;
    bool taken;
  } cases[] = {
      {3, &oneStep, 4, false}, {4, &oneStep, 4, true}, {4, &twoSteps, 5, false}, {5, &twoSteps, 5, true}};
  for (const SFormat& format : kFormats) {
    if (format.id == 2 || format.id == 3 || format.id == 15) continue;  // no header written as they go
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(format.name) + ", count " + std::to_string(c.expected) + ", end " +
                   std::to_string(c.end));
      const auto files = WriteFormat(dir, format, [&](void* track) {
        WriteTrack(track, 3, SPart{~0u, ~0u, 0, 3, c.expected});
        EXPECT_EQ(MergeStored(track, *c.part), c.taken ? trkOK : trkUNDEFINED);
      });
      const auto expected = WriteFormat(dir, format, [&](void* track) {
        WriteTrack(track, 3, SPart{~0u, ~0u, 0, c.taken ? c.end : 3, c.expected});
      });
      EXPECT_EQ(files, expected);
    }
  }
}

// A later merge into a database that is cancelled lists only what it
// reached: each time step with its rows, a class with its first time step.
TEST(trkCMergeCancel, LaterMergeIntoADatabaseListsOnlyWhatItReached) {
  const fs::path dir = trktest::TempDir("merge_cancel_later");
  const std::string early = (dir / "early.track").string();
  const std::string late = (dir / "late.track").string();
  const std::string drifters = (dir / "drifters.track").string();
  const std::string others = (dir / "others.track").string();
  WriteDatabase(early, 3, SPart{~0u, ~0u, 0, 3});
  WriteDatabase(late, 3, SPart{~0u, ~0u, 3, kSteps});
  WriteDatabase(drifters, 3, SPart{0b001u});
  WriteDatabase(others, 3, SPart{0b110u});
  const struct {
    const char* what;
    const std::string* first;
    const std::string* second;
    int cancelAt;  // report of the later merge (one per class and step)
    SPart left;    // what the database holds then
  } cases[] = {
      {"period, inside its first step", &early, &late, 2, SPart{~0u, ~0u, 0, 3}},
      {"period, after its first step", &early, &late, 3, SPart{~0u, ~0u, 0, 4}},
      {"period, inside its second step", &early, &late, 5, SPart{~0u, ~0u, 0, 4}},
      {"new classes, inside the first step", &drifters, &others, 1, SPart{0b001u}},
  };
  const SFormat& database = kFormats[1];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto files = WriteFormat(
        dir, database,
        [&](void* track) {
          ASSERT_EQ(MergeStored(track, *c.first), trkOK);
          g_cancelAt = c.cancelAt;
          g_report = 0;
          EXPECT_EQ(MergeStored(track, *c.second, &CancelAt), trkUNDEFINED);
        },
        false);
    const auto expected = WriteFormat(dir, database, [&](void* track) { WriteTrack(track, 3, c.left); });
    EXPECT_EQ(files, expected);
  }
}

// Values by time: each listed time step's particles, in particle order.
std::string DumpByTime(void* track, const std::vector<std::string>& times) {
  std::ostringstream out;
  int number = 0, variables = 0;
  void* cls = nullptr;
  EXPECT_EQ(trkGetnthParticleClass(track, 0, &number, &cls), trkOK);
  EXPECT_EQ(trkCountClassVariables(cls, &variables), trkOK);
  for (const std::string& time : times) {
    int index = -1;
    EXPECT_EQ(trkFindTimestep(track, time.c_str(), 0, &index), trkOK);
    int count = 0;
    EXPECT_EQ(trkCountParticles(track, index, number, &count), trkOK);
    std::vector<std::string> lines;
    for (int n = 0; n < count; ++n) {
      int particle = 0, source = 0, pid = 0;
      EXPECT_EQ(trkGetnthParticleInTimestep(track, number, index, n, &particle, &source), trkOK);
      EXPECT_EQ(trkGetPIDFromNumber(track, number, particle, 0, &pid), trkOK);
      std::vector<double> values(static_cast<size_t>(variables));
      double* address = values.data();
      EXPECT_EQ(trkGetParticleTimestepValues(track, number, pid, index, 0, &address), trkOK);
      std::ostringstream line;
      line << time << " particle " << particle << ":";
      for (double v : values) line << " " << v;
      lines.push_back(line.str());
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) out << line << "\n";
  }
  return out.str();
}

std::string ReadByTime(const std::string& name, int format, const std::vector<std::string>& times) {
  void* file = nullptr;
  void* track = nullptr;
  EXPECT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), format, 1, 0, &file), trkOK);
  EXPECT_EQ(trkOpenTrack(file, 1, &track), trkOK);
  const std::string text = track ? DumpByTime(track, times) : std::string();
  if (track) trkRelaseTrack(&track);
  if (file) trkReleaseFile(&file);
  return text;
}

// An XML file that lists a time step before an earlier one, a particle
// twice in one step and a particle numbered -1 (0xFFFFFFFF as the unsigned
// number the reader gives), exported into a database as the guide does,
// reads back as the XML file reads: every value at its time, a repeated
// particle with its later row.
TEST(trkCMergeOrder, XmlFileExportedToADatabaseReadsBackAsRead) {
  const fs::path dir = trktest::TempDir("merge_xml_order");
  const std::string xml = (dir / "parts.xml").string();
  const std::string database = (dir / "exported.track").string();
  const std::string dots(47, '.');
  const std::string var = "<QTYType>" + dots + "</QTYType><QTYUnit>" + dots + "</QTYUnit></var>";
  auto step = [](int nr, const std::string& time, const std::string& particles) {
    return "<TimeStep nr=\"" + std::to_string(nr) + "\"><DateTime>2024-03-01 " + time +
           "</DateTime><ParticleClass id=\"1\">" + particles + "</ParticleClass></TimeStep>\r\n";
  };
  auto particle = [](int nr, const char* values) {
    return "<Particle Nr=\"" + std::to_string(nr) + "\"><![CDATA[" + values + "]]></Particle>";
  };
  auto write = [&](const std::string& name, const std::string& steps) {
    std::ofstream out(name, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"US-ASCII\" ?><norhavendata "
           "xmlns:NorhavenParticleTrack=\"urn:x\">"
        << "<DataAttributes><TimeStepSeconds>1800</TimeStepSeconds><Engine>e</Engine>"
        << "<StartTime>2024-03-01 00:00:00</StartTime><ExpectedEndTime>2024-03-01 01:00:00</ExpectedEndTime>"
        << "<Projection>LONG/LAT</Projection><ParticleClassDefinition><ClassID>1</ClassID><Name>Drifters</"
           "Name>"
        << "<NrVariables>2</NrVariables><var><code>x</code><Name>east</Name>" << var
        << "<var><code>y</code><Name>north</Name>" << var << "</ParticleClassDefinition></DataAttributes>\r\n"
        << steps << "</norhavendata>";
  };
  const std::string early = step(0, "00:00:00", particle(1, "0.1, 2"));
  const std::string middle =
      step(1, "00:30:00", particle(1, "1.1, 2.1") + particle(-1, "1.5, -0.25") + particle(2, "1.2, 2.2"));
  const std::string late =
      step(2, "01:00:00", particle(2, "3.2, 4.2") + particle(1, "3.1, 4.1") + particle(2, "5.2, 6.2")) +
      middle;
  write(xml,
        middle + early +
            step(2, "01:00:00", particle(2, "3.2, 4.2") + particle(1, "3.1, 4.1") + particle(2, "5.2, 6.2")));
  const std::vector<std::string> times = {"2024-03-01 00:00:00", "2024-03-01 00:30:00",
                                          "2024-03-01 01:00:00"};
  const std::string read = ReadByTime(xml, 0, times);
  EXPECT_EQ(read,
            "2024-03-01 00:00:00 particle 1: 0.1 2\n"
            "2024-03-01 00:30:00 particle -1: 1.5 -0.25\n"
            "2024-03-01 00:30:00 particle 1: 1.1 2.1\n"
            "2024-03-01 00:30:00 particle 2: 1.2 2.2\n"
            "2024-03-01 01:00:00 particle 1: 3.1 4.1\n"
            "2024-03-01 01:00:00 particle 2: 5.2 6.2\n");

  ASSERT_EQ(trktest::ExportByMerge(xml, 0, database, kDatabase), trkOK);
  EXPECT_EQ(ReadByTime(database, kDatabase, times), read);

  // Joined from an early part and a late part whose steps are listed out of
  // time order: the late part's steps follow the early one's in time order.
  const std::string earlyXml = (dir / "early.xml").string();
  const std::string lateXml = (dir / "late.xml").string();
  const std::string joined = (dir / "joined.track").string();
  write(earlyXml, early);
  write(lateXml, late);
  void* target = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkCreateFile(joined.c_str(), static_cast<int>(joined.size()), kDatabase, 0, &target), trkOK);
  ASSERT_EQ(trkAddTrack(target, &track, &trackNo), trkOK);
  for (const std::string& part : {earlyXml, lateXml}) {
    void* file = nullptr;
    void* partTrack = nullptr;
    ASSERT_EQ(trkOpenFile(part.c_str(), static_cast<int>(part.size()), 0, 1, 0, &file), trkOK);
    ASSERT_EQ(trkOpenTrack(file, 1, &partTrack), trkOK);
    EXPECT_EQ(trkMergeTracks(&track, &partTrack, nullptr), trkOK) << part;
    trkRelaseTrack(&partTrack);
    trkReleaseFile(&file);
  }
  EXPECT_EQ(trkSaveTrack(track), trkOK);
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&target), trkOK);
  EXPECT_EQ(ReadByTime(joined, kDatabase, times), read);

  // Exported into a text table, which lists the steps in the order written:
  // the out-of-order file gives the table of the file that lists them in time order.
  const std::string sorted = (dir / "sorted.xml").string();
  write(sorted,
        early + middle +
            step(2, "01:00:00", particle(2, "3.2, 4.2") + particle(1, "3.1, 4.1") + particle(2, "5.2, 6.2")));
  const auto exportText = [&](const std::string& part) {
    return WriteFormat(dir, kFormats[3], [&](void* track) {
      void* file = nullptr;
      void* partTrack = nullptr;
      EXPECT_EQ(trkOpenFile(part.c_str(), static_cast<int>(part.size()), 0, 1, 0, &file), trkOK);
      EXPECT_EQ(trkOpenTrack(file, 1, &partTrack), trkOK);
      EXPECT_EQ(trkMergeTracks(&track, &partTrack, nullptr), trkOK);
      trkRelaseTrack(&partTrack);
      trkReleaseFile(&file);
    });
  };
  EXPECT_EQ(exportText(xml), exportText(sorted));
}

// A database whose time steps were added out of time order reads every
// value back at its time.
TEST(trkCMergeOrder, DatabaseWrittenOutOfTimeOrderReadsBackByTime) {
  const fs::path dir = trktest::TempDir("db_order");
  const std::string name = (dir / "order.track").string();
  std::vector<SOneValueStep> steps;
  for (const int hour : {2, 0, 1})
    steps.push_back({"2024-03-01 0" + std::to_string(hour) + ":00:00", hour, 10.0 + hour});
  ASSERT_NO_FATAL_FAILURE(WriteOneValueDatabase(name, steps));
  EXPECT_EQ(
      ReadByTime(name, kDatabase, {"2024-03-01 00:00:00", "2024-03-01 01:00:00", "2024-03-01 02:00:00"}),
      "2024-03-01 00:00:00 particle 1: 10\n"
      "2024-03-01 01:00:00 particle 1: 11\n"
      "2024-03-01 02:00:00 particle 1: 12\n");
}

// A part holding two classes of one name: the merge matches classes by name
// and would fold the second into the first. It is refused before anything
// changes, with a text that names the class.
TEST(trkCMergeJoin, PartWithTwoClassesOfOneNameIsRefusedBeforeAnythingIsWritten) {
  const fs::path dir = trktest::TempDir("merge_same_name");
  const std::string part = (dir / "oil.track").string();
  {
    void* file = nullptr;
    void* track = nullptr;
    int trackNo = 0;
    ASSERT_EQ(trkCreateFile(part.c_str(), static_cast<int>(part.size()), kDatabase, 0, &file), trkOK);
    ASSERT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
    int numbers[2] = {0, 0};
    for (int& number : numbers) {
      void* cls = nullptr;
      ASSERT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
      ASSERT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, 3, "Oil"), trkOK);
      void* variable = nullptr;
      int index = 0;
      ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
    }
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    for (int t = 0; t < 3; ++t) {
      int index = -1;
      ASSERT_EQ(trkAddNextTimestep(track, &index), trkOK);
      for (int number : numbers) {
        int pid = 0;
        ASSERT_EQ(trkAddParticle(track, number, 1, 0, &pid), trkOK);
        const double value = 10.0 * number + t;
        ASSERT_EQ(trkSetParticleTimestepValues(track, number, pid, index, 0, &value), trkOK);
      }
      ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
    }
    ASSERT_EQ(trkSaveTrack(track), trkOK);
    ASSERT_EQ(trkRelaseTrack(&track), trkOK);
    ASSERT_EQ(trkReleaseFile(&file), trkOK);
  }
  const SFormat& database = kFormats[1];
  const auto files = WriteFormat(dir, database, [&](void* track) {
    std::string message;
    EXPECT_EQ(MergeStored(track, part, nullptr, &message), trkUNDEFINED);
    EXPECT_NE(message.find("'Oil'"), std::string::npos) << message;
    EXPECT_EQ(MergeStored(track, part), trkUNDEFINED);
    int classes = -1;
    EXPECT_EQ(trkCountParticleClass(track, &classes), trkOK);
    EXPECT_EQ(classes, 0);
  });
  EXPECT_EQ(files, WriteFormat(dir, database, [](void*) {}));
}

// A later merge that brings rows again for particles at time steps the
// database holds replaces their rows: the file keeps one row per particle
// and step, as an outside reader (sqlite3) sees it.
TEST(trkCMergeJoin, LaterMergeRewritingAStepLeavesOneRowPerParticle) {
  const fs::path dir = trktest::TempDir("merge_rewrite");
  const std::string whole = (dir / "whole.track").string();
  const std::string again = (dir / "again.track").string();
  const std::string joined = (dir / "joined.track").string();
  WriteDatabase(whole, 3, SPart());
  WriteDatabase(again, 3, SPart{~0u, 0b011u, 1, 4});  // particles 1 and 2 at steps 1 to 3
  JoinDatabase(joined, {whole, again});
  for (int c = 1; c <= 3; ++c) {
    SCOPED_TRACE("class " + std::to_string(c));
    const std::string table = "PARTICLE_TIMESTEP_DATA_T1_C" + std::to_string(c);
    EXPECT_EQ(QueryRow(joined, "SELECT COUNT(*) FROM (SELECT 1 FROM " + table +
                                   " GROUP BY _TimestepID, _ParticleID HAVING COUNT(*) > 1)"),
              "0");
    EXPECT_EQ(QueryRow(joined, "SELECT COUNT(*) FROM " + table),
              QueryRow(whole, "SELECT COUNT(*) FROM " + table));
  }
  EXPECT_EQ(ReadByTime(joined, kDatabase, {"2024-03-01 00:15:00", "2024-03-01 00:30:00"}),
            ReadByTime(whole, kDatabase, {"2024-03-01 00:15:00", "2024-03-01 00:30:00"}));
}

// A database cut short states in its TRACK row the time steps it holds and
// opens again with them: a merge cancelled part way (a later one, a first
// one, one before its first step) and a track saved without steps. A cancel
// answered at the start report stays set and ends the merge at its first
// report, before any step is written (three classes at each step), and at
// its end when the part has no steps.
TEST(trkCMergeCancel, DatabaseCutShortStatesAndOpensWithTheStepsItHolds) {
  const fs::path dir = trktest::TempDir("merge_cut_row");
  const std::string early = (dir / "early.track").string();
  const std::string late = (dir / "late.track").string();
  const std::string whole = (dir / "whole.track").string();
  WriteDatabase(early, 3, SPart{~0u, ~0u, 0, 3});
  WriteDatabase(late, 3, SPart{~0u, ~0u, 3, kSteps});
  WriteDatabase(whole, 3, SPart());
  const std::string stepless = (dir / "stepless.track").string();
  WriteDatabase(stepless, 3, SPart{~0u, ~0u, 0, 0});
  const struct {
    const char* what;
    const std::string* first;   // merged whole before, or null
    const std::string* second;  // merged and cancelled, or null: saved without steps
    int cancelAt;               // report (3 per step: one per class; 0 the start)
    const char* row;
    int steps;
  } cases[] = {
      {"later merge cancelled after its first step", &early, &late, 3,
       "900.0|4|2024-03-01 00:00:00|2024-03-01 00:45:00", 4},
      {"first merge cancelled after its second step", nullptr, &whole, 6,
       "900.0|2|2024-03-01 00:00:00|2024-03-01 00:15:00", 2},
      {"first merge cancelled before its first step", nullptr, &whole, 1,
       "900.0|0|2024-03-01 00:00:00|2024-03-01 00:00:00", 0},
      {"first merge cancelled at its start report", nullptr, &whole, 0,
       "900.0|0|2024-03-01 00:00:00|2024-03-01 00:00:00", 0},
      {"first merge of no steps cancelled at its start report", nullptr, &stepless, 0,
       "900.0|0|2024-03-01 00:00:00|2024-03-01 00:00:00", 0},
      {"saved without steps", nullptr, nullptr, 0, "900.0|5|2024-03-01 00:00:00|2024-03-01 01:00:00", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = (dir / "cut.track").string();
    void* file = nullptr;
    void* track = nullptr;
    int trackNo = 0;
    ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), kDatabase, 0, &file), trkOK);
    ASSERT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
    if (c.first) {
      EXPECT_EQ(MergeStored(track, *c.first), trkOK);
    }
    if (c.second) {
      g_cancelAt = c.cancelAt;
      g_report = 0;
      EXPECT_EQ(MergeStored(track, *c.second, &CancelAt), trkUNDEFINED);
    } else {
      WriteTrack(track, 3, SPart{~0u, ~0u, 0, 0});
      EXPECT_EQ(trkSaveTrack(track), trkOK);
    }
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&file), trkOK);
    EXPECT_EQ(QueryRow(name, kTrackRow), c.row);
    EXPECT_EQ(QueryRow(name, "SELECT COUNT(*) FROM TIMESTEPS"), std::to_string(c.steps));
    file = track = nullptr;
    ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), kDatabase, 1, 0, &file), trkOK);
    EXPECT_EQ(trkOpenTrack(file, 1, &track), trkOK);
    int steps = -1, classes = -1;
    EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(trkCountParticleClass(track, &classes), trkOK);
    EXPECT_EQ(classes, 3);
    if (track) trkRelaseTrack(&track);
    trkReleaseFile(&file);
  }
}

// A later merge into a database killed part way (kill -9, no release) leaves
// a TRACK row that states the time steps the file holds: the row goes in the
// transaction of each step's rows.
int g_reportPipe = -1;
int g_stopAt = 0;
void ReportAndStop(int permille, bool*, bool*) {
  if (permille < 0) return;
  const char byte = 1;
  if (write(g_reportPipe, &byte, 1) != 1) _exit(4);
  if (++g_report == g_stopAt)
    for (;;) pause();
}

TEST(trkCMergeCancel, LaterMergeKilledLeavesARowStatingTheStepsHeld) {
  const fs::path dir = trktest::TempDir("merge_killed_row");
  const std::string early = (dir / "early.track").string();
  const std::string late = (dir / "late.track").string();
  WriteDatabase(early, 3, SPart{~0u, ~0u, 0, 2});
  WriteDatabase(late, 3, SPart{~0u, ~0u, 2, kSteps});
  const struct {
    int stopAt;  // the report at which the merge waits to be killed (0: never)
    int killAt;  // reports read before the kill
  } cases[] = {{3, 3}, {8, 8}, {0, 1}, {0, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE("stop at " + std::to_string(c.stopAt) + ", kill at " + std::to_string(c.killAt));
    const std::string name = (dir / ("killed" + std::to_string(c.killAt) + ".track")).string();
    const trktest::SKilled run = trktest::KillAfterReports(c.killAt, [&](int report) {
      void* file = nullptr;
      void* target = nullptr;
      int trackNo = 0;
      if (trkCreateFile(name.c_str(), static_cast<int>(name.size()), kDatabase, 0, &file) != trkOK ||
          trkAddTrack(file, &target, &trackNo) != trkOK)
        return;
      for (int part = 0; part < 2; ++part) {
        const std::string& source = part == 0 ? early : late;
        void* sourceFile = nullptr;
        void* sourceTrack = nullptr;
        if (trkOpenFile(source.c_str(), static_cast<int>(source.size()), kDatabase, 1, 0, &sourceFile) !=
                trkOK ||
            trkOpenTrack(sourceFile, 1, &sourceTrack) != trkOK)
          return;
        g_reportPipe = report;
        g_stopAt = c.stopAt;
        g_report = 0;
        if (trkMergeTracks(&target, &sourceTrack, part == 0 ? nullptr : &ReportAndStop) != trkOK) return;
      }
      for (;;) pause();
    });
    ASSERT_TRUE(run.killed) << "the merge failed before it was killed";
    ASSERT_EQ(run.reported, c.killAt);
    // Opened through the library first: it rolls back what the kill cut.
    void* file = nullptr;
    void* track = nullptr;
    ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), kDatabase, 1, 0, &file), trkOK);
    EXPECT_EQ(trkOpenTrack(file, 1, &track), trkOK);
    int steps = -1;
    EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
    if (track) trkRelaseTrack(&track);
    trkReleaseFile(&file);
    const std::string held = QueryRow(name, "SELECT COUNT(*), MAX(TimestepValue) FROM TIMESTEPS");
    EXPECT_EQ(QueryRow(name, "SELECT Timesteps, ExpectedEndTime FROM TRACK"), held);
    EXPECT_EQ(std::to_string(steps), held.substr(0, held.find('|')));
  }
}

}  // namespace
