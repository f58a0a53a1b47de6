/*
 * Determines where north lies at the symbol's position and draws the chosen needle along it. A
 * draw settles the position, recomputes the unit vector, turns both into a pixel frame and passes
 * control to the drawing method of the needle type. The shapes are given as multiples of the
 * frame's steps towards north and to its left, so one set of numbers serves whatever way north
 * points. Position and vector are members that the drawing methods read, so they must be up to
 * date first.
 */
#include "TqChart/geo/TqTrueNorthOverlay.h"

#include <cmath>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqChartProcess.h"
#include "TqChart/geo/TqMapSymbolDrawing.h"

// A constant initialiser, so the value is in place before any constructor reads it, even that of a
// global symbol.
double CTqTrueNorthOverlay::m_deleteValue = -1e-35;

CTqTrueNorthOverlay::CTqTrueNorthOverlay() : m_x(m_deleteValue), m_y(m_deleteValue) {}
CTqTrueNorthOverlay::CTqTrueNorthOverlay(const CTqTrueNorthOverlay& other) = default;
CTqTrueNorthOverlay& CTqTrueNorthOverlay::operator=(const CTqTrueNorthOverlay& other) = default;
CTqTrueNorthOverlay::~CTqTrueNorthOverlay() = default;

CString CTqTrueNorthOverlay::GetOverlayType() { return "True North Overlay"; }

int CTqTrueNorthOverlay::SetPosition(double x, double y) {
  if (!InsideView(x, y, nullptr)) return 0;
  m_x = x;
  m_y = y;
  return 1;
}

void CTqTrueNorthOverlay::FindPosition() { TqKeepOrDefaultPosition(this, m_deleteValue, 0.25, m_x, m_y); }

// Goes from the position in local metres to longitude and latitude, moves along the meridian,
// projects back and normalises the difference of the two points.
void CTqTrueNorthOverlay::CalculateNorthUnitVector() {
  const CTqCartography cartography = _Cartography(m_referenceProjection);
  double a = 0, b = 0, longitude = 0, latitude = 0;
  _LocalMetres(m_x, m_y, &a, &b);
  cartography.Xy2Geo(a, b, &longitude, &latitude);
  // A step north, or near the pole where that step leaves the earth, a step south turned round.
  const auto towards = [&](double step, double& nx, double& ny) {
    // At latitude 89.95 the north step would ask for 90.05, while the south step asks for 89.85.
    double a2 = 0, b2 = 0;
    cartography.Geo2Xy(longitude, latitude + step, &a2, &b2);
    // A south step of (0, -11000) metres is negated to (0, 11000) and normalised to (0, 1), so
    // both steps yield a vector pointing north.
    nx = (a2 - a) * (step > 0 ? 1 : -1);
    ny = (b2 - b) * (step > 0 ? 1 : -1);
    const double length = std::hypot(nx, ny);
    // The negated comparison also rejects NaN, which a plain test for length <= 0 would let
    // through.
    if (!(length > 0) || !std::isfinite(length)) return false;
    nx /= length;
    ny /= length;
    return true;
  };
  double nx = 0, ny = 0;
  if (towards(0.1, nx, ny) || towards(-0.1, nx, ny)) {
    m_nx = nx;
    m_ny = ny;
  } else {
    // No direction at all (a point off the projection): the grid's own north.
    m_nx = 0;
    m_ny = 1;
  }
  // Spinning overrides the vector just found. The angle counts counter-clockwise from east, so the
  // initial 45 degrees gives about (0.71, 0.71).
  if (m_spinning == 1) {
    m_nx = std::cos(m_spinningAngle * M_PI / 180);
    m_ny = std::sin(m_spinningAngle * M_PI / 180);
    m_spinningAngle += 1.0;
  }
}

void CTqTrueNorthOverlay::Draw(CDC* dc) {
  if (!dc) return;
  const int oldMode = dc->SetGraphicsMode(GM_ADVANCED);
  DrawNeedle(dc);
  dc->SetGraphicsMode(oldMode);
}

void CTqTrueNorthOverlay::DrawNeedle(CDC* dc) {
  // The order matters: the vector is computed at the position settled here, and the drawing
  // methods use both.
  FindPosition();
  CalculateNorthUnitVector();
  switch (m_needleType) {
    case E_NEEDLE_COMPASS:
      DrawCompassNeedle(dc);
      break;
    case E_NEEDLE_ARROW:
      DrawArrowNeedle(dc);
      break;
    case E_NEEDLE_COMPASS_ROSE:
      DrawCompassRose(dc);
      break;
    default:
      break;
  }
}

CTqTrueNorthOverlay::SFrame CTqTrueNorthOverlay::_Frame(CDC* dc) const {
  CTqChart* chart = GetParent();
  const int length = chart ? chart->HiMetric2DevPoints(dc, 1500) : HiMetric2DevPoints(dc, 1500);
  SFrame frame{};
  // The 1500 units are hundredths of a millimetre, 15 mm in all. The compass needle reaches from
  // -2 to 5 steps, which makes seven steps of f; the rose, from -5 to 5, comes out at about 21 mm.
  frame.f = length / 7.0;
  int px = 0, py = 0;
  GetPixels(m_x, m_y, &px, &py);
  frame.px = px;
  frame.py = py;
  frame.dx = frame.f * m_nx;
  // Pixel rows grow downwards, hence the minus signs. With f = 10 and north at (0, 1), d is (0,
  // -10), up on the screen, and e is (-10, 0), to the left.
  frame.dy = -frame.f * m_ny;
  frame.ex = -frame.f * m_ny;
  frame.ey = -frame.f * m_nx;
  return frame;
}

namespace {
void Triangle(CTqOverlay* overlay, CDC* dc, POINT a, POINT b, POINT c) {
  POINT points[3] = {a, b, c};
  overlay->DrawPolygon(dc, points, 3, 1);
}
}  // namespace

void CTqTrueNorthOverlay::DrawCompassNeedle(CDC* dc) {
  const SFrame s = _Frame(dc);
  const POINT p = s.At(0, 0), tip = s.At(5, 0), south = s.At(-2, 0), east = s.At(0, -1), west = s.At(0, 1);
  CTqSegmentPresentation pen(0.12f, 0, CString(), CString(), 0, 1);
  SLineStyle* style = SelectLineStyle(dc, &pen);
  {
    // The brushes live in an inner block, and the old brush is selected again before it closes,
    // because GDI does not delete a brush that is still selected. White and black change sides
    // between the northern and southern halves.
    CBrush white(RGB(255, 255, 255)), black(RGB(0, 0, 0));
    CBrush* old = dc->SelectObject(&white);
    Triangle(this, dc, tip, p, east);
    Triangle(this, dc, south, p, west);
    dc->SelectObject(&black);
    Triangle(this, dc, tip, p, west);
    Triangle(this, dc, south, p, east);
    dc->SelectObject(&white);
    // A white disc one step wide covers the point where the four triangles meet. Adding 0.5 rounds
    // the edges: with px = 100 and r = 7.5 they fall at 93 and 108.
    const double r = s.f / 2;
    dc->Ellipse(static_cast<int>(s.px - r + 0.5), static_cast<int>(s.py - r + 0.5), static_cast<int>(s.px + r + 0.5),
                static_cast<int>(s.py + r + 0.5));
    CBrush hollow;
    const LOGBRUSH none{BS_HOLLOW, 0, 0};
    hollow.CreateBrushIndirect(&none);
    // The hollow brush lets the outline be drawn over the triangles without filling them in.
    dc->SelectObject(&hollow);
    POINT outline[4] = {tip, east, south, west};
    DrawPolygon(dc, outline, 4, 1);
    dc->SelectObject(old);
  }
  RestoreLineStyle(dc, style);
  DrawNorthLetter(dc, tip.x, tip.y);
}

void CTqTrueNorthOverlay::DrawArrowNeedle(CDC* dc) {
  const SFrame s = _Frame(dc);
  const POINT p = s.At(0, 0), tip = s.At(5, 0);
  // In steps towards north and to the left, the barbs end at (3, -1) and (3, 1). The two short
  // strokes run beside the shaft's foot from 1 to -1, 0.6 to either side.
  const POINT a = s.From(tip, -2, -1), b = s.From(a, 0, 2);
  const POINT c1 = s.At(1, -0.6), c2 = s.From(c1, -2, 0), d1 = s.From(c1, 0, 1.2), d2 = s.From(c2, 0, 1.2);
  CTqSegmentPresentation pen(0.2f, 0, CString(), CString(), 0, 1);
  SLineStyle* style = SelectLineStyle(dc, &pen);
  DrawLine(dc, int(tip.x), int(tip.y), int(p.x), int(p.y), 1);
  DrawLine(dc, int(tip.x), int(tip.y), int(a.x), int(a.y), 1);
  DrawLine(dc, int(tip.x), int(tip.y), int(b.x), int(b.y), 1);
  DrawLine(dc, int(c1.x), int(c1.y), int(c2.x), int(c2.y), 1);
  DrawLine(dc, int(d1.x), int(d1.y), int(d2.x), int(d2.y), 1);
  DrawNorthLetter(dc, tip.x, tip.y);
  RestoreLineStyle(dc, style);
}

void CTqTrueNorthOverlay::DrawCompassRose(CDC* dc) {
  const SFrame s = _Frame(dc);
  const POINT p = s.At(0, 0);
  const POINT n5 = s.At(5, 0), w5 = s.At(0, 5), s5 = s.At(-5, 0), e5 = s.At(0, -5);
  const POINT q1 = s.At(1, 1), q2 = s.At(-1, 1), q3 = s.At(-1, -1), q4 = s.At(1, -1);
  // A diagonal point (k, k) lies k times the root of 2, that is 5 steps, from the centre, as far
  // out as the four main points.
  const double k = 2.5 * std::sqrt(2.0);
  const POINT r1 = s.At(k, k), r2 = s.At(-k, k), r3 = s.At(-k, -k), r4 = s.At(k, -k);
  CTqSegmentPresentation pen(0.2f, 0, CString(), CString(), 0, 1);
  SLineStyle* style = SelectLineStyle(dc, &pen);
  {
    CBrush hollow, white(RGB(255, 255, 255)), black(RGB(0, 0, 0));
    const LOGBRUSH none{BS_HOLLOW, 0, 0};
    hollow.CreateBrushIndirect(&none);
    CBrush* old = dc->SelectObject(&hollow);
    // The circle has a radius of 4 steps, so the main points stick out of it by one.
    const double r = 4 * s.f;
    DrawEllipse(dc,
                CRect(static_cast<int>(s.px - r + 0.5), static_cast<int>(s.py - r + 0.5),
                      static_cast<int>(s.px + r + 0.5), static_cast<int>(s.py + r + 0.5)),
                1);
    // Each point of the star is split along its axis, with the white half on its counter-clockwise
    // side and the black half on the other.
    dc->SelectObject(&white);
    Triangle(this, dc, p, n5, q1);
    Triangle(this, dc, p, w5, q2);
    Triangle(this, dc, p, s5, q3);
    Triangle(this, dc, p, e5, q4);
    dc->SelectObject(&black);
    Triangle(this, dc, p, n5, q4);
    Triangle(this, dc, p, w5, q1);
    Triangle(this, dc, p, s5, q2);
    Triangle(this, dc, p, e5, q3);
    dc->SelectObject(&hollow);
    // Tips and inner corners must alternate around the centre, or the outline would cross itself.
    POINT star[8] = {n5, q1, w5, q2, s5, q3, e5, q4};
    DrawPolygon(dc, star, 8, 1);
    dc->SelectObject(old);
  }
  DrawLineExtended(dc, int(r1.x), int(r1.y), int(r3.x), int(r3.y), 1);
  DrawLineExtended(dc, int(r2.x), int(r2.y), int(r4.x), int(r4.y), 1);
  RestoreLineStyle(dc, style);
  DrawNorthLetter(dc, n5.x, n5.y);
}

void CTqTrueNorthOverlay::DrawNorthLetter(CDC* dc, int x, int y) {
  const int oldBk = dc->SetBkMode(TRANSPARENT);
  // The letter stands with the middle of its baseline on the tip, so it lies beyond the needle and
  // not across it.
  const UINT oldAlign = dc->SetTextAlign(TA_BASELINE | TA_CENTER);
  // Subtracting 90 turns the direction of north into the slope of the baseline: north straight up
  // gives 0, an upright letter, and north pointing right gives -90.
  const double angle = std::atan2(GetAspectRatioOfChart() * m_ny, m_nx) * 180 / M_PI - 90;
  DrawTextAngled(dc, x, y, angle, TqChartLoadString(2477, "N"), 1);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldBk);
}
