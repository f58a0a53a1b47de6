/*
 * Draws a set of points as lines, polygons and symbols, with the column order deciding what the
 * third and fourth columns mean. Draw sets the coordinate system and the angle mapping, then runs
 * the line and point stages whose styles are switched on. The line stage draws all points as one
 * figure in the plain order and otherwise draws the pieces that _ConnectedLines cuts out by the
 * connectivity column. The same column order selects the value range for colours and the texts
 * that name each column. The data and the legend are borrowed pointers.
 */
#include "TqXYZOverlay.h"

#include "TqChart/foundation/TqPolygon.h"
#include "TqChart/mapbase/TqActiveSystemScope.h"
#include "TqLineStyleScope.h"
#include "TqSymbolGeometry.h"

CTqXYZOverlay::CAnnotation::~CAnnotation() = default;

// Descriptors and labels are stored by meaning, in the order x, y, z, connectivity, not by file
// column. Both lists must keep four entries, because _DescriptorOf returns indexes up to 3 that
// are used without a bounds check.
CTqXYZOverlay::CTqXYZOverlay()
    : CTqZOverlay(),
      m_data(nullptr),
      m_columnOrder(E_XYZ),
      m_descriptors{
          {"x coordinate", "x"}, {"y coordinate", "y"}, {"z coordinate", "z"}, {"connectivity", "c"}},
      m_labels{"x", "y", "z", "c"},
      m_polygonMode(0),
      m_symbolType(E_SYMBOL_POINT),
      m_pointStyle(E_SQUARE, 0.5f, CTqPointPresentation::E_POINT_COLOR_FILLED, "XYZ Points", "", 0, 1),
      m_lineStyle(0.5f, 0, "XYZ Polyline", "", 0, 0),
      m_orientationType(E_ORIENT_FIXED),
      m_orientationAngle(0.0),
      m_drawingOrder(E_ORDER_FILE),
      m_pointFrequency(1),
      m_scaleFactor(1.0),
      m_fixedSize(1),
      m_palette(1),
      m_colorLegend(nullptr),
      m_colorModel(0),
      m_annotationType(E_ANNOTATION_NONE),
      m_showUnits(1),
      m_annotationStyle(E_ANNOTATION_ALIGNED),
      m_textListAlign(CTqChart::E_TEXTLIST_CENTER),
      m_annotationColor(0),
      m_deleteValue(-1e-35),
      m_visibleThreshold(500000) {}

CTqXYZOverlay::~CTqXYZOverlay() = default;

CString CTqXYZOverlay::GetOverlayType() { return "XYZ Overlay"; }

CTqXYZData* CTqXYZOverlay::SetData(CTqXYZData* data) {
  CTqXYZData* previous = m_data;
  m_data = data;
  SetDataValid(data != nullptr);
  return previous;
}

CTqXYZData* CTqXYZOverlay::GetData() { return m_data; }

// Column order 3 takes its range from c and orders 0 to 2 from z. Without data, or with another
// order value, both results stay 0.
void CTqXYZOverlay::_ValueRange(double& min, double& max) const {
  min = max = 0.0;
  if (!m_data) return;
  if (m_columnOrder == E_XYC_VALUE)
    m_data->GetCextreme(min, max);
  else if (m_columnOrder >= E_XYZ && m_columnOrder <= E_XYZC)
    m_data->GetZextreme(min, max);
}

double CTqXYZOverlay::GetZMin() {
  double min = 0.0, max = 0.0;
  _ValueRange(min, max);
  return min;
}

double CTqXYZOverlay::GetZMax() {
  double min = 0.0, max = 0.0;
  _ValueRange(min, max);
  return max;
}

int CTqXYZOverlay::GetZIndex() const { return m_columnOrder == E_XYC_VALUE ? 1 : 0; }

void CTqXYZOverlay::SetColorLegendOverlay(CTqColorLegendOverlay* legend) { m_colorLegend = legend; }
CTqColorLegendOverlay* CTqXYZOverlay::GetColorLegendOverlay() { return m_colorLegend; }

void CTqXYZOverlay::SetPointFrequency(int frequency) {
  // Values outside the range are ignored and the old frequency stays. The lower limit matters
  // because _Walk advances its index by this number, and a step of 0 would never end.
  if (frequency >= 1 && frequency <= 1000000) m_pointFrequency = frequency;
}

void CTqXYZOverlay::SetPointSymbolType(EPointSymbolType type) {
  m_symbolType = type;
  // After a change to another type and back, the metafile has to be read again through
  // SetEnhancedMetafileProperties.
  if (type != E_SYMBOL_METAFILE) m_metafile.Free();
}

void CTqXYZOverlay::SetEnhancedMetafileProperties(const CString& file, CTqEnhancedMetafile::EAlignType alignment,
                                                  float pivotX, float pivotY) {
  // Does nothing unless the symbol type is already the metafile, so call SetPointSymbolType first.
  tqsymbol::SetMetafileProperties(m_metafile, m_symbolType == E_SYMBOL_METAFILE, file, alignment, pivotX, pivotY);
}

void CTqXYZOverlay::GetEnhancedMetafileProperties(CString& file, CTqEnhancedMetafile::EAlignType& alignment,
                                                  float& pivotX, float& pivotY) const {
  tqsymbol::GetMetafileProperties(m_metafile, file, alignment, pivotX, pivotY);
}

void CTqXYZOverlay::SetEnhancedMetafileOrientation(EPointOrientationType type, double angle) {
  m_orientationType = type;
  m_orientationAngle = angle;
}

void CTqXYZOverlay::GetEnhancedMetafileOrientation(EPointOrientationType& type, double& angle) const {
  type = m_orientationType;
  angle = m_orientationAngle;
}

int CTqXYZOverlay::GetVariableCount() const { return m_data ? m_data->GetColumnCount() : 0; }

// Turns a file column into an index of the descriptor and label lists. With column order 1, column
// 2 gives 3 (connectivity) and column 3 gives 2 (z); with order 0 or 2 the column is its own
// index. Columns outside 0 to 3 give -1, which both text methods check before indexing.
int CTqXYZOverlay::_DescriptorOf(int column) const {
  // Orders 1 and 3 hold the connectivity in the third column and z in the fourth.
  static const int kSwapped[4] = {0, 1, 3, 2};
  if (column < 0 || column > 3) return -1;
  return (m_columnOrder == E_XYC || m_columnOrder == E_XYC_VALUE) ? kSwapped[column] : column;
}

CString CTqXYZOverlay::GetVariableText(ETextType type, int column) const {
  const int d = _DescriptorOf(column);
  if (d < 0) return CString();
  switch (type) {
    case E_TEXT_LONG:
      return m_descriptors[d].first;
    case E_TEXT_SHORT:
      return m_descriptors[d].second;
    case E_TEXT_LABEL:
      return m_labels[d];
    default:
      return CString();
  }
}

// The text belongs to the meaning, not to the column: one set for column 2 under order 0 is found
// at column 3 after a change to order 1. An unknown column or text type changes nothing.
void CTqXYZOverlay::SetVariableText(ETextType type, int column, const CString& text) {
  const int d = _DescriptorOf(column);
  if (d < 0) return;
  switch (type) {
    case E_TEXT_LONG:
      m_descriptors[d].first = text;
      break;
    case E_TEXT_SHORT:
      m_descriptors[d].second = text;
      break;
    case E_TEXT_LABEL:
      m_labels[d] = text;
      break;
    default:
      break;
  }
}

void CTqXYZOverlay::Draw(CDC* dc) {
  PreRender();
  CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  // The previous mapping is kept and set again at the end, so a return added between the two calls
  // would leave the chart with the changed one.
  const CTqChart::EAngleMappingType mapping = SetAngleMapping(CTqChart::E_NORTH_CLOCKWISE);
  // Lines go first so that the symbols are drawn over them.
  if (m_lineStyle.GetDisplayOn()) DrawLines(dc);
  if (m_pointStyle.GetDisplayOn()) DrawPoints(dc);
  SetAngleMapping(mapping);
}

void CTqXYZOverlay::DrawLines(CDC* dc) {
  if (m_polygonMode)
    DrawPolygons(dc);
  else
    DrawPolylines(dc);
}

// Collects runs of points from a connectivity of 1 to the next 0. The values 1, 1, 0, 0, 1, 0 give
// a line of three points and a line of two; the fourth point belongs to neither, because no line
// is open there. While a line is open, every point joins it whatever its value, so a second 1 does
// not start a new line. The data must be set, as the pointer is not checked here.
std::vector<std::vector<CTqPoint>> CTqXYZOverlay::_ConnectedLines() const {
  std::vector<std::vector<CTqPoint>> lines;
  const bool fourth = m_columnOrder == E_XYZC;
  std::vector<CTqPoint> open;
  bool isOpen = false;
  for (const CTqZCPoint& p : *m_data->GetData()) {
    // Order 2 has the connectivity in c; the other orders that reach this method have it in the
    // third column, which is stored as z.
    const double connectivity = fourth ? p.c : p.z;
    if (isOpen) {
      open.emplace_back(p.x, p.y);
    } else if (connectivity == 1.0) {
      open.assign(1, CTqPoint(p.x, p.y));
      isOpen = true;
    }
    // Tested after the point has been added, so the point marked 0 is the last one of its line.
    if (connectivity == 0.0 && isOpen) {
      // Opened by a 1 and closed by a later 0: at least two points.
      lines.push_back(std::move(open));
      // A moved-from vector has unspecified contents, so it is cleared before it is used again.
      open.clear();
      isOpen = false;
    }
  }
  return lines;
}

void CTqXYZOverlay::DrawPolylines(CDC* dc) {
  if (!m_data || !dc) return;
  // Holds the line style for all the drawing below and lives until the method returns.
  CTqLineStyleScope scope(*this, dc, &m_lineStyle);
  const std::vector<CTqZCPoint>& points = *m_data->GetData();
  if (m_columnOrder == E_XYZ) {
    // The data's elements also carry z and c, so x and y are copied into an array of plain points
    // that can be passed as a pointer and a count.
    const std::vector<CTqPoint> line(points.begin(), points.end());
    DrawPolyLine(dc, line.data(), static_cast<int>(line.size()), m_deleteValue);
  } else if (m_columnOrder >= E_XYC && m_columnOrder <= E_XYC_VALUE) {
    for (const std::vector<CTqPoint>& line : _ConnectedLines())
      DrawPolyLine(dc, line.data(), static_cast<int>(line.size()), -1e-255);
  }
}

void CTqXYZOverlay::DrawPolygons(CDC* dc) {
  if (!m_data || !dc) return;
  CTqLineStyleScope scope(*this, dc, &m_lineStyle);
  auto draw = [&](const auto& line) {
    // The size passed is at least 1, even when the data hold no points.
    CTqPolygon polygon(static_cast<LONG>(line.size() > 0 ? line.size() : 1));
    for (const CTqPoint& p : line) polygon.AddPoint(p);
    DrawPolygon(dc, &polygon, 1);
  };
  // In this order all the points form a single polygon; in orders 1 to 3 each connected line
  // becomes its own.
  if (m_columnOrder == E_XYZ) {
    draw(*m_data->GetData());
  } else if (m_columnOrder >= E_XYC && m_columnOrder <= E_XYC_VALUE) {
    for (const std::vector<CTqPoint>& line : _ConnectedLines()) draw(line);
  }
}
