// The placement of a map's local model grid in a projection, shared by the
// overlays that turn chart coordinates into geographic ones: a geographic
// origin, a rotation, a local origin and a spacing (local metres = (chart
// coordinate - local origin) * spacing), and the reference projection. The
// overlays take it as a second base, so that they share its setters.
#pragma once

#include "platform/core/AfxString.h"
#include "suite/TqCart/TqCartography.h"

class CTqLocalGridPlacement {
 public:
  void SetGeoOrigin(double longitude, double latitude) {
    m_geoLongitude = longitude;
    m_geoLatitude = latitude;
  }
  void SetNYCRotation(double rotation) { m_rotation = rotation; }
  void SetOrigin(double x0, double y0) {
    m_x0 = x0;
    m_y0 = y0;
  }
  // The number of points is stored, not used in drawing; the spacing is metres per chart unit.
  void SetGridExtents(double xPoints, double yPoints, double xSpacing, double ySpacing) {
    m_xPoints = xPoints;
    m_yPoints = yPoints;
    m_dx = xSpacing;
    m_dy = ySpacing;
  }
  // Stores the text when it is a valid projection, else the UTM zone of the geographic origin.
  void SetReferenceProjection(const CString& projection);
  CString GetReferenceProjection() const { return m_referenceProjection; }

 protected:
  // The UTM zone of the geographic origin, in the form "UTM-30".
  void GuessUTMZone(CString& zone) const;
  // The cartography of the local grid in a projection.
  CTqCartography _Cartography(const CString& projection) const {
    return CTqCartography(projection, m_geoLongitude, m_geoLatitude, m_rotation);
  }
  // Local metres of a chart point.
  void _LocalMetres(double X, double Y, double* x, double* y) const {
    *x = (X - m_x0) * m_dx;
    *y = (Y - m_y0) * m_dy;
  }

  double m_geoLongitude = 0, m_geoLatitude = 0;
  double m_rotation = 0;
  double m_x0 = 0, m_y0 = 0;
  double m_xPoints = 0, m_yPoints = 0;
  double m_dx = 1.0, m_dy = 1.0;
  CString m_referenceProjection = "UTM-30";
};
