// Bitmaps and DIB sections: the Windows memory layout, drawing <-> bytes, blits, files.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "GdiTestSupport.h"

namespace {

// A DIB section with a colour table of black, white, red, blue (indexed formats).
struct Dib {
  Dib(int w, int h, int bitCount) {
    std::memset(&block, 0, sizeof block);
    BITMAPINFO* info = (BITMAPINFO*)block;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = w;
    info->bmiHeader.biHeight = h;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = (WORD)bitCount;
    info->bmiHeader.biCompression = BI_RGB;
    const RGBQUAD table[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}};
    if (bitCount <= 8) {
      info->bmiHeader.biClrUsed = bitCount == 1 ? 2 : 4;
      std::memcpy(info->bmiColors, table, sizeof(RGBQUAD) * info->bmiHeader.biClrUsed);
    }
    bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
  }
  ~Dib() { DeleteObject(bitmap); }
  alignas(8) BYTE block[sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)];
  HBITMAP bitmap = nullptr;
  BYTE* bits = nullptr;
};

TEST(GdiBitmap, DibSectionHasWindowsLayoutInEveryFormat) {
  // A red pixel drawn at (x, y) of a 5x3 DIB lands in the bottom-up, padded row 2 - y.
  struct Case {
    int bitCount;
    int rowBytes;
    std::vector<BYTE> red;  // the bytes of the pixel at (1, 0) after drawing it red
    int offset;             // byte offset of that pixel in the top image row
  } cases[] = {
      {32, 20, {0, 0, 255}, 4}, {24, 16, {0, 0, 255}, 3},
      {8, 8, {2}, 1},           {4, 4, {0x02}, 0},  // high nibble is pixel 0 (black = 0), low nibble pixel 1
      {1, 4, {0x00}, 0},                            // red has no entry: nearest of black/white is black
  };
  for (const Case& c : cases) {
    Dib dib(5, 3, c.bitCount);
    ASSERT_NE(dib.bitmap, nullptr) << c.bitCount;
    DIBSECTION ds;
    ASSERT_EQ(GetObject(dib.bitmap, sizeof ds, &ds), (int)sizeof ds);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.rowBytes) << c.bitCount;
    EXPECT_EQ(ds.dsBm.bmBits, dib.bits);
    EXPECT_EQ(ds.dsBmih.biBitCount, c.bitCount);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = dc.SelectObject((HGDIOBJ)dib.bitmap);
    EXPECT_EQ(dc.GetDeviceCaps(BITSPIXEL), c.bitCount);
    dc.SetPixel(1, 0, kRed);
    const BYTE* top = dib.bits + 2 * c.rowBytes;  // bottom-up: the top row is the last
    for (size_t i = 0; i < c.red.size(); ++i)
      EXPECT_EQ(top[c.offset + i], c.red[i]) << c.bitCount << " byte " << i;
    EXPECT_EQ(dib.bits[c.offset], 0) << "the bottom row is untouched";
    dc.SelectObject(old);
  }
}

TEST(GdiBitmap, BytesWrittenDirectlyShowWhenBlitted) {
  for (int bitCount : {32, 24, 8}) {
    Dib dib(4, 4, bitCount);
    int rowBytes = TqDibRowBytes(4, bitCount);
    // Bottom row (memory row 0), pixel 2: blue.
    if (bitCount == 8)
      dib.bits[2] = 3;
    else
      dib.bits[2 * (bitCount / 8)] = 255;
    (void)rowBytes;
    CDC src;
    src.CreateCompatibleDC(nullptr);
    HGDIOBJ old = src.SelectObject((HGDIOBJ)dib.bitmap);
    TqImageDC dst(10, 10);
    ASSERT_TRUE(dst.dc.BitBlt(5, 5, 4, 4, &src, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.At(7, 8), kBlue) << bitCount;
    EXPECT_EQ(dst.At(6, 8), kBlack) << bitCount;
    EXPECT_EQ(dst.At(4, 4), kWhite) << bitCount;
    src.SelectObject(old);
  }
}

TEST(GdiBitmap, DrawingOnBytesKeepsWhatTheCallerWrote) {
  // A 24-bit DIB is drawn through a working surface: drawing a line must not
  // restore stale pixels around it over bytes the caller wrote meanwhile.
  Dib dib(20, 20, 24);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  HGDIOBJ old = dc.SelectObject((HGDIOBJ)dib.bitmap);
  std::memset(dib.bits, 0xFF, TqDibRowBytes(20, 24) * 20);  // all white, written directly
  CPen red(PS_SOLID, 0, kRed);
  dc.SelectObject(&red);
  dc.MoveTo(0, 10);
  dc.LineTo(20, 10);
  EXPECT_EQ(dc.GetPixel(5, 9), kWhite);
  EXPECT_EQ(dc.GetPixel(5, 10), kRed);
  const BYTE* row9 = dib.bits + TqDibRowBytes(20, 24) * (19 - 9);
  EXPECT_EQ(row9[15], 0xFF);
  dc.SelectObject(old);
}

TEST(GdiBitmap, DrawingAwayFromTheLeftEdgeChangesOnlyWhatIsDrawn) {
  // The working surface is refreshed from the bytes and written back around
  // each call: in every format the pixels beside and left of a short line
  // keep the bytes the caller wrote, whatever the packing.
  for (int bitCount : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bitCount);
    const int w = 29, h = 9, row = TqDibRowBytes(w, bitCount);
    Dib dib(w, h, bitCount);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = dc.SelectObject((HGDIOBJ)dib.bitmap);
    for (int i = 0; i < row * h; ++i) dib.bits[i] = BYTE(37 * i + 11);
    if (bitCount == 16)  // the unused top bit of each 5-5-5 pixel stays clear
      for (int i = 1; i < row * h; i += 2) dib.bits[i] &= 0x7F;
    if (bitCount == 8)  // indices within the four-entry table
      for (int i = 0; i < row * h; ++i) dib.bits[i] &= 3;
    if (bitCount == 4)
      for (int i = 0; i < row * h; ++i) dib.bits[i] &= 0x33;
    const std::vector<BYTE> before(dib.bits, dib.bits + row * h);
    std::vector<COLORREF> line(w);
    for (int x = 0; x < w; ++x) line[x] = dc.GetPixel(x, 4);
    CPen white(PS_SOLID, 0, kWhite);
    dc.SelectObject(&white);
    dc.MoveTo(19, 4);
    dc.LineTo(24, 4);
    for (int x = 0; x < w; ++x) EXPECT_EQ(dc.GetPixel(x, 4), x >= 19 && x < 24 ? kWhite : line[x]) << x;
    // Every byte outside line 4 is as written.
    for (int y = 0; y < h; ++y) {
      if (y == 4) continue;
      const int offset = row * (h - 1 - y);
      EXPECT_EQ(std::memcmp(dib.bits + offset, before.data() + offset, row), 0) << "row " << y;
    }
    dc.SelectObject(old);
  }
}

TEST(GdiBitmap, StretchBltScalesWithColorOnColor) {
  TqImageDC src(2, 2);
  src.dc.SetPixel(0, 0, kRed);
  src.dc.SetPixel(1, 1, kBlue);
  TqImageDC dst(20, 20);
  dst.dc.SetStretchBltMode(COLORONCOLOR);
  ASSERT_TRUE(dst.dc.StretchBlt(0, 0, 20, 20, &src.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(dst.At(3, 3), kRed);
  EXPECT_EQ(dst.At(9, 9), kRed);
  EXPECT_EQ(dst.At(15, 15), kBlue);
  EXPECT_EQ(dst.At(15, 3), kWhite);
}

// A source far larger than what it is drawn on is drawn from samples of its
// bytes. What shows must be what drawing the whole source shows: a 32-bit
// top-down bitmap is always drawn from its bytes in place, so the same
// picture in that form gives the reference.
TEST(GdiBitmap, LargeSourcesDrawnSmallShowWhatTheWholeSourceShows) {
  const int w = 701, h = 433;
  const RGBQUAD table[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}};
  auto rich = [](int x, int y) {
    return RGBQUAD{(BYTE)(x ^ y), (BYTE)(5 * y + x / 3), (BYTE)(7 * x + y), 0};
  };
  auto index = [](int x, int y) { return (BYTE)((x / 3 + y / 2) % 4); };
  TqImageDC reference24(w, h, 32, true), reference8(w, h, 32, true), source24(w, h, 24);
  Dib source8(w, h, 8);
  const int row24 = (3 * w + 3) / 4 * 4, row8 = (w + 3) / 4 * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const RGBQUAD colour = rich(x, y);
      std::memcpy(reference24.Bits() + 4 * ((size_t)y * w + x), &colour, 4);
      std::memcpy(reference8.Bits() + 4 * ((size_t)y * w + x), &table[index(x, y)], 4);
      std::memcpy(source24.Bits() + (size_t)(h - 1 - y) * row24 + 3 * x, &colour, 3);
      source8.bits[(size_t)(h - 1 - y) * row8 + x] = index(x, y);
    }
  CDC source8DC;
  source8DC.CreateCompatibleDC(nullptr);
  HGDIOBJ old8 = source8DC.SelectObject((HGDIOBJ)source8.bitmap);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};

  struct Case {
    const char* name;
    int x, y, cx, cy;      // destination
    int xs, ys, cxs, cys;  // source
  };
  const Case cases[] = {
      {"whole source", 3, 4, 50, 30, 0, 0, w, h},
      {"destination mirrored", 53, 34, -50, -30, 0, 0, w, h},
      {"source mirrored", 0, 0, 61, 47, w, 0, -w, h},
      {"part of the source", 5, 1, 37, 23, 100, 50, 400, 300},
      {"a tenth exactly", 0, 0, 70, 40, 0, 0, 700, 400},
      {"samples on pixel edges", 0, 0, 64, 48, 10, 20, 128, 192},
      {"beyond the source's edge", 2, 2, 40, 40, -200, 300, 600, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE(kind == 0 ? "24 bits" : kind == 1 ? "8 bits" : "24-bit rows");
      TqImageDC expected(64, 48), got(64, 48);
      for (TqImageDC* target : {&expected, &got}) target->dc.SetStretchBltMode(COLORONCOLOR);
      ASSERT_TRUE(expected.dc.StretchBlt(c.x, c.y, c.cx, c.cy, kind == 1 ? &reference8.dc : &reference24.dc,
                                         c.xs, c.ys, c.cxs, c.cys, SRCCOPY));
      if (kind == 2) {
        // Rows given as bytes count their source from the bottom row.
        ASSERT_NE(StretchDIBits(got.dc.m_hDC, c.x, c.y, c.cx, c.cy, c.xs, h - c.ys - c.cys, c.cxs, c.cys,
                                source24.Bits(), &info, DIB_RGB_COLORS, SRCCOPY),
                  0);
      } else {
        ASSERT_TRUE(got.dc.StretchBlt(c.x, c.y, c.cx, c.cy, kind == 1 ? &source8DC : &source24.dc, c.xs, c.ys,
                                      c.cxs, c.cys, SRCCOPY));
      }
      int differing = 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) differing += expected.At(x, y) != got.At(x, y);
      EXPECT_EQ(differing, 0);
    }
  }
  source8DC.SelectObject(old8);
}

TEST(GdiBitmap, BlitWithinTheSameBitmapCopiesTheSource) {
  TqImageDC img(20, 10);
  CBrush red(kRed);
  RECT r{0, 0, 10, 10};
  img.dc.FillRect(&r, &red);
  ASSERT_TRUE(img.dc.BitBlt(5, 0, 10, 10, &img.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(img.At(14, 5), kRed);
  EXPECT_EQ(img.At(15, 5), kWhite);
}

TEST(GdiBitmap, GetAndSetDibitsRoundTripAcrossFormats) {
  TqImageDC img(3, 2);
  img.dc.SetPixel(0, 0, kRed);
  img.dc.SetPixel(2, 1, kBlue);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  BYTE bytes[2 * 12];
  ASSERT_EQ(GetDIBits(img.dc, img.Bitmap(), 0, 2, bytes, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(bytes[6], 255);       // bottom row, pixel 2: blue (B first)
  EXPECT_EQ(bytes[12 + 2], 255);  // top row, pixel 0: red (R last)
  EXPECT_EQ(bytes[12 + 0], 0);

  TqImageDC copy(3, 2);
  ASSERT_EQ(SetDIBits(copy.dc, copy.Bitmap(), 0, 2, bytes, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(copy.At(0, 0), kRed);
  EXPECT_EQ(copy.At(2, 1), kBlue);
  EXPECT_EQ(copy.At(1, 0), kWhite);

  EXPECT_EQ(GetDIBits(img.dc, nullptr, 0, 2, bytes, &info, DIB_RGB_COLORS), 0);
  info.bmiHeader.biBitCount = 8;  // indexed output needs an indexed bitmap of that format
  EXPECT_EQ(GetDIBits(img.dc, img.Bitmap(), 0, 2, bytes, &info, DIB_RGB_COLORS), 0);
}

TEST(GdiBitmap, ColourTableChangesRecolourIndexedPixels) {
  Dib dib(4, 1, 8);
  dib.bits[0] = 2;  // red
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  HGDIOBJ old = dc.SelectObject((HGDIOBJ)dib.bitmap);
  RGBQUAD table[4];
  ASSERT_EQ(GetDIBColorTable(dc, 0, 4, table), 4u);
  EXPECT_EQ(table[2].rgbRed, 255);
  const RGBQUAD green{0, 255, 0, 0};
  ASSERT_EQ(SetDIBColorTable(dc, 2, 1, &green), 1u);
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(SetDIBColorTable(dc, 9, 1, &green), 0u) << "beyond the table";
  dc.SelectObject(old);
}

TEST(GdiBitmap, CreateDibSectionRejectsWhatItCannotHold) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 10;
  info.bmiHeader.biHeight = 10;
  info.bmiHeader.biPlanes = 1;
  void* bits = (void*)1;
  struct Case {
    int bitCount;
    LONG width;
    DWORD compression;
  } cases[] = {{7, 10, BI_RGB}, {24, 0, BI_RGB}, {24, -4, BI_RGB}, {8, 10, BI_RLE8}, {32, 1 << 20, BI_RGB}};
  for (const Case& c : cases) {
    info.bmiHeader.biBitCount = (WORD)c.bitCount;
    info.bmiHeader.biWidth = c.width;
    info.bmiHeader.biCompression = c.compression;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.bitCount;
    EXPECT_EQ(bits, nullptr);
  }
}

// Large pixel blocks are kept when freed and handed out again: a DIB section
// on a kept block still starts as zeros, and one created uncleared (for a
// caller that writes every byte) may start with anything but has the same
// layout.
TEST(GdiBitmap, SectionsOnReusedBlocksStartCleared) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 1500;  // 1500 x 1200 x 3 bytes: a block kept when freed
  info.bmiHeader.biHeight = 1200;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  const size_t bytes = size_t(4500) * 1200;
  BYTE* first = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, (void**)&first, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  std::memset(first, 0xA5, bytes);
  DeleteObject(bitmap);

  BYTE* second = nullptr;
  bitmap = TqCreateDibSectionUncleared(&info, (void**)&second);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(second, first) << "the freed block was not handed out again";
  BITMAP bm{};
  ASSERT_EQ(GetObject(bitmap, sizeof bm, &bm), (int)sizeof bm);
  EXPECT_EQ(bm.bmWidthBytes, 4500);
  EXPECT_EQ(bm.bmHeight, 1200);
  std::memset(second, 0x5A, bytes);
  DeleteObject(bitmap);

  BYTE* third = nullptr;
  bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, (void**)&third, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(third, first);
  size_t nonzero = 0;
  for (size_t i = 0; i < bytes; ++i) nonzero += third[i] != 0;
  EXPECT_EQ(nonzero, 0u);
  DeleteObject(bitmap);
}

TEST(GdiBitmap, SavesAsPngAndBmp) {
  TqImageDC img(5, 3);
  img.dc.SetPixel(0, 0, kRed);
  std::string dir = TqTestTempDir();
  std::string png = dir + "/gdi_save.png", bmp = dir + "/gdi_save.bmp";
  ASSERT_TRUE(TqSaveDCAsPng(img.dc, png.c_str()));
  ASSERT_TRUE(TqSaveDCAsBmp(img.dc, bmp.c_str()));
  std::ifstream p(png, std::ios::binary);
  char sig[8];
  p.read(sig, 8);
  EXPECT_EQ(std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);

  std::ifstream b(bmp, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
  ASSERT_EQ(data.size(), 14u + 40u + 3u * 16u);
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  std::memcpy(&fh, data.data(), sizeof fh);
  std::memcpy(&ih, data.data() + 14, sizeof ih);
  WORD type = fh.bfType;
  DWORD offBits = fh.bfOffBits;
  EXPECT_EQ(type, 0x4D42);
  EXPECT_EQ(offBits, 54u);
  EXPECT_EQ(ih.biWidth, 5);
  EXPECT_EQ(ih.biHeight, 3);
  const BYTE* topRow = (const BYTE*)data.data() + 54 + 2 * 16;  // bottom-up
  EXPECT_EQ(topRow[0], 0);
  EXPECT_EQ(topRow[2], 255);

  EXPECT_FALSE(TqSaveDCAsPng(img.dc, (bmp + "/not-a-folder/x.png").c_str()));
  std::remove(png.c_str());
  std::remove(bmp.c_str());
}

// A PNG records the resolution of the device it was drawn on (pixels per metre), so that it is
// shown and printed at its drawn size; the pixels come back as drawn. A memory DC takes the
// resolution of the DC it is made compatible with; a bare bitmap records none.
TEST(GdiBitmap, PngRecordsTheDrawingsResolution) {
  struct SRead {
    bool ok = false, hasPhys = false;
    png_uint_32 x = 0, y = 0, width = 0, height = 0;
    int unit = -1;
    png_byte first[3] = {};
  };
  const auto read = [](const std::string& path) {
    SRead r;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return r;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
      png_init_io(png, f);
      png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
      r.width = png_get_image_width(png, info), r.height = png_get_image_height(png, info);
      r.hasPhys = png_get_pHYs(png, info, &r.x, &r.y, &r.unit) != 0;
      if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8)
        std::memcpy(r.first, png_get_rows(png, info)[0], 3);
      r.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return r;
  };
  const std::string dir = TqTestTempDir(), path = dir + "/gdi_dpi.png";
  const struct {
    int dpi;  // 0: the screen's memory DC
    png_uint_32 perMetre;
  } cases[] = {{0, 3780}, {150, 5906}, {300, 11811}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    CDC printer;
    if (c.dpi) {
      ASSERT_TRUE(printer.Attach(TqCreatePdfPrinterDC((dir + "/gdi_dpi.pdf").c_str(), 210, 297, c.dpi)));
    }
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(c.dpi ? &printer : nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(7, 4, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 7, 4, kRed);
    ASSERT_TRUE(TqSaveDCAsPng(dc.GetSafeHdc(), path.c_str()));
    const SRead r = read(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.width, 7u);
    EXPECT_EQ(r.height, 4u);
    EXPECT_EQ(r.first[0], 255);
    EXPECT_EQ(r.first[1], 0);
    EXPECT_EQ(r.first[2], 0);
    ASSERT_TRUE(r.hasPhys);
    EXPECT_EQ(r.x, c.perMetre);
    EXPECT_EQ(r.y, c.perMetre);
    EXPECT_EQ(r.unit, PNG_RESOLUTION_METER);
    ASSERT_TRUE(TqSaveBitmapAsPng((HBITMAP)bitmap.GetSafeHandle(), path.c_str()));
    EXPECT_FALSE(read(path).hasPhys);
    dc.SelectObject(old);
  }
  std::remove(path.c_str());
  std::remove((dir + "/gdi_dpi.pdf").c_str());
}

}  // namespace
