#include "bench/mesh_metamorphic/picture_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bench/TqBenchImageChart.h"

namespace tqmeta {
namespace {

// Where a picture is one colour: box queries on counts of the pixels that
// differ from their right-hand and their lower neighbour.
class CUniform {
 public:
  explicit CUniform(const std::vector<COLORREF>& p) : m_p(p), m_right(Size()), m_down(Size()) {
    for (int r = 0; r < kImage; ++r)
      for (int c = 0; c < kImage; ++c) {
        const COLORREF v = p[size_t(r * kImage + c)];
        const int right = c + 1 < kImage && p[size_t(r * kImage + c + 1)] != v;
        const int down = r + 1 < kImage && p[size_t((r + 1) * kImage + c)] != v;
        m_right[At(r + 1, c + 1)] = right + m_right[At(r, c + 1)] + m_right[At(r + 1, c)] - m_right[At(r, c)];
        m_down[At(r + 1, c + 1)] = down + m_down[At(r, c + 1)] + m_down[At(r + 1, c)] - m_down[At(r, c)];
      }
  }
  // Whether pixels r0..r1 x c0..c1 lie in the picture and share one colour.
  bool OneColour(int r0, int r1, int c0, int c1) const {
    if (r0 < 0 || c0 < 0 || r1 >= kImage || c1 >= kImage || r0 > r1 || c0 > c1) return false;
    return Sum(m_right, r0, r1, c0, c1 - 1) == 0 && Sum(m_down, r0, r1 - 1, c0, c1) == 0;
  }
  COLORREF operator()(int r, int c) const { return m_p[size_t(r * kImage + c)]; }

 private:
  static size_t Size() { return size_t(kImage + 1) * size_t(kImage + 1); }
  static size_t At(int r, int c) { return size_t(r) * size_t(kImage + 1) + size_t(c); }
  static int Sum(const std::vector<int>& s, int r0, int r1, int c0, int c1) {
    if (r1 < r0 || c1 < c0) return 0;
    return s[At(r1 + 1, c1 + 1)] - s[At(r0, c1 + 1)] - s[At(r1 + 1, c0)] + s[At(r0, c0)];
  }
  const std::vector<COLORREF>& m_p;
  std::vector<int> m_right, m_down;
};

// Pixels a drawn pixel may lie from the point its colour was sampled at: the
// shading samples its own grid over the data area, placed on the chart's
// pixels by their rounded ends, up to a pixel and a half off.
constexpr int kPlacement = 2;

}  // namespace

// The pixels of the box contour whose class a rounding of an element's
// value may change: around each element with all its values whose centre
// value (the corners' mean, summed in the order they are written; a cell's
// own value) lies within rounding of a class edge. An element with a corner
// without a value is held to every pixel: its pixels take its box value
// there, alike to the bit from every corner and either way round, not its
// centre value (which the corner without a value makes meaningless).
std::vector<char> BoxRounding(CTqFemGridOverlay& overlay, CTqFemGridData& data, const CTqRectangle& view) {
  std::vector<char> out(size_t(kImage) * kImage, 0);
  CTqArray1D<CTqVertexElement*>* elements = data.GetElements();
  if (!elements) return out;
  const CTqElementDeleteValueScope scope(data.GetElementDeleteValue());
  const double d = data.GetElementDeleteValue();
  tqbench::ImageChart chart(view, kImage, kImage);
  for (int64_t i = 0; i < elements->size; ++i) {
    CTqVertexElement* e = elements->data[i];
    CTqTriNode** raw = e->GetRawData();
    if (e->GetNoDeleteValues() > 0) continue;
    const double v = e->GetMassCenter()->z, slack = 1e-9 * (std::fabs(v) + 1);
    if (TqIsDeleteValue(v, d) ||
        overlay.GetColorIndex(float(v - slack)) == overlay.GetColorIndex(float(v + slack)))
      continue;
    double c0 = HUGE_VAL, c1 = -HUGE_VAL, r0 = HUGE_VAL, r1 = -HUGE_VAL;
    for (int k = 0; k < e->GetNoVertices(); ++k) {
      double pc = 0, pr = 0;
      chart.GetPixels(raw[k]->x, raw[k]->y, &pc, &pr);
      c0 = std::min(c0, pc), c1 = std::max(c1, pc), r0 = std::min(r0, pr), r1 = std::max(r1, pr);
    }
    if (!(std::isfinite(c0) && std::isfinite(c1) && std::isfinite(r0) && std::isfinite(r1))) continue;
    c0 = std::max(c0, -4.0), r0 = std::max(r0, -4.0), c1 = std::min(c1, kImage + 4.0),
    r1 = std::min(r1, kImage + 4.0);
    for (int r = std::max(0, int(std::floor(r0)) - 2); r <= std::min(kImage - 1, int(std::ceil(r1)) + 2); ++r)
      for (int c = std::max(0, int(std::floor(c0)) - 2); c <= std::min(kImage - 1, int(std::ceil(c1)) + 2);
           ++c)
        out[size_t(r) * kImage + size_t(c)] = 1;
  }
  return out;
}

// The view of the transformed mesh: the box of the original's view moved.
CTqRectangle Moved(const CTqRectangle& view, const SAffine& forward) {
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (const CTqPoint& corner : {forward.Apply(view.x0, view.y0), forward.Apply(view.x1, view.y0),
                                 forward.Apply(view.x0, view.y1), forward.Apply(view.x1, view.y1)}) {
    x0 = std::min(x0, corner.x), x1 = std::max(x1, corner.x);
    y0 = std::min(y0, corner.y), y1 = std::max(y1, corner.y);
  }
  return CTqRectangle(x0, y0, x1, y1);
}

// The classes of both pictures at the transformed picture's pixels, each
// taken back to the original's picture; only away from class edges in both:
// where the transformed pixel's neighbours within kPlacement share its
// colour, and so do all the original's pixels within kPlacement of the
// square they cover taken back (under a stretch or a turn, one pixel of the
// transformed picture covers many of the original's, and both place their
// samples up to kPlacement off the pixels). Pixel (c, r) shows the world
// point the image chart gives it.
std::string ComparePixels(const std::vector<COLORREF>& a, const CTqRectangle& viewA,
                          const std::vector<COLORREF>& b, const CTqRectangle& viewB, const SAffine& back,
                          long& compared) {
  const CUniform ua(a), ub(b);
  tqbench::ImageChart chartA(viewA, kImage, kImage), chartB(viewB, kImage, kImage);
  for (int r = 1; r + 1 < kImage; ++r)
    for (int c = 1; c + 1 < kImage; ++c) {
      if (!ub.OneColour(r - kPlacement, r + kPlacement, c - kPlacement, c + kPlacement)) continue;
      // The square taken back, in the original's pixels.
      double pc0 = HUGE_VAL, pc1 = -HUGE_VAL, pr0 = HUGE_VAL, pr1 = -HUGE_VAL;
      for (const int dr : {-kPlacement, kPlacement})
        for (const int dc : {-kPlacement, kPlacement}) {
          double x = 0, y = 0, pc = 0, pr = 0;
          chartB.GetWorldCoords(c + dc, r + dr, &x, &y);
          const CTqPoint p = back.Apply(x, y);
          chartA.GetPixels(p.x, p.y, &pc, &pr);
          pc0 = std::min(pc0, pc), pc1 = std::max(pc1, pc), pr0 = std::min(pr0, pr), pr1 = std::max(pr1, pr);
        }
      if (!(pc1 - pc0 < kImage && pr1 - pr0 < kImage)) continue;
      const int ca0 = int(std::floor(pc0)) - kPlacement, ca1 = int(std::ceil(pc1)) + kPlacement;
      const int ra0 = int(std::floor(pr0)) - kPlacement, ra1 = int(std::ceil(pr1)) + kPlacement;
      if (!ua.OneColour(ra0, ra1, ca0, ca1)) continue;
      ++compared;
      const COLORREF ours = ua(ra0, ca0), theirs = ub(r, c);
      if (ours != theirs) {
        double x = 0, y = 0;
        chartB.GetWorldCoords(c, r, &x, &y);
        const CTqPoint p = back.Apply(x, y);
        char text[200];
        std::snprintf(text, sizeof text,
                      "at (%.9g, %.9g) (taken back) the original's picture is %06lx, the transformed %06lx",
                      p.x, p.y, static_cast<unsigned long>(ours), static_cast<unsigned long>(theirs));
        return text;
      }
    }
  return {};
}

// Two pictures of one view pixel by pixel, for a mesh written otherwise
// (element order, orientations, first corners) where no coordinate moved:
// each pixel alike, those on sides and corners that elements share too,
// but where a rounding of the value may change its class.
std::string ComparePixelsExactly(const std::vector<COLORREF>& a, const std::vector<char>& aRounding,
                                 const std::vector<COLORREF>& b, const std::vector<char>& bRounding,
                                 const CTqRectangle& view, long& compared) {
  tqbench::ImageChart chart(view, kImage, kImage);
  for (int r = 0; r < kImage; ++r)
    for (int c = 0; c < kImage; ++c) {
      const size_t at = size_t(r) * kImage + size_t(c);
      if (aRounding[at] || bRounding[at]) continue;
      ++compared;
      if (a[at] == b[at]) continue;
      double x = 0, y = 0;
      chart.GetWorldCoords(c, r, &x, &y);
      char text[200];
      std::snprintf(text, sizeof text, "pixel (%d, %d) at (%.9g, %.9g) is %06lx, the original's %06lx", c, r,
                    x, y, static_cast<unsigned long>(b[at]), static_cast<unsigned long>(a[at]));
      return text;
    }
  return {};
}

// The drawn segments of both, per level: each transformed segment's middle,
// taken back, on an original segment.
std::string CompareSegments(const std::vector<SSegment>& a, const std::vector<SSegment>& b,
                            const SAffine& back, const STolerance& tol) {
  auto length = [&tol](const std::vector<SSegment>& s) {
    double sum = 0;
    for (const SSegment& g : s) sum += std::hypot((g.x1 - g.x0) / tol.x, (g.y1 - g.y0) / tol.y);
    return sum;
  };
  std::vector<SSegment> taken;
  for (const SSegment& g : b) {
    const CTqPoint p = back.Apply(g.x0, g.y0), q = back.Apply(g.x1, g.y1);
    taken.push_back({p.x, p.y, q.x, q.y});
  }
  const double la = length(a), lb = length(taken);
  char text[200];
  if (std::fabs(la - lb) > 1e-3 * std::max(la, lb) + 4 * double(a.size() + b.size())) {
    std::snprintf(text, sizeof text,
                  "%zu segments of length %.9g where the original draws %zu of %.9g (in tolerances)",
                  b.size(), lb, a.size(), la);
    return text;
  }
  for (const SSegment& g : taken) {
    // Pieces a few tolerances long (a line hugging a flat at the level) come and go with rounding.
    if (std::hypot((g.x1 - g.x0) / tol.x, (g.y1 - g.y0) / tol.y) < 10) continue;
    const double mx = (g.x0 + g.x1) / 2, my = (g.y0 + g.y1) / 2;
    bool on = false;
    for (size_t i = 0; i < a.size() && !on; ++i) {
      const double ax = a[i].x0 / tol.x, ay = a[i].y0 / tol.y, dx = (a[i].x1 - a[i].x0) / tol.x,
                   dy = (a[i].y1 - a[i].y0) / tol.y, vx = mx / tol.x, vy = my / tol.y;
      const double len2 = dx * dx + dy * dy;
      const double s = len2 > 0 ? std::clamp(((vx - ax) * dx + (vy - ay) * dy) / len2, 0.0, 1.0) : 0;
      on = std::hypot(ax + s * dx - vx, ay + s * dy - vy) <= 4;
    }
    if (!on) {
      std::snprintf(
          text, sizeof text,
          "the segment from (%.9g, %.9g) to (%.9g, %.9g) (taken back) lies on none of the original's", g.x0,
          g.y0, g.x1, g.y1);
      return text;
    }
  }
  return {};
}

}  // namespace tqmeta
