/*
 * Defines the section name and keywords under which the north arrow's type, display switch,
 * position and drawing order are kept in a parameter file.
 */
#include "TqChart/foundation/TqTrueNorthOverlayStyle.h"

#include "TqChart/foundation/TqLoadOrder.h"

const CString CTqTrueNorthOverlayStyle::ID_DEFINITION TQ_INIT_TEXT("North_Arrow_Definition");
const CString CTqTrueNorthOverlayStyle::ID_DISPLAY TQ_INIT_TEXT("Display");
const CString CTqTrueNorthOverlayStyle::ID_NORTHARROWTYPE TQ_INIT_TEXT("North_Arrow_Type");
const CString CTqTrueNorthOverlayStyle::ID_POSITION TQ_INIT_TEXT("Position");
const CString CTqTrueNorthOverlayStyle::ID_OVERLAY_DRAWING_ORDER TQ_INIT_TEXT("OverlayDrawingOrder");
