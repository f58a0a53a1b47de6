// CTqGeoGridOverlay: coordinate lines over a map whose chart coordinates are a
// local model grid placed in a map projection. The graticule draws meridians
// and parallels at a spacing in degrees and minutes; the projection grid draws
// lines of constant easting and northing of a display projection. Both are
// rebuilt at every draw: the spacing keeps neighbouring lines a label width
// apart on the device, the view's extent is snapped outwards to it, and every
// segment between grid points is refined through the projection until it is
// straight at pixel level. Labels sit where a line enters the view; the short
// name of the display projection is written at the plot's lower right corner.
#pragma once

#include <vector>

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqOverlay.h"
#include "TqChart/geo/TqLocalGridPlacement.h"
#include "TqChart/mapbase/TqAreaConverter.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/TqCart/TqDatumConverter.h"

class CTqGeoGridOverlay : public CTqOverlay, public CTqLocalGridPlacement {
 public:
  struct T_LatLonGridPoint {
    double x = 0, y = 0;                  // chart coordinates
    double longitude = 0, latitude = 0;  // degrees
    CString longitudeLabel, latitudeLabel;
  };
  struct T_MapProjGridPoint {
    double x = 0, y = 0;                // chart coordinates
    double easting = 0, northing = 0;  // display coordinates
    CString eastingLabel, northingLabel;
  };

  // A converter between two projection texts, and whether they are the same system
  // (then no conversion is made).
  class CDatumConverter : public CTqDatumConverter {
   public:
    CDatumConverter(const char* from, const char* to, bool identical)
        : CTqDatumConverter(from, to), m_identical(identical) {}
    virtual ~CDatumConverter();
    bool m_identical;
  };

  // Local metres to display coordinates: through the cartography, then the converter.
  class CProjTransformation : public CTqAreaConverter::CCustomTransformation {
   public:
    CProjTransformation(const CTqCartography* cartography, const CDatumConverter* converter)
        : m_cartography(cartography), m_converter(converter) {}
    ~CProjTransformation() override;
    void Convert(double& x, double& y) const override;

   private:
    const CTqCartography* m_cartography;
    const CDatumConverter* m_converter;
  };

  // The walk along one line during the label search.
  class CGeoLineIterator {
   public:
    CGeoLineIterator(bool upwards, int bound) : m_upwards(upwards), m_bound(bound), m_index(upwards ? 0 : bound) {}
    virtual ~CGeoLineIterator();
    // The index of the k-th point (k from 0 to bound) of the walk.
    int At(int k) const { return m_upwards ? k : m_bound - k; }
    int Bound() const { return m_bound; }

    bool m_upwards;
    int m_bound;
    int m_index;
  };

  CTqGeoGridOverlay();
  CTqGeoGridOverlay(const CTqGeoGridOverlay& other) = delete;
  CTqGeoGridOverlay& operator=(const CTqGeoGridOverlay& other) = delete;
  ~CTqGeoGridOverlay() override;

  void Draw(CDC* dc) override;
  // The chart's view moved by minus the local origin.
  void GetView(CTqRectangle* view) override;
  CString GetOverlayType() override;
  virtual void DrawLonLatLine(CDC* dc, double x0, double y0, double x1, double y1, double lon0, double lat0,
                              double lon1, double lat1, const CTqCartography* cartography, int level);
  virtual void DrawMapProjLine(CDC* dc, double x0, double y0, double x1, double y1, double east0,
                               double north0, double east1, double north1, const CTqCartography* cartography,
                               const CDatumConverter* converter, int level);

  int EnableLonLatGrid(int on) { return m_lonLatGrid = on; }
  int IsLonLatGridEnabled() const { return m_lonLatGrid; }
  int EnableMapProjGrid(int on) { return m_mapProjGrid = on; }
  int IsMapProjGridEnabled() const { return m_mapProjGrid; }
  int EnablePositiveNorthing(int on) { return m_positiveNorthing = on; }
  int IsPositiveNorthingEnabled() const { return m_positiveNorthing; }
  int EnableEastingNorthingInThousands(int on) { return m_thousands = on; }
  int IsEastingNorthingInThousandsEnabled() const { return m_thousands; }
  int EnableRasterInvert(int on) { return m_rasterInvert = on; }
  int IsRasterInvertEnabled() const { return m_rasterInvert; }

  // A text that is no valid projection is replaced by the UTM zone of the geographic origin.
  void SetDisplayProjection(const CString& projection);
  CString GetDisplayProjection() const { return m_displayProjection; }

  CTqSegmentPresentation* GetLonLatPresentation() { return &m_lonLatPresentation; }
  CTqSegmentPresentation* GetMapProjPresentation() { return &m_mapProjPresentation; }

  // The label texts of one grid point.
  CString LongitudeLabel(double longitude) const;
  CString LatitudeLabel(double latitude) const;
  CString EastingLabel(double easting);
  CString NorthingLabel(double northing);

 protected:
  void Degrees2DMS(double value, double* degrees, double* minutes, double* seconds) const;
  void Grid2Metres(double X, double Y, double* x, double* y) const;
  void Metres2Grid(double x, double y, double* X, double* Y) const;
  int GetDrawWidthFromString(CDC* dc, const CString& text);
  void InitializeLonLatGrid(CDC* dc);
  void DrawLonLatGrid(CDC* dc);
  void InitializeMapProjGrid(CDC* dc);
  void DrawMapProjGrid(CDC* dc);
  void DrawMapProjText(CDC* dc);

  // The projection the local grid is placed in: the reference, or the UTM guess.
  CString _ProjectionInUse() const;
  // Device distance between two chart points, truncated.
  int _PixelDistance(double X0, double Y0, double X1, double Y1) const;
  // Display units: one metre in the x unit, or 1 when that is metre or no length.
  double _MetresPerDisplayUnit(LONG unit) const;
  // Draws the chord of a segment and answers true when its midpoint and the projected midpoint
  // (gx, gy) fall on one pixel, or at the deepest level.
  bool _DrawIfStraight(CDC* dc, double x0, double y0, double x1, double y1, double gx, double gy, int level);
  // The label of one line, searched along its points in walking order; a label that would meet one
  // already drawn in this pass (two lines entering the view next to one corner) is left out.
  void _LabelLine(CDC* dc, const std::vector<CTqPoint>& points, const CString& text, bool graticule);

  // The device box of a label's letters with a margin: corners in pixels, in ring order.
  struct SLabelBox {
    double x[4], y[4];
  };
  // The box of a text drawn as the labels are (bottom left at the anchor, angle in degrees in chart
  // coordinates), its leading blanks left out.
  SLabelBox _LabelBox(CDC* dc, double x, double y, double angle, const CString& text);

  int m_mapProjGrid = 1;
  int m_lonLatGrid = 1;
  int m_positiveNorthing = 0;
  int m_thousands = 1;
  int m_rasterInvert = 0;
  CString m_displayProjection;
  double m_lonStep = 0, m_latStep = 0;
  double m_lonMax = 0, m_lonMin = 0;
  double m_latMax = 0, m_latMin = 0;
  double m_northStep = 0, m_eastStep = 0;
  double m_northMax = 0, m_northMin = 0;
  double m_eastMax = 0, m_eastMin = 0;
  CTqSegmentPresentation m_lonLatPresentation;
  CTqSegmentPresentation m_mapProjPresentation;
  std::vector<SLabelBox> m_drawnLabels;  // labels of both grids drawn in this pass
};
