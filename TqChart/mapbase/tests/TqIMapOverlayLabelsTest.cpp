#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>
#include <memory>
#include <vector>

#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/tests/TqAxisTestSupport.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "platform/gdi/DC.h"

namespace {

// World (x, y) is drawn at pixel (20 x, 200 - sy y); the view is (0, 0) .. (10, 10).
class PixelChart : public CTqChart {
 public:
  class System : public CTqCoordinateSystem {
   public:
    void GetArea(RECT* area) const override { *area = RECT{0, 0, 200, 200}; }
    void GetArea(CTqRectangle& area) const override { area = CTqRectangle(0, 0, 200, 200); }
  };
  PixelChart() {
    system = new System;
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
    system->SetAspectRatio(CTqCoordinateSystem::E_FREE_ASPECT, 1.0);
    m_view.Set(0, 0, 10, 10);
  }
  // Vertical pixels per world unit; the aspect ratio follows.
  void SetYScale(double sy) {
    m_sy = sy;
    system->SetAspectRatio(CTqCoordinateSystem::E_FREE_ASPECT, sy / 20);
  }
  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = 20 * x;
    *py = 200 - m_sy * y;
  }
  void GetPixels(double x, double y, long* px, long* py) const override {
    *px = std::lround(20 * x);
    *py = std::lround(200 - m_sy * y);
  }
  void GetPixels(double x, double y, int* px, int* py) const override {
    *px = int(std::lround(20 * x));
    *py = int(std::lround(200 - m_sy * y));
  }
  void GetWorldCoords(double px, double py, double* x, double* y) const override {
    *x = px / 20;
    *y = (200 - py) / m_sy;
  }
  void GetWorldCoords(int px, int py, double* x, double* y) const override {
    GetWorldCoords(double(px), double(py), x, y);
  }
  System* system;

 private:
  double m_sy = 20;
};

class LabelOverlay : public CTqIMapOverlay {
 public:
  void Draw(CDC*) override {}
  using CTqIMapOverlay::_AddTrimmedSegments;
  using CTqIMapOverlay::_CreateLabel;
  using CTqIMapOverlay::_CutBegin;
  using CTqIMapOverlay::_CutCenter;
  using CTqIMapOverlay::_CutEnd;
  using CTqIMapOverlay::_LabelSegmentIntersect;
  using CTqIMapOverlay::_Segment2jk;
  using CTqOverlay::_CreateLabelHorizontal;
  using CTqOverlay::_CreateLabelRotated;
};

using Record = CTqIMapOverlay::CIntersections;

Record Segment(double x0, double y0, double x1, double y1) {
  Record r;
  r.x[0] = x0;
  r.y[0] = y0;
  r.x[1] = x1;
  r.y[1] = y1;
  return r;
}

class IsolineLabels : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    ASSERT_TRUE(target.CreateNewBitmap(200, 200, 24, 0));
    target.Init(255, 255, 255);
    dc.CreateCompatibleDC(nullptr);
    old = dc.SelectObject(static_cast<CBitmap*>(&target));
    overlay.SetParent(&chart);
  }
  void TearDown() override {
    overlay.SetParent(nullptr);
    dc.SelectObject(old);
  }
  bool Inked(double x, double y) {
    int px = 0, py = 0;
    chart.GetPixels(x, y, &px, &py);
    return dc.GetPixel(px, py) != RGB(255, 255, 255);
  }

  CTqImage target;
  CDC dc;
  CBitmap* old = nullptr;
  PixelChart chart;
  LabelOverlay overlay;
};

// A label is whole inside the view or not made at all: near an edge, one
// whose text would reach past it gives no label, so nothing is drawn cut.
TEST_F(IsolineLabels, LabelsReachingPastTheViewAreNotMade) {
  const struct {
    const char* name;
    double x, y;
    bool made;
  } cases[] = {{"middle", 5, 5, true},        {"near the right edge", 9.8, 5, false},
               {"near the left edge", 0.2, 5, false}, {"near the top", 5, 9.9, false},
               {"near the bottom", 5, 0.1, false}};
  for (const auto& c : cases) {
    const Record s = Segment(c.x - 0.1, c.y, c.x + 0.1, c.y);
    CTqIsolineLabel* label = overlay._CreateLabel(&dc, "-12.345", &s, 0);
    EXPECT_EQ(label != nullptr, c.made) << c.name;
    delete label;
  }
}

// The text reads left to right whatever the segment's direction, and the box
// lies along the segment, centred on its midpoint, as wide as the text and
// upright on screen, also on unequally scaled axes. Along a steep segment it
// leans 60 degrees from the horizontal at most: a text standing near vertical
// has no side that reads as up (a "6" turned 85 degrees reads as a "9").
TEST_F(IsolineLabels, BoxLiesAlongTheSegmentAndNeverReadsUpsideDown) {
  const struct {
    double dx, dy, angle;
  } cases[] = {{1, 0, 0},     {-1, 0, 0},     {-1, -1, 45},    {1, 1, 45},   {-1, 1, -45},
               {0, 1, 90},    {0, -1, -90},   {1, 10, 84.289}, {-1, 10, -84.289}};
  const CSize extent = dc.GetTextExtent(CString("12.5"));
  ASSERT_GT(extent.cx, 0);
  for (const double sy : {20.0, 40.0}) {
    chart.SetYScale(sy);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "y scale " << sy << ", direction " << c.dx << ", " << c.dy);
      const Record s = Segment(5 - c.dx / 4, 5 - c.dy / 4, 5 + c.dx / 4, 5 + c.dy / 4);
      CTqIsolineLabel* label = overlay._CreateLabel(&dc, "12.5", &s, 3);
      // The label keeps its segment's world angle, whichever way the text leans.
      EXPECT_NEAR(label->m_angle, c.angle, 1e-3);
      EXPECT_EQ(label->m_levelIndex, 3);
      EXPECT_EQ(label->m_text, CString("12.5"));
      EXPECT_DOUBLE_EQ(label->m_x, 5);
      EXPECT_DOUBLE_EQ(label->m_y, 5);
      const CTqTriNode* n = label->m_nodes;
      EXPECT_NEAR(label->m_width, std::hypot(n[1].x - n[0].x, n[1].y - n[0].y), 1e-12);
      // On screen (y up) the box is the text's extent, its top to the left of the text.
      double p[4][2];
      for (int i = 0; i < 4; ++i) {
        chart.GetPixels(n[i].x, n[i].y, &p[i][0], &p[i][1]);
        p[i][1] = -p[i][1];
      }
      EXPECT_NEAR(std::hypot(p[1][0] - p[0][0], p[1][1] - p[0][1]), extent.cx, 1e-9);
      EXPECT_NEAR(std::hypot(p[3][0] - p[0][0], p[3][1] - p[0][1]), extent.cy, 1e-9);
      const double along = std::atan2(p[1][1] - p[0][1], p[1][0] - p[0][0]);
      const double up = std::atan2(p[3][1] - p[0][1], p[3][0] - p[0][0]);
      EXPECT_NEAR(std::remainder(up - along - M_PI / 2, 2 * M_PI), 0, 1e-9);
      // The segment's direction on screen, read left to right, held within 60 degrees.
      double a[2], b[2];
      chart.GetPixels(s.x[0], s.y[0], &a[0], &a[1]);
      chart.GetPixels(s.x[1], s.y[1], &b[0], &b[1]);
      double shown = std::atan(-(b[1] - a[1]) / (b[0] - a[0])) * 180 / M_PI;  // +-90 when vertical
      if (std::isnan(shown)) shown = 90;
      EXPECT_NEAR(along * 180 / M_PI, std::clamp(shown, -60.0, 60.0), 1e-9);
      EXPECT_TRUE(label->m_box.IsInside(5, 5));
      EXPECT_TRUE(label->m_box.IsInside(5 + 0.45 * (n[1].x - n[0].x), 5 + 0.45 * (n[1].y - n[0].y)));
      EXPECT_FALSE(label->m_box.IsInside(5 + 0.55 * (n[1].x - n[0].x), 5 + 0.55 * (n[1].y - n[0].y)));
      delete label;
    }
  }
}

// The text is drawn at the angle of its box: along a flat segment with it, along a steep one
// leaning as the box does, on either side of the vertical and on unequally scaled axes.
TEST_F(IsolineLabels, TextIsDrawnAtItsBoxAngle) {
  for (const double sy : {20.0, 40.0}) {
    chart.SetYScale(sy);
    for (const double degrees : {0.0, 30.0, -50.0, 75.0, 85.0, -85.0, 90.0, 135.0}) {
      SCOPED_TRACE(testing::Message() << "y scale " << sy << ", segment at " << degrees);
      const double r = degrees * M_PI / 180;
      const Record s = Segment(5 - 0.2 * std::cos(r), 5 - 0.2 * std::sin(r), 5 + 0.2 * std::cos(r),
                               5 + 0.2 * std::sin(r));
      CTqIsolineLabel* label = overlay._CreateLabel(&dc, "6", &s, 0);
      ASSERT_NE(label, nullptr);
      double p0[2], p1[2];
      chart.GetPixels(label->m_nodes[0].x, label->m_nodes[0].y, &p0[0], &p0[1]);
      chart.GetPixels(label->m_nodes[1].x, label->m_nodes[1].y, &p1[0], &p1[1]);
      const double box = std::atan2(-(p1[1] - p0[1]), p1[0] - p0[0]) * 180 / M_PI;
      TqRecordingDC recording(200, 200);
      overlay.DrawIsolineLabels(&recording, {label});
      ASSERT_EQ(recording.m_texts.size(), 1u);
      const double drawn = recording.m_texts[0].escapement / 10.0;
      EXPECT_LE(std::abs(drawn), 60.0);
      EXPECT_NEAR(drawn, box, 0.15);  // the escapement is whole tenths of a degree
      delete label;
    }
  }
}

// The overlay base's label builders place the box about the segment midpoint
// by the text alignment; seen in pixels (anchor at pixel (100, 100), y down).
TEST_F(IsolineLabels, BaseLabelBoxesFollowTheAlignment) {
  overlay.SelectCurrentFontIntoDC(&dc);
  const CSize extent = dc.GetTextExtent(CString("Label"));
  overlay.SelectCurrentFontOutOfDC(&dc);
  const double w = extent.cx, h = extent.cy;
  ASSERT_GT(w, 0);
  const struct {
    unsigned align;
    double left, right, top, bottom;  // box edges in pixels
  } cases[] = {
      {TA_CENTER | TA_BASELINE, 100 - w / 2, 100 + w / 2, 100 - h / 2, 100 + h / 2},
      {TA_RIGHT | TA_BOTTOM, 100 - w, 100, 100 - h, 100},  // left of the midpoint, above it
      {TA_LEFT | TA_TOP, 100, 100 + w, 100, 100 + h},      // right of it, below it
      {TA_CENTER | TA_TOP, 100 - w / 2, 100 + w / 2, 100, 100 + h},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "align " << c.align);
    const POINT a{40, 100}, b{160, 100};
    CTqIsolineLabel* labels[] = {
        overlay._CreateLabelRotated(&dc, "Label", CTqPoint(2, 5), CTqPoint(8, 5), c.align, 1.0, 0),
        overlay._CreateLabelRotated(&dc, "Label", a, b, c.align, 1.0, 0),
        overlay._CreateLabelHorizontal(&dc, "Label", POINT{40, 110}, POINT{160, 90}, c.align, 1e9, 0)};
    for (CTqIsolineLabel* label : labels) {
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->m_textAlign, c.align);
      EXPECT_EQ(label->m_levelIndex, 0);
      EXPECT_DOUBLE_EQ(label->m_x, 5);
      EXPECT_DOUBLE_EQ(label->m_y, 5);
      EXPECT_DOUBLE_EQ(label->m_angle, 0);
      EXPECT_NEAR(label->m_width, w / 20, 1e-9);
      const double expected[4][2] = {
          {c.left, c.bottom}, {c.right, c.bottom}, {c.right, c.top}, {c.left, c.top}};
      for (int i = 0; i < 4; ++i) {
        double px = 0, py = 0;
        chart.GetPixels(label->m_nodes[i].x, label->m_nodes[i].y, &px, &py);
        EXPECT_NEAR(px, expected[i][0], 1e-9) << i;
        EXPECT_NEAR(py, expected[i][1], 1e-9) << i;
        EXPECT_EQ(label->m_nodes[i].z, 0);
      }
      EXPECT_TRUE(label->m_box.IsInside((label->m_nodes[0].x + label->m_nodes[2].x) / 2,
                                        (label->m_nodes[0].y + label->m_nodes[2].y) / 2));
      delete label;
    }
  }
}

// Whether a label fits, and where a clipped segment puts it.
TEST_F(IsolineLabels, BaseLabelBoxesThatDoNotFitAreRefused) {
  overlay.SelectCurrentFontIntoDC(&dc);
  const CSize extent = dc.GetTextExtent(CString("Label"));
  overlay.SelectCurrentFontOutOfDC(&dc);
  const double w = extent.cx / 20.0, h = extent.cy;  // world width, pixel height
  const unsigned centred = TA_CENTER | TA_BASELINE;

  // Rotated: the box may be at most maxRatio times the segment long.
  const CTqPoint a(2, 2), b(6, 5);  // 5 long, at 36.87 degrees
  std::unique_ptr<CTqIsolineLabel> fits(
      overlay._CreateLabelRotated(&dc, "Label", a, b, centred, w / 5 * 1.01, 0));
  ASSERT_NE(fits, nullptr);
  EXPECT_NEAR(fits->m_angle, std::atan2(3, 4) * 180 / M_PI, 1e-9);
  EXPECT_NEAR(fits->m_width, w, 1e-9);
  EXPECT_EQ(overlay._CreateLabelRotated(&dc, "Label", a, b, centred, w / 5 * 0.99, 0), nullptr);
  // Reversed end points read the same way.
  std::unique_ptr<CTqIsolineLabel> reversed(overlay._CreateLabelRotated(&dc, "Label", b, a, centred, 10, 0));
  EXPECT_NEAR(reversed->m_angle, fits->m_angle, 1e-9);

  // Clipping to the view (0 .. 10) moves the midpoint; a segment outside gives null.
  std::unique_ptr<CTqIsolineLabel> clipped(
      overlay._CreateLabelRotated(&dc, "Label", CTqPoint(5, 5), CTqPoint(15, 5), centred, 10, 1));
  ASSERT_NE(clipped, nullptr);
  EXPECT_NEAR(clipped->m_x, 7.5, 1e-9);
  std::unique_ptr<CTqIsolineLabel> unclipped(
      overlay._CreateLabelRotated(&dc, "Label", CTqPoint(5, 5), CTqPoint(15, 5), centred, 10, 0));
  EXPECT_NEAR(unclipped->m_x, 10, 1e-9);
  EXPECT_EQ(overlay._CreateLabelRotated(&dc, "Label", CTqPoint(12, 5), CTqPoint(15, 5), centred, 10, 1),
            nullptr);

  // Horizontal: the text height against maxRatio times the segment's pixel height.
  const POINT p{40, 120}, q{160, 80};  // 40 pixels high
  std::unique_ptr<CTqIsolineLabel> tall(
      overlay._CreateLabelHorizontal(&dc, "Label", p, q, centred, h / 40 * 1.01, 0));
  ASSERT_NE(tall, nullptr);
  EXPECT_DOUBLE_EQ(tall->m_angle, 0);
  EXPECT_EQ(overlay._CreateLabelHorizontal(&dc, "Label", p, q, centred, h / 40 * 0.99, 0), nullptr);
  // A midpoint outside the view is refused only when asked to stay inside.
  const POINT r{220, 100}, s{260, 60};
  EXPECT_EQ(overlay._CreateLabelHorizontal(&dc, "Label", r, s, centred, 10, 1), nullptr);
  std::unique_ptr<CTqIsolineLabel> outside(
      overlay._CreateLabelHorizontal(&dc, "Label", r, s, centred, 10, 0));
  ASSERT_NE(outside, nullptr);
  EXPECT_NEAR(outside->m_x, 12, 1e-9);
}

// A rotation about `from` by the angle in the chart's mapping, moved onto `to`.
TEST_F(IsolineLabels, TransformationsRotateAboutTheSourcePoint) {
  const struct {
    CTqChart::EAngleMappingType mapping;
    double angle;
    CTqPoint p, expected;
  } cases[] = {
      {CTqChart::E_CARTESIAN, 0, {2, 3}, {11, 22}},  {CTqChart::E_CARTESIAN, 90, {2, 1}, {10, 21}},
      {CTqChart::E_CARTESIAN, 180, {2, 1}, {9, 20}}, {CTqChart::E_CARTESIAN, -90, {1, 3}, {12, 20}},
      {CTqChart::E_CARTESIAN, 30, {1, 1}, {10, 20}},  // the source point lands on the target
  };
  const CTqPoint to(10, 20), from(1, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle);
    chart.SetAngleMapping(c.mapping);
    const CTqArray2D<double> t = overlay.CreateTransformation(to, from, c.angle);
    const double a = c.angle * M_PI / 180;
    const double rows[2][3] = {{from.x, to.x, std::cos(a)}, {from.y, to.y, std::sin(a)}};
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(t(i, j), rows[i][j], 1e-12) << i << ", " << j;
    const CTqPoint moved = overlay.Transform(c.p, t);
    EXPECT_NEAR(moved.x, c.expected.x, 1e-12);
    EXPECT_NEAR(moved.y, c.expected.y, 1e-12);
  }
}

// Slots run from 0 to the slot count inclusive; a midpoint on the right or
// top edge of the view (or outside it) has no slot.
TEST_F(IsolineLabels, SegmentSlots) {
  const struct {
    double mx, my;
    bool found;
    int column, row;
  } cases[] = {{0, 0, true, 0, 0},      {9.5, 5, true, 10, 5},  {10, 5, false, 0, 0},
               {5, 10, false, 0, 0},    {-0.1, 5, false, 0, 0}, {9.99, 9.99, true, 10, 10},
               {0.95, 1.0, true, 1, 1}, {4.99, 0.5, true, 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "midpoint " << c.mx << ", " << c.my);
    const Record s = Segment(c.mx - 0.01, c.my, c.mx + 0.01, c.my);
    int column = -7, row = -7;
    EXPECT_EQ(overlay._Segment2jk(&s, column, row), c.found);
    EXPECT_EQ(column, c.found ? c.column : -7);
    EXPECT_EQ(row, c.found ? c.row : -7);
  }
  overlay.SetIsolineLabelSlots(1, 3);
  const Record s = Segment(5.1, 7.6, 5.1, 7.6);
  int column = 0, row = 0;
  ASSERT_TRUE(overlay._Segment2jk(&s, column, row));
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 3);
}

// A label of width 2 with an axis-parallel box from x = 4 to 6, y 4.5 .. 5.5.
CTqIsolineLabel FlatLabel() {
  CTqIsolineLabel label("1", 5, 5, 0);
  label.m_width = 2;
  const double x[4] = {4, 6, 6, 4}, y[4] = {4.5, 4.5, 5.5, 5.5};
  for (int i = 0; i < 4; ++i) label.m_nodes[i].SetData(x[i], y[i], 0);
  label.m_box.UpdateDerivedData();
  return label;
}

TEST_F(IsolineLabels, CodesAndCutsAroundALabel) {
  const CTqIsolineLabel label = FlatLabel();
  using O = CTqIMapOverlay;
  const struct {
    double x0, y0, x1, y1;
    O::EIsolineDrawCode code;
    std::vector<double> pieces;  // x, y of the remaining pieces' ends
  } cases[] = {
      {5.5, 5, 9, 5, O::Begin, {6.5, 5, 9, 5}},           // loses half the width at its start
      {5.8, 5, 6.3, 5, O::Begin, {6.3, 5, 6.3, 5}},       // shorter than half the width: a point at its end
      {1, 5, 4.5, 5, O::End, {1, 5, 3.5, 5}},             // loses half the width at its end
      {2, 5, 8, 5, O::Center, {2, 5, 4, 5, 6, 5, 8, 5}},  // a gap of the label's width round the midpoint
      {3.5, 5, 6.5, 5, O::Center, {3.5, 5, 4, 5, 6, 5, 6.5, 5}},
      // Across the box, shorter than its width: the gap takes the whole segment.
      {5, 4.2, 5, 5.8, O::Center, {5, 4.2, 5, 4.2, 5, 5.8, 5, 5.8}},
      {4.5, 5, 5.5, 5, O::Inside, {}},
      {7, 5, 9, 5, O::Outside, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "segment " << c.x0 << ", " << c.y0 << " .. " << c.x1 << ", " << c.y1);
    const Record s = Segment(c.x0, c.y0, c.x1, c.y1);
    ASSERT_EQ(overlay._LabelSegmentIntersect(&label, &s, 0), c.code);
    double out[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (c.code == O::Begin) overlay._CutBegin(&label, &s, 0, out);
    if (c.code == O::End) overlay._CutEnd(&label, &s, 0, out);
    if (c.code == O::Center) overlay._CutCenter(&label, &s, 0, out);
    for (size_t i = 0; i < c.pieces.size(); ++i) EXPECT_NEAR(out[i], c.pieces[i], 1e-12) << "value " << i;
  }
  // The second segment of a saddle record is cut at its own position.
  Record saddle = Segment(7, 1, 8, 1);
  saddle.x[2] = 1;
  saddle.y[2] = 5;
  saddle.x[3] = 4.5;
  saddle.y[3] = 5;
  EXPECT_EQ(overlay._LabelSegmentIntersect(&label, &saddle, 0), O::Outside);
  ASSERT_EQ(overlay._LabelSegmentIntersect(&label, &saddle, 2), O::End);
  double out[4];
  overlay._CutEnd(&label, &saddle, 2, out);
  EXPECT_DOUBLE_EQ(out[2], 3.5);
}

// A line drawn past a label stops short of its box on both sides, is whole
// elsewhere, and only the first label that touches a segment cuts it.
TEST_F(IsolineLabels, LinesStopShortOfTheLabel) {
  const Record s = Segment(1, 5, 9, 5);
  const Record along = Segment(4, 5, 6, 5);
  CTqIsolineLabel* label = overlay._CreateLabel(&dc, "12.5", &along, 0);
  CTqIsolineLabel far = FlatLabel();
  far.m_x = 50;
  for (CTqTriNode& n : far.m_nodes) n.x += 45;
  far.m_box.UpdateDerivedData();
  const std::list<CTqIsolineLabel*> labels = {&far, label};

  CTqSegmentPresentation pen(1, 0, CString(), CString(), RGB(0, 0, 0), 1);
  CTqOverlay::SLineStyle* style = overlay.SelectLineStyle(&dc, &pen);
  overlay.DrawLineLabelsExcluded(&dc, labels, &s, 0);
  overlay.RestoreLineStyle(&dc, style);

  const double half = label->m_width / 2;
  ASSERT_GT(half, 0.3);
  for (double x = 1.1; x < 8.95; x += 0.05) {
    SCOPED_TRACE(testing::Message() << "x " << x);
    if (std::abs(x - 5) < half - 0.1) {
      EXPECT_FALSE(Inked(x, 5));
    } else if (std::abs(x - 5) > half + 0.1) {
      EXPECT_TRUE(Inked(x, 5));
    }
  }

  // The same cut into a line set: every point lies outside the box.
  CTqPolyLineSet set(&dc);
  overlay.AddLineLabelsExcluded(set, labels, &s, 0);
  ASSERT_FALSE(set.GetPoints().empty());
  bool left = false, right = false;
  for (const POINT& p : set.GetPoints()) {
    double x = 0, y = 0;
    chart.GetWorldCoords(double(p.x), double(p.y), &x, &y);
    EXPECT_GE(std::abs(x - 5), half - 0.05);
    left |= x < 5;
    right |= x > 5;
  }
  EXPECT_TRUE(left && right);

  // With no label touching, the segment is added whole.
  CTqPolyLineSet whole(&dc);
  overlay.AddLineLabelsExcluded(whole, {&far}, &s, 0);
  long minX = 1000, maxX = -1;
  for (const POINT& p : whole.GetPoints()) {
    minX = std::min<long>(minX, p.x);
    maxX = std::max<long>(maxX, p.x);
  }
  EXPECT_EQ(minX, 20);
  EXPECT_EQ(maxX, 180);
  delete label;
}

// Labels are drawn in the isoline colour with a frame only for framed labels,
// and the device context is left as it was.
TEST_F(IsolineLabels, DrawingLabelsRestoresTheDeviceContext) {
  using O = CTqIMapOverlay;
  const COLORREF red = RGB(255, 0, 0);
  overlay.SetLineColor(O::Isoline, red);
  for (const O::EIsolineLabelType type : {O::TransparentLabel, O::OpaqueLabel, O::FrameOpaqueLabel}) {
    SCOPED_TRACE(testing::Message() << "type " << int(type));
    target.Init(255, 255, 255);
    overlay.SetIsolineLabelType(type);
    dc.SetTextColor(RGB(0, 0, 255));
    dc.SetTextAlign(0);
    dc.SetBkMode(TRANSPARENT);
    const Record s = Segment(3, 5, 7, 5);
    CTqIsolineLabel* label = overlay._CreateLabel(&dc, "888", &s, 0);
    const std::list<CTqIsolineLabel*> none;
    overlay.DrawIsolineLabels(&dc, none);
    int red0 = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) red0 += dc.GetPixel(x, y) == red;
    EXPECT_EQ(red0, 0);

    overlay.DrawIsolineLabels(&dc, {label});
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetTextAlign(), 0u);
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
    int inside = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        double wx = 0, wy = 0;
        chart.GetWorldCoords(double(x), double(y), &wx, &wy);
        if (dc.GetPixel(x, y) != red) continue;
        if (label->m_box.IsInside(wx, wy)) ++inside;
      }
    EXPECT_GT(inside, 0);
    // The frame runs along the box's bottom edge, below the text's baseline area.
    const bool framed = Inked(5, label->m_nodes[0].y);
    EXPECT_EQ(framed, type == O::FrameOpaqueLabel);
    delete label;
  }
}

}  // namespace
