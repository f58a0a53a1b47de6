#include "TqChart/mapbase/TqImageRowDraw.h"

#include "TqChart/mapbase/TqImage.h"
#include "platform/emf/MetaFileDC.h"
#include "platform/gdi/GdiPlusFlat.h"

CTqImageRowDraw::CTqImageRowDraw() = default;
CTqImageRowDraw::~CTqImageRowDraw() = default;

bool CTqImageRowDraw::Open(const CTqImage& settings, CDC* dc, int x, int y, int width, int height) {
  m_copy.reset();
  // Draw sends these elsewhere than the GDI+ copy; blending is no copy.
  if (!dc || !dc->m_hDC || settings.IsGdiEnabled() || dc->IsKindOf(RUNTIME_CLASS(CMetaFileDC))) return false;
  const CTqImage::EDrawColorType mode = settings.GetDrawColorType();
  if (mode != CTqImage::CopyColors && mode != CTqImage::CopyColorsWithTransparancy) return false;
  // The graphics and attributes Draw would use.
  GpGraphics* graphics = nullptr;
  if (GdipCreateFromHDC(dc->m_hDC, &graphics) != Ok) return false;
  GdipSetPageUnit(graphics, UnitPixel);
  GdipTranslateWorldTransform(graphics, REAL(x), REAL(y), MatrixOrderAppend);
  GpImageAttributes* attributes = nullptr;
  if (mode == CTqImage::CopyColorsWithTransparancy) {
    const COLORREF c = settings.GetTransparentColor();
    const ARGB key = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    GdipCreateImageAttributes(&attributes);
    GdipSetImageAttributesColorKeys(attributes, ColorAdjustTypeDefault, TRUE, key, key);
  }
  auto copy = std::make_unique<TqUnscaledRowCopy>();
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
