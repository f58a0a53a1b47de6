/*
 * Switches a chart to the coordinate system of a given number and back; without a chart or a
 * previous system, nothing is restored.
 */
#include "TqChart/mapbase/TqActiveSystemScope.h"

#include "TqChart/frame/TqChart.h"

CTqActiveSystemScope::CTqActiveSystemScope(CTqChart* chart, int number) : m_chart(chart) {
  if (!m_chart) return;
  m_previous = m_chart->GetActiveCoordinateSystem();
  m_chart->SetActiveCoordinateSystemByNum(number);
}

CTqActiveSystemScope::~CTqActiveSystemScope() {
  if (m_chart && m_previous) m_chart->SetActiveCoordinateSystem(m_previous);
}
