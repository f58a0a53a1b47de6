/*
 * Defines the single leading text that all shape points share.
 */
#include "TqChart/foundation/TqShapePointGUI.h"

#include "TqChart/foundation/TqLoadOrder.h"

CString CTqShapePointGUI::_pointLeadingSpace TQ_INIT_TEXT;
