#include "TqChart/foundation/TqShapePointPresentation.h"

#include "TqChart/foundation/TqLoadOrder.h"

const CString CTqShapePointPresentation::ID_SHAPE_POINT_OBJECT TQ_INIT_TEXT("Velmora_Shape_Point_Object");
const CString CTqShapePointPresentation::ID_POINT_DRAW_TEXT TQ_INIT_TEXT("Draw_Text");
const CString CTqShapePointPresentation::ID_POINT_TXCOLOR TQ_INIT_TEXT("Text_Color");
const CString CTqShapePointPresentation::ID_POINT_TXCOLOR_STYLE TQ_INIT_TEXT("Text_Color_Style");
const CString CTqShapePointPresentation::ID_POINT_TXBKMODE TQ_INIT_TEXT("Text_Bk_Mode");
