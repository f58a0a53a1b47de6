// CTqConvergenceOverlay: the grid convergence at one point of a map, the angle
// between grid north of the reference projection and true north. A fixed
// symbol (a vertical line for grid north, a line leaning 12.5 degrees right
// with a half arrowhead for true north) and the angle, negated, with two
// decimals in a white box to its left.
#pragma once

#include "TqChart/frame/TqOverlay.h"
#include "TqChart/geo/TqLocalGridPlacement.h"

class CTqConvergenceOverlay : public CTqOverlay, public CTqLocalGridPlacement {
 public:
  // Marks a position as not set.
  static double m_deleteValue;

  CTqConvergenceOverlay();
  CTqConvergenceOverlay(const CTqConvergenceOverlay& other);
  CTqConvergenceOverlay& operator=(const CTqConvergenceOverlay& other);
  ~CTqConvergenceOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;

  // 1 and stored when the point lies inside the chart's view, else 0 and unchanged.
  int SetPosition(double x, double y);
  void GetPosition(double* x, double* y) const {
    *x = m_x;
    *y = m_y;
  }
  // Degrees, as the projection gives it at the position.
  double GetConvergenceAngle();

 protected:
  void FindPosition();
  void DrawConvergenceIndication(CDC* dc);
  void DrawDegreeLabel(CDC* dc, int x, int y, const CString& text);

  double m_x;
  double m_y;
};
