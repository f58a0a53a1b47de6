// TqLanguage: which user-interface language the suite's libraries use, and
// the loading of a library's language resource library.
//
// The language is an index into a fixed table (0 English ... 7 Vietnamese).
// It is taken once, on the first query (the chart takes it when it loads),
// from the host program: the languages of dialog resource 422 in the
// executable's resource table, which the host gives through the platform's
// resource calls (TqRegisterResourceTable before the first query, or the
// TqGetResourceTable export of TQ_EXPORT_RESOURCE_TABLE, which the chart's
// start-up sees too). The first of those languages that the table holds
// wins; a dialog only in other languages gives English. A host without that
// dialog gets the language of the process locale: the first non-empty of
// LC_ALL, LC_MESSAGES and LANG, by its language code ("de_DE.UTF-8" is
// German). A host may set another with TqLangSetLanguage.
//
// Language resource libraries lie in the folder of libTqLanguage itself and
// are loaded by absolute path, never through the library search path. The
// file name is the platform's library prefix, the caller's base name, the
// language's resource name and the platform's library suffix:
//   base "TqChart", German  ->  <folder>/libTqChartGermanRes.so
// Resource names: Japanese "JpnRes", German "GermanRes", Spanish "SpanishRes",
// Chinese "ChineseRes", French "FrenchRes", Russian "RussianRes", Vietnamese
// "VietnameseRes"; English uses the strings built into each library.
#pragma once

#include "platform/core/WinTypes.h"

// The LANGID of the current language; 0x409 when the index is beyond the table.
unsigned short TqLangGetLANGID();
// The message font member of the caller's record (the record is not filled).
LOGFONTA& TqLangGetUserFont(NONCLIENTMETRICSA& metrics);
// Loads the resource library of the current language for `baseName`. Returns
// its handle, or null when none is loaded: English, an index beyond the table,
// Japanese while `japanese` is 0, a name that does not fit the 256-byte name
// buffer, or a file that is missing or does not load. The handle is written
// through `out` (when given) only when a library was loaded. The caller frees
// it with FreeLibrary.
HINSTANCE TqLangLoadResDll(const char* baseName, HINSTANCE* out, int japanese);
// Sets the language index; a negative index is ignored.
void TqLangSetLanguage(int index);
int fnGetLanguage();
extern "C" int FNGETLANGUAGE();

// The language index the host program gives as described above, from its
// resources or else from the locale; the current index is not changed.
int TqLangDetectLanguage();
// The language index of a locale name ("fr_FR.UTF-8" gives 5); 0 for English,
// "C", "POSIX", an empty or null name and languages outside the table.
int TqLangIndexFromLocale(const char* localeName);
