#include "TqChart/mapbase/TqRasterBands.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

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
                       COLORREF background) {
  if (!dc || width <= 0 || height <= 0) return true;
  const int bandRows = TqRasterBandRows(width);
  if (bandRows == 0)
    return Fail(dc, why,
                "a raster layer of " + std::to_string(width) + " pixels a row is wider than a bitmap (" +
                    std::to_string(kMaxBitmapWidth) +
                    " pixels); print at a lower resolution or a narrower page");
  const bool stretched = drawWidth > 0 && drawHeight > 0;
  // A reader smooths each image's edges, and two bands meeting inside one of
  // its pixels let the page show through as a seam: unless the pixels are
  // blended, each band takes kBandOverlap rows of the next as well, drawn
  // over by the next band.
  const bool blended =
      settings.GetDrawColorType() == CTqImage::blendColors && settings.GetTransparency() > 0.0f;
  const int overlap = blended ? 0 : kBandOverlap;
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
    bool ok = true;
    if (!stretched) {
      ok = TqDrawRaster(dc, band, x, y + first, 0, 0, why);
    } else {
      // Band edges on whole device pixels, each band over the rows its raster rows cover.
      const int top = y + int(int64_t(first) * drawHeight / height);
      const int bottom = y + int(int64_t(first + rows) * drawHeight / height);
      ok = bottom <= top || TqDrawRaster(dc, band, x, top, drawWidth, bottom - top, why);
    }
    band.DeleteContents();
    if (!ok) return false;
  }
  return true;
}

bool TqDrawRaster(CDC* dc, CTqImage& image, int x, int y, int drawWidth, int drawHeight, CString* why) {
  if (!dc || !image.GetSafeHandle()) return true;
  if (image.Draw(dc, x, y, drawWidth, drawHeight)) return true;
  return Fail(dc, why,
              "the device took no raster of " + std::to_string(image.GetWidth()) + " x " +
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

void TqFillBandRect(CTqImage& band, int first, const RECT& rect, COLORREF colour) {
  const int width = band.GetWidth(), rows = band.GetHeight();
  const int left = std::max<int>(rect.left, 0), right = std::min<int>(rect.right, width);
  const int top = std::max<int>(rect.top, first), bottom = std::min<int>(rect.bottom, first + rows);
  if (left >= right || top >= bottom) return;
  const BYTE pixel[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
  for (int r = top; r < bottom; ++r) {
    BYTE* p = TqBandRow(band, first, r) + 3 * size_t(left);
    for (int c = left; c < right; ++c, p += 3) std::memcpy(p, pixel, 3);
  }
}

COLORREF TqSolidBrushColor(const CBrush& brush) {
  LOGBRUSH lb{};
  return brush.GetSafeHandle() && brush.GetLogBrush(&lb) ? lb.lbColor : RGB(0, 0, 0);
}
