// CTqTrueNorthOverlay: a north symbol at one point of a map, turned towards
// true north there: a two-coloured compass needle, a line arrow or a compass
// rose, each with the letter "N" at its northern tip. North is found by
// stepping 0.1 degree of latitude north from the symbol's position. In the
// spinning mode the needle turns one degree further at every draw instead.
#pragma once

#include "TqChart/frame/TqOverlay.h"
#include "TqChart/geo/TqLocalGridPlacement.h"

class CTqTrueNorthOverlay : public CTqOverlay, public CTqLocalGridPlacement {
 public:
  enum ENeedleType : int { E_NEEDLE_COMPASS = 0, E_NEEDLE_ARROW = 1, E_NEEDLE_COMPASS_ROSE = 2 };

  // Marks a position as not set.
  static double m_deleteValue;

  CTqTrueNorthOverlay();
  CTqTrueNorthOverlay(const CTqTrueNorthOverlay& other);
  CTqTrueNorthOverlay& operator=(const CTqTrueNorthOverlay& other);
  ~CTqTrueNorthOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;

  // 1 and stored when the point lies inside the chart's view, else 0 and unchanged.
  int SetPosition(double x, double y);
  void GetPosition(double* x, double* y) const {
    *x = m_x;
    *y = m_y;
  }
  void SetNeedleType(ENeedleType type) { m_needleType = type; }
  ENeedleType GetNeedleType() const { return m_needleType; }
  // Only 1 turns spinning on.
  void SetBermudaAngle(int on) { m_spinning = on; }
  int IsInBermudaTriangle() const { return m_spinning; }
  // The unit vector towards north in local metres, as the last draw computed it.
  void GetNorthUnitVector(double* nx, double* ny) const {
    *nx = m_nx;
    *ny = m_ny;
  }

 protected:
  void FindPosition();
  void CalculateNorthUnitVector();
  void DrawNeedle(CDC* dc);
  void DrawCompassNeedle(CDC* dc);
  void DrawArrowNeedle(CDC* dc);
  void DrawCompassRose(CDC* dc);
  void DrawNorthLetter(CDC* dc, int x, int y);

  double m_nx = 0, m_ny = 0;
  double m_x;
  double m_y;
  ENeedleType m_needleType = E_NEEDLE_COMPASS;
  int m_spinning = 0;
  double m_spinningAngle = 45.0;

 private:
  // The symbol's frame of one draw: the position in pixels and the unit steps towards north
  // and to the left of north, f pixels long.
  struct SFrame {
    double px, py, f;
    double dx, dy, ex, ey;
    // P + k d + m e, truncated toward zero per coordinate.
    POINT At(double k, double m) const {
      return POINT{static_cast<LONG>(px + k * dx + m * ex), static_cast<LONG>(py + k * dy + m * ey)};
    }
    // Q + k d + m e from an already truncated point Q.
    POINT From(const POINT& q, double k, double m) const {
      return POINT{static_cast<LONG>(q.x + k * dx + m * ex), static_cast<LONG>(q.y + k * dy + m * ey)};
    }
  };
  SFrame _Frame(CDC* dc) const;
};
