// CTqImageRowDraw: a 24-bit image drawn as it is made, a row at a time.
//
// Where CTqImage::Draw(dc, x, y, 0, 0) of such an image, with a given
// image's drawing settings, would only copy its pixels into the bytes of the
// DC's 24-bit bitmap (a plain or colour-keyed copy, unscaled, onto an image
// DC whose clip is one rectangle), each row goes there straight from its
// maker, from any thread, and no image is held. The pixels are those Draw
// would give.
#pragma once

#include <memory>

#include "platform/gdi/DC.h"

class CTqImage;
class GpGraphics;
class GpImageAttributes;
class TqUnscaledRowCopy;

// What CTqImage draws through: a GDI+ graphics on dc in pixels with its
// origin at (x, y) (null when none can be made), and for a draw colour type
// other than a plain copy, attributes keying out the transparent colour and,
// for blending, scaling alpha by the opacity (null for a plain copy). The
// caller deletes and disposes of them.
GpGraphics* TqImageDrawGraphics(CDC* dc, int x, int y);
GpImageAttributes* TqImageDrawAttributes(int drawColorType, COLORREF transparentColor, float opacity);

class CTqImageRowDraw {
 public:
  CTqImageRowDraw();
  ~CTqImageRowDraw();
  CTqImageRowDraw(const CTqImageRowDraw&) = delete;
  CTqImageRowDraw& operator=(const CTqImageRowDraw&) = delete;

  // A width x height image with settings' draw colour type and transparent
  // colour, its top left pixel at (x, y) of dc. False, drawing nothing, where
  // Draw would do more than copy.
  bool Open(const CTqImage& settings, CDC* dc, int x, int y, int width, int height);
  // The rows that reach the device, [FirstRow(), EndRow()), top row 0; the
  // others need not be made.
  int FirstRow() const;
  int EndRow() const;
  // Row `row`: its width pixels, 3 bytes each, blue first.
  void Put(int row, const BYTE* pixels) const;

 private:
  std::unique_ptr<TqUnscaledRowCopy> m_copy;
};
