#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// The names in `folder` that start with `prefix`.
size_t CountNames(const std::string& folder, const std::string& prefix) {
  size_t count = 0;
  for (const std::string& name : FolderNames(folder)) count += name.compare(0, prefix.size(), prefix) == 0;
  return count;
}

// A save of a target removes the new files that earlier saves of it left
// when their program was killed before the rename, however many there are,
// also where another process has the killed one's id since.
// It leaves the new file of a save of it that another program has under way,
// which then takes the target's place, and the hidden files of other targets.
TEST(TqFileReplacement, ASaveRemovesWhatItsKilledSavesLeft) {
  TestTempDir dir;
  const std::string target = dir.file("run_Gas_N1.grd0"), other = dir.file("run_Gas_N10.grd0");
  WriteBytes(target, kOld);
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t underway = fork();
  ASSERT_GE(underway, 0);
  if (underway == 0) {
    CTqFileReplacement save;
    const bool opened = save.Open(target.c_str()) && std::fputs("later", save.Stream()) >= 0;
    char byte = 0;
    if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(2);
    _exit(opened && save.Commit() ? 0 : 1);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  // A save killed after its bytes, before the rename.
  const auto killedSave = [](const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
      CTqFileReplacement save;
      if (save.Open(path.c_str())) {
        std::fputs("cut", save.Stream());
        std::fflush(save.Stream());
      }
      kill(getpid(), SIGKILL);
    }
    waitpid(child, nullptr, 0);
  };
  killedSave(target);
  killedSave(other);
  // More of them, as programs killed one after the other before any save
  // removed them: named by processes that have ended.
  for (int i = 0; i < 4; ++i) {
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    char name[64];
    std::snprintf(name, sizeof name, ".run_Gas_N1~%x-%x-%x.grd0", static_cast<unsigned>(ended), i, 12345 + i);
    WriteBytes(dir.file(name), "cut");
  }
  // Named by processes whose ids living processes have taken since (the
  // save under way, this test): they started at another time than the tag
  // states.
  for (const pid_t taken : {underway, getpid()}) {
    char name[64];
    std::snprintf(name, sizeof name, ".run_Gas_N1~%x-9-3039-1.grd0", static_cast<unsigned>(taken));
    WriteBytes(dir.file(name), "cut");
  }
  EXPECT_EQ(CountNames(dir.path(), ".run_Gas_N1~"), 8u);
  EXPECT_TRUE(Save(target, "new"));
  EXPECT_EQ(ReadBytes(target), "new");
  EXPECT_EQ(CountNames(dir.path(), ".run_Gas_N1~"), 1u) << "the save under way keeps its file";
  EXPECT_EQ(CountNames(dir.path(), ".run_Gas_N10~"), 1u) << "another target's are its own";
  ASSERT_EQ(write(go[1], &byte, 1), 1);
  int status = -1;
  waitpid(underway, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadBytes(target), "later");
  EXPECT_EQ(CountNames(dir.path(), ".run_Gas_N1~"), 0u);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// A file with a second hard link is written in place through a temporary copy.
// The copies that killed saves of it left in the temporary folder go with its
// next save; those of a save under way and of another target stay, even one
// of the same name in another folder.
TEST(TqFileReplacement, AnInPlaceSaveRemovesTheCopiesItsKilledSavesLeft) {
  TestTempDir dir, elsewhere, temporary;
  const TemporaryFolder tmp(temporary.path());
  const std::string target = dir.file("mine.avi"), other = elsewhere.file("mine.avi");
  for (const std::string& file : {target, other}) {
    WriteBytes(file, kOld);
    ASSERT_EQ(link(file.c_str(), (file + ".second").c_str()), 0);
  }
  // Those to be killed are killed once all have started: each start removes
  // what those killed before it left.
  WaitingSaves saves;
  const auto startSave = [&](const std::string& path) {
    auto save = std::make_shared<CTqFileReplacement>();
    return saves.Start(
        [=] {
          return save->Open(path.c_str()) && std::fputs("later", save->Stream()) >= 0 &&
                 std::fflush(save->Stream()) == 0;
        },
        [=] { return save->Commit(); });
  };
  const pid_t underway = startSave(target);
  ASSERT_GT(underway, 0);
  std::vector<pid_t> killed;
  for (const std::string& path : {target, target, other}) killed.push_back(startSave(path));
  for (const pid_t child : killed) {
    ASSERT_GT(child, 0);
    saves.Kill(child);
  }
  ASSERT_EQ(CountNames(temporary.path(), ".tq-save-"), 4u);

  EXPECT_TRUE(Save(target, "new"));
  EXPECT_EQ(ReadBytes(target + ".second"), "new");
  EXPECT_EQ(CountNames(temporary.path(), ".tq-save-"), 2u)
      << "the save under way and the other target's stay";
  saves.Go();
  EXPECT_TRUE(saves.Succeeded(underway));
  EXPECT_EQ(ReadBytes(target + ".second"), "later");
  EXPECT_EQ(CountNames(temporary.path(), ".tq-save-"), 1u);
  EXPECT_TRUE(Save(other, "new"));
  EXPECT_TRUE(FolderNames(temporary.path()).empty());
}

// The start of a process (clock ticks after boot), the 22nd field of its
// /proc stat line: the 20th after its name, which ends at the line's last ')'.
unsigned long long StartOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int i = 0; i < 20 && fields >> field; ++i) {
  }
  return std::strtoull(field.c_str(), nullptr, 10);
}

// A library writing a save's file by name may put a new file in its place
// (written under another name and renamed over it): the save's lock stays
// with the file it replaced, and only its living maker tells the new one from
// what a killed save left. A save of the same target keeps it, also where the
// maker has grown since it made the file (every other figure /proc states of
// it has changed, its start has not) and where the maker's name holds blanks
// and parentheses (the figures follow the name's last parenthesis).
TEST(TqFileReplacement, ASaveKeepsTheFileOfALivingSaveThatNoLockHolds) {
  const struct {
    const char* name;
    const char* maker;  // the maker's process name, or null for the test's own
    bool grows;         // the maker maps and touches more memory once its file is made
  } cases[] = {
      {"as made", nullptr, false},
      {"grown since", nullptr, true},
      {"named with blanks and parentheses, grown since", ") x (1 2) ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestTempDir dir;
    const std::string target = dir.file("merged.grd0"), written = dir.file("written.part");
    WriteBytes(target, kOld);
    WaitingSaves saves;
    auto save = std::make_shared<CTqFileReplacement>();
    const pid_t underway = saves.Start(
        [=] {
          if (c.maker && prctl(PR_SET_NAME, c.maker, 0, 0, 0) != 0) return false;
          if (!save->Open(target.c_str()) || !save->CloseStream()) return false;
          WriteBytes(written, "later");
          if (std::rename(written.c_str(), save->WritePath().c_str()) != 0) return false;
          if (!c.grows) return true;
          // Address space and resident pages both grow, and stay while it lives.
          const size_t reserved = size_t{1} << 30, touched = size_t{16} << 20;
          void* far = mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
          void* near = mmap(nullptr, touched, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
          if (far == MAP_FAILED || near == MAP_FAILED) return false;
          std::memset(near, 1, touched);
          return true;
        },
        [=] { return save->Commit(); });
    ASSERT_GT(underway, 0);
    ASSERT_EQ(CountNames(dir.path(), ".merged~"), 1u);
    // The hidden name ends with the maker's start (".merged~pid-count-time-start.grd0").
    for (const std::string& name : FolderNames(dir.path()))
      if (name.rfind(".merged~", 0) == 0) {
        const size_t dash = name.rfind('-'), dot = name.rfind('.');
        ASSERT_TRUE(dash != std::string::npos && dot > dash) << name;
        EXPECT_EQ(std::strtoull(name.substr(dash + 1, dot - dash - 1).c_str(), nullptr, 16),
                  StartOf(underway))
            << name;
      }

    EXPECT_TRUE(Save(target, "new"));
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(CountNames(dir.path(), ".merged~"), 1u) << "the save under way keeps its file";
    saves.Go();
    EXPECT_TRUE(saves.Succeeded(underway));
    EXPECT_EQ(ReadBytes(target), "later");
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"merged.grd0"});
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

// Root saving over a user's file leaves it the user's.
TEST(TqFileReplacement, TheReplacedFilesOwnerAndGroupAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TestTempDir dir;
  const std::string target = dir.file("theirs.png");
  WriteBytes(target, kOld);
  ASSERT_EQ(chown(target.c_str(), kPlainUser, kPlainGroup), 0);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  EXPECT_TRUE(Save(target, "new"));
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kPlainUser);
  EXPECT_EQ(info.st_gid, kPlainGroup);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(target), "new");
}

// A file with a second name, or in a folder where its user may make no file, is
// written in place once the whole new content is ready: every name sees it and
// nothing is left in the folder or the temporary folder.
TEST(TqFileReplacement, AFileThatCannotBeReplacedIsWrittenInPlace) {
  TestTempDir dir, temporary;
  const TemporaryFolder tmp(temporary.path());
  const std::string target = dir.file("mine.avi"), other = dir.file("other-name.avi");
  WriteBytes(target, std::string(5000, 'o'));
  ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
  {  // the temporary copy goes to TMPDIR before /tmp
    CTqFileReplacement save;
    ASSERT_TRUE(save.Open(target.c_str()));
    EXPECT_EQ(save.WritePath().rfind(temporary.path() + "/", 0), 0u) << save.WritePath();
  }
  struct stat before, after;
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  EXPECT_TRUE(Save(target, "shorter"));
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadBytes(other), "shorter");
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"mine.avi", "other-name.avi"}));
  EXPECT_TRUE(FolderNames(temporary.path()).empty());

  // A save that fails before it is complete leaves both names as they were.
  {
    FileSizeLimit full(4096);
    EXPECT_FALSE(Save(target, std::string(100000, 'x')));
  }
  EXPECT_EQ(ReadBytes(other), "shorter");
  // So does one whose copy in place cannot have the room it needs.
  {
    CTqFileReplacement save;
    ASSERT_TRUE(save.Open(target.c_str()));
    std::fputs(std::string(100, 'y').c_str(), save.Stream());
    ASSERT_TRUE(save.CloseStream());
    FileSizeLimit full(64);
    EXPECT_FALSE(save.Commit());
  }
  EXPECT_EQ(ReadBytes(other), "shorter");
  EXPECT_TRUE(FolderNames(temporary.path()).empty());

  // A plain user in a folder only root may write: a file of the user's is saved,
  // a new file or a read-only one is not, as with a plain write.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(temporary.path().c_str(), 01777), 0);
  const std::string own = dir.file("own.png"), locked = dir.file("locked.png");
  for (const std::string& file : {own, locked}) {
    WriteBytes(file, kOld);
    ASSERT_EQ(chown(file.c_str(), kPlainUser, kPlainGroup), 0);
  }
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  const int saved = RunAsPlainUser([&] { return Save(own, "new"); });
  if (saved < 0) GTEST_SKIP() << "a test not run as root cannot save as another user";
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(ReadBytes(own), "new");
  EXPECT_EQ(RunAsPlainUser([&] { return Save(locked, "new") || Save(dir.file("fresh.png"), "new"); }), 0);
  // In a sticky folder (as /tmp) a file of another user's that all may write.
  TestTempDir sticky;
  ASSERT_EQ(chmod(sticky.path().c_str(), 01777), 0);
  const std::string shared = sticky.file("shared.txt");
  WriteBytes(shared, kOld);
  ASSERT_EQ(chown(shared.c_str(), kPlainUser - 1, kPlainGroup - 1), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0666), 0);
  EXPECT_EQ(RunAsPlainUser([&] { return Save(shared, "new"); }), 1);
  EXPECT_EQ(ReadBytes(shared), "new");
  EXPECT_EQ(FolderNames(sticky.path()), std::vector<std::string>{"shared.txt"});
  EXPECT_EQ(ReadBytes(locked), kOld);
  EXPECT_EQ(FolderNames(dir.path()),
            (std::vector<std::string>{"locked.png", "mine.avi", "other-name.avi", "own.png"}));
  EXPECT_TRUE(FolderNames(temporary.path()).empty());
}

// The file that takes the target's place was synced as it is, whole; a sync that
// fails fails the save and leaves the target.
TEST(TqFileReplacement, TheNewFileIsSyncedBeforeItReplacesTheTarget) {
  struct Case {
    const char* name;
    bool existing, secondLink, byName;
  };
  const Case cases[] = {
      {"new file", false, false, false},
      {"replaced file", true, false, false},
      {"file with a second link", true, true, false},
      {"file written by name", true, false, true},
  };
  const std::string bytes(20000, 'n');
  for (const Case& c : cases) {
    for (const bool failing : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (failing ? ", failing sync" : ""));
      TestTempDir dir;
      const std::string target = dir.file("synced.bin");
      if (c.existing) WriteBytes(target, kOld);
      if (c.secondLink) {
        ASSERT_EQ(link(target.c_str(), dir.file("second").c_str()), 0);
      }
      SyncWatch watch(failing ? 1 : 0);
      CTqFileReplacement save;
      ASSERT_TRUE(save.Open(target.c_str()));
      if (c.byName) {
        ASSERT_TRUE(save.CloseStream());
        WriteBytes(save.WritePath(), bytes);
      } else {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), save.Stream()), bytes.size());
      }
      EXPECT_EQ(save.Commit(), !failing);
      if (!failing) {
        EXPECT_TRUE(watch.SyncedWhole(target));
        EXPECT_EQ(ReadBytes(target), bytes);
      } else if (!c.secondLink) {  // a copy in place is synced after it is made
        EXPECT_EQ(ReadBytes(target), c.existing ? kOld : "");
      }
    }
  }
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

// Files saved together replace their targets only when all are complete: a
// failure in any (here its sync) leaves every target as it was.
TEST(TqFileReplacement, ASetIsReplacedWholeOrNotAtAll) {
  const std::vector<std::string> names = {"set.shp", "set.shx", "set.dbf"};
  for (int failing = 0; failing <= 3; ++failing) {
    SCOPED_TRACE(failing ? "sync " + std::to_string(failing) + " fails" : "no failure");
    TestTempDir dir;
    for (const std::string& name : names) WriteBytes(dir.file(name), kOld);
    SyncWatch watch(failing);
    CTqFileReplacement saves[3];
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_TRUE(saves[i].Open(dir.file(names[i]).c_str()));
      std::fputs(names[i].c_str(), saves[i].Stream());
    }
    EXPECT_EQ(CTqFileReplacement::CommitAll({&saves[0], &saves[1], &saves[2]}), failing == 0);
    for (const std::string& name : names) EXPECT_EQ(ReadBytes(dir.file(name)), failing ? kOld : name);
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"set.dbf", "set.shp", "set.shx"}));
  }
}

// A set whose members take both ways: the copy in place goes first, so that one
// failing (here its room cannot be had) leaves the renamed member as it was too.
TEST(TqFileReplacement, ASetWhoseCopyInPlaceFailsIsNotReplacedAtAll) {
  TestTempDir dir, temporary;
  const TemporaryFolder tmp(temporary.path());
  WriteBytes(dir.file("set.shp"), kOld);
  WriteBytes(dir.file("set.dbf"), kOld);
  ASSERT_EQ(link(dir.file("set.dbf").c_str(), dir.file("linked.dbf").c_str()), 0);
  CTqFileReplacement renamed, copied;
  ASSERT_TRUE(renamed.Open(dir.file("set.shp").c_str()));
  ASSERT_TRUE(copied.Open(dir.file("set.dbf").c_str()));
  std::fputs("new", renamed.Stream());
  std::fputs(std::string(8192, 'n').c_str(), copied.Stream());
  {
    FileSizeLimit full(4096);
    EXPECT_FALSE(CTqFileReplacement::CommitAll({&renamed, &copied}));
  }
  EXPECT_EQ(ReadBytes(dir.file("set.shp")), kOld);
  EXPECT_EQ(ReadBytes(dir.file("set.dbf")), kOld);
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"linked.dbf", "set.dbf", "set.shp"}));
  EXPECT_TRUE(FolderNames(temporary.path()).empty());
}

// A saved file keeps its set-user-ID, set-group-ID and sticky bits, by the
// rename too (a new file, owned as the target was).
TEST(TqFileReplacement, SetIdAndStickyBitsAreKept) {
  const struct {
    mode_t mode;
    bool others;  // owned by another user (root saves)
  } cases[] = {{02664, false}, {04755, true}, {06755, true}, {01644, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode));
    TestTempDir dir;
    const std::string target = dir.file("tool");
    WriteBytes(target, kOld);
    if (c.others && (geteuid() != 0 || chown(target.c_str(), kPlainUser, kPlainGroup) != 0))
      GTEST_SKIP() << "only root may give a file to another user";
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    struct stat before, after;
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    EXPECT_TRUE(Save(target, "new"));
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced by rename";
    EXPECT_EQ(after.st_uid, before.st_uid);
  }
}

// An access control list in its stored form: the owner's, the named user's,
// the group's, the mask's and the others' entries.
std::string AccessList(uint32_t namedUser, uint16_t namedPerm) {
  std::string bytes;
  const auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  const auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
    bytes += static_cast<char>(tag & 0xff);
    bytes += static_cast<char>(tag >> 8);
    bytes += static_cast<char>(perm);
    bytes += '\0';
    put32(id);
  };
  put32(2);
  entry(0x01, 6, UINT32_MAX);
  entry(0x02, namedPerm, namedUser);
  entry(0x04, 4, UINT32_MAX);
  entry(0x10, 6, UINT32_MAX);
  entry(0x20, 4, UINT32_MAX);
  return bytes;
}

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string() : std::string(value, static_cast<size_t>(n));
}

// What the target has that a plain write keeps is kept: its extended
// attributes, its access control list and no other, its owner where the saver
// cannot give it (another user's file all may write, in a folder all may write
// that is not sticky). Where a new file cannot have them, the target is written in place.
TEST(TqFileReplacement, WhatTheTargetHasIsKept) {
  const std::string acl = AccessList(1000, 6);
  {
    TestTempDir probe;
    WriteBytes(probe.file("f"), "");
    if (setxattr(probe.file("f").c_str(), "user.probe", "1", 1, 0) != 0 ||
        setxattr(probe.file("f").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
      GTEST_SKIP() << "the test folder's file system keeps no extended attributes or access control lists";
  }
  struct Case {
    const char* name;
    std::function<bool(const TestTempDir&, const std::string&)> prepare;
    bool asPlainUser;
    std::function<void(const std::string&)> check;
  };
  const Case cases[] = {
      {"an extended attribute",
       [](const TestTempDir&, const std::string& t) {
         return setxattr(t.c_str(), "user.origin", "model", 5, 0) == 0;
       },
       false, [](const std::string& t) { EXPECT_EQ(Attribute(t, "user.origin"), "model"); }},
      {"an access control list",
       [&](const TestTempDir&, const std::string& t) {
         return setxattr(t.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
       },
       false, [&](const std::string& t) { EXPECT_EQ(Attribute(t, "system.posix_acl_access"), acl); }},
      {"none, in a folder whose default list gives one",
       [&](const TestTempDir& d, const std::string&) {
         return setxattr(d.path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) == 0;
       },
       false, [](const std::string& t) { EXPECT_EQ(Attribute(t, "system.posix_acl_access"), ""); }},
      {"another user's file all may write, in a folder all may write",
       [](const TestTempDir& d, const std::string& t) {
         return chmod(d.path().c_str(), 0777) == 0 && chown(t.c_str(), 1, 1) == 0 &&
                chmod(t.c_str(), 0666) == 0;
       },
       true,
       [](const std::string& t) {
         struct stat info {};
         stat(t.c_str(), &info);
         EXPECT_EQ(info.st_uid, 1u);
         EXPECT_EQ(info.st_gid, 1u);
         EXPECT_EQ(info.st_mode & 07777, 0666u);
       }},
      {"an attribute its own user may not read",
       [](const TestTempDir& d, const std::string& t) {
         return chmod(d.path().c_str(), 0777) == 0 &&
                setxattr(t.c_str(), "user.origin", "model", 5, 0) == 0 &&
                chown(t.c_str(), kPlainUser, kPlainGroup) == 0 && chmod(t.c_str(), 0200) == 0;
       },
       true, [](const std::string& t) { EXPECT_EQ(Attribute(t, "user.origin"), "model"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTempDir dir, temporary;
    ASSERT_EQ(chmod(temporary.path().c_str(), 01777), 0);
    const TemporaryFolder tmp(temporary.path());
    const std::string target = dir.file("kept.png");
    WriteBytes(target, kOld);
    if (!c.prepare(dir, target)) GTEST_SKIP() << "needs root";
    if (c.asPlainUser) {
      const int saved = RunAsPlainUser([&] { return Save(target, "new"); });
      if (saved < 0) GTEST_SKIP() << "a test not run as root cannot save as another user";
      EXPECT_EQ(saved, 1);
    } else {
      EXPECT_TRUE(Save(target, "new"));
    }
    EXPECT_EQ(ReadBytes(target), "new");
    c.check(target);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"kept.png"});
    EXPECT_TRUE(FolderNames(temporary.path()).empty());
  }
}

// A file bound over the target (as a container binds a file of its host) is a
// mount point no rename may replace: it is written in place. A rename refused
// all the same (the file bound over it only after the save was opened) fails
// the save and leaves nothing of it behind.
TEST(TqFileReplacement, AMountPointIsWrittenInPlace) {
  TestTempDir dir, host, temporary;
  ASSERT_EQ(chmod(temporary.path().c_str(), 01777), 0);
  const TemporaryFolder tmp(temporary.path());
  const std::string target = dir.file("bound.png"), source = host.file("host.png");
  WriteBytes(target, kOld);
  WriteBytes(source, "the host's bytes");
  const int saved = RunInMountNamespace([&] { return BindFile(source, target) && Save(target, "new"); });
  if (saved < 0) GTEST_SKIP() << "no mount namespace can be made here";
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(ReadBytes(source), "new");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"bound.png"});
  EXPECT_TRUE(FolderNames(temporary.path()).empty());

  WriteBytes(source, "the host's bytes");
  const int refused = RunInMountNamespace([&] {
    CTqFileReplacement save;
    if (!save.Open(target.c_str())) return false;
    std::fputs("new", save.Stream());
    return BindFile(source, target) && !save.Commit();
  });
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(ReadBytes(source), "the host's bytes");
  EXPECT_EQ(ReadBytes(target), kOld);
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"bound.png"});
}

// A file written in place whose temporary folder is full moves on to /tmp, and
// where that is full too, to the target's folder: the save works as a plain
// write would, and leaves nothing behind. A library writing by name finds a
// folder with room too; one that opens the file through OpenByName moves on
// when it fills a folder that had a few KiB free, keeping what it wrote, read
// back and written over; so does a file's content copied in with CopyFrom for
// a library that then edits it by name.
TEST(TqFileReplacement, AFullTemporaryFolderIsLeftForTheNext) {
  enum Writing { kStream, kByName, kOpenByName, kCopyFrom };
  const struct {
    const char* name;
    Writing writing;
    off_t room;  // left in TMPDIR (and /tmp)
  } ways[] = {
      {"through the stream", kStream, 0},
      {"by name", kByName, 0},
      {"through OpenByName, a few KiB free", kOpenByName, 8192},
      {"copied in with CopyFrom, a few KiB free, then edited by name", kCopyFrom, 8192},
  };
  for (const auto& way : ways) {
    for (const bool tmpFull : {false, true}) {
      SCOPED_TRACE(std::string(tmpFull ? "TMPDIR and /tmp full, " : "TMPDIR full, ") + way.name);
      TestTempDir dir, temporary, sources;
      if (tmpFull && dir.path().rfind("/tmp/", 0) == 0) GTEST_SKIP() << "the test's own folder is in /tmp";
      const TemporaryFolder tmp(temporary.path());
      const std::string target = dir.file("linked.avi"), other = dir.file("other.avi");
      WriteBytes(target, kOld);
      ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
      const std::string bytes(200000, 'n');
      std::string expected = bytes;
      if (way.writing == kOpenByName || way.writing == kCopyFrom) expected.replace(0, 4, "head");
      const std::string source = sources.file("source.avi");
      WriteBytes(source, bytes);
      const int saved = RunInMountNamespace([&] {
        if (!MountFullFolder(temporary.path(), 64 * 1024, way.room) ||
            (tmpFull && !MountFullFolder("/tmp", 64 * 1024, way.room)))
          return false;
        CTqFileReplacement save;
        if (!save.Open(target.c_str())) return false;
        if (way.writing == kStream) {
          std::fwrite(bytes.data(), 1, bytes.size(), save.Stream());
        } else if (way.writing == kCopyFrom) {
          FILE* file = save.CopyFrom(source.c_str()) ? std::fopen(save.WritePath().c_str(), "rb+") : nullptr;
          if (!file || std::fputs("head", file) < 0 || std::fclose(file) != 0) return false;
        } else if (!save.CloseStream()) {
          return false;
        } else if (way.writing == kByName) {
          WriteBytes(save.WritePath(), bytes);
        } else {
          FILE* file = save.OpenByName("w+b");
          if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
              std::fclose(file) != 0)
            return false;
          char first[8] = {};
          file = save.OpenByName("rb+");
          if (!file || std::fread(first, 1, 8, file) != 8 || std::string(first, 8) != bytes.substr(0, 8) ||
              std::fseek(file, 0, SEEK_SET) != 0 || std::fputs("head", file) < 0 || std::fclose(file) != 0)
            return false;
        }
        return save.Commit() && FolderNames(temporary.path()) == std::vector<std::string>{"filler"} &&
               (!tmpFull || FolderNames("/tmp") == std::vector<std::string>{"filler"});
      });
      if (saved < 0) GTEST_SKIP() << "no mount namespace can be made here";
      EXPECT_EQ(saved, 1);
      EXPECT_TRUE(ReadBytes(other) == expected);
      EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"linked.avi", "other.avi"}));
    }
  }
}

// A folder marked append-only lets a plain write over a file work, but no
// rename and no removal: its files are written in place, a new one is made
// only once its content is complete, and nothing is left in the folder or the
// temporary folder, whether the save works or fails, and where the temporary
// folders are full (the target's own folder is then no place for a copy).
TEST(TqFileReplacement, AnAppendOnlyFolderIsWrittenInPlace) {
  for (const bool temporaryFull : {false, true}) {
    SCOPED_TRACE(temporaryFull ? "TMPDIR and /tmp full" : "TMPDIR with room");
    TestTempDir dir, temporary;
    if (temporaryFull && dir.path().rfind("/tmp/", 0) == 0)
      GTEST_SKIP() << "the test's own folder is in /tmp";
    const TemporaryFolder tmp(temporary.path());
    const std::string target = dir.file("mine.png"), fresh = dir.file("fresh.png");
    WriteBytes(target, kOld);
    struct stat before, after;
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    // Unmarked before the folder is removed, whatever the test meets.
    const AppendOnlyFolder appendOnly(dir.path());
    if (!appendOnly.Marked())
      GTEST_SKIP() << "marking a folder append-only needs root and a file system that keeps it";
    const std::string big(100000, 'x');
    const auto saves = [&] {
      const mode_t old = umask(022);
      bool ok = Save(target, "new") && Save(fresh, "fresh", 0640);
      {
        FileSizeLimit full(4096);  // fails part way
        ok = ok && !Save(target, big) && !Save(dir.file("never.png"), big);
      }
      umask(old);
      return ok;
    };
    const int saved = temporaryFull ? RunInMountNamespace([&] {
      return MountFullFolder(temporary.path()) && MountFullFolder("/tmp") && saves() &&
             FolderNames(temporary.path()) == std::vector<std::string>{"filler"} &&
             FolderNames("/tmp") == std::vector<std::string>{"filler"};
    })
                                    : saves();
    if (saved < 0) GTEST_SKIP() << "no mount namespace can be made here";
    EXPECT_EQ(saved, 1);
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // Written directly, a save cut part way leaves the file as a plain write
    // would: cut, and a new one begun.
    if (!temporaryFull) {
      EXPECT_EQ(ReadBytes(target), "new");
    }
    EXPECT_EQ(ReadBytes(fresh), "fresh");
    EXPECT_EQ(ModeOf(fresh), 0640u);
    const std::vector<std::string> left = FolderNames(dir.path());
    EXPECT_TRUE(left == (std::vector<std::string>{"fresh.png", "mine.png"}) ||
                (temporaryFull && left == std::vector<std::string>{"fresh.png", "mine.png", "never.png"}));
    EXPECT_TRUE(FolderNames(temporary.path()).empty());
  }
}

// Whether `text` is whole UTF-8: every lead byte followed by as many
// continuation bytes as it announces.
bool WholeUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80             ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// The hidden name of a long target is cut between two characters, never in one,
// and no shorter than that needs: wherever in a character the room ends.
TEST(TqFileReplacement, AHiddenNameIsCutBetweenCharacters) {
  TestTempDir dir;
  const size_t most = static_cast<size_t>(pathconf(dir.path().c_str(), _PC_NAME_MAX));
  for (const std::string character : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x8c\x8a"}) {
    for (size_t lead = 0; lead < 4; ++lead) {
      std::string name(lead, 'a');
      while (name.size() + character.size() + 4 <= most) name += character;
      name += ".png";
      SCOPED_TRACE(std::to_string(character.size()) + "-byte characters after " + std::to_string(lead));
      CTqFileReplacement save;
      ASSERT_TRUE(save.Open(dir.file(name).c_str()));
      const std::string hidden = save.WritePath().substr(dir.path().size() + 1);
      EXPECT_TRUE(WholeUtf8(hidden)) << hidden;
      EXPECT_LE(hidden.size(), most);
      EXPECT_GT(hidden.size() + character.size(), most) << hidden;
      save.Discard();
    }
  }
  EXPECT_TRUE(FolderNames(dir.path()).empty());
}

// Every name that can be opened can be saved: the new file's name is kept within
// the longest name, and the longest path, the folder takes.
TEST(TqFileReplacement, EveryNameThatCanBeOpenedCanBeSaved) {
  TestTempDir dir, deepDir;
  std::string deep = deepDir.path();
  while (deep.size() < PATH_MAX - 300) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  std::string accents;
  while (accents.size() + 2 <= 250) accents += "\xc3\xa9";  // U+00E9
  struct Case {
    const char* name;
    std::string folder, file;
  };
  const Case cases[] = {
      {"254 bytes, its only dot second", dir.path(), "a." + std::string(252, 'x')},
      {"255 bytes, no dot", dir.path(), std::string(255, 'n')},
      {"255 bytes ending .png", dir.path(), std::string(251, 'p') + ".png"},
      {"two-byte characters", dir.path(), accents + ".png"},
      {"the longest path", deep, std::string(PATH_MAX - 2 - deep.size(), 'q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = c.folder + "/" + c.file;
    FILE* plain = std::fopen(target.c_str(), "wb");
    ASSERT_NE(plain, nullptr) << "a plain write opens it";
    std::fclose(plain);
    std::remove(target.c_str());
    EXPECT_TRUE(Save(target, "new"));
    EXPECT_TRUE(Save(target, "newer"));
    EXPECT_EQ(ReadBytes(target), "newer");
    EXPECT_EQ(FolderNames(c.folder), std::vector<std::string>{c.file});
    std::remove(target.c_str());
  }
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
