// Makes an overlay's own coordinate system the chart's active one for the
// lifetime of the scope and gives the chart its previous one back afterwards.
#pragma once

class CTqChart;
class CTqCoordinateSystem;

class CTqActiveSystemScope {
 public:
  CTqActiveSystemScope(CTqChart* chart, int number);
  ~CTqActiveSystemScope();
  CTqActiveSystemScope(const CTqActiveSystemScope&) = delete;
  CTqActiveSystemScope& operator=(const CTqActiveSystemScope&) = delete;

 private:
  CTqChart* m_chart;
  CTqCoordinateSystem* m_previous = nullptr;
};
