#include "TqChart/foundation/TqView.h"

#include "TqChart/foundation/TqLoadOrder.h"

const CString CTqView::ID_VIEW TQ_INIT_TEXT("TQ_View_Definition");
const CString CTqView::ID_X0 TQ_INIT_TEXT("x0");
const CString CTqView::ID_Y0 TQ_INIT_TEXT("y0");
const CString CTqView::ID_X1 TQ_INIT_TEXT("x1");
const CString CTqView::ID_Y1 TQ_INIT_TEXT("y1");
