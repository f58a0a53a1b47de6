// Shapes, pens, brushes, ROP2 and clipping, tested by the pixels they leave.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>

#include "GdiTestSupport.h"

namespace {

TEST(GdiDrawing, PolygonFillsInsideOnlyAndFillModeDecidesOverlaps) {
  // A pentagram: its centre is inside for WINDING and a hole for ALTERNATE.
  const POINT star[5] = {{50, 5}, {79, 95}, {3, 39}, {97, 39}, {21, 95}};
  struct Case {
    int fillMode;
    COLORREF centre;
  } cases[] = {{ALTERNATE, kWhite}, {WINDING, kRed}};
  for (const Case& c : cases) {
    TqImageDC img(100, 100);
    CBrush red(kRed);
    // Without an outline, the pixels read below show the fill alone.
    CPen none(PS_NULL, 0, kBlack);
    img.dc.SelectObject(&red);
    img.dc.SelectObject(&none);
    img.dc.SetPolyFillMode(c.fillMode);
    ASSERT_TRUE(img.dc.Polygon(star, 5));
    // A ray from the centre crosses two edges that run the same way round. ALTERNATE counts two,
    // an even number, and leaves a hole; WINDING sums them to 2, which is not zero, and fills.
    EXPECT_EQ(img.At(50, 50), c.centre) << c.fillMode;
    // From here a ray crosses a single edge, so both modes fill.
    EXPECT_EQ(img.At(50, 20), kRed) << "a point";
    EXPECT_EQ(img.At(5, 5), kWhite) << "outside";
    EXPECT_EQ(img.At(50, 97), kWhite) << "below the star";
  }
}

TEST(GdiDrawing, RectangleOutlineOnEdgePixelsAndFillInside) {
  TqImageDC img(40, 40);
  CPen blue(PS_SOLID, 0, kBlue);
  CBrush red(kRed);
  img.dc.SelectObject(&blue);
  img.dc.SelectObject(&red);
  // Right and bottom are exclusive: the shape covers x 10 to 29 and y 10 to 19, outline included.
  img.dc.Rectangle(10, 10, 30, 20);
  EXPECT_EQ(img.At(10, 15), kBlue);  // left edge
  EXPECT_EQ(img.At(29, 15), kBlue);  // right edge is the last pixel inside
  EXPECT_EQ(img.At(20, 10), kBlue);
  EXPECT_EQ(img.At(20, 19), kBlue);
  EXPECT_EQ(img.At(20, 15), kRed);
  EXPECT_EQ(img.At(30, 15), kWhite);
  EXPECT_EQ(img.At(20, 20), kWhite);
  EXPECT_EQ(img.At(9, 15), kWhite);
}

TEST(GdiDrawing, LinesLeaveOutTheirLastPixel) {
  // last is the final pixel painted and beyond is the end point itself. The third case runs
  // leftwards, so there the pixel left out is the leftmost one, x = 2.
  struct Case {
    POINT from, to, last, beyond;
  } cases[] = {
      {{2, 5}, {12, 5}, {11, 5}, {12, 5}},
      {{5, 2}, {5, 12}, {5, 11}, {5, 12}},
      {{12, 5}, {2, 5}, {3, 5}, {2, 5}},
  };
  for (const Case& c : cases) {
    TqImageDC img(20, 20);
    img.dc.MoveTo(c.from);
    img.dc.LineTo(c.to);
    EXPECT_EQ(img.At(c.from.x, c.from.y), kBlack);
    EXPECT_EQ(img.At(c.last.x, c.last.y), kBlack);
    EXPECT_EQ(img.At(c.beyond.x, c.beyond.y), kWhite);
    // The position moves to the full end point although that pixel stays unpainted, so a following
    // LineTo starts there and paints it.
    EXPECT_EQ(img.dc.GetCurrentPosition(), CPoint(c.to));
  }
}

TEST(GdiDrawing, NullPenAndHollowBrushDrawNothing) {
  TqImageDC img(40, 40);
  // The pen governs outlines and lines, the brush governs fills; both must be off for the closed
  // shapes to leave no mark.
  img.dc.SelectStockObject(NULL_PEN);
  img.dc.SelectStockObject(HOLLOW_BRUSH);
  img.dc.Rectangle(5, 5, 35, 35);
  img.dc.Ellipse(5, 5, 35, 35);
  img.dc.MoveTo(0, 20);
  img.dc.LineTo(40, 20);
  for (int y = 0; y < 40; y += 3)
    for (int x = 0; x < 40; x += 3) ASSERT_EQ(img.At(x, y), kWhite) << x << "," << y;
}

TEST(GdiDrawing, CosmeticDottedPenLeavesGapsAndOpaqueGapsTakeBackground) {
  struct Case {
    int bkMode;
    COLORREF gap;
  } cases[] = {{TRANSPARENT, kWhite}, {OPAQUE, kRed}};
  for (const Case& c : cases) {
    TqImageDC img(60, 10);
    CPen dot(PS_DOT, 0, kBlack);
    img.dc.SelectObject(&dot);
    img.dc.SetBkMode(c.bkMode);
    // Set in both cases, so the TRANSPARENT one also shows that the background colour is then
    // ignored.
    img.dc.SetBkColor(kRed);
    img.dc.MoveTo(0, 5);
    img.dc.LineTo(60, 5);
    int black = 0, gap = 0;
    for (int x = 0; x < 60; ++x) {
      COLORREF p = img.At(x, 5);
      // Each comparison adds 0 or 1. The limits of 20 out of 60 pixels show that dots and gaps
      // both occur without fixing the exact pattern.
      black += p == kBlack;
      gap += p == c.gap;
    }
    EXPECT_GT(black, 20) << c.bkMode;
    EXPECT_GT(gap, 20) << c.bkMode;
    EXPECT_EQ(img.At(30, 4), kWhite) << "a cosmetic pen is one pixel wide";
  }
}

TEST(GdiDrawing, GeometricPenWidthScalesAndUserStyleDashes) {
  TqImageDC img(100, 40);
  LOGBRUSH lb{BS_SOLID, kBlue, 0};
  const DWORD dashes[2] = {10, 10};
  // Flat caps matter here: square or round ones would lengthen each dash into the gaps by half the
  // pen's width.
  CPen pen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 5, &lb, 2, dashes);
  // A constructor cannot return failure, so a pen that was not created shows only by its null
  // handle.
  ASSERT_NE(pen.m_hObject, nullptr);
  img.dc.SelectObject(&pen);
  img.dc.MoveTo(0, 20);
  img.dc.LineTo(100, 20);
  // Five pixels centred on y = 20 cover rows 18 to 22. Along x, the dashes cover 0 to 9, 20 to 29
  // and so on, with gaps between.
  EXPECT_EQ(img.At(5, 18), kBlue);  // inside the first dash, two pixels off the centre line
  EXPECT_EQ(img.At(5, 22), kBlue);
  EXPECT_EQ(img.At(15, 20), kWhite);  // first gap
  EXPECT_EQ(img.At(25, 20), kBlue);
  EXPECT_EQ(img.At(5, 25), kWhite);

  // EXTLOGPEN ends in an array with room for one dash length; the second element gives space for
  // the other.
  EXTLOGPEN elp[2];
  ASSERT_GT(pen.GetObject(sizeof elp, elp), 0);
  EXPECT_EQ(elp[0].elpNumEntries, 2u);
  EXPECT_EQ(elp[0].elpWidth, 5u);
}

TEST(GdiDrawing, ExtCreatePenRejectsInconsistentStyles) {
  LOGBRUSH lb{BS_SOLID, kBlue, 0};
  const DWORD dashes[1] = {4};
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, &lb, 1, dashes),
            nullptr);  // entries without PS_USERSTYLE
  // A user style needs at least one dash length.
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &lb, 0, nullptr), nullptr);
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr);  // cosmetic pens are 1 wide
  // An extended pen takes its colour from the LOGBRUSH, so it cannot do without one.
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, nullptr, 0, nullptr), nullptr);
}

TEST(GdiDrawing, HatchBrushesRepeatEveryEightPixelsFromTheDeviceOrigin) {
  struct Case {
    int hatch;
    // Points inside one 8 x 8 cell, on and off the hatch. HS_FDIAGONAL runs along x = y, hence (2,
    // 2); HS_BDIAGONAL along x + y = 7, hence (2, 5); HS_HORIZONTAL is row 7 and HS_VERTICAL
    // column 4.
    POINT on, off;
  } cases[] = {
      {HS_HORIZONTAL, {3, 7}, {3, 6}}, {HS_VERTICAL, {4, 2}, {3, 2}}, {HS_FDIAGONAL, {2, 2}, {2, 3}},
      {HS_BDIAGONAL, {2, 5}, {2, 2}},  {HS_CROSS, {4, 7}, {2, 2}},    {HS_DIAGCROSS, {6, 1}, {3, 1}},
  };
  for (const Case& c : cases) {
    TqImageDC img(40, 40);
    CBrush hatch(c.hatch, kBlue);
    img.dc.SetBkMode(TRANSPARENT);
    RECT r{0, 0, 40, 40};
    img.dc.FillRect(&r, &hatch);
    // Moves the point by whole cells in both directions: (3, 7), (11, 15), (19, 23).
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(img.At(c.on.x + 8 * k, c.on.y + 8 * k), kBlue) << c.hatch;
      EXPECT_EQ(img.At(c.off.x + 8 * k, c.off.y + 8 * k), kWhite) << c.hatch;
    }
  }
}

TEST(GdiDrawing, HatchGapsTakeBackgroundColourInOpaqueMode) {
  TqImageDC img(16, 16);
  CBrush hatch(HS_HORIZONTAL, kBlue);
  img.dc.SetBkMode(OPAQUE);
  // With OPAQUE the brush paints its gaps too, so row 6 turns red while the hatch line in row 7
  // stays blue.
  img.dc.SetBkColor(kRed);
  RECT r{0, 0, 16, 16};
  img.dc.FillRect(&r, &hatch);
  EXPECT_EQ(img.At(3, 7), kBlue);
  EXPECT_EQ(img.At(3, 6), kRed);
}

TEST(GdiDrawing, MonochromePatternBrushUsesTextAndBackgroundColours) {
  // 8x8 checkerboard, rows padded to 2 bytes.
  const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  CBitmap pattern;
  // Each little-endian WORD puts its pattern in the row's first byte, with padding after it. The
  // highest bit is the leftmost pixel, so 0xAA rows start with a 1 and 0x55 rows with a 0.
  ASSERT_TRUE(pattern.CreateBitmap(8, 8, 1, 1, rows));
  CBrush brush(&pattern);
  TqImageDC img(16, 16);
  // A monochrome pattern has no colours of its own: 0 bits take the text colour and 1 bits the
  // background colour.
  img.dc.SetTextColor(kRed);
  img.dc.SetBkColor(kBlue);
  RECT r{0, 0, 16, 16};
  img.dc.FillRect(&r, &brush);
  EXPECT_EQ(img.At(0, 0), kBlue);  // bit 1
  EXPECT_EQ(img.At(1, 0), kRed);   // bit 0
  // Column 8 is column 0 of the next tile.
  EXPECT_EQ(img.At(8, 0), kBlue);
  EXPECT_EQ(img.At(0, 1), kRed);
}

TEST(GdiDrawing, NotRop2InvertsAndTwiceRestores) {
  TqImageDC img(40, 40);
  RECT left{0, 0, 20, 40};
  CBrush red(kRed);
  img.dc.FillRect(&left, &red);
  CPen pen(PS_SOLID, 0, kBlue);  // R2_NOT ignores the pen colour
  img.dc.SelectObject(&pen);
  img.dc.SetROP2(R2_NOT);
  for (int pass = 0; pass < 2; ++pass) {
    img.dc.MoveTo(0, 10);
    img.dc.LineTo(40, 10);
    // Inverting red, (255, 0, 0), gives (0, 255, 255), and white gives black. The second pass
    // inverts those again and must return the first colours.
    COLORREF onRed = pass == 0 ? RGB(0, 255, 255) : kRed;
    COLORREF onWhite = pass == 0 ? kBlack : kWhite;
    EXPECT_EQ(img.At(10, 10), onRed) << pass;
    EXPECT_EQ(img.At(30, 10), onWhite) << pass;
    EXPECT_EQ(img.At(30, 11), kWhite) << pass;
  }
  // SetROP2 hands back the mode it replaces.
  EXPECT_EQ(img.dc.SetROP2(R2_COPYPEN), R2_NOT);
}

TEST(GdiDrawing, MaskPenKeepsOnlyCommonBits) {
  TqImageDC img(20, 20);
  RECT all{0, 0, 20, 20};
  CBrush magenta(RGB(255, 0, 255));
  img.dc.FillRect(&all, &magenta);
  CBrush red(kRed);
  img.dc.SelectObject(&red);
  img.dc.SelectStockObject(NULL_PEN);
  // The mode applies to the brush as well as the pen: FF00FF AND FF0000 leaves FF0000.
  img.dc.SetROP2(R2_MASKPEN);
  // With a null pen, GDI's Rectangle fills one pixel less at the right and bottom, so 21 is needed
  // to cover all 20.
  img.dc.Rectangle(0, 0, 21, 21);
  EXPECT_EQ(img.At(5, 5), kRed);  // magenta AND red
}

TEST(GdiDrawing, ClipRectangleStopsLineAtClipBox) {
  TqImageDC img(60, 20);
  img.dc.IntersectClipRect(10, 0, 30, 20);
  CPen black(PS_SOLID, 0, kBlack);
  img.dc.SelectObject(&black);
  img.dc.MoveTo(0, 10);
  img.dc.LineTo(60, 10);
  CRect box;
  EXPECT_EQ(img.dc.GetClipBox(&box), SIMPLEREGION);
  EXPECT_EQ(box, CRect(10, 0, 30, 20));
  // The clip has to go before the reads, since pixels outside it cannot be read. With no clip the
  // whole surface is one rectangle, hence SIMPLEREGION.
  EXPECT_EQ(img.dc.SelectClipRgn(nullptr), SIMPLEREGION);
  EXPECT_EQ(img.At(9, 10), kWhite);
  EXPECT_EQ(img.At(10, 10), kBlack);
  // The clip's right side is exclusive: 29 is the last column painted.
  EXPECT_EQ(img.At(29, 10), kBlack);
  EXPECT_EQ(img.At(30, 10), kWhite);
}

TEST(GdiDrawing, ClipRectanglesIntersect) {
  struct Case {
    RECT second;
    int type;
    CRect box;
  } cases[] = {
      {{5, 5, 30, 30}, SIMPLEREGION, CRect(5, 5, 20, 20)},
      {{25, 25, 30, 30}, NULLREGION, CRect(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    TqImageDC img(40, 40);
    img.dc.IntersectClipRect(0, 0, 20, 20);
    // The new rectangle can only narrow the clip. In the second case 25 to 30 does not meet 0 to
    // 20, which leaves an empty clip and not an absent one, so the fill below paints nothing.
    EXPECT_EQ(img.dc.IntersectClipRect(&c.second), c.type);
    CRect box;
    EXPECT_EQ(img.dc.GetClipBox(&box), c.type);
    EXPECT_EQ(box, c.box);
    RECT all{0, 0, 40, 40};
    CBrush red(kRed);
    img.dc.FillRect(&all, &red);
    img.dc.SelectClipRgn(nullptr);
    EXPECT_EQ(img.At(7, 7), c.type == NULLREGION ? kWhite : kRed);
    // In the first case this point lies inside the second rectangle but outside the first, so red
    // here would mean the clip had been replaced and not intersected.
    EXPECT_EQ(img.At(22, 22), kWhite);
  }
}

TEST(GdiDrawing, SelectClipRgnCopiesRegionAndNullRemovesIt) {
  TqImageDC img(40, 40);
  // The long side runs from (40, 0) to (0, 40): (5, 5) lies inside the triangle and (35, 35)
  // outside.
  const POINT tri[3] = {{0, 0}, {40, 0}, {0, 40}};
  CRgn rgn;
  ASSERT_TRUE(rgn.CreatePolygonRgn(tri, 3, ALTERNATE));
  EXPECT_EQ(img.dc.SelectClipRgn(&rgn), COMPLEXREGION);
  rgn.DeleteObject();  // the DC holds its own copy
  RECT all{0, 0, 40, 40};
  CBrush red(kRed);
  img.dc.FillRect(&all, &red);
  EXPECT_EQ(img.At(5, 5), kRed);
  EXPECT_EQ(img.At(35, 35), CLR_INVALID) << "pixels outside the clip cannot be read";
  EXPECT_TRUE(img.dc.RectVisible(CRect(0, 0, 5, 5)));
  EXPECT_FALSE(img.dc.RectVisible(CRect(100, 100, 110, 110)));

  img.dc.SelectClipRgn(nullptr);
  // Readable again and still white: the fill above was held back here, not merely hidden from
  // reading.
  EXPECT_EQ(img.At(35, 35), kWhite);
  img.dc.FillRect(&all, &red);
  EXPECT_EQ(img.At(35, 35), kRed);
}

TEST(GdiDrawing, ExtSelectClipRgnCopyReplacesEarlierClips) {
  TqImageDC img(40, 40);
  img.dc.IntersectClipRect(0, 0, 10, 10);
  CRgn rgn;
  rgn.CreateRectRgn(20, 20, 30, 30);
  // The region does not meet the earlier 0 to 10 clip, so combining the two would give an empty
  // box; RGN_COPY must drop the old clip.
  EXPECT_EQ(img.dc.SelectClipRgn(&rgn, RGN_COPY), SIMPLEREGION);
  CRect box;
  img.dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(20, 20, 30, 30));
}

// A clip rectangle wider than the int range (a damaged metafile's clip, say)
// still clips: drawing fills the visible part of it.
TEST(GdiDrawing, ClipRectangleWiderThanTheIntRangeStillClips) {
  TqImageDC img(40, 40);
  CRgn rgn;
  // The width is 4,000,000,000, while a 32-bit int ends at 2,147,483,647, so right minus left does
  // not fit in one.
  rgn.CreateRectRgn(-2000000000, 10, 2000000000, 20);
  EXPECT_EQ(img.dc.SelectClipRgn(&rgn), SIMPLEREGION);
  img.dc.FillSolidRect(0, 0, 40, 40, RGB(0, 0, 255));
  img.dc.SelectClipRgn(nullptr);  // pixels outside a clip region do not read
  EXPECT_EQ(img.At(20, 15), RGB(0, 0, 255));
  EXPECT_EQ(img.At(20, 5), RGB(255, 255, 255));
  EXPECT_EQ(img.At(20, 25), RGB(255, 255, 255));
}

TEST(GdiDrawing, SaveAndRestoreBringBackObjectsAndClip) {
  TqImageDC img(40, 40);
  CPen red(PS_SOLID, 0, kRed);
  // SelectObject returns the pen it replaces. Its handle is kept here for putting it back at the
  // end.
  HGDIOBJ original = img.dc.SelectObject(&red)->m_hObject;
  int level = img.dc.SaveDC();
  EXPECT_EQ(level, 1);
  CPen blue(PS_SOLID, 0, kBlue);
  img.dc.SelectObject(&blue);
  img.dc.IntersectClipRect(0, 0, 5, 5);
  img.dc.SetTextColor(kBlue);
  // -1 means the most recent SaveDC. Pen, text colour and clip were all changed since then and
  // must all return.
  ASSERT_TRUE(img.dc.RestoreDC(-1));
  EXPECT_EQ(img.dc.GetCurrentPen()->m_hObject, red.m_hObject);
  EXPECT_EQ(img.dc.GetTextColor(), kBlack);
  CRect box;
  img.dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 40, 40));
  EXPECT_FALSE(img.dc.RestoreDC(1)) << "nothing saved any more";
  // The returned handle confirms that the restore reselected the red pen. The swap also takes that
  // pen out of the DC before its destructor runs, which is earlier than that of img.
  EXPECT_EQ(img.dc.SelectObject((HGDIOBJ)original), red.m_hObject);
}

TEST(GdiDrawing, EllipsePieChordAndArcCoverTheirAreas) {
  TqImageDC img(100, 100);
  CBrush red(kRed);
  CPen black(PS_SOLID, 0, kBlack);
  img.dc.SelectObject(&red);
  img.dc.SelectObject(&black);
  img.dc.Ellipse(0, 0, 40, 40);
  EXPECT_EQ(img.At(20, 20), kRed);
  EXPECT_EQ(img.At(2, 2), kWhite);  // corner of the box is outside the ellipse
  EXPECT_EQ(img.At(0, 20), kBlack);

  // Pie from 0 degrees (right) counterclockwise to 90 degrees (top): the upper right quarter.
  img.dc.Pie(50, 0, 90, 40, 90, 20, 70, 0);
  EXPECT_EQ(img.At(75, 12), kRed);
  EXPECT_EQ(img.At(62, 28), kWhite);

  // Chord over the same arc: the segment beyond the line from (90,20) to (70,0).
  img.dc.Chord(0, 50, 40, 90, 40, 70, 20, 50);
  // The chord's line here is y = x + 30. (33, 57) lies above it, on the arc's side. (24, 66) lies
  // below it but in the same quarter, where a pie would have filled it.
  EXPECT_EQ(img.At(33, 57), kRed);
  EXPECT_EQ(img.At(24, 66), kWhite);

  img.dc.Arc(50, 50, 90, 90, 90, 70, 70, 50);  // an outline only
  // The red brush is still selected, yet Arc must not use it.
  EXPECT_EQ(img.At(70, 70), kWhite);
  int outline = 0;
  // Counts black pixels in the upper right quarter, the part the arc runs through. A quarter
  // circle of radius 20 is about 31 pixels long, so more than 10 leaves room for how it is
  // rasterised.
  for (int x = 70; x < 90; ++x)
    for (int y = 50; y < 70; ++y) outline += img.At(x, y) == kBlack;
  EXPECT_GT(outline, 10);
}

TEST(GdiDrawing, PolyPolylineAndBezierDrawTheirPaths) {
  TqImageDC img(60, 60);
  CPen black(PS_SOLID, 0, kBlack);
  img.dc.SelectObject(&black);
  const POINT pts[4] = {{0, 10}, {50, 10}, {0, 30}, {50, 30}};
  // Splits the four points into two lines of two points each.
  const DWORD counts[2] = {2, 2};
  EXPECT_TRUE(img.dc.PolyPolyline(pts, counts, 2));
  EXPECT_EQ(img.At(25, 10), kBlack);
  EXPECT_EQ(img.At(25, 30), kBlack);
  EXPECT_EQ(img.At(25, 20), kWhite) << "the polylines are not joined";

  // All control points lie on y = 50, so the curve is a straight line whose pixels are known.
  const POINT bez[4] = {{0, 50}, {20, 50}, {40, 50}, {59, 50}};
  EXPECT_TRUE(img.dc.PolyBezier(bez, 4));
  EXPECT_EQ(img.At(30, 50), kBlack);
  // The first point starts the path and each curve takes three more, so 4 points make one curve
  // and 3 make none.
  EXPECT_FALSE(img.dc.PolyBezier(bez, 3)) << "1 + 3n points";
}

TEST(GdiDrawing, StockWhiteBrushAndFillSolidRect) {
  TqImageDC img(20, 20);
  // Takes a width and a height, not a right and bottom: 2 + 5 = 7 is the first column left out.
  img.dc.FillSolidRect(2, 2, 5, 5, kBlue);
  EXPECT_EQ(img.At(2, 2), kBlue);
  EXPECT_EQ(img.At(6, 6), kBlue);
  EXPECT_EQ(img.At(7, 7), kWhite);
}

// A drawing DC keeps what its calls share (transform, clip, stroke settings)
// between calls. Each step below changes some state and draws; run on one DC
// the steps must paint exactly what they paint when every draw runs on a
// fresh DC given the same state from scratch, on bitmaps drawn in place and
// through a working surface.
TEST(GdiDrawing, CallsAfterStateChangesPaintAsOnAFreshDc) {
  HPEN thin = CreatePen(PS_SOLID, 0, RGB(200, 30, 0));
  HPEN other = CreatePen(PS_SOLID, 1, RGB(0, 90, 255));
  HPEN dashed = CreatePen(PS_DASH, 0, RGB(0, 0, 0));
  HPEN wide = CreatePen(PS_SOLID, 3, RGB(20, 160, 20));
  HBRUSH brush = CreateSolidBrush(RGB(250, 200, 0));
  const POINT triangle[3] = {{4, 30}, {40, 2}, {60, 36}};
  using Op = void (*)(HDC, const POINT*);
  // Twelve slanted strokes, each drawn out and back. The last one aims at x = 9 + 55 = 64, just
  // past the final column of the bitmap, so the right edge is exercised too.
  auto lines = [](HDC dc, const POINT*) {
    for (int i = 0; i < 12; ++i) {
      MoveToEx(dc, 3 + 5 * i, 2 + (i % 4), nullptr);
      LineTo(dc, 9 + 5 * i, 30 - 2 * (i % 5));
      LineTo(dc, 3 + 5 * i, 2 + (i % 4));
    }
  };
  // set changes the DC's state and must not paint, because the replay runs it alone for earlier
  // steps. draw is a plain function pointer and cannot capture, which is why the triangle is
  // passed in.
  struct Step {
    std::function<void(HDC)> set;
    Op draw;
  } steps[] = {
      {[&](HDC dc) { SelectObject(dc, thin); }, lines},
      {[](HDC dc) { IntersectClipRect(dc, 10, 5, 50, 25); }, lines},
      {[&](HDC dc) { SelectObject(dc, brush); }, [](HDC dc, const POINT*) { Ellipse(dc, 5, 3, 45, 33); }},
      {[](HDC dc) { SelectClipRgn(dc, nullptr); }, lines},
      {[](HDC dc) { SetROP2(dc, R2_XORPEN); }, lines},
      {[&](HDC dc) { SelectObject(dc, other); }, [](HDC dc, const POINT* t) { Polygon(dc, t, 3); }},
      {[](HDC dc) { SaveDC(dc); }, lines},
      {[&](HDC dc) {
         HRGN region = CreatePolygonRgn(triangle, 3, ALTERNATE);
         SelectClipRgn(dc, region);
         // The DC holds its own copy of the region, so it can be deleted at once.
         DeleteObject(region);
         SetROP2(dc, R2_COPYPEN);
         // World transforms are accepted only in advanced mode, so this must come before
         // SetWorldTransform.
         SetGraphicsMode(dc, GM_ADVANCED);
         // 0.8 and 0.6 are a cosine and sine (0.64 + 0.36 = 1): a pure turn of about 37 degrees
         // without scaling, then a shift by (20, -6).
         const XFORM turn{0.8f, 0.6f, -0.6f, 0.8f, 20, -6};
         // RestoreDC two steps on undoes all of this along with the dashed pen, bringing back
         // R2_XORPEN and the pen in other.
         SetWorldTransform(dc, &turn);
       },
       lines},
      {[&](HDC dc) { SelectObject(dc, dashed); }, lines},
      {[](HDC dc) { RestoreDC(dc, -1); }, lines},
      {[&](HDC dc) { SelectObject(dc, wide); }, lines},
      {[&](HDC dc) { SelectObject(dc, thin); }, [](HDC dc, const POINT*) { TextOutA(dc, 8, 10, "Wq7", 3); }},
      {[](HDC dc) { SetROP2(dc, R2_NOT); }, lines},
  };
  for (int bitCount : {24, 32}) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << bitCount << " bits, " << (topDown ? "top-down" : "bottom-up"));
      // 64 pixels: 24-bit rows end without padding, so a read past a row's
      // last pixel would leave the block.
      TqImageDC once(64, 40, bitCount, topDown), fresh(64, 40, bitCount, topDown);
      // For 24 bits a row is 64 * 3 = 192 bytes, already a multiple of 4, so the block is 192 * 40
      // = 7680 bytes.
      const size_t bytes = (size_t)TqDibRowBytes(64, bitCount) * 40;
      // Both bitmaps start with the same uneven bytes, so modes that read the destination, such as
      // R2_XORPEN and R2_NOT, meet varied pixels.
      for (size_t i = 0; i < bytes; ++i) once.Bits()[i] = fresh.Bits()[i] = BYTE(i * 7 / 5);
      HDC dc = once.dc.GetSafeHdc();
      for (size_t s = 0; s < std::size(steps); ++s) {
        steps[s].set(dc);
        steps[s].draw(dc, triangle);
        // Only the DC is new. The bitmap in fresh keeps what the earlier steps painted, as the one
        // in once does, so each step starts from equal pixels.
        HDC replay = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(replay, fresh.Bitmap());
        // Replays every state change up to this step, SaveDC and RestoreDC included, but none of
        // the earlier draws.
        for (size_t k = 0; k <= s; ++k) steps[k].set(replay);
        steps[s].draw(replay, triangle);
        SelectObject(replay, old);
        DeleteDC(replay);
        // Stops at the first difference: later steps paint over the same pixels and would differ
        // only as a result of it.
        ASSERT_EQ(std::memcmp(once.Bits(), fresh.Bits(), bytes), 0) << "after step " << s;
      }
    }
  }
  // The DCs that had these objects selected ended with the loops above, so nothing holds them any
  // more.
  for (HGDIOBJ object : {(HGDIOBJ)thin, (HGDIOBJ)other, (HGDIOBJ)dashed, (HGDIOBJ)wide, (HGDIOBJ)brush})
    DeleteObject(object);
}

}  // namespace
