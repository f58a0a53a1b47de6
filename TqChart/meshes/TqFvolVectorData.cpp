/*
 * Holds one vector per mesh element and turns, reprojects and resamples the field. The component
 * methods work on two owned arrays, either of which may be null: _uv then reads 0 and the write is
 * skipped. Turning goes through speed and direction and leaves vectors with a delete-valued
 * component alone. ConvertGeometry moves the mesh first and then rebuilds a resampling grid in
 * use, while ConvertUV takes the element centres as already lying in the target projection, so it
 * has to run after the geometry was converted.
 */
#include "TqChart/meshes/TqFvolVectorData.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "TqChart/mapbase/TqAreaReprojector.h"
#include "suite/TqCart/TqDatumConverter.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

// Returns an array object even when Create fails, so callers get no null. A negative count is
// treated as 0. When values is given it must hold as many entries as the array, and fill is then
// ignored.
CTqArray1D<float>* NewArray(int count, const float* values, float fill) {
  auto* a = new CTqArray1D<float>;
  if (!a->Create(std::max(count, 0), 0)) return a;
  for (int i = 0; i < a->count; ++i) a->data[i] = values ? values[i] : fill;
  return a;
}

// A null source stays null, so a copied field keeps the difference between a component that was
// never created and one of zeros.
CTqArray1D<float>* CopyArray(const CTqArray1D<float>* a) {
  return a ? NewArray(a->count, a->data, 0.0f) : nullptr;
}

}  // namespace

CTqFvolVectorData::CTqFvolVectorData() : m_u(nullptr), m_v(nullptr) {}

CTqFvolVectorData::CTqFvolVectorData(const CTqFvolVectorData& other)
    : CTqFvolGridData(other),
      CTqVectorStat(other),
      m_u(CopyArray(other.m_u)),
      m_v(CopyArray(other.m_v)),
      m_structured(other.m_structured) {}

CTqFvolVectorData& CTqFvolVectorData::operator=(const CTqFvolVectorData& other) {
  // Self-assignment must stop here, because _dealloc below would free the very arrays that are to
  // be copied.
  if (this == &other) return *this;
  CTqFvolGridData::operator=(other);
  _dealloc();
  m_u = CopyArray(other.m_u);
  m_v = CopyArray(other.m_v);
  m_structured = other.m_structured;
  return *this;
}

CTqFvolVectorData::~CTqFvolVectorData() { _dealloc(); }

CTqFvolVectorDataEx::~CTqFvolVectorDataEx() = default;

void CTqFvolVectorData::_dealloc() {
  delete m_u;
  delete m_v;
  // The pointers are cleared because callers allocate afterwards: should that throw, the
  // destructor finds null and not arrays already deleted.
  m_u = m_v = nullptr;
}

CTqArray1D<float>* CTqFvolVectorData::GetUSpeed() { return m_u; }
CTqArray1D<float>* CTqFvolVectorData::GetVSpeed() { return m_v; }

CTqArray1D<float>* CTqFvolVectorData::SwapUSpeed(CTqArray1D<float>* u) {
  std::swap(u, m_u);
  return u;
}

CTqArray1D<float>* CTqFvolVectorData::SwapVSpeed(CTqArray1D<float>* v) {
  std::swap(v, m_v);
  return v;
}

void CTqFvolVectorData::CreateUV(int count, float u, float v) {
  _dealloc();
  m_u = NewArray(count, nullptr, u);
  m_v = NewArray(count, nullptr, v);
}

// The old arrays are freed before the sources are read, so u and v must not point into this
// object's current components.
void CTqFvolVectorData::CreateUV(int count, float* const u, float* const v) {
  _dealloc();
  m_u = NewArray(count, u, 0.0f);
  m_v = NewArray(count, v, 0.0f);
}

// No length is passed: each source must hold at least as many values as the matching component
// array.
void CTqFvolVectorData::SetUV(float* const u, float* const v) {
  if (m_u && u) std::copy_n(u, m_u->count, m_u->data);
  if (m_v && v) std::copy_n(v, m_v->count, m_v->data);
}

// An index past the end of an array also reads as 0. There is no test for a negative index, so i
// must be 0 or more.
void CTqFvolVectorData::_uv(int i, float& u, float& v) const {
  u = m_u && i < m_u->count ? m_u->data[i] : 0.0f;
  v = m_v && i < m_v->count ? m_v->data[i] : 0.0f;
}

// At 90 degrees the vector (1, 0) has direction 0 - 90 = -90 and becomes (0, -1), a clockwise turn
// of unchanged length. One delete-valued component is enough to leave the whole vector as it is.
void CTqFvolVectorData::RotateUV(double angle) {
  if (!m_u && !m_v) return;
  const int n = m_elements ? m_elements->count : 0;
  // The components are stored as floats, so the delete value is narrowed to float as well;
  // otherwise the equality tests below could miss it.
  const float d = static_cast<float>(m_elementDeleteValue);
  const double turn = angle * M_PI / 180.0;
#pragma omp parallel for schedule(static)
  // Each pass writes only entry i of the two arrays, which lets the loop run in parallel.
  for (int i = 0; i < n; ++i) {
    float u = 0.0f, v = 0.0f;
    _uv(i, u, v);
    // A missing vector stays missing.
    if (u == d || v == d) continue;
    const double s = std::hypot(u, v), t = std::atan2(v, u) - turn;
    if (m_u && i < m_u->count) m_u->data[i] = static_cast<float>(s * std::cos(t));
    if (m_v && i < m_v->count) m_v->data[i] = static_cast<float>(s * std::sin(t));
  }
}

void CTqFvolVectorData::ConvertUV(const CString& from, const CString& to) {
  const CTqDatumConverter converter(from, to);
  ConvertUV(&converter);
}

void CTqFvolVectorData::ConvertUV(const CTqDatumConverter* converter) {
  if (!converter || (!m_u && !m_v) || !m_elements) return;
  // The caller's converter is const, so a copy is inverted; it leads from the target projection,
  // where the centres lie, back to the source.
  CTqDatumConverter back(*converter);
  back.InvertOrder();
  const CTqMapProjection* target = back.GetMapProjection(true);
  const CTqMapProjection* source = back.GetMapProjection(false);
  // Between identical projections the two convergences are equal and the turn would be zero, so
  // the loop is skipped.
  if (CTqMapProjection::AreIdentical(target->GetProjectionString(), source->GetProjectionString())) return;
  const int n = m_elements->count;
  const float d = static_cast<float>(m_elementDeleteValue);
  CTqVertexElement** elements = m_elements->data;
#pragma omp parallel for schedule(static)
  for (int i = 0; i < n; ++i) {
    float u = 0.0f, v = 0.0f;
    _uv(i, u, v);
    if (u == d || v == d) continue;
    const CTqTriNode* c = elements[i]->GetMassCenter();
    double lon = 0.0, lat = 0.0;
    target->Proj2Geo(c->x, c->y, &lon, &lat);
    const double gT = target->GetConvergence(lon, lat);
    // The centre is moved back to the source on local copies, leaving the mesh node unchanged.
    double x = c->x, y = c->y;
    back.Convert(x, y);
    source->Proj2Geo(x, y, &lon, &lat);
    const double gS = source->GetConvergence(lon, lat);
    // The turn is the source convergence minus the target's, clockwise when positive: with 3 and 1
    // degrees the vector turns 2 degrees clockwise.
    const double s = std::hypot(u, v), t = std::atan2(v, u) - (gS - gT) * M_PI / 180.0;
    if (m_u && i < m_u->count) m_u->data[i] = static_cast<float>(s * std::cos(t));
    if (m_v && i < m_v->count) m_v->data[i] = static_cast<float>(s * std::sin(t));
  }
}

void CTqFvolVectorData::ConvertGeometry(const CString& from, const CString& to, EConvertType type,
                                        double accuracy) {
  // Other conversion types leave mesh and resampling grid untouched.
  if (type != E_FULL_DATUM_TRANSFORMATION && type != E_AREA_REPROJECT_TRANSFORMATION) return;
  const CTqDatumConverter converter(from, to);
  if (type == E_FULL_DATUM_TRANSFORMATION) {
    ConvertGeometry(&converter);
  } else {
    // The area is taken before the mesh moves, since the reprojector is built for the extent in
    // the old coordinates.
    CTqRectangle area;
    GetDataArea(&area);
    const CTqAreaReprojector reprojector(area, converter, accuracy, 8);
    ConvertGeometry(&reprojector);
  }
}

void CTqFvolVectorData::ConvertGeometry(const CTqAreaReprojector* reprojector) {
  CTqFvolGridData::ConvertGeometry(reprojector);
  // The conversion changes the data area and the element shapes, so cell lists made before it no
  // longer fit. They are built again with the same number of columns and rows.
  if (m_structured.GetElements()) CreateStructuredElements(m_structured.GetNx(), m_structured.GetNy());
}

void CTqFvolVectorData::ConvertGeometry(const CTqDatumConverter* converter) {
  CTqFvolGridData::ConvertGeometry(converter);
  if (m_structured.GetElements()) CreateStructuredElements(m_structured.GetNx(), m_structured.GetNy());
}

// Lists, per grid cell, the indexes of the elements containing its centre, in ascending order.
// Only cells near an element's bounding box are tested. A cell whose centre lies in no element
// keeps a null list, which readers must allow for.
void CTqFvolVectorData::CreateStructuredElements(int nx, int ny) {
  nx = std::max(nx, 1);
  ny = std::max(ny, 1);
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  GetXRange(x0, x1);
  GetYRange(y0, y1);
  const double sx = (x1 - x0) / nx, sy = (y1 - y0) / ny;
  CCoordIt xs(sx, x0), ys(sy, y0);
  const CTqRectangle area(x0, y0, x1, y1);
  m_structured.Create(nx, ny, xs, ys, area);
  CTqArray2D<std::vector<int>*>* cells = m_structured.GetElements();
  CTqArray1D<double>* cx = m_structured.GetX();
  CTqArray1D<double>* cy = m_structured.GetY();
  // An area without width or height gives a step of 0, which would be a divisor below. Written as
  // a negated test, the condition also catches NaN.
  if (!cells || !cx || !cy || !m_elements || !(sx > 0.0) || !(sy > 0.0)) return;
  for (int p = 0; p < m_elements->count; ++p) {
    CTqVertexElement* e = m_elements->data[p];
    const CTqRectangle box = e->GetTranscribedBox();
    // For an area from 0 to 100 in 10 columns, a box from 12 to 27 gives columns 1 to 3 with
    // centres 15, 25 and 35. The range may be a column too wide, as IsInside decides. A box ending
    // at 100 gives 10, which the clamp brings back to 9.
    const int c0 = std::clamp(static_cast<int>(std::floor((std::min(box.x0, box.x1) - x0) / sx)), 0, nx - 1);
    const int c1 = std::clamp(static_cast<int>(std::ceil((std::max(box.x0, box.x1) - x0) / sx)), 0, nx - 1);
    const int r0 = std::clamp(static_cast<int>(std::floor((std::min(box.y0, box.y1) - y0) / sy)), 0, ny - 1);
    const int r1 = std::clamp(static_cast<int>(std::ceil((std::max(box.y0, box.y1) - y0) / sy)), 0, ny - 1);
    for (int i = c0; i <= c1; ++i) {
      for (int j = r0; j <= r1; ++j) {
        if (!e->IsInside((*cx)[i], (*cy)[j])) continue;
        std::vector<int>*& list = (*cells)(i, j);
        if (!list) list = new std::vector<int>;
        list->push_back(p);
      }
    }
  }
}

void CTqFvolVectorData::DeallocateStructuredElements() { m_structured.Deallocate(); }
