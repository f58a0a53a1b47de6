/*
 * Defines the four key texts of the convergence overlay's stored style, built at the priority that
 * puts them ahead of ordinary static objects.
 */
#include "TqChart/foundation/TqConvergenceOverlayStyle.h"

#include "TqChart/foundation/TqLoadOrder.h"

const CString CTqConvergenceOverlayStyle::ID_DEFINITION TQ_INIT_TEXT("Convergence_Definition");
const CString CTqConvergenceOverlayStyle::ID_DISPLAY TQ_INIT_TEXT("Display");
const CString CTqConvergenceOverlayStyle::ID_POSITION TQ_INIT_TEXT("Position");
const CString CTqConvergenceOverlayStyle::ID_OVERLAY_DRAWING_ORDER TQ_INIT_TEXT("OverlayDrawingOrder");
