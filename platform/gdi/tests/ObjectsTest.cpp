// GDI objects: handles, selection, reading back, lifetime.
#include <gtest/gtest.h>

#include <cstring>

#include "GdiTestSupport.h"

namespace {

// Pens and brushes fill separate slots of the DC: the brush selection returns the stock brush even
// though a pen was selected just before it.
TEST(GdiObjects, SelectObjectReturnsThePreviousObjectOfThatKind) {
  TqImageDC img(4, 4);
  CPen a(PS_SOLID, 1, kRed), b(PS_DASH, 1, kBlue);
  CBrush brush(kRed);
  HGDIOBJ stockPen = img.dc.SelectObject(&a)->m_hObject;
  EXPECT_EQ(stockPen, GetStockObject(BLACK_PEN));
  EXPECT_EQ(img.dc.SelectObject(&brush)->m_hObject, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(img.dc.SelectObject(&b), &a) << "the permanent wrapper comes back";
  EXPECT_EQ(GetCurrentObject(img.dc, OBJ_PEN), b.m_hObject);
  // The handle overload answers with a raw handle, so the result is compared with b's handle and
  // not with its wrapper.
  EXPECT_EQ(img.dc.SelectObject((HGDIOBJ)stockPen), b.m_hObject);
  EXPECT_EQ(img.dc.SelectObject((HGDIOBJ) nullptr), nullptr);
}

TEST(GdiObjects, GetObjectReadsBackTheCreationRecords) {
  // Width 0 must read back as 0, although GDI draws such a pen one pixel wide.
  CPen pen(PS_DOT, 0, RGB(1, 2, 3));
  LOGPEN lp;
  ASSERT_EQ(pen.GetLogPen(&lp), (int)sizeof lp);
  EXPECT_EQ(lp.lopnStyle, (UINT)PS_DOT);
  EXPECT_EQ(lp.lopnWidth.x, 0);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));

  CBrush hatch(HS_DIAGCROSS, RGB(4, 5, 6));
  LOGBRUSH lb;
  ASSERT_EQ(hatch.GetLogBrush(&lb), (int)sizeof lb);
  EXPECT_EQ(lb.lbStyle, (UINT)BS_HATCHED);
  EXPECT_EQ(lb.lbHatch, (ULONG_PTR)HS_DIAGCROSS);

  LOGBRUSH hollow{BS_NULL, 0, 0};
  CBrush none;
  ASSERT_TRUE(none.CreateBrushIndirect(&hollow));
  // lb still holds BS_HATCHED from the brush above, so BS_NULL can only come from this call.
  none.GetLogBrush(&lb);
  EXPECT_EQ(lb.lbStyle, (UINT)BS_NULL);

  // Zeroed because the memcmp below covers the whole record, including fields not set here and the
  // face name bytes after "Arial".
  LOGFONTA lf{};
  lf.lfHeight = -17;
  lf.lfEscapement = 450;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  std::strcpy(lf.lfFaceName, "Arial");
  CFont font;
  font.CreateFontIndirect(&lf);
  LOGFONTA back;
  ASSERT_EQ(font.GetLogFont(&back), (int)sizeof back);
  EXPECT_EQ(std::memcmp(&lf, &back, sizeof lf), 0);

  // A size of 2 cannot hold a LOGPEN and yields 0, while a null buffer asks for the size needed.
  EXPECT_EQ(GetObject(pen.m_hObject, 2, &lp), 0) << "buffer too small";
  EXPECT_EQ(GetObject(pen.m_hObject, 0, nullptr), (int)sizeof(LOGPEN));
}

TEST(GdiObjects, DeletingASelectedObjectKillsTheHandleButNotTheDrawing) {
  TqImageDC img(20, 20);
  HPEN pen = CreatePen(PS_SOLID, 0, kRed);
  HGDIOBJ old = SelectObject(img.dc, pen);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), 0u) << "the handle is dead";
  EXPECT_FALSE(DeleteObject(pen)) << "a dead handle cannot be deleted twice";
  img.dc.MoveTo(0, 5);
  img.dc.LineTo(20, 5);
  EXPECT_EQ(img.At(10, 5), kRed) << "the DC still holds the pen";
  SelectObject(img.dc, old);
}

TEST(GdiObjects, StaleAndForeignHandlesAreRejected) {
  TqImageDC img(4, 4);
  // The address of a local is non-null but was never a GDI handle, so each lookup has to refuse
  // it.
  int local = 0;
  EXPECT_EQ(img.dc.SelectObject((HGDIOBJ)&local), nullptr);
  EXPECT_EQ(GetObjectType(&local), 0u);
  EXPECT_FALSE(DeleteObject(&local));
  EXPECT_EQ(CGdiObject::FromHandle(&local), nullptr);
}

TEST(GdiObjects, StockObjectsSurviveDeleteObject) {
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  // Deleting a stock object reports success but leaves the handle valid.
  EXPECT_TRUE(DeleteObject(white));
  EXPECT_EQ(GetObjectType(white), (DWORD)OBJ_BRUSH);
  EXPECT_EQ(GetStockObject(99), nullptr);
  struct Case {
    int index;
    DWORD type;
  } cases[] = {{NULL_PEN, OBJ_PEN},
               {BLACK_BRUSH, OBJ_BRUSH},
               {DEFAULT_GUI_FONT, OBJ_FONT},
               {DEFAULT_PALETTE, OBJ_PAL}};
  for (const Case& c : cases) EXPECT_EQ(GetObjectType(GetStockObject(c.index)), c.type) << c.index;
}

TEST(GdiObjects, TemporaryWrappersHaveTheHandlesClass) {
  HBRUSH brush = CreateSolidBrush(kRed);
  CGdiObject* wrapper = CGdiObject::FromHandle(brush);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_TRUE(wrapper->IsKindOf(RUNTIME_CLASS(CBrush)));
  // wrapper must not be used after this call; the brush itself lives on and is deleted by its
  // handle below.
  CGdiObject::DeleteTempMap();
  EXPECT_EQ(GetObjectType(brush), (DWORD)OBJ_BRUSH) << "temporaries never delete";
  DeleteObject(brush);
}

TEST(GdiObjects, RegionsCombineAndAnswerHitTests) {
  CRgn a, b, c;
  a.CreateRectRgn(0, 0, 10, 10);
  b.CreateRectRgn(5, 5, 20, 20);
  // CombineRgn replaces the contents of an existing region, so c starts as an empty one.
  c.CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(c.CombineRgn(&a, &b, RGN_AND), SIMPLEREGION);
  CRect box;
  c.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(5, 5, 10, 10));
  EXPECT_EQ(c.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(c.PtInRegion(2, 2));
  EXPECT_TRUE(c.PtInRegion(18, 18));
  // (18, 2) is inside the union's bounding box of 0 to 20 but in neither square, so testing the
  // box alone would fail here.
  EXPECT_FALSE(c.PtInRegion(18, 2));
  EXPECT_EQ(c.CopyRgn(&a), SIMPLEREGION);
  EXPECT_FALSE(c.PtInRegion(10, 5)) << "right edge excluded";
  EXPECT_EQ(c.CombineRgn(&a, &b, RGN_XOR), ERROR);
}

TEST(GdiObjects, PalettesKeepEntriesAndFindNearest) {
  struct {
    LOGPALETTE lp;
    // LOGPALETTE ends in a one-entry array; the two entries right behind it complete the three
    // announced in the header.
    PALETTEENTRY more[2];
  } block{{0x300, 3, {{255, 0, 0, 0}}}, {{0, 255, 0, PC_NOCOLLAPSE}, {0, 0, 255, 0}}};
  CPalette pal;
  ASSERT_TRUE(pal.CreatePalette(&block.lp));
  EXPECT_EQ(pal.GetEntryCount(), 3);
  // Green differs by 10, 55 and 30, far less than red (245, 200, 30) or blue (10, 200, 225).
  EXPECT_EQ(pal.GetNearestPaletteIndex(RGB(10, 200, 30)), 1u);
  PALETTEENTRY e{9, 9, 9, 0};
  // Five entries from index 2 would run past the end of three, so one is written and the single e
  // suffices as source.
  EXPECT_EQ(pal.SetPaletteEntries(2, 5, &e), 1u);
  PALETTEENTRY back[3];
  EXPECT_EQ(pal.GetPaletteEntries(0, 3, back), 3u);
  EXPECT_EQ(back[2].peRed, 9);
  // Only the version changes, so the refusal below is due to it and not to the entries.
  block.lp.palVersion = 0x200;
  CPalette bad;
  EXPECT_FALSE(bad.CreatePalette(&block.lp));

  TqImageDC img(4, 4);
  CPalette* old = img.dc.SelectPalette(&pal, FALSE);
  EXPECT_EQ(old->m_hObject, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(img.dc.RealizePalette(), 3u);
  // The default palette goes back in while pal still exists; img is destroyed before pal.
  img.dc.SelectPalette(old, FALSE);
}

}  // namespace
