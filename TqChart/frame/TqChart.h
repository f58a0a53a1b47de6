// CTqChart: the drawing object of the chart library. A host window owns one,
// hands it a DC to draw into and tells it when the window changes size.
//
// The chart holds an ordered list of overlays (front drawn first) and a list of
// coordinate systems of which one is active; it owns both: it deletes what is
// still listed when it is destroyed, and in RemoveAllOverlays /
// RemoveAllCoordinateSystems when told to. RemoveOverlay and
// RemoveCoordinateSystem hand the object back to the caller. The virtual
// operations keep a fixed order: hosts call them through the table.
//
// List positions are signed 64-bit and count from 0; a negative position
// counts as 0, a position beyond the end gives null, 0 or -1, or does nothing.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "TqChart/foundation/TqChartDef.h"
#include "TqChart/foundation/TqFlagPresentation.h"
#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/foundation/datetime/TqDateTime.h"
#include "TqChartPrimitives.h"
#include "TqCoordinateSystem.h"
#include "TqViewStack.h"
#include "platform/core/AfxGeometry.h"
#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

class CBrush;
class CDC;
class CFont;
class CWnd;
class CTqConvert;
class CTqCoordinateSystem;
class CTqEnhancedMetafile;
class CTqOverlay;
class CTqPoint;
class CTqPointSetStyle;
class CTqPolygon;
class CTqPolyLineSet;
struct STqPoint;

class CTqChart : public CTqChartDef {
 public:
  enum EPlotType : int {
    E_TIME_PLOT = 1,
    E_XY_PLOT = 2,
    E_XY_FIXED_ASPECT_PLOT = 3,
    E_X_LOGY_PLOT = 4,
    E_LOGX_LOGY_PLOT = 5,
    E_TIME_LOGY_PLOT = 6
  };
  enum EAngleMappingType : int {
    E_CARTESIAN = 1,
    E_NORTH_CLOCKWISE = 2,
    E_NAUTICAL = 3,
    E_SOUTH_CLOCKWISE = 4
  };
  // Placement of a text list relative to its anchor.
  enum ETextListVAlignType : int { E_TEXTLIST_TOP = 0, E_TEXTLIST_CENTER = 1, E_TEXTLIST_BOTTOM = 2 };
  // Where a pixel-sized rectangle lies relative to its world anchor.
  enum ERectangleDirection : int {};
  enum EComponentType : int { E_EDITOR = 1, E_PLOT = 2 };
  struct SFontSize {
    int32_t lfHeight;
    int32_t lfWidth;
  };

  CTqChart();
  virtual ~CTqChart();
  // A member-wise copy would leave two charts deleting the same overlays and systems.
  CTqChart(const CTqChart&) = delete;
  CTqChart& operator=(const CTqChart&) = delete;

  // Both forms do nothing when the library failed to start (IsCreated stays 0).
  virtual void Create(CWnd* parent, EAxisType xType, double xMin, double xMax, const CString& xLabel,
                      CTqConvert* xConvert, EAxisType yType, double yMin, double yMax, const CString& yLabel,
                      CTqConvert* yConvert, EAxisType y2Type, double y2Min, double y2Max,
                      const CString& y2Label, CTqConvert* y2Convert);
  virtual void Create(CWnd* parent, EPlotType type, double x0, double y0, double x1, double y1,
                      const CString& xLabel, const CString& yLabel, int notUsed, int scientific);
  virtual int IsCreated() const;

  // ---- Overlays ----
  virtual void AddOverlay(CTqOverlay* overlay);
  virtual void InsertOverlayAfter(const CTqOverlay* reference, CTqOverlay* overlay);
  virtual void InsertOverlayBefore(const CTqOverlay* reference, CTqOverlay* overlay);
  virtual void InsertOverlayAfterByNum(int64_t position, CTqOverlay* overlay);
  virtual void InsertOverlayBeforeByNum(int64_t position, CTqOverlay* overlay);
  virtual CTqOverlay* RemoveOverlay(CTqOverlay* overlay);
  virtual CTqOverlay* RemoveOverlayByNum(int64_t position);
  virtual void RemoveAllOverlays(bool deleteThem);
  virtual void SwapOverlays(CTqOverlay* a, CTqOverlay* b);
  virtual void SwapOverlaysByNum(int64_t i, int64_t j);
  virtual int SetDisplayOverlay(CTqOverlay* overlay, int display);
  virtual int SetDisplayOverlayByNum(int64_t position, int display);
  virtual int GetDisplayOverlay(CTqOverlay* overlay) const;
  virtual int GetDisplayOverlayByNum(int64_t position) const;
  virtual CTqOverlay* GetPreviousOverlay(CTqOverlay* overlay) const;
  virtual CTqOverlay* GetNextOverlay(CTqOverlay* overlay) const;
  virtual CTqOverlay* GetOverlayByNum(int64_t position) const;
  virtual int64_t GetOverlayIndex(CTqOverlay* overlay) const;
  virtual int64_t GetOverlayCount() const;
  virtual void SortOverlaysByDrawingIndex();

  // ---- Coordinate systems ----
  virtual void AddCoordinateSystem(CTqCoordinateSystem* system);
  virtual CTqCoordinateSystem* RemoveCoordinateSystem(CTqCoordinateSystem* system);
  virtual CTqCoordinateSystem* RemoveCoordinateSystemByNum(int64_t position);
  virtual void RemoveAllCoordinateSystems(bool deleteThem);
  virtual int SetActiveCoordinateSystem(CTqCoordinateSystem* system);
  virtual int SetActiveCoordinateSystemByNum(int64_t position);
  virtual CTqCoordinateSystem* GetActiveCoordinateSystem() const;
  virtual CTqCoordinateSystem* GetCoordinateSystemByNum(int64_t position) const;
  virtual int64_t GetCoordinateSystemCount() const;

  // ---- Drawing primitives ----
#define TQ_DECLARE_PRIMITIVE(result, name, params, args, none) virtual result name params;
  TQ_CHART_PRIMITIVES_LINES(TQ_DECLARE_PRIMITIVE)
  TQ_CHART_PRIMITIVES_SYMBOLS(TQ_DECLARE_PRIMITIVE)
  TQ_CHART_PRIMITIVES_METAFILE_BOXES(TQ_DECLARE_PRIMITIVE)
#undef TQ_DECLARE_PRIMITIVE

  // ---- Text measures ----
  virtual void EnableVerticalTextCentering(int enable);
  virtual int CalculateFontHeight(CDC* dc);
  virtual CTqRectangle GetTextBoundingRect(CDC* dc, double x, double y, const CString& text) const;
  virtual CTqRectangle GetPointBoundingRect(CTqChartDef::EPointType type) const;
  virtual ETextListVAlignType SetTextListVAlignType(ETextListVAlignType type);
  virtual ETextListVAlignType GetTextListVAlignType();

  // ---- Data area and view ----
  virtual void SetDataArea(double x0, double y0, double x1, double y1, double margin);
  virtual void SetDataArea(double x0, double y0, double x1, double y1, int updateView);
  virtual void SetDataArea(const CTqRectangle* area, int updateView);
  virtual void UpdateDataArea(double x0, double y0, double x1, double y1);
  virtual void UpdateDataArea(const CTqRectangle* area);
  virtual void GetDataArea(CTqRectangle* area) const;
  virtual void SetView(double x0, double y0, double x1, double y1, int addToHistory);
  virtual void SetView(const CTqRectangle* view, int addToHistory);
  virtual void GetView(CTqRectangle* view) const;
  virtual int IsPreviousView() const;
  virtual void GetPreviousView(CTqRectangle* view);
  virtual int IsNextView() const;
  virtual void GetNextView(CTqRectangle* view);
  virtual void SetDataAreaWC(CTqRectangle* area);
  virtual void GetDataAreaWC(CTqRectangle* area) const;
  virtual void SetViewWC(CTqRectangle* view);
  virtual void GetViewWC(CTqRectangle* view) const;

  // ---- Titles, units, axes, time ----
  virtual void SetTitle(const char* title);
  virtual void SetTitle(const CString& title);
  virtual CString GetTitle();
  virtual void SetDrawUnits(int drawUnits);
  virtual int GetHorizontalAxisType() const;
  virtual int GetVerticalAxisType() const;
  virtual void SetUnitStr(int axis, const CString& unit);
  virtual CString GetUnitStr(int axis);
  virtual void SetAxisLabel(int axis, const CString& label);
  virtual CString GetAxisLabel(int axis);
  virtual void SetAxisUnitConvFactor(int axis, double factor);
  virtual void SetAxisCellConvFactor(int axis, double factor);
  virtual double GetAxisLengthConvFactor(int axis) const;
  virtual double GetAxisCellConvFactor(int axis) const;
  virtual void SetSpatialDataUnits(LONG horizontal, LONG vertical);
  virtual void GetSpatialDataUnits(LONG& horizontal, LONG& vertical) const;
  virtual void SetSpatialDisplayUnits(LONG horizontal, LONG vertical);
  virtual void GetSpatialDisplayUnits(LONG& horizontal, LONG& vertical) const;
  virtual void RegisterSpatialItems(LONG horizontalItem, LONG horizontalUnit, LONG verticalItem,
                                    LONG verticalUnit);
  virtual void RegisterSpatialItems(LONG horizontalItem, LONG verticalItem);
  virtual void GetSpatialItems(LONG& horizontal, LONG& vertical) const;
  virtual void SetStartTime(const CTqDateTime* start);
  virtual void GetStartTime(CTqDateTime& start) const;
  virtual void SetDateDrawing(int dateDrawing);
  virtual void SetDrawTitle(int drawTitle);
  virtual int GetDrawTitle() const;
  virtual void SetDrawGrid(int drawGrid);
  virtual int GetDrawGrid() const;

  // ---- Angles and mapping ----
  virtual EAngleMappingType SetAngleMapping(EAngleMappingType mapping);
  virtual EAngleMappingType GetAngleMapping();
  virtual void EnableViewClipToDataArea(int enable);
  virtual int GetViewClipToDataArea() const;
  virtual void GetWorldCoords(double px, double py, double* x, double* y) const;
  virtual void GetWorldCoords(int px, int py, double* x, double* y) const;
  virtual void GetPixels(double x, double y, double* px, double* py) const;
  virtual void GetPixels(double x, double y, long* px, long* py) const;
  virtual void GetPixels(double x, double y, int* px, int* py) const;
  virtual double WorldToPixels(double d, int vertical) const;
  virtual double PixelsToWorld(double d, int vertical) const;
  virtual void WorldCoordsToCell(double& x, double& y) const;
  virtual void CellToWorldCoords(double& x, double& y) const;

  // ---- Smart lines ----
  virtual void SetSmartDrawMaxPixelDist(int pixels);
  virtual int GetSmartDrawMaxPixelDist() const;
  virtual void SetSmartDrawNoSegments(int segments);
  virtual int GetSmartDrawNoSegments() const;

  virtual float SetMagnification(float magnification);
  virtual float GetMagnification() const;

  // ---- Drawing pass ----
  virtual void Draw(CDC* dc);
  virtual void DrawActiveOverlays(CDC* dc);
  virtual void DrawOverlays(CDC* dc, const CString& namedID);
  virtual void SizeAndDraw(CDC* dc, const CRect& window, const CRect& draw, int print);
  virtual int DrawFrame(CDC* dc, const CRect& outer, const CRect& inner);

  // ---- Fonts and sizing ----
  virtual void OnSize(CDC* dc, unsigned int type, int cx, int cy);
  virtual void OnSizeCore(CDC* dc, unsigned int type, int cx, int cy);
  virtual void SelectCurrentFontIntoDC(CDC* dc);
  virtual void SelectCurrentFontOutOfDC(CDC* dc);
  virtual SFontSize* ScaleFont(double factor);
  virtual void RescaleFont(SFontSize* size);
  virtual int HiMetric2DevPoints(CDC* dc, int hiMetric) const;
  virtual int LogicalInch2PhysicalInch(CDC* dc, int logical) const;
  virtual float PhysicalInch2LogicalInch(CDC* dc, float physical, int vertical) const;
  virtual void SetAttachedRectangle(const CSize& size, CTqChartDef::ERectanglePosition position);
  virtual CSize GetAttachedRectangle(CTqChartDef::ERectanglePosition position);
  virtual CRect GetPrimaryRectangle();

  // ---- Non-virtual ----
  CWnd* GetParentWnd() const { return m_parentWnd; }
  int GetFrame() const { return m_frame; }
  int SetFrame(int frame);
  void ComputeLayout();
  // The DC that attached overlays measure their bands with while SizeAndDraw
  // lays the chart out for it; null otherwise (they measure on the window's DC).
  CDC* GetLayoutDC() const { return m_layoutDC; }
  // Adds n primitives to the flush counter; resets it past the threshold and
  // lets waiting messages through.
  void CheckFlushCount(int n = 1);
  int IsProcessingMessages() const { return m_processingMessages ? 1 : 0; }
  int GetFlushCount() const { return m_flushCount; }
  int GetFlushThreshold() const { return m_flushThreshold; }
  double GetArrowHeadBase() const { return m_arrowHeadBase; }
  double GetArrowHeadHalfWidth() const { return m_arrowHeadHalfWidth; }
  // The chart font; set by CreateDefaultFont.
  void CreateDefaultFont();
  LOGFONTA* GetLogFont() { return &m_logFont; }
  void GetLogFontCopy(LOGFONTA* font) const;
  void SetFont(LOGFONTA* font, CDC* dc);
  // The font values in the registry: read over font (values it lacks stay), and written.
  void GetFontFromRegistry(LOGFONTA* font);
  void SetFontToRegistry(LOGFONTA* font);
  double GetAspectRatio() const;
  CTqRectangle UpdateClipRegion(const CTqRectangle* view);

  // ---- Views, angles, fonts and printing ----
  void ClearViewStack();
  // The active system's aspect type; free without one.
  CTqCoordinateSystem::EAspectType GetAspectType();
  // Degrees counter-clockwise from east into the present angle mapping.
  double CartesianAngleToCurrentMapping(double degrees) const;
  // The same in radians; an interval swaps its ends where the mapping reverses.
  double ConvertAngle(double degrees) const;
  void ConvertAngleInterval(double& a, double& b) const;
  // Sets the present font again (to the registry and every coordinate system).
  void RescaleAccordingToFont(CDC* dc);
  // Passed on to every value-coloured overlay, in list order.
  void SetPrinting(int printing, int scaling);
  void SetPrintingToMetafile(int metafile);
  // Plot size in pixels for true-scale printing; (0, 0) for none.
  void SetTrueScalePrintSize(const CSize& size) { m_trueScalePrintSize = size; }
  // Makes h the library's resource handle; returns the previous one.
  static HINSTANCE SetResourceHandle(HINSTANCE h);

  // ---- Clipping (world rectangles: x0 left, x1 right, y0 lower, y1 upper) ----
  // Cohen-Sutherland in place; 1 when a line of non-zero length is left.
  int ClipLine(double* x0, double* y0, double* x1, double* y1) const;
  int ClipLine(double* x0, double* y0, double* x1, double* y1, const CTqRectangle& rect) const;
  // Sutherland-Hodgman, appended to out; 0 when the bounding box misses rect.
  int ClipPolygon(const CTqPoint* points, int count, std::vector<CTqPoint>& out) const;
  int ClipPolygon(const CTqPoint* points, int count, std::vector<CTqPoint>& out,
                  const CTqRectangle& rect) const;
  // Clamp to the pixel area / the view; 0 without an active system or when empty.
  int ClipToView(int* x0, int* y0, int* x1, int* y1) const;
  int ClipToView(double* x0, double* y0, double* x1, double* y1) const;
  // In rect, or in the view when rect is null; edges count as inside.
  int InsideView(double x, double y, const CTqRectangle* rect) const;
  // On the left of the directed edge edge[0] -> edge[1], or on it.
  int InsideBoundary(const CTqPoint& p, const CTqPoint* const edge) const;
  // GDI clipping to the pixel area moved by (dx, dy), and back to the box before.
  void SetClippingToView(CDC* dc, LONG dx, LONG dy);
  void RestoreClipping(CDC* dc);
  // 1 when neither coordinate equals its undefined value (NaN counts as valid).
  int IsValidPoint(float x, float y, float undefined) const;
  int IsValidPoint(double x, float y, double undefinedX, float undefinedY) const;
  int IsValidPoint(double x, double y, double undefined) const;
  // The ascent and the extent of text in the font selected in the DC's attribute context.
  static int GetTMAscent(const CDC* dc);
  static CSize GetTextExtent(const CDC* dc, const CString& text);

  // Process-wide settings, read from the registry when the library starts.
  static float GetDeviceScaling();
  // Stores the scaling for the process and, unless the registry is switched
  // off, as "DeviceScale" of an existing "Chart\Device Scaling" key.
  static void SetDeviceScaling(float scaling);
  // Milliseconds between animation frames: the editor's for 1, the plot's for 2, else 0.
  static int GetAnimateDelay(EComponentType type);
  static CString GetXMLreaderLibraryType();

 protected:
  // Runs when the flush counter is reset; nothing to do without a message loop.
  void _PumpMessages() {}

  CWnd* m_parentWnd = nullptr;
  std::list<CTqOverlay*> m_overlays;
  std::list<CTqCoordinateSystem*> m_coordinateSystems;
  CTqCoordinateSystem* m_activeCoordinateSystem = nullptr;
  CTqRectangle m_dataArea;
  CTqRectangle m_view;
  CTqViewStack m_viewStack{100};
  CFont* m_oldFont = nullptr;
  CFont* m_currentFont = nullptr;
  float m_magnification = 1.0f;
  LOGFONTA m_logFont{};
  int m_frame = 0;
  CDC* m_layoutDC = nullptr;  // not owned; set only during SizeAndDraw
  int m_verticalTextCentering = 0;
  int m_fontHeight = 0;
  ETextListVAlignType m_textListVAlign = E_TEXTLIST_CENTER;
  int m_created = 0;
  EAngleMappingType m_angleMapping = E_CARTESIAN;
  int m_viewClipToDataArea = 1;
  int m_smartDrawNoSegments = 100;
  int m_smartDrawMaxPixelDist = 1;
  double m_arrowHeadBase;
  double m_arrowHeadHalfWidth;
  CSize m_trueScalePrintSize{0, 0};
  int32_t m_spatialDataUnits[2] = {0, 0};
  int32_t m_spatialDisplayUnits[2] = {0, 0};
  int32_t m_spatialItems[2] = {999, 999};
  int m_flushCount = 0;
  int m_flushThreshold;
  bool m_processingMessages = false;
  RECT m_clipRect{0, 0, 0, 0};
  RECT m_savedClipBox{0, 0, 0, 0};

 private:
  std::list<CTqOverlay*>::iterator _FindOverlay(const CTqOverlay* overlay);
  std::list<CTqOverlay*>::const_iterator _FindOverlay(const CTqOverlay* overlay) const;
  std::list<CTqOverlay*>::iterator _OverlayAt(int64_t position);
  std::list<CTqOverlay*>::const_iterator _OverlayAt(int64_t position) const;
  std::list<CTqCoordinateSystem*>::iterator _SystemAt(int64_t position);
  std::list<CTqCoordinateSystem*>::const_iterator _SystemAt(int64_t position) const;
  void _Insert(std::list<CTqOverlay*>::iterator where, CTqOverlay* overlay);
  void _ForgetActiveSystem(CTqCoordinateSystem* system);
  void _OrderedDataAreaAndView(double x0, double y0, double x1, double y1);

  // Primitive helpers.
  int _OutCode(double x, double y, const CTqRectangle* rect) const;
  CTqPoint _Intersect(const CTqPoint& p, const CTqPoint& q, const CTqPoint* const edge) const;
  bool _IsInsideRect(const CTqPoint* points, int count, const CTqRectangle& rect) const;
  void _OneSideClipPolygon(const std::vector<CTqPoint>& in, std::vector<CTqPoint>& out,
                           const CTqPoint* const edge) const;
  void _ComputeEnhancedMetafileRectangle(CTqPoint* const corners, double x, double y, double angle, int size,
                                         const CTqEnhancedMetafile* metafile);
  // Adds n to the flush counter and resets it past the threshold (no message hook).
  void _CountPrimitives(int n);
  // One line in pixels or world coordinates, clipped when asked; `andBack`
  // strokes it back to its start as well.
  int _DrawPixelLine(CDC* dc, int x0, int y0, int x1, int y1, int clip, bool andBack);
  int _DrawWorldLine(CDC* dc, double x0, double y0, double x1, double y1, int clip, bool andBack);
  int _AddWorldLine(CTqPolyLineSet& set, double x0, double y0, double x1, double y1, int clip, bool andBack);
  CTqRectangle _PixelArea() const;
  int _MmToPixels(CDC* dc, float sizeMm) const;
  // The font of the text primitives: the chart font magnified, with an escapement.
  int _CreateTextFont(CDC* dc, CFont& font, int escapement) const;
  int _DrawTextAt(CDC* dc, double x, double y, int dx, int escapement, const CString& text, int clip);
  // point(i, x, y) gives point i and whether both its coordinates are defined.
  template <class P>
  int _DrawPolyLine(CDC* dc, int count, P point);
  template <class P>
  int _DrawPointSet(CDC* dc, int count, const CTqPointSetStyle* style, P point, bool doubleArrays);
  int _DrawEllipseSegment(CDC* dc, double rx, double ry, double cx, double cy, double a0, double a1, int clip,
                          int depth);
  int _DrawSmartLine1(CDC* dc, double x0, double y0, double x1, double y1, int clip, int depth);
};
