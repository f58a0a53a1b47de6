// An isoline overlay over a node lattice sampled from a function, or over
// segments given by hand, on a plain chart.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "TqChart/foundation/TqParallel.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"

namespace isoline_test {

// A segment given by hand; naming both ends' edges files it by the named form of AddLine.
struct Segment {
  int level;
  double x1, y1, x2, y2;
  int64_t edge1 = CTqIsolineOverlay::kNoEdge, edge2 = CTqIsolineOverlay::kNoEdge;
};

class LatticeIsolines : public CTqIsolineOverlay {
 public:
  using CTqIsolineOverlay::_ContourValueAdjust;
  using CTqIsolineOverlay::_FindElementSubDimensionStatic;
  using CTqIsolineOverlay::AddLine;

  // Nodes x0 + j h, y0 + k h for j, k in [0, n].
  void SetField(std::function<double(double, double)> f, double x0, double y0, double h, int n) {
    m_field = std::move(f);
    m_x0 = x0;
    m_y0 = y0;
    m_h = h;
    m_n = n;
  }
  // Contour the lattice as axis-parallel rectangle cells with float values
  // instead of quadrangles.
  void SetRectCells(bool on) { m_rectCells = on; }
  // Walk the rows of cells in parts on several threads.
  void SetWalkInParts(bool on) { m_inParts = on; }
  // Name the cell sides that the segments' ends lie on.
  void SetEdgeNames(bool on) { m_edgeNames = on; }
  // With names: contour each cell at all levels in one call.
  void SetWholeCells(bool on) { m_wholeCells = on; }
  // Hand the whole lattice to _ContourLattice, which traces the lines.
  void SetTraced(bool on) { m_traced = on; }
  // Lay the lattice on the map turned about (x0, y0) by `degrees`
  // counter-clockwise: node (j, k) keeps the value of the field at
  // (x0 + j h, y0 + k h) and lies where the turn takes that point. Its cells
  // are quadrangles: only whole cells and tracing (by the map of its node
  // numbers) take them. After SetField.
  void SetTurn(double degrees) {
    m_turned = true;
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    const double map[6] = {m_x0, c * m_h, -s * m_h, m_y0, s * m_h, c * m_h};
    std::copy(map, map + 6, m_map);
  }
  void SetSegments(std::vector<Segment> segments) { m_segments = std::move(segments); }
  // Chain the segments given by hand at once, each line passing a point once
  // (_ConnectLevelsPassingPointsOnce); no field.
  void SetPassPointsOnce(bool on) { m_passOnce = on; }
  void SetProjection(const CString& projection) { m_projection = projection; }
  CString GetMapProjectionForTest() { return GetMapProjection(); }

  int m_computeCalls = 0;

 protected:
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override {
    ++m_computeCalls;
    for (const Segment& s : m_segments) {
      if (s.edge1 == kNoEdge && s.edge2 == kNoEdge)
        AddLine(s.level, s.x1, s.y1, s.x2, s.y2, view);
      else
        AddLine(s.level, s.x1, s.y1, s.x2, s.y2, view, s.edge1, s.edge2);
    }
    if (m_passOnce) {
      _ConnectLevelsPassingPointsOnce(0, count);
      return;
    }
    if (!m_field) return;
    if (m_traced) {
      // Several threads whatever the machine's load, so that levels are shared.
      if (m_inParts) TqForceThreadsForTesting(4);
      Trace(view, levels, count);
      TqForceThreadsForTesting(0);
      return;
    }
    if (m_inParts) {
      // Several threads whatever the machine's load, so that the parts are merged.
      TqForceThreadsForTesting(4);
      _WalkInParts(m_n, [&](int first, int last) { Walk(view, levels, count, first, last); });
      TqForceThreadsForTesting(0);
    } else
      Walk(view, levels, count, 0, m_n);
  }
  CString GetMapProjection() override { return m_projection; }

 private:
  // Where node (j, k) lies.
  void Node(int j, int k, double& x, double& y) const {
    if (!m_turned) {
      x = m_x0 + j * m_h;
      y = m_y0 + k * m_h;
      return;
    }
    const double* m = m_map;
    x = m[0] + j * m[1] + k * m[2];
    y = m[3] + j * m[4] + k * m[5];
  }

  void Trace(const CTqRectangle& view, const float* levels, int count) {
    std::vector<double> at(size_t(m_n) + 1);
    for (int n = 0; n <= m_n; ++n) at[size_t(n)] = m_x0 + n * m_h;
    std::vector<double> ys(size_t(m_n) + 1);
    for (int n = 0; n <= m_n; ++n) ys[size_t(n)] = m_y0 + n * m_h;
    const size_t nodes = size_t(m_n) + 1;
    // Rectangle cells compare float values, quadrangles double ones, as the cell walk does.
    auto contour = [&](auto value) {
      using V = decltype(value);
      std::vector<V> values(nodes * nodes);
      for (size_t k = 0; k < nodes; ++k)
        for (size_t j = 0; j < nodes; ++j) values[k * nodes + j] = V(m_field(at[j], ys[k]));
      std::vector<V> adjusted(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) adjusted[size_t(i)] = V(_ContourValueAdjust(levels[i]));
      SLattice<V> lattice;
      lattice.columns = lattice.rows = m_n;
      lattice.xs = at.data();
      lattice.ys = ys.data();
      lattice.mapped = m_turned;
      std::copy(m_map, m_map + 6, lattice.map);
      lattice.values = values.data();
      lattice.stride = nodes;
      _ContourLattice(lattice, adjusted.data(), count, view);
    };
    if (m_rectCells)
      contour(0.0f);
    else
      contour(0.0);
  }

  // Rows first .. last - 1 of the lattice's cells.
  void Walk(const CTqRectangle& view, const float* levels, int count, int first, int last) {
    CQuadElement q;
    CRectElement cell;
    cell.deleteValue = -1e-35f;
    CIntersections r;
    int sides[4] = {-1, -1, -1, -1};
    int* const edges = m_edgeNames ? sides : nullptr;
    int j = 0, k = 0;
    // The segment of points a and a + 1 of r, for level index i.
    auto add = [&](int i, int a) {
      AddLine(i, r.x[a], r.y[a], r.x[a + 1], r.y[a + 1], view, _LatticeEdge(m_n, j, k, sides[a]),
              _LatticeEdge(m_n, j, k, sides[a + 1]));
    };
    std::vector<double> adjusted(static_cast<size_t>(count));
    std::vector<float> adjustedFloat(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      adjusted[size_t(i)] = _ContourValueAdjust(levels[i]);
      adjustedFloat[size_t(i)] = float(adjusted[size_t(i)]);
    }
    for (k = first; k < last; ++k) {
      for (j = 0; j < m_n; ++j) {
        if (m_rectCells) {
          cell.x0 = m_x0 + j * m_h;
          cell.x1 = m_x0 + (j + 1) * m_h;
          cell.y0 = m_y0 + k * m_h;
          cell.y1 = m_y0 + (k + 1) * m_h;
          cell.z00 = float(m_field(cell.x0, cell.y0));
          cell.z10 = float(m_field(cell.x1, cell.y0));
          cell.z01 = float(m_field(cell.x0, cell.y1));
          cell.z11 = float(m_field(cell.x1, cell.y1));
          if (m_edgeNames && m_wholeCells) {
            double x[4] = {cell.x0, cell.x1, cell.x1, cell.x0};
            double y[4] = {cell.y0, cell.y0, cell.y1, cell.y1};
            if (m_turned)
              for (int c = 0; c < 4; ++c) Node(j + int(c == 1 || c == 2), k + int(c >= 2), x[c], y[c]);
            const float z[4] = {cell.z00, cell.z10, cell.z11, cell.z01};
            _ContourLatticeCell(x, y, z, adjustedFloat.data(), 0, count, m_n, j, k, view);
            continue;
          }
          for (int i = 0; i < count; ++i) {
            const int crossed = _FindIntersections(&cell, levels[i], &r, edges);
            if (!crossed) continue;
            add(i, 0);
            if (crossed == 15) add(i, 2);
          }
          continue;
        }
        // Corners counter-clockwise from (j, k).
        const int dj[4] = {0, 1, 1, 0}, dk[4] = {0, 0, 1, 1};
        for (int c = 0; c < 4; ++c) {
          q.x[c] = m_x0 + (j + dj[c]) * m_h;
          q.y[c] = m_y0 + (k + dk[c]) * m_h;
          q.z[c] = m_field(q.x[c], q.y[c]);
          Node(j + dj[c], k + dk[c], q.x[c], q.y[c]);
        }
        if (m_edgeNames && m_wholeCells) {
          _ContourLatticeCell(q.x, q.y, q.z, adjusted.data(), 0, count, m_n, j, k, view);
          continue;
        }
        for (int i = 0; i < count; ++i) {
          const int crossed = _FindIntersections(&q, levels[i], &r, edges);
          if (!crossed) continue;
          add(i, 0);
          if (crossed == 15) add(i, 2);
        }
      }
    }
  }

  std::function<double(double, double)> m_field;
  double m_x0 = 0, m_y0 = 0, m_h = 1;
  int m_n = 0;
  bool m_rectCells = false;
  bool m_inParts = false;
  bool m_edgeNames = false;
  bool m_wholeCells = false;
  bool m_traced = false;
  bool m_turned = false;
  bool m_passOnce = false;
  double m_map[6] = {0, 1, 0, 0, 0, 1};  // node (j, k) of a turned lattice, as SLattice::map
  std::vector<Segment> m_segments;
  CString m_projection =
      "LOCAL_CS[\"Local\",LOCAL_DATUM[\"Local\",0],UNIT[\"Meter\",1.0],AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]";
};

// The overlay on a chart (clipping goes through the chart), detached again on destruction.
struct OnChart {
  OnChart() {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    overlay.SetParent(&chart);
  }
  ~OnChart() { overlay.SetParent(nullptr); }

  std::vector<CTqPoint> Vertices(int level, int index) {
    CTqIsolineOverlay::CIsoPolyLine* line = overlay.GetPolyline(level, index);
    std::vector<CTqPoint> points(size_t(std::max(overlay.GetPolylineVertexCount(line), 0)));
    overlay.GetPolylineVertices(line, points.data());
    return points;
  }

  CTqChart chart;
  LatticeIsolines overlay;
};

}  // namespace isoline_test
