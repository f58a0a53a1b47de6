/*
 * Checks overlays that are drawn by inverting the pixels under them, so that drawing the same
 * figure again takes it away. Two small overlays log the hooks they override, and the tests
 * compare the log with the expected order: a change is bracketed by one draw that erases the old
 * figure and one that shows the new. Pixels are read back from a view before and after. The last
 * test puts an overlay into a chart and watches when a repaint draws it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TqChart/frame/TqActiveOverlay.h"
#include "TqChart/frame/TqEasyInteractiveOverlay.h"
#include "TqChart/frame/TqInteractiveOverlay.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqFrameTestSupport.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace {

class TqTestView : public CView {
 public:
  TqTestView(int width, int height) {
    const RECT rect{0, 0, width, height};
    Create(nullptr, "view", WS_VISIBLE, rect, nullptr, 0);
  }
  void OnDraw(CDC*) override {}
};

// A rubber band: the outline of the rectangle from the start point to the
// mouse, drawn with the DC's pen; every call logged.
class TqRubberBand : public CTqEasyInteractiveOverlay {
 public:
  // Each LineTo leaves out its end pixel, where the next line starts, so a corner is inverted
  // once; hit twice, it would cancel itself.
  void Draw(CDC* dc) override {
    log.push_back("draw");
    dc->MoveTo(m_start.x, m_start.y);
    dc->LineTo(m_end.x, m_start.y);
    dc->LineTo(m_end.x, m_end.y);
    dc->LineTo(m_start.x, m_end.y);
    dc->LineTo(m_start.x, m_start.y);
  }
  void OnInitialize(UINT, CPoint point) override {
    log.push_back("init");
    // Both corners start at the same point, so the figure has no extent until the first update.
    m_start = m_end = point;
  }
  void OnUpdate(UINT, CPoint point) override {
    log.push_back("update");
    m_end = point;
  }
  // Tells whether the overlay still counts as active while it is being finalized; the tests expect
  // plain "final".
  void OnFinalize() override { log.push_back(IsActive() ? "final-active" : "final"); }
  std::vector<std::string> log;

 private:
  CPoint m_start{0, 0};
  CPoint m_end{0, 0};
};

// The same figure through the other protocol.
class TqClickBand : public CTqInteractiveOverlay {
 public:
  void Draw(CDC* dc) override {
    log.push_back("draw");
    dc->MoveTo(2, 2);
    dc->LineTo(m_end.x, m_end.y);
  }
  void OnInitialize() override { log.push_back("init"); }
  void OnLeftButtonDown(UINT, CPoint point) override {
    log.push_back("down");
    m_end = point;
  }
  void OnCustomCommand(UINT command) override { log.push_back("command " + std::to_string(command)); }
  void OnFinalize() override { log.push_back("final"); }
  std::vector<std::string> log;

 private:
  CPoint m_end{2, 2};
};

// A striped picture, so an inversion shows on every pixel.
std::vector<COLORREF> Paint(CWnd& window, int width, int height) {
  CClientDC dc(&window);
  for (int y = 0; y < height; ++y)
    dc.FillSolidRect(0, y, width, 1, y % 2 ? RGB(200, 30, 90) : RGB(10, 220, 60));
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(dc.GetPixel(x, y));
  return pixels;
}

// Row by row: pixel (x, y) is element y * width + x, the order Paint also returns.
std::vector<COLORREF> Pixels(CWnd& window, int width, int height) {
  CClientDC dc(&window);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(dc.GetPixel(x, y));
  return pixels;
}

TEST(TqActiveOverlayTest, RubberBandDrawnTwiceLeavesThePictureAsItWas) {
  TqTestView view(40, 30);
  const std::vector<COLORREF> before = Paint(view, 40, 30);
  TqRubberBand band;
  band.Initialize(&view, 0, CPoint(5, 5));
  band.Update(0, CPoint(30, 20));
  {
    CClientDC dc(&view);
    // (30, 12) lies on the right edge of the band from (5, 5) to (30, 20). Row 12 is even, so
    // RGB(10, 220, 60) must have become RGB(245, 35, 195).
    EXPECT_EQ(dc.GetPixel(30, 12), RGB(255, 255, 255) & ~before[12 * 40 + 30] & 0xFFFFFF)
        << "the figure inverts the pixels under it";
  }
  EXPECT_NE(Pixels(view, 40, 30), before);
  // Erases the first band before drawing the second; Finalize then erases that one, which leaves
  // each pixel inverted an even number of times.
  band.Update(0, CPoint(12, 25));
  band.Finalize();
  EXPECT_EQ(Pixels(view, 40, 30), before);
}

TEST(TqActiveOverlayTest, EditingProtocolCallsItsHooksInOrder) {
  TqTestView view(20, 20);
  TqRubberBand band;
  band.Update(0, CPoint(1, 1));
  band.Finalize();
  band.Invalidate(nullptr);
  band.Initialize(nullptr, 0, CPoint(1, 1));
  EXPECT_TRUE(band.log.empty()) << "nothing happens while not editing";
  EXPECT_EQ(band.IsActive(), 0);

  band.Initialize(&view, 0, CPoint(3, 3));
  EXPECT_EQ(band.IsActive(), 1);
  band.Update(0, CPoint(9, 9));
  band.Finalize();
  EXPECT_EQ(band.IsActive(), 0);
  band.Update(0, CPoint(4, 4));
  // Initialize gives init and draw, Update gives draw, update, draw, and Finalize gives draw and
  // final. The Update after Finalize adds nothing.
  EXPECT_EQ(band.log, (std::vector<std::string>{"init", "draw", "draw", "update", "draw", "draw", "final"}));
}

TEST(TqActiveOverlayTest, InteractiveOverlayRoutesEventsWhileEditing) {
  TqTestView view(20, 20);
  const std::vector<COLORREF> before = Paint(view, 20, 20);
  TqClickBand band;
  band.LeftButtonDown(0, CPoint(5, 5));
  EXPECT_TRUE(band.log.empty());
  band.Initialize(&view);
  band.LeftButtonDown(0, CPoint(15, 10));
  band.CustomCommand(7);
  // No hook is overridden for this event, yet the figure is still erased and redrawn, which adds
  // two draws to the log.
  band.RightButtonUp(0, CPoint(1, 1));
  band.Finalize();
  EXPECT_EQ(band.log, (std::vector<std::string>{"init", "draw", "draw", "down", "draw", "draw", "command 7",
                                                "draw", "draw", "draw", "draw", "final"}));
  EXPECT_EQ(Pixels(view, 20, 20), before);
}

TEST(TqActiveOverlayTest, DisplayStaysOffAndTheChartRepaintsOnlyActiveOverlays) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  TqTestView view(30, 30);
  CTqChart chart;
  chart.Create(&view, CTqChart::EPlotType(2), 0, 0, 1, 1, "", "", 0, 0);
  auto* band = new TqRubberBand;
  band->SetDataValid(1);
  EXPECT_EQ(band->SetDisplay(1), 0);
  EXPECT_EQ(band->GetDisplay(), 0);
  chart.AddOverlay(band);
  CClientDC dc(&view);
  chart.Draw(&dc);
  EXPECT_TRUE(band->log.empty()) << "neither the overlay pass nor the repaint draws an idle band";

  band->Initialize(&view, 0, CPoint(2, 2));
  band->log.clear();
  dc.SetROP2(R2_COPYPEN);
  CPen* pen = dc.GetCurrentPen();
  chart.Draw(&dc);
  // Exactly one: a second draw in the same repaint would invert the figure away.
  EXPECT_EQ(band->log, (std::vector<std::string>{"draw"}));
  EXPECT_EQ(dc.GetROP2(), R2_COPYPEN) << "Invalidate restores the raster operation";
  EXPECT_EQ(dc.GetCurrentPen()->GetSafeHandle(), pen->GetSafeHandle()) << "and the pen";
  band->Finalize();
  // Taken out before it is deleted, since the chart outlives the band here.
  chart.RemoveOverlay(band);
  delete band;
}

}  // namespace
