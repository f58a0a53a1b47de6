// CTqBackgroundOverlay: a web-map picture under the other layers of a map.
//
// For the area the view shows it asks a tile service (a map provider) for one
// static picture by geographic bounds, over secure HTTP in the drawing thread,
// keeps it in a cache, places it in the web-map projection, reprojects it into
// the chart's projection and draws it to fill the view. The second drawing
// pass writes the provider's attribution in the view's lower right corner; a
// host asks IsHotlinkPos whether a point lies on one of its names.
//
// Only PNG and JPEG answers are decoded, and none that declares more than
// 4096 x 4096 pixels (four times the picture asked for); an answer that does
// not decode is neither drawn nor cached. A failed download draws no background and says why
// once through the message box handler; the rest of the map draws as usual.
#pragma once

#include <list>
#include <vector>

#include "TqChart/frame/TqOverlay.h"
#include "TqChart/mapbase/TqImageBuffer.h"
#include "TqChart/mapbase/TqWorldImage.h"
#include "suite/TqCart/TqDatumConverter.h"

class CTqBackgroundOverlay : public CTqOverlay {
 public:
  // A tile service: attribution, themes, request addresses and the status of the last request.
  class CMapProvider {
   public:
    CMapProvider() = default;
    CMapProvider(const CMapProvider&) = default;
    CMapProvider& operator=(const CMapProvider&) = default;
    virtual ~CMapProvider();
    virtual CString GetProviderName() = 0;
    virtual void GetOtherProviderNames(std::vector<CString>& names) const = 0;
    virtual void GetCopyrightURLs(std::vector<CString>& links) const = 0;
    virtual CString GetCopyrightNotice() = 0;
    virtual int GetThemeCount() const = 0;
    virtual void SetTheme(int theme) = 0;
    virtual int GetTheme() const = 0;
    virtual int GetDefaultTheme() const = 0;
    // url becomes the request for bounds "west,south,east,north"; empty when the provider has no such theme.
    virtual void FormatURL(const CString& bounds, CString& url) const = 0;
    virtual void Theme2Text(int theme, CString& first, CString& second) const = 0;
    virtual CString GetThemeName(int theme) = 0;
    virtual double GetBoundsMargin() const = 0;
    virtual void SetAccessToken(const CString& token) = 0;

    int m_lastHttpStatus = 200;
  };

  CTqBackgroundOverlay();
  CTqBackgroundOverlay(const CTqBackgroundOverlay&) = delete;
  CTqBackgroundOverlay& operator=(const CTqBackgroundOverlay&) = delete;
  ~CTqBackgroundOverlay() override;

  void Draw(CDC* dc) override;
  void DrawWaterMark(CDC* dc) override;
  CString GetOverlayType() override;
  // 1 and the link when the device point lies on an attribution name.
  virtual int IsHotlinkPos(const CPoint& point, CString& link);

  // Not owned.
  void SetMapProvider(CMapProvider* provider);
  CMapProvider* GetMapProvider() const { return m_provider; }
  void SetReferenceProjection(const CString& projection);
  void SetActive(int active) { m_active = active; }
  int IsActive() const { return m_active; }
  void SetBilinearInterpolation(int bilinear) { m_bilinear = bilinear; }
  int IsBilinearInterpolation() const { return m_bilinear; }
  void SetProperties(double accuracy, int subdivisions);
  void GetProperties(double& accuracy, int& subdivisions) const;
  void GetPropertiesEx(double& accuracy, double& minAccuracy, double& maxAccuracy, int& subdivisions,
                       int& minSubdivisions, int& maxSubdivisions) const;
  // Empties the cache and forgets the last view, so that the next drawing requests anew.
  void Reset();
  // Empties the cache; the next drawing fetches the picture again.
  void EmptyBuffer();

 protected:
  CTqWorldImage* GetImage(const CTqRectangle& view);
  void GeoReferenceImage(const CTqRectangle& bounds, double margin, CTqWorldImage& image) const;
  // A downloaded body as a picture geo-referenced to bounds; null, and why, unless it is a PNG or
  // JPEG of at most 4096 x 4096 declared pixels that decodes whole. The caller owns the picture.
  CTqWorldImage* DecodeImage(const std::vector<BYTE>& body, const CTqRectangle& bounds, double margin,
                             CString& why) const;
  void NiceValue(CTqRectangle& bounds) const;
  double SnapToGrid(double value) const;
  void SetLongitudeBounds();

  CMapProvider* m_provider = nullptr;
  CTqWorldImage* m_sourceImage = nullptr;  // owned by the cache
  CTqWorldImage m_drawnImage;
  CTqRectangle m_lastView;
  CTqRectangle m_requestLimits;
  RECT m_lastPixelRect{0, 0, 0, 0};
  CString m_referenceProjection;
  std::list<CTqDatumConverter> m_tileToReference;
  std::list<CTqDatumConverter> m_referenceToGeo;
  CTqDatumConverter m_geoToTile;
  int m_local = 1;
  int m_active = 1;
  int m_bilinear = 1;
  double m_accuracy = 0.001;
  const double m_minAccuracy = 0.0001;
  const double m_maxAccuracy = 1.0;
  int m_subdivisions = 8;
  const int m_minSubdivisions = 1;
  const int m_maxSubdivisions = 10;
  CTqImageBuffer m_imageCache;

 private:
  // Shows a failure once: the same text again stays silent until a request succeeds.
  void _Report(const CString& why);
  CString m_lastReport;
};
