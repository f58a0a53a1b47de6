// The export formats as the C interface sees them: their registry rows and a
// file merge through a fresh clone of the format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/tests/SaveFailureSupport.h"
#include "platform/core/tests/TestTemp.h"
#include "trk/trkC/FileDriverFactory.h"
#include "trkCTestUtil.h"

using trktest::TextBuffer;

TEST(trkCExportFormatsTest, RegistryRowsOfTheExportFormats) {
  struct Row {
    int id;
    const char* textId;
    int type;
    const char* description;
    const char* extension;
    int engine;
    int merge;
  };
  const Row rows[] = {
      {3, "KML", 0, "Norhaven KML Particle Track", "kml", 5, 1},
      {10, "TXT", 0, "Norhaven TXT table Particle Track", "txt", 4, 0},
      {11, "COUNT_TXT", 2, "Norhaven Particle Track Particle Count, txt", "txt", 4, 0},
      {12, "COUNT_GRD0", 2, "Norhaven Particle Track Particle Count, grd0", "grd0", 5, 1},
      {13, "HEADER", 3, "Norhaven Particle Track Info", "txt", 4, 0},
      {14, "GRD0", 0, "Norhaven Grd0 Particle Track", "grd0", 5, 1},
      {15, "STATISTICS", 1, "Norhaven Particle Track Statistics", "txt", 4, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.textId);
    auto integer = [&row](int property) {
      int n = -99;
      void* value = &n;
      EXPECT_EQ(trkLibraryGetFormatDetail(row.id, property, 0, &value), 0);
      return n;
    };
    auto text = [&row](int property) {
      TextBuffer buffer(128);
      void* value = buffer.ptr();
      EXPECT_EQ(trkLibraryGetFormatDetail(row.id, property, buffer.length(), &value), 0);
      return buffer.value();
    };
    EXPECT_EQ(integer(0x20000001), row.id);
    EXPECT_EQ(integer(0x20000002), 1);
    EXPECT_EQ(integer(0x20000006), 1);
    EXPECT_EQ(integer(0x20000007), 0);
    EXPECT_EQ(integer(0x20000008), row.merge);
    EXPECT_EQ(integer(0x20000009), row.engine);
    EXPECT_EQ(integer(0x2020000A), row.type);
    EXPECT_EQ(text(0x20C0000B), row.textId);
    EXPECT_EQ(text(0x20000004), row.description);
    EXPECT_EQ(text(0x20000005), row.extension);
  }
  EXPECT_EQ(TRK::CFileDriverFactory::GetInstance().DeriveFormatFromExtension("GRD0"), 12);
  EXPECT_EQ(TRK::CFileDriverFactory::GetInstance().DeriveFormatFromExtension("kml"), 3);
}

TEST(trkCExportFormatsTest, FileMergeOfFormatsWithAndWithoutIt) {
  const auto dir = trktest::TempDir("export_merge");
  const std::string a = (dir / "a.kml").string();
  const std::string b = (dir / "b.kml").string();
  std::ofstream(a) << "<?xml version=\"1.0\"?>\n<kml>\n<Document>\n</Document>\n</kml>";
  std::ofstream(b) << "<?xml version=\"1.0\"?>\n<kml>\n<Document>\n</Document>\n</kml>";
  EXPECT_EQ(trkMergeFiles(a.c_str(), 0, b.c_str(), 0, 3, 1), 0);
  std::ofstream(b) << "<?xml version=\"1.1\"?>\n<kml>\n<Document>\n</Document>\n</kml>";
  EXPECT_EQ(trkMergeFiles(a.c_str(), 0, b.c_str(), 0, 3, 1), 100);
  EXPECT_EQ(trkMergeFiles(a.c_str(), 0, b.c_str(), 0, 10, 1), trkNOT_SUPPORTED);
  EXPECT_EQ(trkMergeFiles(a.c_str(), 0, b.c_str(), 0, 12, 1), 100);
}

// A merge that fails part way (a full disk), or whose target is a device, leaves
// the target as it was and nothing of its own in the folder.
TEST(trkCExportFormatsTest, AFailedFileMergeLeavesTheTarget) {
  struct Case {
    const char* name;
    int format, kind;
    const char* target;
    std::string targetText, sourceText;
  };
  const std::string kml = "<?xml version=\"1.0\"?>\n<kml>\n<Document>\n</Document>\n</kml>";
  const Case cases[] = {
      {"copy", 0, 2, "target.bin", std::string(100, 'o'), std::string(10000, 's')},
      {"KML", 3, 1, "a.kml", kml, kml},
  };
  for (const Case& c : cases) {
    for (const bool device : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (device ? " onto a device" : " with a full disk"));
      TestTempDir dir;
      const std::string source = dir.file("source");
      WriteBytes(source, c.sourceText);
      const std::string target = device ? FailingDevice(dir.path()) : dir.file(c.target);
      if (target.empty()) continue;  // no device node can be made here
      if (!device) WriteBytes(target, c.targetText);
      const std::vector<std::string> before = FolderNames(dir.path());
      {
        // The device refuses the bytes itself.
        const std::unique_ptr<FileSizeLimit> full(device ? nullptr : new FileSizeLimit(32));
        EXPECT_NE(trkMergeFiles(target.c_str(), 0, source.c_str(), 0, c.format, c.kind), 0);
      }
      trkGetLastError();
      EXPECT_EQ(FolderNames(dir.path()), before);
      EXPECT_TRUE(device ? IsCharDevice(target) : ReadBytes(target) == c.targetText);
    }
  }
}

// A copy merge into a file with a second name (a hard link) reaches both names,
// as a plain write would.
TEST(trkCExportFormatsTest, ACopyMergeKeepsTheTargetsOtherNames) {
  TestTempDir dir;
  const std::string source = dir.file("source"), target = dir.file("target"), other = dir.file("other");
  WriteBytes(source, std::string(10000, 's'));
  WriteBytes(target, std::string(100, 'o'));
  ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
  EXPECT_EQ(trkMergeFiles(target.c_str(), 0, source.c_str(), 0, 0, 2), 0);
  EXPECT_EQ(ReadBytes(target), std::string(10000, 's'));
  EXPECT_EQ(ReadBytes(other), std::string(10000, 's'));
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"other", "source", "target"}));
}
