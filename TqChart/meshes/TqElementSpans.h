// CTqElementSpans: the pixels of a mesh element in a raster, row by row as
// runs of columns.
//
// A pixel belongs to an element when its sample point (the column's world x,
// the row's world y, as CTqVertexElement::CalculateIndexTable places them)
// lies in the view, in the element's box, and on one side of every edge by
// CTqVertexElement::IsInside. Instead of testing every pixel of the box, each
// row finds where each edge's side test changes along the row (the test is
// monotone in the column, so a first guess from the edge's crossing is walked
// to the exact column with the very same test) and the runs between those
// columns are the element's pixels: the same pixels the per-pixel test gives,
// each decided once. Elements only a few columns wide (most, in a fine mesh)
// test those columns directly, which costs less than finding the changes.
// Elements whose class may redefine the inside test, or whose corners are too
// large for the side test to stay monotone, are tested pixel by pixel
// through IsInside.
#pragma once

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/mapbase/TqVertexElement.h"

class CTqElementSpans {
 public:
  // Elements up to this many columns wide are tested pixel by pixel.
  static constexpr int kNarrow = 6;

  // view: the raster's world rectangle (sorted, x0 < x1, y0 < y1);
  // width x height pixels, both at least 2; row 0 lies at view.y1.
  CTqElementSpans(const CTqRectangle& view, int width, int height)
      : m_view(view), m_width(width), m_height(height), m_xs(size_t(width)), m_ys(size_t(height)) {
    const double dx = view.x1 - view.x0, dy = view.y0 - view.y1;
    for (int c = 0; c < width; ++c) m_xs[size_t(c)] = c * dx / (width - 1) + view.x0;
    for (int r = 0; r < height; ++r) m_ys[size_t(r)] = r * dy / (height - 1) + view.y1;
    m_columnsPerX = (width - 1) / dx;
    m_rowsPerY = (height - 1) / dy;
  }

  // World x of column c and world y of row r (from the top), as the index table places them.
  double X(int c) const { return m_xs[size_t(c)]; }
  double Y(int r) const { return m_ys[size_t(r)]; }

  // The raster rows the element's box may reach, clipped to the raster; false when none.
  bool Rows(const CTqVertexElement& e, int& top, int& bottom) const {
    if (!_Plain(e)) {
      CTqVertexElement::SRect range{};
      if (!e.PixelRange(m_view, m_width, m_height, range)) return false;
      top = std::max(range.top, 0);
      bottom = std::min(range.bottom, m_height - 1);
      return top <= bottom;
    }
    const CTqRectangle box = e.Box();
    return _RowRange(box.y0, box.y1, top, bottom);
  }

  // Calls run(r, c0, c1) for every run of the element's pixels in rows
  // rowFrom..rowTo: columns c0..c1 of row r.
  template <class Run>
  void ForEach(const CTqVertexElement& e, int rowFrom, int rowTo, Run&& run) const {
    if (_Plain(e)) {
      const CTqTriNode* corners[4];
      const int n = e.VertexCount();
      for (int k = 0; k < n; ++k) corners[k] = &e.Vertex(k);
      ForEach(corners, n, e.Box(), rowFrom, rowTo, run);
      return;
    }
    CTqVertexElement::SRect range{};
    if (!e.PixelRange(m_view, m_width, m_height, range)) return;
    const int top = std::max({range.top, rowFrom, 0}), bottom = std::min({range.bottom, rowTo, m_height - 1});
    const int left = std::max(range.left, 0), right = std::min(range.right, m_width - 1);
    for (int r = top; r <= bottom && left <= right; ++r) {
      const double y = Y(r);
      if (m_view.y0 <= y && y <= m_view.y1) _Pixels(e, r, y, left, right, run);
    }
  }

  // The same for the polygon of n (3 or 4) corners with the base element's
  // inside test, box being the corners' box; the corners must be Small.
  template <class Run>
  void ForEach(const CTqTriNode* const* corners, int n, const CTqRectangle& box, int rowFrom, int rowTo,
               Run&& run) const {
    int top = 0, bottom = 0;
    if (!_RowRange(box.y0, box.y1, top, bottom)) return;
    top = std::max(top, rowFrom);
    bottom = std::min(bottom, rowTo);
    if (top > bottom) return;
    const double xLow = std::max(box.x0, m_view.x0), xHigh = std::min(box.x1, m_view.x1);
    const double yLow = std::max(box.y0, m_view.y0), yHigh = std::min(box.y1, m_view.y1);
    // Every row whose y lies in the box and the view (y falls as the row
    // grows), walked from where the spacing puts the limits.
    top = _First(top, bottom, std::ceil((yHigh - m_view.y1) * m_rowsPerY), [&](int r) { return Y(r) <= yHigh; });
    bottom = _First(top, bottom, std::floor((yLow - m_view.y1) * m_rowsPerY) + 1.0,
                    [&](int r) { return !(Y(r) >= yLow); }) -
             1;
    if (top > bottom) return;
    // Every column whose x lies in the box and the view.
    int left = 0, right = 0;
    if (!_Range(xLow, xHigh, m_view.x0, m_columnsPerX, m_width, left, right)) return;
    left = _First(left, right, std::ceil((xLow - m_view.x0) * m_columnsPerX), [&](int c) { return X(c) >= xLow; });
    right = _First(left, right, std::floor((xHigh - m_view.x0) * m_columnsPerX) + 1.0,
                   [&](int c) { return X(c) > xHigh; }) -
            1;
    if (left > right) return;
    // Narrow elements (most, in a fine mesh) test their few pixels one by
    // one; wider ones find where each side test changes along the row.
    if (right - left < kNarrow) {
      if (n == 3)
        _Narrow<3>(corners, top, bottom, left, right, run);
      else
        _Narrow<4>(corners, top, bottom, left, right, run);
      return;
    }
    struct Edge {
      const CTqTriNode *a, *b;
      double slope, run;  // b.y - a.y; (b.x - a.x) / slope in columns per world y
    } edges[4];
    for (int k = 0; k < n; ++k) {
      const CTqTriNode* a = corners[k];
      const CTqTriNode* b = corners[(k + 1) % n];
      const double slope = b->y - a->y;
      edges[k] = {a, b, slope, slope != 0.0 ? (b->x - a->x) / slope * m_columnsPerX : 0.0};
    }
    for (int r = top; r <= bottom; ++r) {
      const double y = Y(r);
      // Runs where every side test holds [tLow, tHigh], or none does [fLow, fHigh].
      int tLow = left, tHigh = right, fLow = left, fHigh = right;
      for (int k = 0; k < n && (tLow <= tHigh || fLow <= fHigh); ++k) {
        const Edge& edge = edges[k];
        auto side = [&](int c) { return CTqVertexElement::EdgeSide(*edge.a, *edge.b, X(c), y); };
        if (edge.slope == 0.0) {  // the same answer all along the row
          if (side(left))
            fLow = fHigh + 1;
          else
            tLow = tHigh + 1;
          continue;
        }
        // Where the edge's line crosses the row, in columns.
        const double guess = (edge.a->x - m_view.x0) * m_columnsPerX + (y - edge.a->y) * edge.run;
        if (edge.slope > 0.0) {  // holds left of the crossing
          const int t = _First(left, right, guess, [&](int c) { return !side(c); });
          tHigh = std::min(tHigh, t - 1);
          fLow = std::max(fLow, t);
        } else {  // holds right of it
          const int t = _First(left, right, guess, side);
          tLow = std::max(tLow, t);
          fHigh = std::min(fHigh, t - 1);
        }
      }
      if (tLow <= tHigh) run(r, tLow, tHigh);
      if (fLow <= fHigh) run(r, fLow, fHigh);
    }
  }

  // Corners small enough that no side test overflows (so each is monotone along a row).
  static bool Small(const CTqTriNode* const* corners, int n) {
    for (int k = 0; k < n; ++k)
      if (!(std::fabs(corners[k]->x) < 1e100 && std::fabs(corners[k]->y) < 1e100)) return false;
    return true;
  }

 private:
  // Whether the element's class keeps the base inside test and its corners are small.
  static bool _Plain(const CTqVertexElement& e) {
    const std::type_info& type = typeid(e);
    if (type != typeid(CTqTriangle) && type != typeid(CTqQuadrangle)) return false;
    const CTqTriNode* corners[4];
    for (int k = 0; k < e.VertexCount(); ++k) corners[k] = &e.Vertex(k);
    return Small(corners, e.VertexCount());
  }

  // Indices lo..hi (within 0..count-1) that may hold world values low..high
  // along an axis of first value origin and perUnit indices per world unit:
  // a superset, one index wider each way than the rounding could shift.
  static bool _Range(double low, double high, double origin, double perUnit, int count, int& lo, int& hi) {
    double a = (low - origin) * perUnit, b = (high - origin) * perUnit;
    if (a > b) std::swap(a, b);
    if (!(a <= count && b >= -1.0)) return false;  // also not a number
    // Truncation stays within one of floor and ceil; clamped first to keep within the int range.
    lo = std::max(0, int(std::max(a, -4.0)) - 2);
    hi = std::min(count - 1, int(std::min(b, count + 4.0)) + 2);
    return lo <= hi;
  }
  bool _RowRange(double low, double high, int& top, int& bottom) const {
    return _Range(std::max(low, m_view.y0), std::min(high, m_view.y1), m_view.y1, m_rowsPerY, m_height, top,
                  bottom);
  }

  // The first index of lo..hi where the monotone test turns true (hi + 1
  // when it never does), walked from the guessed index.
  template <class Test>
  static int _First(int lo, int hi, double guess, Test&& test) {
    int c = lo;
    if (guess == guess) c = int(std::clamp(guess, double(lo), double(hi) + 1.0));
    while (c <= hi && !test(c)) ++c;
    while (c > lo && test(c - 1)) --c;
    return c;
  }

  // The narrow case of ForEach: each pixel of rows top..bottom, columns
  // left..right tested on every side. The side test is EdgeSide's very
  // arithmetic, its row-constant product taken once per row.
  template <int N, class Run>
  void _Narrow(const CTqTriNode* const* corners, int top, int bottom, int left, int right, Run& run) const {
    double ax[N], ay[N], ex[N], ey[N], rowTerm[N];
    for (int k = 0; k < N; ++k) {
      const CTqTriNode& a = *corners[k];
      const CTqTriNode& b = *corners[k + 1 == N ? 0 : k + 1];
      ax[k] = a.x;
      ay[k] = a.y;
      ex[k] = b.x - a.x;
      ey[k] = b.y - a.y;
    }
    for (int r = top; r <= bottom; ++r) {
      const double y = Y(r);
      for (int k = 0; k < N; ++k) rowTerm[k] = ex[k] * (y - ay[k]);
      int start = -1;
      for (int c = left; c <= right; ++c) {
        const double x = X(c);
        const bool first = rowTerm[0] - ey[0] * (x - ax[0]) >= 0.0;
        bool in = true;
        for (int k = 1; k < N; ++k) in &= (rowTerm[k] - ey[k] * (x - ax[k]) >= 0.0) == first;
        if (in && start < 0) start = c;
        if (!in && start >= 0) {
          run(r, start, c - 1);
          start = -1;
        }
      }
      if (start >= 0) run(r, start, right);
    }
  }

  template <class Run>
  void _Pixels(const CTqVertexElement& e, int r, double y, int left, int right, Run& run) const {
    int start = -1;
    for (int c = left; c <= right; ++c) {
      const double x = X(c);
      const bool in = m_view.x0 <= x && x <= m_view.x1 && e.IsInside(x, y);
      if (in && start < 0) start = c;
      if (!in && start >= 0) {
        run(r, start, c - 1);
        start = -1;
      }
    }
    if (start >= 0) run(r, start, right);
  }

  CTqRectangle m_view;
  int m_width, m_height;
  std::vector<double> m_xs, m_ys;
  double m_columnsPerX = 0.0, m_rowsPerY = 0.0;
};
