// A class of as many variables as a data table has columns for, and one more.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TrackDBCApiUtil.h"
#include "trk/trkC/trkC.h"

namespace {

namespace fs = std::filesystem;
using namespace trkdbtest;

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The answers of a writer of one class of `variables` variables (one more
// added after the preparation when `late`), one particle and one step, in
// the format (database: write option 1 as it goes, 0 by saves), as letters:
// P the preparation, A the step's add, V its values, F its finalise, S the
// save, R the release of the track; each upper case for 0, lower case else.
// A database whose step's add or save is refused must keep the bytes it had
// before the step.
std::string Writer(const std::string& file, int format, int writeOption, int variables, bool late) {
  std::string answers;
  const auto note = [&](char letter, int rc) {
    answers += rc == trkOK ? letter : static_cast<char>(letter + 32);
  };
  void* driver = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  if (trkCreateFile(file.c_str(), static_cast<int>(file.size()), format, 0, &driver) != trkOK)
    return "no file";
  if (writeOption >= 0) trkSetFileOption(driver, 2, sizeof writeOption, &writeOption);
  if (trkAddTrack(driver, &track, &trackNo) != trkOK) return "no track";
  void* cls = nullptr;
  int classNo = 0;
  trkAddParticleClass(track, &cls, &classNo);
  const auto addVariable = [&](int k) {
    void* variable = nullptr;
    int index = 0;
    const std::string code = "v" + std::to_string(k);
    return trkAddClassVariable(cls, &variable, &index) == trkOK &&
           SetText(variable, trkSetClassVariableDetail, 0x04C0000D, code) == trkOK;
  };
  for (int k = 0; k < variables; ++k)
    if (!addVariable(k)) return "variable " + std::to_string(k) + " refused";
  note('P', trkPrepareDataAccess(track));
  if (late && !addVariable(variables)) return "the late variable refused";
  int pid = 0;
  trkAddParticle(track, classNo, 1, 0, &pid);
  const std::string before = Bytes(file);
  int index = 0;
  const int added = trkAddNextTimestep(track, &index);
  note('A', added);
  const std::vector<double> values(static_cast<std::size_t>(variables + (late ? 1 : 0)), 2.5);
  if (added == trkOK) {
    note('V', trkSetParticleTimestepValues(track, classNo, pid, index, 0, values.data()));
    note('F', trkFinaliseTimestep(track));
  }
  const int saved = trkSaveTrack(track);
  note('S', saved);
  if (format == kDatabase && (added != trkOK || saved != trkOK) && Bytes(file) != before)
    answers += " (the file changed)";
  note('R', trkRelaseTrack(&track));
  trkReleaseFile(&driver);
  return answers;
}

// A data table holds 2,000 columns, 3 of them the driver's: a class of the
// database holds 1,997 variables. One more is refused at the preparation, and
// by every write that would make the class's table (added after the
// preparation, by the first), each leaving the file as it was. The other
// formats take more.
TEST(TrackDBCApiColumns, AClassHoldsAsManyVariablesAsItsTableHasColumnsFor) {
  const struct {
    const char* what;
    int format, writeOption, variables;
    bool late;
    const char* answers;
  } cases[] = {
      {"database as it goes, 1,997", kDatabase, 1, 1997, false, "PAVFSR"},
      {"database by saves, 1,997", kDatabase, 0, 1997, false, "PAVFSR"},
      {"database as it goes, 1,998", kDatabase, 1, 1998, false, "pasR"},
      {"database by saves, 1,998", kDatabase, 0, 1998, false, "pAVFsr"},
      {"database as it goes, 1,998th after the preparation", kDatabase, 1, 1997, true, "PasR"},
      {"database by saves, 1,998th after the preparation", kDatabase, 0, 1997, true, "PAVFsr"},
      {"XML", 0, -1, 1998, false, "PAVFSR"},
      {"text table", 10, -1, 1998, false, "PAVFSR"},
      {"KML", 3, -1, 1998, false, "PAVFSR"},
      {"statistics", 15, -1, 1998, false, "PAVFSR"},
  };
  const fs::path dir = TempDir();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = (dir / ("run" + std::to_string(c.format) + ".out")).string();
    fs::remove(file);
    EXPECT_EQ(Writer(file, c.format, c.writeOption, c.variables, c.late), c.answers);
  }
}

}  // namespace
