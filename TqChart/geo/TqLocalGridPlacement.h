// The placement of a map's local model grid in a projection, shared by the
// overlays that turn chart coordinates into geographic ones: a geographic
// origin, a rotation, a local origin and a spacing (local metres = (chart
// coordinate - local origin) * spacing), and the reference projection.
#pragma once

#include "platform/core/AfxString.h"
#include "suite/TqCart/TqCartography.h"

struct CTqLocalGridPlacement {
  double geoLongitude = 0, geoLatitude = 0;
  double rotation = 0;
  double x0 = 0, y0 = 0;
  double xPoints = 0, yPoints = 0;  // stored, not used in drawing
  double dx = 1.0, dy = 1.0;
  CString referenceProjection = "UTM-30";

  // The UTM zone of the geographic origin, in the form "UTM-30".
  CString GuessUTMZone() const;
  // Stores the text when it is a valid projection, else the UTM guess.
  void SetReferenceProjection(const CString& projection);
  CTqCartography Cartography() const;
  // Local metres of a chart point.
  void LocalMetres(double X, double Y, double* x, double* y) const {
    *x = (X - x0) * dx;
    *y = (Y - y0) * dy;
  }
};
