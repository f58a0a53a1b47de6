#include "bench/mesh_metamorphic/painting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "bench/TqBenchImageChart.h"
#include "bench/mesh_metamorphic/pictures.h"

namespace tqmeta {

// Whether the shading paints every sample of its raster that lies in a wet
// element (all corners with a value, and for the finite-volume overlay the
// cell too; on a side too, where no element that is not wet lies), in the
// class of the element's value there (its plane in a triangle, the
// quadrangle's own value, in cell mode the plane of the side triangle of two
// corners and the centre); within rounding of a side or of a class edge in
// any class within one pixel. The raster's samples are placed as the
// shading places them: over the view clipped to the data area, the columns'
// x and the rows' y spread evenly from end to end.
std::string Painted(CTqFemGridOverlay& overlay, CTqFemGridData& data, const CTqRectangle& chartView,
                    const std::vector<COLORREF>& pixels, bool fvol, bool cellMode,
                    std::vector<char>& rounding) {
  rounding.assign(size_t(kImage) * kImage, 0);
  CTqRectangle area;
  data.GetDataArea(&area);
  area.Sort();
  const CTqRectangle v(std::max(chartView.x0, area.x0), std::max(chartView.y0, area.y0),
                       std::min(chartView.x1, area.x1), std::min(chartView.y1, area.y1));
  if (!(v.x0 < v.x1 && v.y0 < v.y1)) return {};
  tqbench::ImageChart chart(chartView, kImage, kImage);
  long px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  chart.GetPixels(v.x0, v.y0, &px0, &py0);
  chart.GetPixels(v.x1, v.y1, &px1, &py1);
  const int W = int(px1 - px0 + 1), H = int(py0 - py1 + 1);
  if (W < 2 || H < 2 || px0 < 0 || py1 < 0 || px1 >= kImage || py0 >= kImage) return {};
  const double dx = v.x1 - v.x0, dy = v.y0 - v.y1;
  auto X = [&](int c) { return c * dx / (W - 1) + v.x0; };
  auto Y = [&](int r) { return r * dy / (H - 1) + v.y1; };
  const double cu = (W - 1) / dx, cw = (H - 1) / dy;  // samples per world unit (cw < 0)
  CTqArray1D<CTqVertexElement*>* elements = data.GetElements();
  if (!elements) return {};
  const double d = data.GetElementDeleteValue();
  double big = 0;
  for (int64_t i = 0; i < elements->size; ++i) {
    CTqVertexElement* e = elements->data[i];
    CTqTriNode** raw = e->GetRawData();
    for (int k = 0; k < e->GetNoVertices(); ++k)
      if (std::isfinite(raw[k]->x) && std::isfinite(raw[k]->y))
        big = std::max({big, std::fabs(raw[k]->x), std::fabs(raw[k]->y)});
  }
  const double eps = 1e-6 + 64 * big * 0x1.0p-52 * std::max(cu, -cw);
  enum : unsigned char { kInside = 1, kExcused = 2, kAny = 8, kShared = 16, kOutline = 32 };
  std::vector<unsigned char> state(size_t(W) * size_t(H), 0);
  std::vector<std::array<COLORREF, 4>> classes(state.size());
  std::vector<unsigned char> classCount(state.size(), 0);
  std::vector<int> elementAt(state.size(), 0);
  // Marks the pixel of sample at as one whose class a rounding may change.
  auto mayRound = [&](size_t at) {
    rounding[size_t(py1 + long(at) / W) * kImage + size_t(px0 + long(at) % W)] = 1;
  };
  // The classes of the value and of values a rounding off it, added to a sample's.
  auto colourOf = [&](double value, size_t at) {
    const double slack = 1e-9 * (std::fabs(value) + 1);
    const COLORREF middle = overlay.GetColor(overlay.GetColorIndex(float(value)));
    for (const double v : {value - slack, value, value + slack}) {
      const COLORREF c = overlay.GetColor(overlay.GetColorIndex(float(v)));
      if (c != middle) mayRound(at);
      const auto end = classes[at].begin() + classCount[at];
      if (std::find(classes[at].begin(), end, c) != end) continue;
      if (classCount[at] == classes[at].size()) {
        state[at] |= kAny;
        return;
      }
      classes[at][classCount[at]++] = c;
    }
  };
  // The sides of wet elements, by their ends' places: how many elements have each.
  using SPlace = std::pair<double, double>;
  std::map<std::pair<SPlace, SPlace>, int> sides;
  auto sideKey = [](const CTqTriNode* a, const CTqTriNode* b) {
    const SPlace p(a->x, a->y), q(b->x, b->y);
    return std::make_pair(std::min(p, q), std::max(p, q));
  };
  std::set<std::vector<const CTqTriNode*>> counted;
  for (int pass = 0; pass < 3; ++pass)
    for (int64_t i = 0; i < elements->size; ++i) {
      CTqVertexElement* e = elements->data[i];
      CTqTriNode** raw = e->GetRawData();
      std::vector<const CTqTriNode*> p;
      bool finite = true, wet = !(fvol && TqIsDeleteValue(e->GetMassCenter()->z, d));
      for (int k = 0; k < e->GetNoVertices(); ++k) {
        const CTqTriNode* q = raw[k];
        finite = finite && std::isfinite(q->x) && std::isfinite(q->y);
        wet = wet && !TqIsDeleteValue(q->z, d);
        if (p.empty() || q->x != p.back()->x || q->y != p.back()->y) p.push_back(q);
      }
      if (p.size() > 1 && p.front()->x == p.back()->x && p.front()->y == p.back()->y) p.pop_back();
      if (!finite || p.size() < 3) continue;
      const size_t n = p.size();
      std::vector<double> u(n), w(n);
      for (size_t k = 0; k < n; ++k) u[k] = (p[k]->x - v.x0) * cu, w[k] = (p[k]->y - v.y1) * cw;
      // The shortest and longest side, in pixels and in the world (a view
      // of other scales along x and y shortens sides differently).
      double twice = 0, shortest = HUGE_VAL, longest = 0, shortestWorld = HUGE_VAL, longestWorld = 0;
      for (size_t k = 0; k < n; ++k) {
        const size_t j = (k + 1) % n;
        twice += u[k] * w[j] - u[j] * w[k];
        const double side = std::hypot(u[j] - u[k], w[j] - w[k]);
        shortest = std::min(shortest, side), longest = std::max(longest, side);
        const double world = std::hypot(p[j]->x - p[k]->x, p[j]->y - p[k]->y);
        shortestWorld = std::min(shortestWorld, world), longestWorld = std::max(longestWorld, world);
      }
      if (std::fabs(twice) < 1e-9) continue;
      const double sign = twice > 0 ? 1 : -1;
      bool convex = true;
      for (size_t k = 0; k < n && convex; ++k) {
        const size_t j = (k + 1) % n, l = (k + 2) % n;
        convex = sign * ((u[j] - u[k]) * (w[l] - w[j]) - (w[j] - w[k]) * (u[l] - u[j])) >
                 -1e-12 * longest * longest;
      }
      // Samples of this element's box, in the raster.
      double u0 = HUGE_VAL, u1 = -HUGE_VAL, w0 = HUGE_VAL, w1 = -HUGE_VAL;
      for (size_t k = 0; k < n; ++k)
        u0 = std::min(u0, u[k]), u1 = std::max(u1, u[k]), w0 = std::min(w0, w[k]), w1 = std::max(w1, w[k]);
      const int c0 = std::max(0, int(std::floor(u0 - 1))), c1 = std::min(W - 1, int(std::ceil(u1 + 1)));
      const int r0 = std::max(0, int(std::floor(w0 - 1))), r1 = std::min(H - 1, int(std::ceil(w1 + 1)));
      // A quadrangle with a side of almost no length (a triangle written
      // with a fourth corner a rounding off its third) is shaded as its
      // triangle, whose plane its own value near that side need not follow.
      const bool known = convex && shortest > 1e-3 * longest && shortestWorld > 1e-3 * longestWorld;
      if (pass == 0) {
        // An element written again shares no side with itself: its sides count once.
        std::vector<const CTqTriNode*> corners = p;
        std::sort(corners.begin(), corners.end());
        if (!counted.insert(corners).second) continue;
        for (size_t k = 0; wet && convex && k < n; ++k) ++sides[sideKey(p[k], p[(k + 1) % n])];
        continue;
      }
      // First the samples of elements that are not wet (or not convex), which may take any colour.
      if ((pass == 2) != (wet && convex)) continue;
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
          double least = HUGE_VAL;
          unsigned char near = 0;
          bool onSide = false;  // within rounding of a side itself, not of its line alone
          for (size_t k = 0; k < n; ++k) {
            const size_t j = (k + 1) % n;
            const double len = std::hypot(u[j] - u[k], w[j] - w[k]);
            const double off = sign * ((u[j] - u[k]) * (r - w[k]) - (w[j] - w[k]) * (c - u[k])) / len;
            least = std::min(least, off);
            if (std::fabs(off) > eps) continue;
            const double along = ((u[j] - u[k]) * (c - u[k]) + (w[j] - w[k]) * (r - w[k])) / len;
            onSide = onSide || (along >= -eps && along <= len + eps);
            if (sides[sideKey(p[k], p[j])] >= 2) {
              near |= kShared;
              continue;
            }
            // An axis-parallel side of the outline: whether the sample lies on it or inside, exactly.
            const double x = X(c), y = Y(r);
            const CTqTriNode &a = *p[k], &b = *p[j];
            const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            const bool exact = a.x == b.x || a.y == b.y;
            // sign: the corners' turn in the raster, whose rows run down: the opposite of the world's.
            near |= exact && -sign * cross >= 0 ? kShared : kOutline;
          }
          // Outside, within rounding of the lines of two sides but of neither
          // side: past a sharp corner (beyond the tip of a sliver, a
          // stretch of 1:100,000 turned, the lines of its sides pass within
          // a millionth of a pixel of samples some 1e-4 pixels off it).
          if (least < -eps || (least < 0 && !onSide)) continue;
          const size_t at = size_t(r) * size_t(W) + size_t(c);
          if (pass == 1) {  // not wet, or not convex: its samples may take any colour
            state[at] |= kExcused;
            continue;
          }
          // Inside, or within rounding of a side two wet elements share
          // (not of the outline, which rounding may leave a sample outside).
          state[at] |= near;
          if (least > eps) state[at] |= kInside;
          if (!elementAt[at]) elementAt[at] = int(i + 1);
          if (!known) {
            state[at] |= kAny;
            mayRound(at);
            continue;
          }
          const double x = X(c), y = Y(r);
          auto plane = [&](const CTqTriNode& a, const CTqTriNode& b, const CTqTriNode& q) {
            const double det = (b.x - a.x) * (q.y - a.y) - (q.x - a.x) * (b.y - a.y);
            const double s = ((x - a.x) * (q.y - a.y) - (q.x - a.x) * (y - a.y)) / det;
            const double t = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
            return a.z + s * (b.z - a.z) + t * (q.z - a.z);
          };
          double value = 0;
          if (cellMode) {
            // The side triangle (corners k, k+1 and the centre) the sample lies in.
            const CTqTriNode& m = *e->GetMassCenter();
            const double mu = (m.x - v.x0) * cu, mw = (m.y - v.y1) * cw;
            size_t side = 0;
            double best = -HUGE_VAL;
            for (size_t k = 0; k < n; ++k) {
              const size_t j = (k + 1) % n;
              const double a1 = sign * ((mu - u[j]) * (r - w[j]) - (mw - w[j]) * (c - u[j]));
              const double a2 = sign * ((u[k] - mu) * (r - mw) - (w[k] - mw) * (c - mu));
              const double fit = std::min(a1, a2);
              if (fit > best) best = fit, side = k;
            }
            value = plane(*p[side], *p[(side + 1) % n], m);
          } else if (n == 3) {
            value = plane(*p[0], *p[1], *p[2]);
          } else {
            value = e->GetValue(x, y);
          }
          colourOf(value, at);
        }
    }
  long unpainted = 0, wrong = 0;
  std::string first;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const size_t at = size_t(r) * size_t(W) + size_t(c);
      const bool loose = !(state[at] & kInside);
      if ((loose && (!(state[at] & kShared) || (state[at] & kOutline))) || (state[at] & kExcused)) continue;
      const COLORREF got = pixels[size_t(py1 + r) * kImage + size_t(px0 + c)];
      const bool blank = got == RGB(200, 200, 200) || got == RGB(255, 255, 0);
      bool ok = !blank;
      if (ok && !(state[at] & kAny)) {
        const auto& want = classes[at];
        ok = std::find(want.begin(), want.begin() + classCount[at], got) != want.begin() + classCount[at];
        for (int dr = -1; dr <= 1 && !ok && loose; ++dr)
          for (int dc = -1; dc <= 1 && !ok; ++dc) {
            const long pr = py1 + r + dr, pc = px0 + c + dc;
            if (pr >= 0 && pc >= 0 && pr < kImage && pc < kImage)
              ok = pixels[size_t(pr) * kImage + size_t(pc)] == got;
            if (dr == 0 && dc == 0) ok = false;
          }
      }
      if (ok) continue;
      (blank ? unpainted : wrong)++;
      if (first.empty()) {
        char text[240];
        std::snprintf(text, sizeof text, "the sample at (%.9g, %.9g) in wet element %d%s is %s", X(c), Y(r),
                      elementAt[at], loose ? " (on a side)" : "", blank ? "unpainted" : "in another class");
        first = text;
      }
    }
  if (first.empty()) return {};
  return first + " (" + std::to_string(unpainted) + " samples unpainted, " + std::to_string(wrong) +
         " in another class)";
}

}  // namespace tqmeta
