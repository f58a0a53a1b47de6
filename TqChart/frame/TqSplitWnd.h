// CTqSplitWnd: a child window of a host view that holds one chart. The
// split-window manager creates, moves and draws it and forwards the view's
// mouse events to it in the window's own pixel coordinates; the window itself
// handles creation, resizing and the cursor.
//
// Zooming: SetZoomIn arms the window for one zoom. A press-drag-release then
// draws an inverting rubber band on the parent (a box, or a horizontal or
// vertical span with arrowheads when the drag is nearly flat) and zooms to
// it; a plain click zooms in by two about the point; charts with a fixed
// aspect ratio get a box trimmed to the plot area's proportions. Every new
// view is passed on to the sibling split windows whose creation parameters
// ask to follow in x, in y or in both.
#pragma once

#include "TqChart.h"
#include "TqChart/foundation/TqChartDef.h"
#include "TqInitChart.h"
#include "platform/gdi/Wnd.h"

class CTqSplitWnd : public CWnd, public CTqChartDef {
 public:
  CTqSplitWnd();
  // Keeps a private copy of the parameters (a CTqCustomInitChart copy for one).
  explicit CTqSplitWnd(CTqInitChart* parameters);
  ~CTqSplitWnd() override;
  CTqSplitWnd(const CTqSplitWnd&) = delete;
  CTqSplitWnd& operator=(const CTqSplitWnd&) = delete;

  // Draws the chart into the view's DC at the window's position.
  virtual void OnDraw(CDC* dc);
  // Draws (inverting) the rubber band of the present zoom rectangle.
  virtual void DrawZoom();
  // Lays the chart out for dc in the window's own rectangle of the view and
  // draws it there; r1 and r2 are not used.
  virtual void SizeAndDraw(CDC* dc, const CRect& r1, const CRect& r2, int flag);
  // Keeps position and size, then moves the window.
  virtual void MoveWindowEx(int x, int y, int width, int height, int repaint);
  virtual void SetMagnification(float magnification);
  // Mouse events in the window's own coordinates; they act only in zoom-in mode.
  virtual void LButtonDown(UINT flags, CPoint point);
  virtual void LButtonUp(UINT flags, CPoint point);
  virtual void MouseMove(UINT flags, CPoint point);
  // Between the parent's client coordinates and the window's own.
  virtual void GlobalToLocal(CPoint& point);
  virtual void LocalToGlobal(CPoint& point);
  // The chart's new view, passed on to the siblings that follow it.
  virtual void SetView(double x0, double y0, double x1, double y1);

  // WM_SETCURSOR: the active cursor in the client area.
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  CTqChart* GetChart() { return &m_chart; }
  void EnableWhiteOut(int on) { m_whiteOut = on; }
  int IsWhiteOut() const { return m_whiteOut; }
  HCURSOR GetActiveCursor() const { return m_activeCursor; }
  // Edges included.
  int IsInside(const CPoint& localPoint) const;
  // The placement fractions of a custom-placed window and 1; else 0, arguments untouched.
  int GetLogicalExtent(double& left, double& right, double& top, double& bottom) const;
  // Arms zoom-in mode for one zoom and shows the zoom cursor.
  void SetZoomIn();
  // Back to the chart's data area.
  void ZoomOut();
  // Shows cursor resource `cursorId`; 0 when it is already the active one.
  int SetNewCursor(UINT cursorId);
  // Shows the cursor that was active before; 0 when that is the active one.
  int RestoreOldCursor();

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  // The trimming of the zoom rectangle to the plot area's proportions, from its press corner.
  void _TrimToAspect(int& x0, int& y0, int& x1, int& y1) const;
  // Fills the rectangle white.
  static void _WhiteOut(CDC* dc, const CRect& rect);

  CDC* m_zoomDC = nullptr;                                     // a client DC of the parent while dragging
  int m_zoomX0 = 0, m_zoomY0 = 0, m_zoomX1 = 0, m_zoomY1 = 0;  // press and current point
  HCURSOR m_activeCursor = nullptr;
  HCURSOR m_previousCursor = nullptr;
  int m_originX = 0, m_originY = 0;  // in the parent's client area
  int m_width = 0, m_height = 0;
  CTqChart m_chart;
  CTqInitChart* m_parameters = nullptr;  // owned copy
  int m_whiteOut = 0;
  int m_customPlacement = 0;
  int m_dragging = 0;
  int m_zoomIn = 0;
};
