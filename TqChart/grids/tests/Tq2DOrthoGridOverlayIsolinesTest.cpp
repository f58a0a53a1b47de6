#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/tests/TqLinearChart.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "platform/gdi/DC.h"

namespace {

const float D = -1e-35f;
constexpr int kCells = 11;     // an 11 x 11 grid, cell centres 0 .. 10
constexpr double kScale = 20;  // pixels per cell

// The grid's rectangle [-0.5, 10.5]^2 drawn over 220 x 220 pixels (y down).
class GridChart : public tqtest::LinearChart {
 public:
  class System : public CTqCoordinateSystem {
   public:
    System() { SetAspectRatio(CTqCoordinateSystem::E_FREE_ASPECT, 1.0); }
    void GetArea(RECT* area) const override { *area = RECT{0, 0, 220, 220}; }
    void GetArea(CTqRectangle& area) const override { area = CTqRectangle(0, 0, 220, 220); }
  };
  GridChart() : LinearChart(kScale, kScale, -0.5, kCells - 0.5, new System) {
    SetViewDirect(-0.5, -0.5, kCells - 0.5, kCells - 0.5);
  }
};

struct Drawn {
  double x0, y0, x1, y1;
};

// Keeps the segments and labels the isoline drawing hands on, and draws them too.
class RecordingGrid : public CTq2DOrthoGridOverlay {
 public:
  using CTq2DOrthoGridOverlay::_CreateLabel;
  using CTq2DOrthoGridOverlay::DrawLineExtended;
  int DrawLineExtended(CDC* dc, double x0, double y0, double x1, double y1, int clip) override {
    segments.push_back({x0, y0, x1, y1});
    return CTq2DOrthoGridOverlay::DrawLineExtended(dc, x0, y0, x1, y1, clip);
  }
  void DrawIsolineLabels(CDC* dc, const std::list<CTqIsolineLabel*>& list) override {
    for (const CTqIsolineLabel* l : list) labels.push_back(*l);
    CTq2DOrthoGridOverlay::DrawIsolineLabels(dc, list);
  }
  std::vector<Drawn> segments;
  std::vector<CTqIsolineLabel> labels;
};

class GridIsolines : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    overlay.SetParent(&chart);
    overlay.SetGridData(&data);
    ASSERT_TRUE(canvas.CreateNewBitmap(220, 220, 24, 0));
    canvas.Init(255, 255, 255);
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    old = dc.SelectObject(static_cast<CBitmap*>(&canvas));
  }
  void TearDown() override {
    dc.SelectObject(old);
    overlay.SetGridData(nullptr);
    overlay.SetParent(nullptr);
  }
  // Cell (j, k) holds f(j, k).
  void SetField(const std::function<float(int, int)>& f) {
    auto* array = new CTqArray2D<float>;
    array->Create(kCells, kCells, 0, 0);
    for (int k = 0; k < kCells; ++k)
      for (int j = 0; j < kCells; ++j) (*array)(j, k) = f(j, k);
    delete data.SwapContents(array, kCells, kCells, 1000, 0, 0, 10, 10, -1e-155, -1e-155);
  }
  void SetLevels(const std::vector<float>& levels, const std::vector<COLORREF>& colours) {
    auto* p = new CTqPalette;
    p->SetPaletteType(CTqPalette::Fixed);
    p->SetColorCount(int(levels.size()));
    for (size_t i = 0; i < levels.size(); ++i) {
      (*p)[int(i)] = colours.empty() ? RGB(200, 200, 200) : colours[i];
      p->GetValues()[i] = levels[i];
    }
    delete overlay.SwapCurrentPalette(p);
  }
  // A sample grid like the isoline drawing's over the whole grid (55 x 55
  // samples from -0.5 to 10.5), holding f(x, y).
  static void Samples(CTqArray2D<float>& s, const std::function<double(double, double)>& f) {
    const int n = (220 + 1) / 4;
    s.Create(n, n, 0, 0);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) s(c, r) = float(f(-0.5 + 11.0 * c / (n - 1), -0.5 + 11.0 * r / (n - 1)));
  }

  GridChart chart;
  CTq2DOrthoGridData data;
  RecordingGrid overlay;
  CTqImage canvas;
  CDC dc;
  CBitmap* old = nullptr;
};

// Isolines of planes lie on the analytic lines inside the grid (where the
// samples interpolate the plane exactly), and every level is drawn across it.
TEST_F(GridIsolines, PlaneIsolinesLandOnTheAnalyticLines) {
  const struct {
    const char* name;
    float a, b;  // f = a j + b k
    std::vector<float> levels;
  } cases[] = {
      {"along x", 1, 0, {2.5f, 5.25f, 7.75f}},
      {"along y", 0, 1, {1.5f, 4.0f, 9.5f}},
      {"oblique", 1, 2, {6.0f, 12.5f, 21.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetField([&](int j, int k) { return c.a * j + c.b * k; });
    SetLevels(c.levels, {});
    chart.SetViewDirect(0, 0, 10, 10);  // samples only where they interpolate the plane exactly
    overlay.segments.clear();
    overlay.DrawIsolines(&dc, 0);
    ASSERT_FALSE(overlay.segments.empty());
    std::map<int, double> length;  // per level
    const double norm = std::hypot(c.a, c.b);
    for (const Drawn& s : overlay.segments) {
      const double f0 = c.a * s.x0 + c.b * s.y0, f1 = c.a * s.x1 + c.b * s.y1;
      int nearest = 0;
      for (int i = 1; i < 3; ++i)
        if (std::abs(f0 - c.levels[i]) < std::abs(f0 - c.levels[nearest])) nearest = i;
      EXPECT_NEAR(f0, c.levels[nearest], 1e-4 * norm);
      EXPECT_NEAR(f1, c.levels[nearest], 1e-4 * norm);
      length[nearest] += std::hypot(s.x1 - s.x0, s.y1 - s.y0);
    }
    // Each level's line crosses the square [0, 10]^2 completely.
    for (int i = 0; i < 3; ++i) {
      double expected = 0;
      if (c.b == 0) expected = 10;
      if (c.a == 0) expected = 10;
      if (c.a == 1 && c.b == 2) {
        // x + 2 y = L inside the square: x from max(0, L - 20) to min(10, L).
        const double x0 = std::max(0.0, c.levels[i] - 20.0), x1 = std::min(10.0, double(c.levels[i]));
        expected = (x1 - x0) * std::hypot(1.0, 0.5);
      }
      EXPECT_NEAR(length[i], expected, 1e-3) << "level " << i;
    }
  }
}

// In a full drawing pass the isolines are drawn over the shading where the
// field takes the level, and nowhere else.
TEST_F(GridIsolines, DrawingPassPutsLinesOverTheShading) {
  SetField([](int j, int) { return float(j); });
  SetLevels({3.0f, 6.0f, 20.0f}, {RGB(250, 220, 220), RGB(220, 250, 220), RGB(220, 220, 250)});
  overlay.SetShadingType(CTqIMapOverlay::ShadedContour);
  overlay.EnableIsoline(1);
  overlay.SetIsolineType(CTqIMapOverlay::IsolineSmooth);
  overlay.EnableBorder(0);
  overlay.Draw(&dc);
  const COLORREF black = RGB(0, 0, 0);
  for (int py = 10; py < 210; py += 20) {
    SCOPED_TRACE(py);
    int line[2] = {0, 0}, stray = 0;
    for (int px = 0; px < 220; ++px) {
      if (dc.GetPixel(px, py) != black) continue;
      double x = 0, y = 0;
      chart.GetWorldCoords(px, py, &x, &y);
      if (std::abs(x - 3) <= 0.05) {
        ++line[0];
      } else if (std::abs(x - 6) <= 0.05) {
        ++line[1];
      } else {
        ++stray;
      }
    }
    EXPECT_GT(line[0], 0);
    EXPECT_GT(line[1], 0);
    EXPECT_EQ(stray, 0);
  }
}

// Lines stop half way to a missing cell instead of running into it, and with
// land the land cells become a plateau at 10 that hides higher levels.
TEST_F(GridIsolines, MissingValuesAndLand) {
  SetField([](int j, int) { return j < 6 ? float(j) : D; });
  SetLevels({2.5f, 5.2f}, {});  // 5.2 is only reached towards the missing cells
  overlay.DrawIsolines(&dc, 0);
  ASSERT_FALSE(overlay.segments.empty());
  for (const Drawn& s : overlay.segments) {
    EXPECT_NEAR(s.x0, 2.5, 1e-4);
    EXPECT_NEAR(s.x1, 2.5, 1e-4);
  }

  // Land (from 100 up) in the right half, water 0 in the left.
  SetField([](int j, int) { return j >= 6 ? 200.0f : 0.0f; });
  SetLevels({150.0f}, {});
  CTqPalette* palette = overlay.SwapCurrentPalette(nullptr);
  palette->SetPaletteType(CTqPalette::LandWaterFixed);
  palette->SetLandValue(100);
  palette->SetLandAbove(1);
  delete overlay.SwapCurrentPalette(palette);
  overlay.segments.clear();
  overlay.DrawIsolines(&dc, 1);
  EXPECT_TRUE(overlay.segments.empty());
  overlay.DrawIsolines(&dc, 0);  // without land the line runs where 200 s = 150 between cells 5 and 6
  ASSERT_FALSE(overlay.segments.empty());
  for (const Drawn& s : overlay.segments) EXPECT_NEAR(s.x0, 5.75, 0.21);
}

// A block of values that are not finite (NaN, infinities) is drawn exactly
// like a block of delete values: the same shading, the same boxes, the same
// isolines ending half way to it, and the value range and mean ignore it.
TEST_F(GridIsolines, NonFiniteValuesActLikeTheDeleteValue) {
  const auto field = [](float block) {
    return [block](int j, int k) {
      if (j >= 4 && j <= 6 && k >= 3 && k <= 6) return block;
      return float(j + 0.5 * k);
    };
  };
  SetLevels({2.5f, 4.75f, 7.0f, 9.5f},
            {RGB(250, 220, 220), RGB(220, 250, 220), RGB(220, 220, 250), RGB(250, 250, 200)});
  overlay.EnableIsoline(1);
  overlay.SetIsolineType(CTqIMapOverlay::IsolineSmooth);
  overlay.EnableBorder(0);
  overlay.SetDeleteValueDraw(0);
  struct Picture {
    std::vector<BYTE> pixels;
    std::vector<Drawn> segments;
    double minimum, maximum;
    float mean;
  };
  const auto draw = [&](float block, CTqIMapOverlay::EShadingType shading) {
    SetField(field(block));
    overlay.SetShadingType(shading);
    canvas.Init(255, 255, 255);
    overlay.segments.clear();
    overlay.Draw(&dc);
    Picture p;
    const BYTE* bits = canvas.GetBits();
    p.pixels.assign(bits, bits + size_t(canvas.GetScanLineWidth()) * canvas.GetHeight());
    p.segments = overlay.segments;
    data.GetData(&p.minimum, &p.maximum);
    CTqPolygon around;
    for (const CTqPoint& q : {CTqPoint(3.5, 2.5), CTqPoint(7.5, 2.5), CTqPoint(7.5, 7.5), CTqPoint(3.5, 7.5)})
      around.AddPoint(q);
    p.mean = data.GetMeanValue(&around);
    return p;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (auto shading : {CTqIMapOverlay::ShadedContour, CTqIMapOverlay::BoxContour}) {
    SCOPED_TRACE(shading);
    const Picture deleted = draw(D, shading);
    ASSERT_FALSE(deleted.segments.empty());
    EXPECT_EQ(deleted.minimum, 0);
    EXPECT_EQ(deleted.maximum, 15);
    EXPECT_FALSE(std::isnan(deleted.mean));
    for (float block : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
      SCOPED_TRACE(block);
      const Picture other = draw(block, shading);
      EXPECT_TRUE(other.pixels == deleted.pixels) << "the block is painted like delete values";
      ASSERT_EQ(other.segments.size(), deleted.segments.size());
      for (size_t i = 0; i < other.segments.size(); ++i) {
        EXPECT_EQ(other.segments[i].x0, deleted.segments[i].x0);
        EXPECT_EQ(other.segments[i].y0, deleted.segments[i].y0);
        EXPECT_EQ(other.segments[i].x1, deleted.segments[i].x1);
        EXPECT_EQ(other.segments[i].y1, deleted.segments[i].y1);
      }
      EXPECT_EQ(other.minimum, deleted.minimum);
      EXPECT_EQ(other.maximum, deleted.maximum);
      EXPECT_EQ(other.mean, deleted.mean);
    }
  }
}

// A view narrower than the sample step draws nothing and places no labels.
TEST_F(GridIsolines, ViewNarrowerThanAStepDrawsNothing) {
  SetField([](int j, int) { return float(j); });
  SetLevels({2.5f}, {});
  overlay.EnableIsolineLabelDraw(1);
  chart.SetViewDirect(2, -0.5, 2.1, 10.5);  // two pixels wide
  overlay.DrawIsolines(&dc, 0);
  EXPECT_TRUE(overlay.segments.empty());
  EXPECT_TRUE(overlay.labels.empty());
}

// With transparent labels no drawn segment ends under a label; with opaque
// labels the lines run on underneath.
TEST_F(GridIsolines, TransparentLabelsKeepLinesOffTheirText) {
  SetField([](int j, int k) { return float(j + k); });
  SetLevels({4.0f, 10.0f, 16.0f}, {});
  overlay.EnableIsolineLabelDraw(1);
  overlay.SetIsolineLabelSlots(3, 3);
  for (const auto type : {CTqIMapOverlay::TransparentLabel, CTqIMapOverlay::OpaqueLabel}) {
    SCOPED_TRACE(int(type));
    overlay.SetIsolineLabelType(type);
    overlay.segments.clear();
    overlay.labels.clear();
    overlay.DrawIsolines(&dc, 0);
    ASSERT_FALSE(overlay.labels.empty());
    int under = 0;
    for (const CTqIsolineLabel& label : overlay.labels)
      for (const Drawn& s : overlay.segments)
        under += label.m_box.IsInside(s.x0, s.y0) || label.m_box.IsInside(s.x1, s.y1);
    if (type == CTqIMapOverlay::TransparentLabel) {
      EXPECT_EQ(under, 0);
    } else {
      EXPECT_GT(under, 0);
    }
  }
}

// Each level is drawn in its class colour.
TEST_F(GridIsolines, ColourLinesTakeTheirClassColour) {
  SetField([](int j, int) { return float(j); });
  const std::vector<COLORREF> colours = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)};
  SetLevels({2.0f, 5.0f, 8.0f}, colours);
  overlay.DrawIsolinesColor(&dc);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    int px = 0, py = 0;
    chart.GetPixels(2.0 + 3 * i, 5.0, &px, &py);
    int hits = 0, others = 0;
    for (int dx = -1; dx <= 1; ++dx) {
      const COLORREF c = dc.GetPixel(px + dx, py);
      hits += c == colours[i];
      for (int o = 0; o < 3; ++o) others += o != i && c == colours[o];
    }
    EXPECT_GT(hits, 0);
    EXPECT_EQ(others, 0);
  }
}

// Coloured labels take their level's colour, for the text and for the frame
// of framed labels, and leave the text colour as it was.
TEST_F(GridIsolines, ColourLabelsTakeTheirLevelColour) {
  const COLORREF colours[2] = {RGB(255, 0, 0), RGB(0, 0, 255)};
  CTqIMapOverlay::CIntersections a, b;
  a.x[0] = 1, a.y[0] = 3, a.x[1] = 4, a.y[1] = 3;
  b.x[0] = 6, b.y[0] = 7, b.x[1] = 9, b.y[1] = 7;
  for (const auto type : {CTqIMapOverlay::TransparentLabel, CTqIMapOverlay::FrameOpaqueLabel}) {
    SCOPED_TRACE(int(type));
    canvas.Init(255, 255, 255);
    overlay.SetIsolineLabelType(type);
    const std::list<CTqIsolineLabel*> labels = {overlay._CreateLabel(&dc, "888", &a, 1),
                                                overlay._CreateLabel(&dc, "888", &b, 0)};
    dc.SetTextColor(RGB(0, 255, 0));
    overlay.DrawIsolineLabelsColor(&dc, labels, colours);
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 255, 0));
    for (const CTqIsolineLabel* label : labels) {
      const COLORREF own = colours[label->m_levelIndex], other = colours[1 - label->m_levelIndex];
      int mine = 0, foreign = 0;
      for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 220; ++x) {
          double wx = 0, wy = 0;
          chart.GetWorldCoords(x, y, &wx, &wy);
          if (std::abs(wx - label->m_x) > 2 || std::abs(wy - label->m_y) > 1) continue;
          mine += dc.GetPixel(x, y) == own;
          foreign += dc.GetPixel(x, y) == other;
        }
      EXPECT_GT(mine, 0);
      EXPECT_EQ(foreign, 0);
      // The frame follows the box's bottom edge below the text.
      int px = 0, py = 0;
      chart.GetPixels(label->m_x, label->m_nodes[0].y, &px, &py);
      int framed = 0;
      for (int dy = -1; dy <= 1; ++dy) framed += dc.GetPixel(px, py + dy) == own;
      EXPECT_EQ(framed > 0, type == CTqIMapOverlay::FrameOpaqueLabel);
    }
    for (CTqIsolineLabel* label : labels) delete label;
  }
}

// The slot of a label: the search window of its sample cell.
struct Slot {
  int l, m;
};

class GridLabels : public GridIsolines {
 protected:
  std::vector<CTqIsolineLabel*> Place(int slots, bool colliding, bool identical) {
    overlay.SetIsolineLabelSlots(slots, slots);
    overlay.EnableRemoveCollidingLabels(colliding);
    overlay.EnableRemoveAdjacentIdenticalLabels(identical);
    CTqArray2D<float> samples;
    Samples(samples, [](double x, double) { return x; });
    std::list<CTqIsolineLabel*> list;
    overlay.CreateIsolineLabels(&dc, &samples, 1, list);
    return {list.begin(), list.end()};
  }
  Slot SlotOf(const CTqIsolineLabel* label, int slots) {
    const int n = 55;
    const int g = std::max(1, n / slots);
    const double d = 11.0 / (n - 1);
    const int c = int(std::floor((label->m_x + 0.5) / d)), r = int(std::floor((label->m_y + 0.5) / d));
    return {(c - g / 3) / g, (r - g / 3) / g};
  }
  static bool Overlap(const CTqIsolineLabel* a, const CTqIsolineLabel* b) {
    return a->m_box.GetTranscribedBox().IsOverlapping(b->m_box.GetTranscribedBox(), false);
  }
  void TearDown() override {
    for (auto* l : placed) delete l;
    GridIsolines::TearDown();
  }
  std::vector<CTqIsolineLabel*> placed;
};

// Dense slots on a field with vertical isolines every half cell: without
// thinning every crossed window has a label, some of them overlapping; each
// removal rule then clears the neighbour slots it concerns.
TEST_F(GridLabels, NeighbouringLabelsFollowTheThinningRules) {
  SetField([](int j, int) { return float(j); });
  std::vector<float> levels;
  for (int i = 0; i < 20; ++i) levels.push_back(0.25f + 0.5f * i);
  SetLevels(levels, {});
  const int slots = 12;

  placed = Place(slots, false, false);
  // 55 samples, windows of 4 cells from cell 1: 13 per axis, cut to 13 slots (0 .. 12).
  ASSERT_EQ(placed.size(), 13u * 13u);
  int overlapping = 0;
  for (auto* a : placed)
    for (auto* b : placed)
      if (a < b && Overlap(a, b)) ++overlapping;
  ASSERT_GT(overlapping, 0) << "the fixture should crowd its labels";
  for (auto* l : placed) delete l;

  placed = Place(slots, true, false);
  EXPECT_LT(placed.size(), 13u * 13u);
  for (auto* a : placed)
    for (auto* b : placed) {
      if (a == b) continue;
      const Slot sa = SlotOf(a, slots), sb = SlotOf(b, slots);
      if (std::abs(sa.l - sb.l) <= 1 && std::abs(sa.m - sb.m) <= 1) {
        EXPECT_FALSE(Overlap(a, b)) << sa.l << "," << sa.m << " / " << sb.l << "," << sb.m;
      }
    }
  for (auto* l : placed) delete l;

  placed = Place(slots, false, true);
  for (auto* a : placed)
    for (auto* b : placed) {
      if (a == b) continue;
      const Slot sa = SlotOf(a, slots), sb = SlotOf(b, slots);
      if (std::abs(sa.l - sb.l) + std::abs(sa.m - sb.m) == 1) {
        EXPECT_NE(a->m_text, b->m_text) << sa.l << "," << sa.m << " / " << sb.l << "," << sb.m;
      }
    }
}

// Levels are taken cyclically from window to window: with two levels that
// cross every window, the labels alternate in visiting order.
TEST_F(GridLabels, LevelsAlternateFromWindowToWindow) {
  SetField([](int j, int) { return float(j); });
  // Levels half a sample step apart, so that the first crossed cell of each window holds both.
  SetLevels({5.1f, 5.15f}, {});
  overlay.SetIsolineLabelSlots(1, 4);
  overlay.EnableRemoveCollidingLabels(0);
  overlay.EnableRemoveAdjacentIdenticalLabels(0);
  CTqArray2D<float> samples;
  Samples(samples, [](double x, double) { return x; });
  std::list<CTqIsolineLabel*> list;
  overlay.CreateIsolineLabels(&dc, &samples, 1, list);
  placed.assign(list.begin(), list.end());
  ASSERT_GE(placed.size(), 3u);
  for (size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(placed[i]->m_levelIndex, int(i % 2)) << i;
}

}  // namespace
