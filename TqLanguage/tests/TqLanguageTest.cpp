#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TqLanguage/TqLanguage.h"
#include "platform/core/Resources.h"

namespace {

// Each test starts and ends in English, whatever the locale of the run.
class TqLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { TqLangSetLanguage(0); }
  void TearDown() override { TqLangSetLanguage(0); }
};

TEST_F(TqLanguageTest, LocaleNamesGiveTheTableIndex) {
  struct Case {
    const char* locale;
    int index;
  };
  const Case cases[] = {
      {nullptr, 0},       {"", 0},
      {"C", 0},           {"POSIX", 0},
      {"en_GB.UTF-8", 0}, {"ja_JP.UTF-8", 1},
      {"de_DE.UTF-8", 2}, {"es", 3},
      {"zh_CN", 4},       {"fr_CA@euro", 5},
      {"ru_RU", 6},       {"vi_VN.UTF-8", 7},
      {"DE_de", 2},       {"deu_DE", 0},
      {"it_IT.UTF-8", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TqLangIndexFromLocale(c.locale), c.index) << (c.locale ? c.locale : "(null)");
}

// The host program's dialog 422 decides the language when the host has one
// (in the executable's resource table, registered through the platform's
// resource calls); only without it the locale does.
TEST_F(TqLanguageTest, HostDialogFirstThenTheLocale) {
  struct Case {
    const char* what;
    std::vector<LANGID> dialogLanguages;  // empty: no dialog 422
    bool table;                           // the host registers a resource table at all
    const char* locale;
    int index;
  };
  const Case cases[] = {
      {"English variant outside the table, then French", {0x809, 0x40C}, true, "de_DE.UTF-8", 5},
      {"German dialog over a French locale", {0x407}, true, "fr_FR.UTF-8", 2},
      {"first table language wins", {0x411, 0x419}, true, "C", 1},
      {"dialog only in a language outside the table", {0x809}, true, "ru_RU", 0},
      {"table without the dialog: the locale", {}, true, "ru_RU", 6},
      {"no table: the locale", {}, false, "vi_VN.UTF-8", 7},
      {"no table, no locale", {}, false, "", 0},
  };
  const HINSTANCE host = GetModuleHandleA(nullptr);
  const char* previous = std::getenv("LC_ALL");
  const std::string saved = previous ? previous : "";
  static const unsigned char kDialog[4] = {1, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TqBinaryResource> resources;
    // Another resource of the host keeps the table from being empty.
    resources.push_back({2, nullptr, 423, nullptr, 0x40C, kDialog, sizeof kDialog});
    for (LANGID language : c.dialogLanguages)
      resources.push_back({5, nullptr, 422, nullptr, language, kDialog, sizeof kDialog});
    const TqResourceTable table{nullptr, 0, resources.data(), resources.size()};
    TqRegisterResourceTable(host, c.table ? &table : nullptr);
    setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(TqLangDetectLanguage(), c.index);
    TqRegisterResourceTable(host, nullptr);
  }
  if (previous)
    setenv("LC_ALL", saved.c_str(), 1);
  else
    unsetenv("LC_ALL");
  EXPECT_EQ(fnGetLanguage(), 0) << "detection leaves the current index alone";
}

// The same in a host program of its own: the language is taken on the first
// query, after the host registered its resources at the start of main.
TEST_F(TqLanguageTest, HostProgramsRegisteredDialogDecidesOnFirstUse) {
  struct Case {
    const char* languages;  // LANGIDs of the host's dialog 422
    const char* locale;
    int index;
  };
  const Case cases[] = {
      {"809 40C", "de_DE.UTF-8", 5},
      {"407", "fr_FR.UTF-8", 2},
      {"", "fr_FR.UTF-8", 5},
      {"", "C", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.languages) + " / " + c.locale);
    const std::string command =
        std::string("LC_ALL=") + c.locale + " '" + TQ_LANGUAGE_HOST + "' " + c.languages;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int index = -1;
    EXPECT_EQ(std::fscanf(pipe, "%d", &index), 1);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(index, c.index);
  }
}

TEST_F(TqLanguageTest, IndexGivesLangIdAndOutOfTableFallsBackToEnglish) {
  struct Case {
    int set;
    int index;
    unsigned short langId;
  };
  // -1 is ignored and keeps the index before it.
  const Case cases[] = {{5, 5, 0x40C}, {-1, 5, 0x40C}, {7, 7, 0x42A},
                        {9, 9, 0x409}, {0, 0, 0x409},  {2, 2, 0x407}};
  for (const Case& c : cases) {
    TqLangSetLanguage(c.set);
    EXPECT_EQ(fnGetLanguage(), c.index) << c.set;
    EXPECT_EQ(FNGETLANGUAGE(), c.index) << c.set;
    EXPECT_EQ(TqLangGetLANGID(), c.langId) << c.set;
  }
}

TEST_F(TqLanguageTest, UserFontIsTheMessageFontOfTheCallersRecord) {
  NONCLIENTMETRICSA metrics{};
  EXPECT_EQ(&TqLangGetUserFont(metrics), &metrics.lfMessageFont);
}

TEST_F(TqLanguageTest, LoadsTheLibraryOfTheLanguageFromItsOwnFolder) {
  const HINSTANCE untouched = reinterpret_cast<HINSTANCE>(0x1234);
  TqLangSetLanguage(7);
  HINSTANCE out = untouched;
  HINSTANCE module = TqLangLoadResDll("TqChart", &out, 0);
  ASSERT_NE(module, nullptr) << TqGetLastLoadError();
  EXPECT_EQ(out, module);
  char text[32] = {};
  EXPECT_GT(LoadStringA(module, 2471, text, sizeof text), 0);
  EXPECT_EQ(std::string(text), "<Tr\xE1ng>");
  // Loading again without an output gives the same module.
  HINSTANCE again = TqLangLoadResDll("TqChart", nullptr, 0);
  EXPECT_EQ(again, module);
  FreeLibrary(again);
  FreeLibrary(module);
}

TEST_F(TqLanguageTest, NothingLoadedLeavesTheOutputAlone) {
  struct Case {
    const char* what;
    int index;
    const char* base;
    int japanese;
  };
  const std::string longBase(300, 'x');
  const Case cases[] = {
      {"english", 0, "TqChart", 1},
      {"japanese switched off", 1, "TqChart", 0},
      {"japanese library missing", 1, "TqChart", 1},
      {"french library missing", 5, "TqChart", 0},
      {"beyond the table", 9, "TqChart", 0},
      {"name beyond the buffer", 7, longBase.c_str(), 0},
      {"base name with a folder", 7, "../lib/TqChart", 0},
      {"null base name", 7, nullptr, 0},
  };
  const HINSTANCE untouched = reinterpret_cast<HINSTANCE>(0x1234);
  for (const Case& c : cases) {
    TqLangSetLanguage(c.index);
    HINSTANCE out = untouched;
    EXPECT_EQ(TqLangLoadResDll(c.base, &out, c.japanese), nullptr) << c.what;
    EXPECT_EQ(out, untouched) << c.what;
  }
}

}  // namespace
