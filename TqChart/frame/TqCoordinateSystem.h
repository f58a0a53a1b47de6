// CTqCoordinateSystem: a pixel rectangle of a chart with the horizontal and
// the vertical axis that it owns. It lays the axes out inside the rectangle
// (room for labels, units, title and the bands of attached overlays), keeps
// the aspect between the two scales free or fixed, and does every world-pixel
// conversion of the chart. The order of the virtual operations is part of the
// interface.
//
// Units: rectangles, borders, character cells and tic lengths are device
// pixels; band sizes are tenths of a millimetre.
#pragma once

#include "TqBaseAxis.h"
#include "TqChart/foundation/TqChartDef.h"
#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/foundation/datetime/TqDateTime.h"
#include "platform/core/AfxGeometry.h"
#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

class CDC;
class CFont;
class CTqChart;
class CWnd;

class CTqCoordinateSystem : public CTqChartDef {
 public:
  enum EAspectType : int { E_FREE_ASPECT = 0, E_FIXED_ASPECT = 1 };

  explicit CTqCoordinateSystem(float magnification = 1.0f);
  // Owns its axes; CopyFrom copies the settings without them.
  CTqCoordinateSystem(const CTqCoordinateSystem&) = delete;
  CTqCoordinateSystem& operator=(const CTqCoordinateSystem&) = delete;

  virtual ~CTqCoordinateSystem();
  virtual int Create(CWnd* wnd, EAspectType aspectType, double aspectRatio);
  // 0 when the system already has an axis of that orientation (or both).
  virtual int AddAxis(EAxisType type, double min, double max, EAxisLocation location, const CString& unit,
                      int scientific);
  virtual int ReplaceAxis(EAxisType type);
  virtual void OnSize(RECT* rect);
  virtual void OnSizeCore(RECT* rect);
  virtual void AutoSize();
  virtual void SetMinMax2(double xMin, double xMax, double yMin, double yMax);
  virtual int SetMinMax(int typeMask, double min, double max);
  virtual void SetRect(RECT rect);
  // size.right and size.bottom: the wanted plotting width and height.
  virtual void SetRectCore(RECT size);
  virtual double GetValue(int type, int pixel) const;
  virtual void SetDrawUnits(int drawUnits);
  virtual int GetDrawUnits() const;
  virtual int GetUnitStrLen(int type) const;
  virtual void SetUnitStr(int type, const CString& unit);
  virtual CString GetUnitStr(int type);
  virtual void SetAxisLabel(int type, const CString& label);
  virtual CString GetAxisLabel(int type);
  virtual void SetAxisUnitConvFactor(int type, double factor);
  virtual void SetAxisCellConvFactor(int type, double factor);
  virtual double GetAxisLengthConvFactor(int type) const;
  virtual double GetAxisCellConvFactor(int type) const;
  virtual void SetQtyLengthUnit(int unit);
  virtual int GetQtyLengthUnit() const;
  virtual void SetStartTime(const CTqDateTime* start);
  virtual void GetStartTime(CTqDateTime& start) const;
  virtual void SetTitle(const char* title);
  virtual void SetTitle(const CString& title);
  virtual CString GetTitle();
  virtual void SetDateDrawing(int dateDrawing);
  virtual void SetDrawTitle(int drawTitle);
  virtual int GetDrawTitle() const;
  virtual void SetDrawGrid(int drawGrid);
  virtual int GetDrawGrid() const;
  virtual void GetWorldCoords(double px, double py, double* x, double* y) const;
  virtual void GetWorldCoords(int px, int py, double* x, double* y) const;
  virtual void GetPixels(double x, double y, double* px, double* py) const;
  virtual void GetPixels(double x, double y, long* px, long* py) const;
  virtual void GetPixels(double x, double y, int* px, int* py) const;
  virtual void WorldCoordsToCell(double& x, double& y) const;
  virtual void CellToWorldCoords(double& x, double& y) const;
  virtual int GetPosition(int type, double value) const;
  virtual void ConvertXY(double x, double y, double* cx, double* cy) const;
  virtual void InvConvertXY(double x, double y, double* cx, double* cy) const;
  virtual void GetAxisInfo(int type, double* min, double* max, int* ascending, EAxisLocation* location,
                           int* horizontal) const;
  virtual int GetView(CTqRectangle* view) const;
  virtual int GetSignedView(CTqRectangle* view) const;
  virtual CFont* SetFont(LOGFONTA* font, CDC* dc);
  virtual void SetMagnification(float magnification);
  virtual float GetMagnification() const;
  virtual void Draw(CDC* dc);
  virtual void DrawAxis(CDC* dc);
  virtual void DrawBorder(CDC* dc);
  virtual void DrawTitle(CDC* dc);
  virtual void DrawGridAxis(CDC* dc);
  virtual void GetArea(CTqRectangle& area) const;
  virtual void GetArea(RECT* area) const;
  virtual void GetAllRect(RECT* rect) const;
  virtual void SetBorderArea(int left, int top, int right, int bottom);
  virtual void GetBorderArea(int* bottom, int* top, int* left, int* right) const;
  virtual void EnableBorder(int enable);
  virtual CTqBaseAxis* GetAxis(int type) const;
  virtual CTqBaseAxis* GetAxisEquivalent(int typeMask) const;
  virtual int HiMetric2DevPoints(CDC* dc, int hiMetric) const;
  virtual int LogicalInch2PhysicalInch(CDC* dc, int value) const;
  virtual void CalculateDeviceScaleFactor(CDC* dc);
  virtual CRect GetPrimaryRectangle();
  virtual void SetAttachedRectangle(const CSize& size, ERectanglePosition side);
  virtual CSize GetAttachedRectangle(ERectanglePosition side);
  virtual CPoint GetCoordinateOffset(ERectanglePosition side);
  virtual CSize GetSize();
  virtual CRect GetPrintableArea();
  virtual CRect GetNewRectangle(const CSize& plotSize);

 protected:
  virtual void GetNumber(double min, double max, int* chars, int* decimals, EAxisType type) const;
  virtual void GetNumberCustomTics(double min, double max, int* chars, int* decimals, EAxisType type) const;
  virtual void SetSpace();
  virtual void GetCommonAxisBorder(int* bottom, int* top, int* left, int* right) const;
  virtual int GetAxisBorder(int type, int location, RECT rect, POINT* start, POINT* end, double aspect) const;

 public:
  void SetParent(CTqChart* parent) { m_parent = parent; }
  CTqChart* GetParent() const { return m_parent; }
  // Copies the settings of `other`: no axes and no parent; the border switch
  // and the scientific flag stay this system's own.
  void CopyFrom(const CTqCoordinateSystem* other);
  double GetAspectRatio() const { return m_aspectRatio; }
  EAspectType GetAspectType() const { return m_aspectType; }
  // Ignored while the aspect is locked; no new layout.
  void SetAspectRatio(EAspectType type, double ratio);
  void LockAspectRatio(int lock) { m_aspectLocked = lock; }
  void SetDrawAxis(int horizontal, int vertical);
  void GetDrawAxis(int* horizontal, int* vertical) const;
  void GetLogFontCopy(LOGFONTA* font) const;

  CTqBaseAxis* GetHorizontalAxis() const { return m_horizontalAxis; }
  CTqBaseAxis* GetVerticalAxis() const { return m_verticalAxis; }
  int GetDrawHorizontalAxis() const { return m_drawHorizontalAxis; }
  int GetDrawVerticalAxis() const { return m_drawVerticalAxis; }
  int GetScientificLogY() const { return m_scientificLogY; }
  float GetPixelsPerMmX() const { return m_pixelsPerMmX; }
  float GetPixelsPerMmY() const { return m_pixelsPerMmY; }
  int GetCharWidth() const { return m_charWidth; }
  int GetCharHeight() const { return m_charHeight; }
  int GetMajorTicLength() const { return m_majorTicLength; }
  int GetMinorTicLength() const { return m_minorTicLength; }

 protected:
  // A band of `side` in pixels (x factor for left and right, y for above and
  // below), with the margin that keeps it off the chart's edge when it is not empty.
  int _BandPixels(int side) const;
  int _BandMargin(int side) const;
  static constexpr float kBandMarginMm = 2.0f;
  // The axis object of the class of `type`.
  CTqBaseAxis* _NewAxis(EAxisType type) const;
  // Inner rectangle less bands, and the plotting width and height in it for
  // the present aspect (fixed: cut to the ranges' ratio).
  void _PlotLayout(int* l, int* t, int* r, int* b, int* borderBottom, int* borderTop, int* borderLeft,
                   int* borderRight, int* w, int* h) const;
  // The width-to-height ratio a fixed-aspect plotting area must have.
  double _FixedAspectWidthToHeight() const;
  void _ApplyFixedScales();
  void _FreeAspectRatioFromAxes();
  void _LabelSize(CTqBaseAxis* axis, int drawn, double min, double max, int* chars, int* decimals) const;
  // The axes that are switched on, with a 0.1 mm black pen.
  void _DrawAxisLines(CDC* dc);

  CTqChart* m_parent = nullptr;
  CTqBaseAxis* m_horizontalAxis = nullptr;  // owned
  CTqBaseAxis* m_verticalAxis = nullptr;    // owned
  int m_drawHorizontalAxis = 1;
  int m_drawVerticalAxis = 1;
  int m_scientificLogY = 0;
  float m_magnification;
  LOGFONTA* m_font = nullptr;  // the caller's record, not copied
  RECT m_rect{0, 0, 0, 0};
  CSize m_attachedSize[4];  // tenths of a millimetre, by ERectanglePosition
  int m_horizontalLabelChars = 1;
  int m_leftLabelChars = 1;
  int m_rightLabelChars = 1;
  int m_borderBottom = 0;
  int m_borderTop = 0;
  int m_borderLeft = 0;
  int m_borderRight = 0;
  int m_lineHeight = 8;
  int m_charWidth = 6;
  int m_charHeight = 8;
  int m_majorTicLength = 4;
  int m_minorTicLength = 2;
  CString m_title;
  int m_verticalAxisLeft = 1;
  int m_reserved = 0;
  int m_drawUnits = 0;
  int m_dateDrawing = 0;
  int m_drawTitle = 1;
  int m_drawGrid = 1;
  int m_verticalUnitEmpty = 0;
  int m_horizontalUnitEmpty = 0;
  int m_borderEnabled = 1;
  EAspectType m_aspectType = E_FREE_ASPECT;
  double m_aspectRatio = 0.0;
  int m_aspectLocked = 0;
  float m_pixelsPerMmX = 1.0f;
  float m_pixelsPerMmY = 1.0f;
  int m_qtyLengthUnit = 0;
};
