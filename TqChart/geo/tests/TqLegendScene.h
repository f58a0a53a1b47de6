// A chart in a headless window with one attached overlay, drawn into a bitmap,
// and the probes the legend tests read its pixels with.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "TqChart/frame/TqAttachedOverlay.h"
#include "TqChart/frame/TqChart.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"

namespace tqlegendtest {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr COLORREF kWhite = RGB(255, 255, 255);

class HostWindow : public CWnd {
 public:
  HostWindow() {
    const RECT rect{0, 0, kWidth, kHeight};
    Create(nullptr, "legend host", WS_VISIBLE, rect, nullptr, 0);
  }
};

// Faint anti-aliasing fringes of text do not count as paint.
inline bool IsPaint(COLORREF c) {
  return !(GetRValue(c) > 0xD0 && GetGValue(c) > 0xD0 && GetBValue(c) > 0xD0);
}

// The measures a legend takes from the extent of "3" in the chart font scaled by a factor.
struct SDigitMeasures {
  int cx3, cy3, a, b, e;
};

class LegendScene {
 public:
  // The chart owns the overlay.
  explicit LegendScene(CTqAttachedOverlay* overlay) : m_overlay(overlay) {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    m_chart.Create(&m_window, CTqChart::E_XY_PLOT, 0.0, 0.0, 100.0, 100.0, CString("x"), CString("y"), 0, 0);
    m_chart.AddOverlay(overlay);
    overlay->SetDataValid(1);
    m_dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(&m_dc, kWidth, kHeight);
    m_old = m_dc.SelectObject(&m_bitmap);
  }
  ~LegendScene() { m_dc.SelectObject(m_old); }
  LegendScene(const LegendScene&) = delete;
  LegendScene& operator=(const LegendScene&) = delete;

  bool Created() { return m_chart.IsCreated() != 0; }
  void Render() {
    m_overlay->Resize();
    m_dc.FillSolidRect(0, 0, kWidth, kHeight, kWhite);
    m_chart.ComputeLayout();
    m_chart.OnSize(&m_dc, 0, kWidth, kHeight);
    m_chart.Draw(&m_dc);
  }
  CDC* DC() { return &m_dc; }
  CTqChart& Chart() { return m_chart; }
  CPoint Origin() { return m_overlay->GetCoordinateOffset(&m_dc); }
  bool Painted(int x, int y) { return IsPaint(m_dc.GetPixel(x, y)); }
  // The bounding box of paint in [x0, x1) x [y0, y1); empty when nothing is painted.
  CRect PaintIn(int x0, int y0, int x1, int y1) {
    CRect box(x1, y1, x0 - 1, y0 - 1);
    for (int y = std::max(y0, 0); y < std::min(y1, kHeight); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x)
        if (Painted(x, y)) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x);
          box.bottom = std::max<LONG>(box.bottom, y);
        }
    return box;
  }
  // The overlay's width and height with the chart font scaled by the factor.
  CSize MeasuredSize(double scale) {
    CTqOverlay::SFontSize* saved = m_overlay->ScaleFont(scale);
    const CSize size(m_overlay->GetOverlayWidth(&m_dc), m_overlay->GetOverlayHeight(&m_dc));
    m_overlay->RescaleFont(saved);
    return size;
  }
  // The advance width of a text in the chart font scaled by the factor.
  int TextWidth(double scale, const CString& text) {
    CTqOverlay::SFontSize* saved = m_overlay->ScaleFont(scale);
    m_overlay->SelectCurrentFontIntoDC(&m_dc);
    const int width = static_cast<int>(m_dc.GetTextExtent(text).cx);
    m_overlay->SelectCurrentFontOutOfDC(&m_dc);
    m_overlay->RescaleFont(saved);
    return width;
  }
  SDigitMeasures Digits(double scale) {
    CTqOverlay::SFontSize* saved = m_overlay->ScaleFont(scale);
    m_overlay->SelectCurrentFontIntoDC(&m_dc);
    const CSize extent = m_dc.GetTextExtent("3", 1);
    m_overlay->SelectCurrentFontOutOfDC(&m_dc);
    m_overlay->RescaleFont(saved);
    SDigitMeasures m{};
    m.cx3 = static_cast<int>(extent.cx);
    m.cy3 = static_cast<int>(extent.cy);
    m.a = static_cast<int>(0.9 * m.cy3);
    m.b = static_cast<int>(1.2 * m.a);
    m.e = static_cast<int>(1.3 * m.a);
    return m;
  }

 private:
  HostWindow m_window;
  CTqChart m_chart;
  CTqAttachedOverlay* m_overlay;
  CDC m_dc;
  CBitmap m_bitmap;
  CBitmap* m_old = nullptr;
};

}  // namespace tqlegendtest
