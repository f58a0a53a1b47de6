// CTqTrueNorthOverlayStyle: the storable style of the north arrow: its needle
// type, display switch, position and drawing order. Declared here with its key
// constants; its operations live with the geographic overlays (TqChart/geo).
#pragma once

#include "TqChart/frame/TqOverlayStyle.h"
#include "platform/core/AfxString.h"

class CTqTrueNorthOverlay;

class CTqTrueNorthOverlayStyle : public CTqOverlayStyle {
 public:
  static const CString ID_DEFINITION;             // "North_Arrow_Definition"
  static const CString ID_DISPLAY;                // "Display"
  static const CString ID_NORTHARROWTYPE;         // "North_Arrow_Type"
  static const CString ID_POSITION;               // "Position"
  static const CString ID_OVERLAY_DRAWING_ORDER;  // "OverlayDrawingOrder"

  // The defaults, then what the overlay has when it is not null.
  explicit CTqTrueNorthOverlayStyle(CTqTrueNorthOverlay* overlay = nullptr);
  CTqTrueNorthOverlayStyle(const CTqTrueNorthOverlayStyle& other);
  CTqTrueNorthOverlayStyle& operator=(const CTqTrueNorthOverlayStyle& other);
  ~CTqTrueNorthOverlayStyle() override;

  int ReadFromPset(void* section) override;
  void WriteToPset(void* builder) override;
  void SetStyle(CTqOverlay* overlay) override;
  void GetStyle(CTqOverlay* overlay) override;

  int m_needleType = 0;
  int m_display = 0;
  double m_x;
  double m_y;
  int m_drawingOrder = -1;
};
