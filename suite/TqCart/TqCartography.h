// A local x-y grid placed in a map projection.
//
// The grid's origin lies at a geographic position (for a local projection:
// at the x-y point given as longitude and latitude), and its y axis points
// along the orientation: degrees clockwise from true north. The grid uses the
// projection's coordinate unit (metres, or degrees for a geographic
// projection). An orientation equal to the meridian convergence at the origin
// therefore gives a grid parallel to the projection's axes.
#pragma once

#include "TqMapProjection.h"

class CTqCartography {
 public:
  CTqCartography(const char* projection, double longitude, double latitude, double orientation);
  CTqCartography(const CTqCartography&);
  CTqCartography& operator=(const CTqCartography&);
  virtual ~CTqCartography();

  // Local grid to longitude/latitude (degrees) and back.
  void Xy2Geo(double x, double y, double* longitude, double* latitude) const;
  void Geo2Xy(double longitude, double latitude, double* x, double* y) const;
  // Local grid to projection coordinates and back.
  void Xy2Proj(double x, double y, double* px, double* py) const;
  void Proj2Xy(double px, double py, double* x, double* y) const;
  // Longitude/latitude to projection coordinates.
  void Geo2Proj(double longitude, double latitude, double* px, double* py) const;

  // The angle, degrees clockwise, from projection north to the grid's y axis.
  double GetProjectionNorth() const;

  const CTqMapProjection* GetProjection() const { return &m_projection; }

 private:
  CTqMapProjection m_projection;
  double m_originX = 0.0;  // the origin in projection coordinates
  double m_originY = 0.0;
  double m_rotation = 0.0;  // radians, clockwise from projection north to the grid's y axis
  double m_cos = 1.0;
  double m_sin = 0.0;
};
