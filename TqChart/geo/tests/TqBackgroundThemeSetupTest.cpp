/*
 * Checks how the background theme setup reads a theme file and hands out its themes, links and
 * default index. Each case gets a temporary folder, writes a file there or leaves it empty, passes
 * the folder to ReadData and looks at the result through FilterThemes. The state under test lives
 * in the process-wide setup, so every expectation depends on the reads before it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TqChart/geo/TqBackgroundThemeSetup.h"
#include "suite/pset2004/pset2004.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own under TQ_TEST_TMP, with a trailing separator as the start-up passes it.
class ThemeFolder {
 public:
  explicit ThemeFolder(const char* name) {
    const char* tmp = std::getenv("TQ_TEST_TMP");
    // The process id keeps parallel test runs apart, as in /tmp/tq_theme_good_1234; an empty
    // TQ_TEST_TMP counts as unset.
    m_folder = fs::path(tmp && *tmp ? tmp : "/tmp") / (std::string(name) + "_" + std::to_string(getpid()));
    fs::create_directories(m_folder);
  }
  ~ThemeFolder() {
    // With an error code remove_all reports a failed removal instead of throwing a filesystem
    // error, which would end the process from a destructor.
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // ReadData looks for it.
  void Write(const std::string& text) const { std::ofstream(m_folder / "BackgroundTheme.cfg") << text; }
  CString Path() const { return CString((m_folder.string() + "/").c_str()); }

 private:
  fs::path m_folder;
};

const char* const kThemeFile = R"(
[MAP_TILER_THEMES]
  [MAP_THEME_LIST]
    DefaultTheme = 2
    CopyRightURL = "https://tiles.example/copyright"
    CopyRightURL = "https://osm.example/copyright"
    [THEME]
      Name = "Streets"
      URLtoken = "streets-v2"
      Extension = "png"
    EndSect
    [THEME]
      Name = "Satellite"
      URLtoken = "satellite"
      Extension = "jpg"
    EndSect
    [THEME]
      Name = "Topo"
      Extension = "png"
    EndSect
  EndSect
EndSect
)";

// The setup is one per process and ReadData appends, so the cases run in one
// sequence: a file that fails first (nothing may change), then a good one.
TEST(TqBackgroundThemeSetupTest, ReadsThemesOnceAndIgnoresFilesThatFail) {
  CTqBackgroundThemeSetup& setup = CTqBackgroundThemeSetup::Instance();
  EXPECT_EQ(&setup, &CTqBackgroundThemeSetup::Instance());
  std::vector<CTqBackgroundThemeSetup::STheme> themes;
  std::vector<CString> links;

  // The folder exists but holds no theme file, so it is the file that is missing.
  ThemeFolder missing("tq_theme_missing");
  setup.ReadData(missing.Path());
  ThemeFolder broken("tq_theme_broken");
  broken.Write("[MAP_TILER_THEMES]\n  DefaultTheme = \"unclosed\n");
  setup.ReadData(broken.Path());
  EXPECT_EQ(psetPeekErrorGlb(), 0) << "the load error is taken off the queue";
  setup.FilterThemes("MAP_TILER_THEMES", themes, links);
  EXPECT_TRUE(themes.empty());
  EXPECT_TRUE(links.empty());
  EXPECT_EQ(setup.GetDefaultTheme(), 0);

  ThemeFolder good("tq_theme_good");
  good.Write(kThemeFile);
  setup.ReadData(good.Path());
  setup.FilterThemes("MAP_TILER_THEMES", themes, links);
  // Exactly three also shows that the failed reads added nothing; the assertion stops the test
  // before the loop could index past the end.
  ASSERT_EQ(themes.size(), 3u);
  EXPECT_EQ(setup.GetDefaultTheme(), 2);
  struct Expected {
    const char* name;
    const char* token;
    const char* extension;
  };
  const Expected expected[] = {
      {"Streets", "streets-v2", "png"}, {"Satellite", "satellite", "jpg"}, {"Topo", "", "png"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::string(themes[i].providerKey), "MAP_TILER_THEMES");
    EXPECT_EQ(std::string(themes[i].name), expected[i].name);
    EXPECT_EQ(std::string(themes[i].urlToken), expected[i].token);
    EXPECT_EQ(std::string(themes[i].extension), expected[i].extension);
  }
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(std::string(links[0]), "https://tiles.example/copyright");
  EXPECT_EQ(std::string(links[1]), "https://osm.example/copyright");

  // Another key, or the same in other letters, gives no themes but every link.
  for (const char* key : {"map_tiler_themes", "OTHER"}) {
    // The blank entry put in first shows that FilterThemes empties the list even when no theme
    // matches.
    themes.assign(1, {});
    links.clear();
    setup.FilterThemes(key, themes, links);
    EXPECT_TRUE(themes.empty()) << key;
    EXPECT_EQ(links.size(), 2u) << key;
  }
}

}  // namespace
