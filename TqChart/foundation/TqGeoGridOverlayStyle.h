// CTqGeoGridOverlayStyle: the storable style of the geographic grid overlay. Declared here with its
// key constants; the geographic overlays complete it.
#pragma once

#include "platform/core/AfxString.h"

class CTqGeoGridOverlayStyle {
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
};
