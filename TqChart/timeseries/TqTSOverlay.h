// CTqTSOverlay: the chart layer of one time series: times (the horizontal
// world coordinate, seconds) and values (the vertical one) of equal length,
// with a delete value that marks missing values. It draws the series as lines
// or filled areas in one of five ways chosen by the series type
// (DataValueType), and thinned symbols at the values.
//
// Series types: 0 connects values at points in time, 1 connects each value
// with the last valid one, 2 rises from zero within each step to the value at
// its end, 3 holds the value at the end of each step over the whole step, 4
// holds the value at the start of each step.
#pragma once

#include <vector>

#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/foundation/TqTSItemDef.h"
#include "TqChart/frame/TqOverlay.h"
#include "platform/core/WinTypes.h"
#include "suite/xfio/xfio.h"

class CTqTSOverlay : public CTqOverlay {
 public:
  CTqTSOverlay();
  explicit CTqTSOverlay(const CString& title);
  // Owns arrays and presentations that the chart reaches by pointer; no copies.
  CTqTSOverlay(const CTqTSOverlay&) = delete;
  CTqTSOverlay& operator=(const CTqTSOverlay&) = delete;
  ~CTqTSOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;

  // Sizes both arrays to n zeros (after FreeData).
  virtual void AllocateData(int n);
  // Empties both arrays and marks the data invalid; the count stays.
  virtual void FreeData();
  virtual void DrawLineData(CDC* dc);
  virtual void DrawPointData(CDC* dc);
  virtual int IsDirectionItem();

  double* GetTimePtr() { return m_times.data(); }
  double* GetDataPtr() { return m_values.data(); }
  int GetNoOfTimeSteps() const { return m_noOfTimeSteps; }
  double GetDeleteValue() const { return m_deleteValue; }
  void SetDeleteValue(double value) { m_deleteValue = value; }
  CTqPointPresentation* GetPointPresentation() { return &m_pointPresentation; }
  CTqSegmentPresentation* GetLinePresentation() { return &m_linePresentation; }
  // Millimetres between drawn symbols and before the first one.
  void GetMarkerDensity(double& spacing, double& offset) const;
  void SetMarkerDensity(double spacing, double offset);
  void SetTimeAxisInfo(const CString& dateText, const CString& timeText, const CString& timeUnitKey,
                       LONG timeUnit);
  void SetTimeAxisInfo(const CString& timeUnitKey, LONG timeUnit);
  // Fills each output that is not null.
  void GetTimeAxisInfo(CString* dateText, CString* timeText, CString* timeUnitKey, LONG* timeUnit) const;
  // Item type and key of the definition; the unit is the item type's user
  // unit under conversion type 1, else the definition's unit.
  void SetItemInfo(const CTqTSItemDef& item);
  void SetItemInfo(LONG itemType, const CString& itemTypeKey);
  void GetItemInfo(LONG* itemType, CString* itemTypeKey, LONG* unit, CString* unitKey) const;
  DataValueType GetTimeSeriesType() const { return m_seriesType; }
  void SetTimeSeriesType(DataValueType type) { m_seriesType = type; }

 protected:
  // One segment i .. i + 1 of the filled areas, in world points.
  void _DrawFilledData(CDC* dc);
  void _DrawLines(CDC* dc);
  bool _Valid(int i) const { return m_values[static_cast<size_t>(i)] != m_deleteValue; }
  // Steps that both arrays hold: the count, never more than the arrays.
  int _DrawableSteps() const;

  std::vector<double> m_times;
  std::vector<double> m_values;
  int m_noOfTimeSteps = 0;
  double m_deleteValue = -1e-255;
  CString m_startDateText;
  CString m_startTimeText;
  CString m_timeUnitKey;
  LONG m_timeUnit = 0;
  LONG m_itemType = 999;
  CString m_itemTypeKey;
  LONG m_unit = 0;
  CString m_unitKey;
  double m_markerSpacing = 1.0;  // millimetres
  double m_markerOffset = 0.0;   // millimetres
  CTqPointPresentation m_pointPresentation;
  CTqSegmentPresentation m_linePresentation;
  DataValueType m_seriesType = 0;
};
