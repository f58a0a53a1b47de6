// CTqElementSpans: the pixels of a mesh element in a raster, row by row as
// runs of columns.
//
// A pixel belongs to an element when its sample point (the column's world x,
// the row's world y, as CTqVertexElement::CalculateIndexTable places them)
// lies in the view, in the element's box, and inside the element by its
// sides' tests. A sample point exactly on a side goes to one of the two
// elements that share the side, whatever their orders of corners and places
// in the element array: each side is taken from its lower end (by x, then
// y), and the point goes to the element on the side's upper side (its left
// for an upright side), for which the side's product is positive inside. An
// element on the other side leaves the point as a tie (ForEach's tie
// callback): the painter gives it to that element where nothing else took
// it, on the mesh's outline and next to a dry element. A point at a corner
// that several elements share goes, by the same tests, to the one element
// whose sides all give it.
//
// Instead of testing every pixel of the box, each row finds where each
// edge's side test changes along the row (the test is monotone in the
// column, so a first guess from the edge's crossing is walked to the exact
// column with the very same test) and the runs between those columns are
// the element's pixels: the same pixels the per-pixel test gives, each
// decided once. Elements only a few columns wide (most, in a fine mesh) test
// a row's columns at once, in vector lanes, which costs less than finding
// the changes.
// Elements whose class may redefine the inside test, or whose corners are too
// large for the side test to stay monotone, are tested pixel by pixel
// through IsInside, which holds a point on a side for both elements.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/mapbase/TqVertexElement.h"

class CTqElementSpans {
 public:
  using SBox = CTqVertexElement::SBox;
  // Shapes up to this many columns wide test each row's columns at once.
  static constexpr int kMaskColumns = 8;

  // view: the raster's world rectangle (sorted, x0 < x1, y0 < y1);
  // width x height pixels, both at least 2; row 0 lies at view.y1.
  CTqElementSpans(const CTqRectangle& view, int width, int height)
      : m_view(view),
        m_width(width),
        m_height(height),
        m_xs(size_t(width) + kMaskColumns),
        m_ys(size_t(height)) {
    const double dx = view.x1 - view.x0, dy = view.y0 - view.y1;
    // Columns past the last are read (and masked off) by the row masks.
    for (int c = 0; c < width + kMaskColumns; ++c) m_xs[size_t(c)] = c * dx / (width - 1) + view.x0;
    for (int r = 0; r < height; ++r) m_ys[size_t(r)] = r * dy / (height - 1) + view.y1;
    m_columnsPerX = (width - 1) / dx;
    m_rowsPerY = (height - 1) / dy;
  }

  // World x of column c and world y of row r (from the top), as the index table places them.
  double X(int c) const { return m_xs[size_t(c)]; }
  double Y(int r) const { return m_ys[size_t(r)]; }

  // Whether the element is of a base class (triangle or quadrangle), whose
  // inside test, box and visibility are the base element's.
  static bool Base(const CTqVertexElement& e) {
    const std::type_info& type = typeid(e);
    // The same object first: comparing names costs more.
    if (&type == &typeid(CTqTriangle) || &type == &typeid(CTqQuadrangle)) return true;
    return type == typeid(CTqTriangle) || type == typeid(CTqQuadrangle);
  }

  // Takes no ties.
  struct SNoTies {
    void operator()(int, int, int) const {}
  };

  // Calls run(r, c0, c1) for every run of the element's pixels in rows
  // rowFrom..rowTo: columns c0..c1 of row r, and tie(r, c0, c1) for runs of
  // pixels whose sample point lies on a side that the element leaves to the
  // element across it. base: Base(e).
  template <class Run, class Tie = SNoTies>
  void ForEach(const CTqVertexElement& e, bool base, int rowFrom, int rowTo, Run&& run,
               Tie&& tie = {}) const {
    if (base) {
      // A base element has three or four corners.
      const int n = e.VertexCount() == 4 ? 4 : 3;
      const CTqTriNode* corners[4] = {&e.Vertex(0), &e.Vertex(1), &e.Vertex(2),
                                      n == 4 ? &e.Vertex(3) : nullptr};
      if (Small(corners, n)) {
        ForEach(corners, n, e.Box(), rowFrom, rowTo, run, tie);
        return;
      }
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
  template <class Run, class Tie = SNoTies>
  void ForEach(const CTqTriNode* const* corners, int n, const SBox& box, int rowFrom, int rowTo, Run&& run,
               Tie&& tie = {}) const {
    int top = 0, bottom = 0, left = 0, right = 0;
    // Small elements (most, in a fine mesh): rows and columns around the
    // box from the spacing alone, each pixel then tested against the box too.
    if (_Around(box, rowFrom, rowTo, top, bottom, left, right)) {
      if (n == 3)
        _Boxed(SEdgeTests<3>(corners), box, top, bottom, left, right, run, tie);
      else
        _Boxed(SEdgeTests<4>(corners), box, top, bottom, left, right, run, tie);
      return;
    }
    if (!_Limits(box, rowFrom, rowTo, top, bottom, left, right)) return;
    // Narrow elements test a row's columns at once; wider ones find where
    // each side test changes along the row.
    if (right - left < kMaskColumns) {
      if (n == 3)
        _Masked(SEdgeTests<3>(corners), top, bottom, left, right, run, tie);
      else
        _Masked(SEdgeTests<4>(corners), top, bottom, left, right, run, tie);
      return;
    }
    if (n == 3)
      _Wide(SEdgeTests<3>(corners), top, bottom, left, right, run, tie);
    else
      _Wide(SEdgeTests<4>(corners), top, bottom, left, right, run, tie);
  }

  // The pixels of any of m (up to 4) triangles, corners[k] with box boxes[k]
  // (their corners Small), in rows rowFrom..rowTo: each pixel once, where
  // painting each triangle in turn in one colour would paint it; tie as for
  // ForEach, for pixels none of them takes.
  template <class Run, class Tie = SNoTies>
  void ForEachOfUnion(const CTqTriNode* const (*corners)[3], const SBox* boxes, int m, int rowFrom, int rowTo,
                      Run&& run, Tie&& tie = {}) const {
    if (m <= 0) return;
    SBox all = boxes[0];
    for (int k = 1; k < m; ++k) {
      all.x0 = std::min(all.x0, boxes[k].x0);
      all.x1 = std::max(all.x1, boxes[k].x1);
      all.y0 = std::min(all.y0, boxes[k].y0);
      all.y1 = std::max(all.y1, boxes[k].y1);
    }
    int top = 0, bottom = 0, left = 0, right = 0;
    if (!_Around(all, rowFrom, rowTo, top, bottom, left, right)) {
      if (!_Limits(all, rowFrom, rowTo, top, bottom, left, right)) return;
      if (right - left >= kMaskColumns) {  // wide: each triangle in turn, shared pixels painted twice alike
        for (int k = 0; k < m; ++k) ForEach(corners[k], 3, boxes[k], rowFrom, rowTo, run, tie);
        return;
      }
    }
    // A pixel is a triangle's when its sample point lies in that triangle's
    // box and the view and passes its side tests.
    const double* x = &m_xs[size_t(left)];
    SEdgeTests<3> tests[4];
    unsigned columns[4];
    double yLow[4], yHigh[4];
    for (int k = 0; k < m; ++k) {
      tests[k] = SEdgeTests<3>(corners[k]);
      columns[k] = _Between(x, std::max(boxes[k].x0, m_view.x0), std::min(boxes[k].x1, m_view.x1)) &
                   _Span(0, right - left);
      yLow[k] = std::max(boxes[k].y0, m_view.y0);
      yHigh[k] = std::min(boxes[k].y1, m_view.y1);
    }
    auto rows = [&](auto lanes) {
      for (int r = top; r <= bottom; ++r) {
        const double y = Y(r);
        unsigned mask = 0, closed = 0;
        for (int k = 0; k < m; ++k)
          if (yLow[k] <= y && y <= yHigh[k]) {
            unsigned sides = 0;
            mask |= tests[k].template Row<lanes()>(y, x, sides) & columns[k];
            closed |= sides & columns[k];
          }
        _Runs(r, left, mask, run);
        if (__builtin_expect((closed & ~mask) != 0, 0)) _Runs(r, left, closed & ~mask, tie);
      }
    };
    if (right - left < 4)
      rows(std::integral_constant<int, 4>());
    else
      rows(std::integral_constant<int, kMaskColumns>());
  }

  // Corners small enough that no side test overflows (so each is monotone along a row).
  static bool Small(const CTqTriNode* const* corners, int n) {
    for (int k = 0; k < n; ++k)
      if (!(std::fabs(corners[k]->x) < 1e100 && std::fabs(corners[k]->y) < 1e100)) return false;
    return true;
  }

 private:
  // The side tests of a polygon of N corners: each edge taken from its lower
  // end (as EdgeCross takes it), so that the two elements on a side compute
  // the very same product, and turned over where the element lies on the
  // side's negative side (an exact negation), so that the product is positive
  // inside. A point on the side (product 0) is the element's where it was not
  // turned over (own), else a tie.
  template <int N>
  struct SEdgeTests {
    SEdgeTests() = default;
    explicit SEdgeTests(const CTqTriNode* const* corners) {
      // The way the corners turn, once for all edges: counter-clockwise
      // when positive (for a quadrangle by its diagonals).
      const CTqTriNode &p0 = *corners[0], &p1 = *corners[1], &p2 = *corners[2], &pl = *corners[N - 1];
      const double turn = N == 3 ? (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x)
                                 : (p2.x - p0.x) * (pl.y - p1.y) - (p2.y - p0.y) * (pl.x - p1.x);
      const bool counter = turn > 0.0;
      for (int k = 0; k < N; ++k) {
        const CTqTriNode* a = corners[k];
        const CTqTriNode* b = corners[k + 1 == N ? 0 : k + 1];
        const bool down = b->x < a->x || (b->x == a->x && b->y < a->y);
        if (down) std::swap(a, b);
        ax[k] = a->x;
        ay[k] = a->y;
        // The element lies on the edge's positive side where the edge runs
        // the corners' way counter-clockwise, or against it clockwise.
        // Without a branch: which way an edge runs is a guess on any mesh.
        const bool positive = counter != down;
        const double flip = positive ? 1.0 : -1.0;
        ex[k] = (b->x - a->x) * flip;
        ey[k] = (b->y - a->y) * flip;
        // An edge of no length (product 0 everywhere) holds out no point.
        own[k] = positive || (ex[k] == 0.0 && ey[k] == 0.0) ? ~0u : 0u;
      }
    }
    // Bit j set when the point (x[j], y), j < Lanes, lies inside or on a
    // side the element owns; closed gets the bits of points inside or on
    // any side. The product's row-constant term taken once per row.
    template <int Lanes = kMaskColumns>
    unsigned Row(double y, const double* x, unsigned& closed) const {
      unsigned taken = ~0u;
      closed = ~0u;
      for (int k = 0; k < N; ++k) {
        const double rowTerm = ex[k] * (y - ay[k]);
        unsigned ge = 0, gt = 0;  // the product >= 0, > 0
#if defined(__SSE2__)
        const __m128d row = _mm_set1_pd(rowTerm), a = _mm_set1_pd(ax[k]), e = _mm_set1_pd(ey[k]);
        const __m128d zero = _mm_setzero_pd();
        for (int j = 0; j < Lanes; j += 2) {
          const __m128d side = _mm_sub_pd(row, _mm_mul_pd(e, _mm_sub_pd(_mm_loadu_pd(x + j), a)));
          ge |= unsigned(_mm_movemask_pd(_mm_cmpge_pd(side, zero))) << j;
          gt |= unsigned(_mm_movemask_pd(_mm_cmpgt_pd(side, zero))) << j;
        }
#else
        for (int j = 0; j < Lanes; ++j) {
          const double side = rowTerm - ey[k] * (x[j] - ax[k]);
          ge |= unsigned(side >= 0.0) << j;
          gt |= unsigned(side > 0.0) << j;
        }
#endif
        taken &= gt | (ge & own[k]);
        closed &= ge;
      }
      return taken;
    }
    double ax[N], ay[N], ex[N], ey[N];
    unsigned own[N];  // all bits where the element holds the points on the edge
  };

  // Bit j set when low <= x[j] <= high, j < kMaskColumns.
  static unsigned _Between(const double* x, double low, double high) {
    unsigned bits = 0;
#if defined(__SSE2__)
    const __m128d lo = _mm_set1_pd(low), hi = _mm_set1_pd(high);
    for (int j = 0; j < kMaskColumns; j += 2) {
      const __m128d v = _mm_loadu_pd(x + j);
      bits |= unsigned(_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(v, lo), _mm_cmple_pd(v, hi)))) << j;
    }
#else
    for (int j = 0; j < kMaskColumns; ++j) bits |= unsigned(low <= x[j] && x[j] <= high) << j;
#endif
    return bits;
  }

  // Bits first..last.
  static unsigned _Span(int first, int last) { return ((2u << last) - 1u) & ~((1u << first) - 1u); }

  // Calls run for each run of set bits of mask, bit j being column c0 + j of row r.
  template <class Run>
  static void _Runs(int r, int c0, unsigned mask, Run&& run) {
    while (mask) {
      const int first = __builtin_ctz(mask);
      const int length = __builtin_ctz(~(mask >> first));
      run(r, c0 + first, c0 + first + length - 1);
      mask &= ~_Span(first, first + length - 1);
    }
  }

  // The rows top..bottom (within rowFrom..rowTo) and columns left..right
  // whose sample points lie in the box and the view; false when none.
  bool _Limits(const SBox& box, int rowFrom, int rowTo, int& top, int& bottom, int& left, int& right) const {
    if (!_RowRange(box.y0, box.y1, top, bottom)) return false;
    top = std::max(top, rowFrom);
    bottom = std::min(bottom, rowTo);
    if (top > bottom) return false;
    const double xLow = std::max(box.x0, m_view.x0), xHigh = std::min(box.x1, m_view.x1);
    const double yLow = std::max(box.y0, m_view.y0), yHigh = std::min(box.y1, m_view.y1);
    // Every row whose y lies in the box and the view (y falls as the row
    // grows), walked from where the spacing puts the limits (a limit lies
    // at the index after the spacing's position, but on it when exact).
    top = _First(top, bottom, (yHigh - m_view.y1) * m_rowsPerY + 1.0, [&](int r) { return Y(r) <= yHigh; });
    bottom =
        _First(top, bottom, (yLow - m_view.y1) * m_rowsPerY + 1.0, [&](int r) { return !(Y(r) >= yLow); }) -
        1;
    if (top > bottom) return false;
    // Every column whose x lies in the box and the view.
    if (!_Range(xLow, xHigh, m_view.x0, m_columnsPerX, m_width, left, right)) return false;
    left = _First(left, right, (xLow - m_view.x0) * m_columnsPerX + 1.0, [&](int c) { return X(c) >= xLow; });
    right =
        _First(left, right, (xHigh - m_view.x0) * m_columnsPerX + 1.0, [&](int c) { return X(c) > xHigh; }) -
        1;
    return left <= right;
  }

  // Rows top..bottom (within rowFrom..rowTo) and fewer than kMaskColumns
  // columns left..right that hold every pixel whose sample point lies in the
  // box and the view, found from the spacing and checked at their borders
  // (a row or column beyond them lies outside); false when that fails.
  bool _Around(const SBox& box, int rowFrom, int rowTo, int& top, int& bottom, int& left, int& right) const {
    const double xLow = std::max(box.x0, m_view.x0), xHigh = std::min(box.x1, m_view.x1);
    const double yLow = std::max(box.y0, m_view.y0), yHigh = std::min(box.y1, m_view.y1);
    const double c0 = (xLow - m_view.x0) * m_columnsPerX, c1 = (xHigh - m_view.x0) * m_columnsPerX;
    const double r0 = (yHigh - m_view.y1) * m_rowsPerY, r1 = (yLow - m_view.y1) * m_rowsPerY;
    // Also false for values out of the int range or not numbers.
    if (!(xLow <= xHigh && yLow <= yHigh && c0 >= 0.0 && c1 < m_width && c1 - c0 < kMaskColumns - 1 &&
          r0 >= 0.0 && r1 < m_height))
      return false;
    left = int(c0);
    right = std::min(int(c1), m_width - 1);
    const int first = int(r0), last = int(r1);
    if (left > 0 && !(X(left - 1) < xLow)) return false;
    if (right < m_width - 1 && !(X(right + 1) > xHigh)) return false;
    if (first > 0 && !(Y(first - 1) > yHigh)) return false;  // y falls as the row grows
    if (last < m_height - 1 && !(Y(last + 1) < yLow)) return false;
    top = std::max(first, rowFrom);
    bottom = std::min(last, rowTo);
    return true;
  }

  // A small shape's pixels: each row whose y lies in the box and the view,
  // its columns whose x does, tested at once.
  template <int N, class Run, class Tie>
  void _Boxed(const SEdgeTests<N>& tests, const SBox& box, int top, int bottom, int left, int right, Run& run,
              Tie& tie) const {
    const double yLow = std::max(box.y0, m_view.y0), yHigh = std::min(box.y1, m_view.y1);
    const double* x = &m_xs[size_t(left)];
    const unsigned columns =
        _Between(x, std::max(box.x0, m_view.x0), std::min(box.x1, m_view.x1)) & _Span(0, right - left);
    auto rows = [&](auto lanes) {
      for (int r = top; r <= bottom; ++r) {
        const double y = Y(r);
        if (!(yLow <= y && y <= yHigh)) continue;
        unsigned closed = 0;
        const unsigned taken = tests.template Row<lanes()>(y, x, closed) & columns;
        _Runs(r, left, taken, run);
        if (__builtin_expect((closed & columns & ~taken) != 0, 0))
          _Runs(r, left, closed & columns & ~taken, tie);
      }
    };
    if (right - left < 4)
      rows(std::integral_constant<int, 4>());
    else
      rows(std::integral_constant<int, kMaskColumns>());
  }

  // Narrow shapes: each row's columns left..right (fewer than kMaskColumns) tested at once.
  template <int N, class Run, class Tie>
  void _Masked(const SEdgeTests<N>& tests, int top, int bottom, int left, int right, Run& run,
               Tie& tie) const {
    const unsigned columns = _Span(0, right - left);
    for (int r = top; r <= bottom; ++r) {
      unsigned closed = 0;
      const unsigned taken = tests.Row(Y(r), &m_xs[size_t(left)], closed) & columns;
      _Runs(r, left, taken, run);
      if (__builtin_expect((closed & columns & ~taken) != 0, 0))
        _Runs(r, left, closed & columns & ~taken, tie);
    }
  }

  // Wider shapes: each row finds where each side test changes along it,
  // by the very products of SEdgeTests::Row.
  template <int N, class Run, class Tie>
  void _Wide(const SEdgeTests<N>& t, int top, int bottom, int left, int right, Run& run, Tie& tie) const {
    double perRow[N];  // columns per unit of the row term, where the product is 0
    for (int k = 0; k < N; ++k) perRow[k] = t.ey[k] != 0.0 ? m_columnsPerX / t.ey[k] : 0.0;
    for (int r = top; r <= bottom; ++r) {
      const double y = Y(r);
      // The run taken [tLow, tHigh] and the run inside or on a side [cLow, cHigh].
      int tLow = left, tHigh = right, cLow = left, cHigh = right;
      for (int k = 0; k < N && cLow <= cHigh; ++k) {
        const double rowTerm = t.ex[k] * (y - t.ay[k]), ax = t.ax[k], ey = t.ey[k];
        auto side = [&](int c) { return rowTerm - ey * (X(c) - ax); };
        auto ge = [&](int c) { return side(c) >= 0.0; };
        auto gt = [&](int c) { return side(c) > 0.0; };
        const bool own = t.own[k] != 0;
        if (ey == 0.0) {  // the same answer all along the row
          const double at = side(left);
          if (!(at >= 0.0)) cLow = cHigh + 1;
          if (!(own ? at >= 0.0 : at > 0.0)) tLow = tHigh + 1;
          continue;
        }
        // Where the product is 0 along the row, in columns.
        const double guess = (ax - m_view.x0) * m_columnsPerX + rowTerm * perRow[k];
        if (ey > 0.0) {  // the product falls along the row
          const int closedEnd = _First(left, right, guess, [&](int c) { return !ge(c); }) - 1;
          cHigh = std::min(cHigh, closedEnd);
          tHigh = std::min(tHigh,
                           own ? closedEnd : _First(left, right, guess, [&](int c) { return !gt(c); }) - 1);
        } else {  // it rises
          const int closedStart = _First(left, right, guess, ge);
          cLow = std::max(cLow, closedStart);
          tLow = std::max(tLow, own ? closedStart : _First(left, right, guess, gt));
        }
      }
      if (cLow > cHigh) continue;
      if (tLow > tHigh) {
        tie(r, cLow, cHigh);
        continue;
      }
      if (cLow < tLow) tie(r, cLow, tLow - 1);
      run(r, tLow, tHigh);
      if (tHigh < cHigh) tie(r, tHigh + 1, cHigh);
    }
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
  // when it never does), walked from near the guessed index.
  template <class Test>
  static int _First(int lo, int hi, double guess, Test&& test) {
    int c = lo;
    if (guess == guess) c = int(std::clamp(guess, double(lo), double(hi) + 1.0));  // truncated: lo >= 0
    while (c <= hi && !test(c)) ++c;
    while (c > lo && test(c - 1)) --c;
    return c;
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
