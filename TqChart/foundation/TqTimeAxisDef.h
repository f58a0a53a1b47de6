// CTqTimeAxisDef: the time-axis definition of the time-series charts. Declared here with its
// key constants; the time-series charts complete it.
#pragma once

#include "TqChart/foundation/TqChartDef.h"
#include "platform/core/AfxString.h"

class CTqTimeAxisDef : public CTqChartDef {
 public:
  // the constructor's default section name
  static const CString TIME_AXIS_DEF_TARGET;  // "Velmora_Time_Axis_Definition"
  static const CString ID_CALENDAR_AXIS;      // "Calendar_Axis"
  static const CString ID_ODT_MIN;            // "Date_Time_Min"
  static const CString ID_ODT_MAX;            // "Date_Time_Max"
  static const CString ID_REL_T_MIN;          // "Relative_Time_Min"
  static const CString ID_REL_T_MAX;          // "Relative_Time_Max"
  static const CString ID_Y_MIN;              // "Y_Min"
  static const CString ID_Y_MAX;              // "Y_Max"
  // read only: accepted from older files, never written
  static const CString ID_Y_LOGARITHMIC;                // "Y_Logarithmic"
  static const CString ID_Y_AXIS_TYPE;                  // "Y_Axis_Type"
  static const CString ID_Y_PRIMARY_INTERVAL;           // "Y_Primary_Interval"
  static const CString ID_Y_NO_OF_SECONDARY_INTERVALS;  // "Y_No_Of_Secondary_Intervals"
  static const CString ID_Y_REVERSE;                    // "Y_Reverse"
  static const CString ID_XAXIS_ANNOTATION;             // "XAxis_Annotation"
  static const CString ID_YAXIS_ANNOTATION;             // "YAxis_Annotation"
};
