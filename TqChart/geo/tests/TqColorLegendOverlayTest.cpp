#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Wnd.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr COLORREF kWhite = RGB(255, 255, 255);

class HostWindow : public CWnd {
 public:
  HostWindow() {
    const RECT rect{0, 0, kWidth, kHeight};
    Create(nullptr, "legend host", WS_VISIBLE, rect, nullptr, 0);
  }
};

// The legend with its layout measures opened for probing.
class ProbedLegend : public CTqColorLegendOverlay {
 public:
  using CTqColorLegendOverlay::CTqColorLegendOverlay;
  // The measures of a drawing run (chart font scaled by 0.9).
  SMeasures DrawingMeasures(CDC* dc) {
    SFontSize* saved = ScaleFont(0.9);
    SelectCurrentFontIntoDC(dc);
    const SMeasures m = _Measures(dc);
    SelectCurrentFontOutOfDC(dc);
    RescaleFont(saved);
    return m;
  }
  int RowY(const SMeasures& m, int row) const { return _RowY(m, row); }
};

CTqPalette MakePalette(const std::vector<COLORREF>& colours, const std::vector<float>& values,
                       CTqPalette::EPaletteType type = CTqPalette::Fixed) {
  CTqPalette palette;
  palette.SetPaletteType(type);
  palette.SetColorCount(static_cast<int>(colours.size()));
  for (size_t i = 0; i < colours.size(); ++i) {
    palette.GetRgbData()[i] = colours[i];
    palette.GetValues()[i] = values[i];
  }
  palette.SetTitle("Depth");
  palette.SetLandColor(RGB(0, 160, 0));
  palette.SetDeleteColor(RGB(128, 0, 128));
  return palette;
}

// A chart in a headless window with the legend attached on the right, drawn into a bitmap.
class LegendScene {
 public:
  explicit LegendScene(ProbedLegend* legend) : m_legend(legend) {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    m_chart.Create(&m_window, CTqChart::E_XY_PLOT, 0.0, 0.0, 100.0, 100.0, CString("x"), CString("y"), 0, 0);
    m_chart.AddOverlay(legend);
    legend->SetDataValid(1);
    m_dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(&m_dc, kWidth, kHeight);
    m_old = m_dc.SelectObject(&m_bitmap);
  }
  ~LegendScene() { m_dc.SelectObject(m_old); }

  bool Created() { return m_chart.IsCreated() != 0; }
  void Render() {
    m_dc.FillSolidRect(0, 0, kWidth, kHeight, kWhite);
    m_chart.ComputeLayout();
    m_chart.OnSize(&m_dc, 0, kWidth, kHeight);
    m_chart.Draw(&m_dc);
  }
  // The colour inside the box of a row, at its middle.
  COLORREF BoxColour(int row) {
    const auto m = m_legend->DrawingMeasures(&m_dc);
    const CPoint origin = m_legend->GetCoordinateOffset(&m_dc);
    return m_dc.GetPixel(origin.x + m.a, origin.y + m_legend->RowY(m, row) + m.a / 2);
  }
  CDC* DC() { return &m_dc; }

 private:
  HostWindow m_window;
  CTqChart m_chart;
  ProbedLegend* m_legend;
  CDC m_dc;
  CBitmap m_bitmap;
  CBitmap* m_old = nullptr;
};

struct RowCase {
  const char* name;
  CTqPalette::EPaletteType type;
  int drawDeleteValue;
  int rightAligned;
  std::vector<COLORREF> expectedRows;  // top to bottom
};

class TqColorLegendRowsTest : public ::testing::TestWithParam<RowCase> {};

// Each box shows the palette colour of its row, highest colour on top, then
// land and undefined rows, and nothing is drawn below the last row.
TEST_P(TqColorLegendRowsTest, BoxesMatchThePaletteRowByRow) {
  const RowCase& c = GetParam();
  const COLORREF red = RGB(220, 0, 0), yellow = RGB(240, 220, 0), blue = RGB(0, 0, 220);
  CTqPalette palette = MakePalette({blue, yellow, red}, {10.f, 20.f, 30.f}, c.type);
  auto* legend = new ProbedLegend(&palette, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetDrawDeleteValue(c.drawDeleteValue);
  legend->SetRightTextAlignment(c.rightAligned);
  LegendScene scene(legend);
  ASSERT_TRUE(scene.Created());
  scene.Render();
  const int rows = static_cast<int>(c.expectedRows.size());
  for (int r = 0; r < rows; ++r) EXPECT_EQ(scene.BoxColour(r), c.expectedRows[r]) << c.name << " row " << r;
  EXPECT_EQ(scene.BoxColour(rows), kWhite) << c.name << ": a row too many";
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, TqColorLegendRowsTest,
    ::testing::Values(
        RowCase{"plain",
                CTqPalette::Fixed,
                1,
                1,
                {RGB(220, 0, 0), RGB(240, 220, 0), RGB(0, 0, 220), RGB(128, 0, 128)}},
        RowCase{
            "no_undefined_row", CTqPalette::Fixed, 0, 1, {RGB(220, 0, 0), RGB(240, 220, 0), RGB(0, 0, 220)}},
        RowCase{"with_land",
                CTqPalette::LandWaterFixed,
                1,
                1,
                {RGB(220, 0, 0), RGB(240, 220, 0), RGB(0, 0, 220), RGB(0, 160, 0), RGB(128, 0, 128)}},
        RowCase{"left_aligned",
                CTqPalette::LandWaterFixed,
                0,
                0,
                {RGB(220, 0, 0), RGB(240, 220, 0), RGB(0, 0, 220), RGB(0, 160, 0)}}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// The ramp runs from the highest colour at its top to colour 0 at its bottom.
TEST(TqColorLegendOverlayTest, RampBlendsFromTopColourToBottomColour) {
  const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
  CTqPalette palette = MakePalette({blue, RGB(100, 0, 100), red}, {1.f, 2.f, 3.f});
  auto* legend = new ProbedLegend(&palette, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetDisplayAsColorRamp(1);
  legend->SetDrawDeleteValue(0);
  LegendScene scene(legend);
  ASSERT_TRUE(scene.Created());
  scene.Render();
  const auto m = legend->DrawingMeasures(scene.DC());
  const CPoint origin = legend->GetCoordinateOffset(scene.DC());
  const int top = m.headingHeight + static_cast<int>(0.3 * m.a);
  const int height = static_cast<int>(m.b * 3 - 0.2 * m.a);
  ASSERT_GT(height, 4);
  const int x = origin.x + m.a;
  // The rows next to the frame are one blending step away from the end colours.
  const auto expectNear = [&](int y, COLORREF expected, const char* where) {
    const COLORREF got = scene.DC()->GetPixel(x, origin.y + y);
    EXPECT_NEAR(GetRValue(got), GetRValue(expected), 16) << where;
    EXPECT_EQ(GetGValue(got), GetGValue(expected)) << where;
    EXPECT_NEAR(GetBValue(got), GetBValue(expected), 16) << where;
  };
  expectNear(top + 1, red, "top");
  expectNear(top + height - 2, blue, "bottom");
  expectNear(top + height / 2, RGB(100, 0, 100), "middle");
}

struct KeyCase {
  std::vector<float> values;
  const char* key;
};

// The value format shows as many decimals as the class steps need, and more
// when neighbours would otherwise print alike.
TEST(TqColorLegendOverlayTest, AnnotationKeyFitsTheClassValues) {
  const KeyCase cases[] = {
      {{0.f, 10.f, 20.f, 30.f}, "%.0f"}, {{0.f, 0.5f, 1.f}, "%.1f"},  {{0.f, 0.25f, 0.5f}, "%.2f"},
      {{1e6f, 2e6f, 3e6f}, "%.4g"},      {{1e6f, 1.0001e6f}, "%.5g"}, {{0.1f, 0.1000001f}, "%.7f"},
  };
  for (const KeyCase& c : cases) {
    CTqPalette palette = MakePalette(std::vector<COLORREF>(c.values.size(), 0), c.values);
    CTqColorLegendOverlay legend(&palette, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
    EXPECT_STREQ(static_cast<const char*>(legend.GetAnnotationKey()), c.key) << c.values.front();
  }
}

TEST(TqColorLegendOverlayTest, OverriddenTextsAndPaletteSwap) {
  CTqPalette first = MakePalette({0}, {1.f});
  CTqPalette second = MakePalette({0}, {1.f});
  second.SetTitle("Speed");
  CTqColorLegendOverlay legend(&first, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  EXPECT_EQ(legend.GetOverlayTitle(), CString("Legend"));  // the constructor keeps its own title
  EXPECT_EQ(legend.SetPalette(&second), &first);
  EXPECT_EQ(legend.GetPalette(), &second);
  EXPECT_EQ(legend.GetOverlayTitle(), CString("Speed"));
  EXPECT_EQ(legend.GetOverlayType(), CString("Color Legend Overlay"));

  EXPECT_EQ(legend.GetLandText(), CString("Land"));
  legend.OverrideLandText("Dry");
  legend.OverrideUndefinedValueText("Missing");
  EXPECT_EQ(legend.GetLandText(), CString("Dry"));
  EXPECT_EQ(legend.GetUndefinedValueText(), CString("Missing"));
  legend.OverrideLandText("");
  EXPECT_EQ(legend.GetLandText(), CString("Land"));

  CTqColorLegendOverlay copy(legend);
  EXPECT_EQ(copy.GetPalette(), &second);
  EXPECT_EQ(copy.GetUndefinedValueText(), CString("Missing"));
}

// Without a palette the legend draws nothing and measures only what it has.
TEST(TqColorLegendOverlayTest, MissingPaletteDrawsNothing) {
  auto* legend = new ProbedLegend(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetDrawDeleteValue(0);
  LegendScene scene(legend);
  ASSERT_TRUE(scene.Created());
  scene.Render();
  EXPECT_EQ(scene.BoxColour(0), kWhite);
  EXPECT_EQ(legend->GetAnnotationKey(), CString("%g"));
}

struct FormCase {
  const char* name;
  int rightAligned;
  int ramp;
  int topmostShown;
};

// Whatever the form, every pixel the legend paints lies inside the size it
// reports to the chart, so it never spills out of its band.
TEST(TqColorLegendOverlayTest, DrawingStaysInsideTheMeasuredSize) {
  const FormCase forms[] = {
      {"intervals", 1, 0, 1}, {"intervals_above", 1, 0, 0}, {"left", 0, 0, 1}, {"ramp", 1, 1, 1}};
  for (const FormCase& f : forms) {
    SCOPED_TRACE(f.name);
    CTqPalette palette = MakePalette({RGB(0, 0, 200), RGB(0, 200, 0), RGB(200, 0, 0), RGB(200, 200, 0)},
                                     {-1250.5f, -3.25f, 17.f, 123456.75f}, CTqPalette::LandWaterFixed);
    palette.ShowTopmostValue(f.topmostShown);
    auto* legend =
        new ProbedLegend(&palette, "Water level above the datum", CTqAttachedOverlay::E_RECT_RIGHT_OF);
    legend->SetRightTextAlignment(f.rightAligned);
    legend->SetDisplayAsColorRamp(f.ramp);
    legend->OverrideUndefinedValueText("No value in this cell");
    LegendScene scene(legend);
    ASSERT_TRUE(scene.Created());
    scene.Render();
    CDC* dc = scene.DC();
    CTqOverlay::SFontSize* saved = legend->ScaleFont(0.9);
    const CPoint origin = legend->GetCoordinateOffset(dc);
    const int width = legend->GetOverlayWidth(dc), height = legend->GetOverlayHeight(dc);
    legend->RescaleFont(saved);
    ASSERT_GT(width, 0);
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = origin.x; x < kWidth; ++x) {
        // Faint anti-aliasing fringes of the text do not count as paint.
        const COLORREF c = dc->GetPixel(x, y);
        if (GetRValue(c) > 0xD0 && GetGValue(c) > 0xD0 && GetBValue(c) > 0xD0) continue;
        const bool in = x < origin.x + width && y >= origin.y && y < origin.y + height;
        (in ? inside : outside)++;
      }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
  }
}

// A legend with long texts beside a chart, at several picture sizes:
// the chart is sized for w x h but drawn into a larger bitmap, so that paint
// beyond the picture would show. Nothing lies beyond it, and the legend ends
// before the picture's last two columns, where a frame is drawn.
TEST(TqColorLegendOverlayTest, LongTextsStayInsideThePictureAndOffTheFrame) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{480, 320}, {960, 640}, {1600, 1000}};
  const int spare = 40;
  // Stacked, each legend finds its place below the other while it draws.
  for (const bool stacked : {false, true})
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + (stacked ? " stacked" : ""));
    CTqPalette palette = MakePalette({RGB(0, 0, 200), RGB(0, 200, 0), RGB(200, 0, 0)},
                                     {-22.953f, -21.098f, -4.402f}, CTqPalette::LandWaterFixed);
    CTqPalette second = MakePalette({RGB(0, 0, 200), RGB(200, 0, 0)}, {0.175f, 0.2f});
    auto* legend = new ProbedLegend(&palette, "Water depth below the chart datum (m)",
                                    CTqAttachedOverlay::E_RECT_RIGHT_OF);
    legend->OverrideUndefinedValueText("Undefined Value (dry or no data)");
    CWnd window;
    window.Create(nullptr, "legend host", WS_VISIBLE, CRect(0, 0, size.width, size.height), nullptr, 0);
    CTqChart chart;
    chart.Create(&window, CTqChart::E_XY_PLOT, 0.0, 0.0, 100.0, 100.0, CString("x"), CString("y"), 0, 0);
    ASSERT_TRUE(chart.IsCreated());
    chart.AddOverlay(legend);
    legend->SetDataValid(1);
    if (stacked) {
      auto* below = new ProbedLegend(&second, "Speed (m/s)", CTqAttachedOverlay::E_RECT_RIGHT_OF);
      below->SetDrawDeleteValue(0);
      // Stacked legends share the band: it grows to the widest of them.
      for (ProbedLegend* l : {legend, below}) {
        l->SetStackAttachedOverlays(1);
        l->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
      }
      chart.AddOverlay(below);
      below->SetDataValid(1);
    }
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, size.width + spare, size.height + spare);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, size.width + spare, size.height + spare, kWhite);
    chart.ComputeLayout();
    chart.OnSize(&dc, 0, size.width, size.height);
    chart.Draw(&dc);
    const CPoint origin = legend->GetCoordinateOffset(&dc);
    int rightmost = -1;
    for (int y = 0; y < size.height + spare; ++y)
      for (int x = origin.x; x < size.width + spare; ++x) {
        if (dc.GetPixel(x, y) == kWhite) continue;
        ASSERT_LT(x, size.width) << "paint beyond the picture at y " << y;
        ASSERT_LT(y, size.height) << "paint below the picture at x " << x;
        rightmost = std::max(rightmost, x);
      }
    // The frame is the chart's last two columns; the legend keeps off them.
    EXPECT_GT(rightmost, origin.x);
    EXPECT_LT(rightmost, size.width - 2);
    dc.SelectObject(old);
  }
}

// On a printer the legend measures its band with the printer's fonts, whose
// text does not scale exactly with the resolution: what it draws fits the room
// the chart leaves it, at every resolution.
TEST(TqColorLegendOverlayTest, PrintedLegendFitsItsBand) {
  const std::string pdf = (std::getenv("TQ_TEST_TMP") ? std::string(std::getenv("TQ_TEST_TMP")) : "/tmp") +
                          "/legend-band-" + std::to_string(getpid()) + ".pdf";
  for (int dpi : {72, 150, 300, 600}) {
    SCOPED_TRACE(dpi);
    CTqPalette palette = MakePalette({RGB(0, 0, 200), RGB(0, 200, 0), RGB(200, 0, 0)},
                                     {-22.953f, -21.098f, -4.402f});
    auto* legend = new ProbedLegend(&palette, "Depth (m)", CTqAttachedOverlay::E_RECT_RIGHT_OF);
    HostWindow window;
    CTqChart chart;
    chart.Create(&window, CTqChart::E_XY_PLOT, 0.0, 0.0, 100.0, 100.0, CString("x"), CString("y"), 0, 0);
    chart.AddOverlay(legend);
    legend->SetDataValid(1);
    chart.ComputeLayout();  // on the window, as a host does for the screen
    CDC dc;
    ASSERT_TRUE(dc.Attach(TqCreatePdfPrinterDC(pdf.c_str(), 210.0, 148.0, dpi)));
    dc.m_bPrinting = TRUE;
    const int width = dc.GetDeviceCaps(HORZRES), height = dc.GetDeviceCaps(VERTRES);
    ASSERT_GT(dc.StartDoc("legend"), 0);
    ASSERT_GT(dc.StartPage(), 0);
    const CRect page(0, 0, width, height);
    chart.SizeAndDraw(&dc, page, page, 1);
    CTqOverlay::SFontSize* saved = legend->ScaleFont(0.9);
    const int drawn = legend->GetOverlayWidth(&dc);
    legend->RescaleFont(saved);
    EXPECT_LE(legend->GetCoordinateOffset(&dc).x + drawn, width - 2);
    dc.EndPage();
    dc.EndDoc();
    dc.DeleteDC();
  }
  std::remove(pdf.c_str());
}

// A new palette on a shown legend resizes its band at once.
TEST(TqColorLegendOverlayTest, NewPaletteResizesTheBand) {
  CTqPalette small = MakePalette({RGB(0, 0, 200), RGB(200, 0, 0)}, {1.f, 2.f});
  CTqPalette large = MakePalette(std::vector<COLORREF>(8, RGB(0, 200, 0)), {1, 2, 3, 4, 5, 6, 7, 8});
  auto* legend = new ProbedLegend(&small, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  LegendScene scene(legend);
  ASSERT_TRUE(scene.Created());
  scene.Render();
  const CSize before = legend->GetAttachedRectangle();
  EXPECT_EQ(legend->SetPalette(&large), &small);
  EXPECT_GT(legend->GetAttachedRectangle().cy, before.cy);
  scene.Render();
  EXPECT_EQ(scene.BoxColour(7), RGB(0, 200, 0));
}

}  // namespace
