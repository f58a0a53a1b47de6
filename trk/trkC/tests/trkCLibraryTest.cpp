/*
 * Exercises the C interface's error texts, its format registry, the loading of plug-ins and the
 * merging of files. Loading a plug-in through the C calls or through the install root's list adds
 * its format to one process-wide factory, which the format queries, clones and merges then read.
 * Because that registry outlives a test, each test that needs the plug-in loads it first, and the
 * list tests empty the registry before and after themselves. The holder that opens a plug-in
 * library is also driven directly, to see its exceptions before the C calls turn them into codes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "trk/trkBase/trkException.h"
#include "trk/trkC/FileDiverDLL.h"
#include "trk/trkC/FileDriverFactory.h"
#include "trk/trkC/trkC.h"
#include "trk/trkFileDriver/FileDriver.h"
#include "trkCTestUtil.h"

namespace {

using trktest::kPluginFormat;
using trktest::TextBuffer;

TEST(trkCErrors, MessagesAndDescriptions) {
  struct Case {
    int code;
    int size;
    int result;
    const char* text;
  };
  // The size counts the terminating null: "no error" has 8 characters, so size 8 answers 1 and
  // leaves the buffer empty, while 9 fits. A code without a message answers -1 but still fills in
  // the fallback text.
  const Case cases[] = {{7, 64, 0, "unkown track format"},
                        {42, 64, -1, "error code not initalised "},
                        {-1, 64, -1, "error code not initalised "},
                        {0, 8, 1, ""},
                        {0, 9, 0, "no error"}};
  for (const Case& c : cases) {
    char buffer[64] = {};
    char* text = buffer;
    EXPECT_EQ(trkGetErrorMessage(c.code, c.size, &text), c.result) << c.code;
    EXPECT_STREQ(buffer, c.text);
  }
  char buffer[64] = {};
  char* text = buffer;
  EXPECT_EQ(trkGetDetailDescription(0x10200005, 64, &text), 0);
  EXPECT_STREQ(buffer, "Timestep Unit");
  EXPECT_EQ(trkGetDetailDescription(0x12345, 64, &text), 0);
  EXPECT_STREQ(buffer, "trk library version");
  // "Timestep Unit" needs 14 bytes with its terminator, so 5 is refused with 1.
  EXPECT_EQ(trkGetDetailDescription(0x10200005, 5, &text), 1);
  EXPECT_DOUBLE_EQ(trkVersion(), 2124.014);
}

class trkCLibrary : public testing::Test {
 protected:
  void SetUp() override { trktest::LoadPlugin(); }
};

TEST_F(trkCLibrary, LoadsPluginsByExactPath) {
  const std::string path = TRK_TEST_PLUGIN;
  const int length = static_cast<int>(path.size());
  EXPECT_EQ(trkLibraryLoadFormat(length, path.c_str(), 0), 0);  // id taken, no replace
  EXPECT_EQ(trkLibraryLoadFormat(length, path.c_str(), 1), 1);
  // A stated length that disagrees with the terminated text is a bad argument (100), as is a null
  // path; a library that cannot be opened answers -1 instead.
  EXPECT_EQ(trkLibraryLoadFormat(length + 1, path.c_str(), 1), 100);
  EXPECT_EQ(trkLibraryLoadFormat(0, nullptr, 1), 100);
  trkGetLastError();
  // A bare name is looked for in the current folder only, never on the search path.
  EXPECT_EQ(trkLibraryLoadFormat(9, "libc.so.6", 1), -1);
  EXPECT_EQ(trkLibraryLoadFormat(12, "/nonexistent", 1), -1);

  int valid = 0;
  EXPECT_EQ(trkLibraryIsValidFormatID(kPluginFormat, &valid), 0);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(trkLibraryIsValidFormatID(99, &valid), 0);
  EXPECT_EQ(valid, 0);
}

TEST_F(trkCLibrary, FormatQueries) {
  // Taken after SetUp, so the count includes the plug-in. Indexes start at 0: count itself is
  // already out of range (7), and count - 1 is the plug-in, registered after the built-in formats.
  const unsigned count = TRK::CFileDriverFactory::GetInstance().FormatCount();
  int n = 0;
  void* out = &n;
  EXPECT_EQ(trkLibraryGetDetail(0x40200002, 0, &out), 0);
  EXPECT_EQ(n, static_cast<int>(count));
  EXPECT_EQ(trkLibraryGetDetail(0x40200001, 0, &out), 100);
  int id = -5;
  EXPECT_EQ(trkLibraryGetFormatID(static_cast<int>(count), &id), 7);
  EXPECT_EQ(trkLibraryGetFormatID(static_cast<int>(count) - 1, &id), 0);
  EXPECT_EQ(id, kPluginFormat);

  TextBuffer text(1024);
  void* value = text.ptr();
  EXPECT_EQ(trkLibraryGetFormatDetail(kPluginFormat, 0x20C0000B, text.length(), &value), 0);
  EXPECT_EQ(text.value(), "TEST_PLUGIN");
  // The buffer now holds a shorter text than declared.
  EXPECT_EQ(trkLibraryGetFormatDetail(kPluginFormat, 0x20000005, text.length(), &value), 100);
  // A fresh buffer is needed for each text query, since an earlier answer shortens the text that
  // the declared length is checked against.
  text = TextBuffer(1024);
  value = text.ptr();
  EXPECT_EQ(trkLibraryGetFormatDetail(kPluginFormat, 0x20000005, text.length(), &value), 0);
  EXPECT_EQ(text.value(), "tpl");
  TextBuffer small(3);
  value = small.ptr();
  EXPECT_EQ(trkLibraryGetFormatDetail(kPluginFormat, 0x20000004, small.length(), &value), 1);
  EXPECT_EQ(small.text, "...");
  value = &n;
  EXPECT_EQ(trkLibraryGetFormatDetail(kPluginFormat, 0x20000002, 0, &value), 0);
  EXPECT_EQ(n, 1);
  // A known format asked for a property it does not have answers 100; an unknown format answers 7.
  EXPECT_EQ(trkLibraryGetFormatDetail(kPluginFormat, 0x10000002, 0, &value), 100);
  EXPECT_EQ(trkLibraryGetFormatDetail(99, 0x20000002, 0, &value), 7);

  const auto& factory = TRK::CFileDriverFactory::GetInstance();
  // The lookup ignores case but takes the extension without its dot.
  EXPECT_EQ(factory.DeriveFormatFromExtension("TPL"), kPluginFormat);
  EXPECT_EQ(factory.DeriveFormatFromExtension(".tpl"), TRK::CFileDriverFactory::kNoFormat);

  void* driver = nullptr;
  EXPECT_EQ(trkLibraryGetDriver(kPluginFormat, &driver), 0);
  ASSERT_NE(driver, nullptr);
  // The variable must be null on entry: a second request is refused with 8, so the first driver is
  // not overwritten and can still be released.
  EXPECT_EQ(trkLibraryGetDriver(kPluginFormat, &driver), 8);
  EXPECT_EQ(trkReleaseFile(&driver), 0);
}

TEST_F(trkCLibrary, CloneFormatKeepsOrReplacesTheOutput) {
  auto& factory = TRK::CFileDriverFactory::GetInstance();
  TRK::IFileDriver* out = new TRK::CFileDriver(7, "X", 0, 1, "x", "x", true, 5);
  // A failed clone must leave the caller's driver alive, as the next line reads its id through the
  // same pointer.
  EXPECT_FALSE(factory.CloneFormat(99, out));
  EXPECT_EQ(out->GetFormatID(), 7);
  EXPECT_TRUE(factory.CloneFormat(kPluginFormat, out));
  EXPECT_EQ(out->GetFormatID(), kPluginFormat);
  delete out;
}

// A plug-in lacking one of its six entry points is refused with the message
// that names the first missing one, in resolving order; the C interface
// answers 100 and registers nothing.
TEST_F(trkCLibrary, PluginsLackingAnEntryPointAreRefused) {
  const char* const entries[] = {"GetDriver",        "GetTRKBaseVersion",    "GetTRKCoreVersion",
                                 "GetDriverVersion", "GetDriverDescription", "GetDriverID"};
  const unsigned formats = TRK::CFileDriverFactory::GetInstance().FormatCount();
  for (const char* entry : entries) {
    SCOPED_TRACE(entry);
    // Each library is named after the entry point it lacks, such as trkTestPluginNoGetDriver.so.
    std::string path = TRK_TEST_PLUGIN_DIR "/trkTestPluginNo";
    path.append(entry).append(".so");
    TRK::FileDiverDLL holder;
    try {
      holder.LoadDriver(path);
      ADD_FAILURE() << "loaded";
    } catch (const trkException& e) {
      const std::string message = std::string("'entrypoint ") + entry + " function not found!'";
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      EXPECT_STREQ(e.GetFunction(), "TRK::FileDiverDLL::LoadDriver");
    }
    // After the throw the holder must look as if nothing had been loaded, down to its placeholder
    // name.
    EXPECT_FALSE(holder.IsLoaded());
    EXPECT_EQ(holder.GetLibraryName(), "nulldrv");
    EXPECT_EQ(trkLibraryLoadFormat(static_cast<int>(path.size()), path.c_str(), 1), 100);
    EXPECT_EQ(trkGetLastError(), 100);
  }
  EXPECT_EQ(TRK::CFileDriverFactory::GetInstance().FormatCount(), formats);
}

TEST(FileDiverDLL, UnloadedHolderHasNoDriver) {
  TRK::FileDiverDLL holder;
  // A file that cannot be opened returns false; only a library that opens but lacks an entry point
  // throws.
  EXPECT_FALSE(holder.LoadDriver("/nonexistent/plugin.so"));
  EXPECT_THROW(holder.GetDriver(), std::exception);
  EXPECT_EQ(holder.GetLibraryName(), "nulldrv");
  TRK::FileDiverDLL loaded;
  ASSERT_TRUE(loaded.LoadDriver(TRK_TEST_PLUGIN));
  TRK::FileDiverDLL copy(loaded);  // holds its own reference
  loaded.UnLoadDriver();
  TRK::IFileDriver* driver = static_cast<TRK::IFileDriver*>(copy.GetDriver());
  EXPECT_EQ(driver->GetFormatID(), kPluginFormat);
  // The driver's code lies in the plug-in, so it must be deleted while copy still holds the
  // library, which it does until the end of the scope.
  delete driver;
}

// The plug-in list of the install root: comments, blank lines and lines
// leaving the list's folder are skipped; the rest load with replace set.
class PluginList : public testing::Test {
 protected:
  void SetUp() override {
    root = trktest::TempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root / "bin/x64/drivers");
    std::filesystem::copy_file(TRK_TEST_PLUGIN, root / "bin/x64/drivers/plugin.so");
    // A loadable plug-in outside the list's folder, so that a refusal can only come from its path.
    std::filesystem::copy_file(TRK_TEST_PLUGIN, root / "outside.so");
    setenv("NORHAVEN_INSTALL_ROOT", (root.string() + "/").c_str(), 1);
    trkFinalise();  // forget the plug-ins loaded so far
  }
  void TearDown() override {
    unsetenv("NORHAVEN_INSTALL_ROOT");
    trkFinalise();
  }
  // The temporary stream closes at the end of the statement, so the list is complete on disk
  // before it is read.
  void WriteList(const std::string& text) { std::ofstream(root / "bin/x64/trk.cfg") << text; }
  static bool Registered() {
    int valid = 0;
    trkLibraryIsValidFormatID(kPluginFormat, &valid);
    return valid == 1;
  }
  std::filesystem::path root;
};

TEST_F(PluginList, LoadsRelativeLinesAfterCommentsAndBlanks) {
  EXPECT_FALSE(Registered());
  // The valid path appears first commented out, then after a missing library, which must not stop
  // the lines behind it.
  WriteList("#drivers/plugin.so\n\nmissing.so\ndrivers/plugin.so\n");
  TRK::InitFileFormatPlugins();
  EXPECT_TRUE(Registered());
  trkFinalise();  // deletes the plug-in's prototype before unloading it
  EXPECT_FALSE(Registered());
}

TEST_F(PluginList, RefusesLinesLeavingTheFolder) {
  // From bin/x64 this resolves to outside.so in the root, which exists.
  WriteList("drivers/../../../outside.so\n#x\n");
  TRK::InitFileFormatPlugins();
  EXPECT_FALSE(Registered());
}

// SetUp creates the folders but no trk.cfg.
TEST_F(PluginList, MissingListIsNoError) {
  TRK::InitFileFormatPlugins();
  EXPECT_FALSE(Registered());
}

TEST(trkCFiles, MergeFilesByKind) {
  const auto dir = trktest::TempDir("merge");
  const std::string source = (dir / "source.bin").string();
  const std::string target = (dir / "target.bin").string();
  std::string bytes(10000, '\0');
  // Multiplying by 7 runs through all 256 byte values, nulls and line ends included, so a copy
  // that treated the file as text would show.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::ofstream(source, std::ios::binary) << bytes;
  std::ofstream(target, std::ios::binary) << "old";
  trktest::LoadPlugin();

  EXPECT_EQ(trkMergeFiles(target.c_str(), 0, source.c_str(), 0, 0, 2), 0);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  // A source that opens but cannot be read (a folder) is not an empty file:
  // the copy fails, and the target keeps its bytes.
  const std::string database = (dir / "kept.track").string();
  std::ofstream(database, std::ios::binary) << std::string(30, 'k');
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(trkMergeFiles(database.c_str(), 0, (dir / "folder").c_str(), 0, 2, 2), 100);
  std::ifstream kept(database, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), std::string(30, 'k'));
  // Kind 1 asks the format itself to merge, which the plug-in does not support (9); kind 5 is no
  // known kind (100), and a null name answers 6.
  EXPECT_EQ(trkMergeFiles(target.c_str(), 0, source.c_str(), 0, kPluginFormat, 1), 9);
  EXPECT_EQ(trkMergeFiles(target.c_str(), 0, source.c_str(), 0, kPluginFormat, 5), 100);
  EXPECT_EQ(trkMergeFiles(nullptr, 0, source.c_str(), 0, kPluginFormat, 1), 6);
  EXPECT_EQ(trkInitMergeFiles(target.c_str(), 0, kPluginFormat, 0), 9);
  EXPECT_EQ(trkFinaliseMergeFiles(nullptr, 0, kPluginFormat, 0, 0), 6);
  trkGetLastError();
  // Leaves 9 as the last error, so that the final check can tell that the unknown format's -1
  // recorded nothing.
  EXPECT_EQ(trkSetFileDetail(nullptr, 0, 0, nullptr), 9);
  EXPECT_EQ(trkMergeFiles(target.c_str(), 0, source.c_str(), 0, 99, 1), -1);
  EXPECT_EQ(trkGetLastError(), 9);  // untouched by the unknown format
}

}  // namespace
