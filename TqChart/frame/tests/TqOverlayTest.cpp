/*
 * Checks overlays with and without a chart behind them, and how they change and restore the state
 * of a device context. A forwarding call made without a chart returns a fixed neutral value, while
 * the same call on an added overlay reaches the chart. Calls that select a style, scale the font
 * or cut the view return an object that must be handed back to the matching restoring call. The
 * tests compare the state before, between and after such pairs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqDrawStyleOverlay.h"
#include "TqChart/frame/TqOverlay.h"
#include "TqChart/frame/TqOverlayStyle.h"
#include "TqChart/frame/TqProgressSocket.h"
#include "TqFrameTestSupport.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace {

// A chart that records the flags it is asked to draw.
class TqFlagChart : public CTqChart {
 public:
  int DrawFlag(CDC*, int, int, float sizeMm, CTqFlagPresentation::EFlagType type, int clip) override {
    calls.push_back({sizeMm, type, clip});
    // Differs from the 0 that an overlay without a chart returns, so a forwarded result can be
    // recognised.
    return 7;
  }
  struct SCall {
    float sizeMm;
    int type;
    int clip;
  };
  std::vector<SCall> calls;
};

TEST(TqOverlayTest, WithoutAChartForwardersAnswerTheirNeutralValues) {
  TqLoggingOverlay overlay("o", nullptr);
  EXPECT_EQ(overlay.GetDisplay(), 1);
  EXPECT_EQ(overlay.IsDataValid(), 0);
  EXPECT_EQ(overlay.GetParent(), nullptr);
  EXPECT_EQ(overlay.GetDrawingIndex(), -1);
  EXPECT_EQ(overlay.GetMagnification(), 1.0f);
  EXPECT_EQ(overlay.GetAngleMapping(), CTqChart::E_CARTESIAN);
  EXPECT_EQ(overlay.GetTextListVAlignType(), CTqChart::E_TEXTLIST_CENTER);
  EXPECT_EQ(overlay.GetAxisCellConvFactor(0), -1.0);
  EXPECT_EQ(overlay.GetAxisLengthConvFactor(1), -1.0);
  EXPECT_EQ(overlay.GetAspectRatioOfChart(), 1.0);
  EXPECT_EQ(overlay.IsFixedAspectRatio(), 0);
  EXPECT_EQ(overlay.GetLogFont(), nullptr);
  EXPECT_EQ(overlay.GetFontHeightIn_mm(), 0.0);
  EXPECT_EQ(std::string(overlay.GetTitle()), "");
  EXPECT_EQ(std::string(overlay.GetOverlayTitle()), "o");
  // Both start at 5, a value neither function returns, so the checks show that the outputs were
  // really written.
  LONG h = 5, v = 5;
  overlay.GetSpatialItems(h, v);
  EXPECT_EQ(h, 999);
  EXPECT_EQ(v, 999);
  overlay.GetSpatialDataUnits(h, v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(overlay.DrawLine(nullptr, 0, 0, 1, 1, 0), 0);
  EXPECT_EQ(overlay.DrawTextA(nullptr, 0.0, 0.0, "t", 0), 0);
  EXPECT_EQ(overlay.DrawFlag(nullptr, 1, 2, 3.0f, CTqFlagPresentation::EFlagType(1), 0), 0);
  // Unlike the two calls above, this one leaves its outputs alone when there is no chart, so a
  // caller must set them beforehand.
  double x = 42, y = 43;
  overlay.GetWorldCoords(1, 2, &x, &y);
  EXPECT_EQ(x, 42);
  EXPECT_EQ(y, 43);
}

TEST(TqOverlayTest, SettersReturnThePreviousValue) {
  TqLoggingOverlay overlay("o", nullptr);
  EXPECT_EQ(overlay.SetDataValid(1), 0);
  EXPECT_EQ(overlay.SetDataValid(1), 1);
  EXPECT_EQ(overlay.SetDisplay(0), 1);
  EXPECT_EQ(overlay.SetDisplay(1), 0);
  overlay.SetHorizontalRange(1, 2);
  double min = 0, max = 0;
  // Either pointer may be null when only one end of the range is wanted.
  overlay.GetHorizontalRange(&min, nullptr);
  overlay.GetHorizontalRange(nullptr, &max);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 2);
}

TEST(TqOverlayTest, ForwardersReachTheChartThatHoldsTheOverlay) {
  // Set before the chart is created; it stays set for the rest of the process.
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  TqFlagChart chart;
  chart.Create(nullptr, CTqChart::EPlotType(3), 0, 0, 100, 50, "", "", 0, 0);
  auto* overlay = new TqLoggingOverlay("o", nullptr);
  chart.AddOverlay(overlay);
  // Without a chart the same call returned 0, so the 1 comes from the chart.
  EXPECT_EQ(overlay->IsFixedAspectRatio(), 1);
  overlay->SetView(10, 10, 20, 20);
  CTqRectangle view;
  chart.GetView(&view);
  EXPECT_EQ(view.x0, 10);
  EXPECT_EQ(overlay->GetLogFont(), chart.GetLogFont());
  // The font height is kept in tenths of a point, 720 to the inch: 90 * 25.4 / 720 = 3.175 mm.
  EXPECT_NEAR(overlay->GetFontHeightIn_mm(), 90 * 25.4 / 720, 1e-12);

  CTqFlagPresentation flag(CTqFlagPresentation::EFlagType(2), 4.0f, "flag", "", RGB(1, 2, 3), 1);
  // Clip is passed as 0 here, yet the chart receives 1; size and type come from the presentation.
  EXPECT_EQ(overlay->DrawFlag(nullptr, 3, 4, &flag, 0), 7);
  ASSERT_EQ(chart.calls.size(), 1u);
  EXPECT_EQ(chart.calls[0].sizeMm, 4.0f);
  EXPECT_EQ(chart.calls[0].type, 2);
  EXPECT_EQ(chart.calls[0].clip, 1) << "a presentation's flag is always clipped";

  // Scaling changes the chart's own font, 90 * 2.5 = 225. The returned sizes are what RescaleFont
  // needs to bring back 90, so every other user of that font sees the larger one in between.
  CTqChart::SFontSize* saved = overlay->ScaleFont(2.5);
  EXPECT_EQ(chart.GetLogFont()->lfHeight, 225);
  overlay->RescaleFont(saved);
  EXPECT_EQ(chart.GetLogFont()->lfHeight, 90);
}

TEST(TqOverlayTest, PartialViewCutsTheChartViewUntilRemoved) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  struct Case {
    CTqOverlay::CPartialView::EType type;
    double x0, y0, x1, y1;
  };
  // The fraction is measured from the left or the bottom edge, whichever side is kept. With 0.25
  // the left part is 0 to 25 and the right part 25 to 100; the lower part ends at 25 and the upper
  // one starts there.
  const Case cases[] = {{CTqOverlay::CPartialView::E_LEFT, 0, 0, 25, 100},
                        {CTqOverlay::CPartialView::E_RIGHT, 25, 0, 100, 100},
                        {CTqOverlay::CPartialView::E_UPPER, 0, 25, 100, 100},
                        {CTqOverlay::CPartialView::E_LOWER, 0, 0, 100, 25}};
  for (const Case& c : cases) {
    TqHostWindow window(100, 100);
    CTqChart chart;
    chart.Create(&window, CTqChart::EPlotType(2), 0, 0, 100, 100, "", "", 0, 0);
    CTqDrawStyleOverlay overlay(&chart);
    EXPECT_EQ(chart.GetOverlayCount(), 0) << "a draw-style overlay is not listed";
    CClientDC dc(&window);
    // The returned object must be kept for RemovePartialView, which brings back the full view.
    const CTqOverlay::CPartialView partial = overlay.SetPartialView(&dc, c.type, 0.25);
    CTqRectangle view;
    chart.GetView(&view);
    EXPECT_EQ(view.x0, c.x0) << c.type;
    EXPECT_EQ(view.y0, c.y0) << c.type;
    EXPECT_EQ(view.x1, c.x1) << c.type;
    EXPECT_EQ(view.y1, c.y1) << c.type;
    overlay.RemovePartialView(&dc, partial);
    chart.GetView(&view);
    EXPECT_EQ(view.x1, 100);
    EXPECT_EQ(view.y1, 100);
  }
}

TEST(TqOverlayTest, StylesSelectIntoTheDCAndRestoreIt) {
  TqHostWindow window(20, 20);
  CClientDC dc(&window);
  TqLoggingOverlay overlay("o", nullptr);
  CPen* penBefore = dc.GetCurrentPen();
  CBrush* brushBefore = dc.GetCurrentBrush();
  for (int pointStyle = 0; pointStyle <= 4; ++pointStyle) {
    CTqPointPresentation point(CTqChartDef::E_CIRCLE, 3, CTqPointPresentation::EPointStyle(pointStyle), "p",
                               "", RGB(255, 0, 0), 1);
    CTqOverlay::SPointStyle* style = overlay.SelectPointStyle(&dc, &point);
    ASSERT_NE(style->pen, nullptr) << pointStyle;
    // Handles are compared and not object pointers, since a device context may give different
    // wrapper objects for the same pen.
    EXPECT_EQ(dc.GetCurrentPen()->GetSafeHandle(), style->pen->GetSafeHandle()) << pointStyle;
    // Each style is restored before the next is selected, so every pass starts from the original
    // pen and brush.
    overlay.RestorePointStyle(&dc, style);
    EXPECT_EQ(dc.GetCurrentPen()->GetSafeHandle(), penBefore->GetSafeHandle()) << pointStyle;
    EXPECT_EQ(dc.GetCurrentBrush()->GetSafeHandle(), brushBefore->GetSafeHandle()) << pointStyle;
  }
  struct LineCase {
    int lineStyle;
    int polygonStyle;
    int bkMode;  // while selected
  };
  // Of these polygon styles only 5 leaves the gaps transparent; the others switch the background
  // to opaque.
  const LineCase lines[] = {{0, 0, OPAQUE}, {1, 2, OPAQUE}, {3, 5, TRANSPARENT}, {2, 14, OPAQUE}};
  // Starting from TRANSPARENT makes the switch to OPAQUE visible, and also shows that the restore
  // undoes it.
  dc.SetBkMode(TRANSPARENT);
  for (const LineCase& c : lines) {
    CTqSegmentPresentation segment(1.0f, c.lineStyle, "s", "", RGB(0, 0, 255), 1);
    segment.SetPolygonStyle(CTqSegmentPresentation::ELinePolyStyle(c.polygonStyle));
    CTqOverlay::SLineStyle* style = overlay.SelectLineStyle(&dc, &segment);
    EXPECT_EQ(dc.GetBkMode(), c.bkMode) << c.polygonStyle;
    overlay.RestoreLineStyle(&dc, style);
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT) << c.polygonStyle;
    EXPECT_EQ(dc.GetCurrentPen()->GetSafeHandle(), penBefore->GetSafeHandle()) << c.polygonStyle;
  }
}

TEST(TqOverlayTest, TextStylesChangeOnlyForKnownValues) {
  TqHostWindow window(20, 20);
  CClientDC dc(&window);
  TqLoggingOverlay overlay("o", nullptr);
  struct Case {
    int just;
    UINT align;  // after the call; TA_TOP|TA_LEFT (0) means unchanged
    UINT returned;
  };
  // Justification 1 aligns at the bottom left and 3 at the bottom right. The values 0 and 9 leave
  // the alignment as it was. The call returns the alignment found before it, which is 0 in all
  // rows because the loop resets it.
  const Case cases[] = {{0, 0, 0}, {1, TA_BOTTOM | TA_LEFT, 0}, {3, TA_BOTTOM | TA_RIGHT, 0}, {9, 0, 0}};
  for (const Case& c : cases) {
    dc.SetTextAlign(0);
    CTqTextPresentation text;
    text.SetTextJustType(CTqTextPresentation::ETextJustType(c.just));
    EXPECT_EQ(overlay.SetTextAlignStyle(&dc, &text), c.returned) << c.just;
    EXPECT_EQ(dc.GetTextAlign(), c.align) << c.just;
  }
  // The result is the shortest run of blanks wider than the width asked for. So a width of 0
  // already gives one blank, and the width of two blanks gives three.
  EXPECT_EQ(std::string(overlay.devPoints2WhiteSpaces(&dc, 0)), " ");
  const int blank = dc.GetTextExtent(" ").cx;
  // A blank without width would make the next check meaningless.
  ASSERT_GT(blank, 0);
  EXPECT_EQ(std::string(overlay.devPoints2WhiteSpaces(&dc, 2 * blank)), "   ") << "wider than, not as wide as";
}

TEST(TqOverlayTest, UndistortAngleKeepsAnglesOnAnUndistortedChart) {
  TqLoggingOverlay overlay("o", nullptr);
  // Without a chart there is no distortion to undo, so the angle comes back as it was given.
  EXPECT_EQ(overlay.UndistortAngle(30.0), 30.0);
}

}  // namespace

namespace {

TEST(TqOverlayHatchTest, PlaceholderHatchesTheAreaAndRestoresTheDC) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  TqHostWindow window(60, 60);
  CClientDC dc(&window);
  dc.FillSolidRect(0, 0, 60, 60, RGB(255, 255, 255));
  // An alignment other than the default, so that a missing restore would show.
  dc.SetTextAlign(TA_RIGHT);
  // Called on the class, without an overlay object. The second rectangle is empty.
  CTqOverlay::DrawHatchPattern(&dc, CRect(10, 10, 50, 50), CRect(), "no data");
  EXPECT_EQ(dc.GetTextAlign(), static_cast<UINT>(TA_RIGHT));
  int grey = 0;
  for (int x = 0; x < 60; ++x) {
    // Rows above and below the area stay white (the two text lines lie near its middle).
    for (int y : {0, 5, 9, 50, 55, 59}) EXPECT_EQ(dc.GetPixel(x, y), RGB(255, 255, 255)) << x << "," << y;
    // Only pixels within the 40 x 40 area are counted. The exact pattern is left open: more than
    // 40 grey pixels are enough to show that hatch lines were drawn.
    for (int y = 10; y < 50; ++y)
      if (x >= 10 && x < 50 && dc.GetPixel(x, y) == RGB(128, 128, 128)) ++grey;
  }
  EXPECT_GT(grey, 40) << "the hatch lines are grey";
}

}  // namespace
