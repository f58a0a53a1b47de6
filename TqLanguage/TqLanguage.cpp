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

// The dialog whose languages tell the host program's language.
constexpr WORD kLanguageDialog = 422;

const char* LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return nullptr;
}

// Each language of the dialog in turn: one of the table's stops the
// enumeration with its index; any other sets English and goes on.
BOOL TakeDialogLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param) {
  int& index = *reinterpret_cast<int*>(param);
  for (int i = 0; i < kLanguageCount; ++i) {
    if (kLanguages[i].langId == language) {
      index = i;
      return FALSE;
    }
  }
  index = 0;
  return TRUE;
}

// Process-wide: detected on first use, so that a host's resources registered
// before it count, and afterwards set only by TqLangSetLanguage. The first use
// is the chart's start-up or the host's own call; no lock is needed after it.
int& LanguageIndex() {
  static int index = TqLangDetectLanguage();
  return index;
}

}  // namespace

int TqLangDetectLanguage() {
  int index = 0;
  if (EnumResourceLanguagesA(GetModuleHandleA(nullptr), RT_DIALOG, MAKEINTRESOURCE(kLanguageDialog),
                             TakeDialogLanguage, reinterpret_cast<LONG_PTR>(&index)))
    return index;
  return TqLangIndexFromLocale(LocaleName());
}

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
  const int index = LanguageIndex();
  if (index < 0 || index >= kLanguageCount) return 0x409;
  return kLanguages[index].langId;
}

LOGFONTA& TqLangGetUserFont(NONCLIENTMETRICSA& metrics) { return metrics.lfMessageFont; }

HINSTANCE TqLangLoadResDll(const char* baseName, HINSTANCE* out, int japanese) {
  const int index = LanguageIndex();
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
  if (index >= 0) LanguageIndex() = index;
}

int fnGetLanguage() { return LanguageIndex(); }

extern "C" int FNGETLANGUAGE() { return LanguageIndex(); }
