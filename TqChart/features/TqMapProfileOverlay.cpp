/*
 * Draws a map profile through two overlays: the base line as a polyline with symbols, and the
 * spatial line as a polyline or as arrows from the base line, with symbols whose colour, size and
 * turn can follow the three point values. Both build on a common class that holds the profile
 * data, the styles and the delete value taken from the data's reader. Draw runs inside
 * _DrawScoped, which sets the coordinate system and angle mapping, and dispatches on line and
 * symbol type, line first so that symbols lie on top. _ForEachSymbol decides which points get a
 * symbol and in what order.
 */
#include "TqMapProfileOverlay.h"

#include <algorithm>
#include <cmath>

#include "TqChart/mapbase/TqActiveSystemScope.h"
#include "TqChart/mapbase/TqUnitConverter.h"
#include "TqLineStyleScope.h"
#include "TqPointFileText.h"
#include "TqSymbolGeometry.h"

namespace {
// Handed to DrawPolyLine as the missing marker for the base line, independent of the delete value
// of the file, which applies to the spatial line.
constexpr double kBaselineDelete = -1e-255;
constexpr LONG kDegreeUnit = 2401;
}  // namespace

// ---- CTqMapProfileOverlay

CTqMapProfileOverlay::CTqMapProfileOverlay()
    : CTqZOverlay(),
      m_profileData(nullptr),
      m_symbolType(E_SYMBOL_POINT),
      m_pointStyle(E_SQUARE, 0.5f, CTqPointPresentation::E_POINT_WHITE_FILLED, "Profile Points", "", 0, 1),
      m_lineStyle(0.5f, 0, "Profile", "", 0, 1),
      m_orientationType(E_ORIENT_FIXED),
      m_orientationAngle(0.0),
      m_drawingOrder(E_ORDER_FORWARD),
      m_pointFrequency(1),
      m_deleteValue(-1e-35) {}

CTqMapProfileOverlay::~CTqMapProfileOverlay() = default;

CTqMapProfileData* CTqMapProfileOverlay::SetProfileData(CTqMapProfileData* data) {
  CTqMapProfileData* previous = m_profileData;
  m_profileData = data;
  // The delete value is picked up only here, and the data have a reader only once CreateGeometry
  // has accepted one, so the geometry should be built before the data are set. Without a reader
  // the previous delete value stays.
  if (data && data->GetGrdReader()) m_deleteValue = data->GetGrdReader()->GetDeleteValueDouble();
  SetDataValid(data != nullptr);
  return previous;
}

CTqMapProfileData* CTqMapProfileOverlay::GetProfileData() { return m_profileData; }

void CTqMapProfileOverlay::SetPointSymbolType(EPointSymbolType type) {
  m_symbolType = type;
  // Leaving the metafile type drops the loaded picture, so going back to it later needs the
  // metafile properties set again.
  if (type != E_SYMBOL_METAFILE) m_metafile.Free();
}

void CTqMapProfileOverlay::SetEnhancedMetafileProperties(const CString& file, CTqEnhancedMetafile::EAlignType alignment,
                                                         float pivotX, float pivotY) {
  tqsymbol::SetMetafileProperties(m_metafile, m_symbolType == E_SYMBOL_METAFILE, file, alignment, pivotX, pivotY);
}

void CTqMapProfileOverlay::GetEnhancedMetafileProperties(CString& file, CTqEnhancedMetafile::EAlignType& alignment,
                                                         float& pivotX, float& pivotY) const {
  tqsymbol::GetMetafileProperties(m_metafile, file, alignment, pivotX, pivotY);
}

void CTqMapProfileOverlay::SetEnhancedMetafileOrientation(EPointOrientationType type, double angle) {
  m_orientationType = type;
  m_orientationAngle = angle;
}

void CTqMapProfileOverlay::GetEnhancedMetafileOrientation(EPointOrientationType& type, double& angle) const {
  type = m_orientationType;
  angle = m_orientationAngle;
}

void CTqMapProfileOverlay::SetPointFrequency(int frequency) {
  // A frequency outside the range is ignored and the old one kept. The lower bound matters most:
  // it is the step of the loop in _ForEachSymbol, which would not advance with 0.
  if (frequency >= 1 && frequency <= 1000000) m_pointFrequency = frequency;
}

template <class F>
void CTqMapProfileOverlay::_ForEachSymbol(size_t count, F&& f) const {
  // An order that is neither forward nor reverse draws no symbols. Reverse counts from the last
  // point, so thinning can select other points than forward does: with 10 points and a frequency
  // of 4, forward visits 0, 4, 8 and reverse visits 9, 5, 1.
  if (m_drawingOrder != E_ORDER_FORWARD && m_drawingOrder != E_ORDER_REVERSE) return;
  const bool reverse = m_drawingOrder == E_ORDER_REVERSE;
  for (size_t k = 0; k < count; k += static_cast<size_t>(m_pointFrequency)) f(reverse ? count - 1 - k : k);
}

template <class F>
void CTqMapProfileOverlay::_DrawScoped(CDC* dc, F&& draw) {
  PreRender();
  // The scope object lasts to the end of the method, so the drawing and the return to the former
  // angle mapping both happen while this overlay's coordinate system is active. Angles computed
  // inside draw() rely on the north-clockwise mapping set here.
  CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  const CTqChart::EAngleMappingType mapping = SetAngleMapping(CTqChart::E_NORTH_CLOCKWISE);
  draw();
  SetAngleMapping(mapping);
  (void)dc;
}

// ---- CTqMapProfileBaselineOverlay

CTqMapProfileBaselineOverlay::CTqMapProfileBaselineOverlay() : CTqMapProfileOverlay() {
  // By default the base line shows as a light grey line without symbols, which leaves the emphasis
  // to the spatial line.
  m_pointStyle.SetDisplayOn(0);
  m_lineStyle.SetColor(0xC0C0C0);
}

CTqMapProfileBaselineOverlay::~CTqMapProfileBaselineOverlay() = default;

CString CTqMapProfileBaselineOverlay::GetOverlayType() { return "Map Profile Baseline Overlay"; }

void CTqMapProfileBaselineOverlay::Draw(CDC* dc) {
  _DrawScoped(dc, [&] {
    if (m_lineStyle.GetDisplayOn()) DrawBaseline(dc);
    if (m_pointStyle.GetDisplayOn()) DrawBaselinePoints(dc);
  });
}

void CTqMapProfileBaselineOverlay::DrawBaseline(CDC* dc) {
  if (!m_profileData) return;
  CTqLineStyleScope scope(*this, dc, &m_lineStyle);
  const std::vector<CTqPoint>& line = *m_profileData->GetBaseline();
  DrawPolyLine(dc, line.data(), static_cast<int>(line.size()), kBaselineDelete);
}

void CTqMapProfileBaselineOverlay::DrawBaselinePoints(CDC* dc) {
  if (m_symbolType == E_SYMBOL_POINT)
    DrawBaselinePointsUsingSolidColor(dc);
  else if (m_symbolType == E_SYMBOL_METAFILE)
    DrawBaselinePointsUsingEMF(dc);
}

void CTqMapProfileBaselineOverlay::DrawBaselinePointsUsingSolidColor(CDC* dc) {
  if (!m_profileData) return;
  const std::vector<CTqPoint>& line = *m_profileData->GetBaseline();
  SPointStyle* style = SelectPointStyle(dc, &m_pointStyle);
  // Style and clipping are undone in the opposite order after the loop, so nothing may return
  // between here and RestorePointStyle.
  SetClippingToView(dc);
  _ForEachSymbol(line.size(), [&](size_t i) {
    DrawPoint(dc, line[i].x, line[i].y, m_pointStyle.GetSizeIn_mm(), m_pointStyle.GetPointType(), 1);
  });
  RestoreClipping(dc);
  RestorePointStyle(dc, style);
}

void CTqMapProfileBaselineOverlay::DrawBaselinePointsUsingEMF(CDC* dc) {
  if (!m_profileData || !_HasMetafile()) return;
  const std::vector<CTqPoint>& line = *m_profileData->GetBaseline();
  double angle = m_orientationAngle;
  // All symbols share one angle, taken from the straight connection of the first and last point
  // rather than from each segment; bends in between have no influence. Orientation by value has no
  // effect here, since base line points carry no values, and leaves just the fixed angle.
  if (m_orientationType == E_ORIENT_LINE && !line.empty()) {
    const double dx = line.back().x - line.front().x, dy = line.back().y - line.front().y;
    // atan2 counts anticlockwise from the x axis, so a line towards positive x gives 0 and one
    // towards positive y gives 90 degrees before the mapping is applied. The fixed angle is added
    // on top as a turn relative to the line.
    angle += CartesianAngleToCurrentMapping(std::atan2(dy, dx) * 180.0 / M_PI);
  }
  SetClippingToView(dc);
  _ForEachSymbol(line.size(), [&](size_t i) {
    DrawEnhancedMetafile(dc, line[i].x, line[i].y, angle, m_pointStyle.GetSizeIn_mm(), &m_metafile, 1);
  });
  RestoreClipping(dc);
}

// ---- CTqMapProfileSpatialLineOverlay

CTqMapProfileSpatialLineOverlay::CTqMapProfileSpatialLineOverlay()
    : CTqMapProfileOverlay(),
      m_lineType(E_LINE_POLYLINE),
      m_vectorStyle(E_VECTOR_RAW),
      m_arrowCount(10),
      m_palette(1),
      m_scaleFactor(1.0),
      m_sizeType(E_SIZE_STYLE),
      m_colorLegend(nullptr),
      m_colorModel(0) {
  m_pointStyle.SetPointStyle(CTqPointPresentation::E_POINT_COLOR_FILLED);
}

CTqMapProfileSpatialLineOverlay::~CTqMapProfileSpatialLineOverlay() = default;

CString CTqMapProfileSpatialLineOverlay::GetOverlayType() { return "Map Profile Spatial Line Overlay"; }

void CTqMapProfileSpatialLineOverlay::SetColorLegendOverlay(CTqColorLegendOverlay* legend) { m_colorLegend = legend; }
CTqColorLegendOverlay* CTqMapProfileSpatialLineOverlay::GetColorLegendOverlay() { return m_colorLegend; }

void CTqMapProfileSpatialLineOverlay::SetVectorStyle(EVectorStyle style, int arrowCount) {
  m_vectorStyle = style;
  m_arrowCount = arrowCount;
}

void CTqMapProfileSpatialLineOverlay::GetVectorStyle(EVectorStyle& style, int& arrowCount) const {
  style = m_vectorStyle;
  arrowCount = m_arrowCount;
}

void CTqMapProfileSpatialLineOverlay::_ValueRange(double& minimum, double& maximum) {
  // The calls name the base class because GetZMin and GetZMax of this class come back to this
  // method; unqualified calls would recurse without end. These values remain the answer when there
  // is no reader or no open file.
  minimum = CTqZOverlay::GetZMin();
  maximum = CTqZOverlay::GetZMax();
  CTqMapProfileGrdReader* reader = m_profileData ? m_profileData->GetGrdReader() : nullptr;
  if (!reader || !reader->GetFile()) return;
  int item = 1, unused = 1;
  // Only the first point item is wanted, the one that fills value1 and colours the symbols; both
  // other outputs go to the same throwaway variable.
  reader->GetPointItems(item, unused, unused);
  reader->GetItemMinMax(item, minimum, maximum);
}

double CTqMapProfileSpatialLineOverlay::GetZMin() {
  double minimum = 0.0, maximum = 0.0;
  _ValueRange(minimum, maximum);
  return minimum;
}

double CTqMapProfileSpatialLineOverlay::GetZMax() {
  double minimum = 0.0, maximum = 0.0;
  _ValueRange(minimum, maximum);
  return maximum;
}

void CTqMapProfileSpatialLineOverlay::Draw(CDC* dc) {
  _DrawScoped(dc, [&] {
    if (m_lineStyle.GetDisplayOn()) {
      if (m_lineType == E_LINE_POLYLINE)
        DrawSpatialLine(dc);
      else if (m_lineType == E_LINE_VECTOR_PROFILE)
        DrawVectorProfile(dc);
    }
    if (m_pointStyle.GetDisplayOn()) DrawSpatialLinePoints(dc);
  });
}

void CTqMapProfileSpatialLineOverlay::DrawSpatialLine(CDC* dc) {
  if (!m_profileData) return;
  CTqLineStyleScope scope(*this, dc, &m_lineStyle);
  const std::vector<CTqSpatialLinePoint>& spatial = *m_profileData->GetSpatialLine();
  // DrawPolyLine takes a contiguous array of plain points, so the positions are copied out of the
  // larger spatial points. Markers are copied too and are left for DrawPolyLine to recognise by
  // m_deleteValue.
  const std::vector<CTqPoint> line(spatial.begin(), spatial.end());
  DrawPolyLine(dc, line.data(), static_cast<int>(line.size()), m_deleteValue);
}

void CTqMapProfileSpatialLineOverlay::DrawVectorProfile(CDC* dc) {
  if (m_vectorStyle == E_VECTOR_RAW)
    DrawVectorProfileRaw(dc);
  else if (m_vectorStyle == E_VECTOR_INTERPOLATED)
    DrawVectorProfileInterpolated(dc);
}

void CTqMapProfileSpatialLineOverlay::DrawVectorProfileRaw(CDC* dc) {
  if (!m_profileData) return;
  CTqLineStyleScope scope(*this, dc, &m_lineStyle);
  const std::vector<CTqPoint>& base = *m_profileData->GetBaseline();
  const std::vector<CTqSpatialLinePoint>& spatial = *m_profileData->GetSpatialLine();
  for (size_t k = 0; k < base.size() && k < spatial.size(); ++k) {
    // One arrow per point, from the base line to the spatial point of the same index; points
    // without a position get none.
    if (_Valid(spatial[k])) DrawArrow(dc, base[k].x, base[k].y, spatial[k].x, spatial[k].y, 1);
  }
}

void CTqMapProfileSpatialLineOverlay::DrawVectorProfileInterpolated(CDC* dc) {
  if (!m_profileData || m_arrowCount < 1) return;
  const std::vector<CTqPoint>& base = *m_profileData->GetBaseline();
  const std::vector<CTqSpatialLinePoint>& spatial = *m_profileData->GetSpatialLine();
  // Checking for no points before the subtraction below matters, because points - 1 on an unsigned
  // 0 would wrap to a huge index.
  const size_t points = std::min(base.size(), spatial.size());
  if (points == 0) return;
  CTqLineStyleScope scope(*this, dc, &m_lineStyle);
  const size_t c = points - 1;
  const int n = m_arrowCount;
  for (int i = 0; i < n; ++i) {
    // One arrow stands at the start; more spread evenly from the first point to the last.
    const double d = n > 1 ? static_cast<double>(c) / (n - 1) * i : 0.0;
    // f and o are the points on either side of position d, and t is the share of the second. With
    // 5 points and 9 arrows the spacing is 0.5, so arrow i = 3 has d = 1.5, f = 1, o = 2, t = 0.5.
    // At the last arrow d = 4, and the limit keeps o at 4 instead of reading past the end.
    const size_t f = std::min(static_cast<size_t>(std::floor(d)), c);
    const size_t o = std::min(f + 1, c);
    const double t = d - static_cast<double>(f);
    // Blending a marker with a real coordinate would give a false position, so an arrow needs both
    // neighbours to be placed.
    if (!_Valid(spatial[f]) || !_Valid(spatial[o])) continue;
    auto blend = [t](double a, double b) { return (1.0 - t) * a + t * b; };
    DrawArrow(dc, blend(base[f].x, base[o].x), blend(base[f].y, base[o].y), blend(spatial[f].x, spatial[o].x),
              blend(spatial[f].y, spatial[o].y), 1);
  }
}

void CTqMapProfileSpatialLineOverlay::DrawSpatialLinePoints(CDC* dc) {
  if (m_symbolType == E_SYMBOL_POINT) {
    if (m_palette)
      DrawSpatialLinePointsUsingPalette(dc);
    else
      DrawSpatialLinePointsUsingSolidColor(dc);
  } else if (m_symbolType == E_SYMBOL_METAFILE) {
    DrawSpatialLinePointsUsingEMF(dc);
  }
}

int CTqMapProfileSpatialLineOverlay::_SymbolPixels(const CTqSpatialLinePoint& p) const {
  // With unit size a symbol is as large as one world unit times the scale factor; otherwise value2
  // is the size in world units. With value2 = 3 and a scale factor of 2 the symbol spans the
  // pixels of 3 world units, doubled.
  if (m_sizeType == E_SIZE_UNIT) return tqsymbol::ClampedPixels(WorldToPixels(1.0, 0) * m_scaleFactor);
  // A negative result tells the callers to leave the symbol out; they draw only from 0 upwards.
  if (p.value2 == m_deleteValue) return -1;
  return tqsymbol::ClampedPixels(WorldToPixels(p.value2, 0) * m_scaleFactor);
}

void CTqMapProfileSpatialLineOverlay::_DrawSolidSymbols(CDC* dc, bool palette) {
  if (!m_profileData) return;
  const std::vector<CTqSpatialLinePoint>& spatial = *m_profileData->GetSpatialLine();
  SPointStyle* style = SelectPointStyle(dc, &m_pointStyle);
  SetClippingToView(dc);
  const EPointType type = m_pointStyle.GetPointType();
  // Remembers the colour class of the brush last selected, so that a run of points in the same
  // class selects it once. It starts at -1 so that the first class found gets its brush selected.
  int current = -1;
  _ForEachSymbol(spatial.size(), [&](size_t i) {
    const CTqSpatialLinePoint& p = spatial[i];
    if (palette) {
      // Only palette drawing needs value1: a point without it is skipped here but still drawn in
      // solid colour.
      if (p.value1 == m_deleteValue) return;
      const int index = GetColorIndex(tqpointfile::ToFloat(p.value1));
      if (index != current && m_pBrushes) {
        dc->SelectObject(&m_pBrushes[index]);
        current = index;
      }
    }
    if (!_Valid(p)) return;
    // The style's size is in millimetres and stays the same on paper, while the other two size
    // types give pixels that follow the map scale.
    if (m_sizeType == E_SIZE_STYLE) {
      DrawPoint(dc, p.x, p.y, m_pointStyle.GetSizeIn_mm(), type, 1);
    } else if (m_sizeType == E_SIZE_UNIT || m_sizeType == E_SIZE_VALUE) {
      const int pixels = _SymbolPixels(p);
      if (pixels >= 0) DrawPoint(dc, p.x, p.y, pixels, type, 1);
    }
  });
  RestoreClipping(dc);
  RestorePointStyle(dc, style);
}

void CTqMapProfileSpatialLineOverlay::DrawSpatialLinePointsUsingPalette(CDC* dc) { _DrawSolidSymbols(dc, true); }

void CTqMapProfileSpatialLineOverlay::DrawSpatialLinePointsUsingSolidColor(CDC* dc) { _DrawSolidSymbols(dc, false); }

double CTqMapProfileSpatialLineOverlay::GetPointAngle(size_t i, double factor, double offset) {
  const std::vector<CTqSpatialLinePoint>& spatial = *m_profileData->GetSpatialLine();
  switch (m_orientationType) {
    case E_ORIENT_VALUE:
      // Value 3 is read directly in the current angle mapping, without the Cartesian conversion
      // used for line directions. The caller has already ruled out a missing value and null
      // profile data.
      return spatial[i].value3 * factor + offset + m_orientationAngle;
    case E_ORIENT_LINE:
      // The direction is taken at this point of the line, and the drawing order is passed along
      // with the delete value so that the helper knows which way the line is followed and which
      // points have no position.
      return CartesianAngleToCurrentMapping(
                 tqsymbol::LineDirection(spatial, i, m_drawingOrder == E_ORDER_REVERSE, m_deleteValue)) +
             m_orientationAngle;
    default:
      return m_orientationAngle;
  }
}

void CTqMapProfileSpatialLineOverlay::DrawSpatialLinePointsUsingEMF(CDC* dc) {
  if (!m_profileData || !_HasMetafile()) return;
  CTqMapProfileGrdReader* reader = m_profileData->GetGrdReader();
  // The reader is needed for the unit of the third point item, which the points themselves do not
  // carry.
  if (!reader) return;
  int unused = 1, item3 = 1;
  reader->GetPointItems(unused, unused, item3);
  // value * factor + offset turns value 3 into degrees.
  const CTqUnitConverter toDegrees(reader->GetQtyItemUserUnit(item3), kDegreeUnit);
  // Converting 0 and 1 samples the linear unit conversion once, sparing a conversion per point: 0
  // yields the offset, and 1 yields factor plus offset, so the offset is subtracted again. For
  // radians 0 gives 0 and 1 gives about 57.3, hence factor 57.3 and offset 0.
  double offset = 0.0, factor = 1.0;
  toDegrees.Convert(offset);
  toDegrees.Convert(factor);
  factor -= offset;
  const std::vector<CTqSpatialLinePoint>& spatial = *m_profileData->GetSpatialLine();
  SetClippingToView(dc);
  _ForEachSymbol(spatial.size(), [&](size_t i) {
    const CTqSpatialLinePoint& p = spatial[i];
    if (!_Valid(p)) return;
    // A point without its turning value has no direction to show.
    if (m_orientationType == E_ORIENT_VALUE && p.value3 == m_deleteValue) return;
    const double angle = GetPointAngle(i, factor, offset);
    if (m_sizeType == E_SIZE_STYLE) {
      DrawEnhancedMetafile(dc, p.x, p.y, angle, m_pointStyle.GetSizeIn_mm(), &m_metafile, 1);
    } else if (m_sizeType == E_SIZE_UNIT || m_sizeType == E_SIZE_VALUE) {
      // Sized by value, a point without value2 gets -1 here and is left out, although its position
      // and angle are known.
      const int pixels = _SymbolPixels(p);
      if (pixels >= 0) DrawEnhancedMetafile(dc, p.x, p.y, angle, pixels, &m_metafile, 1);
    }
  });
  RestoreClipping(dc);
}
