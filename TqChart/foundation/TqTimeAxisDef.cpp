#include "TqChart/foundation/TqTimeAxisDef.h"

#include "TqChart/foundation/TqLoadOrder.h"

const CString CTqTimeAxisDef::TIME_AXIS_DEF_TARGET TQ_INIT_TEXT("Velmora_Time_Axis_Definition");
const CString CTqTimeAxisDef::ID_CALENDAR_AXIS TQ_INIT_TEXT("Calendar_Axis");
const CString CTqTimeAxisDef::ID_ODT_MIN TQ_INIT_TEXT("Date_Time_Min");
const CString CTqTimeAxisDef::ID_ODT_MAX TQ_INIT_TEXT("Date_Time_Max");
const CString CTqTimeAxisDef::ID_REL_T_MIN TQ_INIT_TEXT("Relative_Time_Min");
const CString CTqTimeAxisDef::ID_REL_T_MAX TQ_INIT_TEXT("Relative_Time_Max");
const CString CTqTimeAxisDef::ID_Y_MIN TQ_INIT_TEXT("Y_Min");
const CString CTqTimeAxisDef::ID_Y_MAX TQ_INIT_TEXT("Y_Max");
const CString CTqTimeAxisDef::ID_Y_LOGARITHMIC TQ_INIT_TEXT("Y_Logarithmic");
const CString CTqTimeAxisDef::ID_Y_AXIS_TYPE TQ_INIT_TEXT("Y_Axis_Type");
const CString CTqTimeAxisDef::ID_Y_PRIMARY_INTERVAL TQ_INIT_TEXT("Y_Primary_Interval");
const CString CTqTimeAxisDef::ID_Y_NO_OF_SECONDARY_INTERVALS TQ_INIT_TEXT("Y_No_Of_Secondary_Intervals");
const CString CTqTimeAxisDef::ID_Y_REVERSE TQ_INIT_TEXT("Y_Reverse");
const CString CTqTimeAxisDef::ID_XAXIS_ANNOTATION TQ_INIT_TEXT("XAxis_Annotation");
const CString CTqTimeAxisDef::ID_YAXIS_ANNOTATION TQ_INIT_TEXT("YAxis_Annotation");
