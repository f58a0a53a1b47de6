// CTqTimeAxisDef: the axes of a time-series chart as a plain value: the
// horizontal range as two calendar dates or two relative times, the vertical
// range, axis type, tic intervals and direction, and two annotation texts.
// It is stored as a parameter-file section named by its title.
//
// "Unset" markers: a minimum date later than the maximum date, relative times
// 1e20 / -1e20 and a y range 1e20 / -1e20; Init writes them and IsValid tells
// whether a vertical range has been set since.
#pragma once

#include "TqChart/foundation/TqChartDef.h"
#include "TqChart/foundation/datetime/TqDateTime.h"
#include "platform/core/AfxString.h"

class CTqTimeAxisDef : public CTqChartDef {
 public:
  CTqTimeAxisDef();
  explicit CTqTimeAxisDef(const CString& title);
  CTqTimeAxisDef(const CTqTimeAxisDef& other);
  CTqTimeAxisDef& operator=(const CTqTimeAxisDef& other);
  virtual ~CTqTimeAxisDef();

  // Returns the ranges to their unset markers; the other fields stay.
  void Init();

  CString GetTitle() const { return m_title; }
  void SetTitle(const CString& title) { m_title = title; }
  int IsCalendarAxis() const { return m_calendarAxis; }
  CTqDateTime GetDateTimeMin() const { return m_dateTimeMin; }
  CTqDateTime GetDateTimeMax() const { return m_dateTimeMax; }
  double GetRelTimeMin() const { return m_relTimeMin; }
  double GetRelTimeMax() const { return m_relTimeMax; }
  // The ends of the vertical range in drawing order: exchanged while reversed.
  double GetYMin() const { return m_yReverse ? m_yMax : m_yMin; }
  double GetYMax() const { return m_yReverse ? m_yMin : m_yMax; }
  EYAxisType GetYAxisType() const { return m_yAxisType; }
  double GetPrimaryInterval() const { return m_primaryInterval; }
  int GetNoOfSecondaryIntervals() const { return m_noOfSecondaryIntervals; }
  int IsYReverse() const { return m_yReverse; }
  CString GetXaxisAnnotation() const { return m_xAxisAnnotation; }
  CString GetYaxisAnnotation() const { return m_yAxisAnnotation; }

  // 1 once the stored y range differs from its unset markers (exact test).
  int IsValid() const;
  // A logarithmic axis gets a positive minimum (0.001) and a maximum above it
  // (100 times the minimum); other axis types and NaN ranges stay as they are.
  void Validate();

  // handle: a parameter file or an enclosing section (reading), a builder (writing).
  void ReadAxisDefFromPset(void* handle);
  void WriteAxisDefToPset(void* handle);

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

  // Written directly by the time-series overlay list, which fills a
  // definition with the extent of its data.
  CString m_title;
  int m_calendarAxis = 0;
  CTqDateTime m_dateTimeMin;
  CTqDateTime m_dateTimeMax;
  double m_relTimeMin = 1e20;  // seconds when the overlay list fills it
  double m_relTimeMax = -1e20;
  double m_yMin = 1e20;  // stored as set; GetYMin / GetYMax apply the reversal
  double m_yMax = -1e20;
  EYAxisType m_yAxisType = E_YAXIS_VALUE_AXIS_Y;
  double m_primaryInterval = 10.0;
  int m_noOfSecondaryIntervals = 10;
  int m_yReverse = 0;
  CString m_xAxisAnnotation;
  CString m_yAxisAnnotation;

 protected:
  void _copy(const CTqTimeAxisDef& other);
};
