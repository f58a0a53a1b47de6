/*
 * Tests the registry calls, which keep keys and values in a text file whose place is given by
 * TQ_REGISTRY_FILE. The fixture points that variable at a file in a temporary folder for each test
 * and puts the old setting back afterwards. Its helpers create keys and write or read texts
 * through the same public calls that are under test. Because the state lives in a file, tests can
 * damage it, block its lock or write to it from two processes, and then check what later calls
 * report.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "TestTemp.h"
#include "platform/core/Registry.h"

namespace {

// Points the registry at a fresh file for each test.
class Registry : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("TQ_REGISTRY_FILE");
    m_hadOld = old != nullptr;
    // The value is copied because the pointer from getenv may not survive the setenv below.
    if (old) m_old = old;
    m_file = m_tmp.file("cfg/registry.txt");
    setenv("TQ_REGISTRY_FILE", m_file.c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set is removed again, since an empty value is not the same as none.
    if (m_hadOld) {
      setenv("TQ_REGISTRY_FILE", m_old.c_str(), 1);
    } else {
      unsetenv("TQ_REGISTRY_FILE");
    }
  }

  // Creates or opens `path` under HKEY_CURRENT_USER with full access and checks the status against
  // `expect`. The caller closes the returned handle, which stays null if the call stores none.
  static HKEY Create(const char* path, LONG expect = ERROR_SUCCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              expect)
        << path;
    return key;
  }
  static LONG SetText(HKEY key, const char* name, const std::string& text) {
    // The size counts the NUL, as callers of the real function pass it.
    return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
  }
  // Returns the text, or the status in angle brackets such as "<2>", so that a failed read shows
  // its cause when compared with the expected text. It also checks the type and that the reported
  // size includes the NUL. Texts must fit the 512-byte buffer.
  static std::string GetText(HKEY key, const char* name, LONG* status = nullptr) {
    char buffer[512] = {};
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    LONG s = RegQueryValueExA(key, name, nullptr, &type, (BYTE*)buffer, &size);
    if (status) *status = s;
    if (s != ERROR_SUCCESS) return "<" + std::to_string(s) + ">";
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(size, strlen(buffer) + 1);
    return buffer;
  }
  // Reads the raw file, past the registry calls, to check what is really stored.
  std::string FileText() const {
    std::ifstream in(m_file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TestTempDir m_tmp;
  std::string m_file;
  std::string m_old;
  bool m_hadOld = false;
};

}  // namespace

TEST_F(Registry, ValuesPersistAcrossReopen) {
  // Each text holds something the file format could trip over: nothing at all, quotes and a
  // backslash, control characters, bytes above 0x7F, and a line that looks like a key header.
  const std::string texts[] = {"Arial",
                               "",
                               "say \"hi\"\\now",
                               "line1\nline2\r\t",
                               "10\xB0"
                               "C \xA9",
                               "[x]=y"};
  {
    HKEY key = Create("Software\\Norhaven\\Velmora\\Chart\\Font Settings\\Graphical Font");
    ASSERT_NE(key, nullptr);
    for (size_t i = 0; i < std::size(texts); ++i) {
      EXPECT_EQ(SetText(key, ("v" + std::to_string(i)).c_str(), texts[i]), ERROR_SUCCESS);
    }
    // Four different bytes with the top bit set, so a lost byte, a swapped order or a signed
    // conversion would show.
    DWORD number = 0xDEADBEEF;
    EXPECT_EQ(RegSetValueExA(key, "HelpID", 0, REG_DWORD, (const BYTE*)&number, 4), ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, "v0", "Liberation Sans"), ERROR_SUCCESS);  // overwrite keeps one value
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  }
  // Keys above the created one exist; names ignore case.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\NORHAVEN\\velmora\\chart", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(
      RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Norhaven\\Velmora\\Chart\\Font Settings\\Graphical Font", 0,
                    KEY_READ, &key),
      ERROR_SUCCESS);
  EXPECT_EQ(GetText(key, "V0"), "Liberation Sans");
  // Starts at 1 because v0 was overwritten above.
  for (size_t i = 1; i < std::size(texts); ++i)
    EXPECT_EQ(GetText(key, ("v" + std::to_string(i)).c_str()), texts[i]);
  // `size` goes in as the buffer's capacity and comes out as the size of the value.
  DWORD number = 0, type = 0, size = sizeof number;
  EXPECT_EQ(RegQueryValueExA(key, "helpid", nullptr, &type, (BYTE*)&number, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(number, 0xDEADBEEF);
  RegCloseKey(key);
  // The other root is a separate tree.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norhaven", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // `key` still held the closed handle from before, so this shows that a failed open stores null.
  EXPECT_EQ(key, nullptr);
  // The file is plain ASCII text.
  for (unsigned char c : FileText()) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << (int)c;
}

TEST_F(Registry, QuerySizesAndMissingValues) {
  HKEY key = Create("Software\\T");
  ASSERT_EQ(SetText(key, "Name", "abcdef"), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // A null buffer asks only for the type and size.
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 7u);  // with the NUL
  char small[4];
  size = sizeof small;
  // Four bytes cannot hold the 7 of "abcdef" and its NUL; the call fails but still reports the
  // size needed.
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, (BYTE*)small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 7u);
  LONG status;
  GetText(key, "Other", &status);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
  // A text set with a size that stops before its NUL keeps only those bytes.
  EXPECT_EQ(RegSetValueExA(key, "Cut", 0, REG_SZ, (const BYTE*)"abcdef", 3), ERROR_SUCCESS);
  // GetText also checks that the reported size is 4, so the query counts a NUL that was not among
  // the three bytes given.
  EXPECT_EQ(GetText(key, "Cut"), "abc");
  // The default value has the empty name.
  EXPECT_EQ(SetText(key, nullptr, "dflt"), ERROR_SUCCESS);
  // A null name on writing and an empty one on reading mean the same value.
  EXPECT_EQ(GetText(key, ""), "dflt");
  // Stored as "Name", so deleting ignores case too; the second try finds nothing left.
  EXPECT_EQ(RegDeleteValueA(key, "name"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "name"), ERROR_FILE_NOT_FOUND);
  GetText(key, "Name", &status);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, ErrorsAreReportedAndChangeNothing) {
  HKEY key = Create("Software\\A\\B");
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  DWORD number = 5;
  struct Case {
    const char* what;
    LONG status;
    LONG expected;
  };
  // A value that is not null, so that the check after the loop proves the failed open cleared it.
  HKEY missing = (HKEY)1;
  // The calls run while this array is being filled, from top to bottom, and the loop afterwards
  // only compares the recorded statuses.
  const Case cases[] = {
      {"open a missing key", RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nope", 0, KEY_READ, &missing),
       ERROR_FILE_NOT_FOUND},
      {"write through a read-only handle", SetText(readOnly, "x", "y"), ERROR_ACCESS_DENIED},
      {"a DWORD of 2 bytes", RegSetValueExA(key, "n", 0, REG_DWORD, (const BYTE*)&number, 2),
       ERROR_INVALID_PARAMETER},
      {"an unsupported type", RegSetValueExA(key, "n", 0, REG_BINARY, (const BYTE*)&number, 4),
       ERROR_INVALID_PARAMETER},
      {"a value on a root", SetText(HKEY_CURRENT_USER, "x", "y"), ERROR_ACCESS_DENIED},
      {"delete a key with subkeys", RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\A"), ERROR_ACCESS_DENIED},
      {"delete a missing key", RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\A\\C"), ERROR_FILE_NOT_FOUND},
      {"recursive delete of a missing key", SHDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\A"),
       ERROR_FILE_NOT_FOUND},
      {"a null handle", SetText(nullptr, "x", "y"), ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;
  EXPECT_EQ(missing, nullptr);
  HKEY check = nullptr;
  // The refused delete of Software\A must have left its subkey in place.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A\\B", 0, KEY_READ, &check), ERROR_SUCCESS);
  RegCloseKey(check);

  // A key deleted under an open handle.
  EXPECT_EQ(SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\A"), ERROR_SUCCESS);
  // A handle outlives its key: using it reports ERROR_KEY_DELETED, while opening the same path
  // afresh reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(SetText(key, "x", "y"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyExA(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &check, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A\\B", 0, KEY_READ, &check), ERROR_FILE_NOT_FOUND);
  // Both handles are still open although their keys are gone, so they are closed like others.
  RegCloseKey(key);
  RegCloseKey(readOnly);
}

TEST_F(Registry, CreateReportsDispositionAndDeleteRemovesSubtrees) {
  DWORD disposition = 0;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\N\\Tools\\Graphics\\Ctl", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
  HKEY sub = nullptr;
  // The path is relative to `key`, and both missing levels are created by the one call.
  ASSERT_EQ(RegCreateKeyExA(key, "Deeper\\Still", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(SetText(sub, "v", "1"), ERROR_SUCCESS);
  RegCloseKey(sub);
  RegCloseKey(key);
  // The same path in other letter case must open the existing key and not add a second one.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\n\\tools\\graphics\\ctl", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
  // A sibling whose name starts like the deleted key survives.
  HKEY sibling = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\N\\Tools\\Graphics\\Ctl2", &sibling), ERROR_SUCCESS);
  RegCloseKey(sibling);

  // Ctl still has subkeys here, which RegDeleteKeyA would refuse with ERROR_ACCESS_DENIED.
  EXPECT_EQ(SHDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\N\\Tools\\Graphics\\Ctl"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\N\\Tools\\Graphics\\Ctl\\Deeper", &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\N\\Tools\\Graphics\\Ctl2", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\N\\Tools\\Graphics\\Ctl2"), ERROR_SUCCESS);
  // Deleting the last subkey does not remove the parent.
  EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\N\\Tools\\Graphics", &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(Registry, ACorruptFileIsNeverOverwritten) {
  // Creating a key first makes sure that the file and its cfg folder exist; the stream below could
  // not create a folder.
  HKEY key = Create("Software\\T");
  RegCloseKey(key);
  const std::string bad = "[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=sz:\"unterminated\n";
  std::ofstream(m_file, std::ios::trunc) << bad;
  // The damage is reported as such and not as a missing key, so a caller can tell the two apart.
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\T", &key), ERROR_BADDB);
  // Creating a key is a write. Were the unreadable file taken for an empty registry, this call
  // would replace its content, which the comparison below would catch.
  key = Create("Software\\U", ERROR_BADDB);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(FileText(), bad);
}

TEST_F(Registry, ASyntaxErrorNamesFileAndLine) {
  RegCloseKey(Create("Software\\T"));
  struct SCase {
    const char* text;
    const char* where;  // ":line: cause" after the file name
  };
  const SCase cases[] = {
      {"# values\n\"a\"=sz:\"x\"\n", ":2: a value before the first [key]"},
      {"[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=dword:12345678Z\n",
       ":2: expected 1 to 8 hexadecimal digits after dword:"},
      {"[HKEY_CURRENT_USER\\Software\\T]\n\n\"a\"=bin:\"x\"\n", ":3: expected dword:, sz: or expand: after '='"},
      {"[HKEY_CURRENT_USER\\Software\\T\n", ":1: expected a key path in brackets"},
  };
  for (const SCase& c : cases) {
    std::ofstream(m_file, std::ios::trunc) << c.text;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\T", &key), ERROR_BADDB) << c.text;
    // The message starts with the full path of the registry file.
    EXPECT_EQ(TqGetRegistryParseError(), m_file + c.where) << c.text;
  }
}

TEST_F(Registry, WritesFailWithoutTheLockButReadsGoOn) {
  HKEY key = Create("Software\\T");
  ASSERT_EQ(SetText(key, "a", "1"), ERROR_SUCCESS);
  // A folder where the lock file belongs: the lock cannot be opened.
  ASSERT_EQ(unlink((m_file + ".lock").c_str()), 0);
  // A folder blocks the lock even for a root user, whom file permissions would not stop.
  ASSERT_EQ(mkdir((m_file + ".lock").c_str(), 0700), 0);
  EXPECT_EQ(SetText(key, "a", "2"), ERROR_ACCESS_DENIED);
  Create("Software\\T\\Sub", ERROR_ACCESS_DENIED);
  // Reading works without the lock, and the old value shows that the refused write left nothing
  // behind.
  EXPECT_EQ(GetText(key, "a"), "1");
  RegCloseKey(key);

  // A registry file below a regular file cannot be created at all.
  setenv("TQ_REGISTRY_FILE", (m_file + "/below.txt").c_str(), 1);
  // The changed variable takes effect at once, so the location is not fixed by the first call.
  Create("Software\\T", ERROR_ACCESS_DENIED);
  // For a reader a file that cannot exist is the same as an empty registry: the key is missing,
  // with no other error.
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\T", &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, TwoProcessesWritingAtOnceKeepEveryValue) {
  const int kValues = 150;
  // Created before the fork, so that both children can open it without depending on who runs
  // first.
  HKEY shared = Create("Software\\Shared");
  RegCloseKey(shared);
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = fork();
    ASSERT_GE(children[child], 0);
    // A failed expectation in the child would not reach the parent's test result, so the child
    // counts its failures and reports them by its exit code.
    if (children[child] == 0) {
      int failures = 0;
      for (int i = 0; i < kValues; ++i) {
        // Each write opens the key again, as separate callers would.
        HKEY key = nullptr;
        // i % 5 returns to the same five keys, so each child both creates keys and opens existing
        // ones while the other is writing.
        std::string own = "Software\\Own" + std::to_string(child) + "\\K" + std::to_string(i % 5);
        if (RegCreateKeyA(HKEY_CURRENT_USER, own.c_str(), &key) != ERROR_SUCCESS) ++failures;
        RegCloseKey(key);
        if (RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Shared", &key) != ERROR_SUCCESS) ++failures;
        // Names such as p0_3 and p1_3 never collide, so a write lost to the other process shows up
        // later as a missing value.
        std::string name = "p";
        name.append(std::to_string(child)).append("_").append(std::to_string(i));
        if (SetText(key, name.c_str(), std::to_string(i * 7)) != ERROR_SUCCESS) ++failures;
        RegCloseKey(key);
      }
      // _exit ends the child here, without running on into the rest of the test or the fixture's
      // cleanup, which belong to the parent.
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WIFEXITED is checked first because the exit code means nothing if a signal ended the child.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Shared", &key), ERROR_SUCCESS);
  int found = 0;
  for (int child = 0; child < 2; ++child) {
    for (int i = 0; i < kValues; ++i) {
      std::string name = "p";
      name.append(std::to_string(child)).append("_").append(std::to_string(i));
      // A missing value comes back in angle brackets and so cannot equal a number.
      if (GetText(key, name.c_str()) == std::to_string(i * 7)) ++found;
    }
  }
  // 150 values from each of the two children, 300 in all.
  EXPECT_EQ(found, 2 * kValues);
  RegCloseKey(key);
  for (int child = 0; child < 2; ++child) {
    for (int k = 0; k < 5; ++k) {
      std::string own = "Software\\Own" + std::to_string(child) + "\\K" + std::to_string(k);
      EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, own.c_str(), &key), ERROR_SUCCESS) << own;
      RegCloseKey(key);
    }
  }
}

TEST_F(Registry, FileLocationFollowsTheEnvironment) {
  EXPECT_EQ(std::string(TqGetRegistryFilePath()), m_file);
  const char* oldXdg = getenv("XDG_CONFIG_HOME");
  // Copied before the environment changes, for the same reason as in SetUp.
  std::string savedXdg = oldXdg ? oldXdg : "";
  unsetenv("TQ_REGISTRY_FILE");
  setenv("XDG_CONFIG_HOME", "/cfg/home", 1);
  // Without TQ_REGISTRY_FILE the folder in XDG_CONFIG_HOME is used, and without that one .config
  // below HOME.
  EXPECT_EQ(std::string(TqGetRegistryFilePath()), "/cfg/home/tq/registry.txt");
  unsetenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  if (home) {
    EXPECT_EQ(std::string(TqGetRegistryFilePath()), std::string(home) + "/.config/tq/registry.txt");
  }
  // TearDown restores only TQ_REGISTRY_FILE, so this variable is put back here; if it was not set
  // before, it simply stays unset.
  if (oldXdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}
