// CTqTextLegendOverlay: one line of text pinned to a side of the plot area,
// written horizontally or turned by 90 degrees. CTqTextLegendOverlayStyle keeps
// whether such a legend is shown and its place in the drawing order in a
// section of a parameter file.
#pragma once

#include "TqChart/frame/TqAttachedOverlay.h"
#include "TqChart/frame/TqOverlayStyle.h"

class CTqTextLegendOverlay : public CTqAttachedOverlay {
 public:
  explicit CTqTextLegendOverlay(ERectanglePosition position = E_RECT_BELOW);
  CTqTextLegendOverlay(const CTqTextLegendOverlay& other);
  CTqTextLegendOverlay& operator=(const CTqTextLegendOverlay& other);
  ~CTqTextLegendOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  int GetOverlayWidth(CDC* dc) override;
  int GetOverlayHeight(CDC* dc) override;
  void Resize() override;

  virtual void DrawHorizontal(CDC* dc);
  virtual void DrawVertical(CDC* dc);

  // Neither resizes the legend; call Resize afterwards.
  void SetString(const CString& text) { m_text = text; }
  CString GetString() const { return m_text; }
  void SetDrawVertical(int vertical) { m_vertical = vertical; }
  int GetDrawVertical() const { return m_vertical; }

 private:
  CSize _TextExtent(CDC* dc);

  int m_vertical = 0;
  CString m_text = "Default text";
};

class CTqTextLegendOverlayStyle : public CTqOverlayStyle {
 public:
  static const CString ID_DEFINITION;
  static const CString ID_DISPLAY;
  static const CString ID_OVERLAY_DRAWING_ORDER;

  CTqTextLegendOverlayStyle() = default;
  explicit CTqTextLegendOverlayStyle(CTqTextLegendOverlay* legend);
  CTqTextLegendOverlayStyle(const CTqTextLegendOverlayStyle& other) = default;
  CTqTextLegendOverlayStyle& operator=(const CTqTextLegendOverlayStyle& other) = default;
  ~CTqTextLegendOverlayStyle() override;

  // 0 when the handle has no text-legend section; a missing keyword keeps its value.
  int ReadFromPset(void* handle) override;
  void WriteToPset(void* builder) override;
  // Both do nothing for an overlay that is not a text legend.
  void SetStyle(CTqOverlay* overlay) override;
  void GetStyle(CTqOverlay* overlay) override;

  int GetDisplay() const { return m_display; }
  void SetDisplay(int display) { m_display = display; }
  int GetOverlayDrawingOrder() const { return m_overlayDrawingOrder; }
  void SetOverlayDrawingOrder(int order) { m_overlayDrawingOrder = order; }

 private:
  int m_display = 0;
  int m_overlayDrawingOrder = -1;  // -1: none requested
};
