#include "TqChart/mapbase/TqValueInterpolator2D.h"

#include <cmath>
#include <numbers>

#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqLaplaceWeights.h"
#include "TqChart/mapbase/TqVertexElement.h"

namespace {

const LONG kRadian = 2400;
const LONG kDegree = 2401;

// The full turn of an angle unit; 0 for other units.
double _period(LONG unit) {
  if (unit == kRadian) return 2.0 * std::numbers::pi;
  if (unit == kDegree) return 360.0;
  return 0.0;
}

}  // namespace

CTqValueInterpolator2D::CTqValueInterpolator2D(LONG unit) : m_unit(unit), m_largestValue(0.0) {}

CTqValueInterpolator2D::~CTqValueInterpolator2D() = default;

void CTqValueInterpolator2D::AddPoint(const CTqZPoint& p) {
  if (m_points.empty() || p.z > m_largestValue) m_largestValue = p.z;
  m_points.push_back(p);
}

void CTqValueInterpolator2D::Empty() {
  m_points.clear();
  m_largestValue = 0.0;
}

void CTqValueInterpolator2D::SetUnit(LONG unit) { m_unit = unit; }

double CTqValueInterpolator2D::GetUpperLimit(double v) const {
  const double period = _period(m_unit) / 2.0;
  if (period == 0.0) return v;
  const double b = std::floor(v / period) * period;
  return b == (v / period) * period ? b : b + period;
}

double CTqValueInterpolator2D::GetValue(double x, double y) const {
  const double del = CTqVertexElement::GetDeleteValue();
  const double turn = _period(m_unit);
  double result = del;
  if (!m_points.empty()) {
    STqLaplaceMoments moments;
    for (const CTqZPoint& p : m_points) {
      const double dx = p.x - x;
      const double dy = p.y - y;
      if (dx == 0.0 && dy == 0.0) return p.z;
      moments.Add(dx, dy);
    }
    moments.TakeAxes();
    for (const CTqZPoint& p : m_points) moments.Add(p.x - x, p.y - y);
    double sumWZ = 0.0, sumW = 0.0, sumVZ = 0.0, sumV = 0.0;
    for (const CTqZPoint& p : m_points) {
      if (TqIsDeleteValue(p.z, del)) continue;
      double z = p.z;
      // Unwrap towards the largest value: whole turns up until z lies within half
      // a turn below it. Counted at once, so a far-off value cannot stall the loop.
      if (turn != 0.0 && std::isfinite(z) && m_largestValue - z > turn / 2.0)
        z += std::ceil((m_largestValue - z - turn / 2.0) / turn) * turn;
      const double dx = p.x - x;
      const double dy = p.y - y;
      // Two points, or points on a line beside (x, y), cannot be balanced:
      // their weights are rounding noise, counted as none.
      if (const double w = moments.Weight(x, y, dx, dy); w > 0.0) {
        sumWZ += w * z;
        sumW += w;
      }
      const double v = 1.0 / std::sqrt(dx * dx + dy * dy);
      sumVZ += v * z;
      sumV += v;
    }
    if (sumW > 0.0) {
      result = sumWZ / sumW;
    } else if (sumV > 0.0) {
      result = sumVZ / sumV;
    }
  }
  // The delete value is a marker, not an angle: it is never shifted.
  if (turn != 0.0 && result != del && GetUpperLimit(m_largestValue) < result) result -= turn;
  return result;
}
