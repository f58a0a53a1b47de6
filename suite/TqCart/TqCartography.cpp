/*
 * Places a rotated, unscaled x-y grid in a projection. The constructor works out the origin and
 * the rotation's cosine and sine once, and the const conversions only read them. Geographic
 * conversions pass through projection coordinates in both directions.
 */
#include "TqCartography.h"

#include <cmath>

CTqCartography::CTqCartography(const char* projection, double longitude, double latitude, double orientation)
    : m_projection(projection) {
  m_projection.Geo2Proj(longitude, latitude, &m_originX, &m_originY);
  // Orientation counts from true north but the rotation from projection north, so the convergence
  // is taken off: orientation 3 with convergence 2 leaves a rotation of 1 degree.
  const double convergence = m_projection.GetConvergence(longitude, latitude);
  m_rotation = (orientation - convergence) * M_PI / 180.0;
  m_cos = std::cos(m_rotation);
  m_sin = std::sin(m_rotation);
}

CTqCartography::CTqCartography(const CTqCartography&) = default;
CTqCartography& CTqCartography::operator=(const CTqCartography&) = default;
CTqCartography::~CTqCartography() = default;

void CTqCartography::Xy2Proj(double x, double y, double* px, double* py) const {
  *px = m_originX + x * m_cos + y * m_sin;
  *py = m_originY - x * m_sin + y * m_cos;
}

// Undoes Xy2Proj: the shift comes off first, then the transposed matrix, which is a rotation's
// inverse.
void CTqCartography::Proj2Xy(double px, double py, double* x, double* y) const {
  const double dx = px - m_originX;
  const double dy = py - m_originY;
  *x = dx * m_cos - dy * m_sin;
  *y = dx * m_sin + dy * m_cos;
}

void CTqCartography::Xy2Geo(double x, double y, double* longitude, double* latitude) const {
  double px, py;
  Xy2Proj(x, y, &px, &py);
  m_projection.Proj2Geo(px, py, longitude, latitude);
}

void CTqCartography::Geo2Xy(double longitude, double latitude, double* x, double* y) const {
  double px, py;
  m_projection.Geo2Proj(longitude, latitude, &px, &py);
  Proj2Xy(px, py, x, y);
}

void CTqCartography::Geo2Proj(double longitude, double latitude, double* px, double* py) const {
  m_projection.Geo2Proj(longitude, latitude, px, py);
}

double CTqCartography::GetProjectionNorth() const { return m_rotation * 180.0 / M_PI; }
