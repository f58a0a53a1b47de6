// CTqTextLegendOverlayStyle: the storable style of the text legend: whether it
// is shown and its place in the drawing order. Declared here with its key
// constants; its operations live with the legends (TqChart/geo).
#pragma once

#include "TqChart/frame/TqOverlayStyle.h"
#include "platform/core/AfxString.h"

class CTqTextLegendOverlay;

class CTqTextLegendOverlayStyle : public CTqOverlayStyle {
 public:
  static const CString ID_DEFINITION;             // "Text_Legend_Definition"
  static const CString ID_DISPLAY;                // "Display"
  static const CString ID_OVERLAY_DRAWING_ORDER;  // "OverlayDrawingOrder"

  CTqTextLegendOverlayStyle() = default;
  // Display when the legend's data are valid and it is displayed; its drawing index.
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
