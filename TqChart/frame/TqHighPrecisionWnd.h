// CTqHighPrecisionWnd: a single child window that owns one chart and draws it
// to the screen, a printer or a metafile by laying the chart out for the
// target device on every drawing, in device units, optionally on a white
// background. While it prints, a paint request is held back and turned into a
// repaint of the parent afterwards.
#pragma once

#include "TqChart.h"
#include "TqChart/foundation/TqChartDef.h"
#include "TqInitChart.h"
#include "platform/gdi/Wnd.h"

class CTqHighPrecisionWnd : public CWnd, public CTqChartDef {
 public:
  CTqHighPrecisionWnd();
  // Keeps a CTqInitChart copy of the parameters (a custom placement is not kept).
  explicit CTqHighPrecisionWnd(CTqInitChart* parameters);
  ~CTqHighPrecisionWnd() override;
  CTqHighPrecisionWnd(const CTqHighPrecisionWnd&) = delete;
  CTqHighPrecisionWnd& operator=(const CTqHighPrecisionWnd&) = delete;

  // Lays the chart out in the client rectangle in device units and draws it.
  // The DC is left in MM_TEXT with its origins at (0, 0).
  virtual void OnDraw(CDC* dc);
  virtual void OnDrawToMetafile(CDC* dc);
  virtual void MoveWindowEx(int x, int y, int width, int height, int repaint);

  void EnableWhiteOut(int on) { m_whiteOut = on; }
  int IsWhiteOut() const { return m_whiteOut; }
  CTqChart* GetChart() { return &m_chart; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  // Steps shared by both drawings: device-unit client rectangle, plain
  // mapping, white-out, layout and drawing.
  void _DrawInto(CDC* dc, bool positiveHeight);

  int m_originX = 0, m_originY = 0;
  CTqChart m_chart;
  CTqInitChart* m_parameters = nullptr;  // owned copy
  int m_whiteOut = 0;
  int m_busy = 0;  // 1 while drawing into a printer DC
  int m_repaintPending = 0;
};
