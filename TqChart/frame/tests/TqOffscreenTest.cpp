/*
 * Exercises the helpers that draw away from the screen or choose what to draw: the distributing
 * iterator, the stipple brush, the double buffer, the backing store and the picture loader. Most
 * checks paint known colours and read single pixels back, before and after the helper copies its
 * result to the target. Scopes matter here, because the brush puts the device context back when it
 * is destroyed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "TqChart/frame/TqBackingStore.h"
#include "TqChart/frame/TqBitmapBrush.h"
#include "TqChart/frame/TqDistributeIterator.h"
#include "TqChart/frame/TqDoubleBuffer.h"
#include "TqChart/frame/TqPicture.h"
#include "TqPrimitivesTestSupport.h"

namespace {

TEST(TqDistributeIteratorTest, AcceptsTheItemsOfItsRule) {
  struct Case {
    int64_t n, m;
    CTqDistributeIterator::EDistributeTypes rule;
    std::vector<int> accepted;
  };
  // Spreading 4 of 10 gives a step of 2.5, and 0, 2.5, 5 and 7.5 taken up to whole items are 0, 3,
  // 5 and 8. Asking for 5 of 3 accepts all three, and E_ALL pays no heed to the second number.
  const Case cases[] = {
      {10, 4, CTqDistributeIterator::E_SPREAD, {0, 3, 5, 8}},
      {10, 4, CTqDistributeIterator::E_FIRST, {0, 1, 2, 3}},
      {3, 5, CTqDistributeIterator::E_SPREAD, {0, 1, 2}},
      {4, 1, CTqDistributeIterator::E_ALL, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    CTqDistributeIterator it(c.n, c.m, c.rule);
    std::vector<int> accepted;
    // The iterator is advanced once per item, accepted or not, so that it stays in step with i.
    for (int i = 0; i < c.n; ++i, ++it)
      if (it.Accept()) accepted.push_back(i);
    EXPECT_EQ(accepted, c.accepted) << c.n << " " << c.m << " " << c.rule;
  }
}

TEST(TqBitmapBrushTest, StipplesEveryOtherPixelAndRestoresTheDC) {
  TqPrimitiveCanvas canvas;
  CDC* dc = canvas.Dc();
  dc->FillSolidRect(0, 0, 200, 200, RGB(200, 200, 200));
  // The white of a monochrome pattern is the DC's background colour.
  dc->SetBkColor(RGB(255, 255, 255));
  CPen* pen = dc->GetCurrentPen();
  CBrush* brush = dc->GetCurrentBrush();
  dc->SetBkMode(OPAQUE);
  const int rop = dc->GetROP2();
  {
    // The inner scope ends the stipple's life before the state of the device context is compared.
    CTqBitmapBrush stipple(dc);
    dc->Rectangle(16, 16, 48, 48);
  }
  int black = 0, kept = 0;
  // The sample stays four pixels inside the rectangle, clear of its outline. It holds 24 * 24 =
  // 576 pixels, so 288 must be black and 288 must still show the grey painted earlier.
  for (int x = 20; x < 44; ++x)
    for (int y = 20; y < 44; ++y) {
      const COLORREF c = dc->GetPixel(x, y);
      black += c == RGB(0, 0, 0);
      kept += c == RGB(200, 200, 200);
    }
  EXPECT_EQ(black, 24 * 24 / 2);
  EXPECT_EQ(kept, 24 * 24 / 2);
  // The counts alone would also fit an area filled on one half; neighbours that differ rule that
  // out.
  EXPECT_NE(dc->GetPixel(20, 20), dc->GetPixel(21, 20)) << "a checkerboard";
  EXPECT_EQ(dc->GetPixel(10, 10), RGB(200, 200, 200)) << "outside the shape";
  EXPECT_EQ(dc->GetCurrentPen()->GetSafeHandle(), pen->GetSafeHandle());
  EXPECT_EQ(dc->GetCurrentBrush()->GetSafeHandle(), brush->GetSafeHandle());
  EXPECT_EQ(dc->GetBkMode(), OPAQUE);
  EXPECT_EQ(dc->GetROP2(), rop);

  CTqBitmapBrush none(nullptr);  // restores and deletes nothing
}

TEST(TqOffscreenTest, DoubleBufferCopiesOnSwapAndHandsOutAPrinter) {
  TqPrimitiveCanvas canvas;
  CRect rect(0, 0, 100, 80);
  {
    // The blue background is laid in the memory bitmap, so the target stays white until the swap.
    CTqDoubleBuffer buffer(rect, canvas.Dc(), RGB(0, 0, 255));
    ASSERT_NE(buffer.GetMemDC(), nullptr);
    EXPECT_NE(buffer.GetMemDC(), canvas.Dc());
    buffer.GetMemDC()->FillSolidRect(10, 10, 20, 20, RGB(255, 0, 0));
    EXPECT_TRUE(canvas.White(15, 15)) << "nothing on the target before the swap";
    buffer.SwapBuffer();
    EXPECT_EQ(canvas.Dc()->GetPixel(15, 15), RGB(255, 0, 0));
    EXPECT_EQ(canvas.Dc()->GetPixel(50, 50), RGB(0, 0, 255)) << "background";
    EXPECT_TRUE(canvas.White(150, 150)) << "outside the rectangle";
    buffer.SwapBuffer();
  }
  // For a printing device context the buffer hands out the target itself, and drawing goes
  // straight to it.
  canvas.Dc()->m_bPrinting = TRUE;
  CTqDoubleBuffer printing(rect, canvas.Dc(), RGB(0, 0, 255));
  EXPECT_EQ(printing.GetMemDC(), canvas.Dc());
  canvas.Clear();
  // With no bitmap in between there is nothing to copy, so the freshly cleared canvas stays white.
  printing.SwapBuffer();
  EXPECT_TRUE(canvas.White(50, 50));
  canvas.Dc()->m_bPrinting = FALSE;
}

TEST(TqOffscreenTest, BackingStorePastesOncePerSelection) {
  TqHostWindow window(60, 40);
  CClientDC dc(&window);
  CTqBackingStore store;
  EXPECT_EQ(store.GetBackgroundColor(), RGB(255, 255, 255));
  store.SetBackgroundColor(RGB(0, 128, 0));
  store.Refresh(&window, &dc);
  EXPECT_EQ(store.GetClientRect(), CRect(0, 0, 60, 40));
  store.GetMemDC()->FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
  // The window is painted white before each of the first two pastes, so a colour found afterwards
  // can only come from the store.
  dc.FillSolidRect(0, 0, 60, 40, RGB(255, 255, 255));
  store.PasteBuffer();
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(30, 30), RGB(0, 128, 0));
  dc.FillSolidRect(0, 0, 60, 40, RGB(255, 255, 255));
  // A paste deselects the bitmap, so this second one changes nothing until GetMemDC has selected
  // it again.
  store.PasteBuffer();
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 255, 255)) << "the bitmap was deselected";
  store.GetMemDC();
  store.PasteBuffer();
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0)) << "the picture is kept for the next paste";
}

TEST(TqPictureTest, LoadsRendersAndReportsFailures) {
  TqTempFolder folder("tqpicture");
  // A 30 x 20 PNG, red on the left half.
  {
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&memory, 30, 20);
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, 30, 20, RGB(0, 0, 255));
    memory.FillSolidRect(0, 0, 15, 20, RGB(255, 0, 0));
    ASSERT_TRUE(TqSaveDCAsPng(memory.GetSafeHdc(), folder.File("p.png").c_str()));
    // The bitmap is destroyed before the device context, and GDI does not delete a bitmap that is
    // still selected.
    memory.SelectObject(old);
  }
  std::ofstream(folder.File("junk.png")) << "not a picture";

  CTqPicture picture;
  EXPECT_EQ(picture.Load(folder.File("missing.png").c_str()), 0);
  EXPECT_EQ(picture.Load(folder.File("junk.png").c_str()), 0) << "an undecodable file is a failure";
  // Neither failure leaves a picture behind when none was held before.
  EXPECT_EQ(static_cast<IPicture*>(picture), nullptr);
  ASSERT_EQ(picture.Load(folder.File("p.png").c_str()), 1);
  // The unsigned number picks the overload that loads a resource. Its failure leaves the loaded
  // PNG in place, as the next line checks.
  EXPECT_EQ(picture.Load(4711u), 0) << "no such resource";
  EXPECT_NE(static_cast<IPicture*>(picture), nullptr) << "keeps the picture held before";

  TqPrimitiveCanvas canvas;
  const CSize size = picture.GetImageSize(canvas.Dc());
  EXPECT_EQ(size, CSize(30, 20));
  // An empty rectangle asks for the natural size, so the picture covers 30 x 20 pixels and column
  // 40 stays white.
  EXPECT_EQ(picture.Render(canvas.Dc(), CRect(0, 0, 0, 0), nullptr), 1);
  EXPECT_EQ(canvas.Dc()->GetPixel(5, 10), RGB(255, 0, 0)) << "natural size at the origin, upright";
  EXPECT_EQ(canvas.Dc()->GetPixel(25, 10), RGB(0, 0, 255));
  EXPECT_TRUE(canvas.White(40, 10));

  CTqPicture copy(picture);
  // Free gives up this object's hold only; the copy keeps the picture alive, while the freed
  // object reports a width of 0.
  picture.Free();
  EXPECT_NE(static_cast<IPicture*>(copy), nullptr) << "copies share the picture";
  LONG w, h;
  picture.GetHIMETRICSize(w, h);
  EXPECT_EQ(w, 0);
}

}  // namespace
