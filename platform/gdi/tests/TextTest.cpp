// Fonts, text measurement and text drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "platform/gdi/TqFontCache.h"

namespace {

// Zeroes the whole structure first, so width, charset, escapement and style keep their defaults
// and a test sets only what it checks. A negative height asks for the character height, a positive
// one for the cell height; a caller that goes through CreatePointFontIndirect passes tenths of a
// point instead.
LOGFONTA Face(const char* name, LONG height) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  // Copying stops one short of the array, so the last byte stays zero and a longer name is cut but
  // still terminated.
  std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
  return lf;
}

// Bounding box of non-white pixels.
CRect InkBox(TqImageDC& img, int w, int h) {
  // Starts inside out, so the first inked pixel sets all four sides. With no ink the box stays
  // inverted, which callers recognise through IsRectEmpty.
  CRect box(w, h, -1, -1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (img.At(x, y) != kWhite) {
        // Right and bottom are exclusive: a single pixel at (7, 3) gives (7, 3, 8, 4) and a width
        // of 1.
        box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

TEST(GdiText, MissingWindowsFaceFallsBackToMetricCompatibleOne) {
  // The expected family has the same advance widths as Arial, so text laid out for Arial keeps its
  // line lengths.
  EXPECT_EQ(TqFontCache::MatchedFamily(Face("Arial", -12)), "Liberation Sans");
}

TEST(GdiText, ExtentGrowsWithPointSize) {
  TqImageDC img(10, 10);
  int previousWidth = 0, previousHeight = 0;
  // Tenths of a point at 96 dpi, rounded to the nearest pixel: 80 gives 80 * 96 / 720 = 10.67, so
  // lfHeight is -11, and 360 gives -48. The sizes must ascend, because each extent is compared
  // with the one before.
  for (int tenths : {80, 100, 120, 200, 360}) {
    CFont font;
    LOGFONTA lf = Face("Arial", tenths);
    ASSERT_TRUE(font.CreatePointFontIndirect(&lf, &img.dc));
    LOGFONTA made;
    font.GetLogFont(&made);
    EXPECT_EQ(made.lfHeight, -MulDiv(tenths, 96, 720)) << "character height in pixels";
    CFont* old = img.dc.SelectObject(&font);
    CSize s = img.dc.GetTextExtent("Reference Title");
    EXPECT_GT(s.cx, previousWidth) << tenths;
    EXPECT_GT(s.cy, previousHeight) << tenths;
    previousWidth = s.cx, previousHeight = s.cy;
    // Puts the former font back before this one is destroyed at the end of the pass, as a font
    // should not be deleted while a DC holds it.
    img.dc.SelectObject(old);
  }
}

TEST(GdiText, HeightSignSelectsCharacterOrCellHeight) {
  TqImageDC img(10, 10);
  struct Case {
    // A positive height is the whole cell, a negative one the characters without internal leading.
    // So -40 gives a cell of 40 * 1.117 = 44.7, about 45, while 40 stays 40.
    LONG height;
    LONG cell;                        // expected tmHeight
  } cases[] = {{40, 40}, {-40, 45}};  // Liberation Sans: cell = 1.117 em
  for (const Case& c : cases) {
    LOGFONTA lf = Face("Arial", c.height);
    CFont font;
    font.CreateFontIndirect(&lf);
    img.dc.SelectObject(&font);
    TEXTMETRICA tm;
    ASSERT_TRUE(img.dc.GetTextMetrics(&tm));
    EXPECT_NEAR(tm.tmHeight, c.cell, 1) << c.height;
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // Checks the split as well as the sum: in a cell of 45 the descent has to stay below 11.25.
    EXPECT_GT(tm.tmAscent, 3 * tm.tmDescent);
    EXPECT_EQ(img.dc.GetTextExtent("Xy").cy, tm.tmHeight);
    // The stock font takes the place of the local one, which goes out of scope with this pass.
    img.dc.SelectStockObject(SYSTEM_FONT);
  }
}

TEST(GdiText, MeasuresInLogicalUnits) {
  TqImageDC img(10, 10);
  LOGFONTA lf = Face("Arial", -20);
  CFont font;
  font.CreateFontIndirect(&lf);
  img.dc.SelectObject(&font);
  // Measured in the default mapping, where one logical unit is one pixel.
  CSize pixels = img.dc.GetTextExtent("3");
  // The mode comes before the extents, because the fixed mapping modes ignore SetWindowExt and
  // SetViewportExt.
  img.dc.SetMapMode(MM_ANISOTROPIC);
  img.dc.SetWindowExt(2, 2);
  img.dc.SetViewportExt(1, 1);  // two logical units per pixel; the font is 10 pixels now
  CSize logical = img.dc.GetTextExtent("3");
  // The glyph is about half as wide in pixels now, and converting back to logical units doubles it
  // again. The tolerance of 1 covers rounding at the smaller size.
  EXPECT_NEAR(logical.cx, pixels.cx, 1);
}

TEST(GdiText, DrawnInkLiesInsideMeasuredCellForEachAlignment) {
  struct Case {
    UINT align;
    int dx, dy;  // where the cell's top left lies relative to the reference point, in widths/heights
  } cases[] = {
      {TA_LEFT | TA_TOP, 0, 0}, {TA_RIGHT | TA_TOP, -1, 0}, {TA_CENTER | TA_BOTTOM, -2, -1},  // -2: centred
  };
  for (const Case& c : cases) {
    // A fresh image for each case, so that ink from the previous alignment cannot widen the box.
    TqImageDC img(200, 100);
    LOGFONTA lf = Face("Arial", -30);
    CFont font;
    font.CreateFontIndirect(&lf);
    img.dc.SelectObject(&font);
    img.dc.SetBkMode(TRANSPARENT);
    img.dc.SetTextAlign(c.align);
    CSize size = img.dc.GetTextExtent("Hxg");
    ASSERT_TRUE(img.dc.TextOut(100, 50, "Hxg", 3));
    // -2 is a marker and not a factor: it moves the cell left by half its width. For a width of
    // 46, centring gives 100 - 23 = 77 and right alignment 100 - 46 = 54.
    int left = 100 + (c.dx == -2 ? -size.cx / 2 : c.dx * size.cx);
    int top = 50 + c.dy * size.cy;
    // Leaves a little slack on each side, since antialiasing and glyph overhang can put ink just
    // outside the advance cell.
    CRect cell(left - 1, top - 1, left + size.cx + 2, top + size.cy + 2);
    CRect ink = InkBox(img, 200, 100);
    ASSERT_FALSE(ink.IsRectEmpty()) << c.align;
    EXPECT_GE(ink.left, cell.left) << c.align;
    EXPECT_LE(ink.right, cell.right) << c.align;
    EXPECT_GE(ink.top, cell.top) << c.align;
    EXPECT_LE(ink.bottom, cell.bottom) << c.align;
    // A lower bound on the ink; without it a stray dot inside the cell would satisfy the four
    // checks above.
    EXPECT_GT(ink.Width(), size.cx * 2 / 3) << c.align;
  }
}

TEST(GdiText, BaselineAlignmentPutsDescendersBelowTheReference) {
  TqImageDC img(200, 100);
  LOGFONTA lf = Face("Arial", -30);
  CFont font;
  font.CreateFontIndirect(&lf);
  img.dc.SelectObject(&font);
  img.dc.SetBkMode(TRANSPARENT);
  img.dc.SetTextAlign(TA_LEFT | TA_BASELINE);
  img.dc.TextOut(10, 50, "H", 1);
  CRect h = InkBox(img, 200, 100);
  // "H" has no descender, so its feet stand on the baseline. The bottom is exclusive, so 50 means
  // that the last inked row is 49.
  EXPECT_NEAR(h.bottom, 50, 1);
  // The second letter gets its own image, as the ink of the "H" would otherwise be part of its
  // box.
  TqImageDC img2(200, 100);
  img2.dc.SelectObject(&font);
  img2.dc.SetTextAlign(TA_LEFT | TA_BASELINE);
  img2.dc.SetBkMode(TRANSPARENT);
  img2.dc.TextOut(10, 50, "g", 1);
  EXPECT_GT(InkBox(img2, 200, 100).bottom, 54);
}

TEST(GdiText, OpaqueBackgroundFillsTheCell) {
  TqImageDC img(100, 50);
  LOGFONTA lf = Face("Arial", -20);
  CFont font;
  font.CreateFontIndirect(&lf);
  img.dc.SelectObject(&font);
  img.dc.SetBkMode(OPAQUE);
  img.dc.SetBkColor(kBlue);
  // A full stop inks only a spot near the baseline, so blue at the top left of the cell can come
  // only from the background fill.
  img.dc.TextOut(10, 10, ".", 1);
  CSize s = img.dc.GetTextExtent(".");
  EXPECT_EQ(img.At(10, 11), kBlue);
  // Two pixels past the advance width must still be white: the fill covers the cell and not the
  // rest of the row.
  EXPECT_EQ(img.At(10 + s.cx + 2, 11), kWhite);
}

TEST(GdiText, ClippedTextStopsAtTheRectangle) {
  TqImageDC img(200, 60);
  LOGFONTA lf = Face("Arial", -40);
  CFont font;
  font.CreateFontIndirect(&lf);
  img.dc.SelectObject(&font);
  img.dc.SetBkMode(TRANSPARENT);
  CRect clip(0, 0, 40, 60);
  // Six wide letters at this size run far beyond the 40 pixel rectangle, so the clip and not the
  // end of the text decides where the ink stops.
  CString text("MMMMMM");
  ASSERT_TRUE(img.dc.ExtTextOut(5, 5, ETO_CLIPPED, &clip, text, nullptr));
  CRect ink = InkBox(img, 200, 60);
  EXPECT_LE(ink.right, 40);
  // Shows that the text was cut at the edge and not dropped altogether.
  EXPECT_GT(ink.right, 30);
}

TEST(GdiText, EscapementTurnsTheBaseline) {
  TqImageDC img(100, 200);
  LOGFONTA lf = Face("Arial", -20);
  // Escapement counts tenths of a degree anticlockwise, so 900 is a quarter turn. The run starts
  // at y = 150 and climbs towards 0. The top of the cell then faces left, which is why the ink is
  // expected to the right of x = 50.
  lf.lfEscapement = 900;  // upwards
  CFont font;
  font.CreateFontIndirect(&lf);
  img.dc.SelectObject(&font);
  img.dc.SetBkMode(TRANSPARENT);
  img.dc.TextOut(50, 150, "MMMMMMMM", 8);
  CRect ink = InkBox(img, 100, 200);
  EXPECT_GT(ink.Height(), 3 * ink.Width()) << "a tall narrow run";
  EXPECT_LE(ink.bottom, 152);
  EXPECT_GE(ink.left, 49);
}

TEST(GdiText, TextStaysUprightWhenYGrowsUpwards) {
  // MM_HIMETRIC has y growing upwards. Both graphics modes must place the cell by that axis
  // without flipping the glyphs themselves.
  for (int mode : {GM_COMPATIBLE, GM_ADVANCED}) {
    TqImageDC img(200, 100);
    img.dc.SetGraphicsMode(mode);
    img.dc.SetMapMode(MM_HIMETRIC);
    LOGFONTA lf = Face("Arial", -500);  // 5 mm, about 19 pixels
    CFont font;
    font.CreateFontIndirect(&lf);
    img.dc.SelectObject(&font);
    img.dc.SetBkMode(TRANSPARENT);
    img.dc.SetTextAlign(TA_LEFT | TA_TOP);
    img.dc.TextOut(500, -500, "T", 1);  // reference point at device (19, 19)
    img.dc.SetMapMode(MM_TEXT);
    CRect ink = InkBox(img, 200, 100);
    ASSERT_FALSE(ink.IsRectEmpty()) << mode;
    EXPECT_GE(ink.top, 18) << mode << ": the cell hangs below its top reference";
    // The cell is about 1.117 times the 19 pixel character height, a little over 21 pixels, so 22
    // below the reference row is enough.
    EXPECT_LE(ink.bottom, 19 + 22) << mode;
    // A "T": its top bar is the widest row of ink.
    int topRowInk = 0, lowRowInk = 0;
    // Samples one row inside each edge, where antialiasing is less likely to thin the ink. As
    // bottom is exclusive, bottom - 2 is the last row but one. An inverted "T" would swap the two
    // counts.
    for (int x = ink.left; x < ink.right; ++x) {
      topRowInk += img.At(x, ink.top + 1) != kWhite;
      lowRowInk += img.At(x, ink.bottom - 2) != kWhite;
    }
    EXPECT_GT(topRowInk, 2 * lowRowInk) << mode << ": upright, not mirrored upside down";
  }
}

TEST(GdiText, Windows1252CharactersAreDrawn) {
  TqImageDC img(60, 40);
  LOGFONTA lf = Face("Arial", -30);
  CFont font;
  font.CreateFontIndirect(&lf);
  img.dc.SelectObject(&font);
  // This byte alone is not valid UTF-8, being a continuation byte with no lead byte, so it has to
  // be taken as the Windows-1252 degree sign.
  const char degree[] = "\xB0";
  CSize s = img.dc.GetTextExtent(degree, 1);
  EXPECT_GT(s.cx, 5);
  img.dc.SetBkMode(TRANSPARENT);
  img.dc.TextOut(5, 5, degree, 1);
  EXPECT_FALSE(InkBox(img, 60, 40).IsRectEmpty());
}

TEST(GdiText, UpdateCpAdvancesTheCurrentPosition) {
  TqImageDC img(200, 50);
  LOGFONTA lf = Face("Arial", -20);
  CFont font;
  font.CreateFontIndirect(&lf);
  img.dc.SelectObject(&font);
  // With this flag TextOut ignores the coordinates passed to it and starts at the current
  // position, hence the MoveTo before it and the zeros in the call.
  img.dc.SetTextAlign(TA_UPDATECP);
  img.dc.MoveTo(10, 10);
  img.dc.TextOut(0, 0, "abc", 3);
  CSize s = img.dc.GetTextExtent("abc");
  // The pen moves by the width of the text along the baseline; y stays, as the font is not
  // rotated.
  EXPECT_NEAR(img.dc.GetCurrentPosition().x, 10 + s.cx, 1);
  EXPECT_EQ(img.dc.GetCurrentPosition().y, 10);
}

// A name in UTF-8 and the same name in Windows-1252 measure and draw alike, as
// do characters placed by given advances (one a byte, a character moving by
// the sum over its bytes). A UTF-8 text is not read as Windows-1252 ("Ã˜").
TEST(GdiText, Utf8AndWindows1252TextsDrawAlike) {
  struct Case {
    const char* name;
    std::string utf8, ansi;
    // One entry for each byte of the matching text, so five for the UTF-8 form and three for the
    // other. In the last row 10 + 15 and 20 + 5 both come to the 25 of the single byte. An empty
    // vector is passed as null and leaves the font's own advances.
    std::vector<INT> utf8Dx, ansiDx;
  } cases[] = {
      {"name", "\xC3\x98sterby Flat", "\xD8sterby Flat", {}, {}},
      {"advances on first bytes", "\xC3\x98\xC3\x98x", "\xD8\xD8x", {25, 0, 25, 0, 5}, {25, 25, 5}},
      {"advances spread over the bytes", "\xC3\x98\xC3\x98x", "\xD8\xD8x", {10, 15, 20, 5, 5}, {25, 25, 5}},
  };
  const int w = 260, h = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TqImageDC fromUtf8(w, h), fromAnsi(w, h);
    LOGFONTA lf = Face("Arial", -24);
    CFont font;
    font.CreateFontIndirect(&lf);
    for (TqImageDC* img : {&fromUtf8, &fromAnsi}) {
      img->dc.SelectObject(&font);
      img->dc.SetBkMode(TRANSPARENT);
      const std::string& text = img == &fromUtf8 ? c.utf8 : c.ansi;
      std::vector<INT> dx = img == &fromUtf8 ? c.utf8Dx : c.ansiDx;
      ASSERT_TRUE(img->dc.ExtTextOut(5, 10, 0, nullptr, text.data(), (UINT)text.size(),
                                     dx.empty() ? nullptr : dx.data()));
    }
    const CSize utf8Size = fromUtf8.dc.GetTextExtent(c.utf8.data(), (int)c.utf8.size());
    EXPECT_EQ(utf8Size, fromAnsi.dc.GetTextExtent(c.ansi.data(), (int)c.ansi.size()));
    // Drops the two bytes of the first letter and puts in the two characters they would be if read
    // singly. That text is one character longer, so a correct reading must measure narrower.
    const std::string misread = "\xC3\x83\xCB\x9C" + c.utf8.substr(2);  // "Ã˜..." in UTF-8
    EXPECT_LT(utf8Size.cx, fromUtf8.dc.GetTextExtent(misread.data(), (int)misread.size()).cx);
    const CRect ink = InkBox(fromUtf8, w, h);
    // Two blank images would also compare equal, so ink has to be there first.
    EXPECT_FALSE(ink.IsRectEmpty());
    EXPECT_EQ(ink, InkBox(fromAnsi, w, h));
    // Equal boxes can still hold different glyphs, so the pixels are compared too. Counting them
    // gives one failure message instead of one for each pixel.
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) differing += fromUtf8.At(x, y) != fromAnsi.At(x, y);
    EXPECT_EQ(differing, 0);
  }
}

// An outside reader of a printed page reads the name drawn from UTF-8 and from
// Windows-1252 alike.
TEST(GdiText, PdfTextOfUtf8AndWindows1252NamesReadsBackAlike) {
  // The shell command returns non-zero when the program is not found, and the test is then
  // skipped, not failed.
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no PDF reader is installed";
  const std::string pdf = TqTestTempDir() + "/gdi_utf8_names.pdf",
                    txt = TqTestTempDir() + "/gdi_utf8_names.txt";
  CDC printer;
  ASSERT_TRUE(printer.Attach(TqCreatePdfPrinterDC(pdf.c_str(), 210, 148, 150)));
  // Page output has to be nested as StartDoc, StartPage, EndPage, EndDoc. These are fatal
  // assertions because the steps after them mean nothing without a document.
  ASSERT_GT(printer.StartDoc("names"), 0);
  ASSERT_GT(printer.StartPage(), 0);
  LOGFONTA lf = Face("Arial", -60);
  CFont font;
  font.CreateFontIndirect(&lf);
  printer.SelectObject(&font);
  EXPECT_TRUE(printer.TextOut(100, 100, CString("\xC3\x98sterby Flat")));
  EXPECT_TRUE(printer.TextOut(100, 300, CString("\xD8sterby Flat")));
  // The literal is in two pieces because a hex escape takes every hex digit after it, and "A" is
  // one. The byte 0xD8 could open a two-byte UTF-8 sequence, but "A" cannot continue it, so the
  // text must be read as Windows-1252.
  EXPECT_TRUE(printer.TextOut(100, 500,
                              CString("\xD8"
                                      "A")));
  ASSERT_GT(printer.EndPage(), 0);
  ASSERT_GT(printer.EndDoc(), 0);
  // The DC is released before another process opens the file.
  printer.DeleteDC();
  ASSERT_EQ(std::system(("pdftotext -enc UTF-8 '" + pdf + "' '" + txt + "'").c_str()), 0);
  std::ifstream in(txt);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name = "\xC3\x98sterby Flat";
  const size_t first = text.find(name);
  ASSERT_NE(first, std::string::npos) << text;
  // The search resumes behind the first match, so both drawn names must have been read back, not
  // one found twice.
  EXPECT_NE(text.find(name, first + name.size()), std::string::npos) << text;
  EXPECT_NE(text.find("\xC3\x98"
                      "A"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("\xC3\x83"), std::string::npos) << text;  // no "Ã"
  // Reached only if no fatal assertion has failed; otherwise the function has returned and the
  // files remain for inspection.
  std::remove(pdf.c_str());
  std::remove(txt.c_str());
}

}  // namespace
