// CTqTSItemDef: one time series of a chart: which data file and item, which
// value of the item's element array, its quantity type and unit, how values
// are converted, its range, how it is drawn and on which vertical axis, with
// an embedded time-axis definition. The fields are public: the overlay list,
// the overlays and the legends read and write them directly. It is stored as
// the parameter-file section "Velmora_Item_Definition".
#pragma once

#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/foundation/TqTimeAxisDef.h"
#include "platform/core/AfxString.h"

class CTqTSItemDef {
 public:
  CTqTSItemDef();
  CTqTSItemDef(const CTqTSItemDef& other);
  CTqTSItemDef& operator=(const CTqTSItemDef& other);
  virtual ~CTqTSItemDef();

  // Position of the value in the item's element array:
  // J + (J extreme + 1) x (K + (K extreme + 1) x L).
  int GetJKLindex() const;
  // 1 for the two angle units (2400 radians, 2401 degrees).
  int IsDirectionItem() const;

  // handle: a parameter file or an enclosing section (reading), a builder (writing).
  void ReadItemDefFromPset(void* handle);
  void WriteItemDefToPset(void* handle);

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

  CString m_itemName;  // shown in legends
  CString m_fileName;
  int m_itemNo = 1;  // from 1
  int m_itemType = 999;
  CString m_itemTypeKey;
  int m_unit = 0;
  CString m_unitKey;
  // 0 values as stored, 1 converted to the item type's user unit, 2 to m_unit
  int m_unitConvType = 1;
  double m_min = 0.0;
  double m_max = 0.0;
  int m_dataType = 1;  // 1 float, 2 double
  int m_secondaryYAxis = 0;
  int m_timeSeriesType = 0;  // DataValueType
  int m_timeSeriesTypeAuto = 1;
  int m_j = 0, m_k = 0, m_l = 0;
  int m_jExtreme = 0, m_kExtreme = 0, m_lExtreme = 0;
  double m_horizontalSpacing = 1.0;  // millimetres between drawn markers
  double m_phaseShift = 0.0;         // millimetres before the first marker
  CTqTimeAxisDef m_timeAxis;
  CTqPointPresentation m_pointPresentation;
  CTqSegmentPresentation m_linePresentation;

 protected:
  void _copy(const CTqTSItemDef& other);
};
