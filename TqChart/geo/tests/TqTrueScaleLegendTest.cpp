#include <gtest/gtest.h>

#include <string>

#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/geo/TqTrueScaleLegendOverlay.h"
#include "TqMapTestScene.h"
#include "platform/core/MessageBox.h"

namespace {

using namespace tqmaptest;

// The legend over a view of given height in metres, shown a given number of pixels high.
class ScaledLegend : public CTqTrueScaleLegendOverlay {
 public:
  void GetView(CTqRectangle* view) override { *view = CTqRectangle(0, 0, viewHeight, viewHeight); }
  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = x / viewHeight * pixels;
    *py = pixels - y / viewHeight * pixels;
  }
  int IsFixedAspectRatio() override { return 1; }
  double viewHeight = 10000;
  double pixels = 100;
};

TEST(TrueScaleLegend, RoundsToTheRoundOffDigit) {
  CTqTrueScaleLegendOverlay legend;
  const struct {
    double scale, rounded;
  } cases[] = {{123456, 123500}, {5000, 5000}, {999.96, 1000}, {100000, 100000}, {1234, 1234}, {98765432, 98770000}};
  for (const auto& c : cases) EXPECT_NEAR(legend.RoundOffScale(c.scale), c.rounded, 1e-3) << c.scale;
  legend.SetRoundOffDigit(1);
  EXPECT_NEAR(legend.RoundOffScale(123456), 120000, 1e-3);
  // Ten or more kept digits pass an int: the scale stays as it is.
  for (int digit : {9, 12}) {
    legend.SetRoundOffDigit(digit);
    EXPECT_NEAR(legend.RoundOffScale(300000), 300000, 1e-3) << digit;
    EXPECT_EQ(legend.ScaleToString(300000), "Scale 1:300000") << digit;
  }
  legend.SetRoundOffDigit(-400);  // no power of ten left to round to: returns rather than loops
  EXPECT_EQ(legend.RoundOffScale(300000), 300000);

  legend.SetRoundOffDigit(3);
  EXPECT_EQ(legend.ScaleToString(123456), "Scale 1:123500");
  EXPECT_EQ(legend.ScaleToString(0), "Scale not available");
  EXPECT_EQ(legend.ScaleToString(-1), "Scale not available");
  legend.EnableRoundOff(0);
  EXPECT_EQ(legend.ScaleToString(123456), "Scale 1:123456");
}

// A view shown 1000 pixels high reads 1:100000 when it is 100000 times the height of those pixels on
// the device, and 1:25000 at a quarter of that; a view without height on the device has no scale.
TEST(TrueScaleLegend, ScaleOfAKnownViewAndDevice) {
  MapScene scene(0, 0, 10000, 10000);
  ASSERT_TRUE(scene.Created());
  scene.Chart().GetActiveCoordinateSystem()->SetQtyLengthUnit(1000);
  auto* legend = new ScaledLegend;
  scene.Chart().AddOverlay(legend);
  CDC* dc = scene.DC();
  const double millimetres = 1000 * 25.4 / dc->GetDeviceCaps(LOGPIXELSY);
  legend->pixels = 1000;
  legend->viewHeight = 100 * millimetres;  // metres
  EXPECT_EQ(legend->ScaleToString(legend->GetScale(dc)), "Scale 1:100000");
  legend->viewHeight = 25 * millimetres;
  EXPECT_EQ(legend->ScaleToString(legend->GetScale(dc)), "Scale 1:25000");
  legend->pixels = 0;
  EXPECT_EQ(legend->GetScale(dc), -1);
  EXPECT_EQ(legend->ScaleToString(legend->GetScale(dc)), "Scale not available");
  // A chart whose axes are no lengths has no scale either.
  legend->pixels = 100;
  scene.Chart().GetActiveCoordinateSystem()->SetQtyLengthUnit(0);
  EXPECT_EQ(legend->GetScale(dc), -1);
}

std::string g_message;
int Remember(const char* text, const char*, UINT, UINT) {
  g_message = text;
  return IDOK;
}

TEST(TrueScaleLegend, OverriddenScaleIsShownAsGivenAndRefusedWhenLargerThanThePaper) {
  MapScene scene(0, 0, 10000, 10000);
  ASSERT_TRUE(scene.Created());
  scene.Chart().GetActiveCoordinateSystem()->SetQtyLengthUnit(1000);
  auto* legend = new ScaledLegend;
  scene.Chart().AddOverlay(legend);
  CDC* dc = scene.DC();
  const CSize size = legend->OverrideScale(dc, 1, 12345, 0, 0);
  EXPECT_GT(size.cx, 0);
  EXPECT_EQ(legend->IsScaleOverridden(), 1);
  EXPECT_EQ(legend->ScaleToString(legend->GetScale(dc)), "Scale 1:12345");

  const TqMessageBoxHandler previous = TqSetMessageBoxHandler(Remember);
  g_message.clear();
  // 10 km at 1:1000 is 10 m of paper.
  EXPECT_EQ(legend->OverrideScale(dc, 1, 1000, 297, 210), CSize(0, 0));
  TqSetMessageBoxHandler(previous);
  EXPECT_EQ(g_message, "The size of the plot exceeds the size of the paper!\nPlease reduce the scale");
  EXPECT_EQ(legend->IsScaleOverridden(), 0);
  EXPECT_EQ(legend->OverrideScale(dc, 1, 0, 0, 0), CSize(0, 0));
  EXPECT_EQ(legend->IsScaleOverridden(), 0);
}

// Attached to the chart the legend asks for the room its text needs, drawn with the same font,
// so the text ends inside the picture.
TEST(TrueScaleLegend, SizesItselfForItsText) {
  MapScene scene(0, 0, 10000, 10000);
  ASSERT_TRUE(scene.Created());
  scene.Chart().GetActiveCoordinateSystem()->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);
  scene.Chart().GetActiveCoordinateSystem()->SetQtyLengthUnit(1000);
  for (int vertical : {0, 1}) {
    auto* legend = new CTqTrueScaleLegendOverlay(vertical ? CTqAttachedOverlay::E_RECT_RIGHT_OF
                                                          : CTqAttachedOverlay::E_RECT_BELOW);
    legend->SetDrawVertical(vertical);
    scene.Chart().AddOverlay(legend);
    legend->SetDataValid(1);
    scene.Render();
    const int width = legend->GetOverlayWidth(scene.DC()), height = legend->GetOverlayHeight(scene.DC());
    EXPECT_GT(vertical ? height : width, 4 * (vertical ? width : height));
    const CPoint origin = legend->GetCoordinateOffset(scene.DC());
    EXPECT_GE(origin.x, 0);
    EXPECT_GE(origin.y, 0);
    EXPECT_LE(origin.x + width, kWidth);
    EXPECT_LE(origin.y + height, kHeight);
    EXPECT_TRUE(legend->ScaleToString(legend->GetScale(scene.DC())).Find("Scale 1:") == 0);
    scene.Chart().RemoveOverlay(legend);
    delete legend;
  }
}

TEST(TrueScaleLegend, RemembersTheLastDevice) {
  CTqTrueScaleLegendOverlay legend;
  CDC a, b;
  a.CreateCompatibleDC(nullptr);
  b.CreateCompatibleDC(nullptr);
  legend.IsNewDevice(&a);
  EXPECT_EQ(legend.IsNewDevice(&a), 0);
  EXPECT_EQ(legend.IsNewDevice(&b), 1);
  EXPECT_EQ(legend.IsNewDevice(&a), 1);
}

}  // namespace
