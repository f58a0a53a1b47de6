#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TqChart/mapbase/TqRasterBands.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/TqDrawFailure.h"

namespace {

// Every band a bitmap takes, for plots from a pixel wide to a banner's width
// at 600 dpi and past a bitmap's widest.
TEST(TqRasterBands, BandsStayWithinABitmap) {
  const struct {
    const char* label;
    int width, rows;
  } cases[] = {
      {"one pixel wide: the row bound, less the overlap, in whole eights", 1, 32632},
      {"A4 at 600 dpi", 4961, 3376},
      {"A0 at 600 dpi", 19866, 840},
      {"2,000 mm at 600 dpi", 47244, 352},
      {"the widest bitmap", 65536, 256},
      {"wider than any bitmap", 65537, 0},
      {"no width", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const int rows = TqRasterBandRows(c.width);
    EXPECT_EQ(rows, c.rows);
    EXPECT_LE(int64_t(rows) * c.width, g_tqRasterBandPixels);
  }
}

// A raster drawn in many bands shows the pixels it shows in one, unscaled and
// stretched: no band lost, none moved, no seam of background between them.
TEST(TqRasterBands, ManyBandsDrawWhatOneBandDraws) {
  const int width = 37, height = 53;
  auto draw = [&](int64_t bandPixels, int drawWidth, int drawHeight) {
    const int64_t saved = g_tqRasterBandPixels;
    g_tqRasterBandPixels = bandPixels;
    CTqImage canvas;
    EXPECT_TRUE(canvas.CreateNewBitmap(120, 160, 24, 0));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&canvas);
    const CRect all(0, 0, 120, 160);
    CBrush grey(RGB(200, 200, 200));
    dc.FillRect(&all, &grey);
    CTqImage settings;
    settings.SetDrawColorType(CTqImage::CopyColors);
    int bands = 0;
    EXPECT_TRUE(TqDrawRasterBands(&dc, settings, 5, 7, width, height, drawWidth, drawHeight, 0,
                                  [&](CTqImage& band, int first, int rows) {
                                    ++bands;
                                    for (int r = first; r < first + rows; ++r) {
                                      BYTE* p = TqBandRow(band, first, r);
                                      for (int c = 0; c < width; ++c, p += 3)
                                        p[0] = BYTE(c * 7), p[1] = BYTE(r * 5), p[2] = BYTE(100 + r % 3);
                                    }
                                    return true;
                                  }));
    std::string pixels;
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 120; ++x) pixels += std::to_string(dc.GetPixel(x, y)) + ",";
    dc.SelectObject(old);
    g_tqRasterBandPixels = saved;
    return std::make_pair(bands, pixels);
  };
  const auto whole = draw(int64_t(1) << 24, 0, 0);
  const auto banded = draw(width * 8, 0, 0);
  EXPECT_EQ(whole.first, 1);
  EXPECT_EQ(banded.first, 7);
  EXPECT_TRUE(whole.second == banded.second);
  // Stretched twice over: the bands cover every row of the rectangle.
  const auto stretched = draw(width * 8, 2 * width, 2 * height);
  const std::string grey = std::to_string(RGB(200, 200, 200));
  size_t at = 0;
  int greyInside = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 120; ++x) {
      const size_t end = stretched.second.find(',', at);
      const bool inside = x >= 5 && x < 5 + 2 * width && y >= 7 && y < 7 + 2 * height;
      if (inside && stretched.second.compare(at, end - at, grey) == 0) ++greyInside;
      at = end + 1;
    }
  EXPECT_EQ(greyInside, 0);
}

// A raster no bitmap is wide enough for is refused with the reason, and the
// device keeps it: a printer's page then fails instead of printing without it.
TEST(TqRasterBands, RasterWiderThanAnyBitmapFailsAndSaysWhy) {
  CTqImage canvas;
  ASSERT_TRUE(canvas.CreateNewBitmap(10, 10, 24, 0));
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* old = dc.SelectObject(&canvas);
  CTqImage settings;
  CString why;
  bool painted = false;
  EXPECT_FALSE(TqDrawRasterBands(
      &dc, settings, 0, 0, 70000, 4, 0, 0, 0, [&](CTqImage&, int, int) { return painted = true; }, &why));
  EXPECT_FALSE(painted);
  EXPECT_NE(std::string(why).find("70000"), std::string::npos) << why;
  EXPECT_EQ(TqGetDrawFailure(dc.GetSafeHdc()), std::string(why));
  dc.SelectObject(old);
}

// A brush's pattern painted band by band into the bytes, each band starting
// at any row, is what FillRect with the brush paints in a DC on the whole
// raster: the pattern anchored at the raster's top left, not at each band's.
TEST(TqRasterBands, BrushPatternPaintsBandsAsTheWholeRaster) {
  const int width = 37, height = 53;
  const CRect rect(3, 2, 31, 50);
  // An 8 x 8 pattern alike in no two rows or columns, a hatch and a solid brush.
  const BYTE rows[16] = {0x80, 0, 0x41, 0, 0x22, 0, 0x13, 0, 0x0C, 0, 0xF4, 0, 0x02, 0, 0x71, 0};
  CBitmap pattern;
  ASSERT_TRUE(pattern.CreateBitmap(8, 8, 1, 1, rows));
  CBrush patterned, hatched, solid(RGB(10, 200, 30));
  ASSERT_TRUE(patterned.CreatePatternBrush(&pattern));
  ASSERT_TRUE(hatched.CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255)));
  for (CBrush* brush : {&patterned, &hatched, &solid}) {
    CTqImage whole;
    ASSERT_TRUE(whole.CreateFilledBitmap(width, height, 255, 255, 255));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&whole);
    dc.FillRect(&rect, brush);
    dc.SelectObject(old);
    STqBrushTile tile;
    CString why;
    ASSERT_TRUE(TqBrushTile(&dc, *brush, tile, &why)) << why;
    for (const int bandRows : {5, 11, 53}) {
      SCOPED_TRACE(bandRows);
      std::string wrong;
      for (int first = 0; first < height; first += bandRows) {
        const int n = std::min(bandRows, height - first);
        CTqImage band;
        ASSERT_TRUE(band.CreateFilledBitmap(width, n, 255, 255, 255));
        TqFillBandRect(band, first, rect, tile);
        for (int r = first; r < first + n; ++r)
          if (std::memcmp(TqBandRow(band, first, r), TqBandRow(whole, 0, r), 3 * width) != 0)
            wrong += " " + std::to_string(r);
      }
      EXPECT_EQ(wrong, "") << "rows painted otherwise than on the whole raster";
    }
  }
  // A brush without a handle is refused with the reason.
  CBrush none;
  STqBrushTile tile;
  CString why;
  EXPECT_FALSE(TqBrushTile(nullptr, none, tile, &why));
  EXPECT_NE(why, "");
}

}  // namespace
