/*
 * Extends the chart creation parameters with a placement whose edges SetPosition puts in order, so
 * left never exceeds right nor top bottom, whichever corner the caller names first.
 */
#include "TqCustomInitChart.h"

#include <algorithm>

CTqCustomInitChart::CTqCustomInitChart() = default;

CTqCustomInitChart::CTqCustomInitChart(CTqChart::EPlotType type, double x0, double y0, double x1, double y1,
                                       int units, const CString& xLabel, const CString& yLabel)
    : CTqInitChart(type, x0, y0, x1, y1, units, xLabel, yLabel) {}

CTqCustomInitChart::~CTqCustomInitChart() = default;

void CTqCustomInitChart::SetPosition(double a, double b, double c, double d) {
  m_left = std::min(a, b);
  m_right = std::max(a, b);
  m_top = std::min(c, d);
  m_bottom = std::max(c, d);
}
