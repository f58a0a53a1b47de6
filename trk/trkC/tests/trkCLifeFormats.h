// The track lives' knowledge of the write-only formats (text table, particle
// counts, grd0 per particle, info report, KML, statistics): what each does
// with a change once it wrote, and the files it should hold, which the test
// gets by writing the model's state into a fresh file of the same format in
// one straight pass and comparing every file of the two folders byte for byte.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "trk/trkC/trkC.h"
#include "trkCTrackFiles.h"

namespace trklife {

namespace fs = std::filesystem;

// 2026-06-01 00:00:00 + grid * 600 s.
inline std::string TimeOf(int grid) {
  const int seconds = grid * 600;
  const int day = 1 + seconds / 86400, hour = seconds % 86400 / 3600, minute = seconds % 3600 / 60;
  char text[32];
  std::snprintf(text, sizeof text, "2026-06-%02d %02d:%02d:%02d", day, hour, minute, seconds % 60);
  return text;
}

// How a format writes, which decides what it still takes after a write.
enum class EFamily {
  kStored,  // database, XML: read back through the library
  kTable,   // text table, info report: the header with the first step, each step at its finalise
  kCounts,  // particle counts, grd0 per particle: as the table, the header also by a save
  kWhole,   // KML, statistics: the whole document at a save or the close
};

inline EFamily FamilyOf(int format) {
  switch (format) {
    case 10:
    case 13:
      return EFamily::kTable;
    case 11:
    case 12:
    case 14:
      return EFamily::kCounts;
    case 3:
    case 15:
      return EFamily::kWhole;
    default:
      return EFamily::kStored;
  }
}

// The text formats take option 5 (the lines with the time of writing).
inline bool HasTimeStamps(int format) { return format == 10 || format == 11 || format == 13 || format == 15; }

// KML converts positions from the track's projection: it needs one it knows.
inline bool NeedsProjection(int format) { return format == 3; }

// The formats whose files a batch tool merges (trkMergeFiles): track
// databases, KML documents, grd0 count files, and the grd0 files per particle of a run
// in parts (joined by trkInitMergeFiles, trkMergeFiles, trkFinaliseMergeFiles).
inline bool MergesFiles(int format) { return format == 2 || format == 3 || format == 12 || format == 14; }

// How the writer's life left the file when it is compared.
enum class EEnd { kSave, kCloseTrack, kCloseFile, kRelease };

// Writes the model's state straight into a fresh file of the format in dir:
// the model's header, classes (numbered as in the life: numbers the life
// removed are added and removed again) and variable descriptions, particles
// in the order of their PIDs, steps and rows in the order the life first set
// them, then ends the file as the life's was. Answers "" or what failed.
template <typename Model, typename RowOrder>
std::string WriteStraight(int format, const Model& m, const RowOrder& order,
                          const std::map<int, std::string>& descriptions, bool prepared, bool saved,
                          const fs::path& dir, const std::string& fileName, EEnd end,
                          std::map<std::string, std::string>* savedFiles = nullptr) {
  const std::string name = (dir / fileName).string();
  std::string error;
  auto check = [&](int rc, const std::string& call) {
    if (rc != trkOK && error.empty()) error = call + " answered " + std::to_string(rc);
    return rc == trkOK;
  };
  void* file = nullptr;
  void* track = nullptr;
  int number = 0;
  check(trkCreateFile(name.c_str(), static_cast<int>(name.size()), format, 0, &file), "trkCreateFile");
  if (file && HasTimeStamps(format)) {
    int off = 0;
    check(trkSetFileOption(file, 5, sizeof off, &off), "trkSetFileOption(5)");
  }
  if (file) check(trkAddTrack(file, &track, &number), "trkAddTrack");
  if (track) {
    double length = 600.0;
    int expected = m.expected;
    check(trktest::SetText(track, trkSetTrackDetail, 0x10040008, m.start), "start");
    check(trkSetTrackDetail(track, 0x10200006, 0, &length), "length");
    check(trkSetTrackDetail(track, 0x10200007, 0, &expected), "expected");
    if (!m.engine.empty()) check(trktest::SetText(track, trkSetTrackDetail, 0x10C00001, m.engine), "engine");
    if (!m.projection.empty())
      check(trktest::SetText(track, trkSetTrackDetail, 0x10C0000A, m.projection), "projection");
    // Classes under the life's numbers.
    std::vector<int> gaps;
    for (int n = 1; n <= m.classCounter; ++n) {
      void* cls = nullptr;
      int classNo = 0;
      check(trkAddParticleClass(track, &cls, &classNo), "trkAddParticleClass");
      const auto c =
          std::find_if(m.classes.begin(), m.classes.end(), [&](const auto& k) { return k.number == n; });
      if (c == m.classes.end()) {
        gaps.push_back(classNo);
        continue;
      }
      check(trkSetParticleClassDetail(cls, 0x08C00001, static_cast<int>(c->name.size()), c->name.c_str()),
            "class name");
      for (const auto& v : c->variables) {
        void* variable = nullptr;
        int index = 0;
        check(trkAddClassVariable(cls, &variable, &index), "trkAddClassVariable");
        check(trktest::SetText(variable, trkSetClassVariableDetail, 0x04C0000D, v.code), "code");
        if (descriptions.count(v.id))
          check(trktest::SetText(variable, trkSetClassVariableDetail, 0x04C0000E, descriptions.at(v.id)),
                "variable description");
      }
    }
    // Prepared (as the life was) before the classes it removed go.
    if (prepared) check(trkPrepareDataAccess(track), "trkPrepareDataAccess");
    for (int gap : gaps) check(trkRemoveParticleClass(track, gap), "trkRemoveParticleClass");
    // Particles in the order of their PIDs, as the life added them.
    std::map<std::pair<int, unsigned>, int> pids;  // class number, particle -> PID here
    for (const auto& c : m.classes) {
      std::vector<std::pair<int, unsigned>> byPid;
      for (const auto& [particle, pid] : c.pids) byPid.emplace_back(pid, particle);
      std::sort(byPid.begin(), byPid.end());
      for (const auto& [lifePid, particle] : byPid) {
        const auto source = c.sources.find(particle);
        int pid = -1;
        check(trkAddParticle(track, c.number, particle, source == c.sources.end() ? 0 : source->second, &pid),
              "trkAddParticle");
        pids[{c.number, particle}] = pid;
      }
    }
    for (size_t t = 0; t < m.steps.size() && error.empty(); ++t) {
      int index = -1;
      const int grid = m.steps[t].grid;
      check(trkAddTimestep(track, TimeOf(grid).c_str(), grid, &index), "trkAddTimestep");
      std::vector<std::tuple<long, int, unsigned, std::vector<double>>> rows;
      for (const auto& [key, row] : m.rows) {
        const auto& [uid, step, particle] = key;
        if (step != static_cast<int>(t)) continue;
        const auto c =
            std::find_if(m.classes.begin(), m.classes.end(), [&](const auto& k) { return k.uid == uid; });
        if (c == m.classes.end()) continue;
        std::vector<double> values;
        for (const auto& v : c->variables) {
          const auto value = row.find(v.id);
          values.push_back(value == row.end() ? -1e-35 : value->second);
        }
        values.push_back(0.0);
        const auto at = order.find(key);
        rows.emplace_back(at == order.end() ? 0 : at->second, c->number, particle, values);
      }
      std::sort(rows.begin(), rows.end(),
                [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
      for (const auto& [at, classNo, particle, values] : rows) {
        const auto pid = pids.find({classNo, particle});
        if (pid == pids.end()) continue;
        check(trkSetParticleTimestepValues(track, classNo, pid->second, static_cast<int>(t), 0,
                                           const_cast<double*>(values.data())),
              "trkSetParticleTimestepValues");
      }
      if (m.steps[t].finalised) check(trkFinaliseTimestep(track), "trkFinaliseTimestep");
    }
  }
  // A save writes the header of the counts even with no step: saved as the life was.
  if (track && saved && end != EEnd::kSave) check(trkSaveTrack(track), "trkSaveTrack");
  if (track && end == EEnd::kSave) {
    check(trkSaveTrack(track), "trkSaveTrack");
    if (savedFiles) *savedFiles = trktest::Files(dir);
  }
  if (track && end == EEnd::kCloseTrack) check(trkCloseTrack(track), "trkCloseTrack");
  if (file && end == EEnd::kCloseFile) check(trkCloseFile(file), "trkCloseFile");
  if (track) check(trkRelaseTrack(&track), "trkRelaseTrack");
  if (file) check(trkReleaseFile(&file), "trkReleaseFile");
  return error;
}

// The files of a straight write of the model's state (see WriteStraight),
// made in a folder beside the life's whose path is as long as the life's and
// is named as the life's in the files (the statistics name their own file),
// or an error text in "(error)".
template <typename Model, typename RowOrder>
std::map<std::string, std::string> StraightWrite(int format, const Model& m, const RowOrder& order,
                                                 const std::map<int, std::string>& descriptions,
                                                 bool prepared, bool saved, const fs::path& lifeDir,
                                                 const std::string& fileName, EEnd end) {
  const fs::path dir = lifeDir.parent_path() / (lifeDir.filename().string().substr(1) + "~");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::map<std::string, std::string> files;
  const std::string error =
      WriteStraight(format, m, order, descriptions, prepared, saved, dir, fileName, end, &files);
  if (end != EEnd::kSave) files = trktest::Files(dir);
  fs::remove_all(dir);
  const std::string from = dir.string(), to = lifeDir.string();
  for (auto& [name, bytes] : files)
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
      bytes.replace(at, from.size(), to);
  if (!error.empty()) files["(error)"] = error;
  return files;
}

// The first difference of two folders' files, or "".
inline std::string FolderDifference(const std::map<std::string, std::string>& expected,
                                    const std::map<std::string, std::string>& actual) {
  for (const auto& [name, bytes] : expected) {
    const auto other = actual.find(name);
    if (other == actual.end()) return name + " is missing";
    if (other->second != bytes) {
      size_t at = 0;
      while (at < bytes.size() && at < other->second.size() && bytes[at] == other->second[at]) ++at;
      const size_t from = at < 200 ? 0 : at - 200;
      return name + " differs at byte " + std::to_string(at) + ":\n--- straight write:\n" +
             bytes.substr(from, 600) + "\n--- life:\n" + other->second.substr(from, 600);
    }
  }
  for (const auto& [name, bytes] : actual)
    if (!expected.count(name)) return name + " is left beside the file";
  return "";
}

}  // namespace trklife
