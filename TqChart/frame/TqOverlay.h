// CTqOverlay: the abstract base of every layer a chart draws.
//
// An overlay holds a back pointer to the chart that lists it; almost all of
// its virtual operations hand the call to that chart, so a derived overlay
// draws with the chart's primitives and maps through its coordinates as if
// they were its own. Without a chart they do nothing and return 0, null or the
// neutral value noted. An overlay owns nothing but its strings; the chart sets
// and clears the parent, and a host removes an overlay before deleting it.
#pragma once

#include <cstdint>

#include "TqChart.h"
#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/foundation/TqTextPresentation.h"

class CPen;
class CTqIsolineLabel;

class CTqOverlay : public CTqChartDef {
 public:
  using SFontSize = CTqChart::SFontSize;
  struct SPointStyle {
    CBrush* oldBrush;
    CBrush* brush;
    CPen* oldPen;
    CPen* pen;
  };
  struct SLineStyle {
    CBrush* oldBrush;
    CBrush* brush;
    CPen* oldPen;
    CPen* pen;
    int oldBkMode;
  };
  class CPartialView {
   public:
    // Which part of the view is kept: 0 left, 1 right, 2 upper, 3 lower.
    enum EType : int { E_LEFT = 0, E_RIGHT = 1, E_UPPER = 2, E_LOWER = 3 };
    EType type = E_LEFT;
    CTqRectangle shown;         // world
    CTqRectangle previousView;  // the chart's view before
  };

  CTqOverlay();
  explicit CTqOverlay(const CString& title);
  CTqOverlay(const CTqOverlay& other) = default;
  CTqOverlay& operator=(const CTqOverlay& other) = default;
  virtual ~CTqOverlay();

  virtual void Draw(CDC* dc) = 0;
  // Second pass, over every overlay; nothing in the base.
  virtual void DrawWaterMark(CDC* dc);
  virtual void SetParent(CTqChart* parent);
  virtual CTqChart* GetParent() const;
  virtual int SetDisplay(int display);
  virtual int GetDisplay() const;

#define TQ_DECLARE_PRIMITIVE(result, name, params, args, none) virtual result name params;
  TQ_CHART_PRIMITIVES_LINES(TQ_DECLARE_PRIMITIVE)
  // A flag in a colour (point type 7 presentation, black outline).
  virtual int DrawFlag(CDC* dc, int x, int y, DWORD colour, float sizeMm, CTqFlagPresentation::EFlagType type,
                       int clip);
  virtual int DrawFlag(CDC* dc, double x, double y, DWORD colour, float sizeMm,
                       CTqFlagPresentation::EFlagType type, int clip);
  // A flag of the presentation's size and type; always clipped.
  virtual int DrawFlag(CDC* dc, int x, int y, const CTqFlagPresentation* flag, int clip);
  virtual int DrawFlag(CDC* dc, double x, double y, const CTqFlagPresentation* flag, int clip);
  TQ_CHART_PRIMITIVES_SYMBOLS(TQ_DECLARE_PRIMITIVE)
  TQ_CHART_PRIMITIVES_METAFILE_BOXES(TQ_DECLARE_PRIMITIVE)
#undef TQ_DECLARE_PRIMITIVE
  virtual void EnableVerticalTextCentering(int enable);
  virtual int CalculateFontHeight(CDC* dc);
  virtual CTqRectangle GetTextBoundingRect(CDC* dc, double x, double y, const CString& text);
  // A third of the world height of the text "3" in the chart font.
  virtual double GetTextVerticalCenterOffset(CDC* dc);
  virtual CTqRectangle GetPointBoundingRect(EPointType type);
  virtual CTqChart::ETextListVAlignType SetTextListVAlignType(CTqChart::ETextListVAlignType type);
  virtual CTqChart::ETextListVAlignType GetTextListVAlignType();
  virtual void SetDataArea(double x0, double y0, double x1, double y1, double margin);
  virtual void SetDataArea(double x0, double y0, double x1, double y1, int updateView);
  virtual void SetDataArea(const CTqRectangle* area, int updateView);
  virtual void UpdateDataArea(double x0, double y0, double x1, double y1);
  virtual void UpdateDataArea(const CTqRectangle* area);
  virtual void GetDataArea(CTqRectangle* area);
  // The chart's SetView with the history flag 1.
  virtual void SetView(double x0, double y0, double x1, double y1);
  virtual void SetView(const CTqRectangle* view);
  virtual void GetView(CTqRectangle* view);
  virtual void GetPreviousView(CTqRectangle* view);
  virtual void GetNextView(CTqRectangle* view);
  virtual void SetTitle(const char* title);
  virtual void SetTitle(const CString& title);
  virtual CString GetTitle();
  virtual void SetOverlayTitle(const CString& title);
  virtual CString GetOverlayTitle();
  virtual CString GetOverlayType();
  virtual double GetAspectRatioOfChart();
  virtual int IsFixedAspectRatio();
  virtual double UndistortAngle(double degrees);
  virtual void SetUnitStr(int axis, const CString& unit);
  virtual CString GetUnitStr(int axis);
  virtual void SetAxisLabel(int axis, const CString& label);
  virtual CString GetAxisLabel(int axis);
  virtual void SetAxisUnitConvFactor(int axis, double factor);
  virtual void SetAxisCellConvFactor(int axis, double factor);
  virtual double GetAxisLengthConvFactor(int axis);
  virtual double GetAxisCellConvFactor(int axis);
  virtual void SetStartTime(const CTqDateTime* start);
  virtual void GetStartTime(CTqDateTime& start);
  virtual void SetDateDrawing(int dateDrawing);
  virtual void SetDrawTitle(int drawTitle);
  virtual int GetDrawTitle();
  virtual void SetDrawGrid(int drawGrid);
  virtual int GetDrawGrid();
  virtual CTqChart::EAngleMappingType SetAngleMapping(CTqChart::EAngleMappingType mapping);
  virtual CTqChart::EAngleMappingType GetAngleMapping();
  virtual void GetWorldCoords(double px, double py, double* x, double* y) const;
  virtual void GetWorldCoords(int px, int py, double* x, double* y) const;
  virtual void GetPixels(double x, double y, double* px, double* py) const;
  // The long form stays a distinct overload: a 32-bit LONG would be the int form.
  virtual void GetPixels(double x, double y, long* px, long* py) const;
  virtual void GetPixels(double x, double y, int* px, int* py) const;
  // Lengths through the overlay's own mapping: |map(d) - map(0)|.
  virtual double WorldToPixels(double d, int vertical) const;
  virtual double PixelsToWorld(double d, int vertical) const;
  virtual void WorldCoordsToCell(double& x, double& y) const;
  virtual void CellToWorldCoords(double& x, double& y) const;
  virtual void SetCoordinateSystemNumber(int number);
  virtual int GetCoordinateSystemNumber();
  virtual float GetMagnification();
  virtual void GetSpatialDataUnits(LONG& horizontal, LONG& vertical);
  virtual void GetSpatialDisplayUnits(LONG& horizontal, LONG& vertical);
  virtual void GetSpatialItems(LONG& horizontal, LONG& vertical);
  virtual void SetFont(LOGFONTA* font, CDC* dc);
  virtual LOGFONTA* GetLogFont();
  virtual void GetLogFontCopy(LOGFONTA* font);
  // lfHeight holds tenths of a point.
  virtual double GetFontHeightIn_mm();
  virtual void SelectCurrentFontIntoDC(CDC* dc);
  virtual void SelectCurrentFontOutOfDC(CDC* dc);
  virtual int HiMetric2DevPoints(CDC* dc, int hiMetric) const;
  virtual int LogicalInch2PhysicalInch(CDC* dc, int logical) const;
  // The shortest run of blanks, at least one, wider than the length in the chart font.
  virtual CString mm2WhiteSpaces(CDC* dc, float mm);
  virtual CString devPoints2WhiteSpaces(CDC* dc, int pixels);
  virtual SFontSize* ScaleFont(double factor);
  virtual void RescaleFont(SFontSize* size);
  virtual int IsDataValid();
  virtual int SetDataValid(int valid);
  // Layout hook called by the chart before drawing; nothing in the base.
  virtual void ComputeLayout();
  virtual void SetVerticalRange(double min, double max);
  virtual void GetVerticalRange(double* min, double* max);
  virtual void SetHorizontalRange(double min, double max);
  virtual void GetHorizontalRange(double* min, double* max);
  // Select a pen and brush made from a presentation; the record gives them back.
  virtual SPointStyle* SelectPointStyle(CDC* dc, CTqPointPresentation* presentation);
  virtual void RestorePointStyle(CDC* dc, SPointStyle* style);
  virtual SLineStyle* SelectLineStyle(CDC* dc, CTqSegmentPresentation* presentation);
  virtual void RestoreLineStyle(CDC* dc, SLineStyle* style);
  virtual unsigned int SetTextAlignStyle(CDC* dc, CTqTextPresentation* presentation);
  virtual void RestoreTextAlignStyle(CDC* dc, unsigned int align);
  virtual int SetTextBkMode(CDC* dc, CTqTextPresentation* presentation);
  virtual void RestoreTextBkMode(CDC* dc, int mode);

  CString GetNamedID() const { return m_namedID; }
  void SetNamedID(const CString& namedID) { m_namedID = namedID; }
  void RequestDrawingIndex(int64_t index) { m_requestedDrawingIndex = index; }
  int64_t GetRequestedDrawingIndex() const { return m_requestedDrawingIndex; }
  // The present list position in the chart; -1 without a chart.
  int64_t GetDrawingIndex() const;
  void CheckFlushCount();
  int GetFrame() const;
  int SetFrame(int frame);
  // The chart's angle mappings; without a chart the angle is returned unchanged
  // (the interval form then does nothing).
  double CartesianAngleToCurrentMapping(double degrees);
  double ConvertAngle(double degrees);
  void ConvertAngleInterval(double& a, double& b);
  // The chart's clipping; 0 without a chart.
  int ClipLine(double* x0, double* y0, double* x1, double* y1) const;
  int ClipLine(double* x0, double* y0, double* x1, double* y1, const CTqRectangle& rect) const;
  int ClipPolygon(const CTqPoint* points, int count, std::vector<CTqPoint>& out) const;
  int ClipPolygon(const CTqPoint* points, int count, std::vector<CTqPoint>& out,
                  const CTqRectangle& rect) const;
  int ClipToView(int* x0, int* y0, int* x1, int* y1) const;
  int ClipToView(double* x0, double* y0, double* x1, double* y1) const;
  int ClipToView(CTqRectangle& rect) const;
  int InsideBoundary(const CTqPoint& p, const CTqPoint* const edge) const;
  int InsideView(double x, double y, const CTqRectangle* rect) const;
  // Clips the DC to the pixel area of the chart's active coordinate system.
  void SetClippingToView(CDC* dc);
  void RestoreClipping(CDC* dc);
  // Shows only a part of the view (cut at fraction f) until RemovePartialView.
  CPartialView SetPartialView(CDC* dc, CPartialView::EType type, double f);
  void RemovePartialView(CDC* dc, const CPartialView& partial);
  // A rotation by `angle` (degrees in the chart's angle mapping) about `from`
  // that moves `from` onto `to`: a 2 x 3 array with the rows
  // (from.x, to.x, cos a) and (from.y, to.y, sin a).
  CTqArray2D<double> CreateTransformation(const CTqPoint& to, const CTqPoint& from, double angle);
  CTqPoint Transform(const CTqPoint& p, const CTqArray2D<double>& t);
  // A placeholder for an area without data: a grey diagonal-cross hatch with
  // `text` and below it "<Empty>" centred in the default chart font.
  static void DrawHatchPattern(CDC* dc, const CRect& area, const CRect& notUsed, const CString& text);

 protected:
  // Label boxes for a text on a line segment, placed about the segment's
  // midpoint by the GDI alignment `align` (TA_CENTER / TA_RIGHT / left along
  // the text, TA_BASELINE / TA_BOTTOM / top across it) in the chart font. A
  // new label owned by the caller, or null when the text does not fit.
  // The rotated forms follow the segment (world points, or pixels mapped to
  // world); the box may be at most maxRatio times the segment long. With clip
  // non-zero the segment is clipped to the view first.
  CTqIsolineLabel* _CreateLabelRotated(CDC* dc, const CString& text, const CTqPoint& a, const CTqPoint& b,
                                       unsigned align, double maxRatio, int clip);
  CTqIsolineLabel* _CreateLabelRotated(CDC* dc, const CString& text, const POINT& a, const POINT& b,
                                       unsigned align, double maxRatio, int clip);
  // A horizontal box on the segment between two pixels: the text height may be
  // at most maxRatio times the segment's pixel height; with insideOnly non-zero
  // a midpoint outside the view gives null.
  CTqIsolineLabel* _CreateLabelHorizontal(CDC* dc, const CString& text, const POINT& a, const POINT& b,
                                          unsigned align, double maxRatio, int insideOnly);

  CTqChart* m_parent = nullptr;
  int m_display = 1;
  int m_dataValid = 0;
  CString m_overlayTitle;
  int m_coordinateSystemNumber = 0;
  int64_t m_requestedDrawingIndex = 0;
  RECT m_clipRect{0, 0, 0, 0};
  RECT m_savedClipBox{0, 0, 0, 0};
  CString m_namedID;
  double m_horizontalRange[2] = {0.0, 0.0};
  double m_verticalRange[2] = {0.0, 0.0};
};
