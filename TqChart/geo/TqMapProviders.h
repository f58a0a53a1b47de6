// The two tile services of the background overlay: CTqMapBox (one fixed
// theme) and CTqMapTiler (themes from the theme file). A host gives each an
// access token at run time; no token is stored. The service address can be
// replaced (a mirror or a test server); only secure addresses are used.
#pragma once

#include <vector>

#include "TqChart/geo/TqBackgroundOverlay.h"
#include "TqChart/geo/TqBackgroundThemeSetup.h"

// Percent-encodes every byte but the unreserved ones, for a text put into a URL path or query.
CString TqEscapeUrlText(const CString& text);

class CTqMapBox : public CTqBackgroundOverlay::CMapProvider {
 public:
  CTqMapBox();
  CTqMapBox(const CTqMapBox& other);
  CTqMapBox& operator=(const CTqMapBox& other);
  ~CTqMapBox() override;

  CString GetProviderName() override;
  void GetOtherProviderNames(std::vector<CString>& names) const override;
  void GetCopyrightURLs(std::vector<CString>& links) const override;
  CString GetCopyrightNotice() override;
  int GetThemeCount() const override { return 1; }
  void SetTheme(int theme) override { m_theme = theme; }
  int GetTheme() const override { return m_theme; }
  int GetDefaultTheme() const override { return 0; }
  void FormatURL(const CString& bounds, CString& url) const override;
  void Theme2Text(int theme, CString& style, CString& format) const override;
  CString GetThemeName(int theme) override;
  double GetBoundsMargin() const override { return 0.0; }
  void SetAccessToken(const CString& token) override { m_accessToken = token; }

  // Scheme and host (and port) without a closing slash; "https://" addresses only.
  void SetServiceAddress(const CString& address) { m_serviceAddress = address; }

 protected:
  CString m_accessToken;
  std::vector<CString> m_copyrightLinks;
  int m_theme = 0;
  CString m_serviceAddress;
};

class CTqMapTiler : public CTqBackgroundOverlay::CMapProvider {
 public:
  CTqMapTiler();
  CTqMapTiler(const CTqMapTiler& other);
  CTqMapTiler& operator=(const CTqMapTiler& other);
  ~CTqMapTiler() override;

  CString GetProviderName() override;
  void GetOtherProviderNames(std::vector<CString>& names) const override;
  void GetCopyrightURLs(std::vector<CString>& links) const override;
  CString GetCopyrightNotice() override;
  int GetThemeCount() const override { return (int)m_themes.size(); }
  void SetTheme(int theme) override { m_theme = theme; }
  int GetTheme() const override { return m_theme; }
  int GetDefaultTheme() const override { return m_defaultTheme; }
  // Empty for a selected theme that the list does not hold.
  void FormatURL(const CString& bounds, CString& url) const override;
  // Outside the theme list both outputs stay as they are.
  void Theme2Text(int theme, CString& token, CString& format) const override;
  CString GetThemeName(int theme) override;
  double GetBoundsMargin() const override { return 0.1; }
  void SetAccessToken(const CString& token) override { m_accessToken = token; }

  void SetServiceAddress(const CString& address) { m_serviceAddress = address; }

 protected:
  CString m_accessToken;
  std::vector<CString> m_copyrightLinks;
  std::vector<CTqBackgroundThemeSetup::STheme> m_themes;
  int m_theme = 0;
  int m_defaultTheme = 0;
  CString m_serviceAddress;
};
