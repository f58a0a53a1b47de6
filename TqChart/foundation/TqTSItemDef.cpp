#include "TqChart/foundation/TqTSItemDef.h"

#include "TqChart/foundation/TqLoadOrder.h"

const CString CTqTSItemDef::TS_ITEM_DEF_TARGET TQ_INIT_TEXT("Velmora_Item_Definition");
const CString CTqTSItemDef::ID_ITEM_NAME TQ_INIT_TEXT("Item_Name");
const CString CTqTSItemDef::ID_FILE_NAME TQ_INIT_TEXT("File_Name");
const CString CTqTSItemDef::ID_FILE_NAME_NEW TQ_INIT_TEXT("File_Name_New");
const CString CTqTSItemDef::ID_FILE_ITEM_NO TQ_INIT_TEXT("Item_No");
const CString CTqTSItemDef::ID_QTY_ITEM_TYPE TQ_INIT_TEXT("Qty_Item_Type");
const CString CTqTSItemDef::ID_QTY_UNIT TQ_INIT_TEXT("Qty_Unit");
const CString CTqTSItemDef::ID_UNIT_CONV_TYPE TQ_INIT_TEXT("Unit_Conv_Type");
const CString CTqTSItemDef::ID_MIN TQ_INIT_TEXT("Min");
const CString CTqTSItemDef::ID_MAX TQ_INIT_TEXT("Max");
const CString CTqTSItemDef::ID_DATA_TYPE TQ_INIT_TEXT("Data_Type");
const CString CTqTSItemDef::ID_SECONDARY_Y_AXIS TQ_INIT_TEXT("Secondary_Y_Axis");
const CString CTqTSItemDef::ID_TIME_SERIES_TYPE TQ_INIT_TEXT("Time_Series_Type");
const CString CTqTSItemDef::ID_TIME_SERIES_TYPE_AUTO TQ_INIT_TEXT("Time_Series_Type_Auto");
const CString CTqTSItemDef::ID_JKL_INDEX TQ_INIT_TEXT("JKL_Index");
const CString CTqTSItemDef::ID_JKL_EXTREMES TQ_INIT_TEXT("JKL_Extremes");
const CString CTqTSItemDef::ID_HORIZONTAL_SPACE TQ_INIT_TEXT("Horizontal_Spacing");
const CString CTqTSItemDef::ID_PHASE_SHIFT TQ_INIT_TEXT("Phase_Shift");
