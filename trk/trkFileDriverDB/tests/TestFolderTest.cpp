#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestFolder.h"

namespace {

namespace fs = std::filesystem;

// Two runs of the test programs on one machine (two builds, or two runs of one
// build) keep their files apart: a second run of this program gets other
// folders, on disk and in memory, and removes them when it ends; on disk the
// folder is below TQ_TEST_TMP. A process forked by a test (a second program
// holding a file) that ends normally leaves the run's folders to the run.
TEST(TestFolder, IsItsRunsOwnAndGoesWithIt) {
  if (std::getenv("TRKDB_PRINT_TEST_FOLDERS")) {
    // The second run: its folders, moved out of the test's reach, so that only
    // the run's end can remove them.
    for (const bool inMemory : {false, true}) {
      TestFolder folder(inMemory);
      std::printf("%s\n", folder.Path().c_str());
      fs::rename(folder.Path(), folder.Path().string() + "-kept");
    }
    return;
  }
  const TestFolder onDisk(false), inMemory(true);
  for (const TestFolder* mine : {&onDisk, &inMemory}) std::ofstream(mine->File("mine")) << "first run";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = "env -u TQ_TEST_RUN TRKDB_PRINT_TEST_FOLDERS=1 '" + self +
                              "' --gtest_filter=TestFolder.IsItsRunsOwnAndGoesWithIt 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string output;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << output;
  std::istringstream lines(output);
  std::vector<std::string> theirs;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '/') theirs.push_back(line);
  ASSERT_EQ(theirs.size(), 2u) << output;

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) std::exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);

  const char* base = std::getenv("TQ_TEST_TMP");
  for (const bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "in memory" : "on disk");
    const TestFolder& mine = memory ? inMemory : onDisk;
    EXPECT_NE(fs::weakly_canonical(theirs[memory]), fs::weakly_canonical(mine.Path()));
    EXPECT_FALSE(fs::exists(theirs[memory] + "-kept")) << "the second run's files outlived it";
    EXPECT_TRUE(fs::exists(mine.File("mine"))) << "another process took the run's files";
    if (base && *base && !memory) {
      const std::string below = fs::weakly_canonical(base).string() + "/";
      EXPECT_EQ(fs::weakly_canonical(mine.Path()).string().rfind(below, 0), 0u) << mine.Path();
    }
  }
}

}  // namespace
