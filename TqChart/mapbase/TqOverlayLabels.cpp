// The overlay base's label boxes for texts on line segments. They build the
// contour label record of this folder, so they live here rather than with
// the rest of the overlay base.
#include <cmath>

#include "TqChart/frame/TqOverlay.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "platform/gdi/DC.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Offsets of the box edges from the anchor, in pixels with y up: along the
// text [along0, along1], across it [across0, across1].
struct SBoxSpan {
  double along0, along1, across0, across1;
};

SBoxSpan SpanOf(unsigned align, double w, double h) {
  SBoxSpan s{};
  if ((align & TA_CENTER) == TA_CENTER) {
    s.along0 = -w / 2.0;
    s.along1 = w / 2.0;
  } else if (align & TA_RIGHT) {
    s.along0 = -w;
    s.along1 = 0.0;
  } else {
    s.along0 = 0.0;
    s.along1 = w;
  }
  if ((align & TA_BASELINE) == TA_BASELINE) {
    s.across0 = -h / 2.0;
    s.across1 = h / 2.0;
  } else if (align & TA_BOTTOM) {
    s.across0 = 0.0;  // the text sits on the anchor: the box lies above it
    s.across1 = h;
  } else {
    s.across0 = -h;
    s.across1 = 0.0;
  }
  return s;
}

// The box of `text` about the world point (mx, my), rotated by theta
// (radians on screen); corners back-bottom, front-bottom, front-top,
// back-top in world coordinates. The text extent in pixels is returned.
CSize PlaceLabelBox(CTqOverlay& overlay, CDC* dc, const CString& text, double mx, double my, double theta,
                    unsigned align, CTqPoint corners[4]) {
  overlay.SelectCurrentFontIntoDC(dc);
  const CSize extent = dc->GetTextExtent(text);
  overlay.SelectCurrentFontOutOfDC(dc);
  const SBoxSpan span = SpanOf(align, extent.cx, extent.cy);
  double ax = 0.0, ay = 0.0;
  overlay.GetPixels(mx, my, &ax, &ay);
  const double ux = std::cos(theta), uy = std::sin(theta);
  const double vx = -uy, vy = ux;
  const double along[4] = {span.along0, span.along1, span.along1, span.along0};
  const double across[4] = {span.across0, span.across0, span.across1, span.across1};
  for (int i = 0; i < 4; ++i) {
    const double dx = along[i] * ux + across[i] * vx;
    const double dy = along[i] * uy + across[i] * vy;
    overlay.GetWorldCoords(ax + dx, ay - dy, &corners[i].x, &corners[i].y);  // pixel rows run down
  }
  return extent;
}

CTqIsolineLabel* NewLabel(const CString& text, double mx, double my, double angle, double width,
                          const CTqPoint corners[4], unsigned align) {
  auto* label = new CTqIsolineLabel(text, mx, my, angle);
  label->m_width = width;
  label->m_levelIndex = 0;
  label->m_textAlign = align;
  for (int i = 0; i < 4; ++i) label->m_nodes[i].SetData(corners[i].x, corners[i].y, 0.0);
  label->m_box.UpdateDerivedData();
  return label;
}

}  // namespace

CTqIsolineLabel* CTqOverlay::_CreateLabelRotated(CDC* dc, const CString& text, const CTqPoint& a,
                                                 const CTqPoint& b, unsigned align, double maxRatio,
                                                 int clip) {
  if (!dc) return nullptr;
  double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
  if (clip && !ClipLine(&x0, &y0, &x1, &y1)) return nullptr;
  // Folded into [-90, 90] so that the text never reads upside down.
  double angle = std::atan2(y1 - y0, x1 - x0) * 180.0 / kPi;
  if (angle > 90.0)
    angle -= 180.0;
  else if (angle < -90.0)
    angle += 180.0;
  double theta = angle * kPi / 180.0;
  const double ratio = GetAspectRatioOfChart();
  if (ratio != 1.0) theta = std::atan2(std::sin(theta) * ratio, std::cos(theta));

  const double mx = (x0 + x1) / 2.0, my = (y0 + y1) / 2.0;
  CTqPoint corners[4];
  PlaceLabelBox(*this, dc, text, mx, my, theta, align, corners);
  const double width = std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y);
  if (width > maxRatio * std::hypot(x1 - x0, y1 - y0)) return nullptr;
  return NewLabel(text, mx, my, angle, width, corners, align);
}

CTqIsolineLabel* CTqOverlay::_CreateLabelRotated(CDC* dc, const CString& text, const POINT& a, const POINT& b,
                                                 unsigned align, double maxRatio, int clip) {
  CTqPoint wa, wb;
  GetWorldCoords(static_cast<int>(a.x), static_cast<int>(a.y), &wa.x, &wa.y);
  GetWorldCoords(static_cast<int>(b.x), static_cast<int>(b.y), &wb.x, &wb.y);
  return _CreateLabelRotated(dc, text, wa, wb, align, maxRatio, clip);
}

CTqIsolineLabel* CTqOverlay::_CreateLabelHorizontal(CDC* dc, const CString& text, const POINT& a,
                                                    const POINT& b, unsigned align, double maxRatio,
                                                    int insideOnly) {
  if (!dc) return nullptr;
  CTqPoint wa, wb;
  GetWorldCoords(static_cast<int>(a.x), static_cast<int>(a.y), &wa.x, &wa.y);
  GetWorldCoords(static_cast<int>(b.x), static_cast<int>(b.y), &wb.x, &wb.y);
  const double mx = (wa.x + wb.x) / 2.0, my = (wa.y + wb.y) / 2.0;
  if (insideOnly && !InsideView(mx, my, nullptr)) return nullptr;
  CTqPoint corners[4];
  const CSize extent = PlaceLabelBox(*this, dc, text, mx, my, 0.0, align, corners);
  if (extent.cy > maxRatio * std::abs(static_cast<double>(b.y) - a.y)) return nullptr;
  const double width = std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y);
  return NewLabel(text, mx, my, 0.0, width, corners, align);
}
