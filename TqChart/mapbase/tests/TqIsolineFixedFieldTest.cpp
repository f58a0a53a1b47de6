// The polylines of a fixed noisy field, pinned down to the last bit: the
// number of lines per level, their order, closed flags and every vertex.
// The digests were taken from the straightforward chaining (one heap object
// per segment and vertex, every cell scanned in full); any change to the
// collection or chaining machinery must leave them as they are. The tangle's
// were taken again when the search stopped turning a line back along the
// segment it came by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "TqChart/mapbase/tests/TqIsolineTestOverlay.h"

namespace {

using isoline_test::OnChart;

constexpr int kCells = 48;  // lattice of (kCells + 1)^2 nodes on [0, 1]^2

// Uniform noise in [0, 1) from a fixed linear congruential sequence, so the
// field is the same on every platform.
std::vector<double> Noise() {
  std::vector<double> v(size_t(kCells + 1) * (kCells + 1));
  uint64_t state = 88172645463325252ull;
  for (double& x : v) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    x = double(state >> 11) / 9007199254740992.0;
  }
  return v;
}

// Segments between random points of a 5 x 5 lattice on [0, 1]^2: many meet
// at one point, so the chaining depends on the order in which each cell of the
// search grid offers its segments.
std::vector<isoline_test::Segment> Tangle() {
  std::vector<isoline_test::Segment> segments;
  uint64_t state = 1234567;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return double(int(state >> 33) % 5) / 4;
  };
  for (int i = 0; i < 300; ++i) {
    const int level = int(state >> 40) % 2;
    const double x1 = next(), y1 = next(), x2 = next(), y2 = next();
    segments.push_back({level, x1, y1, x2, y2});
  }
  return segments;
}

// Long smooth lines that pass through few of the square's parts (on a lattice
// of 200 x 200 cells).
double Smooth(double x, double y) { return 0.5 + 0.4 * std::sin(3 * x) * std::cos(2 * y) + 0.1 * x; }

double NoiseAt(const std::vector<double>& v, double x, double y) {
  const int j = int(x * kCells + 0.5), k = int(y * kCells + 0.5);
  return v[size_t(k) * (kCells + 1) + size_t(j)];
}

struct Digest {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  size_t lines = 0, closed = 0, vertices = 0;
  // Lines of one vertex, closed on two, or with a vertex equal to the one before.
  size_t degenerate = 0;

  void Add(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  }
  void Add(double d) { Add(&d, sizeof d); }
  void Add(int i) { Add(&i, sizeof i); }
};

Digest Polylines(OnChart& s) {
  Digest d;
  const int levels = s.overlay.GetIsoLevelCount();
  d.Add(levels);
  for (int k = 0; k < levels; ++k) {
    const int count = s.overlay.GetPolylineCount(k);
    d.Add(count);
    for (int i = 0; i < count; ++i) {
      CTqIsolineOverlay::CIsoPolyLine* line = s.overlay.GetPolyline(k, i);
      const bool closed = s.overlay.IsPolylineClosed(line);
      d.Add(int(closed));
      d.Add(s.overlay.GetPolylineIsoLevel(line));
      const std::vector<CTqPoint> points = s.Vertices(k, i);
      d.Add(int(points.size()));
      for (const CTqPoint& p : points) {
        d.Add(p.x);
        d.Add(p.y);
      }
      ++d.lines;
      d.closed += closed;
      d.vertices += points.size();
      bool repeats = points.size() < 2 || (closed && points.size() < 3);
      for (size_t v = 1; v < points.size(); ++v)
        repeats |= points[v].x == points[v - 1].x && points[v].y == points[v - 1].y;
      d.degenerate += repeats;
    }
  }
  return d;
}

// The cases walked on one thread and in parts on several, each without
// naming the cell sides that the ends lie on (0), naming them level by
// level (1), contouring each cell at all levels at once (2) and tracing
// each line through the whole lattice (3; levels on several threads).
class IsolineFixedField : public ::testing::TestWithParam<std::tuple<bool, int>> {};

TEST_P(IsolineFixedField, NoisyFieldGivesTheRecordedPolylines) {
  const std::vector<double> noise = Noise();
  const std::vector<float> levels = {0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f};
  struct Case {
    const char* label;
    bool tangle;  // the hand-made segments instead of the field
    bool smooth;  // a smooth field instead of the noise
    bool rectCells;
    CTqRectangle view;  // part of [0, 1]^2: lines are clipped at its edges
    int searchCells;
    size_t lines, closed, vertices;
    uint64_t hash;
  } cases[] = {
      {"quadrangles, whole field", false, false, false, CTqRectangle(0, 0, 1, 1), 100, 1594, 1349, 12180,
       13396754045509179874ull},
      {"rectangles, whole field", false, false, true, CTqRectangle(0, 0, 1, 1), 100, 1594, 1349, 12180,
       5016919560916875528ull},
      {"quadrangles, clipped view", false, false, false, CTqRectangle(0.13, 0.21, 0.87, 0.74), 100, 609, 488,
       4693, 649315733961015862ull},
      {"rectangles, coarse search grid", false, false, true, CTqRectangle(0, 0, 1, 1), 3, 1594, 1349, 12180,
       5016919560916875528ull},
      {"smooth field", false, true, false, CTqRectangle(0, 0, 1, 1), 100, 5, 0, 1321,
       13175024838957644173ull},
      {"smooth field, rectangles, clipped view", false, true, true, CTqRectangle(0.13, 0.21, 0.87, 0.74), 100,
       3, 0, 464, 10899378832707049409ull},
      {"tangle, one search cell", true, false, false, CTqRectangle(0, 0, 1, 1), 1, 16, 1, 305,
       6504778455775470156ull},
      {"tangle, 3 x 3 search cells", true, false, false, CTqRectangle(0, 0, 1, 1), 3, 17, 1, 306,
       4095582016431969551ull},
      {"tangle, 100 x 100 search cells", true, false, false, CTqRectangle(0, 0, 1, 1), 100, 14, 1, 303,
       2038889262987360188ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OnChart s;
    if (c.smooth)
      s.overlay.SetField(Smooth, 0, 0, 1.0 / 200, 200);
    else if (c.tangle)
      s.overlay.SetSegments(Tangle());
    else
      s.overlay.SetField([&](double x, double y) { return NoiseAt(noise, x, y); }, 0, 0, 1.0 / kCells,
                         kCells);
    s.overlay.SetRectCells(c.rectCells);
    s.overlay.SetWalkInParts(std::get<0>(GetParam()));
    s.overlay.SetEdgeNames(std::get<1>(GetParam()) > 0);
    s.overlay.SetWholeCells(std::get<1>(GetParam()) == 2);
    s.overlay.SetTraced(std::get<1>(GetParam()) == 3);
    s.overlay.SetNumberOfSearchGridCells(c.searchCells, c.searchCells);
    s.overlay.CreateIsolines(c.view, c.tangle ? std::vector<float>{0.0f, 1.0f} : levels);
    s.overlay.ConnectIsolines();
    const Digest d = Polylines(s);
    EXPECT_EQ(d.lines, c.lines);
    EXPECT_EQ(d.closed, c.closed);
    EXPECT_EQ(d.vertices, c.vertices);
    EXPECT_EQ(d.hash, c.hash) << std::hex << d.hash;
  }
}

// Every road that names the cell sides (level by level, a whole cell at a
// time, traced) gives the same polylines, long lines joined from many pieces
// and ends on the view's edge included; where no two ends of different sides
// fall on one point they are those of the search by position. Nodes at a
// level put the ends of several sides on the node: there the sides decide,
// and the search, which takes them as one point, makes other lines.
TEST(IsolineEdgeNames, DegenerateFieldsGiveOnePolylineSetOnEveryNamedRoad) {
  const std::vector<double> noise = Noise();
  const std::vector<float> levels = {0.25f, 0.5f, 0.75f};
  const double atHalf = 0.5 + 0.5 / 1e7;  // the level 0.5 as the finders move it
  const double atHalfFloat = double(float(atHalf));
  // Noise on a finer lattice: long lines that wander through most of the
  // field near the middle level, joined from many pieces.
  auto fine = [](double x, double y) {
    const double v = std::sin(x * 12.9898e3 + y * 78.233e3) * 43758.5453;
    return v - std::floor(v);
  };
  // A lattice in map coordinates (northings of some millions of metres,
  // cells of 100 m): a node a few steps of a float below a level puts the
  // ends of its sides within a point tolerance of it, and a node at the
  // level (as the finders move it) puts them on it.
  constexpr double kMapX = 500000, kMapY = 6200000, kMapSide = 100;
  const CTqRectangle mapView(kMapX, kMapY, kMapX + kCells * kMapSide, kMapY + kCells * kMapSide);
  const double belowHalf = double(std::nextafter(std::nextafter(float(atHalf), 0.0f), 0.0f));
  auto mapNodes = [&](double onNode) {
    return [&noise, onNode](double x, double y) {
      const long j = std::lround((x - kMapX) / kMapSide), k = std::lround((y - kMapY) / kMapSide);
      return (j * 3 + k) % 7 == 0 ? onNode : NoiseAt(noise, double(j) / kCells, double(k) / kCells);
    };
  };
  struct Case {
    const char* label;
    std::function<double(double, double)> field;
    bool rectCells;
    CTqRectangle view;
    int cells = kCells;
    bool falling = false;  // nodes numbered from (1, 1) down to (0, 0)
    double side = 0;       // else cells of this side from (kMapX, kMapY)
    bool tied = false;     // ends of different sides on one point
  } cases[] = {
      {"nodes just below a level, map coordinates", mapNodes(belowHalf), true, mapView, kCells, false,
       kMapSide},
      {"nodes at a level, map coordinates", mapNodes(atHalfFloat), true, mapView, kCells, false, kMapSide,
       true},
      {"noise on 400 x 400 cells", fine, false, CTqRectangle(0, 0, 1, 1), 400},
      {"noise on 400 x 400 rectangles, clipped view", fine, true, CTqRectangle(0.1, 0.2, 0.7, 0.9), 400},
      {"noise on 400 x 400 cells, falling axes", fine, false, CTqRectangle(0, 0, 1, 1), 400, true},
      {"nodes at a level, quadrangles",
       [&](double x, double y) {
         const int j = int(x * kCells + 0.5), k = int(y * kCells + 0.5);
         return (j + k) % 3 == 0 ? atHalf : NoiseAt(noise, x, y);
       },
       false, CTqRectangle(0, 0, 1, 1), kCells, false, 0, true},
      {"nodes at a level, rectangles",
       [&](double x, double y) {
         const int j = int(x * kCells + 0.5), k = int(y * kCells + 0.5);
         return (j * k) % 4 == 1 ? atHalfFloat : NoiseAt(noise, x, y);
       },
       true, CTqRectangle(0, 0, 1, 1), kCells, false, 0, true},
      {"a plateau at a level",
       [&](double x, double y) { return x > 0.3 && x < 0.6 ? atHalf : NoiseAt(noise, x, y); }, false,
       CTqRectangle(0, 0, 1, 1)},
      {"view edges on lattice lines", [&](double x, double y) { return NoiseAt(noise, x, y); }, false,
       CTqRectangle(0.25, 0.125, 0.75, 0.875)},
      {"view edges through crossings", [&](double x, double y) { return x + y / 8; }, false,
       CTqRectangle(0.5 + 0.5e-7, 0, 1, 0.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Unnamed, named level by level, named a whole cell at a time, traced.
    Digest digests[4];
    for (int named = 0; named < 4; ++named) {
      OnChart s;
      const double origin = c.falling ? 1 : 0;
      if (c.side > 0)
        s.overlay.SetField(c.field, kMapX, kMapY, c.side, c.cells);
      else
        s.overlay.SetField(c.field, origin, origin, (c.falling ? -1.0 : 1.0) / c.cells, c.cells);
      s.overlay.SetRectCells(c.rectCells);
      s.overlay.SetEdgeNames(named > 0);
      s.overlay.SetWholeCells(named == 2);
      s.overlay.SetTraced(named == 3);
      s.overlay.CreateIsolines(c.view, levels);
      s.overlay.ConnectIsolines();
      digests[named] = Polylines(s);
    }
    EXPECT_GT(digests[0].lines, 0u);
    const int reference = c.tied ? 1 : 0;
    for (int named = 1; named < 4; ++named) {
      EXPECT_EQ(digests[named].lines, digests[reference].lines);
      EXPECT_EQ(digests[named].vertices, digests[reference].vertices);
      EXPECT_EQ(digests[named].hash, digests[reference].hash);
    }
    // The tied fields do meet points where the sides decide otherwise.
    if (c.tied) {
      EXPECT_NE(digests[1].hash, digests[0].hash);
    }
    for (int named = 1; named < 4; ++named) EXPECT_EQ(digests[named].degenerate, 0u) << named;
  }
}

// A lattice laid on the map turned (a turned grid: its cells the quadrangles
// of its mapped nodes) and traced in its node numbers, each vertex mapped,
// gives the lines of the cell walk that cuts each quadrangle on the map: the
// same lines per level in the same order, closed flags and vertex counts,
// each vertex within rounding of the walk's (with float values, a step of a
// float along its side where the walk takes the side from its other end).
// At every turn (each side walked
// from either end by the walk, sides near vertical or horizontal), at the
// origin, at (1000, 1000) and in UTM coordinates, with float and double
// values, nodes at a level, a view that cuts the lines and nodes without a
// value.
TEST(IsolineTurnedLattice, TracedInNodeNumbersGivesTheCellWalksLines) {
  const std::vector<double> noise = Noise();
  const std::vector<float> levels = {0.25f, 0.5f, 0.75f};
  const double atHalf = 0.5 + 0.5 / 1e7;  // the level 0.5 as the finders move it
  struct Field {
    const char* label;
    std::function<double(double, double)> at;  // on [0, 1]^2
    bool quadranglesOnly = false;
  } fields[] = {
      {"noise", [&](double x, double y) { return NoiseAt(noise, x, y); }},
      {"nodes at a level",
       [&](double x, double y) {
         const int j = int(x * kCells + 0.5), k = int(y * kCells + 0.5);
         return (j + k) % 3 == 0 ? double(float(atHalf)) : NoiseAt(noise, x, y);
       }},
      {"nodes without a value",
       [&](double x, double y) {
         const int j = int(x * kCells + 0.5), k = int(y * kCells + 0.5);
         return (j * 7 + k * 3) % 11 == 0 ? std::nan("") : NoiseAt(noise, x, y);
       },
       true},
  };
  struct Place {
    const char* label;
    double x0, y0, side;
  } places[] = {
      {"origin", 0, 0, 1.0 / kCells}, {"(1000, 1000)", 1000, 1000, 1}, {"UTM", 500000, 6200000, 100}};
  using Line = std::pair<bool, std::vector<CTqPoint>>;
  auto lines = [](OnChart& s) {
    std::vector<std::vector<Line>> found(size_t(s.overlay.GetIsoLevelCount()));
    for (size_t k = 0; k < found.size(); ++k)
      for (int i = 0; i < s.overlay.GetPolylineCount(int(k)); ++i)
        found[k].push_back(
            {s.overlay.IsPolylineClosed(s.overlay.GetPolyline(int(k), i)), s.Vertices(int(k), i)});
    return found;
  };
  for (const Place& place : places) {
    const double size = kCells * place.side;
    // Rounding of coordinates of this size, many times over.
    const double rounding = 1e-12 * (std::fabs(place.x0) + std::fabs(place.y0) + size);
    for (const double turn : {0.0, 30.0, 90.0, 120.0, 210.0, 300.0, -2.07}) {
      // A view around the turned lattice, and one that cuts its lines.
      const double c = std::cos(turn * M_PI / 180), s = std::sin(turn * M_PI / 180);
      const double cx = place.x0 + (c - s) * size / 2, cy = place.y0 + (s + c) * size / 2;
      const CTqRectangle whole(cx - size, cy - size, cx + size, cy + size);
      const CTqRectangle cut(cx - size / 4, cy - size, cx + size / 4, cy + size);
      for (const Field& field : fields) {
        for (const bool rectCells : {false, true}) {
          if (rectCells && field.quadranglesOnly) continue;
          const double tolerance = rounding + (rectCells ? 4 * 0x1p-24 * place.side : 0.0);
          for (const CTqRectangle* view : {&whole, &cut}) {
            SCOPED_TRACE(testing::Message()
                         << place.label << ", turned " << turn << ", " << field.label
                         << (rectCells ? ", float" : ", double") << (view == &cut ? ", cut" : ""));
            std::vector<std::vector<Line>> found[2];
            for (int traced = 0; traced < 2; ++traced) {
              OnChart s;
              // The field read at the node's own place on [0, 1]^2.
              const auto f = field.at;
              const Place at = place;
              s.overlay.SetField(
                  [=](double x, double y) { return f((x - at.x0) / size, (y - at.y0) / size); }, place.x0,
                  place.y0, place.side, kCells);
              s.overlay.SetTurn(turn);
              s.overlay.SetRectCells(rectCells);
              s.overlay.SetEdgeNames(true);
              s.overlay.SetWholeCells(true);
              s.overlay.SetTraced(traced == 1);
              s.overlay.CreateIsolines(*view, levels);
              s.overlay.ConnectIsolines();
              found[traced] = lines(s);
            }
            ASSERT_EQ(found[1].size(), found[0].size());
            size_t count = 0;
            double farthest = 0;
            for (size_t k = 0; k < found[0].size(); ++k) {
              ASSERT_EQ(found[1][k].size(), found[0][k].size()) << "level " << k;
              for (size_t i = 0; i < found[0][k].size(); ++i) {
                const Line &walked = found[0][k][i], &traced = found[1][k][i];
                ASSERT_EQ(traced.first, walked.first) << "level " << k << ", line " << i;
                ASSERT_EQ(traced.second.size(), walked.second.size()) << "level " << k << ", line " << i;
                for (size_t v = 0; v < walked.second.size(); ++v)
                  farthest = std::max({farthest, std::fabs(traced.second[v].x - walked.second[v].x),
                                       std::fabs(traced.second[v].y - walked.second[v].y)});
                ++count;
              }
            }
            EXPECT_GT(count, 0u);
            EXPECT_LE(farthest, tolerance);
          }
        }
      }
    }
  }
}

// A whole cell looks only at the levels within its corner values. That
// choice must not lose a level, whatever the levels and values: levels out
// of order and more of them than fit one word, nodes without a value (NaN;
// quadrangles only, as rectangle cells with one are dropped before), nodes
// exactly at a level. Where a line runs into a node without a value, no
// segment is made up.
TEST(IsolineWholeCells, LevelsAreChosenAsTheFindersWouldCross) {
  const std::vector<double> noise = Noise();
  const double nan = std::nan("");
  // 97 levels in [0, 1), out of order, one of them repeated.
  std::vector<float> many;
  for (int i = 0; i < 96; ++i) many.push_back(float((i * 37 % 96) / 96.0));
  many.push_back(many[5]);
  const std::vector<float> few = {0.75f, 0.25f, 0.5f};
  struct Case {
    const char* label;
    std::function<double(double, double)> field;
    const std::vector<float>& levels;
    bool quadranglesOnly = false;
  } cases[] = {
      {"97 levels out of order", [&](double x, double y) { return NoiseAt(noise, x, y); }, many},
      {"nodes without a value",
       [&](double x, double y) {
         const int j = int(x * kCells + 0.5), k = int(y * kCells + 0.5);
         return (j * 7 + k * 3) % 11 == 0 ? nan : NoiseAt(noise, x, y);
       },
       few, true},
      {"nodes at a level, many levels",
       [&](double x, double y) {
         const int j = int(x * kCells + 0.5), k = int(y * kCells + 0.5);
         return (j + 2 * k) % 5 == 0 ? double(many[(j + k) % 97]) : NoiseAt(noise, x, y);
       },
       many},
  };
  for (const Case& c : cases) {
    for (const bool rectCells : {false, true}) {
      if (rectCells && c.quadranglesOnly) continue;
      SCOPED_TRACE(std::string(c.label) + (rectCells ? ", rectangles" : ", quadrangles"));
      // Level by level, whole cells, traced.
      Digest digests[3];
      for (int whole = 0; whole < 3; ++whole) {
        OnChart s;
        s.overlay.SetField(c.field, 0, 0, 1.0 / kCells, kCells);
        s.overlay.SetRectCells(rectCells);
        s.overlay.SetEdgeNames(true);
        s.overlay.SetWholeCells(whole == 1);
        s.overlay.SetTraced(whole == 2);
        s.overlay.CreateIsolines(CTqRectangle(0, 0, 1, 1), c.levels);
        s.overlay.ConnectIsolines();
        digests[whole] = Polylines(s);
      }
      EXPECT_GT(digests[0].lines, 0u);
      for (int whole = 1; whole < 3; ++whole) {
        EXPECT_EQ(digests[whole].lines, digests[0].lines);
        EXPECT_EQ(digests[whole].vertices, digests[0].vertices);
        EXPECT_EQ(digests[whole].hash, digests[0].hash);
      }
    }
  }
}

// Working memory kept from one contouring for the next must not leak into
// the result: the same grid contoured again, on one thread and in parts, by
// name and by position, gives the polylines of the first time, also right
// after a smaller and a larger grid.
TEST(IsolineRepeat, ContouringAgainGivesTheSamePolylines) {
  const std::vector<float> levels = {0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f};
  auto noise = [](double x, double y) {
    const double v = std::sin(x * 12.9898e3 + y * 78.233e3) * 43758.5453;
    return v - std::floor(v);
  };
  struct Case {
    const char* label;
    bool inParts, names;
    bool traced = false;
  } cases[] = {{"one thread, by position", false, false},
               {"in parts, by position", true, false},
               {"one thread, named", false, true},
               {"in parts, named, whole cells", true, true},
               {"one thread, traced", false, true, true},
               {"levels on threads, traced", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OnChart s;
    s.overlay.SetWalkInParts(c.inParts);
    s.overlay.SetEdgeNames(c.names);
    s.overlay.SetWholeCells(c.names && c.inParts);
    s.overlay.SetTraced(c.traced);
    auto contour = [&](int cells) {
      s.overlay.SetField(noise, 0, 0, 1.0 / cells, cells);
      s.overlay.CreateIsolines(CTqRectangle(0, 0, 1, 1), levels);
      s.overlay.ConnectIsolines();
      return Polylines(s);
    };
    const Digest first = contour(120);
    for (int before : {120, 30, 300}) {
      SCOPED_TRACE(before);
      contour(before);
      const Digest again = contour(120);
      EXPECT_EQ(again.lines, first.lines);
      EXPECT_EQ(again.vertices, first.vertices);
      EXPECT_EQ(again.hash, first.hash);
    }
  }
}

// A chart draws its isolines again with the same overlay. The earlier
// polylines stay readable until ConnectIsolines, which then makes the new
// ones in the memory the earlier give back: the new lines take no kept
// block before ConnectIsolines nor any besides the earlier ones' (a second
// result beside the first costs fresh pages on every second drawing). A copy
// made in between gives the new lines too.
TEST(IsolineRepeat, DrawingAgainTakesTheMemoryOfTheEarlierLines) {
  const std::vector<float> levels = {0.4f, 0.6f};
  auto noise = [](double x, double y) {
    const double v = std::sin(x * 12.9898e3 + y * 78.233e3) * 43758.5453;
    return v - std::floor(v);
  };
  auto contour = [&](OnChart& s) {
    s.overlay.SetTraced(true);
    s.overlay.SetField(noise, 0, 0, 1.0 / 400, 400);
    s.overlay.CreateIsolines(CTqRectangle(0, 0, 1, 1), levels);
  };
  OnChart s;
  contour(s);
  s.overlay.ConnectIsolines();
  const Digest first = Polylines(s);
  ASSERT_GT(first.vertices, 200000u);  // several huge blocks a level
  {
    // Blocks to spare, which a second result made beside the first would take.
    OnChart other;
    contour(other);
    other.overlay.ConnectIsolines();
  }
  const size_t kept = CTqHugeBlocks::Kept();
  contour(s);
  EXPECT_EQ(CTqHugeBlocks::Kept(), kept);
  const Digest before = Polylines(s);
  EXPECT_EQ(before.hash, first.hash);
  OnChart copy;
  copy.overlay.CTqIsolineOverlay::operator=(s.overlay);
  s.overlay.ConnectIsolines();
  EXPECT_EQ(CTqHugeBlocks::Kept(), kept);
  const Digest again = Polylines(s);
  EXPECT_EQ(again.lines, first.lines);
  EXPECT_EQ(again.hash, first.hash);
  copy.overlay.ConnectIsolines();
  EXPECT_EQ(Polylines(copy).hash, first.hash);
}

INSTANTIATE_TEST_SUITE_P(OneThreadAndParts, IsolineFixedField,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1, 2, 3)));

}  // namespace
