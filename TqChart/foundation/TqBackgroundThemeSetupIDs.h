// CTqBackgroundThemeSetupIDs: the key texts of the background theme file,
// held by the base of the theme setup. They are library-wide, not exported.
#pragma once

#include "platform/core/AfxString.h"

#define TQ_LIBRARY_ONLY __attribute__((visibility("hidden")))

class CTqBackgroundThemeSetupIDs {
 public:
  // The target; also the provider key stored in each theme read from it.
  TQ_LIBRARY_ONLY static const CString ID_MAP_TILER_THEMES;  // "MAP_TILER_THEMES"
  // The section of the themes inside the target.
  TQ_LIBRARY_ONLY static const CString ID_MAP_THEME_LIST;  // "MAP_THEME_LIST"
  // Repeated sub-section of the list, one per theme.
  TQ_LIBRARY_ONLY static const CString ID_THEME;  // "THEME"
  // Text keywords of a theme.
  TQ_LIBRARY_ONLY static const CString ID_NAME;       // "Name"
  TQ_LIBRARY_ONLY static const CString ID_URL_TOKEN;  // "URLtoken"
  TQ_LIBRARY_ONLY static const CString ID_EXTENSION;  // "Extension"
  // Keyword of the list: index of the default theme.
  TQ_LIBRARY_ONLY static const CString ID_DEFAULT_THEME;  // "DefaultTheme"
  // Repeated text keyword of the list.
  TQ_LIBRARY_ONLY static const CString ID_COPYRIGHT_URL;  // "CopyRightURL"
};
