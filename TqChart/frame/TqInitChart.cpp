/*
 * Collects the settings for a new chart and applies them in one go. The setters just store values;
 * TqCreateChartFromParameters later passes them to the chart, calling Create first and then
 * adjusting the units, axis labels, title and grid of what it made.
 */
#include "TqInitChart.h"

#include "TqBaseAxis.h"
#include "TqCoordinateSystem.h"

CTqInitChart::CTqInitChart() = default;

CTqInitChart::CTqInitChart(CTqChart::EPlotType type, double x0, double y0, double x1, double y1, int units,
                           const CString& xLabel, const CString& yLabel) {
  // The remaining fields keep the defaults of their declarations: no title or axis text, grid
  // lines on.
  SetSizeAndType(type, x0, y0, x1, y1, units, xLabel, yLabel);
}

CTqInitChart::~CTqInitChart() = default;

void CTqInitChart::SetSizeAndType(CTqChart::EPlotType type, double x0, double y0, double x1, double y1,
                                  int units, const CString& xLabel, const CString& yLabel) {
  m_plotType = type;
  m_x0 = x0;
  m_y0 = y0;
  m_x1 = x1;
  m_y1 = y1;
  m_units = units;
  m_xLabel = xLabel;
  m_yLabel = yLabel;
}

void CTqInitChart::SetAxisText(int on, const CString& xText, const CString& yText) {
  m_axisText = on;
  m_xAxisText = xText;
  m_yAxisText = yText;
}

void CTqInitChart::SetTitle(int on, const CString& title) {
  m_titleOn = on;
  m_title = title;
}

void TqCreateChartFromParameters(CTqChart& chart, CWnd* window, const CTqInitChart* parameters) {
  if (!parameters) {
    // The grid is not touched on this path, so it stays as Create leaves it.
    chart.Create(window, CTqChart::E_XY_PLOT, 0, 0, 100.0, 100.0, CString("m"), CString("m"), 0, 0);
    chart.SetDrawTitle(0);
    return;
  }
  const CTqInitChart& p = *parameters;
  chart.Create(window, p.m_plotType, p.m_x0, p.m_y0, p.m_x1, p.m_y1, p.m_xLabel, p.m_yLabel, 0, 0);
  // Either flag switches the units on, so asking for axis text is enough.
  chart.SetDrawUnits(p.m_units || p.m_axisText);
  // The labels are optional: a missing coordinate system or axis is skipped and the rest still
  // applies.
  if (CTqCoordinateSystem* system = chart.GetActiveCoordinateSystem()) {
    if (CTqBaseAxis* axis = system->GetAxisEquivalent(2)) axis->SetAxisLabel(p.m_xAxisText);
    if (CTqBaseAxis* axis = system->GetAxisEquivalent(4)) axis->SetAxisLabel(p.m_yAxisText);
  }
  // The text is stored even when the title is switched off, so the chart has it whether or not it
  // is drawn.
  chart.SetTitle(p.m_title);
  chart.SetDrawTitle(p.m_titleOn);
  chart.SetDrawGrid(p.m_gridLines);
}
