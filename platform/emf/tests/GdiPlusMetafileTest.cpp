/*
 * Checks that an enhanced metafile drawn through the flat GDI+ calls lands where the world
 * transform puts it. MakeFlag records a two-colour picture, every case draws it on a new Canvas,
 * and GetPixel then shows which way round the picture lies. A second test covers a null handle.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/emf/GdiPlusMetafile.h"

namespace {

// A 40 x 20 pixel picture: left half red, right half blue.
HENHMETAFILE MakeFlag() {
  HDC screen = GetDC(nullptr);
  // The frame is given in hundredths of a millimetre, so these are such units per pixel: 320 mm
  // over 1280 pixels gives 25, and 40 pixels become 1000.
  const double kx = 100.0 * GetDeviceCaps(screen, HORZSIZE) / GetDeviceCaps(screen, HORZRES);
  const double ky = 100.0 * GetDeviceCaps(screen, VERTSIZE) / GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  const RECT frame{0, 0, (LONG)std::lround(40 * kx), (LONG)std::lround(20 * ky)};
  HDC meta = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  const RECT left{0, 0, 20, 20}, right{20, 0, 40, 20};
  FillRect(meta, &left, red);
  FillRect(meta, &right, blue);
  DeleteObject(red);
  DeleteObject(blue);
  return CloseEnhMetaFile(meta);
}

struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas() {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, 120, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 200, 120};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  }
  ~Canvas() {
    // A bitmap cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// A symbol placed as the chart places it: rotated about its centre, which
// lands on the anchor pixel.
TEST(GdiPlusMetafile, DrawsIntoATransformedRectangle) {
  HENHMETAFILE flag = MakeFlag();
  GpMetafile* image = nullptr;
  ASSERT_EQ(GdipCreateMetafileFromEmf(flag, FALSE, &image), Ok);
  UINT w = 0, h = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  EXPECT_EQ(w, 40u);
  EXPECT_EQ(h, 20u);

  struct Case {
    REAL angle;  // the chart's angle: the picture turns counter-clockwise
    POINT red, blue;
  };
  const Case cases[] = {{0, {90, 60}, {110, 60}}, {90, {100, 70}, {100, 50}}, {180, {110, 60}, {90, 60}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Canvas canvas;
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(canvas.dc, &graphics), Ok);
    GdipSetPageUnit(graphics, UnitPixel);
    // GDI+ turns clockwise for positive angles, hence the minus. Append order rotates about the
    // origin before moving to the anchor. At 90, the red half's centre (-10, 0) turns to (0, 10)
    // and lands on (100, 70).
    GdipRotateWorldTransform(graphics, -c.angle, MatrixOrderAppend);
    GdipTranslateWorldTransform(graphics, 100, 60, MatrixOrderAppend);
    EXPECT_EQ(GdipDrawImageRect(graphics, image, -20, -10, 40, 20), Ok);
    GdipDeleteGraphics(graphics);
    EXPECT_EQ(GetPixel(canvas.dc, c.red.x, c.red.y), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, c.blue.x, c.blue.y), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 100, 100), RGB(255, 255, 255));
    // The DC is as it was.
    EXPECT_EQ(GetGraphicsMode(canvas.dc), GM_COMPATIBLE);
  }
  GdipDisposeImage(image);
  // The handle stayed the caller's.
  EXPECT_TRUE(DeleteEnhMetaFile(flag));
}

TEST(GdiPlusMetafile, RefusesAnInvalidHandle) {
  // Starts non-null so that the test can tell that the failing call cleared it.
  GpMetafile* image = reinterpret_cast<GpMetafile*>(1);
  EXPECT_EQ(GdipCreateMetafileFromEmf(nullptr, FALSE, &image), InvalidParameter);
  EXPECT_EQ(image, nullptr);
}

}  // namespace
