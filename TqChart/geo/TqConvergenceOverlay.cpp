/*
 * Draws a small symbol that shows the angle between grid north and true north at one map point:
 * two lines from a common foot, a half arrow head and a boxed label in degrees. Draw settles the
 * position first, because both the angle and the pixel coordinates are taken from m_x and m_y. The
 * angle goes through metres and geographic coordinates to the projection, which supplies the
 * convergence.
 */
#include "TqChart/geo/TqConvergenceOverlay.h"

#include <cmath>

#include "TqChart/geo/TqMapSymbolDrawing.h"
#include "platform/gdi/DC.h"

double CTqConvergenceOverlay::m_deleteValue = -1e-35;

// Both coordinates start at the marker value that FindPosition passes along as meaning no
// position.
CTqConvergenceOverlay::CTqConvergenceOverlay() : m_x(m_deleteValue), m_y(m_deleteValue) {}
CTqConvergenceOverlay::CTqConvergenceOverlay(const CTqConvergenceOverlay& other) = default;
CTqConvergenceOverlay& CTqConvergenceOverlay::operator=(const CTqConvergenceOverlay& other) = default;
CTqConvergenceOverlay::~CTqConvergenceOverlay() = default;

CString CTqConvergenceOverlay::GetOverlayType() { return "Convergence Overlay"; }

int CTqConvergenceOverlay::SetPosition(double x, double y) {
  // A point outside the view is refused with 0 and the earlier position stays.
  if (!InsideView(x, y, nullptr)) return 0;
  m_x = x;
  m_y = y;
  return 1;
}

void CTqConvergenceOverlay::FindPosition() {
  TqKeepOrDefaultPosition(this, m_deleteValue, 1.1 * 0.25, m_x, m_y);
}

double CTqConvergenceOverlay::GetConvergenceAngle() {
  const CTqCartography cartography = _Cartography(m_referenceProjection);
  double x = 0, y = 0, longitude = 0, latitude = 0;
  _LocalMetres(m_x, m_y, &x, &y);
  cartography.Xy2Geo(x, y, &longitude, &latitude);
  return cartography.GetProjection()->GetConvergence(longitude, latitude);
}

void CTqConvergenceOverlay::Draw(CDC* dc) {
  if (!dc) return;
  const int oldMode = dc->SetGraphicsMode(GM_ADVANCED);
  FindPosition();
  DrawConvergenceIndication(dc);
  dc->SetGraphicsMode(oldMode);
}

void CTqConvergenceOverlay::DrawConvergenceIndication(CDC* dc) {
  SelectCurrentFontIntoDC(dc);
  CString text;
  text.Format("%.2lf%c", -GetConvergenceAngle(), 0xB0);
  const int length = HiMetric2DevPoints(dc, 1500);
  const double f = length / 7.0;
  POINT p{0, 0};
  GetPixels(m_x, m_y, &p.x, &p.y);
  // The slanted line has a fixed tilt, 12.5 degrees off the vertical, whatever the real angle is;
  // only the label carries the value. With length 70 the tip lies 15 right of and 68 above the
  // foot.
  const double lean = 77.5 * M_PI / 180;
  const double c = std::cos(lean), s = std::sin(lean);
  const POINT grid{p.x, p.y - length};
  const POINT tip{p.x + static_cast<LONG>(length * c), p.y - static_cast<LONG>(length * s)};
  const POINT base{tip.x - static_cast<LONG>(f * c), tip.y + static_cast<LONG>(f * s)};
  POINT head[3] = {base, {base.x - static_cast<LONG>(f / 2), base.y}, tip};
  {
    TqSolidPenAndBrush black(dc, 0, 0);
    DrawLine(dc, int(p.x), int(p.y), int(grid.x), int(grid.y), 1);
    DrawLine(dc, int(p.x), int(p.y), int(tip.x), int(tip.y), 1);
    DrawPolygon(dc, head, 3, 1);
  }
  const int width = dc->GetTextExtent(text).cx;
  // Places the label's right edge 5 pixels left of the foot. The width must be measured while the
  // chart font is still selected.
  DrawDegreeLabel(dc, int(p.x) - width - 5, static_cast<int>(p.y - 2 * f), text);
  SelectCurrentFontOutOfDC(dc);
}

// x and y are the text's bottom left corner, matching TA_BOTTOM | TA_LEFT below. A text of 40 by
// 16 at (100, 200) gets a white box from (97, 181) to (143, 203), drawn first so that the text
// lies on top.
void CTqConvergenceOverlay::DrawDegreeLabel(CDC* dc, int x, int y, const CString& text) {
  const CSize size = dc->GetTextExtent(text);
  const int w = size.cx, h = size.cy;
  POINT box[4] = {{x - 3, y + 3}, {x - 3, y - h - 3}, {x + w + 3, y - h - 3}, {x + w + 3, y + 3}};
  {
    TqSolidPenAndBrush boxed(dc, 0, RGB(255, 255, 255));
    DrawPolygon(dc, box, 4, 1);
  }
  const int oldBk = dc->SetBkMode(TRANSPARENT);
  const UINT oldAlign = dc->SetTextAlign(TA_BOTTOM | TA_LEFT);
  DrawTextAngled(dc, x, y, 0.0, text, 1);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldBk);
}
