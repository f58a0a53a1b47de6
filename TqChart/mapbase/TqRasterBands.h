// Rasters larger than one bitmap: a layer's picture made and drawn a band of
// rows at a time.
//
// A 24-bit bitmap holds at most 2^28 pixels, 65,536 a side and 32,767 rows,
// and a poster's plot at printer resolution holds more (A0 at 600 dpi: some
// 540 million pixels). A layer hands its whole raster's size and a painter
// of rows; each band is a bitmap of its own, painted, drawn where its rows
// lie and freed, so memory stays bounded by a band. A raster that fits one
// band is made and drawn in one piece, as a single image.
#pragma once

#include <functional>

#include "TqChart/mapbase/TqImage.h"

// The most pixels one band holds.
extern int64_t g_tqRasterBandPixels;

// The rows of each band of a raster `width` pixels wide: the band bound, at
// most 32,767 and at least 1; 0 when no bitmap is that wide.
int TqRasterBandRows(int width);

// Paints rows [first, first + rows) of the raster (row 0 at the top) into
// `band`, a bottom-up 24-bit image of width x rows pixels. False stops the drawing.
using TqRasterBandPainter = std::function<bool(CTqImage& band, int first, int rows)>;

// `fill` of TqDrawRasterBands for bands that start in one colour (each byte written once).
constexpr int kTqRasterBandInBackground = -1;

// Draws a width x height raster with the drawing settings of `settings`
// (draw colour type, transparent colour, transparency) at (x, y) of dc, in
// its own size, or stretched over drawWidth x drawHeight pixels when both
// are positive. `fill` as CreateNewBitmap has it, or
// kTqRasterBandInBackground: every band starts in `background`. False, with
// the reason in *why when given, where a band cannot be made or drawn: the
// raster is then not (wholly) on the page, and a printer DC is marked failed
// with the reason (TqDrawFailure.h).
bool TqDrawRasterBands(CDC* dc, const CTqImage& settings, int x, int y, int width, int height, int drawWidth,
                       int drawHeight, int fill, const TqRasterBandPainter& paint, CString* why = nullptr,
                       COLORREF background = RGB(255, 255, 255));

// Draws a made image at (x, y) of dc, in its own size or stretched over
// drawWidth x drawHeight when both are positive; false, the device marked
// failed with the reason, where the device takes none of it.
bool TqDrawRaster(CDC* dc, CTqImage& image, int x, int y, int drawWidth, int drawHeight,
                  CString* why = nullptr);

// Shrinks width x height, keeping its proportions, to what one 24-bit bitmap
// holds (2^28 pixels, 65,536 wide, 32,767 high); sizes within that stay.
void TqFitRasterSize(int& width, int& height);

// Row `row` of the raster in a band whose first raster row is `first`: its
// first byte in the band's bottom-up bits.
inline BYTE* TqBandRow(CTqImage& band, int first, int row) {
  return band.GetBits() + size_t(band.GetHeight() - 1 - (row - first)) * size_t(band.GetScanLineWidth());
}

// Fills the raster's pixels [left, right) x [top, bottom) that lie in the
// band whose first raster row is `first` with a colour, as FillRect with a
// solid brush of it would in a DC on the whole raster.
void TqFillBandRect(CTqImage& band, int first, const RECT& rect, COLORREF colour);
// The colour of a solid brush (black for none).
COLORREF TqSolidBrushColor(const CBrush& brush);
