// Tracks written into files of every format and read back, for the C
// interface tests that compare what a merge or an export writes with the same
// track written directly.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "trk/trkBase/trkException.h"
#include "trk/trkC/trkC.h"
#include "trk/trkCore/Track.h"
#include "trkCTestUtil.h"

namespace trktest {

constexpr int kDatabase = 2;

inline int SetText(void* handle, int (*set)(void*, int, int, void*), int id, const std::string& text) {
  return set(handle, id, static_cast<int>(text.size()), const_cast<char*>(text.c_str()));
}

// Opens the stored track 1 of the file of the format, hands it to check (null
// when it does not open) and releases it.
template <typename Check>
void WithStoredTrack(const std::string& name, int format, Check check) {
  void* file = nullptr;
  void* track = nullptr;
  ASSERT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), format, 1, 0, &file), trkOK);
  EXPECT_EQ(trkOpenTrack(file, 1, &track), trkOK);
  check(track);
  if (track) trkRelaseTrack(&track);
  trkReleaseFile(&file);
}

// What a track holds, read back through the C interface, as text.
inline std::string Dump(void* track) {
  std::ostringstream out;
  int classes = 0, steps = 0;
  EXPECT_EQ(trkCountParticleClass(track, &classes), trkOK);
  EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
  out << classes << " classes, " << steps << " steps\n";
  for (int position = 0; position < classes; ++position) {
    int number = 0;
    void* cls = nullptr;
    EXPECT_EQ(trkGetnthParticleClass(track, position, &number, &cls), trkOK);
    trktest::TextBuffer name;
    void* text = name.ptr();
    EXPECT_EQ(trkGetParticleClassDetail(cls, 0x08C00001, name.length(), &text), trkOK);
    int variables = 0;
    EXPECT_EQ(trkCountClassVariables(cls, &variables), trkOK);
    out << "class " << number << " " << name.value() << ", " << variables << " variables\n";
    for (int t = 0; t < steps; ++t) {
      int count = 0;
      EXPECT_EQ(trkCountParticles(track, t, number, &count), trkOK);
      for (int n = 0; n < count; ++n) {
        int particle = 0, source = 0, pid = 0;
        EXPECT_EQ(trkGetnthParticleInTimestep(track, number, t, n, &particle, &source), trkOK);
        EXPECT_EQ(trkGetPIDFromNumber(track, number, particle, 0, &pid), trkOK);
        std::vector<double> values(static_cast<size_t>(variables));
        double* address = values.data();
        EXPECT_EQ(trkGetParticleTimestepValues(track, number, pid, t, 0, &address), trkOK);
        out << "  step " << t << " particle " << particle << ":";
        for (double v : values) out << " " << v;
        out << "\n";
      }
    }
  }
  return out.str();
}

// A file's bytes.
inline std::string ReadBytes(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every file of a folder by name, with its bytes.
inline std::map<std::string, std::string> Files(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadBytes(entry.path());
  return files;
}

// A writer: a format, with the database's write mode (option 2) where set.
struct SWriter {
  const char* name;
  int format;
  const char* extension;
  int writeMode;  // -1: the format's own
};
inline const SWriter kDatabaseAsItGoes{"database, write mode 2", kDatabase, "track", 1};
inline const SWriter kDatabaseWhole{"database, write mode 0", kDatabase, "track", 0};
inline const SWriter kXML{"XML", 0, "xml", -1};
inline const SWriter kXMLCompact{"XML, compact layout", 1, "xml", -1};
inline const SWriter kKML{"KML", 3, "kml", -1};
inline const SWriter kTextTable{"text table", 10, "txt", -1};
inline const SWriter kCounts{"counts, text", 11, "txt", -1};
inline const SWriter kCountsGrd0{"counts, grd0", 12, "grd0", -1};
inline const SWriter kInfoReport{"info report", 13, "txt", -1};
inline const SWriter kGrd0{"grd0 per particle", 14, "grd0", -1};

// Creates the writer's file, in its write mode where it sets one.
inline void CreateFor(const std::string& name, const SWriter& writer, void*& file) {
  ASSERT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), writer.format, 0, &file), trkOK);
  if (writer.writeMode >= 0) {
    int mode = writer.writeMode;
    ASSERT_EQ(trkSetFileOption(file, 2, sizeof mode, &mode), trkOK);
  }
}

// Adds class "Drifters" of the variables x, y and v to the track; `variable`
// is left on v.
inline void AddDrifters(void* track, void*& cls, void** variable = nullptr) {
  int number = 0;
  ASSERT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
  ASSERT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, 8, "Drifters"), trkOK);
  for (const char* code : {"x", "y", "v"}) {
    void* added = nullptr;
    int index = 0;
    ASSERT_EQ(trkAddClassVariable(cls, &added, &index), trkOK);
    ASSERT_EQ(SetText(added, trkSetClassVariableDetail, 0x04C0000D, code), trkOK);
    if (variable) *variable = added;
  }
}
inline const SWriter kStatistics{"statistics", 15, "txt", -1};

struct SFormat {
  int id;
  const char* name;
  const char* extension;
  bool timeStampOption;  // option 5 switches the lines with the time of writing
  bool readable;         // compared by what it reads back: its files hold times of writing
};
inline const SFormat kFormats[] = {
    {0, "XML", "xml", false, true},          {2, "database", "track", false, true},
    {3, "KML", "kml", false, false},         {10, "text table", "txt", true, false},
    {11, "counts", "txt", true, false},      {12, "grd0 counts", "grd0", false, false},
    {13, "info report", "txt", true, false}, {14, "grd0 per particle", "grd0", false, false},
    {15, "statistics", "txt", true, false},
};

// Creates the file of the format in a fresh folder (the same for every
// write: the statistics name their file), adds a track, fills it and
// returns what the folder holds: every file's bytes, or for a format that
// can be read, the track read back (its files hold the times of writing).
template <typename Fill>
std::map<std::string, std::string> WriteFormat(const std::filesystem::path& dir, const SFormat& format,
                                               Fill fill, bool save = true) {
  const std::filesystem::path folder = dir / "out";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string name = (folder / (std::string("out.") + format.extension)).string();
  void* file = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  EXPECT_EQ(trkCreateFile(name.c_str(), static_cast<int>(name.size()), format.id, 0, &file), trkOK);
  if (format.timeStampOption) {
    int off = 0;
    EXPECT_EQ(trkSetFileOption(file, 5, 0, &off), trkOK);
  }
  EXPECT_EQ(trkAddTrack(file, &track, &trackNo), trkOK);
  fill(track);
  if (save) {
    EXPECT_EQ(trkSaveTrack(track), trkOK);
  }
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&file), trkOK);
  if (!format.readable) return Files(folder);
  file = track = nullptr;
  EXPECT_EQ(trkOpenFile(name.c_str(), static_cast<int>(name.size()), format.id, 1, 0, &file), trkOK);
  EXPECT_EQ(trkOpenTrack(file, 1, &track), trkOK);
  std::map<std::string, std::string> read{{"track", track ? Dump(track) : std::string()}};
  if (track) trkRelaseTrack(&track);
  if (file) trkReleaseFile(&file);
  return read;
}

// The first row of a query on a database file, its columns joined by "|".
inline std::string QueryRow(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string row = "(no row)";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      row.clear();
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        row += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "null");
      }
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return row;
}

// A progress callback that cancels a merge at its report g_cancelAt, counted
// in g_report (one report per class and step); report 0 is the start report
// (-1 per mille).
inline int g_cancelAt = 0;
inline int g_report = 0;
inline void CancelAt(int permille, bool* cancel, bool*) {
  if (permille < 0) {
    if (g_cancelAt == 0) *cancel = true;
    return;
  }
  if (++g_report == g_cancelAt) *cancel = true;
}

// Merges the stored track of the database (or file of the format) into the
// target track; answers the C interface's code, or with message set, calls
// the core itself and answers the text of the exception it throws (empty
// when none).
inline int MergeStored(void* target, const std::string& database, trkProgressCallback callback = nullptr,
                       std::string* message = nullptr, int format = kDatabase) {
  void* file = nullptr;
  void* source = nullptr;
  EXPECT_EQ(trkOpenFile(database.c_str(), static_cast<int>(database.size()), format, 1, 0, &file), trkOK);
  EXPECT_EQ(trkOpenTrack(file, 1, &source), trkOK);
  int code = trkOK;
  if (message) {
    message->clear();
    try {
      static_cast<TRK::CTrack*>(target)->ImportTrack(*static_cast<TRK::CTrack*>(source), callback);
    } catch (const trkException& e) {
      *message = e.what();
      code = trkUNDEFINED;
    }
  } else {
    code = trkMergeTracks(&target, &source, callback);
  }
  EXPECT_EQ(trkRelaseTrack(&source), trkOK);
  EXPECT_EQ(trkReleaseFile(&file), trkOK);
  return code;
}

}  // namespace trktest
