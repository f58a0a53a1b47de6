#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/core/TqFileReplacement.h"
#include "platform/core/tests/SaveFailureSupport.h"
#include "platform/core/tests/TestTemp.h"

namespace {

const std::string kOld = "the user's own bytes";

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Saves `bytes` to `path` the way every writer does.
bool Save(const std::string& path, const std::string& bytes, mode_t newFileMode = 0666) {
  CTqFileReplacement save;
  if (!save.Open(path.c_str(), newFileMode)) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), save.Stream()) == bytes.size();
  return save.Commit(written);
}

TEST(TqFileReplacement, ASaveReplacesOrKeepsTheTargetAndLeavesNothingElse) {
  struct Case {
    const char* name;
    bool existing;
    size_t bytes;
    rlim_t limit;  // 0: none
    bool succeeds;
  };
  const Case cases[] = {
      {"new file", false, 5000, 0, true},
      {"replaced file", true, 5000, 0, true},
      {"replaced by an empty file", true, 0, 0, true},
      {"fails part way over a file", true, 100000, 4096, false},
      {"fails part way with no file", false, 100000, 4096, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTempDir dir;
    const std::string target = dir.file("mine.png");
    if (c.existing) WriteBytes(target, kOld);
    const std::string bytes(c.bytes, 'x');
    bool saved;
    {
      std::unique_ptr<FileSizeLimit> limit(c.limit ? new FileSizeLimit(c.limit) : nullptr);
      saved = Save(target, bytes);
    }
    EXPECT_EQ(saved, c.succeeds);
    const std::vector<std::string> left = FolderNames(dir.path());
    if (c.succeeds || c.existing) {
      EXPECT_EQ(left, std::vector<std::string>{"mine.png"});
      EXPECT_EQ(ReadBytes(target), c.succeeds ? bytes : kOld);
    } else {
      EXPECT_TRUE(left.empty());
    }
  }
}

TEST(TqFileReplacement, ADeviceIsWrittenInPlaceAndNeverRemoved) {
  TestTempDir dir;
  const std::string device = FailingDevice(dir.path());
  if (device.empty()) GTEST_SKIP() << "no device node can be made here";
  ASSERT_TRUE(IsCharDevice(device));
  EXPECT_FALSE(Save(device, std::string(100000, 'x')));
  EXPECT_TRUE(IsCharDevice(device));
  const std::string null = NullDevice(dir.path());
  EXPECT_TRUE(Save(null, "bytes for nowhere"));
  EXPECT_TRUE(IsCharDevice(null));
  const std::vector<std::string> left = FolderNames(dir.path());
  EXPECT_TRUE(left.empty() || left == (std::vector<std::string>{"full", "null"}));
}

TEST(TqFileReplacement, PermissionsFollowTheUmaskOrTheReplacedFile) {
  TestTempDir dir;
  const mode_t old = umask(022);
  const std::string fresh = dir.file("fresh.bmp"), kept = dir.file("kept.bmp"), secret = dir.file("secret");
  EXPECT_TRUE(Save(fresh, "a"));
  EXPECT_EQ(ModeOf(fresh), 0644u);
  WriteBytes(kept, kOld);
  chmod(kept.c_str(), 0640);
  EXPECT_TRUE(Save(kept, "b"));
  EXPECT_EQ(ModeOf(kept), 0640u);
  EXPECT_TRUE(Save(secret, "c", 0600));
  EXPECT_EQ(ModeOf(secret), 0600u);
  umask(old);
}

TEST(TqFileReplacement, ALinkIsKeptAndTheFileItNamesReplaced) {
  TestTempDir dir;
  WriteBytes(dir.file("real.pdf"), kOld);
  ASSERT_EQ(symlink("real.pdf", dir.file("link.pdf").c_str()), 0);
  EXPECT_TRUE(Save(dir.file("link.pdf"), "new"));
  struct stat info;
  ASSERT_EQ(lstat(dir.file("link.pdf").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadBytes(dir.file("real.pdf")), "new");
}

TEST(TqFileReplacement, AReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  TestTempDir dir;
  const std::string target = dir.file("locked.txt");
  WriteBytes(target, kOld);
  chmod(target.c_str(), 0444);
  EXPECT_FALSE(Save(target, "new"));
  EXPECT_EQ(ReadBytes(target), kOld);
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"locked.txt"});
}

TEST(TqFileReplacement, AFolderOrAMissingFolderIsRefused) {
  TestTempDir dir;
  CTqFileReplacement save;
  EXPECT_FALSE(save.Open(dir.path().c_str()));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(save.Open(dir.file("no/such/file").c_str()));
  EXPECT_FALSE(save.Open(""));
  EXPECT_TRUE(FolderNames(dir.path()).empty());
}

TEST(TqFileReplacement, SiblingsDifferOnlyInTheExtensionAndADiscardedSetLeavesNothing) {
  TestTempDir dir;
  WriteBytes(dir.file("set.dbf"), kOld);
  {
    CTqFileReplacement shp, dbf;
    ASSERT_TRUE(shp.Open(dir.file("set.shp").c_str()));
    ASSERT_TRUE(dbf.OpenSibling(dir.file("set.dbf").c_str(), shp));
    const std::string a = shp.WritePath(), b = dbf.WritePath();
    EXPECT_EQ(a.substr(0, a.size() - 4), b.substr(0, b.size() - 4));
    EXPECT_EQ(b.substr(b.size() - 4), ".dbf");
    EXPECT_NE(a.find(dir.path() + "/."), std::string::npos);
  }
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"set.dbf"});
  EXPECT_EQ(ReadBytes(dir.file("set.dbf")), kOld);

  const std::string device = FailingDevice(dir.path());
  if (device.empty()) return;
  CTqFileReplacement shp, onDevice;
  ASSERT_TRUE(shp.Open(dir.file("set.shp").c_str()));
  EXPECT_FALSE(onDevice.OpenSibling(device.c_str(), shp));
  EXPECT_TRUE(IsCharDevice(device));
}

TEST(TqFileReplacement, ALibraryWritingByNameIsCommittedAfterCloseStream) {
  TestTempDir dir;
  const std::string target = dir.file("merged.grd0");
  WriteBytes(target, kOld);
  CTqFileReplacement save;
  ASSERT_TRUE(save.Open(target.c_str()));
  ASSERT_TRUE(save.CloseStream());
  WriteBytes(save.WritePath(), "written by name");
  EXPECT_TRUE(save.Commit());
  EXPECT_EQ(ReadBytes(target), "written by name");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"merged.grd0"});
}

}  // namespace
