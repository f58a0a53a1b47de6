/*
 * Builds, for two map services, the address of a static map image and the attribution text that
 * goes with it. A caller sets the theme and the access token first, then passes the bounds to
 * FormatURL, which has Theme2Text turn the theme number into the service's own name for it. An
 * empty address means that the theme is unknown. The notice depends on m_lastHttpStatus, so it has
 * to be asked for after the request whose outcome it is to show.
 */
#include "TqChart/geo/TqMapProviders.h"

#include <cctype>

namespace {

// The attribution names, with "(c)" standing for the copyright sign.
const char kContributors[] = "(c) OpenStreetMap contributors";

CString _WithCopyrightSign(const char* name) {
  CString text(name);
  // The sign is the single byte A9 of Latin-1 and Windows-1252, not UTF-8, so the text has to be
  // shown in such a code page.
  text.Replace("(c)", "\xA9");
  return text;
}

// A blank, the provider, then the other names (status 200) or the failed status, and a closing blank.
CString _Notice(CTqBackgroundOverlay::CMapProvider& provider) {
  const CString blank(" ");
  CString notice = blank + provider.GetProviderName();
  // Status 200 gives " © MapTiler © OpenStreetMap contributors ", status 404 gives " © MapTiler
  // (HTTP Error: 404) ". Any other value than 200 counts as an error, even another success code.
  if (provider.m_lastHttpStatus == 200) {
    std::vector<CString> names;
    provider.GetOtherProviderNames(names);
    for (const CString& name : names) notice += blank + name;
    notice += blank;
  } else {
    CString error;
    error.Format("(HTTP Error: %d)", provider.m_lastHttpStatus);
    notice += blank + error + blank;
  }
  return notice;
}

}  // namespace

CString TqEscapeUrlText(const CString& text) {
  static const char hex[] = "0123456789ABCDEF";
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    // Made unsigned because bytes from 80 hex up may be negative as char, which std::isalnum does
    // not accept and which would give a negative index into hex.
    const unsigned char c = (unsigned char)text[i];
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += (char)c;
    } else {
      // High half first: a slash, 2F hex, becomes "%2F", and a blank becomes "%20".
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

CTqBackgroundOverlay::CMapProvider::~CMapProvider() = default;

// ---------------------------------------------------------------------------------------------
// CTqMapBox

CTqMapBox::CTqMapBox() : m_serviceAddress("https://api.mapbox.com") {}
CTqMapBox::CTqMapBox(const CTqMapBox& other) = default;
CTqMapBox& CTqMapBox::operator=(const CTqMapBox& other) = default;
CTqMapBox::~CTqMapBox() = default;

CString CTqMapBox::GetProviderName() { return _WithCopyrightSign("(c) Mapbox"); }

void CTqMapBox::GetOtherProviderNames(std::vector<CString>& names) const {
  // Replaces whatever the caller's list held; nothing is appended.
  names.assign(1, _WithCopyrightSign(kContributors));
}

void CTqMapBox::GetCopyrightURLs(std::vector<CString>& links) const {
  if (&links != &m_copyrightLinks) links = m_copyrightLinks;
}

CString CTqMapBox::GetCopyrightNotice() { return _Notice(*this); }

void CTqMapBox::Theme2Text(int theme, CString& style, CString& format) const {
  // For a theme other than 0 the outputs stay untouched. FormatURL depends on this: its style
  // remains empty, and so does the address.
  if (theme != 0) return;
  style = "streets-v12";
  format = "png";
}

CString CTqMapBox::GetThemeName(int theme) { return theme == 0 ? CString("Streets-v12") : CString(); }

void CTqMapBox::FormatURL(const CString& bounds, CString& url) const {
  CString style, format;
  Theme2Text(m_theme, style, format);
  url.Empty();
  if (style.IsEmpty()) return;
  // The bounds go in unescaped between the brackets, so they must already be in URL form.
  url.Format("%s/styles/v1/mapbox/%s/static/[%s]/1024x1024@2x?access_token=%s", m_serviceAddress.GetString(),
             TqEscapeUrlText(style).GetString(), bounds.GetString(),
             TqEscapeUrlText(m_accessToken).GetString());
}

// ---------------------------------------------------------------------------------------------
// CTqMapTiler

CTqMapTiler::CTqMapTiler() : m_serviceAddress("https://api.maptiler.com") {
  const CTqBackgroundThemeSetup& setup = CTqBackgroundThemeSetup::Instance();
  setup.FilterThemes(CTqBackgroundThemeSetup::ID_MAP_TILER_THEMES, m_themes, m_copyrightLinks);
  // Has to precede the next line, since GetDefaultTheme returns this member.
  m_defaultTheme = setup.GetDefaultTheme();
  m_theme = GetDefaultTheme();
}

CTqMapTiler::CTqMapTiler(const CTqMapTiler& other) = default;
CTqMapTiler& CTqMapTiler::operator=(const CTqMapTiler& other) = default;
CTqMapTiler::~CTqMapTiler() = default;

CString CTqMapTiler::GetProviderName() { return _WithCopyrightSign("(c) MapTiler"); }

void CTqMapTiler::GetOtherProviderNames(std::vector<CString>& names) const {
  names.assign(1, _WithCopyrightSign(kContributors));
}

void CTqMapTiler::GetCopyrightURLs(std::vector<CString>& links) const {
  if (&links != &m_copyrightLinks) links = m_copyrightLinks;
}

CString CTqMapTiler::GetCopyrightNotice() { return _Notice(*this); }

void CTqMapTiler::Theme2Text(int theme, CString& token, CString& format) const {
  if (theme < 0 || theme >= (int)m_themes.size()) return;
  token = m_themes[theme].urlToken;
  format = m_themes[theme].extension;
}

CString CTqMapTiler::GetThemeName(int theme) {
  return theme >= 0 && theme < (int)m_themes.size() ? m_themes[theme].name : CString();
}

void CTqMapTiler::FormatURL(const CString& bounds, CString& url) const {
  url.Empty();
  // Theme2Text would leave the token empty for such a theme, so the test comes first and prevents
  // an address with a gap in its path.
  if (m_theme < 0 || m_theme >= (int)m_themes.size()) return;
  CString token, format;
  Theme2Text(m_theme, token, format);
  // Theme-file values are escaped: they must not change the path or the query.
  url.Format("%s/maps/%s/static/%s/1024x1024@2x.%s?key=%s", m_serviceAddress.GetString(),
             TqEscapeUrlText(token).GetString(), bounds.GetString(), TqEscapeUrlText(format).GetString(),
             TqEscapeUrlText(m_accessToken).GetString());
}
