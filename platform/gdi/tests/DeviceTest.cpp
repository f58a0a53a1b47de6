// The kinds of device: memory DCs, the screen, headless windows, the PDF printer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "GdiTestSupport.h"
#include "platform/gdi/Wnd.h"

namespace {

// The metric sizes follow from pixel counts, so this holds on a screen of any resolution.
TEST(GdiDevice, ScreenIsA96DpiDisplay) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
  // At 96 dpi a pixel is 25.4 / 96 mm wide, written as 254 / 960 to stay in integers: 1920 pixels
  // give 508 mm.
  EXPECT_EQ(GetDeviceCaps(screen, HORZSIZE), MulDiv(GetDeviceCaps(screen, HORZRES), 254, 960));
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
  EXPECT_EQ(SelectObject(screen, bitmap), nullptr) << "only memory DCs take bitmaps";
  DeleteObject(bitmap);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST(GdiDevice, MemoryDcReportsItsBitmap) {
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
  EXPECT_FALSE(mem.IsPrinting());
  CBitmap bm;
  ASSERT_TRUE(bm.CreateCompatibleBitmap(&mem, 300, 200));
  CBitmap* old = mem.SelectObject(&bm);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(mem.GetDeviceCaps(HORZRES), 300);
  EXPECT_EQ(mem.GetDeviceCaps(VERTRES), 200);
  // The very object passed to SelectObject comes back, not another wrapper around the same handle.
  EXPECT_EQ(mem.GetCurrentBitmap(), &bm);
  CRect clip;
  mem.GetClipBox(&clip);
  EXPECT_EQ(clip, CRect(0, 0, 300, 200));
  BITMAP info;
  ASSERT_EQ(bm.GetBitmap(&info), (int)sizeof info);
  EXPECT_EQ(info.bmBits, nullptr) << "device-dependent bitmaps hand out no bits";
  // bm is declared after mem and so destroyed before it; it has to leave the DC first.
  mem.SelectObject(old);
}

// Keeps the size from the latest OnSize call, so a test can compare it with what it asked for.
class TestWnd : public CWnd {
 public:
  int sizes = 0;
  CSize last;

 protected:
  void OnSize(UINT, int cx, int cy) override {
    ++sizes;
    last = CSize(cx, cy);
  }
};

TEST(GdiDevice, HeadlessWindowHasAClientSurface) {
  TestWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, "TqSplitWnd", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 1000));
  EXPECT_EQ(wnd.GetDlgCtrlID(), 1000u);
  CRect client;
  wnd.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 100, 100));
  {
    // The inner scope ends this DC before the next block opens its own on the same window.
    CClientDC dc(&wnd);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 100);
    EXPECT_EQ(dc.GetPixel(50, 50), kWhite);
    CBrush red(kRed);
    RECT r{10, 10, 20, 20};
    dc.FillRect(&r, &red);
  }
  {
    // A second DC, opened from the bare handle after the first is gone: the red can only come from
    // what the window itself keeps.
    HDC dc = GetDC(wnd.m_hWnd);
    EXPECT_EQ(GetPixel(dc, 15, 15), kRed) << "window DCs share the window's surface";
    ReleaseDC(wnd.m_hWnd, dc);
  }
  // The arguments are x, y, width and height. The position does not reach the client rectangle,
  // which still starts at 0, 0.
  wnd.MoveWindow(5, 5, 200, 50);
  EXPECT_EQ(wnd.last, CSize(200, 50));
  EXPECT_TRUE(wnd.IsInvalid());
  ASSERT_TRUE(GetClientRect(wnd.m_hWnd, &client));
  EXPECT_EQ(client, CRect(0, 0, 200, 50));
  CDC* dc = wnd.GetDC();
  EXPECT_EQ(dc->GetDeviceCaps(HORZRES), 200);
  // (15, 15) was red and still lies inside 200 x 50, so white shows that the resize dropped the
  // old contents.
  EXPECT_EQ(dc->GetPixel(15, 15), kWhite);
  wnd.ReleaseDC(dc);
  // Copied first, because the checks after DestroyWindow need the handle and not the object.
  HWND h = wnd.m_hWnd;
  wnd.DestroyWindow();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(GetDC(h), nullptr);
}

TEST(GdiDevice, FromHandleWrapsAndTempMapReleases) {
  HDC raw = CreateCompatibleDC(nullptr);
  CDC* a = CDC::FromHandle(raw);
  // Until the temporary map is emptied, one handle gives one and the same CDC.
  EXPECT_EQ(CDC::FromHandle(raw), a);
  EXPECT_EQ(a->m_hDC, raw);
  EXPECT_EQ(a->m_hAttribDC, raw);
  // This destroys the object a points to, so only raw may be used from here on.
  CDC::DeleteTempMap();
  EXPECT_EQ(GetDeviceCaps(raw, LOGPIXELSX), 96) << "the temporary CDC did not delete the DC";
  EXPECT_TRUE(DeleteDC(raw));
  EXPECT_FALSE(DeleteDC(raw)) << "a deleted DC cannot be deleted again";
  EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);
}

TEST(GdiDevice, PdfPrinterWritesPagesAtItsResolution) {
  std::string path = TqTestTempDir() + "/gdi_printer.pdf";
  CDC printer;
  ASSERT_TRUE(printer.Attach(TqCreatePdfPrinterDC(path.c_str(), 210, 297)));
  EXPECT_TRUE(printer.IsPrinting());
  // The pixel counts are the paper size at 600 dpi, rounded: 210 / 25.4 * 600 = 4960.6 gives 4961,
  // and 297 / 25.4 * 600 = 7015.7 gives 7016.
  struct Case {
    int index, value;
  } caps[] = {{TECHNOLOGY, DT_RASPRINTER},
              {LOGPIXELSX, 600},
              {LOGPIXELSY, 600},
              {HORZRES, 4961},
              {VERTRES, 7016},
              {HORZSIZE, 210},
              {VERTSIZE, 297}};
  for (const Case& c : caps) EXPECT_EQ(printer.GetDeviceCaps(c.index), c.value) << c.index;
  ASSERT_GT(printer.StartDoc("test"), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(printer.StartPage(), 0);
    printer.SetMapMode(MM_ISOTROPIC);
    // The window extent goes before the viewport extent, as MM_ISOTROPIC requires. Both axes then
    // share the smaller scale, 4961 pixels to 1000 units, so the rectangle's 100 lands near pixel
    // 496.
    printer.SetWindowExt(1000, 1000);
    printer.SetViewportExt(printer.GetDeviceCaps(HORZRES), printer.GetDeviceCaps(VERTRES));
    printer.Rectangle(100, 100, 900, 900);
    printer.TextOut(200, 200, CString("Page"));
    EXPECT_EQ(printer.GetPixel(500, 500), CLR_INVALID) << "a printer has no readable pixels";
    ASSERT_GT(printer.EndPage(), 0);
  }
  ASSERT_GT(printer.EndDoc(), 0);
  printer.DeleteDC();
  std::ifstream f(path, std::ios::binary);
  std::string pdf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
  // The page tree's count has to match the two rounds of the loop above.
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
  std::remove(path.c_str());
}

TEST(GdiDevice, CreateDcTakesPaperAndResolutionFromDevMode) {
  std::string path = TqTestTempDir() + "/gdi_devmode.pdf";
  DEVMODEA dm{};
  dm.dmSize = sizeof dm;
  // dmFields names the members that count; a value set below without its flag would not be taken
  // as given.
  dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION | DM_PRINTQUALITY;
  dm.dmPaperWidth = 2159;  // US letter, tenths of a millimetre
  dm.dmPaperLength = 2794;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmPrintQuality = 300;
  CDC printer;
  ASSERT_TRUE(printer.CreateDC("PDF", nullptr, path.c_str(), &dm));
  // Landscape swaps the sides: the 279.4 mm length becomes the width and rounds to 279, the 215.9
  // mm width becomes the height and rounds to 216.
  EXPECT_EQ(printer.GetDeviceCaps(HORZSIZE), 279);
  EXPECT_EQ(printer.GetDeviceCaps(VERTSIZE), 216);
  EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSY), 300);
  // 279.4 mm is 11 inches, and 11 * 300 = 3300. Working from the rounded 279 mm would give 3295.
  EXPECT_EQ(printer.GetDeviceCaps(HORZRES), 3300);
  printer.DeleteDC();
  std::remove(path.c_str());
  EXPECT_EQ(CreateDCA("NoSuchDriver", nullptr, nullptr, nullptr), nullptr);
}

TEST(GdiDevice, PdfPrinterThatCannotWriteReportsErrors) {
  // A plain file stands where a folder should be. Its own name: tests run in
  // parallel processes, and another test writes "gdi_printer.pdf".
  const std::string blocker = TqTestTempDir() + "/gdi_blocking_file";
  // No file can be opened below a plain file, whatever rights the process has.
  const std::string bad = blocker + "/below-a-file.pdf";
  { std::ofstream(blocker) << "x"; }
  CDC printer;
  // Creating the DC succeeds even so; the bad path first shows in StartDoc.
  ASSERT_TRUE(printer.Attach(TqCreatePdfPrinterDC(bad.c_str(), 210, 297, 300)));
  EXPECT_EQ(printer.StartDoc("x"), SP_ERROR);
  EXPECT_FALSE(printer.Rectangle(0, 0, 10, 10));
  EXPECT_EQ(printer.EndDoc(), SP_ERROR);
  std::remove(blocker.c_str());
}

TEST(GdiDevice, CallsOnAnEmptyDcFailQuietly) {
  CDC dc;  // no device
  CPen pen(PS_SOLID, 0, kRed);
  EXPECT_EQ(dc.SelectObject(&pen), nullptr);
  EXPECT_FALSE(dc.Rectangle(0, 0, 5, 5));
  EXPECT_FALSE(dc.LineTo(3, 3));
  EXPECT_FALSE(dc.TextOut(0, 0, CString("x")));
  EXPECT_EQ(dc.GetTextExtent(CString("x")), CSize(0, 0));
  EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID);
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 0);
  EXPECT_EQ(dc.SaveDC(), 0);
  EXPECT_FALSE(dc.BitBlt(0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  CRect box;
  EXPECT_EQ(dc.GetClipBox(&box), ERROR);
  SIZE s{100, 100};
  dc.HIMETRICtoDP(&s);  // no device: no crash, no meaningful result
  // The flat function with a null handle, as opposed to the CDC methods above.
  EXPECT_EQ(EndPage(nullptr), SP_ERROR);
}

TEST(GdiDevice, DrawingCallsRejectBadArguments) {
  TqImageDC img(10, 10);
  const POINT one[1] = {{1, 1}};
  EXPECT_FALSE(img.dc.Polyline(one, 1));
  EXPECT_FALSE(img.dc.Polygon(nullptr, 3));
  EXPECT_FALSE(img.dc.PolyBezier(one, 0));
  EXPECT_FALSE(img.dc.ExtTextOut(0, 0, 0, nullptr, nullptr, 3, nullptr));
  EXPECT_FALSE(FillRect(img.dc, nullptr, (HBRUSH)GetStockObject(BLACK_BRUSH)));
  // SetROP2 returns the previous mode, and valid modes start at 1, so 0 can only mean refusal.
  EXPECT_EQ(img.dc.SetROP2(99), 0);
  EXPECT_EQ(img.dc.SetMapMode(42), 0);
  // The refused 99 must leave the default mode in place.
  EXPECT_EQ(img.dc.GetROP2(), R2_COPYPEN);
  EXPECT_FALSE(img.dc.RestoreDC(3));
  // A rejected call must not paint part of its shape before failing, so every pixel is checked.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(img.At(x, y), kWhite);
}

}  // namespace
