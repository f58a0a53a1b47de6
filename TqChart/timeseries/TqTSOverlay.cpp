/*
 * Holds the times and values of one series and draws them as lines or filled areas, followed by
 * the point symbols. A loader calls AllocateData, fills the arrays through GetTimePtr and
 * GetDataPtr, and sets the delete value, unit and series type; the drawing methods just read
 * these. A value equal to the delete value counts as missing, and the series type decides what
 * happens to a segment with a missing end. Draw needs a parent chart, because it switches that
 * chart's active coordinate system while it draws.
 */
#include "TqChart/timeseries/TqTSOverlay.h"

#include <algorithm>
#include <cmath>

#include "TqChart/foundation/TqPointSetStyle.h"
#include "TqChart/frame/TqChartProcess.h"
#include "platform/gdi/DC.h"
#include "suite/qty/qty.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

CTqTSOverlay::CTqTSOverlay()
    : m_pointPresentation(E_CIRCLE, 1, CTqPointPresentation::E_POINT_WHITE_FILLED,
                          TqChartLoadString(2472, "Points"), CString(), RGB(0, 0, 0), 0),
      m_linePresentation(1, 0, TqChartLoadString(2473, "Lines"), CString(), RGB(0, 0, 0), 1) {}

CTqTSOverlay::CTqTSOverlay(const CString& title)
    : CTqOverlay(title),
      m_pointPresentation(E_CIRCLE, 1, CTqPointPresentation::E_POINT_WHITE_FILLED,
                          TqChartLoadString(2472, "Points"), CString(), RGB(0, 0, 0), 0),
      m_linePresentation(1, 0, TqChartLoadString(2473, "Lines"), CString(), RGB(0, 0, 0), 1) {}

// Virtual dispatch does not reach a derived class from here, so a derived class with its own
// FreeData has to call it in its own destructor.
CTqTSOverlay::~CTqTSOverlay() { CTqTSOverlay::FreeData(); }

CString CTqTSOverlay::GetOverlayType() { return "Time Series Overlay"; }

void CTqTSOverlay::AllocateData(int n) {
  FreeData();
  // A negative n becomes 0, since the cast to size_t would turn it into a huge size. The data stay
  // marked invalid until the caller has filled the arrays, and pointers fetched before this call
  // must be fetched again.
  m_noOfTimeSteps = std::max(n, 0);
  m_times.assign(static_cast<size_t>(m_noOfTimeSteps), 0.0);
  m_values.assign(static_cast<size_t>(m_noOfTimeSteps), 0.0);
}

void CTqTSOverlay::FreeData() {
  m_times.clear();
  m_values.clear();
  SetDataValid(0);
}

int CTqTSOverlay::IsDirectionItem() { return 0; }

int CTqTSOverlay::_DrawableSteps() const {
  // FreeData empties the arrays but keeps the count: after AllocateData(100) and FreeData the
  // count is 100 and this gives 0, so drawing does not read past the arrays.
  return std::min<int>(m_noOfTimeSteps, static_cast<int>(std::min(m_times.size(), m_values.size())));
}

void CTqTSOverlay::GetMarkerDensity(double& spacing, double& offset) const {
  spacing = m_markerSpacing;
  offset = m_markerOffset;
}

void CTqTSOverlay::SetMarkerDensity(double spacing, double offset) {
  m_markerSpacing = spacing;
  m_markerOffset = offset;
}

void CTqTSOverlay::SetTimeAxisInfo(const CString& dateText, const CString& timeText,
                                   const CString& timeUnitKey, LONG timeUnit) {
  m_startDateText = dateText;
  m_startTimeText = timeText;
  m_timeUnitKey = timeUnitKey;
  m_timeUnit = timeUnit;
}

void CTqTSOverlay::SetTimeAxisInfo(const CString& timeUnitKey, LONG timeUnit) {
  SetTimeAxisInfo(CString(), CString(), timeUnitKey, timeUnit);
}

void CTqTSOverlay::GetTimeAxisInfo(CString* dateText, CString* timeText, CString* timeUnitKey,
                                   LONG* timeUnit) const {
  if (dateText) *dateText = m_startDateText;
  if (timeText) *timeText = m_startTimeText;
  if (timeUnitKey) *timeUnitKey = m_timeUnitKey;
  if (timeUnit) *timeUnit = m_timeUnit;
}

void CTqTSOverlay::SetItemInfo(const CTqTSItemDef& item) {
  m_itemType = item.m_itemType;
  m_itemTypeKey = item.m_itemTypeKey;
  int unit = item.m_unit;
  if (item.m_unitConvType == 1) qtyGetItemUserUnit(item.m_itemType, &unit);
  m_unit = unit;
  qtyGetUnitKey(unit, &m_unitKey);
}

void CTqTSOverlay::SetItemInfo(LONG itemType, const CString& itemTypeKey) {
  m_itemType = itemType;
  m_itemTypeKey = itemTypeKey;
  // A local int is passed because the call takes an int pointer and m_unit is a LONG. The unit
  // also decides whether _DrawLines treats the values as angles.
  int unit = m_unit;
  qtyGetItemUserUnit(itemType, &unit);
  m_unit = unit;
  qtyGetUnitKey(unit, &m_unitKey);
}

void CTqTSOverlay::GetItemInfo(LONG* itemType, CString* itemTypeKey, LONG* unit, CString* unitKey) const {
  if (itemType) *itemType = m_itemType;
  if (itemTypeKey) *itemTypeKey = m_itemTypeKey;
  if (unit) *unit = m_unit;
  if (unitKey) *unitKey = m_unitKey;
}

void CTqTSOverlay::Draw(CDC* dc) {
  CTqChart* chart = GetParent();
  if (!chart) return;
  // The active system belongs to the chart, so it is put back at the end; otherwise later mapping
  // would go through this series' system.
  CTqCoordinateSystem* previous = chart->GetActiveCoordinateSystem();
  // A series of the secondary axis maps through the second coordinate system.
  chart->SetActiveCoordinateSystemByNum(GetCoordinateSystemNumber());
  DrawLineData(dc);
  DrawPointData(dc);
  if (previous) chart->SetActiveCoordinateSystem(previous);
}

void CTqTSOverlay::DrawLineData(CDC* dc) {
  if (!m_linePresentation.GetDisplayOn()) return;
  if (m_linePresentation.IsFilledBelowCurve())
    _DrawFilledData(dc);
  else
    _DrawLines(dc);
}

void CTqTSOverlay::_DrawFilledData(CDC* dc) {
  CTqRectangle view;
  GetView(&view);
  CPen nullPen;
  nullPen.CreatePen(PS_NULL, 0, RGB(0, 0, 0));
  CBrush brush;
  brush.CreateSolidBrush(m_linePresentation.GetColor());
  CPen* oldPen = dc->SelectObject(&nullPen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  const double* t = m_times.data();
  const double* d = m_values.data();
  const int n = _DrawableSteps();
  const int type = m_seriesType;
  // Types 0 and 1 fill down to the lower edge of the view, types 3 and 4 down to zero or to that
  // edge if it is lower. An edge at 20 gives 20 for the first two and 0 for the others; an edge at
  // -5 gives -5 for both.
  const double base = (type == 0 || type == 1) ? view.y0 : std::min(view.y0, 0.0);
  auto quad = [&](double xa, double ya0, double ya1, double xb, double yb1, double yb0) {
    const CTqPoint points[4] = {CTqPoint(xa, ya0), CTqPoint(xa, ya1), CTqPoint(xb, yb1), CTqPoint(xb, yb0)};
    DrawPolygon(dc, points, 4, 1);
  };
  double p = (n > 0 && _Valid(0)) ? d[0] : 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    switch (type) {
      case 0:
        if (_Valid(i) && _Valid(i + 1)) quad(t[i], base, d[i], t[i + 1], d[i + 1], base);
        break;
      case 1:
        if (_Valid(i + 1)) {
          // p is the last valid value, or 0 if the first one is missing. For 3, missing, 5 the
          // first step draws nothing and the second runs from 3 at t[1] to 5 at t[2].
          quad(t[i], base, p, t[i + 1], d[i + 1], base);
          p = d[i + 1];
        }
        break;
      case 2:
        if (!_Valid(i + 1)) break;
        if (view.y0 < 0.0) {
          // When the view reaches below zero the area goes on down to its edge and has four
          // corners; otherwise it starts at zero height and is a triangle.
          quad(t[i], view.y0, 0.0, t[i + 1], d[i + 1], view.y0);
        } else {
          const CTqPoint points[3] = {CTqPoint(t[i], 0.0), CTqPoint(t[i + 1], d[i + 1]),
                                      CTqPoint(t[i + 1], 0.0)};
          DrawPolygon(dc, points, 3, 1);
        }
        break;
      case 3:
        if (_Valid(i + 1)) quad(t[i], base, d[i + 1], t[i + 1], d[i + 1], base);
        break;
      case 4:
        if (_Valid(i)) quad(t[i], base, d[i], t[i + 1], d[i], base);
        break;
      default:
        break;
    }
  }
  // The local pen and brush must be deselected before they are destroyed at the end of the method.
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

void CTqTSOverlay::_DrawLines(CDC* dc) {
  SLineStyle* style = SelectLineStyle(dc, &m_linePresentation);
  double* t = m_times.data();
  double* d = m_values.data();
  const int n = _DrawableSteps();
  const bool angle = m_unit == 2400 || m_unit == 2401;
  switch (m_seriesType) {
    case 0:
      if (angle) {
        // A jump across the wrap-around of an angle is left out.
        const double halfTurn = m_unit == 2400 ? kPi : 180.0;
        // In degrees a step from 350 to 10 differs by 340, more than 180, and is left out; one
        // from 10 to 170 differs by 160 and is drawn.
        for (int i = 0; i + 1 < n; ++i)
          if (_Valid(i) && _Valid(i + 1) && !(std::fabs(d[i + 1] - d[i]) > halfTurn))
            DrawLine(dc, t[i], d[i], t[i + 1], d[i + 1], 1);
      } else {
        DrawPolyLine(dc, t, d, n, m_deleteValue);
      }
      break;
    case 1: {
      double p = (n > 0 && _Valid(0)) ? d[0] : 0.0;
      for (int i = 0; i + 1 < n; ++i)
        if (_Valid(i + 1)) {
          DrawLine(dc, t[i], p, t[i + 1], d[i + 1], 1);
          p = d[i + 1];
        }
      break;
    }
    case 2:
      for (int i = 0; i + 1 < n; ++i)
        if (_Valid(i + 1)) {
          DrawLine(dc, t[i], 0.0, t[i + 1], d[i + 1], 1);
          DrawLine(dc, t[i + 1], d[i + 1], t[i + 1], 0.0, 1);
        }
      break;
    case 3:
      for (int i = 0; i + 1 < n; ++i)
        if (_Valid(i + 1)) {
          // The riser at t[i] joins the previous level to the new one, starting from 0 if the
          // previous value is missing: values 2 and 5 give a riser from 2 to 5 at t[0], then the
          // level 5 up to t[1].
          DrawLine(dc, t[i], _Valid(i) ? d[i] : 0.0, t[i], d[i + 1], 1);
          DrawLine(dc, t[i], d[i + 1], t[i + 1], d[i + 1], 1);
        }
      break;
    case 4:
      for (int i = 0; i + 1 < n; ++i)
        if (_Valid(i)) {
          DrawLine(dc, t[i], d[i], t[i + 1], d[i], 1);
          // Mirror of type 3: the riser stands at the end of the step and goes to the next value,
          // or to 0 if that is missing.
          DrawLine(dc, t[i + 1], d[i], t[i + 1], _Valid(i + 1) ? d[i + 1] : 0.0, 1);
        }
      break;
    default:
      break;
  }
  RestoreLineStyle(dc, style);
}

void CTqTSOverlay::DrawPointData(CDC* dc) {
  if (!m_pointPresentation.GetDisplayOn()) return;
  SPointStyle* style = SelectPointStyle(dc, &m_pointPresentation);
  const CTqPointSetStyle set(&m_pointPresentation, m_markerSpacing, m_markerOffset);
  DrawPointSet(dc, m_times.data(), m_values.data(), _DrawableSteps(), &set, m_deleteValue);
  RestorePointStyle(dc, style);
}
