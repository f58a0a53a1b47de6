/*
 * Draws two families of curves over a map and labels them, moving between chart units, local
 * metres and geographic or projected values. Draw runs each enabled grid in two phases: an
 * Initialize method picks the step and stores the snapped bounds in member fields, then the
 * matching Draw method fills an array of grid points from them, traces the segments and labels the
 * lines. That order is required, because the bounds depend on the current view and device. The
 * graticule goes first and leaves its label boxes in m_drawnLabels, so projection labels give way
 * to it.
 */
#include "TqChart/geo/TqGeoGridOverlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqChartProcess.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "platform/gdi/DC.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/TqCart/TqPRJParser.h"
#include "suite/qty/qty.h"

namespace {

constexpr LONG kMetre = 1000;
// In degrees, ascending: the search takes the first step that is wide enough, so an entry out of
// order would hide finer ones. Each step is a whole number of minutes (0.05 is 3, 0.25 is 15),
// which is why the labels can do without seconds.
constexpr double kLonLatSteps[] = {1.0 / 60.0, 2.0 / 60.0, 0.05, 0.1, 0.25, 0.5, 1, 2,
                                   4,          5,          10,   20,  30,   40,  60, 120};
constexpr double kProjSteps[] = {10,     20,     50,      100,     200,     500,     1000,
                                 2000,   5000,   10000,   20000,   50000,   100000,  200000,
                                 500000, 1e6,    2e6,     5e6,     1e7,     2e7};
// The two counts must follow the table: 20 is its full length, 14 is what remains from the entry
// 1000 on, after the six steps 10 to 500.
constexpr int kProjStepsWithoutThousands = 20;
constexpr int kProjStepsThousands = 14;
// The lift over a whole minute before truncation: 1e-5 as the label code stores it, in single precision.
constexpr double kMinuteLift = static_cast<double>(0.00001f);

bool Finite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// More lines than any device shows a label width apart: such bounds (from a view far beyond the
// projection's range) draw nothing instead of looping or filling memory.
constexpr double kMaxLines = 1000;

// Number of values min, min + step, ... (accumulated) not above max; 0 beyond kMaxLines.
int CountSteps(double min, double max, double step) {
  // The negated test also rejects a NaN step. A ratio of exactly 1000 still passes and gives 1001
  // values; bounds 3 to 8 with step 0.5 give 11.
  if (!(step > 0) || (max - min) / step > kMaxLines) return 0;
  int n = 0;
  for (double v = min; v <= max; v += step) ++n;
  return n;
}

// "  %d" of a rounded value; values beyond the int range keep their digits.
CString IntegerLabel(double value) {
  CString text;
  // Casting a double outside the int range is undefined in C++, so larger values are printed as
  // doubles without decimals.
  if (value >= -2147483648.0 && value <= 2147483647.0)
    text.Format("  %d", static_cast<int>(value));
  else
    text.Format("  %.0f", value);
  return text;
}

// Calls trace(from, to) for every segment between neighbouring points of a (column, row) array,
// each once: the lower edge of every cell, then its left edge; the last row and column close the
// lines.
template <class Point, class Trace>
void TraceSegments(const CTqArray2D<Point>& points, int columns, int rows, Trace trace) {
  // The array must hold columns + 1 by rows + 1 points. Tracing a segment only once matters with
  // R2_NOT, where a second pass over the same pixels would turn them back.
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      trace(points(c, r), points(c + 1, r));
      trace(points(c, r), points(c, r + 1));
    }
  }
}

// Hands label(line, text) every column line 0 .. columns - 1 in the walk of the iterator, with the
// text of its row-0 point, then every row line 0 .. rows - 1 from column 0, with the text of its
// column-0 point.
template <class Point, class ColumnText, class RowText, class Label>
void WalkLines(const CTqArray2D<Point>& points, int columns, int rows,
               const CTqGeoGridOverlay::CGeoLineIterator& walk, ColumnText columnText, RowText rowText,
               Label label) {
  // Both walks include the closing point, so a line has one more point than it has segments. The
  // column text comes from row 0 even when the walk starts at the other end, because the grids
  // fill column labels only there.
  std::vector<CTqPoint> line;
  for (int c = 0; c < columns; ++c) {
    line.clear();
    for (int k = 0; k <= walk.Bound(); ++k) line.emplace_back(points(c, walk.At(k)).x, points(c, walk.At(k)).y);
    label(line, columnText(points(c, 0)));
  }
  for (int r = 0; r < rows; ++r) {
    line.clear();
    for (int c = 0; c <= columns; ++c) line.emplace_back(points(c, r).x, points(c, r).y);
    label(line, rowText(points(0, r)));
  }
}

// The DC's text settings of the labels for as long as the object lives.
class LabelText {
 public:
  // Each setter returns the previous value, which the members keep for the destructor. The
  // bottom-left alignment is also what _LabelBox assumes when it builds a box from the anchor.
  LabelText(CDC* dc, COLORREF colour)
      : m_dc(dc),
        m_bk(dc->SetBkMode(TRANSPARENT)),
        m_align(dc->SetTextAlign(TA_BOTTOM | TA_LEFT)),
        m_colour(dc->SetTextColor(colour)) {}
  ~LabelText() {
    m_dc->SetTextColor(m_colour);
    m_dc->SetTextAlign(m_align);
    m_dc->SetBkMode(m_bk);
  }
  LabelText(const LabelText&) = delete;
  LabelText& operator=(const LabelText&) = delete;

 private:
  CDC* m_dc;
  int m_bk;
  UINT m_align;
  COLORREF m_colour;
};

// Whether two boxes (rectangles given by their corners in ring order) share more than an edge: no
// side direction of either separates them.
bool BoxesMeet(const double (&ax)[4], const double (&ay)[4], const double (&bx)[4], const double (&by)[4]) {
  // Projects both boxes onto one direction and compares the two intervals. The direction needs no
  // unit length, since only the order of the values counts. Touching intervals such as 0..10 and
  // 10..20 count as apart.
  const auto separates = [&](double ux, double uy) {
    double a0 = INFINITY, a1 = -INFINITY, b0 = INFINITY, b1 = -INFINITY;
    for (int k = 0; k < 4; ++k) {
      const double pa = ax[k] * ux + ay[k] * uy, pb = bx[k] * ux + by[k] * uy;
      a0 = std::min(a0, pa), a1 = std::max(a1, pa), b0 = std::min(b0, pb), b1 = std::max(b1, pb);
    }
    return a1 <= b0 || b1 <= a0;
  };
  // A rectangle has two distinct side directions, so the first two sides of each box cover the
  // axes that have to be tried.
  for (int k = 0; k < 2; ++k) {
    if (separates(ax[k + 1] - ax[k], ay[k + 1] - ay[k]) || separates(bx[k + 1] - bx[k], by[k + 1] - by[k]))
      return false;
  }
  return true;
}

}  // namespace

CTqGeoGridOverlay::CDatumConverter::~CDatumConverter() = default;
CTqGeoGridOverlay::CProjTransformation::~CProjTransformation() = default;
CTqGeoGridOverlay::CGeoLineIterator::~CGeoLineIterator() = default;

// The order is fixed: the converter starts from the projected coordinates that the cartography
// yields. Either pointer may be null, and its stage is then skipped. Both objects are only pointed
// to and must outlive this one.
void CTqGeoGridOverlay::CProjTransformation::Convert(double& x, double& y) const {
  if (m_cartography) m_cartography->Xy2Proj(x, y, &x, &y);
  if (m_converter && !m_converter->m_identical) m_converter->Convert(x, y);
}

CTqGeoGridOverlay::CTqGeoGridOverlay()
    : m_displayProjection("UTM-30"),
      m_lonLatPresentation(0.15f, 0, CString(), CString(), 0, 1),
      m_mapProjPresentation(0.15f, 0, CString(), CString(), 0, 1) {
  m_lonLatPresentation.SetTitle(TqChartLoadString(2461, "Lon/Lat Lines"));
  m_mapProjPresentation.SetTitle(TqChartLoadString(2462, "Projection Lines"));
}

CTqGeoGridOverlay::~CTqGeoGridOverlay() = default;

CString CTqGeoGridOverlay::GetOverlayType() { return "Geographical Grid Overlay"; }

void CTqGeoGridOverlay::GetView(CTqRectangle* view) {
  CTqOverlay::GetView(view);
  // After this shift Grid2Metres gives metres from the local origin, and Metres2Grid undoes both
  // steps. With m_x0 = 20 and m_dx = 50, a view edge at 100 becomes 80, then 4000 metres; the way
  // back is 4000 / 50 + 20 = 100.
  view->x0 -= m_x0;
  view->x1 -= m_x0;
  view->y0 -= m_y0;
  view->y1 -= m_y0;
}

void CTqGeoGridOverlay::SetDisplayProjection(const CString& projection) {
  if (CTqMapProjection::IsValid(projection))
    m_displayProjection = projection;
  else
    GuessUTMZone(m_displayProjection);
}

CString CTqGeoGridOverlay::_ProjectionInUse() const {
  // Worked out anew at each call, so a changed reference takes effect at the next draw. The
  // Initialize and Draw methods of one pass both ask here and thus measure and draw in the same
  // projection.
  if (CTqMapProjection::IsValid(m_referenceProjection)) return m_referenceProjection;
  CString zone;
  GuessUTMZone(zone);
  return zone;
}

void CTqGeoGridOverlay::Degrees2DMS(double value, double* degrees, double* minutes, double* seconds) const {
  *degrees = std::trunc(value);
  // trunc rounds towards zero, so the parts of a negative value are negative or zero: -3.5 gives
  // -3, -30 and 0. LongitudeLabel and LatitudeLabel therefore pass magnitudes and choose the
  // letter themselves.
  const double r = (value - *degrees) * 60.0;
  *minutes = std::trunc(r);
  *seconds = (r - *minutes) * 60.0;
}

void CTqGeoGridOverlay::Grid2Metres(double X, double Y, double* x, double* y) const {
  *x = X * m_dx;
  *y = Y * m_dy;
}

void CTqGeoGridOverlay::Metres2Grid(double x, double y, double* X, double* Y) const {
  *X = x / m_dx + m_x0;
  *Y = y / m_dy + m_y0;
}

int CTqGeoGridOverlay::GetDrawWidthFromString(CDC* dc, const CString& text) {
  SelectCurrentFontIntoDC(dc);
  const int width = dc->GetTextExtent(text).cx;
  SelectCurrentFontOutOfDC(dc);
  // The floor of 50 pixels keeps the required line spacing above zero, so the 0 that
  // _PixelDistance gives for unusable points can never pass as wide enough.
  return std::max(width, 50);
}

int CTqGeoGridOverlay::_PixelDistance(double X0, double Y0, double X1, double Y1) const {
  if (!Finite(X0, Y0, X1, Y1)) return 0;
  int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  GetPixels(X0, Y0, &px0, &py0);
  GetPixels(X1, Y1, &px1, &py1);
  // Subtracting as doubles avoids int overflow for points far off the device.
  const double dx = double(px1) - px0, dy = double(py1) - py0;
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

double CTqGeoGridOverlay::_MetresPerDisplayUnit(LONG unit) const {
  // A unit that is no length, or a conversion without a positive finite result, falls back to 1,
  // so callers can divide by the result. For feet it is about 3.2808, which makes a step of 1000
  // feet 304.8 metres.
  if (unit == kMetre || !qtyUnitsEqv(kMetre, unit)) return 1.0;
  const double k = qtyConvertUnit(kMetre, 1.0, unit);
  return std::isfinite(k) && k > 0 ? k : 1.0;
}

CString CTqGeoGridOverlay::LongitudeLabel(double longitude) const {
  // One turn is added or removed at most: 190 becomes -170 and is printed as 170 W. Exactly 180
  // and -180 stay as they are and take E and W.
  if (longitude < -180) longitude += 360;
  if (longitude > 180) longitude -= 360;
  double degrees = 0, minutes = 0, seconds = 0;
  CString text;
  if (longitude < 0) {
    // Subtracting from the lift takes the magnitude and adds the lift in one step. Without the
    // lift, 5.1 degrees would leave 5.99999... minutes in binary arithmetic, and trunc would print
    // 5 instead of 6.
    Degrees2DMS(kMinuteLift - longitude, &degrees, &minutes, &seconds);
    text.Format(TqChartLoadString(2464, "  %.0lf%s %.0lf' W"), degrees, "\xB0", minutes);
  } else {
    Degrees2DMS(longitude + kMinuteLift, &degrees, &minutes, &seconds);
    text.Format(TqChartLoadString(2465, "  %.0lf%s %.0lf' E"), degrees, "\xB0", minutes);
  }
  return text;
}

CString CTqGeoGridOverlay::LatitudeLabel(double latitude) const {
  double degrees = 0, minutes = 0, seconds = 0;
  CString text;
  // Zero takes the other branch, so the equator counts as north.
  if (latitude < 0) {
    Degrees2DMS(kMinuteLift - latitude, &degrees, &minutes, &seconds);
    text.Format(TqChartLoadString(2466, "  %.0lf%s %.0lf' S"), degrees, "\xB0", minutes);
  } else {
    Degrees2DMS(latitude + kMinuteLift, &degrees, &minutes, &seconds);
    text.Format(TqChartLoadString(2467, "  %.0lf%s %.0lf' N"), degrees, "\xB0", minutes);
  }
  return text;
}

CString CTqGeoGridOverlay::EastingLabel(double easting) {
  LONG xUnit = 0, yUnit = 0;
  GetSpatialDisplayUnits(xUnit, yUnit);
  // Grid values stay in metres and are converted only for the text. floor(v + 0.5) rounds halves
  // upwards for negative values too: in thousands, 500000 gives 500 and -1500 gives -1.
  if (xUnit != kMetre && qtyUnitsEqv(kMetre, xUnit)) easting = qtyConvertUnit(kMetre, easting, xUnit);
  return IntegerLabel(m_thousands ? std::floor(easting / 1000 + 0.5) : std::floor(easting + 0.5));
}

CString CTqGeoGridOverlay::NorthingLabel(double northing) {
  // Added in metres, before the unit conversion, so the shift is the same length in every unit:
  // -1000000 becomes 19000000, printed as 19000 in thousands of metres.
  if (m_positiveNorthing && northing < 0) northing += 20000000;
  LONG xUnit = 0, yUnit = 0;
  GetSpatialDisplayUnits(xUnit, yUnit);
  if (yUnit != kMetre && qtyUnitsEqv(kMetre, yUnit)) northing = qtyConvertUnit(kMetre, northing, yUnit);
  return IntegerLabel(m_thousands ? std::floor(northing / 1000 + 0.5) : std::floor(northing + 0.5));
}

void CTqGeoGridOverlay::Draw(CDC* dc) {
  if (!dc) return;
  // Boxes left from an earlier pass would suppress labels at places that are free now.
  m_drawnLabels.clear();
  const int oldMode = dc->SetGraphicsMode(GM_ADVANCED);
  // With R2_NOT the pen inverts the pixels under it. oldRop is meaningful only when the mode was
  // changed, so the restore below tests the same flag.
  const int oldRop = m_rasterInvert ? dc->SetROP2(R2_NOT) : 0;
  if (m_lonLatGrid) {
    InitializeLonLatGrid(dc);
    DrawLonLatGrid(dc);
  }
  if (m_mapProjGrid) {
    InitializeMapProjGrid(dc);
    DrawMapProjGrid(dc);
  }
  if (m_rasterInvert) dc->SetROP2(oldRop);
  dc->SetGraphicsMode(oldMode);
  m_drawnLabels.clear();
}

// ---- Graticule ----

void CTqGeoGridOverlay::InitializeLonLatGrid(CDC* dc) {
  const CTqCartography cartography = _Cartography(_ProjectionInUse());
  // Labels of the grid's two lower corners, half a cell outside it.
  CString samples[2];
  const double sampleX[2] = {-0.5 * m_dx, (m_xPoints + 0.5) * m_dx};
  const CString format = TqChartLoadString(2463, "%0.lf %0.lf E");
  for (int k = 0; k < 2; ++k) {
    double longitude = 0, latitude = 0, degrees = 0, minutes = 0, seconds = 0;
    cartography.Xy2Geo(sampleX[k], -0.5 * m_dy, &longitude, &latitude);
    Degrees2DMS(longitude, &degrees, &minutes, &seconds);
    samples[k].Format(format, degrees, minutes);
  }
  const CString& longer = samples[1].GetLength() > samples[0].GetLength() ? samples[1] : samples[0];
  // Neighbouring lines must be at least a sample label apart, and never closer than 1500 HIMETRIC
  // units, which is 15 mm.
  const int minimum = std::max(GetDrawWidthFromString(dc, longer), HiMetric2DevPoints(dc, 1500));

  CTqRectangle view;
  GetView(&view);
  CTqRectangle metres;
  Grid2Metres(view.x0, view.y0, &metres.x0, &metres.y0);
  Grid2Metres(view.x1, view.y1, &metres.x1, &metres.y1);
  const CTqRectangle area = CTqAreaConverter(metres, cartography, 1.0, 8).GetArea();
  m_lonMin = area.x0;
  m_lonMax = area.x1;
  m_latMin = area.y0;
  m_latMax = area.y1;

  double centreLon = 0, centreLat = 0;
  cartography.Xy2Geo((metres.x0 + metres.x1) / 2, (metres.y0 + metres.y1) / 2, &centreLon, &centreLat);
  // Meridians converge towards the poles, so their distance depends on where it is measured: at
  // the northern edge for a southern centre, otherwise at the southern edge. For a view within one
  // hemisphere this is the edge nearer the equator, where they lie furthest apart.
  const double measuringLat = centreLat < 0 ? m_latMax : m_latMin;

  // The largest step stands when no entry reaches the minimum.
  m_lonStep = m_latStep = 120;
  for (double step : kLonLatSteps) {
    double xa = 0, ya = 0, xb = 0, yb = 0;
    cartography.Geo2Xy(m_lonMin, measuringLat, &xa, &ya);
    cartography.Geo2Xy(m_lonMin + step, measuringLat, &xb, &yb);
    Metres2Grid(xa, ya, &xa, &ya);
    Metres2Grid(xb, yb, &xb, &yb);
    if (_PixelDistance(xa, ya, xb, yb) >= minimum) {
      m_lonStep = m_latStep = step;
      break;
    }
  }
  // Snapping outwards puts the lines on multiples of the step and still covers the view: 3.2 to
  // 7.9 with step 0.5 becomes 3.0 to 8.0. The clamp serves coarse steps: latitude 85 with step 20
  // would snap to 100 and is held at 90.
  m_lonMin = std::floor(m_lonMin / m_lonStep) * m_lonStep;
  m_lonMax = std::ceil(m_lonMax / m_lonStep) * m_lonStep;
  m_latMin = std::clamp(std::floor(m_latMin / m_latStep) * m_latStep, -90.0, 90.0);
  m_latMax = std::clamp(std::ceil(m_latMax / m_latStep) * m_latStep, -90.0, 90.0);
}

void CTqGeoGridOverlay::DrawLonLatGrid(CDC* dc) {
  // Bounds that the projection could not give draw nothing (and would never end the count).
  if (!Finite(m_lonMin, m_lonMax, m_latMin, m_latMax)) return;
  const CTqCartography cartography = _Cartography(_ProjectionInUse());
  const int nLon = CountSteps(m_lonMin, m_lonMax, m_lonStep);
  int nLat = CountSteps(m_latMin, m_latMax, m_latStep);
  // The array gets one row more than nLat. With an upper bound of 90 the reduced count makes that
  // extra row the pole itself and not a latitude beyond it: 60 to 90 by 10 counts 4, becomes 3,
  // and the rows are 60, 70, 80 and 90.
  if (m_latMax == 90.0 || m_latMax == 88.0) --nLat;
  if (nLon < 1 || nLat < 1) return;

  CTqArray2D<T_LatLonGridPoint> points;  // (column, row)
  // The extra column and row supply end points for the outermost segments. If the array cannot be
  // created, the graticule is left out of this pass.
  if (!points.Create(nLon + 1, nLat + 1, 0, 0)) return;
  double latitude = m_latMin;
  for (int r = 0; r <= nLat; ++r, latitude += m_latStep) {
    // Accumulates the step as CountSteps does, so the points and the count agree despite rounding.
    double longitude = m_lonMin;
    for (int c = 0; c <= nLon; ++c, longitude += m_lonStep) {
      T_LatLonGridPoint& p = points(c, r);
      p.longitude = longitude;
      p.latitude = latitude;
      cartography.Geo2Xy(longitude, latitude, &p.x, &p.y);
      Metres2Grid(p.x, p.y, &p.x, &p.y);
      // Only meridians take labels from row 0 and parallels from column 0.
      if (r == 0) p.longitudeLabel = LongitudeLabel(longitude);
      if (c == 0) p.latitudeLabel = LatitudeLabel(latitude);
    }
  }

  SLineStyle* style = SelectLineStyle(dc, &m_lonLatPresentation);
  TraceSegments(points, nLon, nLat, [&](const T_LatLonGridPoint& p, const T_LatLonGridPoint& q) {
    DrawLonLatLine(dc, p.x, p.y, q.x, q.y, p.longitude, p.latitude, q.longitude, q.latitude, &cartography, 0);
  });
  RestoreLineStyle(dc, style);

  const LabelText text(dc, m_lonLatPresentation.GetColor());
  // Meridians are walked from the south, or from the north when the whole view lies south of the equator.
  const CGeoLineIterator meridian(!(m_latMin < 0 && m_latMax < 0), nLat);
  WalkLines(
      points, nLon, nLat, meridian, [](const T_LatLonGridPoint& p) { return p.longitudeLabel; },
      [](const T_LatLonGridPoint& p) { return p.latitudeLabel; },
      [&](const std::vector<CTqPoint>& line, const CString& label) { _LabelLine(dc, line, label, true); });
}

void CTqGeoGridOverlay::DrawLonLatLine(CDC* dc, double x0, double y0, double x1, double y1, double lon0,
                                       double lat0, double lon1, double lat1, const CTqCartography* cartography,
                                       int level) {
  // Halves the interval in degrees, not the chord on the device, so the split point lies on the
  // true curve and the two halves join there without a gap.
  const double midLon = (lon0 + lon1) / 2, midLat = (lat0 + lat1) / 2;
  double gx = 0, gy = 0;
  cartography->Geo2Xy(midLon, midLat, &gx, &gy);
  Metres2Grid(gx, gy, &gx, &gy);
  if (_DrawIfStraight(dc, x0, y0, x1, y1, gx, gy, level)) return;
  DrawLonLatLine(dc, x0, y0, gx, gy, lon0, lat0, midLon, midLat, cartography, level + 1);
  DrawLonLatLine(dc, gx, gy, x1, y1, midLon, midLat, lon1, lat1, cartography, level + 1);
}

bool CTqGeoGridOverlay::_DrawIfStraight(CDC* dc, double x0, double y0, double x1, double y1, double gx,
                                        double gy, int level) {
  const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  // Level 5 ends the recursion, so one grid segment becomes at most 2^5 = 32 chords. A midpoint
  // that is not finite ends it too, because it has no pixel to compare.
  bool straight = level >= 5 || !Finite(gx, gy, mx, my);
  if (!straight) {
    int ax = 0, ay = 0, bx = 0, by = 0;
    GetPixels(mx, my, &ax, &ay);
    GetPixels(gx, gy, &bx, &by);
    straight = std::abs(ax - bx) + std::abs(ay - by) == 0;
  }
  if (straight) DrawLine(dc, x0, y0, x1, y1, 1);
  return straight;
}

// ---- Projection grid ----

void CTqGeoGridOverlay::InitializeMapProjGrid(CDC* dc) {
  const double* first = m_thousands ? kProjSteps + (kProjStepsWithoutThousands - kProjStepsThousands) : kProjSteps;
  const int count = m_thousands ? kProjStepsThousands : kProjStepsWithoutThousands;
  LONG xUnit = 0, yUnit = 0;
  GetSpatialDisplayUnits(xUnit, yUnit);
  // Table steps are counted in the x display unit and divided by k to give metres, so lines fall
  // on round numbers in that unit. Northings use the same step and hence the x unit as well.
  const double k = _MetresPerDisplayUnit(xUnit);

  const CString reference = _ProjectionInUse();
  const CTqCartography cartography = _Cartography(reference);
  // Runs from the reference to the display system, opposite to the converter in DrawMapProjGrid.
  // The step search below therefore needs InvConvert to get back to the reference.
  const CDatumConverter converter(reference, m_displayProjection,
                                  CTqMapProjection::AreIdentical(reference, m_displayProjection));
  CString samples[2];
  const double sampleX[2] = {-0.5 * m_dx, (m_xPoints + 0.5) * m_dx};
  for (int i = 0; i < 2; ++i) {
    double e = 0, n = 0;
    cartography.Xy2Proj(sampleX[i], -0.5 * m_dy, &e, &n);
    if (!converter.m_identical) converter.Convert(e, n);
    samples[i] = IntegerLabel(std::trunc(e / 1000));
  }
  const CString& longer = samples[1].GetLength() > samples[0].GetLength() ? samples[1] : samples[0];
  // As for the graticule, but with a larger floor of 2000 HIMETRIC units, 20 mm.
  const int minimum = std::max(GetDrawWidthFromString(dc, longer), HiMetric2DevPoints(dc, 2000));

  CTqRectangle view;
  GetView(&view);
  CTqRectangle metres;
  Grid2Metres(view.x0, view.y0, &metres.x0, &metres.y0);
  Grid2Metres(view.x1, view.y1, &metres.x1, &metres.y1);
  const CProjTransformation transformation(&cartography, &converter);
  const CTqRectangle area = CTqAreaConverter(metres, transformation, 1.0, 8).GetArea();
  m_eastMin = area.x0;
  m_eastMax = area.x1;
  m_northMin = area.y0;
  m_northMax = area.y1;

  m_eastStep = m_northStep = first[count - 1] / k;
  for (int i = 0; i < count; ++i) {
    const double step = first[i] / k;
    // Two test points one step apart on the southern edge of the area. They are display
    // coordinates and must pass the converter, the cartography and Metres2Grid in that order
    // before their pixels can be compared.
    double xa = m_eastMin, ya = m_northMin, xb = m_eastMin + step, yb = m_northMin;
    if (!converter.m_identical) {
      converter.InvConvert(xa, ya);
      converter.InvConvert(xb, yb);
    }
    cartography.Proj2Xy(xa, ya, &xa, &ya);
    cartography.Proj2Xy(xb, yb, &xb, &yb);
    Metres2Grid(xa, ya, &xa, &ya);
    Metres2Grid(xb, yb, &xb, &yb);
    if (_PixelDistance(xa, ya, xb, yb) >= minimum) {
      m_eastStep = m_northStep = step;
      break;
    }
  }
  // For example, 431200 to 468900 with step 10000 becomes 430000 to 470000.
  m_eastMin = std::floor(m_eastMin / m_eastStep) * m_eastStep;
  m_eastMax = std::ceil(m_eastMax / m_eastStep) * m_eastStep;
  m_northMin = std::floor(m_northMin / m_northStep) * m_northStep;
  m_northMax = std::ceil(m_northMax / m_northStep) * m_northStep;
}

void CTqGeoGridOverlay::DrawMapProjGrid(CDC* dc) {
  if (!Finite(m_eastMin, m_eastMax, m_northMin, m_northMax)) return;
  const CString reference = _ProjectionInUse();
  const CTqCartography cartography = _Cartography(reference);
  const CDatumConverter converter(m_displayProjection, reference,
                                  CTqMapProjection::AreIdentical(m_displayProjection, reference));
  const int nE = CountSteps(m_eastMin, m_eastMax, m_eastStep);
  const int nN = CountSteps(m_northMin, m_northMax, m_northStep);
  // A count of 0 also stands for bounds too far apart for CountSteps.
  if (nE == 0 || nN == 0) return;

  CTqArray2D<T_MapProjGridPoint> points;  // (column, row)
  if (!points.Create(nE + 1, nN + 1, 0, 0)) return;
  double northing = m_northMin;
  for (int r = 0; r <= nN; ++r, northing += m_northStep) {
    double easting = m_eastMin;
    for (int c = 0; c <= nE; ++c, easting += m_eastStep) {
      T_MapProjGridPoint& p = points(c, r);
      p.easting = easting;
      p.northing = northing;
      // Only these copies are converted. The point keeps its display coordinates, which
      // DrawMapProjLine needs for halving the segment.
      double x = easting, y = northing;
      if (!converter.m_identical) converter.Convert(x, y);
      cartography.Proj2Xy(x, y, &x, &y);
      Metres2Grid(x, y, &p.x, &p.y);
      if (r == 0) p.eastingLabel = EastingLabel(easting);
      if (c == 0) p.northingLabel = NorthingLabel(northing);
    }
  }

  SLineStyle* style = SelectLineStyle(dc, &m_mapProjPresentation);
  TraceSegments(points, nE, nN, [&](const T_MapProjGridPoint& p, const T_MapProjGridPoint& q) {
    DrawMapProjLine(dc, p.x, p.y, q.x, q.y, p.easting, p.northing, q.easting, q.northing, &cartography, &converter,
                    0);
  });
  RestoreLineStyle(dc, style);
  {
    // The inner block ends these text settings before DrawMapProjText saves and sets its own.
    const LabelText text(dc, m_mapProjPresentation.GetColor());
    WalkLines(
        points, nE, nN, CGeoLineIterator(true, nN), [](const T_MapProjGridPoint& p) { return p.eastingLabel; },
        [](const T_MapProjGridPoint& p) { return p.northingLabel; },
        [&](const std::vector<CTqPoint>& line, const CString& label) { _LabelLine(dc, line, label, false); });
  }
  DrawMapProjText(dc);
}

void CTqGeoGridOverlay::DrawMapProjLine(CDC* dc, double x0, double y0, double x1, double y1, double east0,
                                        double north0, double east1, double north1,
                                        const CTqCartography* cartography, const CDatumConverter* converter,
                                        int level) {
  // The midpoint is taken in display coordinates, since a straight line there is in general a
  // curve in the reference projection. It then takes the same path as the grid points, so that the
  // pieces meet them exactly.
  const double midEast = (east0 + east1) / 2, midNorth = (north0 + north1) / 2;
  double gx = midEast, gy = midNorth;
  if (!converter->m_identical) converter->Convert(gx, gy);
  cartography->Proj2Xy(gx, gy, &gx, &gy);
  Metres2Grid(gx, gy, &gx, &gy);
  if (_DrawIfStraight(dc, x0, y0, x1, y1, gx, gy, level)) return;
  DrawMapProjLine(dc, x0, y0, gx, gy, east0, north0, midEast, midNorth, cartography, converter, level + 1);
  DrawMapProjLine(dc, gx, gy, x1, y1, midEast, midNorth, east1, north1, cartography, converter, level + 1);
}

void CTqGeoGridOverlay::DrawMapProjText(CDC* dc) {
  CTqChart* chart = GetParent();
  CTqCoordinateSystem* system = chart ? chart->GetActiveCoordinateSystem() : nullptr;
  // Without a chart and an active coordinate system there is no plot area to place the name at.
  if (!system) return;
  // The returned value goes back to RescaleFont at the end, so an early return added in between
  // would leave the font scaled.
  SFontSize* font = ScaleFont(0.9);
  const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
  const COLORREF oldColour = dc->SetTextColor(0);
  const int oldBk = dc->SetBkMode(TRANSPARENT);
  RECT area;
  system->GetArea(&area);
  DrawTextVertical(dc, static_cast<int>(area.right), static_cast<int>(area.bottom), 0,
                   CTqPRJParser::ShortName(m_displayProjection), 0);
  dc->SetBkMode(oldBk);
  dc->SetTextColor(oldColour);
  dc->SetTextAlign(oldAlign);
  RescaleFont(font);
}

// ---- Labels ----

void CTqGeoGridOverlay::_LabelLine(CDC* dc, const std::vector<CTqPoint>& points, const CString& text,
                                   bool graticule) {
  const int m = static_cast<int>(points.size()) - 1;
  // Segments are numbered by their end index, which starts at 1, so 0 can stand for none visible.
  int first = 0;  // end index of the first visible segment
  for (int i = 1; i <= m; ++i) {
    double x0 = points[i - 1].x, y0 = points[i - 1].y, x1 = points[i].x, y1 = points[i].y;
    if (ClipLine(&x0, &y0, &x1, &y1)) {
      first = i;
      break;
    }
  }
  // A line that first shows in its last segment gets no label. This also guarantees that
  // points[first + 1] exists for the graticule.
  if (first == 0 || first == m) return;
  const CTqPoint& a = points[first - 1];
  // A graticule label takes its direction from the chord over two segments, a projection label
  // from a single one.
  const CTqPoint& b = graticule ? points[first + 1] : points[first];
  double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
  if (!ClipLine(&x0, &y0, &x1, &y1) || (x0 == x1 && y0 == y1)) return;

  CTqRectangle view;
  // The points are in chart coordinates with the local origin included, so the base class view is
  // needed here; this class's own GetView is shifted by that origin.
  CTqOverlay::GetView(&view);
  const double dx = x1 - x0, dy = y1 - y0;
  const double angle = std::atan2(dy, dx) * 180 / M_PI;
  // A clipped end meets the view's edge only up to rounding, hence a tolerance instead of
  // equality.
  const auto near = [](double u, double edge) { return std::fabs(u - edge) < 0.001; };
  double labelAngle = 0, ax = 0, ay = 0;
  if (std::fabs(dx) > std::fabs(dy)) {
    if (near(x0, view.x0) || near(x1, view.x0)) {
      // Keeps the angle within -90 to 90 and anchors at the end with the smaller x, so the text
      // runs from this edge into the view: a direction of 170 becomes -10.
      labelAngle = angle > 90 ? angle - 180 : angle < -90 ? angle + 180 : angle;
      ax = x0 < x1 ? x0 : x1;
      ay = x0 < x1 ? y0 : y1;
    } else if (!graticule && (near(x0, view.x1) || near(x1, view.x1))) {
      // From the opposite edge the text has to run back into the view, so the angle ends between
      // 90 and 270: -10 becomes 350 and then 170, while 10 becomes 190.
      labelAngle = angle < 0 ? angle + 360 : angle;
      if (labelAngle > 270) labelAngle -= 180;
      if (labelAngle < 90) labelAngle += 180;
      ax = x0 > x1 ? x0 : x1;
      ay = x0 > x1 ? y0 : y1;
    } else {
      return;
    }
  } else {
    if (near(y0, view.y0) || near(y1, view.y0)) {
      // Steep lines run towards larger y from this edge, with an angle from 0 to 180: -80 becomes
      // 100.
      labelAngle = angle < 0 ? angle + 180 : angle;
      ax = y0 < y1 ? x0 : x1;
      ay = y0 < y1 ? y0 : y1;
    } else if (near(y0, view.y1) || near(y1, view.y1)) {
      // From the other edge the text runs towards smaller y: 80 becomes -100.
      labelAngle = angle > 0 ? angle - 180 : angle;
      ax = y0 > y1 ? x0 : x1;
      ay = y0 > y1 ? y0 : y1;
    } else {
      return;
    }
  }
  // Two lines entering the view next to a corner would print their labels over each other: the
  // later one is left out.
  const SLabelBox box = _LabelBox(dc, ax, ay, labelAngle, text);
  for (const SLabelBox& drawn : m_drawnLabels)
    if (BoxesMeet(box.x, box.y, drawn.x, drawn.y)) return;
  // Only a label that was really drawn claims its place; a failed one must not block later labels.
  if (DrawTextAngled(dc, ax, ay, labelAngle, text, 1)) m_drawnLabels.push_back(box);
}

CTqGeoGridOverlay::SLabelBox CTqGeoGridOverlay::_LabelBox(CDC* dc, double x, double y, double angle,
                                                         const CString& text) {
  int blanks = 0;
  while (blanks < text.GetLength() && text[blanks] == ' ') ++blanks;
  SelectCurrentFontIntoDC(dc);
  const CSize extent = dc->GetTextExtent(text);
  const double lead = blanks ? dc->GetTextExtent(text.Left(blanks)).cx : 0;
  SelectCurrentFontOutOfDC(dc);
  // An eighth of the text's height on every side: the letters of two boxes that do not meet stay a
  // quarter of a line apart.
  const double g = extent.cy / 8.0;
  // The direction on the device, as the chart turns the angle for unequal axis scales.
  double theta = angle * M_PI / 180;
  const double ratio = GetAspectRatioOfChart();
  // Scaling the sine alone stretches the direction along y, and atan2 keeps its quadrant: a ratio
  // of 2 turns 45 degrees into about 63.4.
  if (ratio != 1.0) theta = std::atan2(std::sin(theta) * ratio, std::cos(theta));
  double px = 0, py = 0;
  GetPixels(x, y, &px, &py);
  // Along the text and across it towards its top, in pixels (rows run down).
  const double ux = std::cos(theta), uy = -std::sin(theta), vx = -std::sin(theta), vy = -std::cos(theta);
  // A text 60 wide and 16 high with 8 pixels of leading blanks has g = 2, so its box runs from 6
  // to 62 along the text and from -2 to 18 across it.
  const double along[4] = {lead - g, extent.cx + g, extent.cx + g, lead - g};
  const double across[4] = {-g, -g, extent.cy + g, extent.cy + g};
  SLabelBox box;
  // The ring order matters: BoxesMeet takes the side directions from successive corners, and a
  // diagonal would give it a wrong axis.
  for (int k = 0; k < 4; ++k) {
    box.x[k] = px + along[k] * ux + across[k] * vx;
    box.y[k] = py + along[k] * uy + across[k] * vy;
  }
  return box;
}
