#include <gtest/gtest.h>

#include <algorithm>

#include "TqChart/geo/TqSaveUnder.h"
#include "platform/gdi/DC.h"

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A 200 x 200 screen in a bitmap.
class Screen {
 public:
  Screen() {
    m_dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(&m_dc, 200, 200);
    m_old = m_dc.SelectObject(&m_bitmap);
    Fill(kBlue);
  }
  ~Screen() { m_dc.SelectObject(m_old); }
  void Fill(COLORREF colour) { m_dc.FillSolidRect(0, 0, 200, 200, colour); }
  CDC* DC() { return &m_dc; }
  // The rectangle of pixels of the given colour, when they form one.
  RECT Extent(COLORREF colour) {
    RECT r{200, 200, -1, -1};
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (m_dc.GetPixel(x, y) == colour) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x);
          r.bottom = std::max<LONG>(r.bottom, y);
        }
    return r;
  }

 private:
  CDC m_dc;
  CBitmap m_bitmap;
  CBitmap* m_old = nullptr;
};

// The box of each alignment is saved and put back exactly: width + 1 by height + 1 pixels.
TEST(SaveUnder, RestoresTheBoxOfEachAlignment) {
  const struct {
    CTqSaveUnder::EAlignType alignment;
    RECT box;  // inclusive
  } cases[] = {{CTqSaveUnder::E_ALIGN_RIGHT_BELOW, {105, 105, 145, 125}},
               {CTqSaveUnder::E_ALIGN_LEFT_BELOW, {55, 105, 95, 125}},
               {CTqSaveUnder::E_ALIGN_RIGHT_ABOVE, {105, 75, 145, 95}},
               {CTqSaveUnder::E_ALIGN_LEFT_ABOVE, {55, 75, 95, 95}}};
  for (const auto& c : cases) {
    Screen screen;
    CTqSaveUnder saved;
    saved.Create(screen.DC(), 40, 20);
    saved.SetAlignment(c.alignment);
    saved.SetOffset(5, 5);
    saved.Copy(screen.DC(), 100, 100);
    screen.Fill(kRed);
    saved.Restore(screen.DC());
    const RECT blue = screen.Extent(kBlue);
    EXPECT_EQ(blue.left, c.box.left) << c.alignment;
    EXPECT_EQ(blue.top, c.box.top) << c.alignment;
    EXPECT_EQ(blue.right, c.box.right) << c.alignment;
    EXPECT_EQ(blue.bottom, c.box.bottom) << c.alignment;
    // Once restored, nothing is saved any more.
    screen.Fill(kRed);
    saved.Restore(screen.DC());
    EXPECT_EQ(screen.Extent(kBlue).right, -1) << c.alignment;
    saved.Destroy();
  }
}

TEST(SaveUnder, PutsBackNothingItNeverSaved) {
  Screen screen;
  CTqSaveUnder saved;
  saved.Restore(screen.DC());  // no buffer
  saved.Create(screen.DC(), 40, 20);
  screen.Fill(kRed);
  saved.Restore(screen.DC());  // a buffer, but nothing copied into it
  EXPECT_EQ(screen.Extent(kRed).right, 199);
  EXPECT_EQ(screen.Extent(kRed).left, 0);
  EXPECT_EQ(screen.Extent(kRed).top, 0);

  // A second Create keeps the first size; a buffer made anew after Destroy holds nothing.
  saved.Create(screen.DC(), 100, 100);
  screen.Fill(kBlue);
  saved.Copy(screen.DC(), 0, 0);
  screen.Fill(kRed);
  saved.Restore(screen.DC());
  EXPECT_EQ(screen.Extent(kBlue).right, 40);
  saved.Copy(screen.DC(), 0, 0);
  saved.Destroy();
  saved.Create(screen.DC(), 40, 20);
  screen.Fill(kBlue);
  saved.Restore(screen.DC());
  EXPECT_EQ(screen.Extent(kRed).right, -1);
}

// Copies share the buffer; it lives until the last of them lets go.
TEST(SaveUnder, CopiesShareTheBuffer) {
  Screen screen;
  CTqSaveUnder first;
  first.Create(screen.DC(), 10, 10);
  first.Copy(screen.DC(), 20, 20);
  {
    CTqSaveUnder second(first);
    first.Destroy();
    screen.Fill(kRed);
    second.Restore(screen.DC());
  }
  EXPECT_EQ(screen.Extent(kBlue).left, 20);
  EXPECT_EQ(screen.Extent(kBlue).right, 30);
}

}  // namespace
