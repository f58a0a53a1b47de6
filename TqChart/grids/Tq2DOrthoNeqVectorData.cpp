/*
 * Holds the geometry of vector grids whose cell edges are stored as one coordinate array per axis,
 * plus a variant turned by an angle about a pivot. Building a grid frees the old edges, creates
 * the U and V values and then fills edge arrays one longer than the cell counts. The rotated
 * variant keeps its edges unrotated and applies the angle when asked for the data area. Its pivot
 * is derived from the first edges, so it has to be set again after those change. Conversion to
 * another coordinate system moves the edges and adjusts the angle but keeps the spacing.
 */
#include "TqChart/grids/Tq2DOrthoNeqVectorData.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "TqChart/mapbase/TqAreaReprojector.h"
#include "suite/TqCart/TqDatumConverter.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {
const double kPi = 3.14159265358979323846;

// The distance is passed by value, so callers can compute it from a.data[0] although the loop
// changes that element first.
void Shift(CTqArray1D<double>& a, double d) {
  for (int i = 0; i < a.count; ++i) a.data[i] += d;
}
}  // namespace

// ---- Uneven grid ----

CTq2DOrthoNeqVectorData::CTq2DOrthoNeqVectorData() : m_x(nullptr), m_y(nullptr) {}

CTq2DOrthoNeqVectorData::~CTq2DOrthoNeqVectorData() { _dealloc(); }

// The pointers are reset because the other methods test them for null, and so that a repeated call
// does nothing.
void CTq2DOrthoNeqVectorData::_dealloc() {
  delete m_x;
  delete m_y;
  m_x = nullptr;
  m_y = nullptr;
}

// Without edges the area is left as the caller had it. The first and last edges are passed on as
// stored, with no sorting for descending coordinates.
void CTq2DOrthoNeqVectorData::GetDataArea(CTqRectangle* area) {
  if (!area || !m_x || !m_y || !m_x->data || !m_y->data || m_x->count < 1 || m_y->count < 1) return;
  area->Set(m_x->data[0], m_y->data[0], m_x->data[m_x->count - 1], m_y->data[m_y->count - 1]);
}

CTqArray1D<double>* CTq2DOrthoNeqVectorData::GetXCoords() { return m_x; }
CTqArray1D<double>* CTq2DOrthoNeqVectorData::GetYCoords() { return m_y; }

// The array passed in now belongs to the grid, which deletes it later, and the returned one passes
// to the caller. Its length is not compared with the cell count; HasConsistentGeometry does that.
CTqArray1D<double>* CTq2DOrthoNeqVectorData::SwapXCoords(CTqArray1D<double>* x) {
  std::swap(m_x, x);
  return x;
}

CTqArray1D<double>* CTq2DOrthoNeqVectorData::SwapYCoords(CTqArray1D<double>* y) {
  std::swap(m_y, y);
  return y;
}

void CTq2DOrthoNeqVectorData::_createGeometry(LONG nj, LONG nk) {
  // INT_MAX is refused because the edge count nj + 1 would overflow.
  if (nj < 0 || nk < 0 || nj == INT_MAX || nk == INT_MAX) return;
  m_x = new CTqArray1D<double>;
  m_y = new CTqArray1D<double>;
  // If either array cannot be created both are dropped, so a grid never keeps one new axis alone.
  // The old arrays must already be freed, as the pointers are simply overwritten above.
  if (!m_x->Create(nj + 1, 0) || !m_y->Create(nk + 1, 0)) _dealloc();
}

// x and y must hold nj + 1 and nk + 1 values, as the copy takes its length from the new arrays. A
// null pointer skips the copy for that axis.
void CTq2DOrthoNeqVectorData::CreateUVandGeometry(LONG nj, LONG nk, double* x, double* y, float u, float v) {
  _dealloc();
  CreateUV(nj, nk, u, v);
  _createGeometry(nj, nk);
  if (m_x && x) std::copy_n(x, m_x->count, m_x->data);
  if (m_y && y) std::copy_n(y, m_y->count, m_y->data);
}

void CTq2DOrthoNeqVectorData::CreateUVandGeometry(LONG nj, LONG nk, double* x, double* y, float* u,
                                                  float* v) {
  _dealloc();
  CreateUV(nj, nk, u, v);
  _createGeometry(nj, nk);
  if (m_x && x) std::copy_n(x, m_x->count, m_x->data);
  if (m_y && y) std::copy_n(y, m_y->count, m_y->data);
}

namespace {
void FillSpaced(CTqArray1D<double>* a, double origin, double d, double offset) {
  if (!a) return;
  // With origin 100, spacing 10 and offset 0.5 the edges are 95, 105, 115, which puts the first
  // cell's centre on 100. With offset 0 the first edge is 100.
  for (int i = 0; i < a->count; ++i) a->data[i] = (i - offset) * d + origin;
}
}  // namespace

void CTq2DOrthoNeqVectorData::CreateUVandGeometry(LONG nj, LONG nk, double x0, double y0, double dx,
                                                  double dy, float u, float v, bool originInCellCentre) {
  _dealloc();
  CreateUV(nj, nk, u, v);
  _createGeometry(nj, nk);
  const double o = originInCellCentre ? 0.5 : 0.0;
  FillSpaced(m_x, x0, dx, o);
  FillSpaced(m_y, y0, dy, o);
}

void CTq2DOrthoNeqVectorData::CreateUVandGeometry(LONG nj, LONG nk, double x0, double y0, double dx,
                                                  double dy, float* u, float* v, bool originInCellCentre) {
  _dealloc();
  CreateUV(nj, nk, u, v);
  _createGeometry(nj, nk);
  const double o = originInCellCentre ? 0.5 : 0.0;
  FillSpaced(m_x, x0, dx, o);
  FillSpaced(m_y, y0, dy, o);
}

double CTq2DOrthoNeqVectorData::GetAverageNodeDistance() {
  if (!m_x || !m_y || !m_x->data || !m_y->data || m_x->count < 1 || m_y->count < 1) return 0.0;
  const double nj = m_x->count - 1, nk = m_y->count - 1;
  // Counts the cell sides: nj * (nk + 1) along x plus (nj + 1) * nk along y. For 2 by 1 cells, 20
  // wide and 5 high, that is 7 sides with a total length of 3 * 5 + 2 * 20 = 55, so the average is
  // about 7.86. Doubles keep the product from overflowing.
  const double edges = 2 * nj * nk + nj + nk;
  if (edges <= 0) return 0.0;
  // Edge lengths are distances: descending coordinates count as much as ascending ones.
  const double width = std::fabs(m_x->data[m_x->count - 1] - m_x->data[0]);
  const double height = std::fabs(m_y->data[m_y->count - 1] - m_y->data[0]);
  return ((nj + 1) * height + (nk + 1) * width) / edges;
}

bool CTq2DOrthoNeqVectorData::HasConsistentGeometry() const {
  return HasConsistentValues() && m_x && m_y && m_x->data && m_y->data && m_x->count == m_nj + 1 &&
         m_y->count == m_nk + 1;
}

// ---- Rotated grid ----

CTq2DOrthoRotatedVectorData::CTq2DOrthoRotatedVectorData()
    : m_rotation(0.0), m_cos(1.0), m_sin(0.0), m_pivotX(0.0), m_pivotY(0.0) {}

CTq2DOrthoRotatedVectorData::~CTq2DOrthoRotatedVectorData() = default;

// An angle that is not finite is refused and the former rotation stays. 270 degrees is one turn
// too many and becomes -90. The cosine and sine are cached for RotateVector, so the angle must not
// be changed without them.
bool CTq2DOrthoRotatedVectorData::SetRotation(double angle, bool inDegrees) {
  if (inDegrees) angle = angle * kPi / 180.0;
  if (!std::isfinite(angle)) return false;
  // As many turns of 2 pi as bring the angle to pi or below; angles below -pi stay.
  if (angle > kPi) angle -= 2 * kPi * std::ceil((angle - kPi) / (2 * kPi));
  m_rotation = angle;
  m_cos = std::cos(angle);
  m_sin = std::sin(angle);
  return true;
}

// A positive angle turns counter-clockwise where y points up: at 90 degrees about (0, 0), the
// point (1, 0) goes to (0, 1). Both differences are taken first because x[i] is overwritten before
// y[i] is computed.
void CTq2DOrthoRotatedVectorData::RotateVector(double px, double py, double* x, double* y, int count) const {
  for (int i = 0; i < count; ++i) {
    const double dx = x[i] - px, dy = y[i] - py;
    x[i] = dx * m_cos - dy * m_sin + px;
    y[i] = dy * m_cos + dx * m_sin + py;
  }
}

void CTq2DOrthoRotatedVectorData::GetDataAreaUnrotated(CTqRectangle* area) {
  CTq2DOrthoNeqVectorData::GetDataArea(area);
}

// Gives the upright box around the four rotated corners: a 10 by 4 grid turned 90 degrees about
// its lower left corner at (0, 0) covers x from -4 to 0 and y from 0 to 10. Unlike the base
// method, it sets the area even without edges, from a zero rectangle.
void CTq2DOrthoRotatedVectorData::GetDataArea(CTqRectangle* area) {
  if (!area) return;
  CTqRectangle r(0, 0, 0, 0);
  GetDataAreaUnrotated(&r);
  double x[4] = {r.x0, r.x1, r.x1, r.x0};
  double y[4] = {r.y0, r.y0, r.y1, r.y1};
  RotateVector(m_pivotX, m_pivotY, x, y, 4);
  area->Set(*std::min_element(x, x + 4), *std::min_element(y, y + 4), *std::max_element(x, x + 4),
            *std::max_element(y, y + 4));
}

// Keeps the old pivot while either axis is missing. A cell centre needs two edges on both axes;
// otherwise the first corner is used.
void CTq2DOrthoRotatedVectorData::_setPivot(bool cellCentre) {
  if (!m_x || !m_y || !m_x->data || !m_y->data || m_x->count < 1 || m_y->count < 1) return;
  if (cellCentre && m_x->count > 1 && m_y->count > 1) {
    m_pivotX = (m_x->data[0] + m_x->data[1]) / 2;
    m_pivotY = (m_y->data[0] + m_y->data[1]) / 2;
  } else {
    m_pivotX = m_x->data[0];
    m_pivotY = m_y->data[0];
  }
}

CTqArray1D<double>* CTq2DOrthoRotatedVectorData::SwapXCoords(CTqArray1D<double>* x) {
  CTqArray1D<double>* previous = CTq2DOrthoNeqVectorData::SwapXCoords(x);
  // The angle is kept, but the grid now turns about its new first corner, even if the pivot was a
  // cell centre before.
  _setPivot(false);
  return previous;
}

CTqArray1D<double>* CTq2DOrthoRotatedVectorData::SwapYCoords(CTqArray1D<double>* y) {
  CTqArray1D<double>* previous = CTq2DOrthoNeqVectorData::SwapYCoords(y);
  _setPivot(false);
  return previous;
}

void CTq2DOrthoRotatedVectorData::CreateUVandGeometry(LONG nj, LONG nk, double x0, double y0, double dx,
                                                      double dy, float u, float v, bool originInCellCentre) {
  CTq2DOrthoNeqVectorData::CreateUVandGeometry(nj, nk, x0, y0, dx, dy, u, v, originInCellCentre);
  // Either way the pivot lands on (x0, y0): with a centred origin the first two edges lie half a
  // cell on each side of it.
  _setPivot(originInCellCentre);
}

void CTq2DOrthoRotatedVectorData::CreateUVandGeometry(LONG nj, LONG nk, double x0, double y0, double dx,
                                                      double dy, float* u, float* v,
                                                      bool originInCellCentre) {
  CTq2DOrthoNeqVectorData::CreateUVandGeometry(nj, nk, x0, y0, dx, dy, u, v, originInCellCentre);
  _setPivot(originInCellCentre);
}

// Here originInCellCentre just selects the pivot; the edges are copied as given, without the
// half-cell shift of the evenly spaced versions.
void CTq2DOrthoRotatedVectorData::CreateUVandGeometry(LONG nj, LONG nk, double* x, double* y, float u,
                                                      float v, bool originInCellCentre) {
  CTq2DOrthoNeqVectorData::CreateUVandGeometry(nj, nk, x, y, u, v);
  _setPivot(originInCellCentre);
}

void CTq2DOrthoRotatedVectorData::CreateUVandGeometry(LONG nj, LONG nk, double* x, double* y, float* u,
                                                      float* v, bool originInCellCentre) {
  CTq2DOrthoNeqVectorData::CreateUVandGeometry(nj, nk, x, y, u, v);
  _setPivot(originInCellCentre);
}

void CTq2DOrthoRotatedVectorData::ConvertGeometry(const CString& from, const CString& to, EConvertType type,
                                                  double accuracy) {
  if (type != E_FULL_DATUM_TRANSFORMATION && type != E_AREA_REPROJECT_TRANSFORMATION) return;
  CTqDatumConverter converter(from, to);
  if (type == E_FULL_DATUM_TRANSFORMATION) {
    ConvertGeometry(&converter);
  } else {
    CTqRectangle area;
    // The rotated extent is used, so the reprojector is built for the area the turned grid really
    // covers. Other conversion types have already returned without a change.
    GetDataArea(&area);
    CTqAreaReprojector reprojector(area, converter, accuracy, 8);
    ConvertGeometry(&reprojector);
  }
}

void CTq2DOrthoRotatedVectorData::ConvertGeometry(const CTqAreaReprojector* reprojector) {
  if (!reprojector || !m_x || !m_y || !m_x->data || !m_y->data || m_y->count < 2) return;
  double x[2] = {m_x->data[0], m_x->data[0]};
  double y[2] = {m_y->data[0], m_y->data[1]};
  reprojector->Convert(x, y, 2);
  // The arguments are swapped so that the bearing is measured clockwise from the y axis. It is
  // subtracted below because the rotation counts counter-clockwise: an edge that comes out at 45
  // degrees turns a rotation of 10 into -35.
  const double bearing = std::atan2(x[1] - x[0], y[1] - y[0]) * 180.0 / kPi;
  Shift(*m_x, x[0] - m_x->data[0]);
  Shift(*m_y, y[0] - m_y->data[0]);
  // The pivot is read from the edges, so this must follow both shifts.
  _setPivot(false);
  SetRotation(m_rotation * 180.0 / kPi - bearing, true);
}

void CTq2DOrthoRotatedVectorData::ConvertGeometry(const CTqDatumConverter* converter) {
  if (!converter || !m_x || !m_y || !m_x->data || !m_y->data) return;
  const CTqMapProjection* source = converter->GetMapProjection(true);
  const CTqMapProjection* target = converter->GetMapProjection(false);
  if (!source || !target) return;
  double x = m_x->data[0], y = m_y->data[0];
  double longitude = 0, latitude = 0;
  source->Proj2Geo(x, y, &longitude, &latitude);
  // The source convergence has to be taken before Convert overwrites x and y with target
  // coordinates.
  const double c1 = source->GetConvergence(longitude, latitude);
  converter->Convert(x, y);
  target->Proj2Geo(x, y, &longitude, &latitude);
  const double c2 = target->GetConvergence(longitude, latitude);
  Shift(*m_x, x - m_x->data[0]);
  Shift(*m_y, y - m_y->data[0]);
  _setPivot(false);
  // Swaps the source grid's convergence for the target's at the first corner: a rotation of 10
  // with c1 = 1.5 and c2 = -0.5 becomes 8 degrees.
  SetRotation(m_rotation * 180.0 / kPi - c1 + c2, true);
}
