// Scopes that the legends open for one measuring or drawing run: the language
// resources, the device context's drawing state and the chart font scaled by a
// factor; each puts back what it changed when it ends.
#pragma once

#include "TqChart/frame/TqChartProcess.h"
#include "TqChart/frame/TqOverlay.h"
#include "platform/core/Resources.h"
#include "platform/gdi/DC.h"

class CTqLanguageScope {
 public:
  CTqLanguageScope() : m_previous(AfxGetResourceHandle()) {
    if (HINSTANCE language = TqChartProcess().languageResource) AfxSetResourceHandle(language);
  }
  ~CTqLanguageScope() { AfxSetResourceHandle(m_previous); }
  CTqLanguageScope(const CTqLanguageScope&) = delete;
  CTqLanguageScope& operator=(const CTqLanguageScope&) = delete;

 private:
  HINSTANCE m_previous;
};

// Pen, brush, text alignment, text colour and background mode.
class CTqDCStateScope {
 public:
  explicit CTqDCStateScope(CDC* dc)
      : m_dc(dc),
        m_pen(dc->GetCurrentPen()),
        m_brush(dc->GetCurrentBrush()),
        m_align(dc->GetTextAlign()),
        m_colour(dc->GetTextColor()),
        m_bkMode(dc->GetBkMode()) {}
  ~CTqDCStateScope() {
    if (m_pen) m_dc->SelectObject(m_pen);
    if (m_brush) m_dc->SelectObject(m_brush);
    m_dc->SetTextAlign(m_align);
    m_dc->SetTextColor(m_colour);
    m_dc->SetBkMode(m_bkMode);
  }
  CTqDCStateScope(const CTqDCStateScope&) = delete;
  CTqDCStateScope& operator=(const CTqDCStateScope&) = delete;

 private:
  CDC* m_dc;
  CPen* m_pen;
  CBrush* m_brush;
  UINT m_align;
  COLORREF m_colour;
  int m_bkMode;
};

class CTqScaledFontScope {
 public:
  CTqScaledFontScope(CTqOverlay* overlay, double factor)
      : m_overlay(overlay), m_size(overlay->ScaleFont(factor)) {}
  ~CTqScaledFontScope() { m_overlay->RescaleFont(m_size); }
  CTqScaledFontScope(const CTqScaledFontScope&) = delete;
  CTqScaledFontScope& operator=(const CTqScaledFontScope&) = delete;

 private:
  CTqOverlay* m_overlay;
  CTqOverlay::SFontSize* m_size;
};

// The chart font selected into the device context for one run.
class CTqSelectedFontScope {
 public:
  CTqSelectedFontScope(CTqOverlay* overlay, CDC* dc) : m_overlay(overlay), m_dc(dc) {
    overlay->SelectCurrentFontIntoDC(dc);
  }
  ~CTqSelectedFontScope() { m_overlay->SelectCurrentFontOutOfDC(m_dc); }
  CTqSelectedFontScope(const CTqSelectedFontScope&) = delete;
  CTqSelectedFontScope& operator=(const CTqSelectedFontScope&) = delete;

 private:
  CTqOverlay* m_overlay;
  CDC* m_dc;
};

inline int TqTextWidth(CDC* dc, const CString& text) { return static_cast<int>(dc->GetTextExtent(text).cx); }
