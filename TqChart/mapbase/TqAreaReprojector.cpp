/*
 * Builds a forward and an inverse grid of converted nodes and answers point queries by bilinear
 * interpolation between them. Construction splits the converters into two chains, samples the area
 * through the forward one, then samples the resulting bounding box through the inverse one. Each
 * grid is resampled more densely until its midpoint tests pass or the iteration limit is reached.
 * After that the converters are no longer called: queries only read the nodes, the spacing and the
 * source area, which must all describe the same final sampling.
 */
#include "TqAreaReprojector.h"

#include <algorithm>
#include <cmath>

namespace {

using CXYHPoint = CTqAreaReprojector::CGridReprojector::CXYHPoint;

// Widens the area to take in (x, y). A NaN coordinate is taken in too, so that an unconvertible
// sample makes the area non-finite instead of vanishing in the comparisons.
void Widen(CTqRectangle& area, double x, double y) {
  // Once an edge is NaN it stays NaN, because a later finite coordinate compares false against it.
  // An infinite coordinate gets in through the ordinary comparisons.
  if (std::isnan(x) || x < area.x0) area.x0 = x;
  if (std::isnan(x) || x > area.x1) area.x1 = x;
  if (std::isnan(y) || y < area.y0) area.y0 = y;
  if (std::isnan(y) || y > area.y1) area.y1 = y;
}

bool IsFinite(const CTqRectangle& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// The midpoint of two source nodes, converted, against the midpoint of their conversions.
bool MidpointWithin(const CTqAreaReprojector::CTransformation& transformation, const CXYHPoint& s0,
                    const CXYHPoint& s1, const CXYHPoint& t0, const CXYHPoint& t1, double limit) {
  double x = (s0.x + s1.x) / 2, y = (s0.y + s1.y) / 2, h = (s0.h + s1.h) / 2;
  transformation.Convert(x, y, h);
  const double distance = std::hypot(x - (t0.x + t1.x) / 2, y - (t0.y + t1.y) / 2);
  // Written as a negation so that a NaN distance counts as within the limit. More nodes would not
  // make an unconvertible sample convertible, so it does not drive the refinement; it shows up in
  // the target area instead. Heights take no part in the test.
  return !(distance > limit);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CTransformation

CTqAreaReprojector::CTransformation::CTransformation() = default;
CTqAreaReprojector::CTransformation::CTransformation(const CTransformation& other) = default;
CTqAreaReprojector::CTransformation& CTqAreaReprojector::CTransformation::operator=(
    const CTransformation& other) = default;
CTqAreaReprojector::CTransformation::~CTransformation() = default;

void CTqAreaReprojector::CTransformation::AddToBack(const CTqDatumConverter& converter) {
  m_converters.push_back(converter);
}

void CTqAreaReprojector::CTransformation::AddToFront(const CTqDatumConverter& converter) {
  m_converters.push_front(converter);
}

// Works in place, so each converter receives the previous one's output and the order of the list
// matters.
void CTqAreaReprojector::CTransformation::Convert(double& x, double& y) const {
  for (const CTqDatumConverter& converter : m_converters) converter.Convert(x, y);
}

void CTqAreaReprojector::CTransformation::Convert(double& x, double& y, double& z) const {
  for (const CTqDatumConverter& converter : m_converters) converter.Convert(x, y, z);
}

// ---------------------------------------------------------------------------------------------
// CGridReprojector

CTqAreaReprojector::CGridReprojector::CGridReprojector(const CTqRectangle& area,
                                                       const CTransformation& transformation, double accuracy,
                                                       int maxIterations)
    : m_sourceArea(area), m_targetArea(area), m_tolerance(accuracy / 100.0) {
  // Converting two opposite corners only seeds the target area, and a conversion that flips an
  // axis can leave x0 above x1 here. Widening by the sampled nodes, which include all four
  // corners, puts the edges in order.
  transformation.Convert(m_targetArea.x0, m_targetArea.y0);
  transformation.Convert(m_targetArea.x1, m_targetArea.y1);

  int columns = 3, rows = 3;
  m_sourceNodes = new CTqArray2D<CXYHPoint>;
  m_targetNodes = new CTqArray2D<CXYHPoint>;
  m_sourceNodes->Create(rows, columns, 0, 0);
  m_targetNodes->Create(rows, columns, 0, 0);
  // Sampling comes before the checks because it widens the target area, from whose extent both
  // checks take their limits.
  _Populate(transformation, *m_sourceNodes, *m_targetNodes);
  bool horizontalOk = _CheckHorizontalAccuracy(transformation, *m_sourceNodes, *m_targetNodes);
  bool verticalOk = _CheckVerticalAccuracy(transformation, *m_sourceNodes, *m_targetNodes);

  // Each round refines the direction that failed and samples the whole grid again.
  int iteration = 0;
  // The first grid counts towards maxIterations: with 4, at most three refinements follow, and
  // with 1 or less the 3 by 3 grid stays. When the limit ends the loop, the last grid is kept
  // although a check still fails.
  while (!(horizontalOk && verticalOk)) {
    if (++iteration >= maxIterations) break;
    // Doubling the intervals keeps every old node position and adds the midpoints just tested: 3
    // columns become 5, then 9, then 17.
    if (!horizontalOk) columns = 2 * columns - 1;
    if (!verticalOk) rows = 2 * rows - 1;
    _dealloc();
    m_sourceNodes = new CTqArray2D<CXYHPoint>;
    m_targetNodes = new CTqArray2D<CXYHPoint>;
    m_sourceNodes->Create(rows, columns, 0, 0);
    m_targetNodes->Create(rows, columns, 0, 0);
    _Populate(transformation, *m_sourceNodes, *m_targetNodes);
    horizontalOk = _CheckHorizontalAccuracy(transformation, *m_sourceNodes, *m_targetNodes);
    verticalOk = _CheckVerticalAccuracy(transformation, *m_sourceNodes, *m_targetNodes);
  }
}

// Both node pointers keep their null initializers, so the copy never shares nodes that two
// destructors would delete, and every conversion through it returns false.
CTqAreaReprojector::CGridReprojector::CGridReprojector(const CGridReprojector&)
    : m_sourceArea(), m_targetArea(), m_tolerance(1e-5) {}

CTqAreaReprojector::CGridReprojector::~CGridReprojector() { _dealloc(); }

// Runs between refinement rounds as well as on destruction. The pointers are reset so that a
// repeated call deletes only null.
void CTqAreaReprojector::CGridReprojector::_dealloc() {
  delete m_sourceNodes;
  delete m_targetNodes;
  m_sourceNodes = nullptr;
  m_targetNodes = nullptr;
}

void CTqAreaReprojector::CGridReprojector::_Populate(const CTransformation& transformation,
                                                     CTqArray2D<CXYHPoint>& source,
                                                     CTqArray2D<CXYHPoint>& target) {
  const int rows = source.size, columns = source.size2;
  // The grids start at 3 by 3, so neither divisor is zero. A width of 100 with 5 columns gives a
  // spacing of 25, and column 4 falls on the far edge. _Interpolate divides by the same spacing,
  // so it must be updated with every new grid.
  m_dx = m_sourceArea.GetWidth() / (columns - 1);
  m_dy = m_sourceArea.GetHeight() / (rows - 1);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const CXYHPoint node(m_sourceArea.x0 + j * m_dx, m_sourceArea.y0 + i * m_dy, 0.0);
      source(i, j) = node;
      CXYHPoint converted = node;
      transformation.Convert(converted.x, converted.y, converted.h);
      target(i, j) = converted;
      // The target area is carried over from round to round and only grows, so it also covers the
      // samples of discarded grids.
      Widen(m_targetArea, converted.x, converted.y);
    }
  }
}

bool CTqAreaReprojector::CGridReprojector::_CheckHorizontalAccuracy(
    const CTransformation& transformation, const CTqArray2D<CXYHPoint>& source,
    const CTqArray2D<CXYHPoint>& target) const {
  // Pairs along a row are measured against the height, as the refinement has always done.
  const double limit = m_targetArea.GetHeight() * m_tolerance;
  const int rows = source.size, columns = source.size2;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns - 1; ++j)
      if (!MidpointWithin(transformation, source(i, j), source(i, j + 1), target(i, j), target(i, j + 1),
                          limit))
        return false;
  return true;
}

bool CTqAreaReprojector::CGridReprojector::_CheckVerticalAccuracy(const CTransformation& transformation,
                                                                  const CTqArray2D<CXYHPoint>& source,
                                                                  const CTqArray2D<CXYHPoint>& target) const {
  // The limit is in target units: a converted width of 5000 at an accuracy of 0.1 percent allows a
  // midpoint to be off by 5.
  const double limit = m_targetArea.GetWidth() * m_tolerance;
  const int rows = source.size, columns = source.size2;
  for (int i = 0; i < rows - 1; ++i)
    for (int j = 0; j < columns; ++j)
      if (!MidpointWithin(transformation, source(i, j), source(i + 1, j), target(i, j), target(i + 1, j),
                          limit))
        return false;
  return true;
}

bool CTqAreaReprojector::CGridReprojector::_Interpolate(double& x, double& y, double* z) const {
  if (!m_targetNodes || !m_targetNodes->data) return false;
  // A NaN coordinate passes all four comparisons and is caught by the finiteness test below.
  if (x < m_sourceArea.x0 || x > m_sourceArea.x1 || y < m_sourceArea.y0 || y > m_sourceArea.y1) return false;
  const int rows = m_targetNodes->size, columns = m_targetNodes->size2;
  // A degenerate (zero-width) area has every point in its first column or row.
  const double sx = m_dx != 0.0 ? (x - m_sourceArea.x0) / m_dx : 0.0;
  const double sy = m_dy != 0.0 ? (y - m_sourceArea.y0) / m_dy : 0.0;
  if (!std::isfinite(sx) || !std::isfinite(sy)) return false;  // NaN point or non-finite area
  // Here i is the column and j the row, the reverse of _Populate, hence t(j, i). On the far edge
  // of 3 columns sx is 2, so i and i1 are both 2 and fx is 0: the last node is used without
  // reading past the array.
  const int i = std::clamp((int)std::floor(sx), 0, columns - 1);
  const int j = std::clamp((int)std::floor(sy), 0, rows - 1);
  const int i1 = std::min(i + 1, columns - 1);
  const int j1 = std::min(j + 1, rows - 1);
  const double fx = sx - i, fy = sy - j;
  const CTqArray2D<CXYHPoint>& t = *m_targetNodes;
  // The weights sum to 1. With sx = 1.25 and sy = 0.5, fx is 0.25 and fy 0.5, giving 0.375, 0.125,
  // 0.375 and 0.125. They must be computed before x and y are overwritten with the result.
  const double w00 = (1 - fx) * (1 - fy), w01 = fx * (1 - fy), w10 = (1 - fx) * fy, w11 = fx * fy;
  // A NaN node makes the result NaN throughout the cells that use it, even where its weight is 0,
  // and the call still returns true.
  x = w00 * t(j, i).x + w01 * t(j, i1).x + w10 * t(j1, i).x + w11 * t(j1, i1).x;
  y = w00 * t(j, i).y + w01 * t(j, i1).y + w10 * t(j1, i).y + w11 * t(j1, i1).y;
  // The nodes were sampled at height 0, so this is the converted height of a point at height 0.
  if (z) *z = w00 * t(j, i).h + w01 * t(j, i1).h + w10 * t(j1, i).h + w11 * t(j1, i1).h;
  return true;
}

bool CTqAreaReprojector::CGridReprojector::Convert(double& x, double& y) const {
  return _Interpolate(x, y, nullptr);
}

bool CTqAreaReprojector::CGridReprojector::Convert(double& x, double& y, double& z) const {
  return _Interpolate(x, y, &z);
}

// The iterations are independent: each writes only its own element and reads the finished grid.
// The result of _Interpolate is dropped, so the caller is not told which points lay outside.
void CTqAreaReprojector::CGridReprojector::Convert(double* x, double* y, int n) const {
#pragma omp parallel for schedule(static)
  for (int k = 0; k < n; ++k) _Interpolate(x[k], y[k], nullptr);
}

void CTqAreaReprojector::CGridReprojector::Convert(double* x, double* y, double* z, int n) const {
#pragma omp parallel for schedule(static)
  for (int k = 0; k < n; ++k) _Interpolate(x[k], y[k], &z[k]);
}

CTqRectangle CTqAreaReprojector::CGridReprojector::GetArea(bool target) const {
  return target ? m_targetArea : m_sourceArea;
}

// ---------------------------------------------------------------------------------------------
// CTqAreaReprojector

CTqAreaReprojector::CTqAreaReprojector(const CTqRectangle& area, const CTqDatumConverter& converter,
                                       double accuracy, int maxIterations) {
  _Build(area, std::list<CTqDatumConverter>{converter}, accuracy, maxIterations);
}

CTqAreaReprojector::CTqAreaReprojector(const CTqRectangle& area,
                                       const std::list<CTqDatumConverter>& converters, double accuracy,
                                       int maxIterations) {
  _Build(area, converters, accuracy, maxIterations);
}

// Both grid pointers stay null, so conversions return false or leave the arrays alone, and IsValid
// is false.
CTqAreaReprojector::CTqAreaReprojector(const CTqAreaReprojector&) {}

CTqAreaReprojector::~CTqAreaReprojector() {
  delete m_forward;
  delete m_inverse;
}

void CTqAreaReprojector::_Build(const CTqRectangle& area, const std::list<CTqDatumConverter>& converters,
                                double accuracy, int maxIterations) {
  // The inverse chain applies the inverted converters in reverse order.
  CTransformation forward, inverse;
  for (const CTqDatumConverter& converter : converters) {
    // InvertOrder changes the converter it is called on, so it works on a copy and the forward
    // chain gets the original.
    CTqDatumConverter inverted(converter);
    inverted.InvertOrder();
    forward.AddToBack(converter);
    // Adding to the front reverses the order: for converters A, B the forward chain is A, B and
    // the inverse chain is inverted B, inverted A.
    inverse.AddToFront(inverted);
  }
  m_forward = new CGridReprojector(area, forward, accuracy, maxIterations);
  // Needs the finished forward grid, whose target area becomes this grid's source area. Being a
  // bounding box, that area can include points no forward sample reached. Both grids are
  // approximations refined separately, so a round trip returns a point only approximately.
  m_inverse = new CGridReprojector(m_forward->GetArea(true), inverse, accuracy, maxIterations);
}

bool CTqAreaReprojector::Convert(double& x, double& y) const { return m_forward && m_forward->Convert(x, y); }

bool CTqAreaReprojector::Convert(double& x, double& y, double& z) const {
  return m_forward && m_forward->Convert(x, y, z);
}

void CTqAreaReprojector::Convert(double* x, double* y, int n) const {
  if (m_forward) m_forward->Convert(x, y, n);
}

void CTqAreaReprojector::Convert(double* x, double* y, double* z, int n) const {
  if (m_forward) m_forward->Convert(x, y, z, n);
}

bool CTqAreaReprojector::InvConvert(double& x, double& y) const {
  return m_inverse && m_inverse->Convert(x, y);
}

bool CTqAreaReprojector::InvConvert(double& x, double& y, double& z) const {
  return m_inverse && m_inverse->Convert(x, y, z);
}

void CTqAreaReprojector::InvConvert(double* x, double* y, int n) const {
  if (m_inverse) m_inverse->Convert(x, y, n);
}

void CTqAreaReprojector::InvConvert(double* x, double* y, double* z, int n) const {
  if (m_inverse) m_inverse->Convert(x, y, z, n);
}

CTqRectangle CTqAreaReprojector::GetArea(bool inverse) const {
  const CGridReprojector* grid = inverse ? m_inverse : m_forward;
  // The inverse grid's source area is the forward grid's target area, so both cases read a source
  // area.
  return grid ? grid->GetArea(false) : CTqRectangle();
}

bool CTqAreaReprojector::IsValid() const {
  // A single sample converted to NaN or infinity in either grid makes this false, since widening
  // carries it into a target area. Missed accuracy is not reported here.
  if (!m_forward || !m_inverse) return false;
  return IsFinite(m_forward->GetArea(false)) && IsFinite(m_forward->GetArea(true)) &&
         IsFinite(m_inverse->GetArea(false)) && IsFinite(m_inverse->GetArea(true));
}
