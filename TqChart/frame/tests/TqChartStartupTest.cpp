/*
 * Checks what the chart library's start-up leaves behind by calling DllMain directly, so that one
 * process can attach and detach many times. Settings travel from a text registry file, named by an
 * environment variable, through the attach call into the state held by TqChartProcess(), and from
 * there to the getters of CTqChart. The tests look at the two ends: they seed or read back the
 * registry with their own CNorhavenRegistry objects, and compare the process state. Environment,
 * language and registry contents have to be in place before Attach, because that call is what
 * picks them up. Error messages are caught by a replacement message box handler and counted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TqChart/foundation/TqLibraryTexts.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqChartProcess.h"
#include "TqChart/frame/TqChartStartup.h"
#include "TqFrameTestSupport.h"
#include "TqLanguage/TqLanguage.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Resources.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"
#include "suite/Norhavenfl/NorhavenRegistry.h"

namespace {

// Filled by RecordMessage in the order of the calls. It lives outside the fixture because the
// handler is a plain function with no object to write to, so SetUp has to empty it for each test.
std::vector<std::string> g_messages;

// Answers IDOK at once, so a reported failure neither waits for a user nor gets lost: the tests
// count the texts and search them.
int RecordMessage(const char* text, const char*, UINT, UINT) {
  g_messages.push_back(text);
  return IDOK;
}

// Each test runs the start-up against a registry file of its own, in English,
// and leaves the process state as it found it.
class TqChartStartupTest : public ::testing::Test {
 protected:
  TqChartStartupTest() : m_folder("tq_chart_startup") {}

  // Only names the registry file; keys appear in it when a test calls Write or Attach. The
  // no-registry switch is removed here because TearDown leaves it set.
  void SetUp() override {
    m_registry = m_folder.File("registry.txt");
    setenv("TQ_REGISTRY_FILE", m_registry.c_str(), 1);
    unsetenv("TQCHART_NO_REGISTRY");
    TqLangSetLanguage(0);
    g_messages.clear();
    m_previousHandler = TqSetMessageBoxHandler(RecordMessage);
    Reset();
  }
  // Switches the registry off again, so that tests running later in this process do not pick up
  // settings from this test's file.
  void TearDown() override {
    TqSetMessageBoxHandler(m_previousHandler);
    TqLangSetLanguage(0);
    Reset();
    setenv("TQCHART_NO_REGISTRY", "1", 1);
  }
  // The XML reader library type is a variable of its own, outside STqChartProcess, so replacing
  // the struct does not restore it and it needs its own line.
  static void Reset() {
    TqChartProcess() = STqChartProcess();
    TqXMLreaderLibraryType = "trk";
  }

  BOOL Attach() { return DllMain(TqThisModule(), DLL_PROCESS_ATTACH, nullptr); }
  BOOL Detach() { return DllMain(TqThisModule(), DLL_PROCESS_DETACH, nullptr); }

  // Two different markers tell apart a key that cannot be opened and a key that lacks the value.
  // Opening with 0 does not create the key, so looking at the registry leaves it unchanged.
  static std::string Read(const char* key, const char* name) {
    CNorhavenRegistry registry(1, 1, 1);
    if (!registry.Open(key, 0)) return "<no key>";
    CString value;
    if (!registry.Read(name, value, "<missing>", 0)) return "<missing>";
    return std::string(value);
  }
  // Opening with 1 creates the key when it is absent. A failing ASSERT leaves only this helper,
  // not the calling test, which runs on with the value unwritten.
  static void Write(const char* key, const char* name, const char* value) {
    CNorhavenRegistry registry(1, 1, 1);
    ASSERT_TRUE(registry.Open(key, 1));
    ASSERT_TRUE(registry.Write(name, value));
  }

  // Holds both when the defaults came out of the registry and when the registry was off or
  // unusable, so tests of either path share it.
  void ExpectInitialSettings() {
    const STqChartProcess& process = TqChartProcess();
    EXPECT_EQ(process.deviceScaling, 1.0f);
    EXPECT_EQ(process.flushThreshold, 500000);
    EXPECT_EQ(process.editorAnimateDelay, 100);
    EXPECT_EQ(process.plotAnimateDelay, 40);
    EXPECT_EQ(std::string(TqXMLreaderLibraryType), "trk");
  }

  TqTempFolder m_folder;
  std::string m_registry;
  TqMessageBoxHandler m_previousHandler = nullptr;
};

// Starts with no keys at all, so each value read back must have been written by the attach. The
// registry holds text, which is why the scale is compared as "1.0" here and as the number 1.0f in
// the process state.
TEST_F(TqChartStartupTest, CreatesMissingKeysWithTheirDefaultsAndReadsThemBack) {
  ASSERT_EQ(Attach(), TRUE);
  struct Expected {
    const char* key;
    const char* name;
    const char* value;
  };
  const Expected expected[] = {
      {"Chart\\Font Settings\\Graphical Font", "lfHeight", "90"},
      {"Chart\\Font Settings\\Graphical Font", "lfPitchAndFamily", "34"},
      {"Chart\\Font Settings\\Graphical Font", "lfFaceName", "Arial"},
      {"Chart\\Device Scaling", "DeviceScale", "1.0"},
      {"Chart\\Drawing Setting", "FlushThreshold", "500000"},
      {"Chart\\Animate", "EditorAnimateDelay", "100"},
      {"Chart\\Animate", "PlotAnimateDelay", "40"},
      {"Chart\\XML_Reader", "LibraryType", "trk"},
  };
  for (const Expected& e : expected) EXPECT_EQ(Read(e.key, e.name), e.value) << e.key << " " << e.name;
  ExpectInitialSettings();
  EXPECT_FALSE(TqChartProcess().startupFailed);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(Detach(), TRUE);
}

// Defaults are written only along with a key that is being created. Chart\Animate already exists
// with one value, so the plot delay becomes 40 in memory while the registry still lacks it.
TEST_F(TqChartStartupTest, ExistingValuesWinAndMissingOnesReadAsTheirDefaults) {
  Write("Chart\\Device Scaling", "DeviceScale", "1.5");
  Write("Chart\\Drawing Setting", "FlushThreshold", "1000");
  Write("Chart\\Animate", "EditorAnimateDelay", "7");  // PlotAnimateDelay missing
  Write("Chart\\XML_Reader", "Other", "x");            // LibraryType missing
  ASSERT_EQ(Attach(), TRUE);
  EXPECT_EQ(TqChartProcess().deviceScaling, 1.5f);
  EXPECT_EQ(TqChartProcess().flushThreshold, 1000);
  EXPECT_EQ(TqChartProcess().editorAnimateDelay, 7);
  EXPECT_EQ(TqChartProcess().plotAnimateDelay, 40);
  EXPECT_EQ(std::string(CTqChart::GetXMLreaderLibraryType()), "trk");
  EXPECT_EQ(Read("Chart\\Animate", "PlotAnimateDelay"), "<missing>") << "an existing key is left as it is";
  CTqChart chart;
  EXPECT_EQ(chart.GetFlushThreshold(), 1000);
  EXPECT_EQ(CTqChart::GetDeviceScaling(), 1.5f);
  EXPECT_EQ(CTqChart::GetAnimateDelay(CTqChart::E_EDITOR), 7);
  EXPECT_EQ(CTqChart::GetAnimateDelay(CTqChart::E_PLOT), 40);
  // A component that is neither editor nor plot gets a delay of 0 instead of one of the two
  // settings.
  EXPECT_EQ(CTqChart::GetAnimateDelay(CTqChart::EComponentType(3)), 0);
  // Setting the scale changes the running value and the registry together. It is stored with six
  // decimals, so 2.25 reads back as "2.250000".
  CTqChart::SetDeviceScaling(2.25f);
  EXPECT_EQ(CTqChart::GetDeviceScaling(), 2.25f);
  EXPECT_EQ(Read("Chart\\Device Scaling", "DeviceScale"), "2.250000");
  Detach();
}

// With a decimal comma in force, plain number formatting would give "2,250000". The locale object
// lives only for the inner block, around the one call under test.
TEST_F(TqChartStartupTest, TheDeviceScalingIsStoredWithADecimalPointWhateverTheHostsLocale) {
  ASSERT_EQ(Attach(), TRUE);
  bool comma = false;
  {
    // Set by the host after the library is loaded.
    CTqDecimalCommaLocale locale;
    comma = locale.ok();
    if (comma) CTqChart::SetDeviceScaling(2.25f);
  }
  // Comes before the skip because GTEST_SKIP returns from the test at once and the detach would
  // otherwise be left out.
  Detach();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma could be made";
  EXPECT_EQ(Read("Chart\\Device Scaling", "DeviceScale"), "2.250000");
}

// The switch governs the library's start-up, not the registry class the helpers use. So the 3 can
// be stored while the switch is on, and the attach must still report a plot delay of 40.
TEST_F(TqChartStartupTest, NoRegistrySwitchReadsAndWritesNothing) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  Write("Chart\\Animate", "PlotAnimateDelay", "3");
  ASSERT_EQ(Attach(), TRUE);
  ExpectInitialSettings();
  EXPECT_EQ(Read("Chart\\Device Scaling", "DeviceScale"), "<no key>");
  Detach();
  // Any other value leaves the registry on.
  setenv("TQCHART_NO_REGISTRY", "yes", 1);
  // Brings the settings back to their defaults, so the 3 seen after the second attach can only
  // have come from the registry.
  Reset();
  ASSERT_EQ(Attach(), TRUE);
  EXPECT_EQ(TqChartProcess().plotAnimateDelay, 3);
  Detach();
}

TEST_F(TqChartStartupTest, RegistryThatCannotBeWrittenFailsTheStartUpOnce) {
  // A registry file below a regular file can be neither created nor locked.
  const std::string blocker = m_folder.File("blocker");
  std::ofstream(blocker) << "not a folder";
  setenv("TQ_REGISTRY_FILE", (blocker + "/registry.txt").c_str(), 1);
  // Several keys would have to be created, yet a single message is expected, and it names the font
  // key. The settings keep their initial values although the attach returns FALSE.
  EXPECT_EQ(Attach(), FALSE);
  EXPECT_TRUE(TqChartProcess().startupFailed);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find("Chart\\Font Settings\\Graphical Font"), std::string::npos) << g_messages[0];
  ExpectInitialSettings();

  // With the registry switched off, the refusal below can only stem from the startupFailed flag
  // kept from the failed attach. The message count staying at 1 shows that Create refuses
  // silently.
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  TqHostWindow window(50, 50);
  CTqChart chart;
  chart.Create(&window, CTqChart::EPlotType(2), 0, 0, 1, 1, "", "", 0, 0);
  EXPECT_EQ(chart.IsCreated(), 0);
  EXPECT_EQ(g_messages.size(), 1u);
  Detach();
}

TEST_F(TqChartStartupTest, LanguageLibraryIsUsedWhenPresentAndFreedAtDetach) {
  struct Case {
    int language;
    bool present;
    const char* emptyText;
  };
  // Vietnamese has a resource library next to libTqLanguage in the build; French has none.
  const Case cases[] = {{7, true, "<Tr\xE1ng>"}, {5, false, "<Empty>"}, {0, false, "<Empty>"}};
  for (const Case& c : cases) {
    // The language has to be chosen before Attach, which is where the library is loaded. Reset
    // removes what the previous language left in the process state.
    Reset();
    TqLangSetLanguage(c.language);
    ASSERT_EQ(Attach(), TRUE);
    EXPECT_EQ(TqChartProcess().languageLibrary != nullptr, c.present) << c.language;
    EXPECT_EQ(TqChartProcess().languageResource, TqChartProcess().languageLibrary) << c.language;
    EXPECT_EQ(std::string(TqChartLoadString(2471, "<Empty>")), c.emptyText) << c.language;
    // Texts the language library lacks come from the library's own table, not the caller's fallback.
    EXPECT_EQ(std::string(TqChartLoadString(2469, "fallback")), "(Grid spacing %g %s)") << c.language;
    EXPECT_EQ(std::string(TqChartLoadString(2459, "fallback")), "Below ") << c.language;
    EXPECT_EQ(Detach(), TRUE);
    // Text 2471 must now come back as "<Empty>" for Vietnamese too, which shows that lookups no
    // longer go to the freed library.
    EXPECT_EQ(TqChartProcess().languageLibrary, nullptr);
    EXPECT_EQ(std::string(TqChartLoadString(2471, "<Empty>")), "<Empty>") << c.language;
  }
}

// The decimal sign printed by snprintf follows the C locale of the process, so this checks the
// locale that is in force after an attach.
TEST_F(TqChartStartupTest, NumbersAreFormattedWithADecimalPoint) {
  ASSERT_EQ(Attach(), TRUE);
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  EXPECT_EQ(std::string(text), "1.5");
  Detach();
}

// There is no Attach here: the chart reads its font from the registry itself, apart from the
// process settings.
TEST_F(TqChartStartupTest, ChartFontTakesRegistryValuesAndKeepsDefaultsForMissingOnes) {
  const char* key = "Chart\\Font Settings\\Graphical Font";
  Write(key, "lfHeight", "120");
  Write(key, "lfItalic", "1");
  // The field holds LF_FACESIZE, that is 32, characters including the terminator, so 31 of the 40
  // letters remain.
  const std::string longFace(40, 'F');
  Write(key, "lfFaceName", longFace.c_str());
  CTqChart chart;
  chart.Create(nullptr, CTqChart::EPlotType(2), 0, 0, 1, 1, "", "", 0, 0);
  const LOGFONTA* font = chart.GetLogFont();
  EXPECT_EQ(font->lfHeight, 120);
  EXPECT_EQ(font->lfItalic, 1);
  EXPECT_EQ(font->lfWeight, 400) << "a missing value keeps the default";
  EXPECT_EQ(font->lfPitchAndFamily, 34);
  EXPECT_EQ(std::string(font->lfFaceName), longFace.substr(0, LF_FACESIZE - 1))
      << "cut to the field, terminated";
  EXPECT_TRUE(g_messages.empty());

  // Without the key the chart says so once and keeps the whole default font.
  setenv("TQ_REGISTRY_FILE", m_folder.File("empty.txt").c_str(), 1);
  CTqChart other;
  other.Create(nullptr, CTqChart::EPlotType(2), 0, 0, 1, 1, "", "", 0, 0);
  EXPECT_EQ(other.GetLogFont()->lfHeight, 90);
  EXPECT_EQ(std::string(other.GetLogFont()->lfFaceName), "Arial");
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find("Couldn't open registry key"), std::string::npos) << g_messages[0];
}

// A process attach would have created Chart\Animate with its defaults, so the key still being
// absent shows that the thread notifications skipped the start-up.
TEST_F(TqChartStartupTest, OtherReasonsDoNothing) {
  EXPECT_EQ(DllMain(TqThisModule(), DLL_THREAD_ATTACH, nullptr), TRUE);
  EXPECT_EQ(DllMain(TqThisModule(), DLL_THREAD_DETACH, nullptr), TRUE);
  EXPECT_EQ(Read("Chart\\Animate", "PlotAnimateDelay"), "<no key>");
}

}  // namespace
