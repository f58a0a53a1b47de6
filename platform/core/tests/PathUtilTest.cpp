/*
 * Tests the path helpers that split, join and edit file names, and the small file checks and
 * case-free comparisons beside them. The path tests work on text alone, while the file test
 * creates a real file in a temporary folder and deletes it again. Both '/' and '\' count as
 * separators throughout, and a dot counts as the start of an extension only after the last
 * separator.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "TestTemp.h"
#include "platform/core/PathUtil.h"

TEST(PathUtil, SplitPathAndMakePath) {
  struct Case {
    const char* path;
    const char* dir;
    const char* fname;
    const char* ext;
  };
  // The folder part keeps its trailing separator, and the extension starts at the last dot and
  // includes it. So "name." has the extension "." and ".hidden" is all extension with an empty
  // name.
  const Case cases[] = {
      {"/opt/tq/lib/libTqChart.so", "/opt/tq/lib/", "libTqChart", ".so"},
      {"C:\\data\\model.v1.dfs2", "C:\\data\\", "model.v1", ".dfs2"},  // '\' from a file
      {"dir/sub.d/name", "dir/sub.d/", "name", ""},                    // a dot in a folder
      {"name.", "", "name", "."},
      {".hidden", "", "", ".hidden"},
      {"/", "/", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    // `drive` starts as "x" so that the check for an empty drive proves that _splitpath wrote to
    // it.
    char drive[_MAX_DRIVE] = "x", dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, "") << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
    char joined[_MAX_PATH];
    // Joining the parts must give back the path exactly; `dir` already ends in its separator, so
    // no second one may be added.
    _makepath(joined, drive, dir, fname, ext);
    EXPECT_STREQ(joined, c.path) << c.path;
  }
  // Only the parts asked for; the module folder as start-up builds it.
  char dir[_MAX_DIR], folder[_MAX_PATH];
  _splitpath("/opt/tq/lib/libTqChart.so", nullptr, dir, nullptr, nullptr);
  _makepath(folder, "", dir, nullptr, nullptr);
  EXPECT_STREQ(folder, "/opt/tq/lib/");
  // Separators and dots are added where missing.
  _makepath(folder, nullptr, "out", "movie", "avi");
  EXPECT_STREQ(folder, "out/movie.avi");
  // Parts longer than their buffers are cut, never overrun.
  std::string longName(400, 'n');
  char fname[_MAX_FNAME];
  _splitpath(("/d/" + longName + ".e").c_str(), nullptr, nullptr, fname, nullptr);
  // The last byte of the buffer is kept for the NUL.
  EXPECT_EQ(strlen(fname), (size_t)_MAX_FNAME - 1);
}

TEST(PathUtil, ExtensionAndFileNameEdits) {
  struct Case {
    const char* path;
    const char* extension;
    const char* renamed;   // extension replaced by ".avi"
    const char* stripped;  // PathStripPathA
    const char* removed;   // PathRemoveExtensionA
  };
  // Renaming appends the new extension where there is none, so "/a/b.d/anim" gains ".avi" and the
  // dot in its folder is left alone. "dir/" has nothing after its separator, and stripping the
  // path leaves it unchanged.
  const Case cases[] = {
      {"/a/b/anim.gif", ".gif", "/a/b/anim.avi", "anim.gif", "/a/b/anim"},
      {"/a/b.d/anim", "", "/a/b.d/anim.avi", "anim", "/a/b.d/anim"},
      {"x\\y\\grid.GRDU", ".GRDU", "x\\y\\grid.avi", "grid.GRDU", "x\\y\\grid"},
      {"a.tar.gz", ".gz", "a.tar.avi", "a.tar.gz", "a.tar"},
      {"dir/", "", "dir/.avi", "dir/", "dir/"},
      {"", "", ".avi", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(PathFindExtensionA(c.path), c.extension) << c.path;
    char buffer[MAX_PATH];
    // The three edits work in place, so each one starts from a fresh copy of the path.
    strcpy(buffer, c.path);
    EXPECT_TRUE(PathRenameExtensionA(buffer, ".avi"));
    EXPECT_STREQ(buffer, c.renamed) << c.path;
    strcpy(buffer, c.path);
    PathStripPathA(buffer);
    EXPECT_STREQ(buffer, c.stripped) << c.path;
    strcpy(buffer, c.path);
    PathRemoveExtensionA(buffer);
    EXPECT_STREQ(buffer, c.removed) << c.path;
  }
  // A rename that would not fit leaves the path as it was.
  char full[MAX_PATH];
  // The filler and ".x" with its NUL use all MAX_PATH bytes. ".avi" is two characters longer, so
  // the renamed path would need MAX_PATH + 2.
  memset(full, 'p', MAX_PATH - 3);
  strcpy(full + MAX_PATH - 3, ".x");
  EXPECT_FALSE(PathRenameExtensionA(full, ".avi"));
  EXPECT_STREQ(PathFindExtensionA(full), ".x");
}

TEST(PathUtil, FileChecksAndCaseFreeCompare) {
  TestTempDir tmp;
  const std::string path = tmp.file("points.xyz");
  // The unnamed stream is closed at the end of this statement, so all 6 bytes are written before
  // the checks below.
  std::ofstream(path) << "1 2 3\n";
  EXPECT_EQ(_access(path.c_str(), TQ_ACCESS_EXISTS), 0);
  EXPECT_EQ(_access(path.c_str(), TQ_ACCESS_READ), 0);
  EXPECT_EQ(_access((path + ".no").c_str(), TQ_ACCESS_EXISTS), -1);
  EXPECT_EQ(_access(nullptr, 0), -1);
  EXPECT_TRUE(PathFileExistsA(path.c_str()));
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_filelength(fd), 6);
  close(fd);
  EXPECT_EQ(_filelength(-1), -1);
  EXPECT_EQ(_unlink(path.c_str()), 0);
  EXPECT_FALSE(PathFileExistsA(path.c_str()));
  EXPECT_EQ(_unlink(path.c_str()), -1);

  EXPECT_EQ(_stricmp(".GRDU", ".grdu"), 0);
  EXPECT_LT(_stricmp("abc", "ABD"), 0);
  EXPECT_GT(_stricmp("abcd", "ABC"), 0);
  EXPECT_EQ(_strnicmp("XMLfile", "xmlFOO", 3), 0);
  // Five characters reach 'i' against 'O'; the fourth, 'f' against 'F', would still be equal.
  EXPECT_NE(_strnicmp("XMLfile", "xmlFOO", 5), 0);
}
