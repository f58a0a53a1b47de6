// CTqBackgroundThemeSetup: the map themes of the tile services, read once per
// process from the theme file "BackgroundTheme.cfg" in the chart library's
// folder, and handed to the map providers by FilterThemes.
#pragma once

#include <vector>

#include "TqChart/foundation/TqBackgroundThemeSetupIDs.h"
#include "platform/core/AfxString.h"

class CTqBackgroundThemeSetup : public CTqBackgroundThemeSetupIDs {
 public:
  struct STheme {
    CString providerKey;  // the file's target the theme came from
    CString name;         // display name
    CString urlToken;     // map identifier in the request path
    CString extension;    // picture format in the request path
  };

  // The one instance, built on first use (thread-safe) and destroyed at exit.
  static CTqBackgroundThemeSetup& Instance();

  virtual ~CTqBackgroundThemeSetup();

  // Appends the themes, the default theme and the copyright links of
  // folder + "BackgroundTheme.cfg" (the folder ends with a separator). A file
  // that cannot be loaded leaves the setup as it was; nothing is shown.
  void ReadData(const CString& folder);
  int GetDefaultTheme() const { return m_defaultTheme; }
  // The themes whose provider key is `key` (exact case), in stored order, and
  // all copyright links whatever the key.
  void FilterThemes(const CString& key, std::vector<STheme>& themes, std::vector<CString>& links) const;

  CTqBackgroundThemeSetup(const CTqBackgroundThemeSetup&) = delete;
  CTqBackgroundThemeSetup& operator=(const CTqBackgroundThemeSetup&) = delete;

 private:
  CTqBackgroundThemeSetup() = default;

  std::vector<STheme> m_themes;
  std::vector<CString> m_copyrightLinks;
  int m_defaultTheme = 0;
};
