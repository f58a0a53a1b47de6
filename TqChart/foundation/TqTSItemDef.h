// CTqTSItemDef: the item definition of the time-series charts. Declared here with its key
// constants; the time-series charts complete it.
#pragma once

#include "platform/core/AfxString.h"

class CTqTSItemDef {
 public:
  static const CString TS_ITEM_DEF_TARGET;  // "Velmora_Item_Definition"
  static const CString ID_ITEM_NAME;        // "Item_Name"
  // read only: accepted from older files, never written
  static const CString ID_FILE_NAME;              // "File_Name"
  static const CString ID_FILE_NAME_NEW;          // "File_Name_New"
  static const CString ID_FILE_ITEM_NO;           // "Item_No"
  static const CString ID_QTY_ITEM_TYPE;          // "Qty_Item_Type"
  static const CString ID_QTY_UNIT;               // "Qty_Unit"
  static const CString ID_UNIT_CONV_TYPE;         // "Unit_Conv_Type"
  static const CString ID_MIN;                    // "Min"
  static const CString ID_MAX;                    // "Max"
  static const CString ID_DATA_TYPE;              // "Data_Type"
  static const CString ID_SECONDARY_Y_AXIS;       // "Secondary_Y_Axis"
  static const CString ID_TIME_SERIES_TYPE;       // "Time_Series_Type"
  static const CString ID_TIME_SERIES_TYPE_AUTO;  // "Time_Series_Type_Auto"
  static const CString ID_JKL_INDEX;              // "JKL_Index"
  static const CString ID_JKL_EXTREMES;           // "JKL_Extremes"
  static const CString ID_HORIZONTAL_SPACE;       // "Horizontal_Spacing"
  static const CString ID_PHASE_SHIFT;            // "Phase_Shift"
};
