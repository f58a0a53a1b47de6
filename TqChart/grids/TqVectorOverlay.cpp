/*
 * Draws a field of arrows from two arrays that are borrowed, not copied. SetDataXY takes the
 * arrays and their index range, and UpdateAutoScaleFactors turns the longest vector into the x and
 * y factors that Draw later multiplies the components by. Draw walks the thinned elements once, or
 * twice when a length limit is on, and then adds the reference vector. The factors are kept
 * between draws, so the arrays, delete value, intervals and scale mode that shape them are state
 * shared by the setters and the drawing.
 */
#include "TqChart/grids/TqVectorOverlay.h"

#include <algorithm>
#include <cmath>

#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/mapbase/TqVectorArrows.h"
#include "platform/gdi/DC.h"

// Starts without arrays, with automatic scaling, no length limit and the reference vector on.
// m_arrowBase comes to about 0.717: 0.3 * sqrt(8/9) = 0.283 is the height of a triangle with sides
// of 0.3 and half a base of 0.1, the value of m_arrowHalfWidth.
CTqVectorOverlay::CTqVectorOverlay()
    : m_u(nullptr),
      m_v(nullptr),
      m_jLower(0),
      m_jUpper(0),
      m_kLower(0),
      m_kUpper(0),
      m_jInterval(1),
      m_kInterval(1),
      m_color(0),
      m_thickness(0.15f),
      m_autoLengthX(1.0),
      m_autoLengthY(1.0),
      m_scaleX(1.0),
      m_scaleY(1.0),
      m_autoScale(1),
      m_aspectRatio(1.0),
      m_arrowBase(1.0 - 0.3 * std::sqrt(8.0 / 9.0)),
      m_arrowHalfWidth(0.1),
      m_lengthLimitOn(0),
      m_lengthLimit(0.0),
      m_referenceDraw(1),
      m_referenceU(1.0),
      m_referenceV(1.0),
      m_referenceX(0.0),
      m_referenceY(0.0),
      m_deleteValue(-1e-35f),
      m_jOffset(0),
      m_kOffset(0) {}

CTqVectorOverlay::~CTqVectorOverlay() = default;

CString CTqVectorOverlay::GetOverlayType() { return "Vector Overlay"; }

void CTqVectorOverlay::SetDataXY(CTqArray2D<float>* u, CTqArray2D<float>* v) {
  // All four bounds must agree because the loops take their indices from u alone and read v with
  // the same (j, k).
  const bool match = u && v && u->lowerBound == v->lowerBound && u->upperBound == v->upperBound &&
                     u->lowerBound2 == v->lowerBound2 && u->upperBound2 == v->upperBound2 && u->data &&
                     v->data;
  if (!match) {
    // Arrays that cannot be read together are refused: only the reference
    // vector is drawn.
    m_u = m_v = nullptr;
    m_jLower = m_jUpper = m_kLower = m_kUpper = 0;
  } else {
    m_u = u;
    m_v = v;
    m_jLower = u->lowerBound;
    m_jUpper = u->upperBound;
    m_kLower = u->lowerBound2;
    m_kUpper = u->upperBound2;
  }
  // The automatic factors are renewed here and in SetAutoScaleInfo, not in Draw. A delete value or
  // interval set afterwards therefore thins or skips arrows at once but counts in the scale only
  // after another of these calls.
  if (m_autoScale) UpdateAutoScaleFactors();
  SetDataValid(1);
}

// Lets go of the arrays without freeing them. m_autoScale stays as it is, so with automatic
// scaling the next arrays get factors of their own.
void CTqVectorOverlay::SetDataXY() {
  m_u = m_v = nullptr;
  m_jLower = m_jUpper = m_kLower = m_kUpper = 0;
  m_scaleX = m_scaleY = 1.0;
  SetDataValid(0);
}

bool CTqVectorOverlay::SetIntervalJK(LONG j, LONG k) {
  if (j < 1 || k < 1) return false;
  m_jInterval = j;
  m_kInterval = k;
  return true;
}

void CTqVectorOverlay::SetOffsetJK(int j, int k) {
  m_jOffset = j;
  m_kOffset = k;
}

void CTqVectorOverlay::SetLengthLimit(int on, double length) {
  m_lengthLimit = length;
  // A limit of 0 would crop the vectors to no length at all, so it switches the second pass off
  // whatever was asked.
  m_lengthLimitOn = length == 0.0 ? 0 : on;
}

void CTqVectorOverlay::SetAutoScaleInfo(double lengthX, double lengthY) {
  m_autoLengthX = lengthX;
  m_autoLengthY = lengthY;
  // Must be set before the update, which leaves the factors alone while automatic scaling is off.
  m_autoScale = 1;
  UpdateAutoScaleFactors();
}

void CTqVectorOverlay::SetFixedScaleInfo(double scaleX, double scaleY) {
  m_scaleX = scaleX;
  m_scaleY = scaleY;
  m_autoScale = 0;
}

void CTqVectorOverlay::GetScaleFactors(double* scaleX, double* scaleY) const {
  if (scaleX) *scaleX = m_scaleX;
  if (scaleY) *scaleY = m_scaleY;
}

// Maps two pixels 100 apart in both directions to world coordinates and compares the spans. If
// they span 50 units in x and 200 in y, the ratio is 4.
double CTqVectorOverlay::GetAspectRatio() {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  GetWorldCoords(0, 0, &x0, &y0);
  GetWorldCoords(100, 100, &x1, &y1);
  const double dx = std::fabs(x1 - x0);
  // Without a chart there is no mapping: square pixels.
  return dx > 0 ? std::fabs(y1 - y0) / dx : 1.0;
}

void CTqVectorOverlay::EnableReferenceDraw(int enable) {
  m_referenceDraw = enable;
  ResizeLegend();
}

void CTqVectorOverlay::SetReferenceVectorInfo(int draw, const CString& text, double referenceU,
                                              double referenceV) {
  m_referenceDraw = draw;
  m_referenceText = text;
  m_referenceU = referenceU;
  m_referenceV = referenceV;
}

void CTqVectorOverlay::SetReferenceVectorPos(int x, int y) {
  // Kept in world units, the position follows later changes of the mapping; PlotReferenceVector
  // turns it back into pixels.
  GetWorldCoords(x, y, &m_referenceX, &m_referenceY);
}

void CTqVectorOverlay::UpdateAutoScaleFactors() {
  m_aspectRatio = GetAspectRatio();
  if (!m_autoScale) return;
  float longest = 0.0f;
  if (m_u && m_v) {
    for (int k = m_kLower; k < m_kUpper; k += m_kInterval)
      for (int j = m_jLower; j < m_jUpper; j += m_jInterval) {
        const float u = (*m_u)(j, k), v = (*m_v)(j, k);
        if (u == m_deleteValue || v == m_deleteValue) continue;
        longest = std::max(longest, std::hypot(u, v));
      }
  }
  // No arrays, only deleted elements or only zero vectors: factors of 0 avoid the division and
  // shrink the arrows to points.
  if (!(longest > 0.0f)) {
    m_scaleX = m_scaleY = 0.0;
  } else if (m_aspectRatio <= 1.0) {
    // One of the two set lengths rules, x for ratios up to 1 and y above. With longest 5, x length
    // 10 and ratio 0.5 the factors are 2 and 1: 10 units in x and 5 in y cover the same number of
    // pixels.
    m_scaleX = m_autoLengthX / longest;
    m_scaleY = m_scaleX * m_aspectRatio;
  } else {
    m_scaleY = m_autoLengthY / longest;
    m_scaleX = m_scaleY / m_aspectRatio;
  }
}

double CTqVectorOverlay::GetNiceValue(double x, double& factor) {
  const double a = std::fabs(x);
  if (!(a > 0) || !std::isfinite(a)) {
    factor = 1.0;
    return 0.0;
  }
  // The power of ten at or below a: for 0.3 the logarithm is about -0.52, its floor -1 and the
  // decade 0.1.
  double decade = std::pow(10.0, std::floor(std::log10(a)));
  double nice = decade;
  // Rounding of the logarithm may leave the decade one step off.
  while (nice > a) nice = decade /= 10.0;
  for (;;) {
    for (double m : {1.0, 2.0, 5.0}) {
      // The small tolerance keeps a value that rounding left just above a step on that step. For
      // 0.3 the steps 0.1 and 0.2 fail and 0.5 is taken; for 70 the steps 10, 20 and 50 fail and
      // the next decade gives 100.
      if (m * decade >= a * (1 - 1e-12)) {
        nice = m * decade;
        factor = nice / a;
        return nice;
      }
    }
    decade *= 10.0;
  }
}

void CTqVectorOverlay::ResizeLegend() {
  CTqChart* chart = GetParent();
  if (!chart) return;
  CSize band = chart->GetAttachedRectangle(E_RECT_RIGHT_OF);
  // The band only grows: switching the reference vector off asks for at least 0 and so leaves the
  // present size.
  const int least = m_referenceDraw ? 300 : 0;
  band.cx = std::max<LONG>(band.cx, least);
  band.cy = std::max<LONG>(band.cy, least);
  chart->SetAttachedRectangle(band, E_RECT_RIGHT_OF);
}

void CTqVectorOverlay::GetDataArea(CTqRectangle* area) {
  CTqOverlay::GetDataArea(area);
  CTqChart* chart = GetParent();
  if (!chart || !area || chart->GetCoordinateSystemCount() < 2 || GetCoordinateSystemNumber() == 0) return;
  CTqCoordinateSystem* first = chart->GetCoordinateSystemByNum(0);
  CTqCoordinateSystem* own = chart->GetCoordinateSystemByNum(GetCoordinateSystemNumber());
  if (!first || !own) return;
  double px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  // Pixels are the common ground of the two systems: the corners go to pixels through the first
  // and back to world units through the overlay's own.
  first->GetPixels(area->x0, area->y0, &px0, &py0);
  first->GetPixels(area->x1, area->y1, &px1, &py1);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  own->GetWorldCoords(px0, py0, &x0, &y0);
  own->GetWorldCoords(px1, py1, &x1, &y1);
  area->Set(x0, y0, x1, y1);
}

void CTqVectorOverlay::Draw(CDC* dc) {
  const CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  CTqSegmentPresentation pen;
  pen.SetStyle(0);
  pen.color = m_color;
  pen.SetThicknessIn_mm(m_thickness);
  SLineStyle* style = SelectLineStyle(dc, &pen);
  CTqRectangle r;
  GetDataArea(&r);
  const bool arrays = m_u && m_v && m_jInterval > 0 && m_kInterval > 0;
  // Both passes share this walk, so they see the same elements. Intervals below 1 are ruled out
  // beforehand, as a step of 0 would never end.
  auto each = [&](auto visit) {
    if (!arrays) return;
    for (int k = m_kLower + m_kOffset; k < m_kUpper; k += m_kInterval)
      for (int j = m_jLower + m_jOffset; j < m_jUpper; j += m_jInterval) {
        // A negative offset starts before the array; these indices are skipped, not moved, which
        // keeps the spacing. Lower bound 1, offset -1 and interval 3 visit 3, 6 and so on.
        if (j < m_jLower || k < m_kLower) continue;
        const float u = (*m_u)(j, k), v = (*m_v)(j, k);
        if (u == m_deleteValue || v == m_deleteValue) continue;
        visit(j, k, u, v, std::hypot(u, v));
      }
  };
  each([&](int j, int k, float u, float v, float length) {
    // Compared in data units, before scaling. The second pass tests the opposite, so no vector is
    // drawn in both.
    if (m_lengthLimitOn && length > m_lengthLimit) return;
    // Only the start decides; the tip may reach outside the area.
    if (r.IsInside(double(j), double(k)))
      DrawArrow(dc, double(j), double(k), j + u * m_scaleX, k + v * m_scaleY, 1);
  });
  RestoreLineStyle(dc, style);
  if (m_lengthLimitOn) {
    pen.SetThicknessIn_mm(std::max(2 * m_thickness, 0.5f));
    style = SelectLineStyle(dc, &pen);
    each([&](int j, int k, float u, float v, float length) {
      if (!(length > m_lengthLimit)) return;
      // Shortens both components alike, which keeps the direction: (3, 4) has length 5, and a
      // limit of 2 gives f = 0.4 and (1.2, 1.6).
      const double f = m_lengthLimit / length;
      const float uc = static_cast<float>(u * f), vc = static_cast<float>(v * f);
      if (r.IsInside(double(j), double(k)))
        DrawCroppedArrow(dc, double(j), double(k), j + uc * m_scaleX, k + vc * m_scaleY, 1);
    });
    RestoreLineStyle(dc, style);
  }
  if (m_referenceDraw) PlotReferenceVector(dc);
}

// Automatic scaling shows one horizontal arrow of a round value above its label. Fixed scaling
// shows the set values, with a second, vertical arrow when U and V differ.
void CTqVectorOverlay::PlotReferenceVector(CDC* dc) {
  CTqSegmentPresentation pen;
  pen.SetStyle(0);
  pen.color = m_color;
  pen.SetThicknessIn_mm(m_thickness);
  SLineStyle* style = SelectLineStyle(dc, &pen);
  const int gap = HiMetric2DevPoints(dc, 1000) / 10;
  auto height = [dc](const CString& text) {
    SIZE size{0, 0};
    if (dc) GetTextExtentPoint32A(dc->m_hAttribDC, text, text.GetLength(), &size);
    return int(size.cy);
  };
  if (m_autoScale) {
    CTqRectangle view;
    GetView(&view);
    // The value whose arrow would span 5 per cent of the view's width. With a width of 1000 and a
    // factor of 2 this is 25, rounded up to 50, and the arrow is 100 units long. A factor of 0
    // gives the value 0.
    const double w = m_scaleX != 0 ? (view.x1 - view.x0) * 0.05 / m_scaleX : 0.0;
    double factor = 1.0;
    const double n = GetNiceValue(w, factor);
    CString label;
    label.Format("%g ", n);
    label += m_referenceText;
    const int oldMode = dc ? dc->SetBkMode(TRANSPARENT) : 0;
    const UINT oldAlign = dc ? dc->SetTextAlign(TA_BOTTOM) : 0;
    DrawTextA(dc, m_referenceX, m_referenceY, label, 0);
    if (dc) {
      dc->SetTextAlign(oldAlign);
      dc->SetBkMode(oldMode);
    }
    int px = 0, py = 0;
    GetPixels(m_referenceX, m_referenceY, &px, &py);
    double x0 = 0, y0 = 0;
    // Pixel rows count downwards, so subtracting the label height and the gap places the arrow
    // above the text.
    GetWorldCoords(px, py - height(label) - gap, &x0, &y0);
    DrawArrow(dc, x0, y0, x0 + n * m_scaleX, y0, 0);
  } else {
    const bool two = m_referenceU != m_referenceV;
    const int oldMode = dc ? dc->SetBkMode(TRANSPARENT) : 0;
    const UINT oldAlign = dc ? dc->SetTextAlign(0) : 0;
    CString labelU, labelV;
    labelU.Format("%g ", m_referenceU);
    labelU += m_referenceText;
    labelV.Format("%g ", m_referenceV);
    labelV += m_referenceText;
    int px = 0, py = 0;
    GetPixels(m_referenceX, m_referenceY, &px, &py);
    // Moves the origin right to leave room for the upright label beside the vertical arrow. The
    // shift comes before the U label is placed, so that label moves along.
    if (two) px += height(labelV) + gap;
    const int hu = height(labelU);
    DrawTextA(dc, px, py - hu, labelU, 0);
    const int startY = py - hu - gap;
    if (two) {
      if (dc) dc->SetTextAlign(TA_BOTTOM);
      DrawTextAngled(dc, px - gap, startY, 90.0, labelV, 0);
    }
    if (dc) {
      dc->SetTextAlign(oldAlign);
      dc->SetBkMode(oldMode);
    }
    // Both arrows start from this one world point, just above the U label, and each is scaled by
    // the factor of its own axis.
    double x0 = 0, y0 = 0;
    GetWorldCoords(px, startY, &x0, &y0);
    DrawArrow(dc, x0, y0, x0 + m_scaleX * m_referenceU, y0, 0);
    if (two) DrawArrow(dc, x0, y0, x0, y0 + m_scaleY * m_referenceV, 0);
  }
  RestoreLineStyle(dc, style);
}
