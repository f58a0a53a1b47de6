// CTqConvergenceOverlayStyle: the storable style of the convergence overlay:
// its display switch, position and drawing order. Declared here with its key
// constants; its operations live with the geographic overlays (TqChart/geo).
#pragma once

#include "TqChart/frame/TqOverlayStyle.h"
#include "platform/core/AfxString.h"

class CTqConvergenceOverlay;

class CTqConvergenceOverlayStyle : public CTqOverlayStyle {
 public:
  static const CString ID_DEFINITION;             // "Convergence_Definition"
  static const CString ID_DISPLAY;                // "Display"
  static const CString ID_POSITION;               // "Position"
  static const CString ID_OVERLAY_DRAWING_ORDER;  // "OverlayDrawingOrder"

  CTqConvergenceOverlayStyle();
  // Takes display, position and drawing order from the overlay.
  explicit CTqConvergenceOverlayStyle(CTqConvergenceOverlay* overlay);
  CTqConvergenceOverlayStyle(const CTqConvergenceOverlayStyle& other);
  CTqConvergenceOverlayStyle& operator=(const CTqConvergenceOverlayStyle& other);
  ~CTqConvergenceOverlayStyle() override;

  int ReadFromPset(void* section) override;
  void WriteToPset(void* builder) override;
  void SetStyle(CTqOverlay* overlay) override;
  void GetStyle(CTqOverlay* overlay) override;

  int m_display = 0;
  double m_x;
  double m_y;
  int m_drawingOrder = -1;
};
