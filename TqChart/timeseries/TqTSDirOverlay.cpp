/*
 * Draws a series as a curve with points or, for angle units, as a row of arrows along the time
 * axis. Draw switches the parent chart to this overlay's coordinate system and angle mapping,
 * draws, then restores them, since the chart is shared. DrawArrowSet relies on that switch: it
 * reads the axis direction from the chart's active system.
 */
#include "TqChart/timeseries/TqTSDirOverlay.h"

#include <algorithm>

#include "TqChart/foundation/TqPointSetStyle.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "suite/qty/qty.h"

CTqTSDirOverlay::CTqTSDirOverlay() = default;
CTqTSDirOverlay::CTqTSDirOverlay(const CString& title) : CTqTSOverlay(title) {}
CTqTSDirOverlay::~CTqTSDirOverlay() = default;

CString CTqTSDirOverlay::GetOverlayType() { return "Time Series Direction Overlay"; }

int CTqTSDirOverlay::IsDirectionItem() { return (m_unit == 2400 || m_unit == 2401) ? 1 : 0; }

CTqChart::EAngleMappingType CTqTSDirOverlay::GetAngleMappingType() {
  switch (m_itemType) {
    case 100124:
    case 100259:
    case 100265:
    case 100436:
    case 100444:
      return CTqChart::E_CARTESIAN;
    case 100099:
    case 100132:
    case 100133:
    case 100184:
    case 100243:
    case 100408:
    case 100415:
    case 100435:
      return CTqChart::E_NAUTICAL;
    case 100003:
    case 100095:
    case 100407:
      return CTqChart::E_SOUTH_CLOCKWISE;
    default:
      return CTqChart::E_NORTH_CLOCKWISE;
  }
}

void CTqTSDirOverlay::Draw(CDC* dc) {
  CTqChart* chart = GetParent();
  if (!chart) return;
  CTqCoordinateSystem* previous = chart->GetActiveCoordinateSystem();
  const CTqChart::EAngleMappingType previousMapping = SetAngleMapping(GetAngleMappingType());
  chart->SetActiveCoordinateSystemByNum(GetCoordinateSystemNumber());
  // A direction item has no curve, so with its point display off it draws nothing at all.
  const int direction = IsDirectionItem();
  if (!direction) DrawLineData(dc);
  if (m_pointPresentation.GetDisplayOn()) {
    SPointStyle* style = SelectPointStyle(dc, &m_pointPresentation);
    const CTqPointSetStyle set(&m_pointPresentation, m_markerSpacing, m_markerOffset);
    const int n = _DrawableSteps();
    // No line is drawn for a direction item, so its line thickness serves instead as the row's
    // distance from the view's edge.
    if (direction)
      DrawArrowSet(dc, m_times.data(), m_values.data(), n, &set, m_linePresentation.GetThicknessIn_mm(),
                   m_deleteValue);
    else
      DrawPointSet(dc, m_times.data(), m_values.data(), n, &set, m_deleteValue);
    RestorePointStyle(dc, style);
  }
  if (previous) chart->SetActiveCoordinateSystem(previous);
  SetAngleMapping(previousMapping);
}

int CTqTSDirOverlay::DrawArrowSet(CDC* dc, double* times, double* values, int count,
                                  const CTqPointSetStyle* style, float rowDistanceMm, double deleteValue) {
  if (!style || !times || !values) return 0;
  // HIMETRIC counts hundredths of a millimetre, so 2.5 mm becomes 250 before the conversion to
  // device points; adding 0.5 rounds to nearest.
  const int spacing = HiMetric2DevPoints(dc, static_cast<int>(style->spacing * 100.0 + 0.5));
  int offset = HiMetric2DevPoints(dc, static_cast<int>(style->offset * 100.0 + 0.5));
  int rowDistance = HiMetric2DevPoints(dc, static_cast<int>(rowDistanceMm * 100.0 + 0.5));
  // Brings the first arrow within one spacing of the edge: with spacing 50, an offset of 130
  // becomes 30, while 50 stays 50. Zero spacing must skip the loop, which would not end for a
  // positive offset.
  if (spacing > 0)
    while (offset > spacing) offset -= spacing;
  CTqChart* chart = GetParent();
  if (CTqCoordinateSystem* system = chart ? chart->GetActiveCoordinateSystem() : nullptr)
    if (CTqBaseAxis* vertical = system->GetAxisEquivalent(E_AXIS_VALUE_AXIS_Y)) {
      double min = 0.0, max = 0.0;
      int ascending = 1;
      vertical->GetAxisInfo(&min, &max, &ascending, nullptr, nullptr);
      // On a reversed axis y0 lies at the opposite edge, so the row must step the other way to
      // stay inside the view.
      if (min > max || !ascending) rowDistance = -rowDistance;
    }
  CTqRectangle view;
  GetView(&view);
  int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  GetPixels(view.x0, view.y0, &px0, &py0);
  GetPixels(view.x1, view.y0, &px1, &py1);
  double rowX = 0.0, rowY = 0.0;
  GetWorldCoords(px0, py0 - rowDistance, &rowX, &rowY);
  const float size = style->presentation ? style->presentation->GetSizeIn_mm() : 0.0f;
  // An arrow is centred on its time and may point along the row: one whose half length reaches
  // past the view's left or right side would be drawn across the axis there, and is left out.
  const int half = HiMetric2DevPoints(dc, static_cast<int>(size * 50.0f + 0.5f));
  const int left = std::min(px0, px1) + half, right = std::max(px0, px1) - half;
  int result = 0;
  int next = offset;
  int drawn = 0;
  for (int i = 0; i < count; ++i) {
    if (values[i] == deleteValue) continue;
    const double angle = qtyConvertUnit(static_cast<int>(m_unit), values[i], 2401);
    int px = 0, py = 0;
    GetPixels(times[i], rowY, &px, &py);
    const bool fits = px >= left && px <= right;
    if (spacing > 0) {
      if (!InsideView(times[i], rowY, nullptr)) continue;
      const int d = px - px0;
      if (d < next || !fits) continue;
      if (DrawDirectionArrow(dc, times[i], rowY, angle, size, 1)) result = 1;
      ++drawn;
      // Here drawn counts spacing slots used or passed, not arrows, which keeps the grid from
      // drifting. With spacing 50 and offset 10, an arrow at 12 sets next to 60; if the following
      // one is at 200, next moves past 110 and 160 to 210.
      next = drawn * spacing + offset;
      while (next <= d) {
        ++drawn;
        next += spacing;
      }
    } else if (fits && DrawDirectionArrow(dc, times[i], rowY, angle, size, 1)) {
      result = 1;
    }
  }
  return result;
}
