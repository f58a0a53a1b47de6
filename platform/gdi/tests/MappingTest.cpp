// Map modes, window/viewport extents, world transforms and the size conversions of CDC.
#include <gtest/gtest.h>

#include <cmath>

#include "GdiTestSupport.h"
#include "platform/gdi/GdiPlusFlat.h"

namespace {

TEST(GdiMapping, FixedModesMapPhysicalUnitsWithYUp) {
  struct Case {
    int mode;
    POINT logical;
    POINT device;  // at 96 dpi
  } cases[] = {
      {MM_TEXT, {10, 20}, {10, 20}},
      {MM_HIMETRIC, {2540, -2540}, {96, 96}},  // one inch right, one inch down
      {MM_LOMETRIC, {254, 254}, {96, -96}},
      {MM_LOENGLISH, {100, -50}, {96, 48}},
      {MM_TWIPS, {1440, 0}, {96, 0}},
  };
  TqImageDC img(10, 10);
  for (const Case& c : cases) {
    img.dc.SetMapMode(c.mode);
    POINT p = c.logical;
    img.dc.LPtoDP(&p);
    EXPECT_EQ(p.x, c.device.x) << c.mode;
    EXPECT_EQ(p.y, c.device.y) << c.mode;
    img.dc.DPtoLP(&p);
    EXPECT_EQ(p.x, c.logical.x) << c.mode;
    EXPECT_EQ(p.y, c.logical.y) << c.mode;
  }
}

TEST(GdiMapping, IsotropicShrinksTheLargerViewportScale) {
  TqImageDC img(10, 10);
  img.dc.SetMapMode(MM_ISOTROPIC);
  img.dc.SetWindowExt(1000, 1000);
  img.dc.SetViewportExt(400, -200);
  EXPECT_EQ(img.dc.GetViewportExt(), CSize(200, -200));
  img.dc.SetViewportOrg(100, 150);
  img.dc.SetWindowOrg(500, 500);
  POINT p{1000, 0};
  img.dc.LPtoDP(&p);
  EXPECT_EQ(p.x, 200);
  EXPECT_EQ(p.y, 250);

  // Anisotropic keeps both extents.
  img.dc.SetMapMode(MM_ANISOTROPIC);
  img.dc.SetViewportExt(400, -200);
  EXPECT_EQ(img.dc.GetViewportExt(), CSize(400, -200));
}

TEST(GdiMapping, ClipBoxComesBackInLogicalUnits) {
  TqImageDC img(96, 48);
  img.dc.SetMapMode(MM_HIMETRIC);
  CRect box;
  img.dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 2540, -1270)) << "y grows upwards: top above bottom";
  img.dc.IntersectClipRect(0, 0, 1270, -1270);
  img.dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 1270, -1270));
  img.dc.SetMapMode(MM_TEXT);
  img.dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 48, 48));
}

TEST(GdiMapping, ExtentsIgnoredOutsideScalableModes) {
  TqImageDC img(10, 10);
  img.dc.SetMapMode(MM_TEXT);
  img.dc.SetWindowExt(5, 5);
  EXPECT_EQ(img.dc.GetWindowExt(), CSize(1, 1));
}

TEST(GdiMapping, MappedRectangleLandsOnDevicePixels) {
  TqImageDC img(100, 100);
  img.dc.SetMapMode(MM_ANISOTROPIC);
  img.dc.SetWindowExt(10, 10);
  img.dc.SetViewportExt(100, 100);  // one logical unit is ten pixels
  CBrush red(kRed);
  img.dc.SelectObject(&red);
  img.dc.SelectStockObject(NULL_PEN);
  img.dc.Rectangle(2, 2, 4, 4);
  EXPECT_EQ(img.At(2, 2), kRed);  // GetPixel takes logical coordinates
  img.dc.SetMapMode(MM_TEXT);
  EXPECT_EQ(img.At(20, 20), kRed);
  EXPECT_EQ(img.At(38, 38), kRed);
  EXPECT_EQ(img.At(19, 20), kWhite);
  EXPECT_EQ(img.At(41, 30), kWhite);
}

TEST(GdiMapping, WorldTransformNeedsAdvancedModeAndComposes) {
  TqImageDC img(100, 100);
  XFORM shift{1, 0, 0, 1, 30, 40};
  EXPECT_FALSE(img.dc.SetWorldTransform(&shift)) << "GM_COMPATIBLE";
  EXPECT_EQ(img.dc.SetGraphicsMode(GM_ADVANCED), GM_COMPATIBLE);
  ASSERT_TRUE(img.dc.SetWorldTransform(&shift));
  XFORM scale{2, 0, 0, 2, 0, 0};
  ASSERT_TRUE(img.dc.ModifyWorldTransform(&scale, MWT_LEFTMULTIPLY));  // scale first, then shift
  POINT p{5, 5};
  img.dc.LPtoDP(&p);
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 50);
  XFORM got;
  ASSERT_TRUE(img.dc.GetWorldTransform(&got));
  EXPECT_FLOAT_EQ(got.eM11, 2);
  EXPECT_FLOAT_EQ(got.eDx, 30);
  EXPECT_EQ(img.dc.SetGraphicsMode(GM_COMPATIBLE), 0) << "a transform is still set";
  img.dc.ModifyWorldTransform(nullptr, MWT_IDENTITY);
  EXPECT_EQ(img.dc.SetGraphicsMode(GM_COMPATIBLE), GM_ADVANCED);
}

TEST(GdiMapping, RotatedWorldTransformRotatesFilledShapes) {
  TqImageDC img(100, 100);
  img.dc.SetGraphicsMode(GM_ADVANCED);
  // 90 degrees about (50, 50): x' = 50 - (y - 50), y' = 50 + (x - 50).
  XFORM rot{0, 1, -1, 0, 100, 0};
  img.dc.SetWorldTransform(&rot);
  CBrush red(kRed);
  img.dc.SelectObject(&red);
  img.dc.SelectStockObject(NULL_PEN);
  img.dc.Rectangle(60, 10, 90, 20);  // a bar right of centre, near the top
  img.dc.ModifyWorldTransform(nullptr, MWT_IDENTITY);
  // Rotated: x' = 100 - y in [80, 90], y' = x in [60, 90].
  EXPECT_EQ(img.At(85, 75), kRed);
  EXPECT_EQ(img.At(75, 15), kWhite);
}

TEST(GdiMapping, SizeConversionsAtScreenResolution) {
  TqImageDC img(10, 10);
  struct Case {
    void (CDC::*convert)(LPSIZE) const;
    SIZE in, out;
  } cases[] = {
      {&CDC::HIMETRICtoDP, {2540, 5080}, {96, 192}},
      {&CDC::DPtoHIMETRIC, {96, 48}, {2540, 1270}},
      {&CDC::DPtoLOMETRIC, {96, 192}, {254, 508}},
      {&CDC::HIMETRICtoLP, {2540, 2540}, {96, 96}},
  };
  for (const Case& c : cases) {
    SIZE s = c.in;
    (img.dc.*c.convert)(&s);
    EXPECT_EQ(s.cx, c.out.cx);
    EXPECT_EQ(s.cy, c.out.cy);
  }
  // In MM_HIMETRIC logical units are HIMETRIC already, up to the rounding to
  // whole device pixels on the way (one pixel is 26.5 HIMETRIC).
  img.dc.SetMapMode(MM_HIMETRIC);
  SIZE s{1000, 2000};
  img.dc.HIMETRICtoLP(&s);
  EXPECT_NEAR(s.cx, 1000, 14);
  EXPECT_NEAR(s.cy, 2000, 14);
}

TEST(GdiMapping, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {{5, 1, 2, 3}, {-5, 1, 2, -3}, {7, 3, -2, -11}, {1, 1, 0, -1}, {INT32_MAX, 4, 2, -1}};
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace

// Image blits and images drawn through GDI+ on a DC follow its turned world
// transform: a 2 x 1 picture (red, blue) turned 90 degrees stands upright.
TEST(GdiMapping, RotatedWorldTransformTurnsImages) {
  const uint32_t pixels[2] = {0x00FF0000u, 0x000000FFu};  // red, blue (BGRA in memory)
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // 90 degrees about (50, 50): x' = 100 - y, y' = x.
  const XFORM rot{0, 1, -1, 0, 100, 0};
  for (int path = 0; path < 2; ++path) {
    SCOPED_TRACE(path == 0 ? "StretchDIBits" : "GDI+ image");
    TqImageDC img(100, 100);
    img.dc.SetGraphicsMode(GM_ADVANCED);
    img.dc.SetWorldTransform(&rot);
    if (path == 0) {
      ASSERT_TRUE(StretchDIBits(img.dc.m_hDC, 40, 10, 40, 20, 0, 0, 2, 1, pixels, &info, DIB_RGB_COLORS, SRCCOPY));
    } else {
      GpBitmap* bitmap = nullptr;
      GpGraphics* graphics = nullptr;
      ASSERT_EQ(GdipCreateBitmapFromGdiDib(&info, const_cast<uint32_t*>(pixels), &bitmap), Ok);
      ASSERT_EQ(GdipCreateFromHDC(img.dc.m_hDC, &graphics), Ok);
      GdipSetPageUnit(graphics, UnitPixel);
      GdipDrawImageRectRect(graphics, bitmap, 40, 10, 40, 20, 0, 0, 2, 1, UnitPixel, nullptr, nullptr, nullptr);
      GdipDeleteGraphics(graphics);
      GdipDisposeImage(bitmap);
    }
    img.dc.ModifyWorldTransform(nullptr, MWT_IDENTITY);
    // Logical (40..80, 10..30) lands on x' in 70..90, y' in 40..80: red above, blue below.
    EXPECT_EQ(img.At(80, 44), RGB(255, 0, 0));
    EXPECT_EQ(img.At(80, 76), RGB(0, 0, 255));
    EXPECT_EQ(img.At(50, 20), RGB(255, 255, 255));
  }
}

// Rectangle fills with a pattern brush cover the turned rectangle; the pattern
// stays aligned with the device.
TEST(GdiMapping, RotatedWorldTransformTurnsPatternFills) {
  TqImageDC img(100, 100);
  img.dc.SetGraphicsMode(GM_ADVANCED);
  const XFORM rot{0, 1, -1, 0, 100, 0};  // x' = 100 - y, y' = x
  img.dc.SetWorldTransform(&rot);
  CBrush hatch;
  hatch.CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
  const RECT bar{60, 10, 90, 20};
  img.dc.FillRect(&bar, &hatch);
  img.dc.ModifyWorldTransform(nullptr, MWT_IDENTITY);
  // Turned: x' in [80, 90], y' in [60, 90]; a cross hatch has a full black row every 8 pixels.
  int dark = 0;
  for (int y = 60; y < 90; ++y) dark += img.At(85, y) == RGB(0, 0, 0);
  EXPECT_GE(dark, 3);
  for (int y = 10; y < 20; ++y) EXPECT_EQ(img.At(75, y), RGB(255, 255, 255));
  for (int y = 60; y < 90; ++y) EXPECT_EQ(img.At(70, y), RGB(255, 255, 255));
}
