// CTqInitChart: the creation parameters of a chart window, filled in by a host
// before it asks for the window: plot type and extents for the chart's Create,
// axis labels and texts, a title, grid lines, and how the window's view
// follows its sibling windows. The windows keep a private copy and read the
// fields directly.
#pragma once

#include "TqChart.h"
#include "platform/core/AfxString.h"

class CWnd;

class CTqInitChart {
 public:
  // How a window's view follows a view set in a sibling window.
  enum ESyncType : int {
    E_SYNC_NONE = 1,
    E_SYNC_HORIZONTAL = 2,  // the horizontal range follows
    E_SYNC_VERTICAL = 3,    // the vertical range follows
    E_SYNC_BOTH = 4
  };

  CTqInitChart();
  CTqInitChart(CTqChart::EPlotType type, double x0, double y0, double x1, double y1, int units,
               const CString& xLabel, const CString& yLabel);
  CTqInitChart(const CTqInitChart&) = default;
  CTqInitChart& operator=(const CTqInitChart&) = default;
  virtual ~CTqInitChart();

  void SetSizeAndType(CTqChart::EPlotType type, double x0, double y0, double x1, double y1, int units,
                      const CString& xLabel, const CString& yLabel);
  void SetAxisText(int on, const CString& xText, const CString& yText);
  void SetTitle(int on, const CString& title);
  void EnableGridlines(int on) { m_gridLines = on; }
  void SetSynchronizationType(ESyncType type) { m_syncType = type; }

  CTqChart::EPlotType m_plotType = CTqChart::E_XY_PLOT;
  double m_x0 = 0.0, m_x1 = 100.0;
  double m_y0 = 0.0, m_y1 = 100.0;
  int m_units = 0;
  CString m_xLabel, m_yLabel;
  int m_axisText = 0;
  CString m_xAxisText, m_yAxisText;
  int m_titleOn = 0;
  CString m_title;
  int m_gridLines = 1;
  ESyncType m_syncType = E_SYNC_NONE;
};

// Creates the chart of a window from its parameters, as the chart windows do
// when they are created; without parameters a plain x-y chart of 0 to 100 in
// both directions, labelled "m", without a title.
void TqCreateChartFromParameters(CTqChart& chart, CWnd* window, const CTqInitChart* parameters);
