/*
 * Finds the bounding box of a rectangle after a point conversion. Each CTqAreaConverter
 * constructor passes a transformation to a CReprojector, which does all the work while it is being
 * constructed, so GetArea only reads a finished result. There, _Populate converts a cell's corners
 * and widens the shared m_area, _CheckAccuracy compares samples with straight interpolation, and
 * _SubDivide splits cells that fail. A cell must be populated before it is checked, since the
 * check reads its converted corners.
 */
#include "TqAreaConverter.h"

#include <cmath>

namespace {

// Widens the area to take in (x, y); NaN is taken in, so that an unconvertible corner shows.
void Widen(CTqRectangle& area, double x, double y) {
  // Comparisons with NaN are false, so a bound that has become NaN is not replaced by a later
  // finite point.
  if (std::isnan(x) || x < area.x0) area.x0 = x;
  if (std::isnan(x) || x > area.x1) area.x1 = x;
  if (std::isnan(y) || y < area.y0) area.y0 = y;
  if (std::isnan(y) || y > area.y1) area.y1 = y;
}

}  // namespace

CTqAreaConverter::CTransformation::~CTransformation() = default;

// ---------------------------------------------------------------------------------------------
// List transformations

CTqAreaConverter::CDatumTransformation::CDatumTransformation() = default;
CTqAreaConverter::CDatumTransformation::CDatumTransformation(const CDatumTransformation& other) = default;
CTqAreaConverter::CDatumTransformation& CTqAreaConverter::CDatumTransformation::operator=(
    const CDatumTransformation& other) = default;
CTqAreaConverter::CDatumTransformation::~CDatumTransformation() = default;

void CTqAreaConverter::CDatumTransformation::Convert(double& x, double& y) const {
  // Each converter works on the previous one's output; an empty list leaves the point as it is.
  for (const CTqDatumConverter& converter : m_converters) converter.Convert(x, y);
}

void CTqAreaConverter::CDatumTransformation::AddToBack(const CTqDatumConverter& converter) {
  m_converters.push_back(converter);
}

CTqAreaConverter::CCartographyTransformation::CCartographyTransformation() = default;
CTqAreaConverter::CCartographyTransformation::CCartographyTransformation(
    const CCartographyTransformation& other) = default;
CTqAreaConverter::CCartographyTransformation& CTqAreaConverter::CCartographyTransformation::operator=(
    const CCartographyTransformation& other) = default;
CTqAreaConverter::CCartographyTransformation::~CCartographyTransformation() = default;

void CTqAreaConverter::CCartographyTransformation::Convert(double& x, double& y) const {
  for (const CTqCartography& cartography : m_cartographies) {
    // Separate results keep x and y unchanged until both new coordinates are known.
    double longitude, latitude;
    cartography.Xy2Geo(x, y, &longitude, &latitude);
    x = longitude;
    y = latitude;
  }
}

void CTqAreaConverter::CCartographyTransformation::AddToBack(const CTqCartography& cartography) {
  m_cartographies.push_back(cartography);
}

// ---------------------------------------------------------------------------------------------
// CReprojector

CTqAreaConverter::CReprojector::CRectangleEx::CRectangleEx(double x0, double y0, double x1, double y1)
    : CTqRectangle(x0, y0, x1, y1) {}

CTqAreaConverter::CReprojector::CRectangleEx::~CRectangleEx() = default;

// Corners run round the cell, so k and (k + 1) % 4 always share an edge. _CheckAccuracy relies on
// this order to find the edge midpoints.
void CTqAreaConverter::CReprojector::CRectangleEx::GetCorner(int k, double& x, double& y) const {
  x = (k == 1 || k == 2) ? x1 : x0;
  y = (k >= 2) ? y1 : y0;
}

CTqAreaConverter::CReprojector::CReprojector(const CTqRectangle& area, const CTransformation& transformation,
                                             double accuracy, int maxDepth)
    : m_area(area), m_tolerance(accuracy / 100.0) {
  // The box starts from two converted corners, as source coordinates must not leak into the
  // result. A conversion that flips an axis leaves the bounds swapped at first; _Populate then
  // puts them right, because it takes in all four corners.
  transformation.Convert(m_area.x0, m_area.y0);
  transformation.Convert(m_area.x1, m_area.y1);
  CRectangleEx cell(area.x0, area.y0, area.x1, area.y1);
  _Populate(cell, transformation);
  // Depth starts at 1, so with a maxDepth of 0 the four corners alone decide the result.
  if (!_CheckAccuracy(cell, transformation)) _SubDivide(cell, 1, maxDepth, transformation);
}

CTqAreaConverter::CReprojector::CReprojector(const CReprojector&) : m_area(), m_tolerance(0.001) {}

CTqAreaConverter::CReprojector::~CReprojector() = default;

CTqRectangle CTqAreaConverter::CReprojector::GetArea() const { return m_area; }

void CTqAreaConverter::CReprojector::_Populate(CRectangleEx& cell, const CTransformation& transformation) {
  for (int k = 0; k < 4; ++k) {
    cell.GetCorner(k, cell.cx[k], cell.cy[k]);
    transformation.Convert(cell.cx[k], cell.cy[k]);
    Widen(m_area, cell.cx[k], cell.cy[k]);
  }
}

bool CTqAreaConverter::CReprojector::_CheckAccuracy(const CRectangleEx& cell,
                                                    const CTransformation& transformation) const {
  // The accuracy is a percentage of the height found so far: 0.1 gives a tolerance of 0.001, and
  // at a height of 50 the limit is 0.05. The limit therefore grows as m_area does.
  const double limit = m_area.GetHeight() * m_tolerance;
  double sx[4], sy[4];
  for (int k = 0; k < 4; ++k) cell.GetCorner(k, sx[k], sy[k]);
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    // The midpoint is taken in source coordinates and then converted. If the edge's ends convert
    // to y = 0 and the midpoint to y = 1, the edge bulges by 1 and the cell fails a limit of 0.05.
    // These samples do not widen m_area; they enter it as quarter corners once the cell is split.
    double x = (sx[k] + sx[n]) / 2, y = (sy[k] + sy[n]) / 2;
    transformation.Convert(x, y);
    if (std::hypot(x - (cell.cx[k] + cell.cx[n]) / 2, y - (cell.cy[k] + cell.cy[n]) / 2) > limit)
      return false;
  }
  double x = (sx[0] + sx[1] + sx[2] + sx[3]) / 4, y = (sy[0] + sy[1] + sy[2] + sy[3]) / 4;
  transformation.Convert(x, y);
  const double mx = (cell.cx[0] + cell.cx[1] + cell.cx[2] + cell.cx[3]) / 4;
  const double my = (cell.cy[0] + cell.cy[1] + cell.cy[2] + cell.cy[3]) / 4;
  // Written as a negation so that a NaN distance passes. Splitting further would not help a point
  // that cannot be converted.
  return !(std::hypot(x - mx, y - my) > limit);
}

void CTqAreaConverter::CReprojector::_SubDivide(const CRectangleEx& cell, int depth, int maxDepth,
                                                const CTransformation& transformation) {
  // Ends the recursion even where the accuracy is not met, which bounds the number of conversions.
  if (depth > maxDepth) return;
  const double xm = (cell.x0 + cell.x1) / 2, ym = (cell.y0 + cell.y1) / 2;
  CRectangleEx quarters[4] = {CRectangleEx(cell.x0, cell.y0, xm, ym), CRectangleEx(xm, cell.y0, cell.x1, ym),
                              CRectangleEx(xm, ym, cell.x1, cell.y1), CRectangleEx(cell.x0, ym, xm, cell.y1)};
  // All quarters widen m_area before the first is checked, so the four checks start from a height
  // that includes them all.
  for (CRectangleEx& quarter : quarters) _Populate(quarter, transformation);
  for (const CRectangleEx& quarter : quarters)
    if (!_CheckAccuracy(quarter, transformation)) _SubDivide(quarter, depth + 1, maxDepth, transformation);
}

// ---------------------------------------------------------------------------------------------
// CTqAreaConverter

CTqAreaConverter::CTqAreaConverter(const CTqRectangle& area, const std::list<CTqDatumConverter>& converters,
                                   double accuracy, int maxDepth) {
  CDatumTransformation transformation;
  for (const CTqDatumConverter& converter : converters) transformation.AddToBack(converter);
  // The local transformation may go out of scope afterwards, as the reprojector uses it only
  // during construction.
  m_reprojector = new CReprojector(area, transformation, accuracy, maxDepth);
}

CTqAreaConverter::CTqAreaConverter(const CTqRectangle& area, const CTqDatumConverter& converter,
                                   double accuracy, int maxDepth) {
  CDatumTransformation transformation;
  transformation.AddToBack(converter);
  m_reprojector = new CReprojector(area, transformation, accuracy, maxDepth);
}

CTqAreaConverter::CTqAreaConverter(const CTqRectangle& area, const CTqCartography& cartography,
                                   double accuracy, int maxDepth) {
  CCartographyTransformation transformation;
  transformation.AddToBack(cartography);
  m_reprojector = new CReprojector(area, transformation, accuracy, maxDepth);
}

CTqAreaConverter::CTqAreaConverter(const CTqRectangle& area, const CCustomTransformation& transformation,
                                   double accuracy, int maxDepth)
    : m_reprojector(new CReprojector(area, transformation, accuracy, maxDepth)) {}

CTqAreaConverter::CTqAreaConverter(const CTqAreaConverter&) {}

CTqAreaConverter::~CTqAreaConverter() { delete m_reprojector; }

CTqRectangle CTqAreaConverter::GetArea() const {
  // The pointer is null only in a copied converter, which then reports a default rectangle.
  return m_reprojector ? m_reprojector->GetArea() : CTqRectangle();
}
