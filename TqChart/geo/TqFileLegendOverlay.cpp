/*
 * Keeps a list of names, sizes the overlay's attached rectangle to fit them and draws them as
 * horizontal or turned lines of text. Adding or clearing names calls Resize, which measures in the
 * reduced font and hands the size to the base class; Draw later lays the text out in the same
 * reduced font, so both must use one scale. _OverlayHeight measures along the text and
 * _OverlayWidth across the lines, and m_vertical decides which of them becomes the real width.
 */
#include "TqFileLegendOverlay.h"

#include <algorithm>

#include "TqLegendScopes.h"

namespace {

constexpr double kFontScale = 0.6;

}  // namespace

CTqFileLegendOverlay::CTqFileLegendOverlay(ERectanglePosition position) : CTqAttachedOverlay("", position) {}

CTqFileLegendOverlay::~CTqFileLegendOverlay() { m_names.clear(); }

CString CTqFileLegendOverlay::GetOverlayType() { return "File Legend Overlay"; }

void CTqFileLegendOverlay::AddFileName(const CString& name) {
  m_names.push_back(name);
  Resize();
}

void CTqFileLegendOverlay::RemoveAllFileNames() {
  m_names.clear();
  Resize();
}

int CTqFileLegendOverlay::_OverlayHeight(CDC* dc) {
  CTqSelectedFontScope selected(this, dc);
  int longest = 0;
  for (const CString& name : m_names) longest = std::max(longest, TqTextWidth(dc, name));
  return longest;
}

int CTqFileLegendOverlay::_OverlayWidth(CDC* dc) {
  CTqSelectedFontScope selected(this, dc);
  // One text height per name: at 12 pixels, three names need a band of 36, and an empty list needs
  // 0.
  return static_cast<int>(dc->GetTextExtent("Any text").cy) * static_cast<int>(m_names.size());
}

int CTqFileLegendOverlay::GetOverlayWidth(CDC* dc) {
  return m_vertical ? _OverlayWidth(dc) : _OverlayHeight(dc);
}

int CTqFileLegendOverlay::GetOverlayHeight(CDC* dc) {
  return m_vertical ? _OverlayHeight(dc) : _OverlayWidth(dc);
}

void CTqFileLegendOverlay::Resize() {
  CDC* dc = GetDC();
  if (!dc) return;
  {
    // The inner block ends this scope, and with it the use of the scaled font, before the DC is
    // released.
    CTqScaledFontScope font(this, kFontScale);
    CSize size(GetOverlayWidth(dc), GetOverlayHeight(dc));
    DPtoLOMETRIC(dc, size);
    SetAttachedRectangle(size);
  }
  ReleaseDC(dc);
}

void CTqFileLegendOverlay::Draw(CDC* dc) {
  if (!dc || m_names.empty()) return;
  CTqScaledFontScope font(this, kFontScale);
  if (m_vertical)
    DrawVertical(dc);
  else
    DrawHorizontal(dc);
}

void CTqFileLegendOverlay::DrawHorizontal(CDC* dc) {
  if (!dc) return;
  const int longest = _OverlayHeight(dc);
  CTqSelectedFontScope selected(this, dc);
  const int pitch = static_cast<int>(dc->GetTextExtent("M", 1).cy);
  const bool left = (GetAlignment() & E_ALIGN_LEFT) != 0;
  const UINT previous = dc->SetTextAlign((left ? TA_LEFT : TA_RIGHT) | TA_TOP);
  // Right-aligned names all end at the length of the longest one, so none starts left of 0.
  const int x = left ? 0 : longest;
  int y = 0;
  for (const CString& name : m_names) {
    DrawTextA(dc, x, y, name);
    y += pitch;
  }
  dc->SetTextAlign(previous);
}

void CTqFileLegendOverlay::DrawVertical(CDC* dc) {
  if (!dc) return;
  const int longest = _OverlayHeight(dc);
  CTqSelectedFontScope selected(this, dc);
  const int pitch = static_cast<int>(dc->GetTextExtent("M", 1).cy);
  const bool top = (GetAlignment() & E_ALIGN_TOP) != 0;
  const UINT previous = dc->SetTextAlign((top ? TA_RIGHT : TA_LEFT) | TA_TOP);
  const int y = top ? 0 : longest;
  int x = 0;
  for (const CString& name : m_names) {
    DrawTextVertical(dc, x, y, 0, name);
    x += pitch;
  }
  dc->SetTextAlign(previous);
}
