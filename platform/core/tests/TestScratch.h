// Scratch folders of the test programs. Every file a test writes goes below a
// folder of its run's own, named for the process, so that two runs on one
// machine (two builds, or two test runs of one build) never share a file: the
// run's folder is below TQ_TEST_TMP (else /tmp), or below /dev/shm for tests
// of many commits that would otherwise wait for the disk at each. The folders
// go, with all they hold, when the process that made them ends normally.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tqtest {

// The run of a test program. A process it starts works in the same folders: a
// forked one shares this object, and a death test's child, which runs the
// program again for one test, finds the run's name in the environment; neither
// removes them.
class CTestRun {
 public:
  static CTestRun& Get() {
    static CTestRun run;
    return run;
  }
  CTestRun(const CTestRun&) = delete;
  CTestRun& operator=(const CTestRun&) = delete;

  // The run's folder, made on first use.
  const std::filesystem::path& Folder(bool inMemory) const {
    const std::filesystem::path& folder = inMemory ? m_Memory : m_Disk;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
  }

 private:
  static constexpr const char* kVariable = "TQ_TEST_RUN";

  CTestRun() {
    const char* inherited = std::getenv(kVariable);
    std::string name;
    if (inherited && *inherited) {
      name = inherited;
    } else {
      name = std::string("tq-") + program_invocation_short_name + "-" + std::to_string(getpid());
      m_Owner = getpid();
      setenv(kVariable, name.c_str(), 1);
    }
    const char* base = std::getenv("TQ_TEST_TMP");
    m_Disk = std::filesystem::path(base && *base ? base : "/tmp") / name;
    std::error_code ignored;
    m_Memory = std::filesystem::is_directory("/dev/shm", ignored) ? std::filesystem::path("/dev/shm") / name
                                                                  : m_Disk;
  }
  ~CTestRun() {
    if (getpid() != m_Owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_Disk, ignored);
    std::filesystem::remove_all(m_Memory, ignored);
  }

  std::filesystem::path m_Disk, m_Memory;
  pid_t m_Owner = -1;
};

// Named before main, so that a process started by any test shares the run.
inline const bool kTestRunNamed = (CTestRun::Get(), true);

// The run's folder: below TQ_TEST_TMP (else /tmp), or /dev/shm when inMemory
// and the machine has it.
inline const std::filesystem::path& RunFolder(bool inMemory = false) {
  return CTestRun::Get().Folder(inMemory);
}

// "<suite>_<test>" of the running test ("none" outside a test), a
// parameterised name's '/' made '_'.
inline std::string TestName() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "none";
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// An empty folder `name` below the run's folder (emptied if it was there).
inline std::filesystem::path FreshFolder(const std::string& name, bool inMemory = false) {
  const std::filesystem::path folder = RunFolder(inMemory) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// A fresh folder of the running test, "<prefix><suite>_<test>" below the run's
// folder, removed with what it holds when the object goes. The name is the
// same in a death test's child, which runs the test again from its start.
class CScratchFolder {
 public:
  explicit CScratchFolder(const std::string& prefix = "", bool inMemory = false)
      : m_Path(FreshFolder(prefix + TestName(), inMemory)) {}
  ~CScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
  }
  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;

  std::string File(const std::string& name) const { return (m_Path / name).string(); }
  const std::filesystem::path& Path() const { return m_Path; }

 private:
  std::filesystem::path m_Path;
};

}  // namespace tqtest
