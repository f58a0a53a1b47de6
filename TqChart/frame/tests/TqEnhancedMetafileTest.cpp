/*
 * Checks how a metafile picture is read, anchored by its pivot, and drawn on a chart.
 * RectangleMetafile records a black rectangle in memory and hands back its bytes, so pictures are
 * loaded without a file on disk. The tests then compare pivot and radius values, computed corners
 * and boxes, and finally the pixels found on a canvas. The expected sizes rest on the picture's
 * own proportions, which is why some tests use a square and others a 2:1 rectangle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TqChart/frame/TqEnhancedMetafile.h"
#include "TqPrimitivesTestSupport.h"
#include "platform/emf/MetaFileDC.h"

namespace {

// The bytes of a metafile holding one black filled rectangle of width x height pixels.
std::vector<unsigned char> RectangleMetafile(int width, int height) {
  CMetaFileDC dc;
  // Without a file name the metafile is kept in memory, so nothing has to be cleaned up on disk.
  dc.CreateEnhanced(nullptr, nullptr, nullptr, nullptr);
  dc.FillSolidRect(0, 0, width, height, RGB(0, 0, 0));
  HENHMETAFILE metafile = dc.Close();
  // Called with no buffer, the function returns the size needed; the second call then fills a
  // vector of exactly that size.
  std::vector<unsigned char> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
  GetEnhMetaFileBits(metafile, static_cast<UINT>(bytes.size()), bytes.data());
  // Close hands the handle to the caller. The bytes are a copy, so they stay valid after the
  // handle is deleted.
  DeleteEnhMetaFile(metafile);
  return bytes;
}

TEST(TqEnhancedMetafileTest, PivotPresetsAndCircumRadius) {
  CTqEnhancedMetafile picture;
  // A new picture turns about its centre: in a unit square the corners are sqrt(0.5 * 0.5 + 0.5 *
  // 0.5) = 0.7071 away from it.
  EXPECT_FLOAT_EQ(picture.GetCircumRadius(), 0.70710677f);
  struct Case {
    int alignment;
    float x, y;  // given
    float pivotX, pivotY;
    float radius;
  };
  // The radius is the distance from the pivot to the farthest corner of the unit square. For pivot
  // (0.5, 1) that is a top corner, sqrt(0.25 + 1). Only alignment 9 takes the given x and y; the
  // unknown 12 keeps the pivot set by the case before it, so the order of these two rows matters.
  const Case cases[] = {
      {0, 0, 0, 0.0f, 0.0f, std::sqrt(2.0f)},
      {2, 0, 0, 1.0f, 0.0f, std::sqrt(2.0f)},
      {7, 0, 0, 0.5f, 1.0f, std::sqrt(1.25f)},
      {9, 0.25f, 0.75f, 0.25f, 0.75f, std::sqrt(0.75f * 0.75f + 0.75f * 0.75f)},
      {12, 0.1f, 0.1f, 0.25f, 0.75f, std::sqrt(0.75f * 0.75f + 0.75f * 0.75f)},
  };
  for (const Case& c : cases) {
    picture.SetAlignment(CTqEnhancedMetafile::EAlignType(c.alignment), c.x, c.y);
    float x, y;
    picture.GetPivotPoint(x, y);
    EXPECT_EQ(picture.GetAlignment(), c.alignment);
    EXPECT_FLOAT_EQ(x, c.pivotX) << c.alignment;
    EXPECT_FLOAT_EQ(y, c.pivotY) << c.alignment;
    EXPECT_FLOAT_EQ(picture.GetCircumRadius(), c.radius) << c.alignment;
  }
}

TEST(TqEnhancedMetafileTest, ReadingNamesThePictureOrLeavesItEmpty) {
  std::vector<unsigned char> bytes = RectangleMetafile(20, 10);
  CTqEnhancedMetafile picture;
  ASSERT_EQ(picture.Read(bytes.data(), static_cast<unsigned>(bytes.size())), 1);
  EXPECT_EQ(picture.GetFileName(), CString("@Memory"));
  EXPECT_NE(static_cast<HENHMETAFILE>(picture), nullptr);
  // A failed read drops the handle of the earlier picture but keeps its name, so the name alone
  // does not tell whether a picture is held.
  EXPECT_EQ(picture.Read(CString("/nonexistent/symbol.emf")), 0);
  EXPECT_EQ(static_cast<HENHMETAFILE>(picture), nullptr) << "a failed read leaves the picture empty";
  EXPECT_EQ(picture.GetFileName(), CString("@Memory"));
  unsigned char junk[16] = {1, 2, 3};
  EXPECT_EQ(picture.Read(junk, sizeof junk), 0);

  // Here no earlier read has set a name, so the failed load leaves it empty.
  CTqEnhancedMetafile missing(CString("/nonexistent/symbol.emf"));
  EXPECT_TRUE(missing.GetFileName().IsEmpty());
}

TEST(TqEnhancedMetafileTest, CornersFollowPivotSizeAndAngle) {
  TqMappedChart chart;
  std::vector<unsigned char> square = RectangleMetafile(50, 50);
  CTqEnhancedMetafile picture;
  ASSERT_EQ(picture.Read(square.data(), static_cast<unsigned>(square.size())), 1);
  picture.SetAlignment(CTqEnhancedMetafile::E_BOTTOM_LEFT, 0, 0);
  POINT corners[4] = {};
  chart.ComputeEnhancedMetafileRectangle(corners, 50.0, 50.0, 0.0, 40, &picture);  // anchor pixel (100, 100)
  // With the bottom left corner on the anchor, the 40 pixel square reaches right to 140 and up to
  // 60. The corners run from top left clockwise.
  const POINT expected[4] = {{100, 60}, {140, 60}, {140, 100}, {100, 100}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(corners[i].x, expected[i].x) << i;
    EXPECT_EQ(corners[i].y, expected[i].y) << i;
  }
  TqMappedChart none(false);
  // The sevens are a marker: a chart built with false must return without writing to the corners.
  POINT untouched[4] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
  none.ComputeEnhancedMetafileRectangle(untouched, 50.0, 50.0, 0.0, 40, &picture);
  EXPECT_EQ(untouched[0].x, 7);
}

TEST(TqEnhancedMetafileTest, ARotatedSymbolLandsInItsComputedBox) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  std::vector<unsigned char> wide = RectangleMetafile(100, 50);
  CTqEnhancedMetafile picture;
  ASSERT_EQ(picture.Read(wide.data(), static_cast<unsigned>(wide.size())), 1);
  CRect box;
  // The size of 40 goes to the longer side, and 100 x 50 keeps its proportions as 40 x 20 before
  // the turn.
  chart.ComputeEnhancedMetafileBoundingBox(box, 50.0, 50.0, 90.0, 40, &picture);
  EXPECT_EQ(box.Width(), 20) << "turned upright: 40 x 20 becomes 20 x 40";
  EXPECT_EQ(box.Height(), 40);
  EXPECT_EQ(chart.DrawEnhancedMetafile(canvas.Dc(), 50.0, 50.0, 90.0, 40, &picture, 1), 1);
  const RECT ink = canvas.InkBox();
  ASSERT_LE(ink.left, ink.right) << "drawn";
  EXPECT_GE(ink.left, box.left - 1);
  EXPECT_GE(ink.top, box.top - 1);
  EXPECT_LE(ink.right, box.right);
  EXPECT_LE(ink.bottom, box.bottom);
  // Twenty inked columns differ by 19 from first to last, so 17 allows two pixels to be lost to
  // rounding at the edges; 37 does the same for forty rows.
  EXPECT_GE(ink.right - ink.left, 17);
  EXPECT_GE(ink.bottom - ink.top, 37);

  // With clip, an anchor half a symbol left of the view still draws; two symbols left does not.
  EXPECT_EQ(chart.DrawEnhancedMetafile(canvas.Dc(), -20.0, 50.0, 0.0, 40, &picture, 1), 1);
  EXPECT_EQ(chart.DrawEnhancedMetafile(canvas.Dc(), -80.0, 50.0, 0.0, 40, &picture, 1), 0);
  EXPECT_EQ(chart.DrawEnhancedMetafile(canvas.Dc(), 50.0, 50.0, 0.0, 40, nullptr, 1), 0);
}

TEST(TqEnhancedMetafileTest, FittedIntoARectangleThePivotPlacesTheSlack) {
  TqMappedChart chart;
  TqPrimitiveCanvas canvas;
  std::vector<unsigned char> wide = RectangleMetafile(100, 50);
  CTqEnhancedMetafile picture;
  ASSERT_EQ(picture.Read(wide.data(), static_cast<unsigned>(wide.size())), 1);
  // The picture is scaled by 2 to 200 x 100, which leaves 100 rows over. The default centre pivot
  // puts half of them above, so the ink covers rows 50 to 149.
  EXPECT_EQ(chart.DrawEnhancedMetafile(canvas.Dc(), CRect(0, 0, 200, 200), &picture), 1);
  const RECT ink = canvas.InkBox();
  EXPECT_NEAR(ink.left, 0, 1);
  EXPECT_NEAR(ink.right, 199, 1);
  EXPECT_NEAR(ink.top, 50, 1) << "a 200 x 100 picture 50 pixels below the top";
  EXPECT_NEAR(ink.bottom, 149, 1);
}

}  // namespace
