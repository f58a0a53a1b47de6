// The point drawers of CTqXYZOverlay: symbols by palette or in one colour,
// metafile symbols turned by an orientation, and the walk with its thinning
// that they share with the annotation drawers.
#include <cmath>
#include <memory>

#include "TqPointFileText.h"
#include "TqSymbolGeometry.h"
#include "TqXYZOverlay.h"
#include "suite/TqCart/TqMapProjection.h"

// Tests the first point and then each m_pointFrequency-th one, so the result counts candidates for
// drawing, not all points in view. With a frequency of 3, ten points are tested at 0, 3, 6 and 9.
// The frequency must be at least 1, since the loop does not advance at 0.
ULONG CTqXYZOverlay::CountPointsInsideView(const std::vector<CTqZCPoint>& points) const {
  ULONG count = 0;
  for (size_t i = 0; i < points.size(); i += static_cast<size_t>(m_pointFrequency)) {
    if (InsideView(points[i].x, points[i].y, nullptr)) ++count;
  }
  return count;
}

// One thinning step goes to both the symbol drawer and the annotation drawer, so the two must read
// it alike. Symbols are drawn first and the annotations lie over them.
void CTqXYZOverlay::DrawPoints(CDC* dc) {
  if (!m_data) return;
  double step = 0.0;
  if (m_visibleThreshold != 0) {
    const ULONG n = CountPointsInsideView(*m_data->GetData());
    // The step stays 0 up to and including the threshold. With 300 points counted and a threshold
    // of 200 it is 1.5; the cast keeps the fraction that integer division would drop.
    if (n > m_visibleThreshold) step = static_cast<double>(n) / m_visibleThreshold;
  }
  if (m_symbolType == E_SYMBOL_POINT) {
    if (m_palette)
      DrawPointsUsingPalette(dc, step);
    else
      DrawPointsUsingSolidColor(dc, step);
    if (m_annotationType != E_ANNOTATION_NONE) DrawAnnotations(dc, step);
  } else if (m_symbolType == E_SYMBOL_METAFILE) {
    DrawPointsUsingEMF(dc, step);
    if (m_annotationType != E_ANNOTATION_NONE) DrawAnnotationsEMF(dc, step);
  }
}

// m_scaleFactor is a length in world units, so the symbol follows the chart's scale. A fraction of
// 1.0 gives the whole symbol, while DrawAnnotations passes the symbol's right edge.
int CTqXYZOverlay::_ScaledSymbolPixels(double fraction) const {
  return tqsymbol::ClampedPixels(WorldToPixels(m_scaleFactor, 0) * fraction);
}

void CTqXYZOverlay::_DrawSymbol(CDC* dc, const CTqZCPoint& p) {
  const EPointType type = m_pointStyle.GetPointType();
  if (m_fixedSize)
    DrawPoint(dc, p.x, p.y, m_pointStyle.GetSizeIn_mm(), type, 1);
  else
    DrawPoint(dc, p.x, p.y, _ScaledSymbolPixels(1.0), type, 1);
}

void CTqXYZOverlay::DrawPointsUsingPalette(CDC* dc, double step) {
  if (!m_data) return;
  SPointStyle* style = SelectPointStyle(dc, &m_pointStyle);
  SetClippingToView(dc);
  const std::vector<CTqZCPoint>& points = *m_data->GetData();
  // Starts below the palette indices so that the first point selects its brush; later points
  // select one only when the index changes.
  int current = -1;
  _Walk(
      step, false,
      [&](size_t i) {
        // This filter also selects the brush, so the drawing callback relies on it having run last
        // for the same point. Without m_pBrushes the brush is left as it was.
        const double value = _Value(points[i]);
        // Compared as a double, because narrowing to float first could make a nearby value look
        // equal.
        if (value == m_deleteValue) return false;
        const int index = GetColorIndex(tqpointfile::ToFloat(value));
        if (index != current && m_pBrushes) {
          dc->SelectObject(&m_pBrushes[index]);
          current = index;
        }
        return true;
      },
      [&](size_t i) { _DrawSymbol(dc, points[i]); });
  RestoreClipping(dc);
  RestorePointStyle(dc, style);
}

void CTqXYZOverlay::DrawPointsUsingSolidColor(CDC* dc, double step) {
  if (!m_data) return;
  SPointStyle* style = SelectPointStyle(dc, &m_pointStyle);
  SetClippingToView(dc);
  const std::vector<CTqZCPoint>& points = *m_data->GetData();
  _Walk(
      step, false, [](size_t) { return true; }, [&](size_t i) { _DrawSymbol(dc, points[i]); });
  RestoreClipping(dc);
  RestorePointStyle(dc, style);
}

void CTqXYZOverlay::DrawPointsUsingEMF(CDC* dc, double step) {
  if (!m_data || !static_cast<HENHMETAFILE>(m_metafile)) return;
  CString projectionText;
  m_data->GetGeoInfoA(&projectionText, nullptr, nullptr, nullptr);
  const CTqMapProjection projection(projectionText);
  SetClippingToView(dc);
  const std::vector<CTqZCPoint>& points = *m_data->GetData();
  const int reverse = m_drawingOrder == E_ORDER_REVERSE;
  _Walk(
      step, true, [](size_t) { return true; },
      [&](size_t i) {
        const CTqZCPoint& p = points[i];
        const double angle = GetPointAngle(points, i, projection, reverse);
        if (m_fixedSize)
          DrawEnhancedMetafile(dc, p.x, p.y, angle, m_pointStyle.GetSizeIn_mm(), &m_metafile, 1);
        else
          DrawEnhancedMetafile(dc, p.x, p.y, angle, _ScaledSymbolPixels(1.0), &m_metafile, 1);
      });
  RestoreClipping(dc);
}

// m_orientationAngle is added in each mode as a fixed turn. Only the line mode uses reverse, and
// only the convergence mode uses projection.
double CTqXYZOverlay::GetPointAngle(const std::vector<CTqZCPoint>& points, size_t i,
                                    const CTqMapProjection& projection, int reverse) {
  const CTqZCPoint& p = points[i];
  switch (m_orientationType) {
    case E_ORIENT_LINE:
      return CartesianAngleToCurrentMapping(tqsymbol::LineDirection(points, i, reverse != 0, m_deleteValue)) +
             m_orientationAngle;
    case E_ORIENT_CONVERGENCE: {
      double longitude = 0.0, latitude = 0.0;
      projection.Proj2Geo(p.x, p.y, &longitude, &latitude);
      return CartesianAngleToCurrentMapping(projection.GetConvergence(longitude, latitude)) +
             m_orientationAngle;
    }
    case E_ORIENT_VALUE:
      // The value is itself the angle and skips the mapping conversion: 30 with an orientation
      // angle of 15 gives 45.
      return _Value(p) + m_orientationAngle;
    default:
      return m_orientationAngle;
  }
}
