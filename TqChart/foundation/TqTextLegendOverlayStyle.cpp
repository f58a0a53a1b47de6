/*
 * Defines the section name and keywords under which the text legend's style is kept in a parameter
 * file.
 */
#include "TqChart/foundation/TqTextLegendOverlayStyle.h"

#include "TqChart/foundation/TqLoadOrder.h"

const CString CTqTextLegendOverlayStyle::ID_DEFINITION TQ_INIT_TEXT("Text_Legend_Definition");
const CString CTqTextLegendOverlayStyle::ID_DISPLAY TQ_INIT_TEXT("Display");
const CString CTqTextLegendOverlayStyle::ID_OVERLAY_DRAWING_ORDER TQ_INIT_TEXT("OverlayDrawingOrder");
