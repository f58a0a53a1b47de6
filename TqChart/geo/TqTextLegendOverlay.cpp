/*
 * Draws one line of text at the legend's origin and reports how much room it takes. Drawing and
 * measuring both select the legend's font through a scope object, so the reported size belongs to
 * the font that is drawn. Resize turns that size from pixels into the attached rectangle, and has
 * to run again after the text or its direction changes. The style class carries the display flag
 * and drawing order between a legend and a parameter file section.
 */
#include "TqTextLegendOverlay.h"

#include "TqLegendScopes.h"
#include "suite/pset2004/pset2004.h"

CTqTextLegendOverlay::CTqTextLegendOverlay(ERectanglePosition position) : CTqAttachedOverlay("", position) {}

CTqTextLegendOverlay::CTqTextLegendOverlay(const CTqTextLegendOverlay& other) : CTqAttachedOverlay() {
  *this = other;
}

CTqTextLegendOverlay& CTqTextLegendOverlay::operator=(const CTqTextLegendOverlay& other) {
  if (this == &other) return *this;
  // The base settings are copied one by one because the base assignment is not called: a setting
  // added to the base travels with a copy only if it is added here too.
  SetPosition(other.GetPosition());
  SetAlignment(other.GetAlignment());
  LimitResizeTo(other.m_resizeType);
  SetStackAttachedOverlays(other.GetStackAttachedOverlays());
  m_vertical = other.m_vertical;
  m_text = other.m_text;
  return *this;
}

CTqTextLegendOverlay::~CTqTextLegendOverlay() = default;

CString CTqTextLegendOverlay::GetOverlayType() { return "Text Legend Overlay"; }

void CTqTextLegendOverlay::Draw(CDC* dc) {
  if (!dc) return;
  if (m_vertical)
    DrawVertical(dc);
  else
    DrawHorizontal(dc);
}

void CTqTextLegendOverlay::DrawHorizontal(CDC* dc) {
  if (!dc) return;
  CTqSelectedFontScope selected(this, dc);
  const UINT previous = dc->SetTextAlign(TA_LEFT | TA_TOP);
  DrawTextA(dc, 0, 0, m_text);
  dc->SetTextAlign(previous);
}

void CTqTextLegendOverlay::DrawVertical(CDC* dc) {
  if (!dc) return;
  CTqSelectedFontScope selected(this, dc);
  // The end of the text, not its start, is anchored at the origin when the line is turned.
  const UINT previous = dc->SetTextAlign(TA_RIGHT);
  DrawTextVertical(dc, 0, 0, 0, m_text);
  dc->SetTextAlign(previous);
}

CSize CTqTextLegendOverlay::_TextExtent(CDC* dc) {
  CTqSelectedFontScope selected(this, dc);
  return dc->GetTextExtent(m_text);
}

int CTqTextLegendOverlay::GetOverlayWidth(CDC* dc) {
  const CSize extent = _TextExtent(dc);
  // Turning the text swaps its sides: 80 by 12 pixels reports a width of 12 and a height of 80.
  return static_cast<int>(m_vertical ? extent.cy : extent.cx);
}

int CTqTextLegendOverlay::GetOverlayHeight(CDC* dc) {
  const CSize extent = _TextExtent(dc);
  return static_cast<int>(m_vertical ? extent.cx : extent.cy);
}

void CTqTextLegendOverlay::Resize() {
  CDC* dc = GetDC();
  if (!dc) return;
  CSize size(GetOverlayWidth(dc), GetOverlayHeight(dc));
  DPtoLOMETRIC(dc, size);
  SetAttachedRectangle(size);
  ReleaseDC(dc);
}

CTqTextLegendOverlayStyle::CTqTextLegendOverlayStyle(CTqTextLegendOverlay* legend) { GetStyle(legend); }

CTqTextLegendOverlayStyle::~CTqTextLegendOverlayStyle() = default;

void CTqTextLegendOverlayStyle::GetStyle(CTqOverlay* overlay) {
  auto* legend = dynamic_cast<CTqTextLegendOverlay*>(overlay);
  if (!legend) return;
  // A legend counts as shown only if its data is valid as well; SetStyle writes the one flag back
  // to both.
  m_display = legend->IsDataValid() && legend->GetDisplay() ? 1 : 0;
  m_overlayDrawingOrder = static_cast<int>(legend->GetDrawingIndex());
}

void CTqTextLegendOverlayStyle::SetStyle(CTqOverlay* overlay) {
  auto* legend = dynamic_cast<CTqTextLegendOverlay*>(overlay);
  if (!legend) return;
  legend->SetDataValid(m_display);
  legend->SetDisplay(m_display);
  // -1 means that no order was requested, so the legend keeps its place.
  if (m_overlayDrawingOrder != -1) legend->RequestDrawingIndex(m_overlayDrawingOrder);
}

int CTqTextLegendOverlayStyle::ReadFromPset(void* handle) {
  void* section = psetSectionByNameNum(handle, ID_DEFINITION, 1);
  if (!section) return 0;
  // A missing keyword leaves its member as it was, and the result is still 1 because the section
  // exists.
  if (void* keyword = psetKeywordByNameNum(section, ID_DISPLAY, 1))
    m_display = psetGetBool(psetParamByNum(keyword, 1)) ? 1 : 0;
  if (void* keyword = psetKeywordByNameNum(section, ID_OVERLAY_DRAWING_ORDER, 1))
    m_overlayDrawingOrder = psetGetInt(psetParamByNum(keyword, 1));
  return 1;
}

void CTqTextLegendOverlayStyle::WriteToPset(void* builder) {
  psetAddSection(builder, ID_DEFINITION);
  psetAddKeyword(builder, ID_DISPLAY);
  psetAddBool(builder, m_display);
  psetAddKeyword(builder, ID_OVERLAY_DRAWING_ORDER);
  psetAddInt(builder, m_overlayDrawingOrder);
  psetEndSection(builder);
}
