/*
 * Sets up GDI+ drawing for an image and, where that drawing is a bare copy, lets its rows be
 * written one at a time. Open tests whether the row path applies, then builds a graphics and
 * attributes only long enough for Prepare to accept or refuse the copy. What Prepare accepted
 * stays in m_copy, on which the row range and Put rest: without it the range is empty, 0 to 0, and
 * Put does nothing.
 */
#include "TqChart/mapbase/TqImageRowDraw.h"

#include "TqChart/mapbase/TqImage.h"
#include "platform/emf/MetaFileDC.h"
#include "platform/gdi/GdiPlusFlat.h"

GpGraphics* TqImageDrawGraphics(CDC* dc, int x, int y) {
  GpGraphics* graphics = nullptr;
  if (!dc || GdipCreateFromHDC(dc->m_hDC, &graphics) != Ok || !graphics) return nullptr;
  GdipSetPageUnit(graphics, UnitPixel);
  GdipTranslateWorldTransform(graphics, REAL(x), REAL(y), MatrixOrderAppend);
  return graphics;
}

GpImageAttributes* TqImageDrawAttributes(int drawColorType, COLORREF transparentColor, float opacity) {
  if (drawColorType == CTqImage::CopyColors) return nullptr;
  GpImageAttributes* attributes = nullptr;
  GdipCreateImageAttributes(&attributes);
  // COLORREF keeps red in its low byte, ARGB blue, so the channels are reordered: RGB(255, 128,
  // 0), stored as 0x000080FF, becomes 0xFFFF8000. The same key as low and high bound matches that
  // one colour only.
  const ARGB key = 0xFF000000u | (GetRValue(transparentColor) << 16) | (GetGValue(transparentColor) << 8) |
                   GetBValue(transparentColor);
  GdipSetImageAttributesColorKeys(attributes, ColorAdjustTypeDefault, TRUE, key, key);
  if (drawColorType == CTqImage::blendColors) {
    ColorMatrix matrix{};
    for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
    // Identity but for alpha: at opacity 0.5 an alpha of 200 comes out as 100, colours unchanged.
    matrix.m[3][3] = opacity;
    GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeDefault, TRUE, &matrix, nullptr,
                                      ColorMatrixFlagsDefault);
  }
  return attributes;
}

// Defaulted here because the header only declares TqUnscaledRowCopy, and unique_ptr needs the full
// type to delete it.
CTqImageRowDraw::CTqImageRowDraw() = default;
CTqImageRowDraw::~CTqImageRowDraw() = default;

bool CTqImageRowDraw::Open(const CTqImage& settings, CDC* dc, int x, int y, int width, int height) {
  // Dropped first, so that a refused Open leaves no earlier target for Put to write to.
  m_copy.reset();
  // Draw sends these elsewhere than the GDI+ copy; blending is no copy.
  if (!dc || !dc->m_hDC || settings.IsGdiEnabled() || dc->IsKindOf(RUNTIME_CLASS(CMetaFileDC))) return false;
  const CTqImage::EDrawColorType mode = settings.GetDrawColorType();
  if (mode != CTqImage::CopyColors && mode != CTqImage::CopyColorsWithTransparancy) return false;
  // The graphics and attributes Draw would use.
  GpGraphics* graphics = TqImageDrawGraphics(dc, x, y);
  if (!graphics) return false;
  // The opacity has no effect here, as blendColors was turned away above.
  GpImageAttributes* attributes = TqImageDrawAttributes(mode, settings.GetTransparentColor(), 1.0f);
  auto copy = std::make_unique<TqUnscaledRowCopy>();
  // Placed at 0, 0 because the graphics' origin is already moved to (x, y).
  if (copy->Prepare(graphics, 0, 0, width, height, attributes)) m_copy = std::move(copy);
  if (attributes) GdipDisposeImageAttributes(attributes);
  GdipDeleteGraphics(graphics);
  return m_copy != nullptr;
}

int CTqImageRowDraw::FirstRow() const { return m_copy ? m_copy->FirstRow() : 0; }
int CTqImageRowDraw::EndRow() const { return m_copy ? m_copy->EndRow() : 0; }

void CTqImageRowDraw::Put(int row, const BYTE* pixels) const {
  if (m_copy) m_copy->CopyRow(row, pixels);
}
