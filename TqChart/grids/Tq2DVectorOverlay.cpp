/*
 * Draws one arrow per visited grid cell, from the cell centre to the centre plus the scaled
 * vector. Draw goes through _DrawDispatch, which picks the Cartesian or curvilinear method; that
 * method checks the data, lets _ForEachCell choose the cells and hands start, tip and unscaled
 * length to a CTqVectorArrowPass, finished once after the last cell. The grid kinds differ in how
 * they find the centre and turn (u, v) into map directions. The overlays hold their data by plain
 * pointer and do not delete them.
 */
#include "TqChart/grids/Tq2DVectorOverlay.h"

#include <cmath>

#include "TqChart/foundation/TqPolygon.h"
#include "TqChart/mapbase/TqVectorArrows.h"

// ---- Common part ----

CTq2DVectorOverlay::CTq2DVectorOverlay() : m_cartesian(1), m_jSkip(1), m_kSkip(1), m_jFirst(0), m_kFirst(0) {}

CTq2DVectorOverlay::~CTq2DVectorOverlay() = default;

// All four factors are checked before one is stored, so a refused call changes nothing. A skip of
// 0 would keep the loops in _ForEachCell from advancing, and a negative first cell would index
// before the arrays.
bool CTq2DVectorOverlay::SetSkipFactors(int jSkip, int jFirst, int kSkip, int kFirst) {
  if (jSkip < 1 || kSkip < 1 || jFirst < 0 || kFirst < 0) return false;
  m_jSkip = jSkip;
  m_jFirst = jFirst;
  m_kSkip = kSkip;
  m_kFirst = kFirst;
  return true;
}

void CTq2DVectorOverlay::GetSkipFactors(int& jSkip, int& jFirst, int& kSkip, int& kFirst) const {
  jSkip = m_jSkip;
  jFirst = m_jFirst;
  kSkip = m_kSkip;
  kFirst = m_kFirst;
}

// A node distance of 100 and a longest vector of 5 give a scale of 20, so that vector is drawn 100
// map units long. When the declared range is all zero, the distance itself becomes the scale,
// which avoids dividing by zero.
void CTq2DVectorOverlay::_UpdateAutoscale(CTq2DVectorData* data, CTqVectorStat* stat, double nodeDistance) {
  if (!data) return;
  const double longest = stat->LengthMax();
  SetScale(AutomaticScale, longest > 0 ? nodeDistance / longest : nodeDistance);
}

// Needs a u array, which is dereferenced untested; the drawing methods return beforehand when
// HasConsistentGeometry fails. A missing v counts as 0. With a first cell of 1 and a skip of 3,
// the visited columns are 1, 4, 7 and so on.
template <class Visit>
void CTq2DVectorOverlay::_ForEachCell(CTq2DVectorData* data, Visit visit) {
  const CTqArray2D<float>& u = *data->GetUSpeed();
  const CTqArray2D<float>* v = data->GetVSpeed();
  const int nj = u.upperBound, nk = u.upperBound2;
  float deleted = 0;
  data->GetDeleteValue(deleted);
  for (int k = m_kFirst; k < nk; k += m_kSkip)
    for (int j = m_jFirst; j < nj; j += m_jSkip) {
      const float uu = u(j, k), vv = v ? (*v)(j, k) : 0.0f;
      if (uu == deleted || vv == deleted) continue;
      visit(j, k, uu, vv);
    }
}

// Takes the concrete overlay type because the common base does not declare the two drawing
// methods. They are virtual, so a call made through the uneven-grid overlay still reaches the
// rotated overrides.
template <class Overlay>
void CTq2DVectorOverlay::_DrawDispatch(CDC* dc, Overlay& overlay) {
  const CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  if (!IsDrawEnabled()) return;
  if (m_cartesian)
    overlay.DrawVectorsCartesian(dc);
  else
    overlay.DrawVectorsCurvilinear(dc);
}

// ---- Curvilinear grid ----

CTq2DCurveVectorOverlay::CTq2DCurveVectorOverlay() : m_data(nullptr) {}
CTq2DCurveVectorOverlay::~CTq2DCurveVectorOverlay() = default;

CString CTq2DCurveVectorOverlay::GetOverlayType() { return "2-D Curvilinear Vector Overlay"; }

void CTq2DCurveVectorOverlay::Draw(CDC* dc) { _DrawDispatch(dc, *this); }

// The previous data are handed back, not deleted. The scale is left alone, so new data keep the
// old automatic scale until UpdateAutoscaleFactor is called.
CTq2DCurveVectorData* CTq2DCurveVectorOverlay::SetVectorData(CTq2DCurveVectorData* data) {
  CTq2DCurveVectorData* previous = m_data;
  m_data = data;
  // Valid as soon as there are data: a host may fill them afterwards, and
  // drawing passes over data whose sizes do not fit.
  SetDataValid(data ? 1 : 0);
  return previous;
}

CTq2DCurveVectorData* CTq2DCurveVectorOverlay::GetVectorData() { return m_data; }

void CTq2DCurveVectorOverlay::UpdateAutoscaleFactor() {
  if (!m_data) return;
  // The data object is passed twice, once for its arrays and once for its declared range.
  // Inconsistent geometry gives a distance of 0 and so an automatic scale of 0.
  _UpdateAutoscale(m_data, m_data, m_data->HasConsistentGeometry() ? m_data->GetAverageNodeDistance() : 0.0);
}

void CTq2DCurveVectorOverlay::DrawVectorsCartesian(CDC* dc) { _Draw(dc, true); }
void CTq2DCurveVectorOverlay::DrawVectorsCurvilinear(CDC* dc) { _Draw(dc, false); }

void CTq2DCurveVectorOverlay::_Draw(CDC* dc, bool cartesian) {
  if (!m_data || !m_data->HasConsistentGeometry()) return;
  const CTqArray2D<CTqPoint>& g = *m_data->GetGeometry();
  bool counterClockwise = true;
  // The winding of the first cell stands for the whole grid and decides on which side of the j
  // direction the k direction lies. At least 2 x 2 nodes are needed to form that cell.
  if (!cartesian && g.size > 1 && g.size2 > 1) {
    CTqPolygon first;
    first.AddPoint(g(0, 0));
    first.AddPoint(g(1, 0));
    first.AddPoint(g(1, 1));
    first.AddPoint(g(0, 1));
    counterClockwise = first.IsCounterClockwise() != 0;
  }
  const double s = GetScale();
  CTqVectorArrowPass pass(this, dc);
  _ForEachCell(m_data, [&](int j, int k, float u, float v) {
    const CTqPoint &n00 = g(j, k), &n10 = g(j + 1, k), &n11 = g(j + 1, k + 1), &n01 = g(j, k + 1);
    const double px = (n00.x + n10.x + n11.x + n01.x) / 4, py = (n00.y + n10.y + n11.y + n01.y) / 4;
    double dx = u, dy = v, length = std::hypot(u, v);
    if (!cartesian) {
      // (ax, ay) joins the midpoints of the cell's two k-directed sides and so points along j;
      // (bx, by) likewise points along k.
      const double ax = ((n11.x + n10.x) - (n00.x + n01.x)) / 2, ay = ((n11.y + n10.y) - (n00.y + n01.y)) / 2;
      const double bx = ((n01.x + n11.x) - (n00.x + n10.x)) / 2, by = ((n01.y + n11.y) - (n00.y + n10.y)) / 2;
      const double a = std::hypot(ax, ay), b = std::hypot(bx, by);
      if (a <= 0 || b <= 0) return;  // a collapsed cell has no direction
      // On a right-angled cell this equals u along the unit j direction plus v along the unit k
      // direction. With a = (0, 2), b = (-2, 0), u = 1 and v = 0, it gives dx = 0 and dy = 1,
      // straight along j. Clockwise cells have k on the other side, hence the opposite signs.
      if (counterClockwise) {
        dx = (u * ax - v * ay) / a;
        dy = (v * by - u * bx) / b;
      } else {
        dx = (u * ax + v * ay) / a;
        dy = (v * by + u * bx) / b;
      }
      // In a skewed cell the turned vector can differ in length from (u, v), so the length is
      // taken again.
      length = std::hypot(dx, dy);
    }
    pass.Add(px, py, px + s * dx, py + s * dy, length);
  });
  pass.Finish();
}

// ---- Uneven orthogonal grid ----

CTq2DOrthoNeqVectorOverlay::CTq2DOrthoNeqVectorOverlay() : m_data(nullptr) {}
CTq2DOrthoNeqVectorOverlay::~CTq2DOrthoNeqVectorOverlay() = default;

CString CTq2DOrthoNeqVectorOverlay::GetOverlayType() {
  return "2-D Orthogonal Non-equidistant Vector Overlay";
}

void CTq2DOrthoNeqVectorOverlay::Draw(CDC* dc) { _DrawDispatch(dc, *this); }

CTq2DOrthoNeqVectorData* CTq2DOrthoNeqVectorOverlay::SetVectorData(CTq2DOrthoNeqVectorData* data) {
  CTq2DOrthoNeqVectorData* previous = m_data;
  m_data = data;
  // Valid as soon as there are data: a host may fill them afterwards, and
  // drawing passes over data whose sizes do not fit.
  SetDataValid(data ? 1 : 0);
  return previous;
}

CTq2DOrthoNeqVectorData* CTq2DOrthoNeqVectorOverlay::GetVectorData() { return m_data; }

void CTq2DOrthoNeqVectorOverlay::UpdateAutoscaleFactor() {
  if (!m_data) return;
  _UpdateAutoscale(m_data, m_data, m_data->GetAverageNodeDistance());
}

void CTq2DOrthoNeqVectorOverlay::DrawVectorsCartesian(CDC* dc) { _Draw(dc, true); }
void CTq2DOrthoNeqVectorOverlay::DrawVectorsCurvilinear(CDC* dc) { _Draw(dc, false); }

// The grid axes are the map axes here, so both variants draw the same directions and differ only
// in the precision of the length. Cell j lies between x[j] and x[j + 1], so there is one more
// coordinate than cells.
void CTq2DOrthoNeqVectorOverlay::_Draw(CDC* dc, bool singlePrecision) {
  if (!m_data || !m_data->HasConsistentGeometry()) return;
  const double* x = m_data->GetXCoords()->data;
  const double* y = m_data->GetYCoords()->data;
  const double s = GetScale();
  CTqVectorArrowPass pass(this, dc);
  _ForEachCell(m_data, [&](int j, int k, float u, float v) {
    const double px = (x[j] + x[j + 1]) / 2, py = (y[k] + y[k + 1]) / 2;
    const double length = singlePrecision ? double(std::hypot(u, v)) : std::hypot(double(u), double(v));
    pass.Add(px, py, px + s * u, py + s * v, length);
  });
  pass.Finish();
}

// ---- Rotated orthogonal grid ----

CTq2DOrthoRotatedVectorOverlay::CTq2DOrthoRotatedVectorOverlay() = default;
CTq2DOrthoRotatedVectorOverlay::~CTq2DOrthoRotatedVectorOverlay() = default;

CString CTq2DOrthoRotatedVectorOverlay::GetOverlayType() { return "2-D Orthogonal Rotated Vector Overlay"; }

// Data that are not a rotated grid draw nothing, even though the base class accepts them in
// SetVectorData.
void CTq2DOrthoRotatedVectorOverlay::DrawVectorsCartesian(CDC* dc) {
  auto* rotated = dynamic_cast<CTq2DOrthoRotatedVectorData*>(m_data);
  if (!rotated) return;
  if (rotated->GetRotation() == 0.0)
    CTq2DOrthoNeqVectorOverlay::DrawVectorsCartesian(dc);
  else
    _DrawRotated(dc);
}

void CTq2DOrthoRotatedVectorOverlay::DrawVectorsCurvilinear(CDC* dc) {
  auto* rotated = dynamic_cast<CTq2DOrthoRotatedVectorData*>(m_data);
  if (!rotated) return;
  if (rotated->GetRotation() == 0.0)
    CTq2DOrthoNeqVectorOverlay::DrawVectorsCurvilinear(dc);
  else
    _DrawRotated(dc);
}

void CTq2DOrthoRotatedVectorOverlay::_DrawRotated(CDC* dc) {
  auto* data = dynamic_cast<CTq2DOrthoRotatedVectorData*>(m_data);
  if (!data || !data->HasConsistentGeometry()) return;
  const double* x = data->GetXCoords()->data;
  const double* y = data->GetYCoords()->data;
  double pivotX = 0, pivotY = 0;
  data->GetPivotPoint(pivotX, pivotY);
  const double s = GetScale();
  CTqVectorArrowPass pass(this, dc);
  _ForEachCell(data, [&](int j, int k, float u, float v) {
    const double px = (x[j] + x[j + 1]) / 2, py = (y[k] + y[k + 1]) / 2;
    // Start and tip are built in the grid frame and turned together, in place. With the pivot at
    // the origin, an arrow from (10, 0) to (15, 0) becomes one from (0, 10) to (0, 15) after a
    // quarter turn counter-clockwise. Turning keeps lengths, so hypot(u, v) still holds.
    double xs[2] = {px, px + s * u}, ys[2] = {py, py + s * v};
    data->RotateVector(pivotX, pivotY, xs, ys, 2);
    pass.Add(xs[0], ys[0], xs[1], ys[1], std::hypot(u, v));
  });
  pass.Finish();
}
