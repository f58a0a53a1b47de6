#include "TqChart/geo/TqBackgroundThemeSetup.h"

#include "suite/pset2004/pset2004.h"

CTqBackgroundThemeSetup& CTqBackgroundThemeSetup::Instance() {
  static CTqBackgroundThemeSetup singleton;
  return singleton;
}

CTqBackgroundThemeSetup::~CTqBackgroundThemeSetup() = default;

// Adds to the stored themes and links without clearing them, so a second call with the same file
// doubles the entries.
void CTqBackgroundThemeSetup::ReadData(const CString& folder) {
  const CString path = folder + "BackgroundTheme.cfg";
  void* file = psetLoadFile(path, 1);
  if (psetPeekErrorGlb()) {
    // A missing or broken file leaves the setup empty; the error is not the caller's concern.
    psetGetErrorGlb(nullptr, 0);
    psetClose(file);
    return;
  }
  void* target = psetTargetByNameNum(file, ID_MAP_TILER_THEMES, 1);
  void* list = target ? psetSectionByNameNum(target, ID_MAP_THEME_LIST, 1) : nullptr;
  if (list) {
    if (void* first = psetSectionByNameNum(list, ID_THEME, 1)) {
      const int count = psetGetNoInstances(first);
      // Instances are numbered from 1, so the loop includes count.
      for (int i = 1; i <= count; ++i) {
        void* section = psetSectionByNameNum(list, ID_THEME, i);
        if (!section) continue;
        STheme theme;
        // The key is the identifier of the target being read, and FilterThemes matches against
        // this value.
        theme.providerKey = ID_MAP_TILER_THEMES;
        psetGetParam(section, ID_NAME, theme.name, 1, 1);
        psetGetParam(section, ID_URL_TOKEN, theme.urlToken, 1, 1);
        psetGetParam(section, ID_EXTENSION, theme.extension, 1, 1);
        m_themes.push_back(theme);
      }
    }
    psetGetParam(list, ID_DEFAULT_THEME, m_defaultTheme, 1, 1);
    if (void* first = psetKeywordByNameNum(list, ID_COPYRIGHT_URL, 1)) {
      const int count = psetGetNoInstances(first);
      for (int i = 1; i <= count; ++i)
        m_copyrightLinks.push_back(
            psetGetString(psetParamByNum(psetKeywordByNameNum(list, ID_COPYRIGHT_URL, i), 1)));
    }
  }
  psetClose(file);
}

// Both output vectors are overwritten. An unknown key leaves themes empty but still fills links.
void CTqBackgroundThemeSetup::FilterThemes(const CString& key, std::vector<STheme>& themes,
                                           std::vector<CString>& links) const {
  themes.clear();
  for (const STheme& theme : m_themes)
    if (theme.providerKey == key) themes.push_back(theme);
  links = m_copyrightLinks;
}
