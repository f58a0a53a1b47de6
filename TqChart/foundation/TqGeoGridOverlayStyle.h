// CTqGeoGridOverlayStyle: the storable style of the geographic grid overlay:
// which grids are shown, the display projection, the label switches, the two
// line presentations and the drawing order. Declared here with its key
// constants; its operations live with the geographic overlays (TqChart/geo).
#pragma once

#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqOverlayStyle.h"
#include "platform/core/AfxString.h"

class CTqGeoGridOverlay;

class CTqGeoGridOverlayStyle : public CTqOverlayStyle {
 public:
  static const CString ID_DEFINITION;       // "Geographical_Grid_Definition"
  static const CString ID_DISPLAY_LON_LAT;  // "Display_Lon_Lat"
  static const CString ID_DISPLAY_PROJ;     // "Display_Proj"
  static const CString ID_MAP_PROJ;         // "Map_Projection"
  static const CString ID_NORTH_POSITIVE;   // "Northing_Always_Positive"
  // read only: accepted from older files, never written
  static const CString ID_EAST_NORTH_KM;         // "Easting_Northing_In_Kilometer"
  static const CString ID_EAST_NORTH_THOUSANDS;  // "Easting_Northing_In_Thousands"
  // sub-section
  static const CString ID_LON_LAT_STYLE;  // "Lon_Lat_Style"
  // sub-section
  static const CString ID_PROJ_STYLE;             // "Proj_Style"
  static const CString ID_OVERLAY_DRAWING_ORDER;  // "OverlayDrawingOrder"

  // The defaults, then everything the overlay has when it is not null.
  explicit CTqGeoGridOverlayStyle(CTqGeoGridOverlay* overlay = nullptr);
  CTqGeoGridOverlayStyle(const CTqGeoGridOverlayStyle& other);
  CTqGeoGridOverlayStyle& operator=(const CTqGeoGridOverlayStyle& other);  // presentations by SafeCopyFrom
  ~CTqGeoGridOverlayStyle() override;

  int ReadFromPset(void* section) override;
  void WriteToPset(void* builder) override;
  void SetStyle(CTqOverlay* overlay) override;
  void GetStyle(CTqOverlay* overlay) override;

  int m_displayLonLat = 0;
  int m_displayProj = 0;
  CString m_mapProjection;
  int m_northingPositive = 0;
  int m_thousands = 1;
  CTqSegmentPresentation m_lonLatPresentation;
  CTqSegmentPresentation m_projPresentation;
  int m_drawingOrder = -1;
};
