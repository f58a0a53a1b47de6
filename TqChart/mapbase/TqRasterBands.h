// Rasters larger than one bitmap: a layer's picture made and drawn a band of
// rows at a time.
//
// A 24-bit bitmap holds at most 2^28 pixels, 65,536 a side and 32,767 rows,
// and a poster's plot at printer resolution holds more (A0 at 600 dpi: some
// 540 million pixels). A layer hands its whole raster's size and a painter
// of rows; each band is a bitmap of its own, painted, drawn where its rows
// lie and freed, so memory stays bounded by a band. A raster that fits one
// band is made and drawn in one piece, as a single image.
//
// A reader smooths each image's edges, so two bands meeting inside one of its
// pixels would let the page show through: a band takes some rows of the next
// as well, drawn over by it, unless it is blended or a keyed pattern. A
// keyed pattern (a hatch: every other pixel drawn, the others keyed out)
// would show twice as dark where a reader averages it twice; it goes in the
// pieces the device takes as one image each (GpBitmap's tiles), one band
// where the raster fits one, and these share no pixel.
#pragma once

#include <functional>
#include <vector>

#include "TqChart/mapbase/TqImage.h"

// The widest and highest bitmap a memory DC draws on (a Cairo surface's side).
constexpr int kTqMaxMemoryDCSide = 32767;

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
// with the reason (TqDrawFailure.h). keyedPattern: the raster is a keyed
// pattern (see above).
bool TqDrawRasterBands(CDC* dc, const CTqImage& settings, int x, int y, int width, int height, int drawWidth,
                       int drawHeight, int fill, const TqRasterBandPainter& paint, CString* why = nullptr,
                       COLORREF background = RGB(255, 255, 255), bool keyedPattern = false);

// Draws a made image at (x, y) of dc, in its own size or stretched over
// drawWidth x drawHeight when both are positive; false, the device marked
// failed with the reason, where the device takes none of it.
bool TqDrawRaster(CDC* dc, CTqImage& image, int x, int y, int drawWidth, int drawHeight,
                  CString* why = nullptr);
// TqDrawRaster of the image's columns [sourceX, sourceX + sourceWidth) (all
// when sourceWidth is 0) over drawWidth x drawHeight pixels.
bool TqDrawRasterArea(CDC* dc, CTqImage& image, int x, int y, int drawWidth, int drawHeight, int sourceX,
                      int sourceWidth, CString* why = nullptr);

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
// One period of a brush's pattern as FillRect with it paints a DC from its
// top left: `width` x `height` pixels, row by row, as a band's bytes (blue,
// green, red); a solid brush: 1 x 1.
struct STqBrushTile {
  int width = 1, height = 1;
  std::vector<BYTE> pixels{0, 0, 0};
};
// The tile of `brush` as a DC compatible with dc paints it; false, with the
// reason in *why, where it cannot be painted.
bool TqBrushTile(CDC* dc, CBrush& brush, STqBrushTile& tile, CString* why = nullptr);
// TqFillBandRect with a brush's tile, the pattern anchored at the raster's
// top left whichever band is painted: as FillRect in a DC on the whole raster.
void TqFillBandRect(CTqImage& band, int first, const RECT& rect, const STqBrushTile& tile);
// The colour of a solid brush (black for none).
COLORREF TqSolidBrushColor(const CBrush& brush);
