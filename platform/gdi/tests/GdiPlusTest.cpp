// The flat GDI+ subset drawing DIBs onto image DCs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlusFlat.h"

namespace {

// A 2x2 24-bit DIB: top row red, green; bottom row blue, white.
struct SmallDib {
  SmallDib() {
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    const BYTE rows[16] = {255, 0, 0,   255, 255, 255, 0, 0,   // bottom: blue, white
                           0,   0, 255, 0,   255, 0,   0, 0};  // top: red, green
    std::copy(rows, rows + 16, bits);
  }
  BITMAPINFO info{};
  BYTE bits[16];
};

struct Drawn {
  explicit Drawn(const GpImageAttributes* attributes, REAL tx = 10, REAL ty = 10) : img(40, 40) {
    GpGraphics* g = nullptr;
    GpBitmap* bm = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromGdiDib(&dib.info, dib.bits, &bm), Ok);
    EXPECT_EQ(GdipCreateFromHDC(img.dc, &g), Ok);
    EXPECT_EQ(GdipBitmapSetResolution(bm, 96, 96), Ok);
    EXPECT_EQ(GdipSetPageUnit(g, UnitPixel), Ok);
    EXPECT_EQ(GdipTranslateWorldTransform(g, tx, ty, MatrixOrderAppend), Ok);
    EXPECT_EQ(GdipDrawImageRectRect(g, bm, 0, 0, 20, 20, 0, 0, 2, 2, UnitPixel, attributes, nullptr, nullptr),
              Ok);
    GdipDeleteGraphics(g);
    GdipDisposeImage(bm);
  }
  SmallDib dib;
  TqImageDC img;
};

TEST(GdiPlus, DrawImageRectRectScalesAndTranslates) {
  Drawn d(nullptr);
  EXPECT_EQ(d.img.At(14, 14), kRed);
  EXPECT_EQ(d.img.At(25, 14), RGB(0, 255, 0));
  EXPECT_EQ(d.img.At(14, 25), kBlue);
  EXPECT_EQ(d.img.At(5, 5), kWhite) << "outside the translated rectangle";
  EXPECT_EQ(d.img.At(35, 35), kWhite);
}

TEST(GdiPlus, ColourKeyMakesThatColourTransparent) {
  GpImageAttributes* attr = nullptr;
  ASSERT_EQ(GdipCreateImageAttributes(&attr), Ok);
  ASSERT_EQ(GdipSetImageAttributesColorKeys(attr, ColorAdjustTypeDefault, TRUE, 0xFFFF0000, 0xFFFF0000), Ok);
  {
    Drawn d(attr);
    EXPECT_EQ(d.img.At(14, 14), kWhite) << "red was keyed out: the white destination shows";
    EXPECT_EQ(d.img.At(14, 25), kBlue);
  }
  GdipDisposeImageAttributes(attr);
}

TEST(GdiPlus, ColourMatrixAlphaBlendsWithTheDestination) {
  GpImageAttributes* attr = nullptr;
  GdipCreateImageAttributes(&attr);
  ColorMatrix m{};
  for (int i = 0; i < 5; ++i) m.m[i][i] = 1;
  m.m[3][3] = 0.5f;
  ASSERT_EQ(GdipSetImageAttributesColorMatrix(attr, ColorAdjustTypeDefault, TRUE, &m, nullptr,
                                              ColorMatrixFlagsDefault),
            Ok);
  Drawn d(attr);
  COLORREF c = d.img.At(14, 25);  // blue at half opacity over white
  EXPECT_NEAR(GetRValue(c), 128, 2);
  EXPECT_NEAR(GetBValue(c), 255, 1);
  GdipDisposeImageAttributes(attr);
}

TEST(GdiPlus, RotationAppendedBeforeTranslationTurnsTheImage) {
  TqImageDC img(40, 40);
  SmallDib dib;
  GpGraphics* g = nullptr;
  GpBitmap* bm = nullptr;
  GdipCreateBitmapFromGdiDib(&dib.info, dib.bits, &bm);
  GdipCreateFromHDC(img.dc, &g);
  GdipSetPageUnit(g, UnitPixel);
  GdipRotateWorldTransform(g, -90, MatrixOrderAppend);  // counterclockwise on screen
  GdipTranslateWorldTransform(g, 20, 20, MatrixOrderAppend);
  UINT w = 0, h = 0;
  GdipGetImageWidth(bm, &w);
  GdipGetImageHeight(bm, &h);
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 2u);
  ASSERT_EQ(GdipDrawImageRect(g, bm, 0, 0, 10, 10), Ok);
  // Turned left about (20, 20): the top row (red, green) now runs upwards along x = 20..25.
  EXPECT_EQ(img.At(22, 17), kRed);
  EXPECT_EQ(img.At(22, 12), RGB(0, 255, 0));
  EXPECT_EQ(img.At(27, 17), kBlue);
  EXPECT_EQ(img.At(15, 25), kWhite);
  GdipDeleteGraphics(g);
  GdipDisposeImage(bm);
}

TEST(GdiPlus, BadArgumentsAreReported) {
  SmallDib dib;
  GpBitmap* bm = nullptr;
  dib.info.bmiHeader.biCompression = BI_RLE8;
  EXPECT_EQ(GdipCreateBitmapFromGdiDib(&dib.info, dib.bits, &bm), InvalidParameter);
  EXPECT_EQ(GdipCreateFromHDC(nullptr, nullptr), InvalidParameter);
  EXPECT_EQ(GdipBitmapSetResolution(nullptr, 96, 96), InvalidParameter);
  dib.info.bmiHeader.biCompression = BI_RGB;
  ASSERT_EQ(GdipCreateBitmapFromGdiDib(&dib.info, dib.bits, &bm), Ok);
  EXPECT_EQ(GdipBitmapSetResolution(bm, 0, 96), InvalidParameter);
  TqImageDC img(4, 4);
  GpGraphics* g = nullptr;
  GdipCreateFromHDC(img.dc, &g);
  EXPECT_EQ(GdipDrawImageRectRect(g, bm, 0, 0, 2, 2, 0, 0, 2, 2, UnitInch, nullptr, nullptr, nullptr),
            NotImplemented);
  GdipDeleteGraphics(g);
  GdipDisposeImage(bm);
}

// The byte copy of an unscaled DIB gives the pixels of the general path
// wherever it applies, and declines (drawing nothing) where it does not.
TEST(GdiPlus, UnscaledDibCopyMatchesTheGeneralPath) {
  // A 5 x 4 source whose pixels differ, one of them the key colour.
  const int sw = 5, sh = 4;
  const LONG stride = 16;
  struct Case {
    const char* name;
    bool topDown;          // source row order
    REAL tx, ty;           // graphics translation
    int srcX, srcY, w, h;  // source rectangle
    RECT clip;             // device clip; empty: none
    bool keyed, blend;
    bool applies;  // the byte copy takes it
  };
  const Case cases[] = {
      {"inside", false, 3, 2, 0, 0, 5, 4, {}, false, false, true},
      {"top-down source", true, 3, 2, 0, 0, 5, 4, {}, false, false, true},
      {"sub-rectangle", false, 1, 1, 1, 1, 3, 2, {}, false, false, true},
      {"over the target's edges", false, -2, 8, 0, 0, 5, 4, {}, false, false, true},
      {"clipped", false, 3, 2, 0, 0, 5, 4, {4, 3, 6, 9}, false, false, true},
      {"colour key", false, 3, 2, 0, 0, 5, 4, {}, true, false, true},
      {"half-pixel offset", false, 2.5f, 2, 0, 0, 5, 4, {}, false, false, false},
      {"colour matrix", false, 3, 2, 0, 0, 5, 4, {}, true, true, false},
  };
  const COLORREF key = RGB(10, 20, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = sw;
    info.bmiHeader.biHeight = c.topDown ? -sh : sh;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    BYTE bits[stride * sh] = {};
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) {
        BYTE* p = bits + stride * y + 3 * x;
        p[0] = BYTE(40 * x), p[1] = BYTE(60 * y), p[2] = BYTE(200 - 30 * x - 10 * y);
      }
    BYTE* keyed = bits + stride * 1 + 3 * 2;
    keyed[0] = GetBValue(key), keyed[1] = GetGValue(key), keyed[2] = GetRValue(key);

    GpImageAttributes* attributes = nullptr;
    if (c.keyed || c.blend) {
      GdipCreateImageAttributes(&attributes);
      const ARGB argb = 0xFF000000u | (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
      if (c.keyed) GdipSetImageAttributesColorKeys(attributes, ColorAdjustTypeDefault, TRUE, argb, argb);
      if (c.blend) {
        ColorMatrix m{};
        for (int i = 0; i < 5; ++i) m.m[i][i] = 1;
        m.m[3][3] = 0.5f;
        GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeDefault, TRUE, &m, nullptr,
                                          ColorMatrixFlagsDefault);
      }
    }
    TqImageDC copied(10, 10, 24), general(10, 10, 24);
    for (TqImageDC* img : {&copied, &general}) {
      RECT band{0, 0, 10, 5};
      img->dc.FillRect(&band, CBrush::FromHandle((HBRUSH)GetStockObject(GRAY_BRUSH)));
      if (c.clip.right > c.clip.left) img->dc.IntersectClipRect(&c.clip);
    }
    auto graphicsOf = [&](TqImageDC& img) {
      GpGraphics* g = nullptr;
      GdipCreateFromHDC(img.dc, &g);
      GdipSetPageUnit(g, UnitPixel);
      GdipTranslateWorldTransform(g, c.tx, c.ty, MatrixOrderAppend);
      return g;
    };
    const std::vector<BYTE> before(general.Bits(), general.Bits() + 32 * 10);
    GpGraphics* g = graphicsOf(copied);
    EXPECT_EQ(TqDrawDibUnscaled(g, &info, bits, 0, 0, c.srcX, c.srcY, c.w, c.h, attributes), c.applies);
    GdipDeleteGraphics(g);
    g = graphicsOf(general);
    GpBitmap* bm = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromGdiDib(&info, bits, &bm), Ok);
    GdipDrawImageRectRect(g, bm, 0, 0, REAL(c.w), REAL(c.h), REAL(c.srcX), REAL(c.srcY), REAL(c.w), REAL(c.h),
                          UnitPixel, attributes, nullptr, nullptr);
    GdipDisposeImage(bm);
    GdipDeleteGraphics(g);
    if (attributes) GdipDisposeImageAttributes(attributes);
    const size_t bytes = 32 * 10;  // 10 rows of 30 bytes padded to 32
    if (!c.applies) {
      EXPECT_EQ(std::memcmp(copied.Bits(), before.data(), bytes), 0) << "declined, yet drew";
      continue;
    }
    EXPECT_NE(std::memcmp(general.Bits(), before.data(), bytes), 0) << "the general path drew nothing";
    EXPECT_EQ(std::memcmp(copied.Bits(), general.Bits(), bytes), 0);
  }
}

// The colour-keyed byte copy over rows long enough to be scanned many pixels
// at a time: every key pixel keeps the target's, every other pixel (those
// that share one or two bytes with the key among them) is copied, wherever
// in the row it lies and whatever the row's length.
TEST(GdiPlus, ColourKeyedCopyOfLongRowsKeepsTheTargetUnderEveryKeyPixel) {
  const COLORREF key = RGB(10, 20, 30);
  const BYTE keyBgr[3] = {30, 20, 10};
  struct Case {
    int width, srcX;
    std::vector<int> keys;  // source columns of key pixels
    bool allKeys = false;
  };
  const Case cases[] = {
      {15, 0, {0, 14}},
      {16, 0, {}},
      {17, 0, {0, 1, 2, 15, 16}},
      {40, 3, {3, 18, 19, 20, 34, 35, 39}},
      {70, 1, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 47, 69}},
      {64, 0, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const int h = 3, w = c.width - c.srcX;
    const LONG stride = (3 * c.width + 3) & ~3;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = c.width;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // Exactly the rows' bytes, so a read past the last pixel shows under the address sanitiser.
    std::vector<BYTE> bits(size_t(stride) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < c.width; ++x) {
        BYTE* p = bits.data() + size_t(stride) * y + 3 * x;
        // Near misses: two of the key's bytes, or one.
        for (int i = 0; i < 3; ++i) p[i] = keyBgr[i];
        p[(x + y) % 3] = BYTE(40 + x);
        if ((x + y) % 4 == 0) p[(x + y + 1) % 3] = BYTE(100 + y);
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < c.width; ++x)
        if (c.allKeys || std::find(c.keys.begin(), c.keys.end(), x) != c.keys.end())
          std::memcpy(bits.data() + size_t(stride) * y + 3 * x, keyBgr, 3);

    GpImageAttributes* attributes = nullptr;
    GdipCreateImageAttributes(&attributes);
    const ARGB argb = 0xFF000000u | (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    GdipSetImageAttributesColorKeys(attributes, ColorAdjustTypeDefault, TRUE, argb, argb);
    TqImageDC target(80, h, 24);
    GpGraphics* g = nullptr;
    GdipCreateFromHDC(target.dc, &g);
    GdipSetPageUnit(g, UnitPixel);
    EXPECT_TRUE(TqDrawDibUnscaled(g, &info, bits.data(), 2, 0, c.srcX, 0, w, h, attributes));
    GdipDeleteGraphics(g);
    GdipDisposeImageAttributes(attributes);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 80; ++x) {
        const int sx = x - 2 + c.srcX;
        COLORREF expected = kWhite;
        if (x >= 2 && x < 2 + w) {
          const BYTE* p = bits.data() + size_t(stride) * (h - 1 - y) + 3 * sx;
          if (std::memcmp(p, keyBgr, 3) != 0) expected = RGB(p[2], p[1], p[0]);
        }
        ASSERT_EQ(target.At(x, y), expected) << "x " << x << " y " << y;
      }
  }
}

// A bitmap over a DIB's own rows draws what a bitmap copied from the DIB
// draws, whatever the DIB's depth, row order and colour table, scaled,
// cut to a sub-rectangle and through a colour key.
TEST(GdiPlus, BitmapOverADibDrawsAsItsCopy) {
  const int sw = 7, sh = 5;
  for (const int bitCount : {1, 4, 8, 16, 24, 32})
    for (const bool topDown : {false, true}) {
      SCOPED_TRACE(std::to_string(bitCount) + (topDown ? " bits, top-down" : " bits, bottom-up"));
      struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
      } info{};
      info.header.biSize = sizeof(BITMAPINFOHEADER);
      info.header.biWidth = sw;
      info.header.biHeight = topDown ? -sh : sh;
      info.header.biPlanes = 1;
      info.header.biBitCount = WORD(bitCount);
      unsigned seed = 12345;
      auto next = [&seed] { return BYTE((seed = seed * 1103515245u + 12345u) >> 16); };
      for (RGBQUAD& q : info.colours) q = RGBQUAD{next(), next(), next(), 0};
      std::vector<BYTE> bits(size_t(((sw * bitCount + 31) / 32) * 4) * sh);
      for (BYTE& b : bits) b = next();
      const BITMAPINFO* dib = reinterpret_cast<const BITMAPINFO*>(&info);
      GpImageAttributes* keyed = nullptr;
      GdipCreateImageAttributes(&keyed);
      GdipSetImageAttributesColorKeys(keyed, ColorAdjustTypeDefault, TRUE, 0xFF000000u, 0xFF7F7F7Fu);
      for (const GpImageAttributes* attributes :
           {static_cast<const GpImageAttributes*>(nullptr), static_cast<const GpImageAttributes*>(keyed)}) {
        TqImageDC copied(30, 24, 24), over(30, 24, 24);
        for (TqImageDC* img : {&copied, &over}) {
          GpBitmap* bm = nullptr;
          ASSERT_EQ(img == &copied ? GdipCreateBitmapFromGdiDib(dib, bits.data(), &bm)
                                   : TqCreateBitmapOverDib(dib, bits.data(), &bm),
                    Ok);
          GpGraphics* g = nullptr;
          GdipCreateFromHDC(img->dc, &g);
          GdipSetPageUnit(g, UnitPixel);
          GdipTranslateWorldTransform(g, 1.5f, 2, MatrixOrderAppend);
          EXPECT_EQ(GdipDrawImageRectRect(g, bm, 0, 0, 24, 15, 1, 1, REAL(sw - 1), REAL(sh - 2), UnitPixel,
                                          attributes, nullptr, nullptr),
                    Ok);
          GdipDeleteGraphics(g);
          GdipDisposeImage(bm);
        }
        EXPECT_EQ(std::memcmp(copied.Bits(), over.Bits(), size_t(92) * 24), 0);
      }
      GdipDisposeImageAttributes(keyed);
    }
  GpBitmap* bm = nullptr;
  BITMAPINFO bad{};
  BYTE none[4] = {};
  EXPECT_EQ(TqCreateBitmapOverDib(&bad, none, &bm), InvalidParameter);
  EXPECT_EQ(bm, nullptr);
}

// A printed page holds each picture once and as it is: the page's images
// are the picture's own size wherever it lies between the page's points.
// Cairo pads a picture out to whole points of the page for a padded
// pattern, and kept that copy beside it until the page ended.
TEST(GdiPlus, PrintedPageHoldsEachPictureWithoutAPaddedCopy) {
  const std::string path = TqTestTempDir() + "/gdiplus_unpadded.pdf";
  SmallDib dib;
  for (const REAL offset : {0.0f, 3.0f, 7.5f}) {
    SCOPED_TRACE(offset);
    {
      CDC printer;
      ASSERT_TRUE(printer.Attach(TqCreatePdfPrinterDC(path.c_str(), 20, 20, 600)));
      ASSERT_GT(printer.StartDoc("unpadded"), 0);
      ASSERT_GT(printer.StartPage(), 0);
      GpGraphics* g = nullptr;
      GpBitmap* bm = nullptr;
      ASSERT_EQ(GdipCreateBitmapFromGdiDib(&dib.info, dib.bits, &bm), Ok);
      ASSERT_EQ(GdipCreateFromHDC(printer.GetSafeHdc(), &g), Ok);
      GdipSetPageUnit(g, UnitPixel);
      GdipTranslateWorldTransform(g, 100 + offset, 100 + offset, MatrixOrderAppend);
      // At its own size: a pixel of 600 dpi is an eighth of the page's point.
      EXPECT_EQ(GdipDrawImageRectRect(g, bm, 0, 0, 2, 2, 0, 0, 2, 2, UnitPixel, nullptr, nullptr, nullptr),
                Ok);
      GdipDisposeImage(bm);
      GdipDeleteGraphics(g);
      EXPECT_GT(printer.EndPage(), 0);
      EXPECT_GT(printer.EndDoc(), 0);
    }
    std::ifstream in(path, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = pdf.find("/Subtype /Image");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(std::atol(pdf.c_str() + pdf.find("/Width ", at) + 7), 2);
    EXPECT_EQ(std::atol(pdf.c_str() + pdf.find("/Height ", at) + 8), 2);
    std::remove(path.c_str());
  }
}

// A picture as wide as the largest Cairo surface (32,767 pixels) or wider
// reaches a printed page whole, in pieces the page takes: each image it
// holds (the page pads each by a few pixels) is narrower than a surface, and
// together, less what they share, they are as wide as the picture.
TEST(GdiPlus, PictureWiderThanASurfaceReachesAPrintedPageInPieces) {
  const std::string path = TqTestTempDir() + "/gdiplus_wide_picture.pdf";
  const struct {
    int width;
    int pieces;
  } cases[] = {{16384, 1}, {32767, 2}, {33000, 3}, {70000, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = c.width;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    const size_t stride = size_t(3 * c.width + 3) & ~size_t(3);
    std::vector<BYTE> bits(stride * 2);
    for (size_t x = 0; x < size_t(c.width); ++x) bits[3 * x + 2] = bits[stride + 3 * x] = 255;  // red, blue
    {
      CDC printer;
      ASSERT_TRUE(printer.Attach(TqCreatePdfPrinterDC(path.c_str(), 3000, 2, 600)));
      ASSERT_GT(printer.StartDoc("wide"), 0);
      ASSERT_GT(printer.StartPage(), 0);
      GpGraphics* g = nullptr;
      GpBitmap* bm = nullptr;
      ASSERT_EQ(GdipCreateBitmapFromGdiDib(&info, bits.data(), &bm), Ok);
      ASSERT_EQ(GdipCreateFromHDC(printer.GetSafeHdc(), &g), Ok);
      GdipSetPageUnit(g, UnitPixel);
      EXPECT_EQ(GdipDrawImageRectRect(g, bm, 0, 0, REAL(c.width), 2, 0, 0, REAL(c.width), 2, UnitPixel,
                                      nullptr, nullptr, nullptr),
                Ok);
      GdipDisposeImage(bm);
      GdipDeleteGraphics(g);
      EXPECT_GT(printer.EndPage(), 0);
      EXPECT_GT(printer.EndDoc(), 0);
    }
    std::ifstream in(path, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pieces = 0;
    long total = 0;
    for (size_t at = pdf.find("/Subtype /Image"); at != std::string::npos;
         at = pdf.find("/Subtype /Image", at + 1)) {
      const size_t width = pdf.find("/Width ", at);
      ASSERT_NE(width, std::string::npos);
      const long w = std::atol(pdf.c_str() + width + 7);
      EXPECT_LT(w, 32767);
      total += w;
      ++pieces;
    }
    EXPECT_EQ(pieces, c.pieces);
    // Each piece but the last shares 128 pixels with the next.
    EXPECT_GE(total, c.width + 128 * (pieces - 1));
    EXPECT_LE(total, c.width + 128 * (pieces - 1) + 16 * pieces);
    std::remove(path.c_str());
  }
}

}  // namespace
