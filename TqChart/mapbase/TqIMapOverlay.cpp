/*
 * Keeps the drawing options shared by the map overlays and supplies helpers that derived overlays
 * use while drawing. Setters just store a value and draw nothing; the drawing code reads the
 * options back through the getters. The helpers at the end choose a plot context, publish the
 * data's area as the overlay's ranges, switch edge smoothing off around an isoline pass, and fetch
 * the value range from the data object or, without one, from the base overlay.
 */
#include "TqChart/mapbase/TqIMapOverlay.h"

#include <algorithm>
#include <utility>

#include "TqChart/mapbase/TqIMapData.h"
#include "TqChart/mapbase/TqPlotContext.h"

// A new overlay shows a border and rasterized box contours in discrete colours. Isolines are off
// twice over: the enable flag is 0 and the type is NoIsoline. These are separate members, and
// setting one leaves the other alone.
CTqIMapOverlay::CTqIMapOverlay()
    : m_isoline(0),
      m_elementMesh(0),
      m_border(1),
      m_bilinearIsolineResolution(4),
      m_isolineLabelDraw(0),
      m_shadingType(BoxContour),
      m_boxContourType(BoxContourRasterized),
      m_coloringType(DiscreteColoring),
      m_isolineType(NoIsoline),
      m_isolineLabelType(TransparentLabel),
      m_deleteValueDraw(1),
      m_boxContourDivider(0),
      m_smoothEdge(1),
      m_isolineThickness(0.1f),
      m_meshThickness(0.1f),
      m_borderThickness(0.25f),
      m_isolineColor(0),
      m_meshColor(0),
      m_borderColor(0),
      m_labelSlotsX(10),
      m_labelSlotsY(10),
      m_removeCollidingLabels(1),
      m_removeAdjacentIdenticalLabels(1),
      m_feathering(0),
      m_featherSize(0) {}

CTqIMapOverlay::~CTqIMapOverlay() = default;

// Null tells the caller that this overlay has no isoline counterpart, so the result must be
// checked before use.
CTqIsolineOverlay* CTqIMapOverlay::CreateIsolineOverlay() { return nullptr; }

// The exchange stores the new flag and hands back the old one in one step, which lets a caller
// change an option for a while and then restore it. Flags are kept as given, not reduced to 0 or
// 1.
int CTqIMapOverlay::EnableIsoline(int enable) { return std::exchange(m_isoline, enable); }
int CTqIMapOverlay::IsIsolineEnabled() const { return m_isoline; }
int CTqIMapOverlay::EnableElementMesh(int enable) { return std::exchange(m_elementMesh, enable); }
int CTqIMapOverlay::IsElementMeshEnabled() const { return m_elementMesh; }
int CTqIMapOverlay::EnableBorder(int enable) { return std::exchange(m_border, enable); }
int CTqIMapOverlay::IsBorderEnabled() const { return m_border; }

CTqIMapOverlay::EIsolineType CTqIMapOverlay::SetIsolineType(EIsolineType type) {
  return std::exchange(m_isolineType, type);
}
CTqIMapOverlay::EIsolineType CTqIMapOverlay::GetIsolineType() { return m_isolineType; }

CTqIMapOverlay::EShadingType CTqIMapOverlay::SetShadingType(EShadingType type) {
  return std::exchange(m_shadingType, type);
}
CTqIMapOverlay::EShadingType CTqIMapOverlay::GetShadingType() { return m_shadingType; }

CTqIMapOverlay::EBoxContourType CTqIMapOverlay::SetBoxContourType(EBoxContourType type) {
  return std::exchange(m_boxContourType, type);
}
CTqIMapOverlay::EBoxContourType CTqIMapOverlay::GetBoxContourType() const { return m_boxContourType; }

CTqIMapOverlay::EColoringType CTqIMapOverlay::SetColoringType(EColoringType type) {
  return std::exchange(m_coloringType, type);
}
CTqIMapOverlay::EColoringType CTqIMapOverlay::GetColoringType() const { return m_coloringType; }

void CTqIMapOverlay::SetBilinearIsolineResolution(int pixels) { m_bilinearIsolineResolution = pixels; }

void CTqIMapOverlay::EnableIsolineLabelDraw(int enable) { m_isolineLabelDraw = enable; }
int CTqIMapOverlay::IsIsolineLabelDrawEnabled() const { return m_isolineLabelDraw; }

CTqIMapOverlay::EIsolineLabelType CTqIMapOverlay::SetIsolineLabelType(EIsolineLabelType type) {
  return std::exchange(m_isolineLabelType, type);
}
CTqIMapOverlay::EIsolineLabelType CTqIMapOverlay::GetIsolineLabelType() const { return m_isolineLabelType; }

int CTqIMapOverlay::EnableBoxContourDivider(int enable) { return std::exchange(m_boxContourDivider, enable); }
int CTqIMapOverlay::IsBoxContourDividerEnabled() const { return m_boxContourDivider; }

void CTqIMapOverlay::SetDeleteValueDraw(int draw) { m_deleteValueDraw = draw; }
int CTqIMapOverlay::IsDeleteValueDraw() const { return m_deleteValueDraw; }

// There is no default case, so a value cast from outside the enumeration falls through and leaves
// all three thicknesses unchanged.
void CTqIMapOverlay::SetLineThickness(ELineType type, float thicknessMm) {
  switch (type) {
    case Isoline:
      m_isolineThickness = thicknessMm;
      break;
    case Mesh:
      m_meshThickness = thicknessMm;
      break;
    case Border:
      m_borderThickness = thicknessMm;
      break;
  }
}

float CTqIMapOverlay::GetLineThickness(ELineType type) const {
  switch (type) {
    case Isoline:
      return m_isolineThickness;
    case Mesh:
      return m_meshThickness;
    case Border:
      return m_borderThickness;
  }
  // Reached when the type matches none of the cases; without it the function would run off its end
  // with no return value.
  return 0.0f;
}

void CTqIMapOverlay::SetLineColor(ELineType type, COLORREF color) {
  const COLORREF c = static_cast<COLORREF>(color);
  switch (type) {
    case Isoline:
      m_isolineColor = c;
      break;
    case Mesh:
      m_meshColor = c;
      break;
    case Border:
      m_borderColor = c;
      break;
  }
}

COLORREF CTqIMapOverlay::GetLineColor(ELineType type) const {
  switch (type) {
    case Isoline:
      return m_isolineColor;
    case Mesh:
      return m_meshColor;
    case Border:
      return m_borderColor;
  }
  return 0;
}

void CTqIMapOverlay::SetSmoothEdge(int smooth) { m_smoothEdge = smooth; }
int CTqIMapOverlay::IsSmoothEdge() const { return m_smoothEdge; }

// Raises zero and negative counts to 1 on each axis separately: (0, 12) is stored as 1 and 12.
void CTqIMapOverlay::SetIsolineLabelSlots(int x, int y) {
  m_labelSlotsX = std::max(x, 1);
  m_labelSlotsY = std::max(y, 1);
}

void CTqIMapOverlay::GetIsolineLabelSlots(int& x, int& y) const {
  x = m_labelSlotsX;
  y = m_labelSlotsY;
}

void CTqIMapOverlay::EnableRemoveCollidingLabels(int enable) { m_removeCollidingLabels = enable; }
int CTqIMapOverlay::IsRemoveCollidingLabelsEnabled() const { return m_removeCollidingLabels; }
void CTqIMapOverlay::EnableRemoveAdjacentIdenticalLabels(int enable) {
  m_removeAdjacentIdenticalLabels = enable;
}
int CTqIMapOverlay::IsRemoveAdjacentIdenticalLabelsEnabled() const { return m_removeAdjacentIdenticalLabels; }

// The cast drops whatever is finer than a hundredth: 0.129 mm becomes 12 and reads back as 0.12.
// The size is stored even when feathering is being turned off.
void CTqIMapOverlay::SetFeathering(int enable, float sizeMm) {
  m_feathering = enable;
  m_featherSize = static_cast<int>(sizeMm * 100.0f);
}

void CTqIMapOverlay::GetFeathering(int& enable, float& sizeMm) const {
  enable = m_feathering;
  sizeMm = static_cast<float>(m_featherSize) / 100.0f;
}

// The caller owns the returned context. Transparency and view matter to the raster context alone;
// both copying colour types ignore them.
CTqPlotContext* CTqIMapOverlay::_CreatePlotContext(CDC* dc, CTqImage::EDrawColorType colorType,
                                                   float transparency, const CTqRectangle& view) {
  switch (colorType) {
    case CTqImage::CopyColors:
    case CTqImage::CopyColorsWithTransparancy:
      return new CTqVectorContext(dc);
    case CTqImage::blendColors:
      // Has to come before the context is built, because the context receives this overlay and
      // should find the scaling for the current dc.
      CalculatePrinterScaling(dc);
      return new CTqRasterContext(dc, this, CTqImage::blendColors, transparency, view);
  }
  // A colour type outside the three cases yields no context, so callers must be ready for null.
  return nullptr;
}

// The area arrives by value, so widening it here leaves the caller's rectangle as it was. Ranges
// and data area are all taken from the same widened copy and therefore agree.
void CTqIMapOverlay::_ShowDataArea(CTqRectangle area) {
  area.Inflate(2.0, IsFixedAspectRatio() != 0);
  SetHorizontalRange(area.x0, area.x1);
  SetVerticalRange(area.y0, area.y1);
  SetDataArea(&area, 1);
}

// The current setting is saved first and put back after draw returns, so switching smoothing off
// does not outlast this pass. For other shading types draw runs with the setting untouched. A
// change that draw itself makes to the setting is overwritten by the restore.
void CTqIMapOverlay::_DrawIsolinesOverShading(EShadingType shading, const std::function<void()>& draw) {
  const int smooth = IsSmoothEdge();
  if (shading == BoxContour || shading == BoxContourTransparent) SetSmoothEdge(0);
  draw();
  SetSmoothEdge(smooth);
}

// Without data the base version is named explicitly, which bypasses virtual dispatch; an override
// of GetZMin can therefore call this helper without calling itself again.
double CTqIMapOverlay::_DataZMin(CTqIMapData* data) {
  if (!data) return CTqZOverlay::GetZMin();
  // Starting from zero matters because the base GetZRange writes nothing: a data class that does
  // not override it then gives 0 rather than an indeterminate value.
  double minimum = 0.0, maximum = 0.0;
  data->GetZRange(minimum, maximum);
  return minimum;
}

// Mirrors _DataZMin for the upper end; the data reports both ends together, and the minimum is
// discarded here.
double CTqIMapOverlay::_DataZMax(CTqIMapData* data) {
  if (!data) return CTqZOverlay::GetZMax();
  double minimum = 0.0, maximum = 0.0;
  data->GetZRange(minimum, maximum);
  return maximum;
}
