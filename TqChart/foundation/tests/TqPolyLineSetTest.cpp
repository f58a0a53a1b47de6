#include <gtest/gtest.h>

#include <vector>

#include "TqChart/foundation/TqPolyLineSet.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"

namespace {

std::vector<POINT> Points(std::initializer_list<std::pair<int, int>> xy) {
  std::vector<POINT> points;
  for (const auto& p : xy) points.push_back(POINT{p.first, p.second});
  return points;
}

void ExpectPoints(const CTqPolyLineSet& set, const std::vector<POINT>& points,
                  const std::vector<DWORD>& counts) {
  ASSERT_EQ(set.GetPoints().size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(set.GetPoints()[i].x, points[i].x) << i;
    EXPECT_EQ(set.GetPoints()[i].y, points[i].y) << i;
  }
  EXPECT_EQ(set.GetPointCounts(), counts);
}

class TqLineWindow : public CWnd {
 public:
  TqLineWindow() {
    const RECT rect{0, 0, 100, 40};
    Create(nullptr, "lines", WS_VISIBLE, rect, nullptr, 0);
  }
};

// A white 100 x 40 window DC with a blue pen of the given width.
class TqLineCanvas {
 public:
  explicit TqLineCanvas(int penWidth) : m_dc(&m_window) {
    m_dc.FillSolidRect(0, 0, 100, 40, RGB(255, 255, 255));
    m_pen.CreatePen(PS_SOLID, penWidth, RGB(0, 0, 255));
    m_old = m_dc.SelectObject(&m_pen);
  }
  ~TqLineCanvas() { m_dc.SelectObject(m_old); }
  CDC* Dc() { return &m_dc; }
  bool Blue(int x, int y) { return m_dc.GetPixel(x, y) == RGB(0, 0, 255); }

 private:
  TqLineWindow m_window;
  CClientDC m_dc;
  CPen m_pen;
  CPen* m_old = nullptr;
};

TEST(TqPolyLineSetTest, SegmentsThatContinueTheLastPolylineJoinIt) {
  CTqPolyLineSet set(nullptr);
  set.AddLine(0, 0, 10, 0);
  set.AddLine(10, 0, 10, 10);
  set.AddLine(5, 5, 6, 6);
  ExpectPoints(set, Points({{0, 0}, {10, 0}, {10, 10}, {5, 5}, {6, 6}}), {3, 2});

  CTqPolyLineSet extended(nullptr);
  extended.AddLineExtended(0, 0, 10, 0);
  ExpectPoints(extended, Points({{0, 0}, {10, 0}, {0, 0}}), {3});
  extended.AddLineExtended(0, 0, 0, 10);
  ExpectPoints(extended, Points({{0, 0}, {10, 0}, {0, 0}, {0, 10}, {0, 0}}), {5});

  // A whole polyline never joins the one before, even when it starts at its end.
  extended.AddPolyLine(Points({{0, 0}, {3, 3}}));
  EXPECT_EQ(extended.GetPointCounts(), (std::vector<DWORD>{5, 2}));

  CTqPolyLineSet copy(extended);
  EXPECT_EQ(copy.GetPointCounts(), extended.GetPointCounts());
}

TEST(TqPolyLineSetTest, PassingTheFlushThresholdDrawsAndEmpties) {
  TqLineCanvas canvas(1);
  CTqPolyLineSet set(canvas.Dc());
  set.SetFlushThreshold(4);
  set.AddLine(10, 5, 30, 5);
  set.AddLine(10, 15, 30, 15);
  EXPECT_EQ(set.GetPoints().size(), 4u);
  EXPECT_FALSE(canvas.Blue(20, 5)) << "nothing drawn before the flush";
  set.AddLine(10, 25, 30, 25);
  EXPECT_TRUE(set.GetPoints().empty());
  EXPECT_TRUE(set.GetPointCounts().empty());
  for (int y : {5, 15, 25}) EXPECT_TRUE(canvas.Blue(20, y)) << y;
}

TEST(TqPolyLineSetTest, WidePensThinAboveTheBigDataThresholdOnScreenOnly) {
  struct Case {
    const char* name;
    int penWidth;
    unsigned long bigData;
    bool thinned;
  };
  const Case cases[] = {
      {"wide pen, many points", 3, 2, true},
      {"wide pen, few points", 3, 100, false},
      {"thin pen, many points", 1, 2, false},
  };
  for (const Case& c : cases) {
    TqLineCanvas canvas(c.penWidth);
    CTqPolyLineSet set(canvas.Dc());
    set.SetBigDataThreshold(c.bigData);
    set.AddLine(10, 20, 90, 20);
    set.AddLine(50, 30, 60, 30);
    EXPECT_NE(set.Draw(), 0) << c.name;
    EXPECT_TRUE(canvas.Blue(50, 20)) << c.name;
    // A 3-pixel pen paints the rows beside the line as well.
    EXPECT_EQ(canvas.Blue(50, 21), c.penWidth > 1 && !c.thinned) << c.name;
    EXPECT_EQ(set.IsThinPenForced(), c.thinned ? 1 : 0) << c.name;
    EXPECT_EQ(set.GetPoints().size(), 4u) << "Draw keeps the content";
  }

  // Once thinned, later draws of the set stay thin, also below the threshold.
  TqLineCanvas canvas(3);
  CTqPolyLineSet set(canvas.Dc());
  set.SetBigDataThreshold(2);
  set.AddLine(10, 20, 90, 20);
  set.AddLine(50, 30, 60, 30);
  set.Draw();
  set.Empty();
  set.AddLine(10, 10, 90, 10);
  set.Draw();
  EXPECT_TRUE(canvas.Blue(50, 10));
  EXPECT_FALSE(canvas.Blue(50, 11));
}

TEST(TqPolyLineSetTest, DestroyingAFilledSetDrawsNothing) {
  TqLineCanvas canvas(1);
  {
    CTqPolyLineSet set(canvas.Dc());
    set.AddLine(10, 20, 90, 20);
  }
  EXPECT_FALSE(canvas.Blue(50, 20));
}

}  // namespace
