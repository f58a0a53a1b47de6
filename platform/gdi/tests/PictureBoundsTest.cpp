// Pictures past a Cairo surface's 32,767 px a side, and DCs with no picture of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "platform/gdi/TqDrawFailure.h"
#include "platform/gdi/Wnd.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);
// The cheapest pictures past the bound: one pixel more along their long side.
constexpr int kLong = 32768, kShort = 16;

std::string ScratchDir() {
  const std::string dir = TqTestTempDir() + "/gdi_bounds_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

// A picture of w x h pixels that a DC draws on, cleared to white.
struct Picture {
  enum EKind { kCompatible, kDib, kWindow };
  Picture(EKind kind, int w, int h, int bitCount, bool topDown) {
    const RECT all{0, 0, w, h};
    switch (kind) {
      case kCompatible:
        owned = std::make_unique<CDC>();
        owned->CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(owned->GetSafeHdc(), w, h);
        if (bitmap) old = owned->SelectObject((HGDIOBJ)bitmap);
        dc = owned.get();
        break;
      case kDib:
        image = std::make_unique<TqImageDC>(w, h, bitCount, topDown);
        dc = &image->dc;
        break;
      case kWindow:
        window.Create(nullptr, "picture", WS_VISIBLE, all, nullptr, 0);
        client = std::make_unique<CClientDC>(&window);
        dc = client.get();
        break;
    }
    if (dc->GetSafeHdc()) dc->FillSolidRect(&all, kWhite);
  }
  ~Picture() {
    if (bitmap) {
      owned->SelectObject(old);
      DeleteObject(bitmap);
    }
  }
  bool Holds(int w, int h) const {
    return dc->GetSafeHdc() && dc->GetDeviceCaps(HORZRES) == w && dc->GetDeviceCaps(VERTRES) == h;
  }

  CDC* dc = nullptr;
  std::unique_ptr<CDC> owned;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  std::unique_ptr<TqImageDC> image;
  CWnd window;
  std::unique_ptr<CClientDC> client;
};

// A 24-bit BMP file as written by TqSaveDCAsBmp.
struct BmpFile {
  explicit BmpFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    data.resize(f ? (size_t)f.tellg() : 0);
    f.seekg(0);
    f.read(data.data(), (std::streamsize)data.size());
    if (data.size() < 54) return;
    std::memcpy(&width, data.data() + 18, 4);
    std::memcpy(&height, data.data() + 22, 4);
  }
  COLORREF At(int x, int y) const {
    const size_t stride = ((size_t)width * 3 + 3) & ~(size_t)3;
    const size_t at = 54 + stride * (size_t)(height - 1 - y) + 3 * (size_t)x;
    if (x < 0 || y < 0 || x >= width || y >= height || at + 3 > data.size()) return CLR_INVALID;
    const BYTE* p = (const BYTE*)data.data() + at;
    return RGB(p[2], p[1], p[0]);
  }
  std::vector<char> data;
  int32_t width = 0, height = 0;
};

struct Wide {
  const char* name;
  Picture::EKind kind;
  int bitCount;
  bool topDown;
  bool tall;  // 16 x 32,768 instead of 32,768 x 16
};

const Wide kWide[] = {
    {"compatible bitmap", Picture::kCompatible, 32, true, false},
    {"32-bit DIB, bottom-up", Picture::kDib, 32, false, false},
    {"24-bit DIB, bottom-up", Picture::kDib, 24, false, false},
    {"headless window", Picture::kWindow, 32, true, false},
    {"tall 32-bit DIB, bottom-up", Picture::kDib, 32, false, true},
    {"tall 24-bit DIB, top-down", Picture::kDib, 24, true, true},
};

// The point `along` the long side and `across` the short one.
POINT At(const Wide& c, int along, int across) { return c.tall ? POINT{across, along} : POINT{along, across}; }
RECT Span(const Wide& c, int from, int to, int top, int bottom) {
  const POINT a = At(c, from, top), b = At(c, to, bottom);
  return RECT{a.x, a.y, b.x, b.y};
}

// Fills, lines and pixels reach both sides of the seam at 32,767 and the far
// end, in the DC's reads and in the saved file.
TEST(GdiPictureBounds, DrawingsReachEveryPartOfAPictureLargerThanASurface) {
  const std::string dir = ScratchDir();
  for (const Wide& c : kWide) {
    SCOPED_TRACE(c.name);
    const int w = c.tall ? kShort : kLong, h = c.tall ? kLong : kShort;
    Picture picture(c.kind, w, h, c.bitCount, c.topDown);
    if (!picture.Holds(w, h)) {
      ADD_FAILURE() << "no picture of " << w << " x " << h;
      continue;
    }
    CDC& dc = *picture.dc;
    auto pixel = [&](int along, int across) {
      const POINT p = At(c, along, across);
      return dc.GetPixel(p.x, p.y);
    };
    EXPECT_EQ(pixel(0, 0), kWhite);
    EXPECT_EQ(pixel(kLong - 1, kShort - 1), kWhite);

    const RECT blue = Span(c, 32760, 32768, 8, 12);
    dc.FillSolidRect(&blue, kBlue);
    CPen pen(PS_SOLID, 1, kBlack);
    CPen* oldPen = dc.SelectObject(&pen);
    const POINT from = At(c, 32700, 3), to = At(c, 32768, 3);
    dc.MoveTo(from.x, from.y);
    EXPECT_TRUE(dc.LineTo(to.x, to.y));
    dc.SelectObject(oldPen);
    const POINT last = At(c, kLong - 1, 0);
    EXPECT_EQ(dc.SetPixel(last.x, last.y, kGreen), kGreen);

    for (int along : {32700, 32766, 32767}) EXPECT_EQ(pixel(along, 3), kBlack) << along;
    EXPECT_EQ(pixel(32699, 3), kWhite);
    for (int along : {32760, 32766, 32767}) EXPECT_EQ(pixel(along, 10), kBlue) << along;
    EXPECT_EQ(pixel(32759, 10), kWhite);
    EXPECT_EQ(pixel(kLong - 1, 0), kGreen);

    const std::string path = dir + "/wide.bmp";
    ASSERT_TRUE(TqSaveDCAsBmp(dc.GetSafeHdc(), path.c_str()));
    const BmpFile file(path);
    ASSERT_EQ(file.width, w);
    ASSERT_EQ(file.height, h);
    const POINT blueFar = At(c, 32767, 10), black = At(c, 32767, 3);
    EXPECT_EQ(file.At(blueFar.x, blueFar.y), kBlue);
    EXPECT_EQ(file.At(black.x, black.y), kBlack);
    EXPECT_EQ(file.At(last.x, last.y), kGreen);
    EXPECT_TRUE(TqSaveDCAsPng(dc.GetSafeHdc(), (dir + "/wide.png").c_str()));
  }
  std::filesystem::remove_all(dir);
}

// BitBlt and StretchBlt read from every part of such a picture, onto another
// DC and onto the picture itself across the seam.
TEST(GdiPictureBounds, BlitsReadEveryPartOfAPictureLargerThanASurface) {
  for (const Wide& c : kWide) {
    SCOPED_TRACE(c.name);
    const int w = c.tall ? kShort : kLong, h = c.tall ? kLong : kShort;
    Picture picture(c.kind, w, h, c.bitCount, c.topDown);
    if (!picture.Holds(w, h)) {
      ADD_FAILURE() << "no picture of " << w << " x " << h;
      continue;
    }
    CDC& src = *picture.dc;
    const RECT red = Span(c, 0, 32767, 0, kShort), blue = Span(c, 32767, kLong, 0, kShort);
    src.FillSolidRect(&red, kRed);
    src.FillSolidRect(&blue, kBlue);
    auto along = [&](CDC& dc, int a) {
      const POINT p = At(c, a, 0);
      return dc.GetPixel(p.x, p.y);
    };

    // 1:1, eight pixels on each side of the seam.
    TqImageDC onto(kShort, kShort);
    const POINT from = At(c, 32759, 0);
    EXPECT_TRUE(onto.dc.BitBlt(0, 0, kShort, kShort, &src, from.x, from.y, SRCCOPY));
    for (int a : {0, 7}) EXPECT_EQ(along(onto.dc, a), kRed) << a;
    for (int a : {8, 15}) EXPECT_EQ(along(onto.dc, a), kBlue) << a;

    // Stretched twice as long: the last eight pixels, seven red and one blue.
    TqImageDC stretched(kShort, kShort);
    const POINT eight = At(c, 32760, 0);
    EXPECT_TRUE(stretched.dc.StretchBlt(0, 0, kShort, kShort, &src, eight.x, eight.y, c.tall ? kShort : 8,
                                        c.tall ? 8 : kShort, SRCCOPY));
    for (int a : {0, 13}) EXPECT_EQ(along(stretched.dc, a), kRed) << a;
    for (int a : {14, 15}) EXPECT_EQ(along(stretched.dc, a), kBlue) << a;

    // Onto itself: the last nine pixels moved 100 pixels back.
    const POINT to = At(c, 32659, 0);
    EXPECT_TRUE(src.BitBlt(to.x, to.y, c.tall ? kShort : 9, c.tall ? 9 : kShort, &src, from.x, from.y, SRCCOPY));
    for (int a : {32659, 32666, 32668}) EXPECT_EQ(along(src, a), kRed) << a;
    EXPECT_EQ(along(src, 32667), kBlue);
  }
}

// Blitted onto a PDF page, such a picture reaches the page whole: its two
// halves, read from different parts of its memory, show where they belong.
TEST(GdiPictureBounds, BlitsOntoAPageCarryEveryPartOfAPictureLargerThanASurface) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string dir = ScratchDir(), pdf = dir + "/wide.pdf";
  Picture picture(Picture::kDib, kLong, kShort, 24, false);
  ASSERT_TRUE(picture.Holds(kLong, kShort));
  picture.dc->FillSolidRect(0, 0, kLong / 2, kShort, kRed);
  picture.dc->FillSolidRect(kLong / 2, 0, kLong / 2, kShort, kBlue);
  CDC page;
  ASSERT_TRUE(page.Attach(TqCreatePdfPrinterDC(pdf.c_str(), 1400, 0.6, 600)));  // 33,071 x 14 px
  ASSERT_GT(page.StartDoc("wide"), 0);
  ASSERT_GT(page.StartPage(), 0);
  EXPECT_TRUE(page.BitBlt(0, 0, kLong, kShort, picture.dc, 0, 0, SRCCOPY));
  ASSERT_GT(page.EndPage(), 0);
  ASSERT_GT(page.EndDoc(), 0);
  const std::string ppm = dir + "/wide";
  ASSERT_EQ(std::system(("pdftoppm -singlefile -scale-to-x 128 -scale-to-y 2 '" + pdf + "' '" + ppm + "'").c_str()), 0);
  std::ifstream in(ppm + ".ppm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  ASSERT_TRUE(in >> magic >> w >> h >> max && magic == "P6" && w == 128 && h == 2);
  in.get();
  std::vector<unsigned char> rgb((size_t)w * h * 3);
  in.read((char*)rgb.data(), (std::streamsize)rgb.size());
  // Within a few levels of the colour, as the reader scales the picture.
  auto near = [&](int x, COLORREF c) {
    const int want[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
    for (int k = 0; k < 3; ++k)
      if (std::abs(rgb[3 * x + k] - want[k]) > 4) return false;
    return true;
  };
  // The picture spans 32,768 / 33,071 of the page: 126.8 of the 128 columns.
  for (int x : {2, 30, 60}) EXPECT_TRUE(near(x, kRed)) << x;
  for (int x : {66, 100, 124}) EXPECT_TRUE(near(x, kBlue)) << x;
  std::filesystem::remove_all(dir);
}

// A DC that holds no picture of its own saves nothing and answers failure:
// a memory DC whose bitmap was refused (it keeps its stock 1 x 1 one), the
// shared screen (also the DC of a window that was never created or could
// not be), and a DC that dropped a drawing. A refused picture costs
// nothing: 20,000 x 20,000 is past 2^28 pixels.
TEST(GdiPictureBounds, SavesFailForADcWithoutAPictureOfItsOwn) {
  const std::string dir = ScratchDir();
  const int big = 20000;
  CDC refused;
  refused.CreateCompatibleDC(nullptr);
  CBitmap none;
  EXPECT_FALSE(none.CreateCompatibleBitmap(&refused, big, big));
  refused.SelectObject(&none);
  refused.FillSolidRect(0, 0, big, big, kRed);
  CDC bare;
  bare.CreateCompatibleDC(nullptr);
  CDC screen;
  screen.Attach(::GetDC(nullptr));
  CWnd never;
  CClientDC neverDC(&never);
  CWnd tooLarge;
  EXPECT_FALSE(tooLarge.Create(nullptr, "too large", WS_VISIBLE, RECT{0, 0, big, big}, nullptr, 0));
  CClientDC tooLargeDC(&tooLarge);
  // A blit within one picture wider than any surface is refused, with its reason.
  Picture wide(Picture::kDib, kLong + 1, 1, 24, false);
  ASSERT_TRUE(wide.Holds(kLong + 1, 1));
  EXPECT_FALSE(wide.dc->BitBlt(1, 0, kLong, 1, wide.dc, 0, 0, SRCCOPY));
  EXPECT_NE(TqGetDrawFailure(wide.dc->GetSafeHdc()), "");

  const struct {
    const char* name;
    HDC dc;
  } cases[] = {{"memory DC of a refused bitmap", refused.GetSafeHdc()},
               {"memory DC with no bitmap selected", bare.GetSafeHdc()},
               {"the screen", screen.GetSafeHdc()},
               {"a window never created", neverDC.GetSafeHdc()},
               {"a window too large to be created", tooLargeDC.GetSafeHdc()},
               {"a DC that dropped a drawing", wide.dc->GetSafeHdc()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = dir + "/none.png", bmp = dir + "/none.bmp";
    EXPECT_FALSE(TqSaveDCAsPng(c.dc, png.c_str()));
    EXPECT_FALSE(TqSaveDCAsBmp(c.dc, bmp.c_str()));
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_FALSE(std::filesystem::exists(bmp));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
