// CTqCustomInitChart: the creation parameters of a chart window placed freely
// in its parent, in percent of the parent area's width (left, right) and
// height (top, bottom, counted from the top).
#pragma once

#include "TqInitChart.h"

class CTqCustomInitChart : public CTqInitChart {
 public:
  CTqCustomInitChart();
  CTqCustomInitChart(CTqChart::EPlotType type, double x0, double y0, double x1, double y1, int units,
                     const CString& xLabel, const CString& yLabel);
  CTqCustomInitChart(const CTqCustomInitChart&) = default;
  CTqCustomInitChart& operator=(const CTqCustomInitChart&) = default;
  ~CTqCustomInitChart() override;

  // Sorts each pair: left = min(a, b), right = max(a, b), top = min(c, d), bottom = max(c, d).
  void SetPosition(double a, double b, double c, double d);

  double m_left = 0.0, m_right = 100.0;  // percent of the parent's width
  double m_top = 0.0, m_bottom = 100.0;  // percent of its height
};
