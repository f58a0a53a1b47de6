/*
 * Registers and unregisters chart tools through CTqPlotControl's static calls and reads the
 * outcome back through a CNorhavenRegistry. The fixture points TQ_REGISTRY_FILE at a file in a
 * temporary folder before a test and puts the old value back afterwards, so no entries carry over.
 * Tools land below Tools\Graphics, which has a Type value of its own that must outlive the tools
 * under it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "TqChart/frame/TqPlotControl.h"
#include "TqFrameTestSupport.h"
#include "platform/core/Registry.h"
#include "suite/Norhavenfl/NorhavenRegistry.h"

namespace {

// Every test writes into a registry file of its own.
class TqPlotControlTest : public ::testing::Test {
 protected:
  TqPlotControlTest() : m_folder("tq_plot_control") {}
  void SetUp() override {
    const char* previous = std::getenv("TQ_REGISTRY_FILE");
    m_hadPrevious = previous != nullptr;
    // Copied as a string, because the pointer from getenv may no longer be valid after the setenv
    // below.
    if (previous) m_previous = previous;
    setenv("TQ_REGISTRY_FILE", m_folder.File("registry.txt").c_str(), 1);
  }
  void TearDown() override {
    if (m_hadPrevious)
      setenv("TQ_REGISTRY_FILE", m_previous.c_str(), 1);
    else
      unsetenv("TQ_REGISTRY_FILE");
  }

  // The value of a key below the graphics tools, or "<none>".
  static std::string Value(const std::string& key, const char* name) {
    CNorhavenRegistry registry(1, 0, 0);
    if (!registry.Open(("Tools\\Graphics" + key).c_str(), 0)) return "<none>";
    CString value;
    return registry.Read(name, value, "", 0) ? std::string(value) : "<none>";
  }

  TqTempFolder m_folder;
  // Kept apart from the text, because a variable set to an empty string is not the same as an
  // unset one.
  bool m_hadPrevious = false;
  std::string m_previous;
};

TEST_F(TqPlotControlTest, RegistrationRoundTrip) {
  ASSERT_EQ(CTqPlotControl::RegisterAsTqShellPlotControl("Chart", "{1234}", "Chart control", "chart.chm", 77),
            0);
  EXPECT_EQ(Value("", "Type"), "Graphics");
  EXPECT_EQ(Value("\\Chart", "CLSID"), "{1234}");
  EXPECT_EQ(Value("\\Chart", "Name"), "Chart control");
  EXPECT_EQ(Value("\\Chart", "ChmFile"), "chart.chm");
  EXPECT_EQ(Value("\\Chart", "HelpID"), "77");

  // A second registration replaces the first entry as a whole.
  {
    CNorhavenRegistry registry(1, 0, 1);
    ASSERT_TRUE(registry.Open("Tools\\Graphics\\Chart\\Stale", 1));
  }
  ASSERT_EQ(CTqPlotControl::RegisterAsTqShellPlotControl("Chart", "{5678}", "Renamed", "other.chm", 5), 0);
  EXPECT_EQ(Value("\\Chart", "CLSID"), "{5678}");
  EXPECT_EQ(Value("\\Chart", "HelpID"), "5");
  EXPECT_EQ(Value("\\Chart\\Stale", "CLSID"), "<none>");
  {
    CNorhavenRegistry registry(1, 0, 0);
    EXPECT_FALSE(registry.Open("Tools\\Graphics\\Chart\\Stale", 0));
  }

  EXPECT_EQ(CTqPlotControl::UnRegisterAsTqShellPlotControl("Chart"), ERROR_SUCCESS);
  EXPECT_EQ(Value("\\Chart", "CLSID"), "<none>");
  EXPECT_EQ(Value("", "Type"), "Graphics");  // the list of tools stays
  EXPECT_EQ(CTqPlotControl::UnRegisterAsTqShellPlotControl("Chart"), ERROR_FILE_NOT_FOUND);
}

TEST_F(TqPlotControlTest, OnlyKeysWithoutANameAreRefused) {
  ASSERT_EQ(CTqPlotControl::RegisterAsTqShellPlotControl("Kept", "{1}", "Kept", "kept.chm", 1), 0);
  // The last entry is two characters long and so not empty by length, yet it reads as empty when
  // taken as a C string.
  const CString refused[] = {"", "\\", "\\\\", CString("\0x", 2)};
  for (const CString& key : refused) {
    EXPECT_EQ(CTqPlotControl::UnRegisterAsTqShellPlotControl(key), ERROR_INVALID_PARAMETER) << key;
    EXPECT_EQ(CTqPlotControl::RegisterAsTqShellPlotControl(key, "{2}", "x", "x.chm", 2), E_UNEXPECTED) << key;
  }
  // Had a refused call reached Tools\Graphics itself, Kept or the Type value would have been lost
  // or changed.
  EXPECT_EQ(Value("\\Kept", "CLSID"), "{1}");
  EXPECT_EQ(Value("", "Type"), "Graphics");

  // Nested keys are registry paths like any other.
  ASSERT_EQ(CTqPlotControl::RegisterAsTqShellPlotControl("Suite\\Chart", "{3}", "n", "h.chm", 3), 0);
  EXPECT_EQ(Value("\\Suite\\Chart", "CLSID"), "{3}");
  EXPECT_EQ(CTqPlotControl::UnRegisterAsTqShellPlotControl("Suite\\Chart"), ERROR_SUCCESS);
  EXPECT_EQ(Value("\\Suite\\Chart", "CLSID"), "<none>");
  EXPECT_EQ(Value("\\Kept", "CLSID"), "{1}");
}

TEST_F(TqPlotControlTest, UnwritableRegistryFailsTheRegistration) {
  // The registry's folder cannot exist: a plain file holds its place.
  std::ofstream(m_folder.File("plain")) << "not a folder";
  // Replaces the fixture's path for this test; TearDown still restores the outer value, which
  // SetUp saved earlier.
  setenv("TQ_REGISTRY_FILE", m_folder.File("plain/registry.txt").c_str(), 1);
  EXPECT_EQ(CTqPlotControl::RegisterAsTqShellPlotControl("Chart", "{1}", "n", "h.chm", 1), E_UNEXPECTED);
}

}  // namespace
