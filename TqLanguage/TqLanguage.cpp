#include "TqLanguage/TqLanguage.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/Resources.h"

namespace {

struct SLanguage {
  unsigned short langId;
  const char* code;          // ISO 639-1 code of the locale name
  const char* resourceName;  // between base name and library suffix
};

const SLanguage kLanguages[] = {
    {0x409, "en", nullptr},      {0x411, "ja", "JpnRes"},        {0x407, "de", "GermanRes"},
    {0x40A, "es", "SpanishRes"}, {0x804, "zh", "ChineseRes"},    {0x40C, "fr", "FrenchRes"},
    {0x419, "ru", "RussianRes"}, {0x42A, "vi", "VietnameseRes"},
};
constexpr int kLanguageCount = sizeof kLanguages / sizeof kLanguages[0];

// Process-wide, set at load and by TqLangSetLanguage; no lock (set before use).
int g_languageIndex = 0;

const char* LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return nullptr;
}

__attribute__((constructor)) void DetectLanguage() { g_languageIndex = TqLangIndexFromLocale(LocaleName()); }

}  // namespace

int TqLangIndexFromLocale(const char* localeName) {
  if (!localeName) return 0;
  size_t length = 0;
  while (std::isalpha(static_cast<unsigned char>(localeName[length]))) ++length;
  if (length != 2) return 0;
  for (int i = 1; i < kLanguageCount; ++i) {
    if (std::tolower(static_cast<unsigned char>(localeName[0])) == kLanguages[i].code[0] &&
        std::tolower(static_cast<unsigned char>(localeName[1])) == kLanguages[i].code[1])
      return i;
  }
  return 0;
}

unsigned short TqLangGetLANGID() {
  if (g_languageIndex < 0 || g_languageIndex >= kLanguageCount) return 0x409;
  return kLanguages[g_languageIndex].langId;
}

LOGFONTA& TqLangGetUserFont(NONCLIENTMETRICSA& metrics) { return metrics.lfMessageFont; }

HINSTANCE TqLangLoadResDll(const char* baseName, HINSTANCE* out, int japanese) {
  const int index = g_languageIndex;
  if (index <= 0 || index >= kLanguageCount || (index == 1 && !japanese) || !baseName) return nullptr;
  const CString folder = TqGetModuleFolder(TqThisModule());
  if (folder.IsEmpty()) return nullptr;
  // The file name alone must fit the 256-byte buffer; a longer one is refused, not cut.
  char name[256];
  const int written =
      std::snprintf(name, sizeof name, "lib%s%s.so", baseName, kLanguages[index].resourceName);
  if (written < 0 || written >= static_cast<int>(sizeof name)) return nullptr;
  if (std::strchr(baseName, '/')) return nullptr;
  const CString path = folder + name;
  HINSTANCE module = LoadLibraryA(path);
  if (module && out) *out = module;
  return module;
}

void TqLangSetLanguage(int index) {
  if (index >= 0) g_languageIndex = index;
}

int fnGetLanguage() { return g_languageIndex; }

extern "C" int FNGETLANGUAGE() { return g_languageIndex; }
