#include "TqChart/mapbase/TqRasterBands.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiPlusFlat.h"
#include "platform/gdi/TqDrawFailure.h"

// 2^24 pixels: 48 MB a band at 3 bytes a pixel.
int64_t g_tqRasterBandPixels = int64_t(1) << 24;

namespace {

// The bounds of a 24-bit bitmap (CreateNewBitmap refuses more).
constexpr int kMaxBitmapWidth = 1 << 16;
constexpr int kMaxBitmapRows = 32767;
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 28;
// Rows a band shares with the next (see TqDrawRasterBands).
constexpr int kBandOverlap = 128;

bool Fail(CDC* dc, CString* why, const std::string& reason) {
  if (why) *why = CString(reason.c_str());
  if (dc && dc->m_hDC) TqSetDrawFailure(dc->m_hDC, reason);
  return false;
}

}  // namespace

int TqRasterBandRows(int width) {
  if (width <= 0 || width > kMaxBitmapWidth) return 0;
  // Whole multiples of 8 rows keep 8 x 8 brush patterns in step across bands.
  const int rows = int(std::clamp<int64_t>(g_tqRasterBandPixels / width, 1, kMaxBitmapRows - kBandOverlap));
  return rows >= 8 ? rows / 8 * 8 : rows;
}

bool TqDrawRasterBands(CDC* dc, const CTqImage& settings, int x, int y, int width, int height, int drawWidth,
                       int drawHeight, int fill, const TqRasterBandPainter& paint, CString* why,
                       COLORREF background, bool keyedPattern) {
  if (!dc || width <= 0 || height <= 0) return true;
  int bandRows = TqRasterBandRows(width);
  if (bandRows == 0)
    return Fail(dc, why,
                "a raster layer of " + std::to_string(width) + " pixels a row is wider than a bitmap (" +
                    std::to_string(kMaxBitmapWidth) +
                    " pixels); print at a lower resolution or a narrower page");
  const bool stretched = drawWidth > 0 && drawHeight > 0;
  // A reader smooths each image's edges, and two bands meeting inside one of
  // its pixels let the page show through as a seam: unless the pixels are
  // blended or a keyed pattern (see the header), each band takes
  // kBandOverlap rows of the next as well, drawn over by the next band.
  const bool blended =
      settings.GetDrawColorType() == CTqImage::blendColors && settings.GetTransparency() > 0.0f;
  const int overlap = blended || keyedPattern ? 0 : kBandOverlap;
  // A keyed pattern goes in the pieces the device takes as one image each,
  // which share no pixel: one band where that holds the raster.
  int pieceWidth = width, pieceRows = height;
  if (keyedPattern) {
    TqTileSpans(width, height, pieceWidth, pieceRows);
    if (pieceWidth >= width && pieceRows >= height && height <= kMaxBitmapRows &&
        int64_t(width) * height <= kMaxBitmapPixels)
      bandRows = height;
  }
  for (int first = 0; first < height; first += bandRows) {
    const int rows = std::min(bandRows + overlap, height - first);
    CTqImage band;
    band.CopyProperties(settings);
    const int made = fill == kTqRasterBandInBackground
                         ? band.CreateFilledBitmap(width, rows, GetRValue(background), GetGValue(background),
                                                   GetBValue(background))
                         : band.CreateNewBitmap(width, rows, 24, fill);
    if (!made)
      return Fail(dc, why,
                  "no memory for a raster band of " + std::to_string(width) + " x " + std::to_string(rows) +
                      " pixels");
    if (!paint(band, first, rows)) return false;
    // The band's device rows: its own size, or the rows its raster rows cover
    // of the stretched rectangle, on whole device pixels.
    const int top = stretched ? y + int(int64_t(first) * drawHeight / height) : y + first;
    const int bottom = stretched ? y + int(int64_t(first + rows) * drawHeight / height) : top + rows;
    bool ok = true;
    for (int left = 0; ok && left < width && bottom > top; left += pieceWidth) {
      const int right = std::min(width, left + pieceWidth);
      const int x0 = stretched ? x + int(int64_t(left) * drawWidth / width) : x + left;
      const int x1 = stretched ? x + int(int64_t(right) * drawWidth / width) : x + right;
      if (x1 <= x0) continue;
      ok = TqDrawRasterArea(dc, band, x0, top, x1 - x0, bottom - top, left, right - left, why);
    }
    band.DeleteContents();
    if (!ok) return false;
  }
  return true;
}

bool TqDrawRaster(CDC* dc, CTqImage& image, int x, int y, int drawWidth, int drawHeight, CString* why) {
  return TqDrawRasterArea(dc, image, x, y, drawWidth, drawHeight, 0, 0, why);
}

bool TqDrawRasterArea(CDC* dc, CTqImage& image, int x, int y, int drawWidth, int drawHeight, int sourceX,
                      int sourceWidth, CString* why) {
  if (!dc || !image.GetSafeHandle()) return true;
  if (image.DrawArea(dc, x, y, drawWidth, drawHeight, sourceX, 0, sourceWidth, 0)) return true;
  const int columns = sourceWidth > 0 ? sourceWidth : image.GetWidth();
  return Fail(dc, why,
              "the device took no raster of " + std::to_string(columns) + " x " +
                  std::to_string(image.GetHeight()) + " pixels");
}

void TqFitRasterSize(int& width, int& height) {
  if (width <= 0 || height <= 0) return;
  const double shrink = std::max({1.0, double(width) / kMaxBitmapWidth, double(height) / kMaxBitmapRows,
                                  std::sqrt(double(width) * double(height) / double(kMaxBitmapPixels))});
  if (shrink == 1.0) return;
  width = std::max(1, int(width / shrink));
  height = std::max(1, int(height / shrink));
}

namespace {

// Fills rect of the band with the tile's width x height pixels (band bytes),
// raster pixel (c, r) taking tile pixel (c mod width, r mod height).
void FillBandRect(CTqImage& band, int first, const RECT& rect, const BYTE* pixels, int tileWidth,
                  int tileHeight) {
  const int width = band.GetWidth(), rows = band.GetHeight();
  const int left = std::max<int>(rect.left, 0), right = std::min<int>(rect.right, width);
  const int top = std::max<int>(rect.top, first), bottom = std::min<int>(rect.bottom, first + rows);
  if (left >= right || top >= bottom || tileWidth <= 0 || tileHeight <= 0) return;
  for (int r = top; r < bottom; ++r) {
    const BYTE* from = pixels + 3 * size_t(r % tileHeight) * tileWidth;
    BYTE* p = TqBandRow(band, first, r) + 3 * size_t(left);
    for (int c = left, i = left % tileWidth; c < right; ++c, p += 3, i = i + 1 == tileWidth ? 0 : i + 1)
      std::memcpy(p, from + 3 * i, 3);
  }
}

}  // namespace

void TqFillBandRect(CTqImage& band, int first, const RECT& rect, COLORREF colour) {
  const BYTE pixel[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
  FillBandRect(band, first, rect, pixel, 1, 1);
}

bool TqBrushTile(CDC* dc, CBrush& brush, STqBrushTile& tile, CString* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  LOGBRUSH lb{};
  if (!brush.GetSafeHandle() || !brush.GetLogBrush(&lb)) return fail("no brush to fill a raster with");
  if (lb.lbStyle == BS_SOLID) {
    tile = STqBrushTile{1, 1, {GetBValue(lb.lbColor), GetGValue(lb.lbColor), GetRValue(lb.lbColor)}};
    return true;
  }
  // A pattern repeats its bitmap, a hatch every 8 pixels.
  int width = 8, height = 8;
  BITMAP pattern{};
  if ((lb.lbStyle == BS_PATTERN || lb.lbStyle == BS_PATTERN8X8) &&
      ::GetObjectA(reinterpret_cast<HGDIOBJ>(lb.lbHatch), sizeof(pattern), &pattern) && pattern.bmWidth > 0 &&
      pattern.bmHeight > 0)
    width = pattern.bmWidth, height = pattern.bmHeight;
  CDC memory;
  CBitmap bitmap;
  if (!memory.CreateCompatibleDC(dc) || !bitmap.CreateBitmap(width, height, 1, 32, nullptr))
    return fail("no memory to paint a raster's brush");
  CBitmap* old = memory.SelectObject(&bitmap);
  if (!old) return fail("no memory to paint a raster's brush");
  // Where the brush paints nothing (a hollow one) the raster's white stays.
  const CRect all(0, 0, width, height);
  CBrush white(RGB(255, 255, 255));
  memory.FillRect(&all, &white);
  memory.FillRect(&all, &brush);
  tile.width = width, tile.height = height;
  tile.pixels.resize(3 * size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = memory.GetPixel(x, y);
      BYTE* p = &tile.pixels[3 * (size_t(y) * width + x)];
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  memory.SelectObject(old);
  return true;
}

void TqFillBandRect(CTqImage& band, int first, const RECT& rect, const STqBrushTile& tile) {
  if (tile.pixels.size() != 3 * size_t(tile.width) * size_t(std::max(tile.height, 0))) return;
  FillBandRect(band, first, rect, tile.pixels.data(), tile.width, tile.height);
}

COLORREF TqSolidBrushColor(const CBrush& brush) {
  LOGBRUSH lb{};
  return brush.GetSafeHandle() && brush.GetLogBrush(&lb) ? lb.lbColor : RGB(0, 0, 0);
}
