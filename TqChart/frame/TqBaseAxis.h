// CTqBaseAxis: one axis of a coordinate system. It holds a world range, the
// pixel segment it occupies and the scale between them, chooses its major and
// minor tics whenever it is told the pixel size of its labels, and keeps the
// texts that go with it (unit, label).
//
// Tic values are in display units: world values times GetLengthConvFactor()
// (cell factor x unit factor). A tic value t sits at the world value
// t / length factor. The logarithmic, manual and custom axes derive from this
// class; the order of the virtual operations is part of the interface.
#pragma once

#include "TqChart/foundation/TqChartDef.h"
#include "TqChart/foundation/datetime/TqDateTime.h"
#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

class CDC;

class CTqBaseAxis : public CTqChartDef {
 public:
  explicit CTqBaseAxis(float magnification = 1.0f);
  // The axis owns its custom tics: copies take their own array.
  CTqBaseAxis(const CTqBaseAxis& other);
  CTqBaseAxis& operator=(const CTqBaseAxis& other);

  virtual ~CTqBaseAxis();
  virtual void Create(EAxisType type, const CString& unit, double min, double max, int chars, int decimals,
                      EAxisLocation location, POINT start, POINT end, LOGFONTA* font, int charHeight,
                      int charWidth);
  virtual void Create(const CString& unit, double min, double max, int chars, int decimals,
                      EAxisLocation location, int vertical, POINT start, POINT end, LOGFONTA* font,
                      int charHeight, int charWidth);
  virtual void SetScale(double scale);
  virtual double GetScale() const;
  virtual void ChangeAxisSize(POINT start, POINT end);
  virtual void ChangeZoom(int charHeight, int charWidth);
  virtual void SetDrawGrid(int drawGrid);
  virtual int GetDrawGrid() const;
  virtual void ChangeMinMax(double min, double max, int chars, int decimals);
  virtual EAxisLocation GetLocation();
  virtual int Draw(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                   int minorTicLength, int drawUnits);
  virtual void DrawGridAxis(CDC* dc, RECT area);
  virtual int GetPosition(double value) const;
  virtual double GetDecimalPosition(double value) const;
  virtual double GetValue(double pixel) const;
  virtual double GetValue(int pixel) const;
  virtual double Convert(double value) const;
  virtual double InvConvert(double value) const;
  virtual void WorldCoordsToCell(double& value) const;
  virtual void CellToWorldCoords(double& value) const;
  virtual EAxisType GetAxisType() const;
  virtual void SetAxisType(EAxisType type);
  virtual void GetAxisInfo(double* min, double* max, int* ascending, EAxisLocation* location,
                           int* horizontal) const;
  virtual int GetUnitStrLen() const;
  virtual void SetUnitStr(const CString& unit);
  virtual CString GetUnitStr();
  virtual CString GetAxisLabel();
  virtual void SetAxisLabel(const CString& label);
  virtual double GetLengthConvFactor() const;
  virtual double GetCellConvFactor() const;
  virtual void SetUnitConvFactor(double factor);
  virtual void SetCellConvFactor(double factor);
  virtual void SetDateDrawing(int dateDrawing);
  virtual void SetStartTime(const CTqDateTime* start);
  virtual void SetFont(LOGFONTA* font, CDC* dc);
  virtual void SetMagnification(float magnification);
  // Device units of hiMetric hundredths of a millimetre times the magnification.
  virtual int HiMetric2DevPoints(CDC* dc, int hiMetric) const;
  virtual int LogicalInch2PhysicalInch(CDC* dc, int value) const;
  // Custom major tics: the axis copies `values`; they are used while at least
  // `limit` of them lie inside the range.
  virtual void SetPrimaryTics(double* values, int count, int limit);
  virtual double* GetPrimaryTics(int& count, int& limit) const;
  virtual void SetPrimaryTicLimit(int limit);
  // Decade tics 2, 5, 10 x 10^k over a positive range; the caller frees the
  // array with delete[]. Null (count 0) for a range that is not positive.
  virtual double* GetDefaultTics(int& count) const;
  virtual int IsInside(double value) const;
  virtual void GetDateFilterMM(CDC* dc, int& useShortNames, int& filter) const;
  virtual void GetDateFilterYY(CDC* dc, int& filter) const;
  virtual void GetDateFilterDecade(CDC* dc, int& filter) const;
  virtual void GetDateFilterCentury(CDC* dc, int& filter) const;

 protected:
  virtual void ChangeScale(int labelWidth, int labelHeight);
  virtual void ChangeTimeSecScale(int labelWidth);
  virtual void ChangeTimeMinScale(int labelWidth);
  virtual int NumberToPosH(double value) const;
  virtual int NumberToPosV(double value) const;
  virtual double NumberToDecimalPosH(double value) const;
  virtual double NumberToDecimalPosV(double value) const;
  virtual CString NumberToText(double value);
  virtual CString NumberToScientificText(double value);
  virtual CString DateToText(double seconds, int year, int* outYear);
  virtual CString TimeToText(double seconds, int wholeMinutes);
  virtual void DrawHorizontalAxis(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                                  int minorTicLength, int drawUnits);
  virtual void DrawTimeAxis(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                            int minorTicLength, int drawUnits);
  virtual void DrawMonthAxis(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                             int minorTicLength, int drawUnits);
  virtual void DrawYearAxis(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                            int minorTicLength, int drawUnits);
  virtual void DrawDecadeAxis(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                              int minorTicLength, int drawUnits);
  virtual void DrawCenturyAxis(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                               int minorTicLength, int drawUnits);
  virtual void DrawVerticalAxis(CDC* dc, int lineHeight, int charWidth, int charHeight, int majorTicLength,
                                int minorTicLength, int drawUnits);
  virtual int DrawHorizontalAxisCustomTics(CDC* dc, int lineHeight, int charWidth, int charHeight,
                                           int majorTicLength, int minorTicLength, int drawUnits);
  virtual int DrawVerticalAxisCustomTics(CDC* dc, int lineHeight, int charWidth, int charHeight,
                                         int majorTicLength, int minorTicLength, int drawUnits);
  virtual void DrawHorizontalAxisUnit(CDC* dc, int charWidth, int charHeight, int majorTicLength,
                                      int drawUnits);
  virtual void DrawVerticalAxisUnit(CDC* dc, int charWidth, int charHeight, int drawUnits);
  virtual void DrawHorGridAxis(CDC* dc, RECT area);
  virtual void DrawVerGridAxis(CDC* dc, RECT area);
  virtual int DrawHorGridAxisCustomTics(CDC* dc, RECT area);
  virtual int DrawVerGridAxisCustomTics(CDC* dc, RECT area);

 public:
  int AreCustomTicsUsed() const;
  int AreCustomTicsUsed(double min, double max) const;
  void GetLogFontCopy(LOGFONTA* font) const;
  CTqDateTime GetStartTime() { return m_startTime; }
  ETimeAxisType GetTimeAxisType();
  void SetScientificAxis(int scientific) { m_scientific = scientific; }
  int GetScientificAxis() const { return m_scientific; }

  // Read access for the coordinate system and tests.
  double GetMin() const { return m_min; }
  double GetMax() const { return m_max; }
  int IsVertical() const { return (m_flags & 1) ? 1 : 0; }
  int IsDescending() const { return (m_flags & 2) ? 1 : 0; }
  POINT GetStart() const { return m_start; }
  POINT GetEnd() const { return m_end; }
  double GetFirstTic() const { return m_firstTic; }
  double GetLastTic() const { return m_lastTic; }
  double GetTicStep() const { return m_ticStep; }
  int GetTicIntervals() const { return m_ticIntervals; }
  int GetMinorTicCount() const { return m_minorTicCount; }
  double GetMinorTicStep() const { return m_minorTicStep; }
  int GetMinorTicSpacing() const { return m_minorTicSpacing; }
  // Horizontal types: time, x, logarithmic x, custom x and manual x (mask 339).
  static bool IsHorizontalType(int type);
  // Vertical types: y, secondary y, logarithmic y, custom y and manual y (mask 684).
  static bool IsVerticalType(int type);

 protected:
  // Pixel positions from an offset d along the axis (pixels from the low end),
  // and the world offset of a pixel from the low end; the subclasses map
  // through their own conversion with these.
  int PosHFromOffset(double d) const;
  int PosVFromOffset(double d) const;
  double DecimalPosHFromOffset(double d) const;
  double DecimalPosVFromOffset(double d) const;
  double OffsetOfPixel(double pixel) const;
  // Value-axis drawing shared with the subclasses. skipCrowded leaves out a
  // label that would crowd the last written one (the tic stays); scientific
  // allows scientific labels on a vertical axis when m_scientific is set.
  void DrawHorizontalValueAxis(CDC* dc, int charWidth, int charHeight, int majorTicLength, int minorTicLength,
                               int drawUnits, bool skipCrowded);
  void DrawVerticalValueAxis(CDC* dc, int charWidth, int charHeight, int majorTicLength, int minorTicLength,
                             int drawUnits, bool skipCrowded, bool scientific);
  // Tic marks and minor tics common to both directions.
  double TicValue(int i) const;
  int TicPosition(double displayValue) const;
  void DrawTic(CDC* dc, int position, int length);
  void DrawMinorTicsAfter(CDC* dc, int i, int minorTicLength);
  void DrawMinorTicsBeyondEnds(CDC* dc, int minorTicLength);
  void DrawDecadeMinorTics(CDC* dc, double value, double limit, int minorTicLength);
  // One vertical line at the start of every calendar period inside the range.
  void DrawCalendarGrid(CDC* dc, RECT area);
  // Calendar axes: major tics at period starts, minor tics at the smaller
  // unit when it is wide enough, labels at period middles (every filter-th).
  void DrawCalendarAxis(CDC* dc, ETimeAxisType type, int charHeight, int majorTicLength, int minorTicLength,
                        int drawUnits);
  // Places the major tics of a time axis at multiples of `step` inside the
  // range and returns the number of intervals; when none fits, one interval
  // runs from end to end without minor tics and 0 is returned.
  int PlaceTimeTics(double step);
  // The unit and label row under a time axis.
  void DrawTimeAxisUnit(CDC* dc, int charHeight, int majorTicLength, int drawUnits);

  int m_scientific = 0;
  EAxisType m_axisType = E_AXIS_VALUE_AXIS_X;
  LOGFONTA* m_font = nullptr;  // the coordinate system's record, not owned
  float m_magnification;
  int m_drawGrid = 1;
  CString m_unit;  // with brackets: "[" + unit + "]"
  CString m_label;
  int m_labelChars = 0;
  int m_labelDecimals = 0;
  // Decimals that tell neighbouring major tics apart (the tic step's), chosen with
  // the tics: the label size comes from the range when it was set, and a length
  // factor set since (metres shown as kilometres) can make the step finer.
  int m_ticDecimals = 0;
  double m_min = 0.0;
  double m_max = 0.0;
  double m_firstTic = 0.0;  // display units
  double m_lastTic = 0.0;
  int m_ticExponent = 0;
  double m_ticStep = 0.0;
  double m_minorTicStep = 0.0;
  int m_ticIntervals = 0;
  int m_minorTicCount = 0;
  int m_flags = 0;  // bit 0: vertical; bit 1: descending
  EAxisLocation m_location = E_AXIS_LOCATION_STANDARD;
  POINT m_start{0, 0};
  POINT m_end{0, 0};
  double m_scaleX = 0.0;  // pixels per world unit
  double m_scaleY = 0.0;
  int m_dateDrawing = 0;
  int m_minorTicSpacing = 3;  // pixels
  CTqDateTime m_startTime{0.0};
  int m_reserved = 0;
  double m_unitConvFactor = 1.0;
  double m_cellConvFactor = 1.0;
  double* m_customTics = nullptr;  // owned
  int m_customTicCount = 0;
  int m_primaryTicLimit = 0;
};
