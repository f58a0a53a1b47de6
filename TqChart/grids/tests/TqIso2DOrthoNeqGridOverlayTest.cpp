#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"
#include "TqChart/grids/TqIso2DOrthoNeqGridOverlay.h"

namespace {

// Uneven edges 0, 1, 3, 4, 7, 8, 10 along x and 0, 2, 5, 6 along y; each cell
// holds a + b x + c y of its centre, so the resampled field is that plane
// wherever four centres surround a sample.
template <class Grid>
void MakePlane(Grid& grid, double a, double b, double c) {
  std::vector<double> x = {0, 1, 3, 4, 7, 8, 10}, y = {0, 2, 5, 6};
  const int nj = int(x.size()) - 1, nk = int(y.size()) - 1;
  std::vector<float> v;
  for (int k = 0; k < nk; ++k)
    for (int j = 0; j < nj; ++j)
      v.push_back(float(a + b * (x[j] + x[j + 1]) / 2 + c * (y[k] + y[k + 1]) / 2));
  grid.CreateGridAndGeometry(nj, nk, 1000, x.data(), y.data(), v.data());
}

// The chart the overlays clip their segments with.
struct SChart : CTqChart {
  SChart() { setenv("TQCHART_NO_REGISTRY", "1", 1); }
};

struct SLine {
  double level;
  bool closed;
  std::vector<CTqPoint> points;
};

std::vector<SLine> Lines(CTqIsolineOverlay& iso) {
  std::vector<SLine> lines;
  for (int l = 0; l < iso.GetIsoLevelCount(); ++l)
    for (int i = 0; i < iso.GetPolylineCount(l); ++i) {
      CTqIsolineOverlay::CIsoPolyLine* line = iso.GetPolyline(l, i);
      SLine out{iso.GetPolylineIsoLevel(line), iso.IsPolylineClosed(line), {}};
      out.points.resize(size_t(iso.GetPolylineVertexCount(line)));
      iso.GetPolylineVertices(line, out.points.data());
      lines.push_back(out);
    }
  return lines;
}

std::vector<SLine> Contour(CTqIsolineOverlay& iso, const CTqRectangle& view,
                           const std::vector<float>& levels) {
  iso.CreateIsolines(view, levels);
  iso.ConnectIsolines();
  return Lines(iso);
}

TEST(TqIso2DOrthoNeqGridOverlay, PlaneGivesStraightLinesAtTheLevels) {
  SChart chart;
  // z = x between the outer cell centres 0.5 and 9: vertical lines at x = level.
  CTq2DOrthoNeqGridData grid;
  MakePlane(grid, 0, 1, 0);
  CTq2DOrthoNeqGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  std::unique_ptr<CTqIsolineOverlay> made(overlay.CreateIsolineOverlay());
  auto* iso = dynamic_cast<CTqIso2DOrthoNeqGridOverlay*>(made.get());
  ASSERT_NE(iso, nullptr);
  EXPECT_EQ(iso->GetOverlayType(), CString("2-D Orthogonal Non-equidistant Grid Isoline Overlay"));
  int rx = 0, ry = 0;
  iso->GetMinimumResolution(rx, ry);
  EXPECT_EQ(rx, 5000);
  EXPECT_EQ(ry, 5000);
  iso->SetMinimumResolution(101, 61);
  EXPECT_EQ(iso->GetZMin(), 0.5);
  EXPECT_EQ(iso->GetZMax(), 9.0);
  {
    // The range follows the grid's values.
    CTq2DOrthoNeqGridData other;
    MakePlane(other, 1, 2, 0);
    CTqIso2DOrthoNeqGridOverlay follower(&overlay);
    grid.SetGridValues(other.GetData(nullptr, nullptr)->data);
    EXPECT_EQ(follower.GetZMax(), 19.0);
    MakePlane(grid, 0, 1, 0);
  }

  const std::vector<float> levels = {1.25f, 2.0f, 5.5f, 8.75f};
  const std::vector<SLine> lines = Contour(*iso, CTqRectangle(-5, -5, 15, 15), levels);
  ASSERT_EQ(lines.size(), levels.size());
  for (const SLine& line : lines) {
    SCOPED_TRACE(line.level);
    EXPECT_FALSE(line.closed);
    double yMin = 1e9, yMax = -1e9;
    for (const CTqPoint& p : line.points) {
      EXPECT_NEAR(p.x, line.level, 1e-5);
      yMin = std::min(yMin, p.y);
      yMax = std::max(yMax, p.y);
    }
    // From the bottom to the top edge of the grid.
    EXPECT_NEAR(yMin, 0, 1e-9);
    EXPECT_NEAR(yMax, 6, 1e-9);
  }

  // The view cuts the lines; a level outside every value gives none.
  const std::vector<SLine> cut = Contour(*iso, CTqRectangle(0, 1, 4, 3), {2.0f, 20.0f});
  ASSERT_EQ(cut.size(), 1u);
  for (const CTqPoint& p : cut[0].points) EXPECT_TRUE(p.y >= 1 - 1e-9 && p.y <= 3 + 1e-9);
}

// One raster sample per cell, the view from the first cell centre to the
// last: the last sample lies on the view's edge, where a + (b - a) (n - 1) /
// (n - 1) may round past it, and the line still reaches that edge.
TEST(TqIso2DOrthoNeqGridOverlay, LastSampleLiesOnTheViewsEdge) {
  SChart chart;
  // 4 x 3 cells; every cell holds its row number: a line at level 0.5 across the rows 0 and 1.
  const double cell = 0.23859313239726551;  // 3 cell (3 / 3) rounds above 3 cell
  std::vector<double> x, y;
  for (int j = 0; j <= 4; ++j) x.push_back((j - 0.5) * cell);
  for (int k = 0; k <= 3; ++k) y.push_back((k - 0.5) * cell);
  std::vector<float> v;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j) v.push_back(float(k));
  CTq2DOrthoNeqGridData grid;
  grid.CreateGridAndGeometry(4, 3, 1000, x.data(), y.data(), v.data());
  CTq2DOrthoNeqGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  {
    CTqIso2DOrthoNeqGridOverlay iso(&overlay);
    iso.SetMinimumResolution(2, 2);
    const std::vector<SLine> lines = Contour(iso, CTqRectangle(0, 0, 3 * cell, 2 * cell), {0.5f});
    ASSERT_EQ(lines.size(), 1u);
    double left = 1e9, right = -1e9;
    for (const CTqPoint& p : lines[0].points) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
    }
    EXPECT_EQ(left, 0.0);
    EXPECT_EQ(right, 3 * cell);
  }
  overlay.SetGridData(nullptr);
}

// One raster sample per cell of 1 cm, values at the levels: the same lines
// (counts, closed flags, vertex counts) at the origin and at UTM coordinates,
// where the samples' fractions carry a rounding of some 1e-7 of a cell.
TEST(TqIso2DOrthoNeqGridOverlay, SameLinesAtTheOriginAndAtMapCoordinates) {
  SChart chart;
  constexpr int kColumns = 3, kRows = 9;
  const double cell = 0.011452546672455868;
  const std::vector<float> values = {1, 0,    1, 0.25, 0, 0,   0.75, 1,    1, 0,   0, 0.25, 0,  0.5,
                                     1, 0.75, 1, 1,    1, 0.5, 0,    0.25, 0, 0.5, 0, 0.5,  0.5};
  const std::vector<float> levels = {0.25f, 0.5f};
  auto shapes = [&](double east, double north) {
    std::vector<double> x, y;
    for (int j = 0; j <= kColumns; ++j) x.push_back(east + (j - 0.5) * cell);
    for (int k = 0; k <= kRows; ++k) y.push_back(north + (k - 0.5) * cell);
    std::vector<float> v = values;
    CTq2DOrthoNeqGridData grid;
    grid.CreateGridAndGeometry(kColumns, kRows, 1000, x.data(), y.data(), v.data());
    CTq2DOrthoNeqGridOverlay overlay;
    overlay.SetParent(&chart);
    overlay.SetGridData(&grid);
    std::multiset<std::tuple<double, bool, size_t>> out;
    {
      CTqIso2DOrthoNeqGridOverlay iso(&overlay);
      iso.SetMinimumResolution(2, 2);
      const CTqRectangle view(east, north, east + (kColumns - 1) * cell, north + (kRows - 1) * cell);
      for (const SLine& line : Contour(iso, view, levels))
        out.insert({line.level, line.closed, line.points.size()});
    }
    overlay.SetGridData(nullptr);
    return out;
  };
  const auto atOrigin = shapes(0, 0);
  EXPECT_FALSE(atOrigin.empty());
  EXPECT_EQ(shapes(498499.06400579214, 6095537.5050199302), atOrigin);
}

TEST(TqIso2DOrthoNeqGridOverlay, SameLinesOnOneThreadAndMany) {
  SChart chart;
  // A saddle-rich field: the product of two waves.
  std::vector<double> x, y;
  for (int i = 0; i <= 30; ++i) x.push_back(i + 0.1 * (i % 3));
  for (int i = 0; i <= 20; ++i) y.push_back(1.5 * i);
  std::vector<float> v;
  for (int k = 0; k < 20; ++k)
    for (int j = 0; j < 30; ++j) v.push_back(float(std::sin(j * 0.7) * std::cos(k * 0.9)));
  v[45] = -1e-35f;
  CTq2DOrthoNeqGridData grid;
  grid.CreateGridAndGeometry(30, 20, 1000, x.data(), y.data(), v.data());
  CTq2DOrthoNeqGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  CTqIso2DOrthoNeqGridOverlay iso(&overlay);
  iso.SetMinimumResolution(300, 200);
  const CTqRectangle view(-1, -1, 40, 40);
  const std::vector<float> levels = {-0.5f, 0.0f, 0.3f};
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const std::vector<SLine> one = Contour(iso, view, levels);
  omp_set_num_threads(std::max(threads, 4));
  const std::vector<SLine> many = Contour(iso, view, levels);
  omp_set_num_threads(threads);
  ASSERT_EQ(one.size(), many.size());
  ASSERT_GT(one.size(), 10u);
  for (size_t i = 0; i < one.size(); ++i) {
    ASSERT_EQ(one[i].points.size(), many[i].points.size());
    for (size_t p = 0; p < one[i].points.size(); ++p) {
      EXPECT_EQ(one[i].points[p].x, many[i].points[p].x);
      EXPECT_EQ(one[i].points[p].y, many[i].points[p].y);
    }
  }
}

TEST(TqIso2DOrthoNeqGridOverlay, ResolutionFallsBackToTheCellCounts) {
  SChart chart;
  // With resolution 0 the raster has nj x nk samples: a level between two
  // sample columns is found by linear interpolation between them.
  CTq2DOrthoNeqGridData grid;
  MakePlane(grid, 0, 1, 0);
  CTq2DOrthoNeqGridOverlay overlay;
  overlay.SetParent(&chart);
  overlay.SetGridData(&grid);
  CTqIso2DOrthoNeqGridOverlay iso(&overlay);
  iso.SetMinimumResolution(0, 0);
  const std::vector<SLine> lines = Contour(iso, CTqRectangle(-5, -5, 15, 15), {5.0f});
  ASSERT_EQ(lines.size(), 1u);
  // Six sample columns at x = 0, 2, .., 10 and three rows: the plane is still
  // met exactly, and only at the sample positions do the lines bend.
  for (const CTqPoint& p : lines[0].points) EXPECT_NEAR(p.x, 5.0, 1e-5);
  EXPECT_EQ(lines[0].points.size(), 3u);
}

TEST(TqIso2DOrthoRotatedGridOverlay, LinesTurnWithTheGrid) {
  SChart chart;
  const std::vector<float> levels = {2.0f, 6.0f};
  const CTqRectangle everywhere(-50, -50, 50, 50);
  // Rotation 0 gives the uneven grid's lines exactly.
  CTq2DOrthoNeqGridData plain;
  MakePlane(plain, 0, 1, 0);
  CTq2DOrthoNeqGridOverlay plainOverlay;
  plainOverlay.SetParent(&chart);
  plainOverlay.SetGridData(&plain);
  CTqIso2DOrthoNeqGridOverlay plainIso(&plainOverlay);
  plainIso.SetMinimumResolution(80, 40);
  const std::vector<SLine> expected = Contour(plainIso, everywhere, levels);

  for (double degrees : {0.0, 90.0, 33.0}) {
    SCOPED_TRACE(degrees);
    CTq2DOrthoRotatedGridData grid;
    MakePlane(grid, 0, 1, 0);
    grid.SetRotation(degrees, true);
    grid.SetPivotPoint(2, 1);
    CTq2DOrthoRotatedGridOverlay overlay;
    overlay.SetParent(&chart);
    overlay.SetParent(&chart);
    overlay.SetGridData(&grid);
    std::unique_ptr<CTqIsolineOverlay> made(overlay.CreateIsolineOverlay());
    auto* iso = dynamic_cast<CTqIso2DOrthoRotatedGridOverlay*>(made.get());
    ASSERT_NE(iso, nullptr);
    iso->SetMinimumResolution(80, 40);
    const std::vector<SLine> lines = Contour(*iso, everywhere, levels);
    ASSERT_EQ(lines.size(), expected.size());
    const double a = degrees * M_PI / 180;
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i].points.size(), expected[i].points.size());
      for (size_t p = 0; p < lines[i].points.size(); ++p) {
        // The grid-frame point turned about the pivot.
        const CTqPoint& g = expected[i].points[p];
        const double x = (g.x - 2) * std::cos(a) - (g.y - 1) * std::sin(a) + 2;
        const double y = (g.y - 1) * std::cos(a) + (g.x - 2) * std::sin(a) + 1;
        if (degrees == 0.0) {
          EXPECT_EQ(lines[i].points[p].x, g.x);
          EXPECT_EQ(lines[i].points[p].y, g.y);
        } else {
          EXPECT_NEAR(lines[i].points[p].x, x, 1e-9);
          EXPECT_NEAR(lines[i].points[p].y, y, 1e-9);
        }
      }
    }
  }

  // Uneven data in a rotated overlay give nothing.
  CTq2DOrthoRotatedGridOverlay overlay;
  overlay.SetParent(&chart);
  CTq2DOrthoNeqGridData* uneven = &plain;
  overlay.CTq2DOrthoNeqGridOverlay::SetGridData(uneven);
  CTqIso2DOrthoRotatedGridOverlay iso(&overlay);
  iso.SetMinimumResolution(80, 40);
  EXPECT_TRUE(Contour(iso, everywhere, levels).empty());
}

// The polylines of a noisy uneven grid, plain and turned, pinned to the last
// bit (FNV-1a over counts, closed flags and vertex bits): the digests were
// taken from the chaining by position, which naming the raster cell sides
// must not change.
TEST(TqIso2DOrthoNeqGridOverlay, NoisyGridGivesTheRecordedPolylines) {
  SChart chart;
  std::vector<double> x, y;
  for (int i = 0; i <= 60; ++i) x.push_back(i + 0.3 * (i % 4));
  for (int i = 0; i <= 45; ++i) y.push_back(1.25 * i + 0.1 * (i % 3));
  std::vector<float> v;
  uint64_t state = 99991;
  for (int k = 0; k < 45; ++k)
    for (int j = 0; j < 60; ++j) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      v.push_back(float(double(state >> 11) / 9007199254740992.0));
    }
  v[200] = v[1001] = -1e-35f;
  struct Case {
    const char* label;
    double degrees;
    CTqRectangle view;
    uint64_t hash;
    size_t lines;
  } cases[] = {
      {"plain, whole grid", 0, CTqRectangle(-1, -1, 70, 70), 18338001528861749711ull, 769},
      {"plain, clipped view", 0, CTqRectangle(10.5, 7.25, 41.3, 33.8), 1128431712151670967ull, 227},
      {"turned 30 degrees", 30, CTqRectangle(-100, -100, 100, 100), 15737032293490856570ull, 769},
      {"turned, clipped view", 30, CTqRectangle(0, 10, 30, 40), 16613625451698592942ull, 235},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTq2DOrthoRotatedGridData grid;
    grid.CreateGridAndGeometry(60, 45, 1000, x.data(), y.data(), v.data());
    grid.SetRotation(c.degrees, true);
    grid.SetPivotPoint(3, 2);
    CTq2DOrthoRotatedGridOverlay overlay;
    overlay.SetParent(&chart);
    overlay.SetGridData(&grid);
    std::unique_ptr<CTqIsolineOverlay> made(overlay.CreateIsolineOverlay());
    auto* iso = dynamic_cast<CTqIso2DOrthoNeqGridOverlay*>(made.get());
    ASSERT_NE(iso, nullptr);
    iso->SetMinimumResolution(240, 180);
    const std::vector<SLine> lines = Contour(*iso, c.view, {0.2f, 0.5f, 0.8f});
    uint64_t hash = 1469598103934665603ull;
    auto add = [&](const void* data, size_t size) {
      const auto* p = static_cast<const unsigned char*>(data);
      for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    };
    for (const SLine& line : lines) {
      const int closed = line.closed, count = int(line.points.size());
      add(&line.level, sizeof line.level);
      add(&closed, sizeof closed);
      add(&count, sizeof count);
      for (const CTqPoint& p : line.points) {
        add(&p.x, sizeof p.x);
        add(&p.y, sizeof p.y);
      }
    }
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(hash, c.hash) << std::hex << hash;
  }
}

}  // namespace
