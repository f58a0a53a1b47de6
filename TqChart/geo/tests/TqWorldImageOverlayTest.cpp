#include <gtest/gtest.h>

#include <cmath>

#include "TqChart/geo/TqWorldImageOverlay.h"
#include "TqMapTestScene.h"

namespace {

using tqmaptest::MapScene;

const COLORREF kNorthWest = RGB(200, 20, 20), kNorthEast = RGB(20, 200, 20);
const COLORREF kSouthWest = RGB(20, 20, 200), kSouthEast = RGB(200, 200, 20);

// 40 by 40 pixels, one colour per quarter; rows are stored from the bottom. The source
// rectangle of a draw is whole pixels, so a picture of a few pixels would shift a zoomed view.
void MakeQuarters(CTqWorldImage& image, const CTqRectangle& world) {
  ASSERT_TRUE(image.CreateNewBitmap(40, 40, 24, 0));
  const COLORREF colours[2][2] = {{kSouthWest, kSouthEast}, {kNorthWest, kNorthEast}};
  for (int row = 0; row < 40; ++row)
    for (int column = 0; column < 40; ++column) {
      BYTE* p = image.GetBits() + row * image.GetScanLineWidth() + 3 * column;
      p[0] = GetBValue(colours[row / 20][column / 20]);
      p[1] = GetGValue(colours[row / 20][column / 20]);
      p[2] = GetRValue(colours[row / 20][column / 20]);
    }
  image.SetWorldCoords(world);
}

bool IsQuarterColour(COLORREF c) {
  return c == kNorthWest || c == kNorthEast || c == kSouthWest || c == kSouthEast;
}

TEST(TqWorldImageOverlay, ImageAndDataValidity) {
  CTqWorldImageOverlay overlay;
  EXPECT_EQ(overlay.GetOverlayType(), CString("World Image Overlay"));
  EXPECT_FALSE(overlay.IsDataValid());
  EXPECT_EQ(overlay.WorldToImage(CTqRectangle(0, 0, 1, 1)), CRect(0, 0, 0, 0));
  CTqWorldImage a, b;
  EXPECT_EQ(overlay.SetImage(&a), nullptr);
  EXPECT_TRUE(overlay.IsDataValid());
  EXPECT_EQ(overlay.SetImage(&b), &a);
  EXPECT_EQ(overlay.SetImage(nullptr), &b);
  EXPECT_FALSE(overlay.IsDataValid());
  EXPECT_EQ(overlay.GetImage(), nullptr);
}

TEST(TqWorldImageOverlay, WorldToImageCountsRowsFromTheNorth) {
  CTqWorldImage image;
  ASSERT_TRUE(image.CreateNewBitmap(200, 100, 24, 0));
  image.SetWorldCoords(CTqRectangle(1000, 500, 3000, 1500));
  CTqWorldImageOverlay overlay;
  overlay.SetImage(&image);
  EXPECT_EQ(overlay.WorldToImage(CTqRectangle(1000, 500, 3000, 1500)), CRect(0, 0, 200, 100));
  // The north-east quarter; .5 pixel rounds up.
  EXPECT_EQ(overlay.WorldToImage(CTqRectangle(2000, 1000, 3000, 1500)), CRect(100, 0, 200, 50));
  EXPECT_EQ(overlay.WorldToImage(CTqRectangle(1005, 995, 1014, 1500)), CRect(1, 0, 1, 51));
  image.SetWorldCoords(CTqRectangle(1000, 500, 1000, 500));  // no extent: no pixels, no division
  EXPECT_EQ(overlay.WorldToImage(CTqRectangle(0, 0, 1, 1)), CRect(0, 0, 0, 0));
}

struct Probe {
  double x, y;    // world position
  COLORREF want;  // 0: no quarter colour
};

TEST(TqWorldImageOverlay, DrawsTheVisiblePartOfTheImage) {
  const struct {
    const char* what;
    CTqRectangle image;
    CTqRectangle view;  // empty: the whole chart
    Probe probes[4];
  } cases[] = {
      {"whole image",
       CTqRectangle(200, 200, 600, 600),
       CTqRectangle(),
       {{300, 500, kNorthWest}, {500, 500, kNorthEast}, {300, 300, kSouthWest}, {800, 300, 0}}},
      {"outside the view",
       CTqRectangle(2000, 2000, 2400, 2400),
       CTqRectangle(),
       {{100, 100, 0}, {500, 500, 0}, {900, 900, 0}, {300, 700, 0}}},
      {"zoomed into the south-west corner",
       CTqRectangle(200, 200, 600, 600),
       CTqRectangle(220, 220, 380, 380),
       {{225, 225, kSouthWest}, {375, 375, kSouthWest}, {225, 375, kSouthWest}, {300, 300, kSouthWest}}},
      // 10 world units a pixel: the view lies in the last western column and the first southern row,
      // where rounding its edges would give no pixel (the whole picture) or the eastern neighbour.
      {"zoomed inside one pixel",
       CTqRectangle(200, 200, 600, 600),
       CTqRectangle(396, 396, 399, 399),
       {{396.2, 396.2, kSouthWest},
        {398.8, 398.8, kSouthWest},
        {396.2, 398.8, kSouthWest},
        {398.8, 396.2, kSouthWest}}},
      {"zoomed across the middle",
       CTqRectangle(200, 200, 600, 600),
       CTqRectangle(350, 350, 450, 450),
       {{360, 440, kNorthWest}, {440, 440, kNorthEast}, {360, 360, kSouthWest}, {440, 360, kSouthEast}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MapScene scene(0, 0, 1000, 1000);
    ASSERT_TRUE(scene.Created());
    scene.Chart().SetDrawGrid(0);  // its lines would cross the probes
    CTqWorldImage image;
    MakeQuarters(image, c.image);
    auto* overlay = new CTqWorldImageOverlay;
    overlay->SetImage(&image);
    scene.Chart().AddOverlay(overlay);
    if (c.view.GetWidth() > 0) scene.Chart().SetView(c.view.x0, c.view.y0, c.view.x1, c.view.y1, 0);
    scene.Render();
    for (const Probe& p : c.probes) {
      int px = 0, py = 0;
      overlay->GetPixels(p.x, p.y, &px, &py);
      const COLORREF got = scene.DC()->GetPixel(px, py);
      if (p.want)
        EXPECT_EQ(got, p.want) << p.x << "," << p.y;
      else
        EXPECT_FALSE(IsQuarterColour(got)) << p.x << "," << p.y;
    }
  }
}

TEST(TqWorldImageOverlay, RotationTurnsAboutTheLowerLeftCorner) {
  MapScene scene(0, 0, 1000, 1000);
  ASSERT_TRUE(scene.Created());
  scene.Chart().SetDrawGrid(0);
  CTqWorldImage image;
  MakeQuarters(image, CTqRectangle(400, 200, 800, 600));
  image.SetRotation(90, true);
  auto* overlay = new CTqWorldImageOverlay;
  overlay->SetImage(&image);
  scene.Chart().AddOverlay(overlay);
  scene.DC()->SetGraphicsMode(GM_ADVANCED);
  scene.Render();
  int ax = 0, ay = 0;
  overlay->GetPixels(400.0, 200.0, &ax, &ay);
  const Probe quarters[] = {
      {500, 500, kNorthWest}, {700, 500, kNorthEast}, {500, 300, kSouthWest}, {700, 300, kSouthEast}};
  for (const Probe& p : quarters) {
    int px = 0, py = 0;
    overlay->GetPixels(p.x, p.y, &px, &py);
    // A quarter turn counter-clockwise on the screen (y down): (dx, dy) becomes (dy, -dx).
    const int rx = ax + (py - ay), ry = ay - (px - ax);
    EXPECT_EQ(scene.DC()->GetPixel(rx, ry), p.want) << p.x << "," << p.y;
  }
  // Where the unrotated picture would lie, east of the corner, nothing of it remains.
  int px = 0, py = 0;
  overlay->GetPixels(700.0, 500.0, &px, &py);
  EXPECT_FALSE(IsQuarterColour(scene.DC()->GetPixel(px, py)));
  // The world transform is given back.
  XFORM xf{};
  scene.DC()->GetWorldTransform(&xf);
  EXPECT_EQ(xf.eM11, 1.0f);
  EXPECT_EQ(xf.eDx, 0.0f);
}

}  // namespace
