// The XML track files through the C interface of trkC, as programs of the
// suite write and read them: both layouts round trip a track, every file
// written is well-formed XML to an outside reader (xmllint, from Debian's
// libxml2-utils), and the drivers read each other's files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "trk/trkC/trkC.h"
#include "trk/trkFileDriverDB/tests/TestFolder.h"

namespace {

// One particle class as written and as expected back. The three lists run in parallel: entry k of
// each describes variable k, so they must have the same length.
struct ClassSpec {
  const char* name;
  std::vector<const char*> codes;
  std::vector<int> items, units;
};
// The second name holds characters that XML reserves, so it comes back whole only if it is escaped
// and unescaped correctly. Item 999 with unit 0 is what the reader gives a variable before its QTY
// elements are read, so the third variable of each class must come back with just these values.
const ClassSpec kClasses[] = {
    {"Drifters", {"x", "y", "z"}, {100183, 100183, 999}, {1000, 1000, 0}},
    {"Oil & <sheen>", {"x", "y", "mass"}, {100157, 100157, 999}, {2401, 2401, 0}},
};
// The times lie 30 seconds apart, which matches the default step length of WriteFile.
const int kTimesteps = 3;
const char* const kTimes[kTimesteps] = {"2023-06-01 00:00:00", "2023-06-01 00:00:30", "2023-06-01 00:01:00"};

// A value that differs for each class, particle, step and variable, so that a mix-up shows in the
// comparison. The divisions by 7 and 3 give fractions with no short decimal form, and the class
// adds only 1e-9, which is lost unless nearly all digits are written. Class 1, particle 1, step 0,
// variable 0 gives 1000 / 7 + 1e-9, about 142.857142858.
double Value(int cls, int number, int timestep, int k) {
  return (number * 1000.0 + timestep) / 7.0 - k / 3.0 + cls * 1e-9;
}
// Particle number present at timestep: odd numbers skip the middle step.
bool Present(int number, int timestep) { return !(number % 2 == 1 && timestep == 1); }
// Gives the sources 1, 2, 0, 1, 2 for particles 1 to 5, so zero and repeated sources are both
// covered.
int Source(int number) { return number % 3; }

// An ASSERT that fails here leaves only this function; the test is marked as failed, but the
// caller goes on. The same holds for WriteFile and ExpectTrack.
void SetText(void* track, int id, const std::string& text) {
  ASSERT_EQ(trkSetTrackDetail(track, id, static_cast<int>(text.size()), const_cast<char*>(text.c_str())),
            trkOK);
}

// Writes the track with the Source element and full precision, and each
// further option (id, value), stating a step length of `length` seconds and
// `expected` steps to come.
void WriteFile(const std::string& file, int format, const std::vector<std::pair<int, int>>& options = {},
               double length = 30, int expected = kTimesteps) {
  void* driver = nullptr;
  ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), format, 0, &driver), trkOK);
  // Seventeen significant digits are enough to bring any double back exactly. The caller's options
  // are set after these two, so a pair such as {5, 3} replaces the precision given here.
  std::vector<std::pair<int, int>> all = {{2, 1}, {5, 17}};
  all.insert(all.end(), options.begin(), options.end());
  for (auto& option : all) ASSERT_EQ(trkSetFileOption(driver, option.first, 0, &option.second), trkOK);
  void* track = nullptr;
  int trackNo = 0;
  ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
  // The track's details, classes and variables are all set before the first timestep is added,
  // because that step brings the header which states them.
  SetText(track, 0x10C00001, "engine 'one'");
  SetText(track, 0x10C0000A, "PROJCS[\"UTM\"]");
  SetText(track, 0x10040008, kTimes[0]);
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200006, 0, &length), trkOK);
  ASSERT_EQ(trkSetTrackDetail(track, 0x10200007, 0, &expected), trkOK);
  for (const ClassSpec& spec : kClasses) {
    void* cls = nullptr;
    int number = 0;
    ASSERT_EQ(trkAddParticleClass(track, &cls, &number), trkOK);
    const std::string name = spec.name;
    ASSERT_EQ(trkSetParticleClassDetail(cls, 0x08C00001, static_cast<int>(name.size()), name.c_str()), trkOK);
    for (size_t k = 0; k < spec.codes.size(); ++k) {
      void* variable = nullptr;
      int index = 0;
      ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
      const std::string code = spec.codes[k];
      ASSERT_EQ(trkSetClassVariableDetail(variable, 0x04C0000D, static_cast<int>(code.size()),
                                          const_cast<char*>(code.c_str())),
                trkOK);
      int item = spec.items[k], unit = spec.units[k];
      ASSERT_EQ(trkSetClassVariableDetail(variable, 0x04200007, 0, &item), trkOK);
      ASSERT_EQ(trkSetClassVariableDetail(variable, 0x04200008, 0, &unit), trkOK);
    }
  }
  // Comes after the last variable and before the first timestep: the number of variables decides
  // how many values a particle's row takes.
  ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
  for (int i = 0; i < kTimesteps; ++i) {
    int index = -1;
    ASSERT_EQ(trkAddTimestep(track, kTimes[i], 100 + i, &index), trkOK);
    for (int c = 1; c <= 2; ++c)
      for (int number = 1; number <= 5; ++number) {
        // An absent particle gets no row at all, so the middle step holds only particles 2 and 4.
        if (!Present(number, i)) continue;
        int pid = 0;
        // The particle is added again at each step under the same number and source; the values
        // are then stored under the pid this call returns, not under the particle number.
        ASSERT_EQ(trkAddParticle(track, c, static_cast<unsigned>(number), Source(number), &pid), trkOK);
        const double values[] = {Value(c, number, i, 0), Value(c, number, i, 1), Value(c, number, i, 2)};
        ASSERT_EQ(trkSetParticleTimestepValues(track, c, pid, i, 0, values), trkOK);
      }
    ASSERT_EQ(trkFinaliseTimestep(track), trkOK);
  }
  ASSERT_EQ(trkSaveTrack(track), trkOK);
  ASSERT_EQ(trkRelaseTrack(&track), trkOK);
  ASSERT_EQ(trkReleaseFile(&driver), trkOK);
}

// Reads a text detail through whichever getter is passed in. The buffer starts full of dots, so a
// getter that wrote no terminating zero would leave dots behind the text and fail the comparison.
// A failed call gives "(failed)", which no expected text equals.
std::string Text(int (*get)(void*, int, int, void**), void* handle, int id) {
  std::string buffer(64, '.');
  void* out = buffer.data();
  if (get(handle, id, 64, &out) != trkOK) return "(failed)";
  return buffer.c_str();
}

// Opens the file with the given driver and compares everything WriteFile stored by default: texts,
// timesteps, classes, variables, and each particle's source and values. It fits only files written
// with full precision, as the values are compared for exact equality.
void ExpectTrack(const std::string& file, int format) {
  void* driver = nullptr;
  ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), format, 1, 0, &driver), trkOK);
  void* track = nullptr;
  ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
  EXPECT_EQ(Text(trkGetTrackDetail, track, 0x10C00001), "engine 'one'");
  EXPECT_EQ(Text(trkGetTrackDetail, track, 0x10C0000A), "PROJCS[\"UTM\"]");
  EXPECT_EQ(Text(trkGetTrackDetail, track, 0x10040008), kTimes[0]);
  int timesteps = 0;
  ASSERT_EQ(trkCountTimesteps(track, &timesteps), trkOK);
  ASSERT_EQ(timesteps, kTimesteps);
  for (int i = 0; i < kTimesteps; ++i) {
    // Starts at a value that is no valid index, so a call that reports success without setting it
    // is noticed at step 0 too.
    int index = -1;
    EXPECT_EQ(trkFindTimestep(track, kTimes[i], 0, &index), trkOK);
    EXPECT_EQ(index, i);
  }
  int classes = 0;
  ASSERT_EQ(trkCountParticleClass(track, &classes), trkOK);
  ASSERT_EQ(classes, 2);
  for (int c = 1; c <= 2; ++c) {
    const ClassSpec& spec = kClasses[c - 1];
    void* cls = nullptr;
    int number = 0;
    ASSERT_EQ(trkGetnthParticleClass(track, c - 1, &number, &cls), trkOK);
    EXPECT_EQ(number, c);
    EXPECT_EQ(Text(trkGetParticleClassDetail, cls, 0x08C00001), spec.name);
    for (size_t k = 0; k < spec.codes.size(); ++k) {
      void* variable = nullptr;
      ASSERT_EQ(trkGetClassVariableFromID(cls, static_cast<int>(k), &variable), trkOK);
      EXPECT_EQ(Text(trkGetClassVariableDetail, variable, 0x04C0000D), spec.codes[k]);
      // Neither start value occurs in kClasses. The unit starts at -1 because 0 is an expected
      // unit.
      int item = 0, unit = -1;
      void* out = &item;
      ASSERT_EQ(trkGetClassVariableDetail(variable, 0x04200007, 0, &out), trkOK);
      out = &unit;
      ASSERT_EQ(trkGetClassVariableDetail(variable, 0x04200008, 0, &out), trkOK);
      EXPECT_EQ(item, spec.items[k]) << spec.codes[k];
      EXPECT_EQ(unit, spec.units[k]) << spec.codes[k];
    }
    for (int i = 0; i < kTimesteps; ++i) {
      int count = 0;
      ASSERT_EQ(trkCountParticles(track, i, c, &count), trkOK);
      // Particles 1, 3 and 5 are missing at step 1, which leaves 2 of the 5.
      EXPECT_EQ(count, i == 1 ? 2 : 5);
      for (int n = 0; n < count; ++n) {
        int particle = 0, source = -1, pid = 0;
        // Asks by position within the step and gets the particle number back. The expected source
        // and values are computed from that number, so the check doesn't depend on the order in
        // which the particles are listed.
        ASSERT_EQ(trkGetnthParticleInTimestep(track, c, i, n, &particle, &source), trkOK);
        EXPECT_EQ(source, Source(particle));
        ASSERT_EQ(trkGetPIDFromNumber(track, c, particle, 0, &pid), trkOK);
        std::vector<double> values(3);
        double* out = values.data();
        ASSERT_EQ(trkGetParticleTimestepValues(track, c, pid, i, 0, &out), trkOK);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(values[k], Value(c, particle, i, k)) << particle << " " << i;
      }
    }
  }
  EXPECT_EQ(trkRelaseTrack(&track), trkOK);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

// xmllint's verdict on a file: 0 when it is well-formed XML.
int XmlLint(const std::string& file) {
  // The option --noout keeps xmllint from printing the document, and its messages join the test's
  // output. A shell that can't find xmllint returns a nonzero status too, so the tests then fail
  // instead of passing unchecked.
  const std::string command = "xmllint --noout '" + file + "' 2>&1";
  return std::system(command.c_str());
}

TEST(TrackXMLCApi, BothLayoutsRoundTripAndEitherDriverReadsThem) {
  TestFolder folder;
  const std::filesystem::path& dir = folder.Path();
  // Plain, and with the stylesheet and every line break option.
  const std::vector<std::pair<int, int>> optionSets[] = {{}, {{1, 1}, {8, 1}, {9, 1}, {10, 1}}};
  for (int format : {0, 1})
    for (size_t set = 0; set < 2; ++set) {
      SCOPED_TRACE(std::to_string(format) + " options " + std::to_string(set));
      const std::string file =
          (dir / ("layout" + std::to_string(format) + "_" + std::to_string(set) + ".xml")).string();
      WriteFile(file, format, optionSets[set]);
      EXPECT_EQ(XmlLint(file), 0);
      ExpectTrack(file, format);
      // With formats 0 and 1, 1 - format is the other driver, so each layout is read by both.
      ExpectTrack(file, 1 - format);
    }
  // The stylesheet has one fixed name, so all the files in this folder share it and one check
  // after the loops is enough.
  EXPECT_EQ(XmlLint((dir / "NorhavenRenderParticleTrack.xsl").string()), 0);
}

// The precision and width options shape the values: the header's numbers
// (step length, times, counts) keep every digit whatever they are set to, a
// step length of nine significant digits too.
TEST(TrackXMLCApi, TheValueOptionsLeaveTheHeaderWhole) {
  TestFolder folder;
  const std::vector<std::pair<int, int>> optionSets[] = {{{5, 3}}, {{5, 1}}, {{5, 2}, {6, 12}}};
  // The step length is only stated in the header here; the timesteps stay 30 seconds apart. Cut to
  // three digits, 86399 would come back as 86400 and 123456789 as 123000000, while 7 survives any
  // precision.
  for (const int format : {0, 1})
    for (const auto& options : optionSets)
      for (const double length : {1234.0, 86399.0, 7.0, 123456789.0}) {
        // Relies on each option set listing the precision, option 5, first.
        const int precision = options.front().second;
        SCOPED_TRACE("format " + std::to_string(format) + ", precision " + std::to_string(precision) + ", " +
                     std::to_string(length) + " s");
        const std::string file = (folder.Path() / "options.xml").string();
        WriteFile(file, format, options, length);
        void* driver = nullptr;
        ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), format, 1, 0, &driver), trkOK);
        void* track = nullptr;
        ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
        double read = 0.0;
        void* out = &read;
        EXPECT_EQ(trkGetTrackDetail(track, 0x10200006, 0, &out), trkOK);
        EXPECT_EQ(read, length);
        int count = 0;
        out = &count;
        // The reader works this count out from the header's times and step length. For a length of
        // 1234 and a span of 2468 seconds it gets round(2468 / 1234) + 1 = 3.
        EXPECT_EQ(trkGetTrackDetail(track, 0x10200007, 0, &out), trkOK);
        EXPECT_EQ(count, kTimesteps);
        for (int i = 0; i < kTimesteps; ++i) {
          int index = -1;
          EXPECT_EQ(trkFindTimestep(track, kTimes[i], 0, &index), trkOK);
          EXPECT_EQ(index, i);
        }
        // A value keeps the digits the precision gives it.
        int pid = 0;
        ASSERT_EQ(trkGetPIDFromNumber(track, 1, 1, 0, &pid), trkOK);
        double values[3] = {};
        double* row = values;
        ASSERT_EQ(trkGetParticleTimestepValues(track, 1, pid, 0, 0, &row), trkOK);
        char text[64];
        // Repeats the rounding with printf: 142.857... becomes 143 at precision 3, 1.4e+02 at 2
        // and 1e+02 at 1. The width of 12 in the last set must not change the number read.
        std::snprintf(text, sizeof text, "%.*g", precision, Value(1, 1, 0, 0));
        EXPECT_EQ(values[0], std::strtod(text, nullptr));
        trkRelaseTrack(&track);
        trkReleaseFile(&driver);
      }
}

TEST(TrackXMLCApi, FilesNamedWithoutExtensionGetOne) {
  TestFolder folder;
  const std::filesystem::path& dir = folder.Path();
  const std::string base = (dir / "plain").string();
  WriteFile(base, 0);
  EXPECT_TRUE(std::filesystem::exists(base + ".xml"));
  // An empty file is not well-formed, so this also shows that the track itself went into the file
  // with the extension.
  EXPECT_EQ(XmlLint(base + ".xml"), 0);
}

TEST(TrackXMLCApi, BrokenFilesFailWithErrorCode100) {
  TestFolder folder;
  const std::filesystem::path& dir = folder.Path();
  const std::string good = (dir / "good.xml").string();
  WriteFile(good, 1);
  std::string text;
  {
    FILE* f = std::fopen(good.c_str(), "rb");
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  const std::string cut = (dir / "cut.xml").string();
  FILE* f = std::fopen(cut.c_str(), "wb");
  // Half of the bytes leaves the root element open, so the parse can't end properly. Binary mode
  // on both sides keeps the line breaks as they were written.
  std::fwrite(text.data(), 1, text.size() / 2, f);
  std::fclose(f);
  void* driver = nullptr;
  // Opening the file is expected to succeed even though it is cut; the error comes when the track
  // is opened and the content is parsed. The track handle must then stay null, and the driver must
  // still release normally.
  ASSERT_EQ(trkOpenFile(cut.c_str(), static_cast<int>(cut.size()), 0, 1, 0, &driver), trkOK);
  void* track = nullptr;
  EXPECT_EQ(trkOpenTrack(driver, 1, &track), trkUNDEFINED);
  EXPECT_EQ(track, nullptr);
  EXPECT_EQ(trkReleaseFile(&driver), trkOK);
}

// Reads without line break conversion, so two results are equal only if the files match byte for
// byte. A file that can't be opened gives an empty text.
std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A track opened on a file created for writing is empty, and releasing it
// closes the file. A writer that goes on with the handle is refused at its
// first write (the timestep that brings the header), and at every write
// after it, and the file stays as the release left it.
TEST(TrackXMLCApi, WritesThroughAHandleWhoseFileIsClosedFail) {
  TestFolder folder;
  for (int format : {0, 1}) {
    SCOPED_TRACE(format);
    const std::string file = folder.File("closed" + std::to_string(format) + ".xml");
    void* driver = nullptr;
    void* track = nullptr;
    ASSERT_EQ(trkCreateFile(file.c_str(), static_cast<int>(file.size()), format, 0, &driver), trkOK);
    ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
    int steps = -1;
    EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
    EXPECT_EQ(steps, 0);
    ASSERT_EQ(trkRelaseTrack(&track), trkOK);
    // Taken after the release, as the state every later call must leave alone. The xmllint check
    // below also rules out an empty text, which would make the final comparison meaningless.
    const std::string closed = Bytes(file);
    EXPECT_EQ(XmlLint(file), 0);

    track = nullptr;
    int trackNo = 0;
    ASSERT_EQ(trkAddTrack(driver, &track, &trackNo), trkOK);
    SetText(track, 0x10040008, kTimes[0]);
    void* cls = nullptr;
    int classNo = 0;
    ASSERT_EQ(trkAddParticleClass(track, &cls, &classNo), trkOK);
    void* variable = nullptr;
    int index = 0;
    // This is the class's only variable, so the single double passed further down is a complete
    // row.
    ASSERT_EQ(trkAddClassVariable(cls, &variable, &index), trkOK);
    ASSERT_EQ(trkPrepareDataAccess(track), trkOK);
    EXPECT_EQ(trkAddTimestep(track, kTimes[0], 0, &index), trkUNDEFINED);
    int pid = 0;
    const double value = 1.0;
    // Adding a particle and setting its values are expected to succeed although the timestep was
    // refused, since they change only the track in memory. The calls around them that have to
    // reach the file fail.
    ASSERT_EQ(trkAddParticle(track, classNo, 1, 0, &pid), trkOK);
    EXPECT_EQ(trkSetParticleTimestepValues(track, classNo, pid, 0, 0, &value), trkOK);
    EXPECT_EQ(trkFinaliseTimestep(track), trkUNDEFINED);
    EXPECT_EQ(trkAddNextTimestep(track, &index), trkUNDEFINED);
    EXPECT_EQ(trkSaveTrack(track), trkUNDEFINED);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&driver), trkOK);
    EXPECT_EQ(Bytes(file), closed);
  }
}

// A track read from a file takes no timestep, though its header expects
// more: the add is refused where it is made (100), the track lists the
// file's steps and the file stays as it was.
TEST(TrackXMLCApi, ATrackReadFromAFileRefusesATimestepWhereItIsAdded) {
  TestFolder folder;
  for (int format : {0, 1}) {
    SCOPED_TRACE(format);
    const std::string file = folder.File("read" + std::to_string(format) + ".xml");
    // Announces five steps but writes three, so the refusal below can't come from a full track.
    WriteFile(file, format, {}, 30, kTimesteps + 2);
    const std::string written = Bytes(file);
    void* driver = nullptr;
    ASSERT_EQ(trkOpenFile(file.c_str(), static_cast<int>(file.size()), format, 1, 0, &driver), trkOK);
    void* track = nullptr;
    ASSERT_EQ(trkOpenTrack(driver, 1, &track), trkOK);
    int index = -1;
    // The time is the regular next step, 30 seconds after the last one, so nothing about the date
    // itself gives a reason to refuse it.
    EXPECT_EQ(trkAddTimestep(track, "2023-06-01 00:01:30", 3, &index), trkUNDEFINED);
    EXPECT_EQ(trkAddNextTimestep(track, &index), trkUNDEFINED);
    // Neither refused call may have touched the index.
    EXPECT_EQ(index, -1);
    int steps = -1;
    EXPECT_EQ(trkCountTimesteps(track, &steps), trkOK);
    EXPECT_EQ(steps, kTimesteps);
    // Saving a track that was only read is expected to report success and, as the last comparison
    // shows, to leave the file's bytes unchanged.
    EXPECT_EQ(trkSaveTrack(track), trkOK);
    EXPECT_EQ(trkRelaseTrack(&track), trkOK);
    EXPECT_EQ(trkReleaseFile(&driver), trkOK);
    EXPECT_EQ(Bytes(file), written);
  }
}

}  // namespace
