/*
 * Defines the key texts of the geographic grid overlay's stored style, built ahead of ordinary
 * static objects. They name the section itself, its switches and projection, and the two line
 * style sub-sections. The drawing order key has the same text as in the convergence style, so only
 * the enclosing section tells them apart.
 */
#include "TqChart/foundation/TqGeoGridOverlayStyle.h"

#include "TqChart/foundation/TqLoadOrder.h"

const CString CTqGeoGridOverlayStyle::ID_DEFINITION TQ_INIT_TEXT("Geographical_Grid_Definition");
const CString CTqGeoGridOverlayStyle::ID_DISPLAY_LON_LAT TQ_INIT_TEXT("Display_Lon_Lat");
const CString CTqGeoGridOverlayStyle::ID_DISPLAY_PROJ TQ_INIT_TEXT("Display_Proj");
const CString CTqGeoGridOverlayStyle::ID_MAP_PROJ TQ_INIT_TEXT("Map_Projection");
const CString CTqGeoGridOverlayStyle::ID_NORTH_POSITIVE TQ_INIT_TEXT("Northing_Always_Positive");
const CString CTqGeoGridOverlayStyle::ID_EAST_NORTH_KM TQ_INIT_TEXT("Easting_Northing_In_Kilometer");
const CString CTqGeoGridOverlayStyle::ID_EAST_NORTH_THOUSANDS TQ_INIT_TEXT("Easting_Northing_In_Thousands");
const CString CTqGeoGridOverlayStyle::ID_LON_LAT_STYLE TQ_INIT_TEXT("Lon_Lat_Style");
const CString CTqGeoGridOverlayStyle::ID_PROJ_STYLE TQ_INIT_TEXT("Proj_Style");
const CString CTqGeoGridOverlayStyle::ID_OVERLAY_DRAWING_ORDER TQ_INIT_TEXT("OverlayDrawingOrder");
