#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "TqChart/mapbase/TqImage.h"

namespace {

// A 24-bit image with pixel (x, y from the top) set to colour(x, y).
template <class F>
void Paint(CTqImage& image, int width, int height, F colour) {
  ASSERT_EQ(image.CreateNewBitmap(width, height, 24, 0), 1);
  BYTE* bits = image.GetBits();
  for (int y = 0; y < height; ++y) {
    BYTE* row = bits + (size_t)(height - 1 - y) * image.GetScanLineWidth();
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
}

// The palette colours of an 8-bit image.
std::vector<COLORREF> PaletteOf(CTqImage& image) {
  std::vector<COLORREF> colours;
  BITMAPINFO* info = image.GetBitmapInfo();
  for (DWORD i = 0; i < info->bmiHeader.biClrUsed; ++i) {
    const RGBQUAD& q = info->bmiColors[i];
    colours.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
  }
  free(info);
  return colours;
}

TEST(TqImageProcessing, GreyAndThresholdOfPixels) {
  const struct {
    COLORREF in;
    COLORREF grey;   // int(0.587 g + 0.114 b + 0.299 r + 0.5)
    COLORREF at128;  // threshold 128
  } cases[] = {
      {RGB(128, 128, 128), RGB(128, 128, 128), RGB(255, 255, 255)},
      {RGB(127, 127, 127), RGB(127, 127, 127), RGB(0, 0, 0)},
      {RGB(255, 0, 0), RGB(76, 76, 76), RGB(0, 0, 0)},
      {RGB(0, 255, 0), RGB(150, 150, 150), RGB(255, 255, 255)},
      {RGB(0, 0, 255), RGB(29, 29, 29), RGB(0, 0, 0)},
  };
  for (const auto& c : cases) {
    CTqImage grey, threshold;
    Paint(grey, 3, 2, [&](int, int) { return c.in; });
    Paint(threshold, 3, 2, [&](int, int) { return c.in; });
    EXPECT_EQ(grey.ConvertToGrayScale(), 1);
    EXPECT_EQ(grey.GetColorAt(2, 1), c.grey) << std::hex << c.in;
    EXPECT_EQ(threshold.Threshold(128), 1);
    EXPECT_EQ(threshold.GetColorAt(2, 1), c.at128) << std::hex << c.in;
  }
  CTqImage extremes;
  Paint(extremes, 2, 1, [](int x, int) { return x ? RGB(255, 255, 255) : RGB(0, 0, 0); });
  extremes.Threshold(0);
  EXPECT_EQ(extremes.GetColorAt(0, 0), RGB(255, 255, 255));
  extremes.Threshold(256);
  EXPECT_EQ(extremes.GetColorAt(0, 0), 0u);
}

TEST(TqImageProcessing, ColourTableOperations) {
  CTqImage image;
  ASSERT_EQ(image.CreateNewBitmap(4, 4, 8, 0), 1);  // grey ramp table, all pixels index 0
  CPalette palette;
  ASSERT_EQ(image.GetPalette(&palette), 1);
  PALETTEENTRY red{255, 0, 0, 0};
  palette.SetPaletteEntries(0, 1, &red);
  ASSERT_EQ(image.ImportPalette(&palette), 1);
  EXPECT_EQ(image.GetColorAt(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(image.ConvertToGrayScale(), 1);
  EXPECT_EQ(image.GetColorAt(0, 0), RGB(76, 76, 76));  // 299 * 255 / 1000
  EXPECT_EQ(image.Threshold(77), 1);
  EXPECT_EQ(image.GetColorAt(0, 0), 0u);
  EXPECT_EQ(image.SigMoidContrast(500), 1);

  // Black and white images: grey scale is a no-op, the others refuse.
  CTqImage mono;
  ASSERT_EQ(mono.CreateNewBitmap(14, 2, 1, 1), 1);
  const std::vector<BYTE> before(mono.GetBits(), mono.GetBits() + 2 * mono.GetScanLineWidth());
  EXPECT_EQ(mono.ConvertToGrayScale(), 1);
  EXPECT_EQ(std::vector<BYTE>(mono.GetBits(), mono.GetBits() + before.size()), before);
  EXPECT_EQ(mono.Threshold(128), 0);
  EXPECT_EQ(mono.SigMoidContrast(10), 0);
  EXPECT_EQ(mono.MedianCutQuantization(2), 0);
  EXPECT_EQ(mono.RippleGlass(1, 10, 0), 0);

  CTqImage empty;
  EXPECT_EQ(empty.ConvertToGrayScale(), 0);
  EXPECT_EQ(empty.Threshold(1), 0);
}

TEST(TqImageProcessing, SigmoidContrast) {
  CTqImage image;
  Paint(image, 4, 1, [](int x, int) {
    const BYTE v[] = {0, 100, 128, 255};
    return RGB(v[x], v[x], v[x]);
  });
  EXPECT_EQ(image.SigMoidContrast(1001), 0);
  EXPECT_EQ(image.SigMoidContrast(-1), 0);
  EXPECT_EQ(image.GetColorAt(1, 0), RGB(100, 100, 100));
  ASSERT_EQ(image.SigMoidContrast(50), 1);
  EXPECT_EQ(image.GetColorAt(0, 0), 0u);
  EXPECT_EQ(image.GetColorAt(3, 0), RGB(255, 255, 255));
  EXPECT_LT(GetRValue(image.GetColorAt(1, 0)), 100);  // pushed away from the middle
  EXPECT_NEAR(GetRValue(image.GetColorAt(2, 0)), 128, 1);

  CTqImage flat;
  Paint(flat, 1, 1, [](int, int) { return RGB(100, 100, 100); });
  ASSERT_EQ(flat.SigMoidContrast(0), 1);  // a nearly straight curve
  EXPECT_NEAR(GetRValue(flat.GetColorAt(0, 0)), 100, 1);
}

TEST(TqImageProcessing, MedianCutQuantization) {
  CTqImage image;
  Paint(image, 2, 1, [](int x, int) { return x ? RGB(255, 255, 255) : RGB(0, 0, 0); });
  EXPECT_EQ(image.MedianCutQuantization(1), 0);
  EXPECT_EQ(image.MedianCutQuantization(257), 0);
  EXPECT_EQ(image.GetBPP(), 24);
  ASSERT_EQ(image.MedianCutQuantization(2), 1);
  EXPECT_EQ(image.GetBPP(), 8);
  EXPECT_EQ(PaletteOf(image), (std::vector<COLORREF>{RGB(0, 0, 0), RGB(248, 248, 248)}));
  EXPECT_EQ(image.GetColorAt(1, 0), RGB(248, 248, 248));
  EXPECT_EQ(image.MedianCutQuantization(2), 0);  // now an 8-bit image

  // Two colours, 256 wanted: single-colour boxes are never split.
  CTqImage two;
  Paint(two, 5, 5, [](int x, int y) { return (x + y) % 2 ? RGB(200, 16, 8) : RGB(8, 64, 120); });
  ASSERT_EQ(two.MedianCutQuantization(256), 1);
  EXPECT_EQ(PaletteOf(two).size(), 2u);
  EXPECT_EQ(two.GetColorAt(1, 0), RGB(200, 16, 8));
  EXPECT_EQ(two.GetColorAt(0, 0), RGB(8, 64, 120));

  // Blue spans the widest range: the split separates the blues, not the reds.
  CTqImage blues;
  const COLORREF colours[] = {RGB(0, 0, 0), RGB(16, 0, 200), RGB(8, 0, 40), RGB(0, 0, 240)};
  Paint(blues, 4, 1, [&](int x, int) { return colours[x]; });
  ASSERT_EQ(blues.MedianCutQuantization(2), 1);
  std::vector<COLORREF> palette = PaletteOf(blues);
  ASSERT_EQ(palette.size(), 2u);
  EXPECT_EQ(std::set<COLORREF>(palette.begin(), palette.end()),
            (std::set<COLORREF>{RGB(4, 0, 20), RGB(8, 0, 220)}));
  EXPECT_EQ(blues.GetColorAt(1, 0), RGB(8, 0, 220));
  EXPECT_EQ(blues.GetColorAt(2, 0), RGB(4, 0, 20));
}

TEST(TqImageProcessing, LargeSingleColourImageKeepsItsColour) {
  // 65,536 pixels of one colour: a wrapping 16-bit counter would lose it.
  CTqImage image;
  Paint(image, 256, 256, [](int, int) { return RGB(96, 160, 32); });
  ASSERT_EQ(image.MedianCutQuantization(16), 1);
  EXPECT_EQ(PaletteOf(image), (std::vector<COLORREF>{RGB(96, 160, 32)}));
  EXPECT_EQ(image.GetColorAt(100, 100), RGB(96, 160, 32));
}

TEST(TqImageProcessing, RippleGlass) {
  // A horizontal grey ramp, one value per column.
  auto ramp = [](int x, int) { return RGB(4 * x, 4 * x, 4 * x); };
  CTqImage still;
  Paint(still, 64, 8, ramp);
  ASSERT_EQ(still.RippleGlass(0, 10, 0), 1);  // no waves: no refraction
  // The last column samples between the last two (the sample point stays one column inside).
  for (int x = 0; x < 63; x += 7) EXPECT_EQ(still.GetColorAt(x, 3), ramp(x, 3)) << x;

  // Slopes with a square near 1.69 refract finitely and stay inside the image.
  for (double amplitude : {0.13, 0.1299999999, 0.5, 3.0}) {
    CTqImage waves;
    Paint(waves, 64, 8, ramp);
    ASSERT_EQ(waves.RippleGlass(amplitude, 2 * M_PI, 0), 1);
    for (int x = 0; x < 64; ++x) {
      const BYTE v = GetRValue(waves.GetColorAt(x, 0));
      ASSERT_LE(v, 252) << amplitude << " " << x;
    }
    // Column 0 looks through the glass to a point further right.
    EXPECT_GT(GetRValue(waves.GetColorAt(0, 7)), 0) << amplitude;
  }

  CTqImage thin;
  Paint(thin, 1, 5, ramp);
  EXPECT_EQ(thin.RippleGlass(1, 10, 0), 0);
  CTqImage palette;
  palette.CreateNewBitmap(4, 4, 8, 1);
  EXPECT_EQ(palette.RippleGlass(1, 10, 0), 0);
}

TEST(TqImageProcessing, TransparentSprite) {
  auto makeImage = [](CTqImage& image) { Paint(image, 10, 4, [](int, int) { return RGB(0, 0, 200); }); };
  // 20 x 2 sprite whose column c has red 10 c.
  CTqImage sprite;
  Paint(sprite, 20, 2, [](int x, int) { return RGB(10 * x, 0, 0); });

  CTqImage image;
  makeImage(image);
  ASSERT_EQ(image.PasteTransparentSprite(&sprite, -5, 1, 255), 1);
  // Storage rows 1 and 2 are rows 2 and 1 from the top; sprite columns 5..14 land on 0..9.
  EXPECT_EQ(image.GetColorAt(0, 2), RGB(50, 0, 0));
  EXPECT_EQ(image.GetColorAt(9, 1), RGB(140, 0, 0));
  EXPECT_EQ(image.GetColorAt(0, 0), RGB(0, 0, 200));  // storage row 3: untouched
  EXPECT_EQ(image.GetColorAt(0, 3), RGB(0, 0, 200));

  CTqImage half;
  makeImage(half);
  ASSERT_EQ(half.PasteTransparentSprite(&sprite, 0, 0, 128), 1);
  // Column 9: red 90 * 128 / 255 = 45; blue 200 * 127 / 255 = 99.
  EXPECT_EQ(half.GetColorAt(9, 3), RGB(90 * 128 / 255, 0, 99));

  CTqImage untouched;
  makeImage(untouched);
  ASSERT_EQ(untouched.PasteTransparentSprite(&sprite, 0, 0, 0), 1);
  EXPECT_EQ(untouched.GetColorAt(5, 3), RGB(0, 0, 200));

  const struct { int x, y; } outside[] = {{-20, 0}, {10, 0}, {0, 4}, {0, -2}};
  for (const auto& o : outside) EXPECT_EQ(image.PasteTransparentSprite(&sprite, o.x, o.y, 255), 0) << o.x;
  EXPECT_EQ(image.PasteTransparentSprite(nullptr, 0, 0, 255), 0);
  CTqImage palette;
  palette.CreateNewBitmap(4, 4, 8, 1);
  EXPECT_EQ(image.PasteTransparentSprite(&palette, 0, 0, 255), 0);
}

TEST(TqImageProcessing, MaskedSprite) {
  CTqImage sprite;
  Paint(sprite, 2, 1, [](int x, int) { return x ? RGB(0, 255, 0) : RGB(255, 0, 255); });
  CTqImage image;
  Paint(image, 3, 1, [](int, int) { return RGB(10, 20, 30); });
  // The key colour leaves the image as it was.
  ASSERT_EQ(image.PasteMaskedSprite(&sprite, 1, 0, nullptr, RGB(255, 0, 255)), 1);
  EXPECT_EQ(image.GetColorAt(1, 0), RGB(10, 20, 30));
  EXPECT_EQ(image.GetColorAt(2, 0), RGB(0, 255, 0));

  // An 8-bit mask gives per-pixel alpha from its index values.
  CTqImage mask;
  ASSERT_EQ(mask.CreateNewBitmap(2, 1, 8, 0), 1);
  mask.GetBits()[0] = 255;
  mask.GetBits()[1] = 0;
  CTqImage masked;
  Paint(masked, 3, 1, [](int, int) { return RGB(10, 20, 30); });
  ASSERT_EQ(masked.PasteMaskedSprite(&sprite, 0, 0, &mask, 0), 1);
  EXPECT_EQ(masked.GetColorAt(0, 0), RGB(255, 0, 255));
  EXPECT_EQ(masked.GetColorAt(1, 0), RGB(10, 20, 30));

  CTqImage wrongDepth;
  Paint(wrongDepth, 2, 1, [](int, int) { return 0; });
  CTqImage wrongSize;
  ASSERT_EQ(wrongSize.CreateNewBitmap(3, 1, 8, 0), 1);
  EXPECT_EQ(masked.PasteMaskedSprite(&sprite, 0, 0, &wrongDepth, 0), 0);
  EXPECT_EQ(masked.PasteMaskedSprite(&sprite, 0, 0, &wrongSize, 0), 0);
  EXPECT_EQ(masked.PasteMaskedSprite(&sprite, 3, 0, nullptr, 0), 0);
}

}  // namespace
