// CTqConvergenceOverlay: the grid convergence at one point of a map, the angle
// between grid north of the reference projection and true north. A fixed
// symbol (a vertical line for grid north, a line leaning 12.5 degrees right
// with a half arrowhead for true north) and the angle, negated, with two
// decimals in a white box to its left.
#pragma once

#include "TqChart/frame/TqOverlay.h"
#include "TqChart/geo/TqLocalGridPlacement.h"

class CTqConvergenceOverlay : public CTqOverlay {
 public:
  // Marks a position as not set.
  static double m_deleteValue;

  CTqConvergenceOverlay();
  CTqConvergenceOverlay(const CTqConvergenceOverlay& other);
  CTqConvergenceOverlay& operator=(const CTqConvergenceOverlay& other);
  ~CTqConvergenceOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;

  void SetGeoOrigin(double longitude, double latitude) {
    m_placement.geoLongitude = longitude;
    m_placement.geoLatitude = latitude;
  }
  void SetNYCRotation(double rotation) { m_placement.rotation = rotation; }
  void SetOrigin(double x0, double y0) {
    m_placement.x0 = x0;
    m_placement.y0 = y0;
  }
  void SetGridExtents(double xPoints, double yPoints, double xSpacing, double ySpacing) {
    m_placement.xPoints = xPoints;
    m_placement.yPoints = yPoints;
    m_placement.dx = xSpacing;
    m_placement.dy = ySpacing;
  }
  void SetReferenceProjection(const CString& projection) { m_placement.SetReferenceProjection(projection); }
  CString GetReferenceProjection() const { return m_placement.referenceProjection; }
  // 1 and stored when the point lies inside the chart's view, else 0 and unchanged.
  int SetPosition(double x, double y);
  void GetPosition(double* x, double* y) const {
    *x = m_x;
    *y = m_y;
  }
  // Degrees, as the projection gives it at the position.
  double GetConvergenceAngle();

 protected:
  void GuessUTMZone(CString& zone) const { zone = m_placement.GuessUTMZone(); }
  void FindPosition();
  void DrawConvergenceIndication(CDC* dc);
  void DrawDegreeLabel(CDC* dc, int x, int y, const CString& text);

  CTqLocalGridPlacement m_placement;
  double m_x;
  double m_y;
};
