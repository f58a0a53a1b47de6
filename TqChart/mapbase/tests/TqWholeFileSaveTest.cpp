// Every writer that saves a whole file a user names, failing part way (a full
// disk, a failed sync) over the user's files, with no file there, and on a
// device: what was at the path stays as it was and nothing the save made is left
// behind. And saving wherever a plain write could: a file with a second name, a
// file of another user's, a file in a folder its user may not write, the longest
// names.
#include <gtest/gtest.h>
#include <shapefil.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqImage.h"
#include "TqIsolineTestOverlay.h"
#include "platform/avi/AviFile.h"
#include "platform/core/MessageBox.h"
#include "platform/core/tests/SaveFailureSupport.h"
#include "platform/core/tests/TestTemp.h"
#include "platform/emf/EnhMetaFile.h"
#include "platform/gdi/tests/GdiTestSupport.h"

namespace {

using isoline_test::OnChart;

const std::string kOld = "the user's own bytes, kept through a failed save";
// Every writer's output passes this size, so that the limit makes it fail part way.
constexpr rlim_t kLimitBytes = 64;

void DrawSomething(HDC dc) {
  for (int i = 0; i < 40; ++i) {
    MoveToEx(dc, i, 0, nullptr);
    LineTo(dc, 39 - i, 39);
    SetPixel(dc, i, (i * 7) % 40, RGB(i * 6, 255 - i * 6, i * 3));
  }
}

bool SavePng(const std::string& path) {
  TqImageDC image(40, 40);
  DrawSomething(image.dc);
  return TqSaveDCAsPng(image.dc, path.c_str());
}

bool SaveBmp(const std::string& path) {
  TqImageDC image(40, 40);
  DrawSomething(image.dc);
  return TqSaveDCAsBmp(image.dc, path.c_str());
}

bool SavePdf(const std::string& path) {
  CDC printer;
  if (!printer.Attach(TqCreatePdfPrinterDC(path.c_str(), 210, 297, 300))) return false;
  bool ok = printer.StartDoc("saved") > 0 && printer.StartPage() > 0;
  if (ok) DrawSomething(printer.GetSafeHdc());
  ok = ok && printer.EndPage() > 0 && printer.EndDoc() > 0;
  printer.DeleteDC();
  return ok;
}

bool SaveEmf(const std::string& path) {
  HDC meta = CreateEnhMetaFileA(nullptr, path.c_str(), nullptr, nullptr);
  DrawSomething(meta);
  HENHMETAFILE metafile = CloseEnhMetaFile(meta);
  if (metafile) DeleteEnhMetaFile(metafile);
  return metafile != nullptr;
}

// The recorder reports nothing when it closes; the files tell.
bool SaveAvi(const std::string& path) {
  AVIFileInit();
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  bool ok = AVIFileOpenA(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr) == AVIERR_OK;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = header.biHeight = 8;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biSizeImage = 8 * 8 * 3;
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  info.dwScale = 1;
  info.dwRate = 5;
  info.rcFrame = {0, 0, 8, 8};
  ok = ok && AVIFileCreateStreamA(file, &stream, &info) == AVIERR_OK &&
       AVIStreamSetFormat(stream, 0, &header, sizeof header) == AVIERR_OK;
  std::vector<BYTE> frame(header.biSizeImage, 0x40);
  if (ok) AVIStreamWrite(stream, 0, 1, frame.data(), (LONG)frame.size(), AVIIF_KEYFRAME, nullptr, nullptr);
  if (stream) AVIStreamRelease(stream);
  if (file) AVIFileRelease(file);
  AVIFileExit();
  return true;
}

bool SaveImageBmp(const std::string& path) {
  CTqImage image;
  return image.CreateNewBitmap(30, 17, 24, 1) == 1 && image.SaveFile(path.c_str()) == 1;
}

constexpr int kLines = 40;

// kLines separate lines at two levels.
void MakeLines(OnChart& t) {
  std::vector<isoline_test::Segment> segments;
  for (int i = 0; i < kLines; ++i) segments.push_back({i % 2, double(i), 0, double(i), 1.0 + i % 3});
  t.overlay.SetSegments(segments);
  t.overlay.CreateIsolines(CTqRectangle(-1, -1, kLines + 1, kLines + 1), std::vector<float>{5.0f, 7.0f});
  t.overlay.ConnectIsolines();
}

// The XYZ export reports nothing; the files tell.
bool SaveXyz(const std::string& path) {
  OnChart t;
  MakeLines(t);
  t.overlay.WriteXYZFile(CString(path.c_str()));
  return true;
}

std::string g_message;
int CaptureMessage(const char* text, const char*, UINT, UINT) {
  g_message = text;
  return IDOK;
}

bool SaveShapefile(const std::string& path) {
  OnChart t;
  MakeLines(t);
  g_message.clear();
  TqMessageBoxHandler previous = TqSetMessageBoxHandler(CaptureMessage);
  t.overlay.WriteShapeFile(CString(path.c_str()));
  TqSetMessageBoxHandler(previous);
  return g_message.empty();
}

struct Writer {
  const char* name;
  std::vector<std::string> files;  // the target first, then the rest of its set
  std::function<bool(const std::string&)> save;
  bool reportsFailure;
  std::string begins;  // a good file's first bytes
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"PNG", {"mine.png"}, SavePng, true, "\x89PNG"},
      {"BMP", {"mine.bmp"}, SaveBmp, true, "BM"},
      {"PDF", {"mine.pdf"}, SavePdf, true, "%PDF"},
      {"EMF", {"mine.emf"}, SaveEmf, true, std::string("\x01\0\0\0", 4)},
      {"AVI", {"mine.avi"}, SaveAvi, false, "RIFF"},
      {"image BMP", {"mine.bmp"}, SaveImageBmp, true, "BM"},
      {"XYZ", {"mine.xyz"}, SaveXyz, false, ""},
      {"shapefile",
       {"mine.shp", "mine.shx", "mine.dbf", "mine.prj"},
       SaveShapefile,
       true,
       std::string("\0\0\x27\x0a", 4)},
  };
  return writers;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WholeFileSave, ASuccessfulSaveReplacesTheFilesAndLeavesNothingElse) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    TestTempDir dir;
    for (const std::string& name : w.files) WriteBytes(dir.file(name), kOld);
    EXPECT_TRUE(w.save(dir.file(w.files[0])));
    EXPECT_EQ(FolderNames(dir.path()), Sorted(w.files));
    for (const std::string& name : w.files) EXPECT_NE(ReadBytes(dir.file(name)), kOld) << name;
    EXPECT_EQ(ReadBytes(dir.file(w.files[0])).compare(0, w.begins.size(), w.begins), 0);
  }
}

// The size of the largest file of a writer's good save.
off_t LargestFile(const Writer& w) {
  TestTempDir dir;
  w.save(dir.file(w.files[0]));
  off_t largest = 0;
  for (const std::string& name : w.files) {
    struct stat info;
    if (stat(dir.file(name).c_str(), &info) == 0) largest = std::max(largest, info.st_size);
  }
  return largest;
}

// (Compared as a truth, so that a failure names the file without printing its bytes.)
void ExpectOld(const TestTempDir& dir, const std::vector<std::string>& files) {
  for (const std::string& name : files) EXPECT_TRUE(ReadBytes(dir.file(name)) == kOld) << name;
}

// A limit at a few bytes fails a save at once; one at half the output fails it
// where the writer has buffered much and seeks back (a library's seek then fails).
TEST(WholeFileSave, ASaveFailingPartWayLeavesWhatWasThere) {
  for (const Writer& w : Writers()) {
    const off_t half = LargestFile(w) / 2;
    ASSERT_GT(half, off_t(kLimitBytes)) << w.name;
    for (const rlim_t limit : {kLimitBytes, rlim_t(half)}) {
      for (const bool existing : {true, false}) {
        SCOPED_TRACE(std::string(w.name) + (existing ? " over the user's files" : " with no file there") +
                     ", limit " + std::to_string(limit));
        TestTempDir dir;
        if (existing)
          for (const std::string& name : w.files) WriteBytes(dir.file(name), kOld);
        bool saved;
        {
          FileSizeLimit full(limit);
          saved = w.save(dir.file(w.files[0]));
        }
        EXPECT_FALSE(saved && w.reportsFailure);
        EXPECT_EQ(FolderNames(dir.path()), existing ? Sorted(w.files) : std::vector<std::string>{});
        if (existing) ExpectOld(dir, w.files);
      }
    }
  }
}

// Every file a save makes is synced, whole, before it takes the target's place;
// a sync that fails, any of them, leaves every file as it was.
TEST(WholeFileSave, AFailedSyncLeavesWhatWasThere) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    size_t syncs = 0;
    {
      TestTempDir dir;
      for (const std::string& name : w.files) WriteBytes(dir.file(name), kOld);
      SyncWatch watch;
      EXPECT_TRUE(w.save(dir.file(w.files[0])));
      for (const std::string& name : w.files) EXPECT_TRUE(watch.SyncedWhole(dir.file(name))) << name;
      syncs = watch.Calls().size();
    }
    EXPECT_GE(syncs, w.files.size());
    for (size_t failing = 1; failing <= syncs; ++failing) {
      SCOPED_TRACE("sync " + std::to_string(failing) + " fails");
      TestTempDir dir;
      for (const std::string& name : w.files) WriteBytes(dir.file(name), kOld);
      SyncWatch watch{static_cast<int>(failing)};
      const bool saved = w.save(dir.file(w.files[0]));
      EXPECT_FALSE(saved && w.reportsFailure);
      EXPECT_EQ(FolderNames(dir.path()), Sorted(w.files));
      ExpectOld(dir, w.files);
    }
  }
}

// Where a plain write would save, every writer saves: the new content under
// every name, with the owner it had, nothing else left behind (in a folder
// that lets no name go, nothing that could never be removed).
TEST(WholeFileSave, ASaveWorksWhereAPlainWriteWould) {
  enum Where {
    kSecondName,
    kOthersFile,
    kPlainUserInRootsFolder,
    kPlainUserOverOthersFile,
    kLongName,
    kAppendOnlyFolder,
    kImmutableFolder,
    kTemporaryFolderNearlyFull
  };
  const struct {
    Where where;
    const char* name;
  } cases[] = {
      {kSecondName, "a file with a second name"},
      {kOthersFile, "root saving over a user's file"},
      {kPlainUserInRootsFolder, "a user's file in a folder only root may write"},
      {kPlainUserOverOthersFile, "another user's file all may write, in a folder all may write"},
      {kLongName, "a name of 254 bytes"},
      {kAppendOnlyFolder, "a folder marked append-only"},
      {kImmutableFolder, "a folder marked immutable"},
      // A file with a second name, written in place through a temporary copy
      // that fills its folder (libraries writing by name too).
      {kTemporaryFolderNearlyFull, "a temporary folder with a few KiB free"},
  };
  for (const auto& c : cases) {
    for (const Writer& w : Writers()) {
      SCOPED_TRACE(std::string(w.name) + ", " + c.name);
      TestTempDir dir, temporary;
      ASSERT_EQ(chmod(temporary.path().c_str(), 01777), 0);
      const TemporaryFolder tmp(temporary.path());
      std::vector<std::string> files = w.files;
      if (c.where == kLongName) {
        // The only dot second; a shapefile's name must end in its extension.
        for (std::string& name : files) {
          const std::string ext = name.substr(name.size() - 4);
          name = w.files.size() > 1 ? std::string(250, 's') + ext : "a." + std::string(252, 'x');
        }
      }
      const bool linked = c.where == kSecondName || c.where == kTemporaryFolderNearlyFull;
      for (const std::string& name : files) {
        WriteBytes(dir.file(name), kOld);
        if (linked) {
          ASSERT_EQ(link(dir.file(name).c_str(), dir.file(name + "2").c_str()), 0);
        }
        const bool theirs = c.where == kOthersFile || c.where == kPlainUserInRootsFolder;
        if (theirs && chown(dir.file(name).c_str(), kPlainUser, kPlainGroup) != 0)
          GTEST_SKIP() << "not run as root";
        if (c.where == kPlainUserOverOthersFile &&
            (chown(dir.file(name).c_str(), 1, 1) != 0 || chmod(dir.file(name).c_str(), 0666) != 0))
          GTEST_SKIP() << "not run as root";
      }
      const std::vector<std::string> before = FolderNames(dir.path());
      // Unmarked before the folder is removed, whatever the test meets.
      const std::unique_ptr<AppendOnlyFolder> marked(
          c.where == kAppendOnlyFolder  ? new AppendOnlyFolder(dir.path())
          : c.where == kImmutableFolder ? new AppendOnlyFolder(dir.path(), FS_IMMUTABLE_FL)
                                        : nullptr);
      if (marked && !marked->Marked())
        GTEST_SKIP() << "marking a folder needs root and a file system that keeps it";
      bool saved;
      if (c.where == kTemporaryFolderNearlyFull) {
        const int result = RunInMountNamespace([&] {
          return MountFullFolder(temporary.path(), 64 * 1024, 4096) && w.save(dir.file(files[0])) &&
                 FolderNames(temporary.path()) == std::vector<std::string>{"filler"};
        });
        if (result < 0) GTEST_SKIP() << "no mount namespace can be made here";
        saved = result == 1;
      } else if (c.where == kPlainUserInRootsFolder || c.where == kPlainUserOverOthersFile) {
        ASSERT_EQ(chmod(dir.path().c_str(), c.where == kPlainUserInRootsFolder ? 0755 : 0777), 0);
        const int result = RunAsPlainUser([&] { return w.save(dir.file(files[0])); });
        ASSERT_GE(result, 0);
        saved = result == 1;
      } else {
        saved = w.save(dir.file(files[0]));
      }
      EXPECT_TRUE(saved);
      EXPECT_EQ(FolderNames(dir.path()), before);
      EXPECT_TRUE(FolderNames(temporary.path()).empty());
      for (const std::string& name : files) {
        const std::string bytes = ReadBytes(dir.file(name));
        EXPECT_NE(bytes, kOld) << name;
        if (linked) {
          EXPECT_EQ(ReadBytes(dir.file(name + "2")), bytes) << name;
        }
        struct stat info;
        ASSERT_EQ(stat(dir.file(name).c_str(), &info), 0);
        if (c.where == kOthersFile || c.where == kPlainUserInRootsFolder) {
          EXPECT_EQ(info.st_uid, kPlainUser) << name;
          EXPECT_EQ(info.st_gid, kPlainGroup) << name;
        }
        if (c.where == kPlainUserOverOthersFile) {
          EXPECT_EQ(info.st_uid, 1u) << name;
          EXPECT_EQ(info.st_gid, 1u) << name;
          EXPECT_EQ(info.st_mode & 07777, 0666u) << name;
        }
      }
      EXPECT_EQ(ReadBytes(dir.file(files[0])).compare(0, w.begins.size(), w.begins), 0);
    }
  }
}

// A folder on another file system than the test's, removed with its files.
class OtherFileSystemDir {
 public:
  explicit OtherFileSystemDir(const std::string& than) {
    char pattern[] = "/dev/shm/tqsave-XXXXXX";
    struct stat mine, theirs;
    if (!mkdtemp(pattern)) return;
    m_path = pattern;
    if (stat(than.c_str(), &mine) != 0 || stat(m_path.c_str(), &theirs) != 0 || mine.st_dev == theirs.st_dev)
      m_same = true;
  }
  ~OtherFileSystemDir() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  bool Usable() const { return !m_path.empty() && !m_same; }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  bool m_same = false;
};

// A set whose .shp is a link to another file system is replaced whole, the link
// kept; a failure on either side leaves the whole set as it was.
TEST(WholeFileSave, AShapefileSetLinkedAcrossFileSystemsIsReplacedWhole) {
  const Writer& w = Writers().back();
  ASSERT_STREQ(w.name, "shapefile");
  TestTempDir dir;
  const OtherFileSystemDir other(dir.path());
  if (!other.Usable()) GTEST_SKIP() << "no second file system at /dev/shm";
  const std::string real = other.path() + "/real.shp";
  ASSERT_EQ(symlink(real.c_str(), dir.file("mine.shp").c_str()), 0);
  const auto writeOld = [&] {
    WriteBytes(real, kOld);
    for (const std::string& name : w.files)
      if (name != "mine.shp") WriteBytes(dir.file(name), kOld);
  };
  writeOld();
  ASSERT_TRUE(w.save(dir.file("mine.shp")));
  struct stat link;
  ASSERT_EQ(lstat(dir.file("mine.shp").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(FolderNames(other.path()), std::vector<std::string>{"real.shp"});
  EXPECT_EQ(FolderNames(dir.path()), Sorted(w.files));
  SHPHandle shape = SHPOpen(dir.file("mine.shp").c_str(), "rb");
  DBFHandle table = DBFOpen(dir.file("mine.dbf").c_str(), "rb");
  ASSERT_TRUE(shape && table);
  int entities = 0;
  SHPGetInfo(shape, &entities, nullptr, nullptr, nullptr);
  EXPECT_EQ(entities, kLines);
  EXPECT_EQ(DBFGetRecordCount(table), kLines);
  SHPClose(shape);
  DBFClose(table);

  for (int failing = 1; failing <= int(w.files.size()); ++failing) {
    SCOPED_TRACE("sync " + std::to_string(failing) + " fails");
    writeOld();
    SyncWatch watch(failing);
    EXPECT_FALSE(w.save(dir.file("mine.shp")));
    EXPECT_EQ(ReadBytes(real), kOld);
    for (const std::string& name : w.files) EXPECT_EQ(ReadBytes(dir.file(name)), kOld) << name;
    EXPECT_EQ(FolderNames(other.path()), std::vector<std::string>{"real.shp"});
  }
}

// A file of the set bound over its target (a mount point of its own, as a
// container binds a file of its host) is written in place; every other file of
// the set is replaced too, and nothing is left behind.
TEST(WholeFileSave, AFileBoundOverTheTargetIsSaved) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    TestTempDir dir, host, temporary;
    ASSERT_EQ(chmod(temporary.path().c_str(), 01777), 0);
    const TemporaryFolder tmp(temporary.path());
    for (const std::string& name : w.files) WriteBytes(dir.file(name), kOld);
    // The .dbf of a shapefile: the last file its library writes.
    const std::string bound = w.files[std::min<size_t>(2, w.files.size() - 1)];
    const std::string source = host.file(bound);
    WriteBytes(source, kOld);
    const int saved = RunInMountNamespace(
        [&] { return BindFile(source, dir.file(bound)) && w.save(dir.file(w.files[0])); });
    if (saved < 0) GTEST_SKIP() << "no mount namespace can be made here";
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(FolderNames(dir.path()), Sorted(w.files));
    EXPECT_EQ(FolderNames(host.path()), std::vector<std::string>{bound});
    EXPECT_TRUE(FolderNames(temporary.path()).empty());
    EXPECT_TRUE(ReadBytes(source) != kOld);
    for (const std::string& name : w.files)
      if (name != bound) {
        EXPECT_TRUE(ReadBytes(dir.file(name)) != kOld) << name;
      }
    const std::string first = ReadBytes(bound == w.files[0] ? source : dir.file(w.files[0]));
    EXPECT_EQ(first.compare(0, w.begins.size(), w.begins), 0);
  }
}

// A device that takes every byte (/dev/null) as one file of a shapefile set: the
// set cannot be replaced whole, so the export is refused and every file stays.
TEST(WholeFileSave, AShapefileSetWithADeviceMemberIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may make a device node";
  const Writer& w = Writers().back();
  ASSERT_STREQ(w.name, "shapefile");
  for (const std::string& device : w.files) {
    SCOPED_TRACE(device);
    TestTempDir dir;
    for (const std::string& name : w.files)
      if (name != device) WriteBytes(dir.file(name), kOld);
    ASSERT_EQ(TestDevice(dir.path(), device.c_str(), 3), dir.file(device));
    EXPECT_FALSE(w.save(dir.file(w.files[0])));
    EXPECT_TRUE(IsCharDevice(dir.file(device)));
    for (const std::string& name : w.files)
      if (name != device) {
        EXPECT_TRUE(ReadBytes(dir.file(name)) == kOld) << name;
      }
    EXPECT_EQ(FolderNames(dir.path()), Sorted(w.files));
  }
}

TEST(WholeFileSave, ADeviceAtThePathIsNeverRemoved) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    TestTempDir dir;
    const std::string device = FailingDevice(dir.path());
    if (device.empty()) GTEST_SKIP() << "no device node can be made here";
    ASSERT_TRUE(IsCharDevice(device));
    const bool saved = w.save(device);
    EXPECT_FALSE(saved && w.reportsFailure);
    EXPECT_TRUE(IsCharDevice(device));
    const std::vector<std::string> left = FolderNames(dir.path());
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"full"});
  }
}

}  // namespace
