#include "TqChart/grids/TqIso2DOrthoNeqGridOverlay.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqParallel.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"
#include "TqChart/grids/TqCellInterpolation.h"
#include "TqChart/grids/TqUnevenSampling.h"
#include "TqChart/mapbase/TqDeleteValue.h"

namespace {

// The data area grown by 2 per cent becomes the overlay's ranges and data area.
void FitToData(CTqIsolineOverlay& overlay, CTqIMapData* data) {
  if (!data) return;
  CTqRectangle area;
  data->GetDataArea(&area);
  area.Inflate(2.0, overlay.IsFixedAspectRatio() != 0);
  overlay.SetHorizontalRange(area.x0, area.x1);
  overlay.SetVerticalRange(area.y0, area.y1);
  overlay.SetDataArea(&area, 1);
}

}  // namespace

CTqIsolineOverlay* CTq2DOrthoNeqGridOverlay::CreateIsolineOverlay() {
  return new (std::nothrow) CTqIso2DOrthoNeqGridOverlay(this);
}

CTqIsolineOverlay* CTq2DOrthoRotatedGridOverlay::CreateIsolineOverlay() {
  return new (std::nothrow) CTqIso2DOrthoRotatedGridOverlay(this);
}

CTqIso2DOrthoNeqGridOverlay::CTqIso2DOrthoNeqGridOverlay(CTq2DOrthoNeqGridOverlay* source)
    : m_pGridData(source ? source->GetGridData() : nullptr), m_minResolutionX(5000), m_minResolutionY(5000) {
  if (!source) return;
  Init(source);
  FitToData(*this, m_pGridData);
}

CTqIso2DOrthoNeqGridOverlay::~CTqIso2DOrthoNeqGridOverlay() = default;

CString CTqIso2DOrthoNeqGridOverlay::GetOverlayType() {
  return "2-D Orthogonal Non-equidistant Grid Isoline Overlay";
}

double CTqIso2DOrthoNeqGridOverlay::GetZMin() { return _DataZMin(m_pGridData); }

double CTqIso2DOrthoNeqGridOverlay::GetZMax() { return _DataZMax(m_pGridData); }

void CTqIso2DOrthoNeqGridOverlay::GetMinimumResolution(int& x, int& y) const {
  x = m_minResolutionX;
  y = m_minResolutionY;
}

void CTqIso2DOrthoNeqGridOverlay::SetMinimumResolution(int x, int y) {
  m_minResolutionX = x;
  m_minResolutionY = y;
}

CString CTqIso2DOrthoNeqGridOverlay::GetMapProjection() {
  CString projection;
  if (m_pGridData) m_pGridData->GetGeoInfoA(&projection, nullptr, nullptr, nullptr);
  return projection;
}

void CTqIso2DOrthoNeqGridOverlay::ComputeIsolines(const CTqRectangle& view, const float* levels, int count) {
  _ContourRaster(view, view, levels, count, 0.0, 0.0, 0.0);
}

void CTqIso2DOrthoNeqGridOverlay::_ContourRaster(const CTqRectangle& rect, const CTqRectangle& clip,
                                                 const float* levels, int count, double pivotX, double pivotY,
                                                 double angle) {
  if (!m_pGridData || !levels || count < 1) return;
  CTqArray1D<double>* xArray = m_pGridData->GetXCoords();
  CTqArray1D<double>* yArray = m_pGridData->GetYCoords();
  const CTqArray2D<float>* values = m_pGridData->GetData(nullptr, nullptr);
  LONG nj = 0, nk = 0;
  m_pGridData->GetXYAxisInfo(&nj, &nk, nullptr, nullptr);
  // Nothing unless the arrays hold every edge and value the counts claim.
  if (!xArray || !yArray || !values || !xArray->data || !yArray->data || !values->data || nj < 1 || nk < 1 ||
      xArray->count <= nj || yArray->count <= nk || values->size < nj || values->size2 < nk)
    return;
  const double* x = xArray->data;
  const double* y = yArray->data;
  float d = 0.0f;
  m_pGridData->GetDeleteValue(d);

  const double left = std::max(rect.x0, x[0]), bottom = std::max(rect.y0, y[0]);
  const double right = std::min(rect.x1, x[nj]), top = std::min(rect.y1, y[nk]);
  if (!(right > left) || !(top > bottom)) return;
  const int mx = std::max<int>(m_minResolutionX, int(nj));
  const int my = std::max<int>(m_minResolutionY, int(nk));
  if (mx < 2 || my < 2) return;  // no raster cell

  // Both axes walked once with running cell indices; columns restart at the
  // same start column on every row, so one column walk serves all rows. The
  // samples are placed in cells from the first edge, not in metres, so that
  // they take the same values wherever the grid lies.
  SUnevenAxis xs, ys;
  const CUnevenCellMeasure cx(x, int(nj)), cy(y, int(nk));
  const double sampleLeft = cx.Of(left), sampleRight = cx.Of(right);
  const double sampleBottom = cy.Of(bottom), sampleTop = cy.Of(top);
  SampleUnevenAxis(
      sampleLeft, sampleRight, mx, cx.Edges(), int(nj),
      [&cx](double v, int lower) { return cx.Lookup(v, lower); }, xs);
  SampleUnevenAxis(
      sampleBottom, sampleTop, my, cy.Edges(), int(nk),
      [&cy](double v, int lower) { return cy.Lookup(v, lower); }, ys);
  const int smooth = IsSmoothEdge() ? 16 : 0;
  const int stride = values->size;
  const float* v = values->data;
  // A sample within a millionth of its cell from a node takes the node's
  // value exactly: the fraction's rounding grows with the coordinates' size
  // (some 1e-7 of a 1 cm cell at northings of millions of metres), and a
  // node at a level would else fall on either side of it by where the grid
  // lies.
  auto onNode = [](double f) { return std::fabs(f) < 1e-6 ? 0.0 : std::fabs(1 - f) < 1e-6 ? 1.0 : f; };
  auto sampleRow = [&](int r, float* out) {
    const double Y = ys.pos[size_t(r)];
    const bool rowInside = sampleBottom <= Y && Y <= sampleTop;
    const int klo = ys.lo[size_t(r)], khi = ys.hi[size_t(r)];
    const double t = onNode(ys.frac[size_t(r)]);
    for (int i = 0; i < mx; ++i) {
      const double X = xs.pos[size_t(i)];
      if (!rowInside || !(sampleLeft <= X && X <= sampleRight)) {
        out[i] = d;
        continue;
      }
      const int jlo = xs.lo[size_t(i)], jhi = xs.hi[size_t(i)];
      const float corners[4] = {v[klo * stride + jlo], v[klo * stride + jhi], v[khi * stride + jhi],
                                v[khi * stride + jlo]};
      const int code = smooth | (corners[0] == d ? 1 : 0) | (corners[1] == d ? 2 : 0) |
                       (corners[3] == d ? 4 : 0) | (corners[2] == d ? 8 : 0);
      out[i] = static_cast<float>(InterpolateCellValue(code, corners, d, onNode(xs.frac[size_t(i)]), t));
    }
  };

  std::vector<float> adjusted(static_cast<size_t>(count));
  for (int l = 0; l < count; ++l) adjusted[size_t(l)] = static_cast<float>(_ContourValueAdjust(levels[l]));
  const double wx = (right - left) / (mx - 1), wy = (top - bottom) / (my - 1);
  const bool turn = angle != 0.0;
  const double c = std::cos(angle), s = std::sin(angle);
  auto turnX = [&](double x, double y) { return (x - pivotX) * c - (y - pivotY) * s + pivotX; };
  auto turnY = [&](double x, double y) { return (y - pivotY) * c + (x - pivotX) * s + pivotY; };
  // Segment ends are named by the raster cell side they lie on: the
  // chaining joins the two ends of a side by its name.
  auto emit = [&](int level, const CIntersections& cut, const int* sides, int a, int i, int r) {
    const int64_t e1 = _LatticeEdge(mx - 1, i, r, sides[a]), e2 = _LatticeEdge(mx - 1, i, r, sides[a + 1]);
    const double x1 = cut.x[a], y1 = cut.y[a], x2 = cut.x[a + 1], y2 = cut.y[a + 1];
    if (turn)
      AddLine(level, turnX(x1, y1), turnY(x1, y1), turnX(x2, y2), turnY(x2, y2), clip, e1, e2);
    else
      AddLine(level, x1, y1, x2, y2, clip, e1, e2);
  };

  if (!turn) {
    // The whole raster to the lattice contouring, which traces each line
    // through the cells (cells with a missing corner are left out).
    std::vector<float> samples(size_t(mx) * size_t(my));
    const int blocks = std::min(my, 64);
    TqParallelFor(blocks, TqThreadsFor(size_t(mx) * size_t(my), 32768), [&](int b) {
      for (int r = int(int64_t(my) * b / blocks); r < int(int64_t(my) * (b + 1) / blocks); ++r)
        sampleRow(r, samples.data() + size_t(r) * size_t(mx));
    });
    std::vector<double> nodeX(static_cast<size_t>(mx)), nodeY(static_cast<size_t>(my));
    for (int i = 0; i < mx; ++i) nodeX[size_t(i)] = left + i * wx;
    for (int r = 0; r < my; ++r) nodeY[size_t(r)] = bottom + r * wy;
    SLattice<float> lattice;
    lattice.columns = mx - 1;
    lattice.rows = my - 1;
    lattice.xs = nodeX.data();
    lattice.ys = nodeY.data();
    lattice.values = samples.data();
    lattice.stride = size_t(mx);
    lattice.hasDelete = true;
    lattice.deleteValue = d;
    // The samples go with the lattice: traced later, they are not copied.
    _ContourLattice(lattice, std::move(samples), adjusted.data(), count, clip);
    return;
  }
  _WalkInParts(my - 1, [&](int firstRow, int lastRow) {
    std::vector<float> lower(static_cast<size_t>(mx)), upper(static_cast<size_t>(mx));
    sampleRow(firstRow, lower.data());
    CRectElement element;
    element.deleteValue = d;
    CIntersections cut;
    int sides[4];
    for (int r = firstRow; r < lastRow; ++r) {
      sampleRow(r + 1, upper.data());
      element.y0 = bottom + r * wy;
      element.y1 = bottom + (r + 1) * wy;
      for (int i = 0; i + 1 < mx; ++i) {
        const float z00 = lower[size_t(i)], z10 = lower[size_t(i) + 1];
        const float z01 = upper[size_t(i)], z11 = upper[size_t(i) + 1];
        if (TqIsDeleteValue(z00, d) || TqIsDeleteValue(z10, d) || TqIsDeleteValue(z01, d) ||
            TqIsDeleteValue(z11, d))
          continue;
        const float low = std::min(std::min(z00, z10), std::min(z01, z11));
        const float high = std::max(std::max(z00, z10), std::max(z01, z11));
        if (low == high) continue;
        element.x0 = left + i * wx;
        element.x1 = left + (i + 1) * wx;
        if (!turn) {
          // The corners as the rectangle cell finder takes them.
          const double xs4[4] = {element.x0, element.x1, element.x1, element.x0};
          const double ys4[4] = {element.y0, element.y0, element.y1, element.y1};
          const float zs4[4] = {z00, z10, z11, z01};
          _ContourLatticeCell(xs4, ys4, zs4, adjusted.data(), 0, count, mx - 1, i, r, clip);
          continue;
        }
        element.z00 = z00;
        element.z10 = z10;
        element.z01 = z01;
        element.z11 = z11;
        for (int l = 0; l < count; ++l) {
          // A level outside [low, high) crosses no edge.
          const float level = adjusted[size_t(l)];
          if (!(level < high) || low > level) continue;
          const int crossed = _FindIntersections(&element, levels[l], &cut, sides);
          if (!crossed) continue;
          emit(l, cut, sides, 0, i, r);
          if (crossed == kSaddleCrossing) emit(l, cut, sides, 2, i, r);
        }
      }
      lower.swap(upper);
    }
  }, size_t(std::max(mx - 1, 1)));
}

CTqIso2DOrthoRotatedGridOverlay::CTqIso2DOrthoRotatedGridOverlay(CTq2DOrthoRotatedGridOverlay* source)
    : CTqIso2DOrthoNeqGridOverlay(source) {}

CTqIso2DOrthoRotatedGridOverlay::~CTqIso2DOrthoRotatedGridOverlay() = default;

CString CTqIso2DOrthoRotatedGridOverlay::GetOverlayType() {
  return "2-D Orthogonal Rotated Grid Isoline Overlay";
}

void CTqIso2DOrthoRotatedGridOverlay::ComputeIsolines(const CTqRectangle& view, const float* levels,
                                                      int count) {
  auto* rotated = dynamic_cast<CTq2DOrthoRotatedGridData*>(m_pGridData);
  if (!rotated) return;
  const double angle = rotated->GetRotation();
  if (angle == 0.0) {
    _ContourRaster(view, view, levels, count, 0.0, 0.0, 0.0);
    return;
  }
  double px = 0.0, py = 0.0;
  rotated->GetPivotPoint(px, py);
  CTqRectangle frame = view;
  rotated->RotateRectangle(px, py, frame, 1);
  _ContourRaster(frame, view, levels, count, px, py, angle);
}
