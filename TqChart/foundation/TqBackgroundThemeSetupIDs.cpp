/*
 * Gives each static key text its single definition, so library code that needs one of these
 * theme-file keys shares one CString instead of repeating the literal.
 */
#include "TqChart/foundation/TqBackgroundThemeSetupIDs.h"

#include "TqChart/foundation/TqLoadOrder.h"

const CString CTqBackgroundThemeSetupIDs::ID_MAP_TILER_THEMES TQ_INIT_TEXT("MAP_TILER_THEMES");
const CString CTqBackgroundThemeSetupIDs::ID_MAP_THEME_LIST TQ_INIT_TEXT("MAP_THEME_LIST");
const CString CTqBackgroundThemeSetupIDs::ID_THEME TQ_INIT_TEXT("THEME");
const CString CTqBackgroundThemeSetupIDs::ID_NAME TQ_INIT_TEXT("Name");
// Upper and lower case are mixed as the theme file spells its keywords; keep the spelling.
const CString CTqBackgroundThemeSetupIDs::ID_URL_TOKEN TQ_INIT_TEXT("URLtoken");
const CString CTqBackgroundThemeSetupIDs::ID_EXTENSION TQ_INIT_TEXT("Extension");
const CString CTqBackgroundThemeSetupIDs::ID_DEFAULT_THEME TQ_INIT_TEXT("DefaultTheme");
const CString CTqBackgroundThemeSetupIDs::ID_COPYRIGHT_URL TQ_INIT_TEXT("CopyRightURL");
