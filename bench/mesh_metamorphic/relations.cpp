#include "bench/mesh_metamorphic/relations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace tqmeta {
namespace {

// Within tolerance of each other, in the original's frame.
bool Near(const CTqPoint& p, const CTqPoint& q, const STolerance& tol) {
  return std::fabs(p.x - q.x) <= tol.x && std::fabs(p.y - q.y) <= tol.y;
}

// The line's vertices in one order whichever way it runs: an open line from
// the end that comes first (by x, or by y where the ends' x lie within
// tolerance), a closed line anticlockwise from its least vertex, so that
// simplifying it meets them in the same order.
std::vector<CTqPoint> InOneOrder(const SLine& line, const STolerance& tol) {
  std::vector<CTqPoint> p = line.points;
  if (p.size() < 2) return p;
  auto before = [](const CTqPoint& a, const CTqPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
  if (!line.closed) {
    const CTqPoint &a = p.front(), &b = p.back();
    const bool reversed = std::fabs(a.x - b.x) > tol.x   ? b.x < a.x
                          : std::fabs(a.y - b.y) > tol.y ? b.y < a.y
                                                         : before(b, a);
    if (reversed) std::reverse(p.begin(), p.end());
    return p;
  }
  std::rotate(p.begin(), std::min_element(p.begin(), p.end(), before), p.end());
  double twiceArea = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const CTqPoint &a = p[i], &b = p[(i + 1) % p.size()];
    twiceArea += (a.x - p[0].x) * (b.y - p[0].y) - (b.x - p[0].x) * (a.y - p[0].y);
  }
  if (twiceArea < 0) std::reverse(p.begin() + 1, p.end());
  return p;
}

// The line without repeated vertices and without those on the straight piece
// between their neighbours (within tolerance), met in one order whichever
// way the line runs. Which of the vertices along a nearly straight run go
// still depends on rounding: two lines whose simplified vertices differ so
// are the same line where each one's vertices lie on the other (Covered).
std::vector<CTqPoint> Simplified(const SLine& line, const STolerance& tol) {
  std::vector<CTqPoint> out;
  for (const CTqPoint& p : InOneOrder(line, tol))
    if (out.empty() || !Near(out.back(), p, tol)) out.push_back(p);
  if (line.closed && out.size() > 1 && Near(out.front(), out.back(), tol)) out.pop_back();
  auto onPiece = [&tol](const CTqPoint& a, const CTqPoint& v, const CTqPoint& b) {
    // Distance of v from the piece a-b, in tolerances.
    const double ax = a.x / tol.x, ay = a.y / tol.y, vx = v.x / tol.x, vy = v.y / tol.y, bx = b.x / tol.x,
                 by = b.y / tol.y;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    double s = len2 > 0 ? ((vx - ax) * dx + (vy - ay) * dy) / len2 : 0;
    if (s < 0 || s > 1) return false;
    return std::hypot(ax + s * dx - vx, ay + s * dy - vy) <= 1;
  };
  for (bool removed = true; removed && out.size() > 2;) {
    removed = false;
    const size_t n = out.size();
    for (size_t i = line.closed ? 0 : 1; i < (line.closed ? n : n - 1); ++i) {
      if (onPiece(out[(i + n - 1) % n], out[i], out[(i + 1) % n])) {
        out.erase(out.begin() + long(i));
        removed = true;
        break;
      }
    }
  }
  return out;
}

bool SameLine(const std::vector<CTqPoint>& a, const std::vector<CTqPoint>& b, bool closed,
              const STolerance& tol) {
  if (a.size() != b.size()) return false;
  const size_t n = a.size();
  if (n == 0) return true;
  for (size_t start = 0; start < n; ++start) {
    if (!closed && start != 0 && start != n - 1) continue;
    if (!Near(a[0], b[start], tol)) continue;
    for (int dir : {1, -1}) {
      bool same = true;
      for (size_t i = 0; i < n && same; ++i) {
        const size_t j = closed ? (start + n + size_t(dir) * i) % n : (dir > 0 ? start + i : start - i);
        if (!closed && j >= n) same = false;
        same = same && Near(a[i], b[j], tol);
      }
      if (same) return true;
    }
  }
  return false;
}

// Whether every vertex of a lies on the line b (within two tolerances).
bool Covered(const std::vector<CTqPoint>& a, const std::vector<CTqPoint>& b, bool closed,
             const STolerance& tol) {
  if (b.empty()) return a.empty();
  for (const CTqPoint& v : a) {
    bool on = false;
    const size_t pieces = closed ? b.size() : b.size() - 1;
    for (size_t i = 0; i < std::max<size_t>(pieces, 1) && !on; ++i) {
      const CTqPoint &p = b[i], &q = b[(i + 1) % b.size()];
      const double px = p.x / tol.x, py = p.y / tol.y, dx = q.x / tol.x - px, dy = q.y / tol.y - py;
      const double vx = v.x / tol.x, vy = v.y / tol.y, len2 = dx * dx + dy * dy;
      const double s = len2 > 0 ? std::clamp(((vx - px) * dx + (vy - py) * dy) / len2, 0.0, 1.0) : 0;
      on = std::hypot(px + s * dx - vx, py + s * dy - vy) <= 2;
    }
    if (!on) return false;
  }
  return true;
}

std::string Describe(const SLine& line) {
  char text[160];
  const CTqPoint& p = line.points.empty() ? CTqPoint() : line.points.front();
  std::snprintf(text, sizeof text, "%s line of %zu vertices from (%.9g, %.9g)",
                line.closed ? "closed" : "open", line.points.size(), p.x, p.y);
  return text;
}

// What differs between the original's lines of one level and the
// transformed mesh's taken back; empty where nothing does.
std::string CompareLevel(const std::vector<SLine>& allOriginal, const std::vector<SLine>& allGiven,
                         const STolerance& tol, bool extraLines) {
  // A line lying wholly within the tolerance of one point (a ring round a
  // node a rounding off the level) is below what the relation tells apart,
  // and whether a road keeps it at all follows the positions' rounding: it
  // counts on neither side. Told by its box, which neither the line's start
  // nor its direction changes.
  auto seen = [&tol](const SLine& l) {
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
    for (const CTqPoint& p : l.points)
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    return !(x1 - x0 <= 2 * tol.x && y1 - y0 <= 2 * tol.y);
  };
  std::vector<SLine> original, given, back;
  std::copy_if(allOriginal.begin(), allOriginal.end(), std::back_inserter(original), seen);
  std::copy_if(allGiven.begin(), allGiven.end(), std::back_inserter(given), seen);
  if (!extraLines) {
    back = given;
  } else {
    // Lines of no length, and lines lying wholly on another that stays, not counted.
    std::vector<std::vector<CTqPoint>> simple;
    for (const SLine& l : given) simple.push_back(Simplified(l, tol));
    std::vector<bool> dropped(given.size(), false);
    for (size_t i = 0; i < given.size(); ++i) {
      if (simple[i].size() <= 1) {
        dropped[i] = true;
        continue;
      }
      for (size_t j = 0; j < given.size() && !dropped[i]; ++j)
        if (j != i && !dropped[j] && simple[j].size() > 1 &&
            Covered(simple[i], simple[j], given[j].closed, tol))
          dropped[i] = true;
    }
    for (size_t i = 0; i < given.size(); ++i)
      if (!dropped[i]) back.push_back(given[i]);
  }
  auto closedCount = [](const std::vector<SLine>& lines) {
    return std::count_if(lines.begin(), lines.end(), [](const SLine& l) { return l.closed; });
  };
  char text[200];
  if (original.size() != back.size() || closedCount(original) != closedCount(back)) {
    std::snprintf(text, sizeof text, "%zu lines (%ld closed) where the original has %zu (%ld closed)",
                  back.size(), long(closedCount(back)), original.size(), long(closedCount(original)));
    return text;
  }
  std::vector<std::vector<CTqPoint>> simple;
  for (const SLine& l : original) simple.push_back(Simplified(l, tol));
  std::vector<bool> used(original.size(), false);
  for (const SLine& l : back) {
    const std::vector<CTqPoint> s = Simplified(l, tol);
    bool found = false;
    for (size_t i = 0; i < original.size() && !found; ++i)
      if (!used[i] && original[i].closed == l.closed &&
          (SameLine(s, simple[i], l.closed, tol) ||
           (Covered(s, simple[i], l.closed, tol) && Covered(simple[i], s, l.closed, tol))))
        used[i] = found = true;
    if (!found) return "no twin in the original for the " + Describe(l) + " (taken back)";
  }
  return {};
}

// Whether an open line's end lies at a vertex of another line, or of its
// own but its neighbour, as the chaining by position tells places apart:
// equal within 1e-12 of the coordinates (CTqPoint's equality). More than
// two ends met there, and which it joined followed the segments' order (a
// level crossing the sides round a node within some 1e-6 m at map
// coordinates): the roads that name the sides tell them apart.
bool EndsMeetAtOnePlace(const std::vector<SLine>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<CTqPoint>& p = lines[i].points;
    if (lines[i].closed || p.size() < 2) continue;
    for (const size_t end : {size_t(0), p.size() - 1})
      for (size_t j = 0; j < lines.size(); ++j)
        for (size_t v = 0; v < lines[j].points.size(); ++v) {
          const size_t apart = j == i ? std::max(end, v) - std::min(end, v) : 2;
          if (apart >= 2 && lines[j].points[v] == p[end]) return true;
        }
  }
  return false;
}

}  // namespace

SRun Contour(SMesh m) {
  SRun run;
  tqroads::RunMesh(
      m, {},
      [&run](CTqFvolGridData& fvol) {
        CTqArray1D<CTqTriNode>* nodes = fvol.GetNodes(nullptr, nullptr);
        CTqArray1D<CTqVertexElement*>* elements = fvol.GetElements();
        for (int64_t i = 0; nodes && i < nodes->size; ++i) run.nodeValues.push_back(nodes->data[i].z);
        for (int64_t i = 0; elements && i < elements->size; ++i)
          run.centres.push_back(*elements->data[i]->GetMassCenter());
      },
      [&run](const std::string& road, CTqIsolineOverlay& iso) { run.roads[road] = tqroads::Lines(iso); });
  return run;
}

// The values relation: node values and cells as the nodes and cells copied hold them.
void CompareValues(const SRun& a, const SRun& b, const STransformed& t, double range,
                   std::vector<SFailure>& out) {
  const double tol = 1e-5 * range;
  char text[240];
  auto same = [tol](double p, double q) {
    return DryValue(p) == DryValue(q) && (DryValue(p) || std::fabs(p - q) <= tol);
  };
  if (!t.valuesOnly && !(t.repeatedCorner && t.mesh.cells) && !(t.cellsDiffer && t.mesh.cells))
    for (size_t i = 0; i < b.nodeValues.size() && i < t.nodeOf.size(); ++i) {
      if (t.nodeOf[i] < 0) continue;
      const double p = a.nodeValues[size_t(t.nodeOf[i])], q = b.nodeValues[i];
      if (!same(p, q)) {
        std::snprintf(text, sizeof text,
                      "node %zu (the original's %d) holds %.9g where the original holds %.9g", i + 1,
                      t.nodeOf[i] + 1, q, p);
        out.push_back({"mesh", "values", text});
        break;
      }
    }
  if (t.repeatedCorner || t.cellsDiffer) return;
  for (size_t e = 0; e < b.centres.size() && e < t.elementOf.size(); ++e) {
    if (t.elementOf[e] < 0) continue;
    const double p = a.centres[size_t(t.elementOf[e])].z, q = b.centres[e].z;
    if (!same(p, q)) {
      std::snprintf(text, sizeof text,
                    "cell %zu (the original's %d) holds %.9g where the original holds %.9g", e + 1,
                    t.elementOf[e] + 1, q, p);
      out.push_back({"mesh", "values", text});
      break;
    }
  }
}

// blurred: the chaining by position cannot tell apart the ends the lines
// have (a flat field at a level, whose lines hug the flat at a hair's
// breadth: which ends it joins changes with the rounding of the coordinates).
void CompareRoads(const SRun& a, const SRun& b, const STransformed& t, const STolerance& tol, bool blurred,
                  std::vector<SFailure>& out) {
  // Node values, which every road takes, derived from the cells.
  if (t.valuesOnly) return;
  const SAffine back = t.affine.Inverse();
  for (const auto& [road, levels] : a.roads) {
    const bool cellMode = road.rfind("fvcell", 0) == 0;
    if ((t.repeatedCorner || t.cellsDiffer) && (cellMode || t.mesh.cells)) continue;
    const bool byPosition = road.size() > 4 && road.compare(road.size() - 4, 4, "-pos") == 0;
    if ((blurred || t.positionsApart) && byPosition) continue;
    const auto& other = b.roads.at(road);
    for (size_t k = 0; k < levels.size(); ++k) {
      if (byPosition && (EndsMeetAtOnePlace(levels[k]) || EndsMeetAtOnePlace(other[k]))) continue;
      std::vector<SLine> taken = other[k];
      for (SLine& l : taken)
        for (CTqPoint& p : l.points) p = back.Apply(p.x, p.y);
      const std::string what = CompareLevel(levels[k], taken, tol, t.extraLines);
      if (!what.empty()) {
        out.push_back({road, "lines", "level " + std::to_string(k) + ": " + what});
        break;
      }
    }
  }
}

}  // namespace tqmeta
