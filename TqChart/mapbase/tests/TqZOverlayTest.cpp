#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqPlotContext.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/mapbase/TqZOverlay.h"

namespace {

// An overlay over a data range of its own, mapping one world unit to one pixel
// with pixel rows running down from world y = 100 (no chart needed).
class TestOverlay : public CTqZOverlay {
 public:
  TestOverlay(double zmin, double zmax) : m_zmin(zmin), m_zmax(zmax) {}
  double GetZMin() override { return m_zmin; }
  double GetZMax() override { return m_zmax; }
  void Draw(CDC*) override {}
  void GetView(CTqRectangle* view) override { *view = m_view; }
  using CTqZOverlay::GetPixels;
  void GetPixels(double x, double y, int* px, int* py) const override {
    *px = int(x);
    *py = int(100 - y);
  }
  void GetPixels(double x, double y, long* px, long* py) const override {
    *px = long(x);
    *py = long(100 - y);
  }
  using CTqZOverlay::CalculatePrinterScaling;
  void SetClassCount(int n) { m_nColors = n; }

  double m_zmin, m_zmax;
  CTqRectangle m_view{0, 0, 100, 100};
};

std::vector<float> Values(CTqZOverlay& overlay) {
  CTqPalette* p = overlay.GetCurrentPalette();
  return std::vector<float>(p->GetValues(), p->GetValues() + p->GetColorCount());
}

TEST(TqZOverlay, RainbowPaletteFromTheDataRange) {
  TestOverlay overlay(0, 16);
  ASSERT_EQ(overlay.CreateAutoScaledRainbowPalette(), 1);
  CTqPalette* palette = overlay.GetCurrentPalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->GetPaletteType(), CTqPalette::LinearAuto);
  std::vector<float> expected;
  for (int i = 1; i <= 16; ++i) expected.push_back(float(i));
  EXPECT_EQ(Values(overlay), expected);
  EXPECT_EQ(overlay.GetColor(15), RGB(255, 0, 0));
  EXPECT_EQ(overlay.GetColor(0), RGB(128, 0, 128));
  EXPECT_EQ(overlay.GetColor(16), palette->GetLandColor());
  EXPECT_EQ(overlay.GetColor(17), palette->GetDeleteColor());
  EXPECT_EQ(overlay.GetColor(18), 0u);

  // Reversed: stops at classes 0, 3, ..., 15 with two interpolated colours between each pair.
  ASSERT_EQ(overlay.CreatePalette(CTqZOverlay::Rainbow, 16, 1, -1e-35, -1e-35), 1);
  const COLORREF stops[] = {RGB(255, 0, 0),   RGB(255, 255, 0), RGB(0, 255, 0),
                            RGB(0, 166, 166), RGB(0, 0, 255),   RGB(128, 0, 128)};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(overlay.GetColor(3 * j), stops[j]) << j;
  EXPECT_EQ(overlay.GetColor(1), RGB(255, 85, 0));
  EXPECT_EQ(overlay.GetColor(2), RGB(255, 170, 0));
}

TEST(TqZOverlay, PaletteBuildingCases) {
  TestOverlay overlay(0, 1);
  ASSERT_EQ(overlay.CreatePalette(CTqZOverlay::CodeValue, 10, 1, 0, 10), 1);
  int count = 0;
  const CTqZOverlay::s_Color* code = CTqZOverlay::_GetColorArray(CTqZOverlay::CodeValue, count);
  EXPECT_EQ(count, 15);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(overlay.GetColor(i), RGB(code[i].red, code[i].green, code[i].blue));
  EXPECT_EQ(overlay.GetCurrentPalette()->GetPaletteType(), CTqPalette::Fixed);

  ASSERT_EQ(overlay.CreatePalette(CTqZOverlay::Grayscale, 2, 1, 5, 5), 1);  // widened to 4.5 .. 5.5
  EXPECT_EQ(Values(overlay), (std::vector<float>{5.0f, 5.5f}));
  ASSERT_EQ(overlay.CreatePalette(CTqZOverlay::Grayscale, 3, 1, -0.2, 0.4), 1);
  EXPECT_EQ(Values(overlay), (std::vector<float>{0.0f, 0.2f, 0.4f}));

  COLORREF colours[] = {RGB(0, 0, 0), RGB(200, 100, 50)};
  ASSERT_EQ(overlay.CreatePalette(colours, 2, 3, 1, 0, 3), 1);
  EXPECT_EQ(overlay.GetColor(1), RGB(100, 50, 25));

  // A palette's own colour array (32-bit COLORREFs) feeds a caller ramp directly:
  // a wider element type would read two colours as one.
  TestOverlay copy(0, 1);
  ASSERT_EQ(overlay.CreatePalette(CTqZOverlay::Seismic, 6, 1, 0, 6), 1);
  ASSERT_EQ(copy.CreatePalette(overlay.GetCurrentPalette()->GetRgbData(), 6, 6, 1, 0, 6), 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(copy.GetColor(i), overlay.GetColor(i)) << i;

  int none = 7;
  EXPECT_EQ(CTqZOverlay::_GetColorArray(static_cast<CTqZOverlay::EColorRamp>(10), none), nullptr);
}

// A palette without classes is refused with both builders and the previous
// palette stays: values keep their class colours instead of turning into land.
TEST(TqZOverlay, PaletteWithoutClassesIsRefused) {
  TestOverlay overlay(0, 4);
  ASSERT_EQ(overlay.CreatePalette(CTqZOverlay::Rainbow, 4, 0, 0, 4), 1);
  CTqPalette* previous = overlay.GetCurrentPalette();
  COLORREF colours[] = {RGB(0, 0, 0), RGB(200, 100, 50)};
  for (int classes : {0, -3}) {
    SCOPED_TRACE(classes);
    EXPECT_EQ(overlay.CreatePalette(CTqZOverlay::Grayscale, classes, 0, 0, 4), 0);
    EXPECT_EQ(overlay.CreatePalette(colours, 2, classes, 0, 0, 4), 0);
    EXPECT_EQ(overlay.GetCurrentPalette(), previous);
    EXPECT_EQ(Values(overlay), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(overlay.GetColorIndex(2.5f), 2);
  }
}

TEST(TqZOverlay, NiceValuesCountWholeStepsTowardsZero) {
  const struct {
    double min, max;
    int classes, extended, fromTop, land;
    double niceMin, niceMax;
  } cases[] = {
      {0.3, 9.7, 10, 1, 1, 0, 0, 10},        // step 0.94, mantissa 9.4: nice step 1
      {0, 30, 10, 0, 1, 0, -20, 30},         // step mantissa 3: standard scale 5
      {0, 30, 10, 1, 1, 0, -8, 32},          // extended scale 4
      {-3.7, -1.2, 5, 1, 1, 0, -3.0, -0.5},  // q = -2.4 truncates to -2
      {-3.7, -1.2, 5, 0, 1, 0, -3.0, -0.5},  // mantissa 5 on both scales
      {-1.2, -3.7, 5, 1, 1, 0, -3.0, -0.5},  // swapped ends
      {-3.7, -1.2, 5, 1, 0, 0, -3.5, -1.0},  // from the bottom: q = -7.4 truncates to -7
      {-5, 5, 4, 1, 0, 0, -5, 5},            // an exact multiple stays
      {1.9, 3.1, 2, 1, 1, 0, 1.6, 3.2},      // step 0.6 rounds to just above 6: mantissa 8
      {2, 8, 5, 1, 1, 1, 10 - 5 * 1.5, 10},  // land: the top is 10
      {-40, 20, 10, 0, 1, 1, -90, 10},       // land, standard scale: step 6 -> 10
  };
  for (const auto& c : cases) {
    TestOverlay overlay(0, 1);
    overlay.SetClassCount(c.classes);
    overlay.EnableNiceValue(1, c.fromTop);
    overlay.EnableNiceValueExtendedScale(c.extended);
    double lo = 0, hi = 0;
    overlay.NiceValue(c.min, c.max, &lo, &hi, c.land);
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " ext " << c.extended << " top "
                                    << c.fromTop);
    EXPECT_NEAR(lo, c.niceMin, 1e-9);
    EXPECT_NEAR(hi, c.niceMax, 1e-9);
  }
}

TEST(TqZOverlay, DataOutsideNiceClassesFallsIntoTheEndClasses) {
  // Nice classes -3.0 .. -0.5 in steps of 0.5 for data -3.7 .. -1.2: the
  // minimum lies below the first class value and still colours with class 0.
  TestOverlay overlay(-3.7, -1.2);
  overlay.EnableNiceValue(1, 1);
  ASSERT_EQ(overlay.CreatePalette(CTqZOverlay::Rainbow, 5, 0, -3.7, -1.2), 1);
  EXPECT_EQ(Values(overlay), (std::vector<float>{-2.5f, -2.0f, -1.5f, -1.0f, -0.5f}));
  EXPECT_EQ(overlay.GetColorIndex(-3.7f), 0);
  EXPECT_EQ(overlay.GetColorIndex(-1.2f), 3);
  EXPECT_EQ(overlay.GetColorIndex(5.0f), 4);
}

TEST(TqZOverlay, ColourIndexOfValues) {
  TestOverlay overlay(0, 4);
  ASSERT_EQ(overlay.CreatePalette(CTqZOverlay::Rainbow, 4, 0, 0, 4), 1);  // class values 1, 2, 3, 4
  const struct {
    float value;
    int index;
  } fixed[] = {{-100, 0}, {0.5f, 0}, {1, 0}, {1.001f, 1}, {2, 1}, {3.5f, 3}, {4, 3}, {1e30f, 3}, {-1e30f, 0}};
  for (const auto& c : fixed) EXPECT_EQ(overlay.GetColorIndex(c.value), c.index) << c.value;

  // Land-water: values at or above the land value (10) take index n.
  TestOverlay water(-40, 20);
  ASSERT_EQ(water.CreateStandardLandWaterPalette(), 1);
  CTqPalette* palette = water.GetCurrentPalette();
  EXPECT_EQ(palette->GetPaletteType(), CTqPalette::LandWaterAuto);
  EXPECT_EQ(palette->GetTitle(), CString("Water Depth"));
  EXPECT_FLOAT_EQ(Values(water)[0], -35.0f);
  EXPECT_FLOAT_EQ(Values(water)[9], 10.0f);
  EXPECT_EQ(water.GetColorIndex(12.0f), 10);
  EXPECT_EQ(water.GetColorIndex(-36.0f), 0);
  EXPECT_EQ(water.GetColor(0), RGB(50, 50, 204));
  water.m_zmin = -90;
  EXPECT_EQ(water.RescaleLandWaterAutoPalette(), 1);
  EXPECT_FLOAT_EQ(Values(water)[0], -80.0f);

  // Auto-scaled and unlocked: the range cached by PreRender.
  TestOverlay automatic(0, 10);
  ASSERT_EQ(automatic.CreateAutoScaledBluePalette(), 1);
  automatic.PreRender();
  automatic.m_zmin = 100;  // not seen until the next PreRender
  EXPECT_EQ(automatic.GetColorIndex(4.5f), 4);
  EXPECT_EQ(automatic.GetColorIndex(10.0f), 9);
  EXPECT_EQ(automatic.GetColorIndex(-3.0f), 0);
  EXPECT_EQ(automatic.RescaleLandWaterAutoPalette(), 0);
}

// A value on a class limit belongs to the class that limit closes, whether the
// first guess of the search lies above the class (search down) or below it
// (search up).
TEST(TqZOverlay, ValueOnALimitOfUnevenFixedClasses) {
  const struct {
    float limits[4];
    float value;
    int index;
  } cases[] = {
      // guess int((x - 1) * 4 / 10) lies above: the search goes down
      {{1, 9, 10, 11}, 9, 1},
      {{1, 9, 10, 11}, 10, 2},
      {{1, 9, 10, 11}, 9.5f, 2},
      {{1, 9, 10, 11}, 1, 0},
      {{1, 9, 10, 11}, 11, 3},
      // guess 0 lies below: the search goes up
      {{1, 2, 3, 11}, 3, 2},
      {{1, 2, 3, 11}, 2, 1},
      {{1, 2, 3, 11}, 2.5f, 2},
      {{1, 2, 3, 11}, 12, 3},
  };
  for (const auto& c : cases) {
    TestOverlay overlay(0, 20);
    auto* palette = new CTqPalette;
    palette->SetPaletteType(CTqPalette::Fixed);
    palette->SetColorCount(4);
    for (int i = 0; i < 4; ++i) {
      (*palette)[i] = RGB(i, i, i);
      palette->GetValues()[i] = c.limits[i];
    }
    EXPECT_EQ(overlay.SwapCurrentPalette(palette), nullptr);
    EXPECT_EQ(overlay.GetColorIndex(c.value), c.index) << c.limits[1] << "," << c.limits[2] << ": " << c.value;
  }
}

TEST(TqZOverlay, ColourBracket) {
  TestOverlay overlay(0, 4);
  ASSERT_EQ(overlay.CreatePalette(CTqZOverlay::Rainbow, 4, 0, 0, 4), 1);  // centres 0.5, 1.5, 2.5, 3.5
  const struct {
    float value;
    int lower;
    double lowerWeight;
    int upper;
    double upperWeight;
  } cases[] = {
      {0.5f, 0, 1, 1, 0},        {-7, 0, 1, 1, 0},   {1.0f, 0, 0.5, 1, 0.5},
      {2.25f, 1, 0.25, 2, 0.75}, {3.5f, 2, 0, 3, 1},
  };
  for (const auto& c : cases) {
    int lower = -1, upper = -1;
    double lw = -1, uw = -1;
    overlay.GetColorIndexBracket(c.value, lower, lw, upper, uw);
    EXPECT_EQ(lower, c.lower) << c.value;
    EXPECT_EQ(upper, c.upper) << c.value;
    EXPECT_NEAR(lw, c.lowerWeight, 1e-6) << c.value;
    EXPECT_NEAR(uw, c.upperWeight, 1e-6) << c.value;
  }
}

TEST(TqZOverlay, AnnotationKey) {
  TestOverlay overlay(0, 1);
  const struct {
    double min, max;
    int classes;
    const char* key;
  } cases[] = {
      {0, 0.75, 3, " %.2f "}, {0, 30, 3, " %.0f "},         {0, 0.3, 3, " %.1f "},
      {0, 3e6, 3, " %.4g "},  {1e6, 1.0003e6, 3, " %.5g "},  // 4 digits would print equal texts
  };
  for (const auto& c : cases) {
    ASSERT_EQ(overlay.CreatePalette(CTqZOverlay::Grayscale, c.classes, 0, c.min, c.max), 1);
    EXPECT_EQ(overlay.GetAnnotationKey(), CString(c.key)) << c.max;
  }
}

TEST(TqZOverlay, PrinterScaling) {
  TestOverlay overlay(0, 1);
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  overlay.CalculatePrinterScaling(&screen);
  EXPECT_EQ(overlay.GetPrinterScaling(), 1);
  overlay.SetPrintingToMetafile(1);
  overlay.CalculatePrinterScaling(&screen);
  EXPECT_EQ(overlay.GetPrinterScaling(), 7);
  overlay.SetPrintingToMetafile(0);

  const char* dir = getenv("TQ_TEST_TMP");
  const std::string pdf = std::string(dir && *dir ? dir : "/tmp") + "/tqzoverlay_" + std::to_string(getpid());
  const struct {
    int dpi, forced, scaling;
  } printers[] = {{600, 0, 2}, {1200, 0, 4}, {300, 0, 1}, {600, 3, 3}};
  for (const auto& p : printers) {
    std::string path = pdf + "_" + std::to_string(p.dpi) + ".pdf";
    CDC printer;
    ASSERT_TRUE(printer.Attach(TqCreatePdfPrinterDC(path.c_str(), 210, 297, p.dpi)));
    TestOverlay printing(0, 1);
    printing.SetPrinting(1, p.forced);
    printing.CalculatePrinterScaling(&printer);
    EXPECT_EQ(printing.GetPrinterScaling(), p.scaling) << p.dpi << " " << p.forced;
    printer.DeleteDC();
    remove(path.c_str());
  }
}

// The chart passes metafile output on to its value-coloured overlays.
TEST(TqZOverlay, ChartSwitchesItsOverlaysToMetafileScaling) {
  CTqChart chart;
  auto* overlay = new TestOverlay(0, 1);
  chart.AddOverlay(overlay);
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  chart.SetPrintingToMetafile(1);
  overlay->CalculatePrinterScaling(&screen);
  EXPECT_EQ(overlay->GetPrinterScaling(), 7);
  chart.SetPrintingToMetafile(0);
  overlay->CalculatePrinterScaling(&screen);
  EXPECT_EQ(overlay->GetPrinterScaling(), 1);
}

TEST(TqZOverlay, PaletteOwnershipAndCopies) {
  TestOverlay overlay(0, 16);
  overlay.CreateAutoScaledRainbowPalette();
  CTqPalette* held = overlay.GetCurrentPalette();

  auto copy = std::make_unique<TestOverlay>(overlay);
  EXPECT_NE(copy->GetCurrentPalette(), held);
  EXPECT_EQ(copy->GetColor(15), overlay.GetColor(15));

  auto* replacement = new CTqPalette(*held);
  replacement->SetPaletteType(CTqPalette::Fixed);
  (*replacement)[0] = RGB(1, 2, 3);
  std::unique_ptr<CTqPalette> previous(overlay.SwapCurrentPalette(replacement));
  EXPECT_EQ(previous.get(), held);
  EXPECT_EQ(overlay.GetColor(0), RGB(1, 2, 3));
  EXPECT_EQ(copy->GetColor(0), RGB(128, 0, 128));  // the copy kept its own

  std::unique_ptr<CTqPalette> back(overlay.SwapCurrentPalette(nullptr));
  EXPECT_EQ(back.get(), replacement);
  EXPECT_EQ(overlay.GetCurrentPalette(), nullptr);
  EXPECT_EQ(overlay.GetColor(0), 0u);

  *copy = overlay;  // assigning an overlay without a palette releases the copy's
  EXPECT_EQ(copy->GetCurrentPalette(), nullptr);
}

TEST(TqZOverlay, SolidColourElements) {
  const double previous = CTqVertexElement::SetDeleteValue(-1e-35);
  TestOverlay overlay(0, 4);
  overlay.CreatePalette(CTqZOverlay::Rainbow, 4, 0, 0, 4);
  CTqTriNode n[3] = {{0, 0, 1.2}, {1, 0, 1.8}, {0, 1, 1.5}};
  CTqTriangle inside(&n[0], &n[1], &n[2]);
  int index = -1;
  EXPECT_EQ(overlay.IsSolidColor(&inside, index), 1);
  EXPECT_EQ(index, 1);
  n[1].z = 2.5;
  inside.UpdateDerivedData();
  EXPECT_EQ(overlay.IsSolidColor(&inside, index), 0);
  n[1].z = -1e-35;
  inside.UpdateDerivedData();
  EXPECT_EQ(overlay.IsSolidColor(&inside, index), 0);
  CTqVertexElement::SetDeleteValue(previous);
}

TEST(TqRasterContext, DrawsOffScreenAndFlushes) {
  TestOverlay overlay(0, 1);
  CTqImage target;
  target.CreateNewBitmap(100, 100, 24, 0);
  target.Init(0, 0, 255);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* old = dc.SelectObject(static_cast<CBitmap*>(&target));

  {
    // The area (10, 60) .. (30, 90) lies in pixels 10..30 by 10..40.
    CTqRasterContext context(&dc, &overlay, CTqImage::CopyColors, 0.0f, CTqRectangle(10, 60, 30, 90));
    EXPECT_TRUE(context.IsRasterType());
    EXPECT_EQ(context.GetOrigin().x, 10);
    EXPECT_EQ(context.GetOrigin().y, 10);
    POINT origin{-1, -1};
    context.GetOrigin(&origin);
    EXPECT_EQ(origin.x, 10);
    CDC* memory = context.GetDC();
    EXPECT_EQ(memory->GetPixel(0, 0), RGB(255, 255, 255));  // cleared white
    memory->FillSolidRect(0, 0, 5, 5, RGB(255, 0, 0));
    context.Flush(&dc);
    EXPECT_EQ(dc.GetPixel(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(20, 20), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(9, 10), RGB(0, 0, 255));
    // The bitmap left the memory DC before it was released.
    EXPECT_NE(memory->GetPixel(0, 0), RGB(255, 0, 0));
    context.Flush(&dc);  // nothing left to draw
  }
  {
    // Printer scaling 4: a quarter-size bitmap stretched back over its pixels.
    overlay.SetPrinting(1, 4);
    CDC printer;
    printer.CreateCompatibleDC(nullptr);
    overlay.CalculatePrinterScaling(&printer);
    ASSERT_EQ(overlay.GetPrinterScaling(), 4);
    CTqRasterContext context(&dc, &overlay, CTqImage::CopyColors, 0.0f, CTqRectangle(40, 0, 79, 59));
    context.GetDC()->FillSolidRect(0, 0, 1, 1, RGB(0, 255, 0));
    context.Flush(&dc);
    const COLORREF stretched = dc.GetPixel(41, 42);  // bitmap pixel (0, 0) covers about 4 x 4 pixels
    EXPECT_LE(GetRValue(stretched), 8) << std::hex << stretched;
    EXPECT_GE(GetGValue(stretched), 247) << std::hex << stretched;
    EXPECT_EQ(dc.GetPixel(50, 50), RGB(255, 255, 255));
  }
  {
    // Wholly outside the view: no bitmap, nothing drawn.
    CTqRasterContext context(&dc, &overlay, CTqImage::CopyColors, 0.0f, CTqRectangle(200, 200, 300, 300));
    context.Flush(&dc);
    EXPECT_EQ(dc.GetPixel(99, 0), RGB(0, 0, 255));
  }
  dc.SelectObject(old);
}

}  // namespace
