#include "TqChart/foundation/TqShapePolygonPresentation.h"

#include "TqChart/foundation/TqLoadOrder.h"

const CString CTqShapePolygonPresentation::ID_SHAPE_POLYGON_OBJECT TQ_INIT_TEXT(
    "Velmora_Shape_Polygon_Object");
const CString CTqShapePolygonPresentation::ID_POLYGON_DRAW_TEXT TQ_INIT_TEXT("Draw_Text");
const CString CTqShapePolygonPresentation::ID_POLYGON_TXCOLOR TQ_INIT_TEXT("Text_Color");
const CString CTqShapePolygonPresentation::ID_POLYGON_TXCOLOR_STYLE TQ_INIT_TEXT("Text_Color_Style");
const CString CTqShapePolygonPresentation::ID_POLYGON_TXBKMODE TQ_INIT_TEXT("Text_Bk_Mode");
