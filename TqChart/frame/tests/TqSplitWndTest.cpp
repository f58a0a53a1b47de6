/*
 * Drives a CTqSplitWndManager the way a host view does: create a tiling, size it, pass it mouse
 * input and draw it, then compare placements, chart views, cursors and pixels with worked values.
 * Mouse points are in the view's client coordinates while a chart works in those of its window, so
 * helpers convert between the two. A drag zooms only after SetZoomIn has armed the window, and the
 * zoom ends that mode. The new view then reaches the sibling windows according to their
 * synchronisation type. The last test uses a CTqHighPrecisionWnd without a manager and prints it
 * to a PDF.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqCustomInitChart.h"
#include "TqChart/frame/TqHighPrecisionWnd.h"
#include "TqChart/frame/TqInitChart.h"
#include "TqChart/frame/TqOverlay.h"
#include "TqChart/frame/TqSplitWnd.h"
#include "TqChart/frame/TqSplitWndManager.h"
#include "TqFrameTestSupport.h"
#include "platform/gdi/DC.h"

namespace {

using Manager = CTqSplitWndManager;

// Fills the pixel area of its chart's active coordinate system black.
class TqFillOverlay : public CTqOverlay {
 public:
  explicit TqFillOverlay(CTqChart* chart) : m_chart(chart) { SetDataValid(1); }
  void Draw(CDC* dc) override {
    RECT area;
    // Asked for at each draw, so the fill follows the chart when it has been laid out anew, for
    // example for a page.
    m_chart->GetActiveCoordinateSystem()->GetArea(&area);
    dc->FillSolidRect(&area, RGB(0, 0, 0));
  }

 private:
  // Borrowed: it is the chart the overlay is added to, and nothing here deletes it.
  CTqChart* m_chart;
};

class TqSplitWndTest : public ::testing::Test {
 protected:
  TqSplitWndTest() : m_view(1000, 800) {}
  void SetUp() override { setenv("TQCHART_NO_REGISTRY", "1", 1); }

  static CRect Placement(CTqSplitWnd* window) {
    CRect rect;
    window->GetWindowRect(&rect);
    return rect;
  }
  // Presses at `from`, drags to `to` and releases there, in the view's client coordinates.
  static void Drag(Manager& manager, CPoint from, CPoint to) {
    // All three calls go through the manager, which finds the window from the point. The move and
    // the release share one point, so the box last drawn is also the one that is zoomed.
    manager.LButtonDown(0, from);
    manager.MouseMove(0, to);
    manager.LButtonUp(0, to);
  }
  static CTqRectangle View(CTqChart* chart) {
    CTqRectangle view;
    chart->GetView(&view);
    return view;
  }
  // World coordinates of a point of the view for a window's chart.
  static void World(CTqSplitWnd* window, CPoint global, double& x, double& y) {
    // GlobalToLocal changes its argument in place. The point was passed by value, so the caller's
    // copy stays in view coordinates.
    window->GlobalToLocal(global);
    window->GetChart()->GetWorldCoords((int)global.x, (int)global.y, &x, &y);
  }
  // The middle of a window's plot area, in the view's client coordinates.
  static CPoint PlotCentre(CTqSplitWnd* window) {
    // The area is in the window's own coordinates, so the centre has to be converted before it can
    // serve as a mouse position. Odd sums lose their half pixel in the division.
    RECT area;
    window->GetChart()->GetActiveCoordinateSystem()->GetArea(&area);
    CPoint centre((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    window->LocalToGlobal(centre);
    return centre;
  }

  // Declared in the fixture so that it outlives the managers and windows, which are locals of the
  // tests and are created on it.
  TqHostWindow m_view;
};

TEST_F(TqSplitWndTest, TilingOfEveryLayout) {
  struct Case {
    int type;
    std::vector<CRect> windows;  // left, top, width, height as rectangles
    int overview;                // the window with white-out, -1 for none
  };
  // Takes a width and a height where CRect wants the right and bottom edges. The tables agree with
  // equal shares cut to whole pixels: three columns get (1000 - 4 * 5) / 3 = 326.67, so the width
  // is 326 and the third left edge is 5 + 2 * 331.67 = 668.33, cut to 668. An overview takes 0.4
  // of the inner 990 x 790, which is 396 x 316; against the right border it starts at 995 - 396 =
  // 599.
  auto at = [](int x, int y, int w, int h) { return CRect(x, y, x + w, y + h); };
  // A 1000 x 800 view, border 5, overview ratio 0.4.
  const Case cases[] = {
      {0, {at(5, 5, 990, 790)}, -1},
      {1, {at(5, 5, 492, 790), at(502, 5, 492, 790)}, -1},
      {2, {at(5, 5, 990, 392), at(5, 402, 990, 392)}, -1},
      {3, {at(5, 5, 326, 790), at(336, 5, 326, 790), at(668, 5, 326, 790)}, -1},
      {4, {at(5, 5, 990, 260), at(5, 270, 990, 260), at(5, 535, 990, 260)}, -1},
      {5, {at(5, 5, 492, 790), at(502, 5, 492, 392), at(502, 402, 492, 392)}, -1},
      {6, {at(5, 5, 990, 392), at(5, 402, 492, 392), at(502, 402, 492, 392)}, -1},
      {7, {at(502, 5, 492, 790), at(5, 5, 492, 392), at(5, 402, 492, 392)}, -1},
      {8, {at(5, 402, 990, 392), at(5, 5, 492, 392), at(502, 5, 492, 392)}, -1},
      {9, {at(5, 5, 492, 392), at(502, 5, 492, 392), at(5, 402, 492, 392), at(502, 402, 492, 392)}, -1},
      {10, {at(5, 5, 990, 790), at(599, 5, 396, 316)}, 1},
      {11, {at(5, 5, 990, 790), at(599, 479, 396, 316)}, 1},
      {12, {at(5, 5, 990, 790), at(5, 479, 396, 316)}, 1},
      {13, {at(5, 5, 990, 790), at(5, 5, 396, 316)}, 1},
      {15, {}, -1},
      {-1, {}, -1},
  };
  for (const Case& c : cases) {
    // A fresh manager for each row, because a second Create on the same one would change nothing.
    Manager manager;
    manager.Create(&m_view, Manager::EWindowTileType(c.type));
    ASSERT_EQ(manager.GetWindowCount(), (int64_t)c.windows.size()) << "type " << c.type;
    for (size_t i = 0; i < c.windows.size(); ++i) {
      CTqSplitWnd* window = manager.GetWindowByNum((int)i);
      EXPECT_EQ(Placement(window), c.windows[i]) << "type " << c.type << " window " << i;
      EXPECT_EQ(window->IsWhiteOut(), (int)i == c.overview ? 1 : 0) << "type " << c.type << " window " << i;
      // The windows stay hidden: drawing and mouse input reach them through the manager, not
      // through window messages.
      EXPECT_FALSE(window->IsWindowVisible());
    }
    // The window made last is the active one. Layout numbers 15 and -1 make no windows, which
    // leaves the active window null.
    EXPECT_EQ(manager.GetActiveWindow(),
              c.windows.empty() ? nullptr : manager.GetWindowByNum(c.windows.size() - 1));
  }
}

TEST_F(TqSplitWndTest, LayoutFollowsTheSizeBorderAndRatio) {
  Manager manager;
  manager.Create(&m_view, Manager::E_TILE_OVERVIEW_BOTTOM_RIGHT);
  manager.SetBorderWidth(0);
  manager.SetOverviewSideRatioPct(25);
  EXPECT_EQ(manager.GetOverviewSideRatio(), 0.25);
  // A quarter of 400 x 200 is 100 x 50, so with no border the bottom right overview starts at
  // (300, 150).
  manager.OnSize(0, 400, 200);
  EXPECT_EQ(Placement(manager.GetWindowByNum(0)), CRect(0, 0, 400, 200));
  EXPECT_EQ(Placement(manager.GetWindowByNum(1)), CRect(300, 150, 400, 200));
  // The printing form lays out inside an area, offset by its corner.
  manager.OnSize(nullptr, CRect(100, 50, 500, 250), CRect());
  // The area is 400 x 200 again, so the overview is at (300, 150) within it and moves by the
  // corner (100, 50) to (400, 200).
  EXPECT_EQ(Placement(manager.GetWindowByNum(1)), CRect(400, 200, 500, 250));
  // A second Create changes nothing.
  manager.Create(&m_view, Manager::E_TILE_FOUR);
  EXPECT_EQ(manager.GetWindowCount(), 2);
  EXPECT_EQ(manager.GetWindowTileType(), Manager::E_TILE_OVERVIEW_BOTTOM_RIGHT);
}

TEST_F(TqSplitWndTest, CustomPlacementInPercent) {
  CTqCustomInitChart parameters[2];
  parameters[0].SetPosition(60, 10, 70, 20);  // sorted: 10..60 wide, 20..70 high
  parameters[1].SetPosition(0, 100, 0, 100);
  EXPECT_EQ(parameters[0].m_left, 10);
  EXPECT_EQ(parameters[0].m_right, 60);
  EXPECT_EQ(parameters[0].m_top, 20);
  EXPECT_EQ(parameters[0].m_bottom, 70);
  Manager manager;
  manager.CreateCustom(&m_view, parameters, 2);
  EXPECT_EQ(manager.GetWindowTileType(), Manager::E_TILE_CUSTOM);
  // Percentages of the whole 1000 x 800 view: 10 and 60 give x 100 and 600, 20 and 70 give y 160
  // and 560. No border is taken off, unlike in the fixed layouts.
  EXPECT_EQ(Placement(manager.GetWindowByNum(0)), CRect(100, 160, 600, 560));
  EXPECT_EQ(Placement(manager.GetWindowByNum(1)), CRect(0, 0, 1000, 800));
  double left = 0, right = 0, top = 0, bottom = 0;
  // The extent comes back as fractions in the order left, right, top, bottom, so the 60 percent
  // edge is 0.6.
  EXPECT_EQ(manager.GetWindowByNum(0)->GetLogicalExtent(left, right, top, bottom), 1);
  EXPECT_DOUBLE_EQ(right, 0.6);

  // A window made from plain parameters reports no extent and leaves the arguments alone.
  CTqInitChart plain;
  CTqSplitWnd window(&plain);
  // A marker value in all four: left alone, they still add up to -28.
  left = right = top = bottom = -7;
  EXPECT_EQ(window.GetLogicalExtent(left, right, top, bottom), 0);
  EXPECT_EQ(left + right + top + bottom, -28);
}

TEST_F(TqSplitWndTest, WindowsAndChartsByNumberAndPoint) {
  Manager manager;
  manager.Create(&m_view, Manager::E_TILE_TWO_COLUMNS);
  EXPECT_EQ(manager.GetWindowByNum(-1), nullptr);
  EXPECT_EQ(manager.GetWindowByNum(2), nullptr);
  EXPECT_EQ(manager.GetChartByNum(2), nullptr);
  EXPECT_EQ(manager.GetChartByNum(1), manager.GetWindowByNum(1)->GetChart());
  // Window 0 spans x 5 to 497 and window 1 starts at 502. The point 497 is on an edge that
  // CRect::PtInRect would leave out, and 499 lies in the gap.
  EXPECT_EQ(manager.GetWindow(CPoint(600, 400)), manager.GetWindowByNum(1));
  EXPECT_EQ(manager.GetWindow(CPoint(497, 400)), manager.GetWindowByNum(0)) << "right edge included";
  EXPECT_EQ(manager.GetWindow(CPoint(499, 400)), nullptr) << "in the border";
  // A press in the border reaches no window: the armed window still waits for its press.
  CTqSplitWnd* left = manager.GetWindowByNum(0);
  left->SetZoomIn();
  // This drag ends inside window 0, but it is the press that counts, so the view stays as it was
  // and the window stays armed.
  Drag(manager, CPoint(499, 400), CPoint(300, 300));
  EXPECT_EQ(View(left->GetChart()).x1, 100);
  Drag(manager, CPoint(200, 300), CPoint(300, 400));
  EXPECT_LT(View(left->GetChart()).x1, 100);
  CPrintInfo info;
  EXPECT_TRUE(manager.OnPreparePrinting(&info));
  // Both windows go on the same page.
  EXPECT_EQ(info.GetMaxPage(), 1u);
}

TEST_F(TqSplitWndTest, ChartsAreMadeFromTheirParameters) {
  CTqInitChart parameters[2];
  parameters[0].SetSizeAndType(CTqChart::E_XY_PLOT, -10, 5, 30, 25, 0, "m", "s");
  parameters[0].SetTitle(1, "Water level");
  parameters[0].SetAxisText(1, "Distance", "Depth");
  parameters[0].EnableGridlines(0);
  Manager manager;
  // The array is passed without a count, so it has to hold an entry for each window of the layout,
  // in window order.
  manager.Create(&m_view, Manager::E_TILE_TWO_ROWS, parameters);
  CTqChart* chart = manager.GetChartByNum(0);
  ASSERT_TRUE(chart->IsCreated());
  CTqRectangle area;
  chart->GetDataArea(&area);
  EXPECT_EQ((std::vector<double>{area.x0, area.y0, area.x1, area.y1}), (std::vector<double>{-10, 5, 30, 25}));
  EXPECT_EQ(chart->GetTitle(), "Water level");
  EXPECT_EQ(chart->GetDrawTitle(), 1);
  EXPECT_EQ(chart->GetDrawGrid(), 0);
  CTqCoordinateSystem* system = chart->GetActiveCoordinateSystem();
  EXPECT_EQ(system->GetAxisEquivalent(2)->GetAxisLabel(), "Distance");
  EXPECT_EQ(system->GetAxisEquivalent(4)->GetAxisLabel(), "Depth");
  // Default parameters: 0 to 100, no title, grid lines on.
  CTqChart* plain = manager.GetChartByNum(1);
  plain->GetView(&area);
  EXPECT_EQ((std::vector<double>{area.x0, area.y0, area.x1, area.y1}), (std::vector<double>{0, 0, 100, 100}));
  EXPECT_EQ(plain->GetDrawTitle(), 0);
  EXPECT_EQ(plain->GetDrawGrid(), 1);
}

// A drag in window 0 and the views of its siblings, by their synchronisation.
TEST_F(TqSplitWndTest, DragZoomChangesTheViewAndTheFollowingSiblings) {
  CTqInitChart parameters[4];
  const CTqInitChart::ESyncType sync[4] = {CTqInitChart::E_SYNC_NONE, CTqInitChart::E_SYNC_HORIZONTAL,
                                           CTqInitChart::E_SYNC_VERTICAL, CTqInitChart::E_SYNC_BOTH};
  for (int i = 0; i < 4; ++i) parameters[i].SetSynchronizationType(sync[i]);
  Manager manager;
  manager.Create(&m_view, Manager::E_TILE_FOUR, parameters);
  CTqSplitWnd* source = manager.GetWindowByNum(0);
  const CPoint centre = PlotCentre(source);
  // Pixel y grows downwards and world y upwards, so the press, 40 pixels above the centre, gives
  // the view's top and the release its bottom. At 100 x 70 pixels the box is far from flat in
  // either direction.
  const CPoint from(centre.x - 60, centre.y - 40), to(centre.x + 40, centre.y + 30);
  double left, top, right, bottom;
  World(source, from, left, top);
  World(source, to, right, bottom);
  // A press outside zoom-in mode does nothing.
  Drag(manager, from, to);
  EXPECT_EQ(View(source->GetChart()).x0, 0);

  // Clears any pending paint, so that the IsInvalid check below can be put down to the zoom.
  m_view.ValidateRect(nullptr);
  source->SetZoomIn();
  Drag(manager, from, to);
  const CTqRectangle zoomed = View(source->GetChart());
  EXPECT_DOUBLE_EQ(zoomed.x0, left);
  EXPECT_DOUBLE_EQ(zoomed.x1, right);
  EXPECT_DOUBLE_EQ(zoomed.y0, bottom);
  EXPECT_DOUBLE_EQ(zoomed.y1, top);
  EXPECT_TRUE(source->GetChart()->IsPreviousView()) << "pushed on the history";
  EXPECT_TRUE(m_view.IsInvalid());
  struct Expected {
    double x0, y0, x1, y1;
  };
  // Window 1 takes the x range and keeps 0 to 100 in y, window 2 does the reverse, and window 3
  // takes both. The loop starts at 1 because the source was checked above.
  const Expected expected[4] = {
      {left, bottom, right, top}, {left, 0, right, 100}, {0, bottom, 100, top}, {left, bottom, right, top}};
  for (int i = 1; i < 4; ++i) {
    const CTqRectangle view = View(manager.GetChartByNum(i));
    EXPECT_EQ((std::vector<double>{view.x0, view.y0, view.x1, view.y1}),
              (std::vector<double>{expected[i].x0, expected[i].y0, expected[i].x1, expected[i].y1}))
        << "window " << i;
  }

  // Zoom-in mode lasts for one zoom; a second drag changes nothing.
  Drag(manager, from, CPoint(to.x + 50, to.y + 50));
  EXPECT_DOUBLE_EQ(View(source->GetChart()).x1, right);

  // A zoom in a following window reaches the others, but it does not pass on
  // what it received: window 0 follows nothing.
  CTqSplitWnd* both = manager.GetWindowByNum(3);
  both->SetView(1, 2, 3, 4);
  EXPECT_DOUBLE_EQ(View(source->GetChart()).x0, left);
  EXPECT_EQ(View(manager.GetChartByNum(1)).x0, 1);
  EXPECT_EQ(View(manager.GetChartByNum(2)).y0, 2);

  // Zooming out returns to the data area, and the followers go with it.
  source->ZoomOut();
  const CTqRectangle out = View(source->GetChart());
  EXPECT_EQ((std::vector<double>{out.x0, out.y0, out.x1, out.y1}), (std::vector<double>{0, 0, 100, 100}));
  // Window 3 had been sent to x 1 to 3 by its own SetView, yet the source still brings it back.
  EXPECT_EQ(View(manager.GetChartByNum(3)).x1, 100);
}

// Panning: the host moves a window's view without changing its size; the
// followers move along in their own directions, and the history steps back.
TEST_F(TqSplitWndTest, PanningMovesTheFollowersAlong) {
  CTqInitChart parameters[4];
  const CTqInitChart::ESyncType sync[4] = {CTqInitChart::E_SYNC_NONE, CTqInitChart::E_SYNC_HORIZONTAL,
                                           CTqInitChart::E_SYNC_VERTICAL, CTqInitChart::E_SYNC_BOTH};
  for (int i = 0; i < 4; ++i) parameters[i].SetSynchronizationType(sync[i]);
  Manager manager;
  manager.Create(&m_view, Manager::E_TILE_FOUR, parameters);
  CTqSplitWnd* source = manager.GetWindowByNum(0);
  // Set on the charts directly, not through their windows. A range of 10 to 30 differs from
  // anything the source is given, so a kept range can be told from a followed one.
  for (int i = 1; i < 4; ++i) manager.GetChartByNum(i)->SetView(10, 10, 30, 30, 0);
  source->SetView(20, 40, 60, 80);
  source->SetView(60, 30, 20, 70);  // corners in any order: 40 to the right, 10 down
  struct Expected {
    double x0, y0, x1, y1;
  };
  // The second call sorts to x 20 to 60 and y 30 to 70. That is 40 x 40 like the view before it,
  // with y moved down by 10. Window 1 follows in x and keeps its own y of 10 to 30, window 2 keeps
  // its x and follows in y, and window 3 follows in both.
  const Expected expected[4] = {{20, 30, 60, 70}, {20, 10, 60, 30}, {10, 30, 30, 70}, {20, 30, 60, 70}};
  for (int i = 0; i < 4; ++i) {
    const CTqRectangle view = View(manager.GetChartByNum(i));
    EXPECT_EQ((std::vector<double>{view.x0, view.y0, view.x1, view.y1}),
              (std::vector<double>{expected[i].x0, expected[i].y0, expected[i].x1, expected[i].y1}))
        << "window " << i;
  }
  // The move is a step of its own in the history, so the view before it is the one from the first
  // SetView and not the data area.
  CTqRectangle previous;
  source->GetChart()->GetPreviousView(&previous);
  EXPECT_EQ((std::vector<double>{previous.x0, previous.y0, previous.x1, previous.y1}),
            (std::vector<double>{20, 40, 60, 80}));
}

TEST_F(TqSplitWndTest, FlatDragsZoomOneDirectionAndAClickZoomsByTwo) {
  Manager manager;
  manager.Create(&m_view, Manager::E_TILE_ONE);
  CTqSplitWnd* window = manager.GetWindowByNum(0);
  CTqChart* chart = window->GetChart();
  const CPoint c = PlotCentre(window);
  struct Case {
    CPoint to;
    bool xChanges, yChanges;
  };
  // A side of 3 pixels counts as flat, so its direction keeps the full 0 to 100. The last drag
  // runs up and to the left, which must zoom just as well.
  const Case cases[] = {{CPoint(c.x + 100, c.y + 3), true, false},
                        {CPoint(c.x + 3, c.y + 100), false, true},
                        {CPoint(c.x - 100, c.y - 100), true, true}};
  for (const Case& k : cases) {
    // Both the view and the zoom mode have to be set again for each row, because the drag before
    // it changed the one and used up the other.
    chart->SetView(0, 0, 100, 100, 0);
    window->SetZoomIn();
    Drag(manager, c, k.to);
    const CTqRectangle v = View(chart);
    EXPECT_EQ(v.x0 != 0 || v.x1 != 100, k.xChanges) << k.to.x << "," << k.to.y;
    EXPECT_EQ(v.y0 != 0 || v.y1 != 100, k.yChanges) << k.to.x << "," << k.to.y;
  }

  // A click: half the width and height, centred on the point (to a pixel).
  chart->SetView(0, 0, 100, 100, 0);
  double px = 0, py = 0;
  const CPoint click(c.x + 30, c.y - 20);
  World(window, click, px, py);
  // World units per pixel along x; the calls with 1 as the second argument give the same for y.
  // The box is made of whole pixels, so its size and centre can be off by a small number of them.
  const double perPixel = chart->PixelsToWorld(1, 0);
  window->SetZoomIn();
  // Press and release at one point with no move between them make the click. The view is 100 wide,
  // so 50 is expected.
  manager.LButtonDown(0, click);
  manager.LButtonUp(0, click);
  const CTqRectangle v = View(chart);
  EXPECT_NEAR(v.x1 - v.x0, 50, 2 * perPixel);
  EXPECT_NEAR(v.y1 - v.y0, 50, 2 * chart->PixelsToWorld(1, 1));
  EXPECT_NEAR((v.x0 + v.x1) / 2, px, 2 * perPixel);
  EXPECT_NEAR((v.y0 + v.y1) / 2, py, 2 * chart->PixelsToWorld(1, 1));
}

TEST_F(TqSplitWndTest, FixedAspectZoomKeepsThePlotProportions) {
  CTqInitChart parameters;
  parameters.SetSizeAndType(CTqChart::E_XY_FIXED_ASPECT_PLOT, 0, 0, 100, 100, 0, "m", "m");
  Manager manager;
  manager.Create(&m_view, Manager::E_TILE_ONE, &parameters);
  CTqSplitWnd* window = manager.GetWindowByNum(0);
  CTqChart* chart = window->GetChart();
  ASSERT_EQ(chart->GetAspectType(), CTqCoordinateSystem::E_FIXED_ASPECT);
  // The space for the plot: the window without the coordinate system's borders.
  int bottomBorder = 0, topBorder = 0, leftBorder = 0, rightBorder = 0;
  // The order is bottom, top, left, right; swapping arguments would still compile and give a wrong
  // aspect.
  chart->GetActiveCoordinateSystem()->GetBorderArea(&bottomBorder, &topBorder, &leftBorder, &rightBorder);
  CRect client;
  window->GetClientRect(&client);
  // Height over width, the same way round as the ratio of the zoomed view below.
  const double plotAspect =
      double(client.Height() - topBorder - bottomBorder) / (client.Width() - leftBorder - rightBorder);
  // The drag is 200 x 50, which is 50 / 200 = 0.25. If the plot had that shape, the test would
  // pass even without any correction.
  ASSERT_NE(plotAspect, 0.25) << "the drag itself must not have the plot's shape";
  const CPoint from = PlotCentre(window), to(from.x + 200, from.y + 50);
  double left, top;
  World(window, from, left, top);
  window->SetZoomIn();
  Drag(manager, from, to);
  const CTqRectangle v = View(chart);
  // The press corner stays; the box is the plot area's shape, 50 pixels high.
  EXPECT_NEAR(v.x0, left, 1e-9);
  EXPECT_NEAR(v.y1, top, 1e-9);
  // The box is 50 pixels high, so a fiftieth of its world height is one pixel. The tolerance
  // allows for two such pixels in proportion to the width.
  const double perPixel = (v.y1 - v.y0) / 50;
  EXPECT_NEAR((v.y1 - v.y0) / (v.x1 - v.x0), plotAspect, 2 * perPixel / (v.x1 - v.x0));
}

TEST_F(TqSplitWndTest, RubberBandInvertsTheParent) {
  Manager manager;
  manager.Create(&m_view, Manager::E_TILE_TWO_COLUMNS);
  CTqSplitWnd* window = manager.GetWindowByNum(1);
  // The band is drawn on the parent view, so its pixels are read there and not from the window
  // being zoomed.
  CClientDC dc(&m_view);
  // On white, an inverted pixel reads as black, and inverting it again gives white. That is how
  // the erased box can be checked below.
  dc.FillSolidRect(0, 0, 1000, 800, RGB(255, 255, 255));
  auto black = [&](int x, int y) { return dc.GetPixel(x, y) == RGB(0, 0, 0); };
  const CPoint from(600, 300);
  window->SetZoomIn();
  manager.LButtonDown(0, from);
  manager.MouseMove(0, CPoint(700, 400));
  EXPECT_TRUE(black(650, 300)) << "top edge of the box";
  EXPECT_TRUE(black(699, 350)) << "right edge (the last column inside)";
  EXPECT_FALSE(black(650, 350)) << "inside";
  manager.MouseMove(0, CPoint(750, 302));  // nearly flat: a horizontal span
  EXPECT_FALSE(black(699, 350)) << "the previous box is erased";
  EXPECT_TRUE(black(680, 300)) << "the span's line";
  // The span starts at x 600, so this point is 10 pixels in from the arrow's tip and 2 below its
  // line. The line alone would not cover it.
  EXPECT_TRUE(black(600 + 10, 300 + 2)) << "inside the left arrowhead";
  RECT area;
  window->GetChart()->GetActiveCoordinateSystem()->GetArea(&area);
  // The area is in window coordinates. The first 5 is the window's top in the view, and the last 5
  // steps back up from the plot's bottom edge.
  EXPECT_TRUE(black(750, 5 + area.bottom - 5)) << "the span's end line across the plot area";
  manager.LButtonUp(0, CPoint(750, 302));
}

TEST_F(TqSplitWndTest, ZoomCursorIsShownUntilTheZoomEnds) {
  Manager manager;
  manager.Create(&m_view, Manager::E_TILE_TWO_COLUMNS);
  CTqSplitWnd* window = manager.GetWindowByNum(1);
  // Kept for comparison: the end of the zoom has to bring back exactly this cursor.
  const HCURSOR before = window->GetActiveCursor();
  window->SetZoomIn();
  const HCURSOR zoom = window->GetActiveCursor();
  ASSERT_NE(zoom, before);
  EXPECT_EQ(GetCursor(), zoom);
  SIZE size{};
  POINT hotSpot{};
  ASSERT_TRUE(TqGetCursorShape(zoom, &size, &hotSpot));
  EXPECT_EQ(size.cx, 32);
  EXPECT_EQ(size.cy, 32);
  EXPECT_EQ(hotSpot.x, 12);
  EXPECT_EQ(hotSpot.y, 12);
  EXPECT_EQ(window->SetNewCursor(2486), 0) << "already active";
  // The view asks the manager: the cursor of the window under the point,
  // else the first window's.
  EXPECT_EQ(manager.GetActiveCursor(CPoint(700, 400)), zoom);
  EXPECT_EQ(manager.GetActiveCursor(CPoint(200, 400)), before);
  EXPECT_EQ(manager.GetActiveCursor(CPoint(499, 400)), before);
  // SetZoomIn has already set the zoom cursor. Clearing it first shows that OnSetCursor sets it by
  // itself.
  SetCursor(nullptr);
  window->OnSetCursor(window, HTCLIENT, 0);
  EXPECT_EQ(GetCursor(), zoom);

  const CPoint c = PlotCentre(window);
  Drag(manager, c, CPoint(c.x + 50, c.y + 50));
  EXPECT_EQ(window->GetActiveCursor(), before);
  // The end of the zoom has already put the old cursor back, so there is nothing left to restore
  // and the call returns 0.
  EXPECT_EQ(window->RestoreOldCursor(), 0);
}

TEST_F(TqSplitWndTest, OverviewCoversTheChartBeneathIt) {
  CTqInitChart parameters[2];
  // Grid lines in the overview could run through the sampled centre of its plot and spoil the
  // check for white.
  parameters[1].EnableGridlines(0);
  Manager manager;
  manager.Create(&m_view, Manager::E_TILE_OVERVIEW_TOP_RIGHT, parameters);
  CTqChart* main = manager.GetChartByNum(0);
  main->SetDrawGrid(0);
  // Fills the main plot, including the part beneath the overview, so white pixels there can come
  // only from the overview's white-out.
  main->AddOverlay(new TqFillOverlay(main));
  CTqSplitWnd* overview = manager.GetWindowByNum(1);
  const CPoint inside = PlotCentre(overview);
  const CPoint mainOnly(300, 600);

  // On the screen and on a page: the overview's window is white, the main chart black elsewhere.
  TqHostWindow page(1000, 800);
  CClientDC pageDC(&page);
  CClientDC screen(&m_view);
  manager.OnDraw(&screen);
  manager.SizeAndDraw(&pageDC, CRect(), CRect(), 1);
  // The page is as large as the view, so the same positions can be read from both. The checks run
  // after both draws, so they also show that laying out for the page left the screen's picture
  // alone.
  for (CDC* dc : {static_cast<CDC*>(&screen), static_cast<CDC*>(&pageDC)}) {
    EXPECT_EQ(dc->GetPixel(inside.x, inside.y), RGB(255, 255, 255));
    EXPECT_EQ(dc->GetPixel(mainOnly.x, mainOnly.y), RGB(0, 0, 0));
    // The page's white-out is where the overview is, not at the page's corner.
    EXPECT_EQ(dc->GetPixel(100, 100), RGB(0, 0, 0));
  }
}

TEST_F(TqSplitWndTest, HighPrecisionWindowHoldsPaintWhilePrinting) {
  CTqCustomInitChart parameters(CTqChart::E_XY_PLOT, 0, 0, 10, 10, 0, "m", "m");
  parameters.SetPosition(10, 20, 30, 40);
  CTqHighPrecisionWnd window(&parameters);
  ASSERT_TRUE(window.Create(nullptr, "chart", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &m_view, 1));
  CTqRectangle view;
  window.GetChart()->GetView(&view);
  EXPECT_EQ(view.x1, 10);

  // An overlay that asks for a screen paint while the chart prints.
  struct SReentrant : CTqOverlay {
    CTqHighPrecisionWnd* window = nullptr;
    CDC* screen = nullptr;
    // Counts the calls to Draw; a nested paint that got through would raise it to 2.
    int draws = 0;
    void Draw(CDC*) override {
      // The counter goes up before the nested call, so a paint that did get through would find it
      // at 2 and not recurse again.
      if (++draws == 1) window->OnDraw(screen);
    }
  };
  auto* overlay = new SReentrant;
  overlay->window = &window;
  CClientDC screen(&m_view);
  // Has to be set before the first draw, because that is when the overlay passes it on to OnDraw.
  overlay->screen = &screen;
  overlay->SetDataValid(1);
  window.GetChart()->AddOverlay(overlay);

  TqTempFolder folder("tq_high_precision");
  CDC printer;
  ASSERT_TRUE(printer.Attach(TqCreatePdfPrinterDC(folder.File("page.pdf").c_str(), 210, 297, 300)));
  // Set by hand, since no print framework runs here to mark the DC as printing.
  printer.m_bPrinting = TRUE;
  printer.StartDoc("chart");
  printer.StartPage();
  // Another mapping mode and a shifted origin are set on purpose: OnDraw must bring the DC to
  // MM_TEXT with its origin at (0, 0), as checked below.
  printer.SetMapMode(MM_ISOTROPIC);
  printer.SetViewportOrg(7, 7);
  // Without this, a paint still pending from the setup could pass for the repaint that printing is
  // expected to ask for.
  m_view.ValidateRect(nullptr);
  window.OnDraw(&printer);
  EXPECT_EQ(overlay->draws, 1) << "the paint during printing drew nothing";
  EXPECT_TRUE(m_view.IsInvalid()) << "and became a repaint of the parent";
  EXPECT_EQ(printer.GetMapMode(), MM_TEXT);
  EXPECT_EQ(printer.GetViewportOrg(), CPoint(0, 0));
  printer.EndPage();
  printer.EndDoc();

  // Screen drawing is never held back and asks for no repaint.
  m_view.ValidateRect(nullptr);
  window.OnDraw(&screen);
  window.OnDraw(&screen);
  // One draw from printing and one from each of the two screen paints. The counter is past 1 by
  // then, so the overlay no longer asks for a nested paint.
  EXPECT_EQ(overlay->draws, 3);
  EXPECT_FALSE(m_view.IsInvalid());
}

}  // namespace
