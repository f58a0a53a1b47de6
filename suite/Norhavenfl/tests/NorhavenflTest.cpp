/*
 * Tests the registry wrapper and the install root lookup through environment variables and files
 * on disk. The fixture makes a new temporary folder for each registry test and points
 * TQ_REGISTRY_FILE at a file inside it, so the tests do not see each other's keys. ScopedEnv puts
 * the variables back afterwards, also for the install root cases, which need no fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "NorhavenConfigFiles.h"
#include "NorhavenRegistry.h"

namespace {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is copied before the change, because setenv
  // may invalidate the pointer that getenv returned.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = getenv(name);
    // Tells a variable that was set but empty from one that was not set, so the destructor
    // restores the right state.
    m_had = old != nullptr;
    if (old) m_old = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_had) {
      setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }

 private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};

class NorhavenRegistry : public testing::Test {
 protected:
  void SetUp() override {
    const char* base = getenv("TQ_TEST_TMP");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/norhavenfl-XXXXXX";
    // mkdtemp creates only the last folder, so its parent must exist. It also replaces the X's in
    // place, after which `pattern` is the real folder name.
    std::filesystem::create_directories(std::filesystem::path(pattern).parent_path());
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    m_env = std::make_unique<ScopedEnv>("TQ_REGISTRY_FILE", (m_dir + "/registry.txt").c_str());
  }
  void TearDown() override {
    // The variable is restored before the folder it points into is deleted.
    m_env.reset();
    std::filesystem::remove_all(m_dir);
  }

  std::string m_dir;
  std::unique_ptr<ScopedEnv> m_env;
};

}  // namespace

TEST_F(NorhavenRegistry, SettingsRoundTripWithDefaultsForMissingValues) {
  {
    CNorhavenRegistry r(1, 1, 1);
    EXPECT_EQ(r.Open("Chart\\Animate", 0), 0);  // not there yet
    CNorhavenRegistry w(1, 1, 1);
    ASSERT_NE(w.Open("Chart\\Animate", 1), 0);
    EXPECT_NE(w.Write("EditorAnimateDelay", "100"), 0);
    // The byte B0 lies outside ASCII and must come back unchanged.
    EXPECT_NE(w.Write("Face", "Arial \xB0"), 0);
    w.Close();
    EXPECT_EQ(w.Write("PlotAnimateDelay", "40"), 0);  // closed: nothing written
  }
  // A new object shows that the values come from the registry and not from the state of the
  // writer.
  CNorhavenRegistry r(1, 1, 1);
  ASSERT_NE(r.Open("Chart\\Animate", 0), 0);
  CString value;
  EXPECT_EQ(r.Read("EditorAnimateDelay", value, "qwerty12345", 0), 1);
  EXPECT_EQ(value, "100");
  EXPECT_EQ(r.Read("Face", value, "qwerty12345", 0), 1);
  EXPECT_EQ(value, "Arial \xB0");
  EXPECT_EQ(r.Read("PlotAnimateDelay", value, "qwerty12345", 0), 0);
  EXPECT_EQ(value, "qwerty12345");
  EXPECT_EQ(atoi(value), 0);  // how the chart reads a missing number

  // The user's tree of area 1, in the platform registry.
  HKEY key = nullptr;
  EXPECT_EQ(
      RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Norhaven\\Velmora\\Chart\\Animate", 0, KEY_READ, &key),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(NorhavenRegistry, MachineTreeMatchesTheRemovalPath) {
  // Built by hand rather than with GetAreaPath, so the test fails if the tree that Open creates
  // moves away from this path.
  const CString removal =
      CString("Software\\") + CNorhavenRegistry::GetRootKey() + "\\Velmora\\Tools\\Graphics\\Ctl";
  CNorhavenRegistry r(1, 0, 1);
  ASSERT_NE(r.Open("Tools\\Graphics", 1), 0);
  r.Write("Type", "Graphics");
  // Reopening on the same object closes Tools\Graphics first, so the next two values land in Ctl.
  ASSERT_NE(r.Open("Tools\\Graphics\\Ctl", 1), 0);
  EXPECT_NE(r.Write("CLSID", "{00000000-0000-0000-0000-000000000001}"), 0);
  EXPECT_NE(r.Write("HelpID", (DWORD)4242), 0);
  CString value;
  EXPECT_EQ(r.Read("HelpID", value, "", 0), 1);  // a number reads as its decimal text
  EXPECT_EQ(value, "4242");
  r.Close();

  EXPECT_EQ(SHDeleteKeyA(HKEY_LOCAL_MACHINE, removal), ERROR_SUCCESS);
  // The second deletion finds nothing, which proves the first one worked. The checks below show
  // that the parent key and its value survive.
  EXPECT_EQ(SHDeleteKeyA(HKEY_LOCAL_MACHINE, removal), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(r.Open("Tools\\Graphics\\Ctl", 0), 0);
  EXPECT_NE(r.Open("Tools\\Graphics", 0), 0);
  EXPECT_EQ(r.Read("Type", value, "", 0), 1);
  EXPECT_EQ(value, "Graphics");
}

TEST_F(NorhavenRegistry, RefusalsGiveZero) {
  CNorhavenRegistry unknownArea(7, 1, 1);
  // Area 7 has no path, so even a creating Open fails, and Read then replaces "old" with the
  // default.
  EXPECT_EQ(unknownArea.Open("Chart", 1), 0);
  CString value("old");
  EXPECT_EQ(unknownArea.Read("x", value, "dflt"), 0);
  EXPECT_EQ(value, "dflt");

  CNorhavenRegistry writer(1, 1, 1);
  ASSERT_NE(writer.Open("Chart\\Device Scaling", 1), 0);
  CNorhavenRegistry readOnly(1, 1, 0);
  ASSERT_NE(readOnly.Open("Chart\\Device Scaling", 0), 0);
  EXPECT_EQ(readOnly.Write("DeviceScale", "1.5"), 0);

  // A registry that refuses changes: keys cannot be created, existing ones open.
  ASSERT_EQ(unlink((m_dir + "/registry.txt.lock").c_str()), 0);
  // A folder now stands where the registry's lock file was, so the file cannot be made again and
  // changes are refused.
  ASSERT_EQ(mkdir((m_dir + "/registry.txt.lock").c_str(), 0700), 0);
  CNorhavenRegistry refused(1, 1, 1);
  EXPECT_EQ(refused.Open("Chart\\Drawing Setting", 1), 0);
  // The create flag does no harm here, as the key already exists and nothing has to be added; the
  // write after it still fails.
  EXPECT_NE(refused.Open("Chart\\Device Scaling", 1), 0);
  EXPECT_EQ(refused.Write("DeviceScale", "1.5"), 0);
}

TEST(NorhavenConfigFiles, InstallRootFromTheEnvironment) {
  struct Case {
    const char* env;  // null: unset
    const char* root;
  };
  const Case cases[] = {
      {"/srv/suite/", "/srv/suite/"},
      {"/srv/suite", "/srv/suite/"},
      {"", "/opt/norhaven/"},
      {nullptr, "/opt/norhaven/"},
  };
  // An empty variable counts as unset, and a missing final slash is added. The buffer starts as
  // "junk" to show that it is really overwritten.
  for (const Case& c : cases) {
    ScopedEnv env("NORHAVEN_INSTALL_ROOT", c.env);
    char buffer[260] = "junk";
    EXPECT_EQ(CNorhavenConfigFiles::GetInstallRoot(1, buffer), 1);
    EXPECT_STREQ(buffer, c.root) << (c.env ? c.env : "(unset)");
  }
  // 300 letters, the added slash and the terminator need 302 bytes, more than the 260 available.
  std::string tooLong(300, 'd');
  ScopedEnv env("NORHAVEN_INSTALL_ROOT", tooLong.c_str());
  char buffer[260] = "junk";
  EXPECT_EQ(CNorhavenConfigFiles::GetInstallRoot(1, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}
