// A chart with a fixed linear mapping for the tests of layers drawn on it:
// world x scaled by sx from xLeft, world y scaled by sy downwards from yTop.
#pragma once

#include <cmath>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"

namespace tqtest {

class LinearChart : public CTqChart {
 public:
  LinearChart(double sx, double sy, double xLeft, double yTop)
      : LinearChart(sx, sy, xLeft, yTop, new CTqCoordinateSystem) {}
  // The chart takes system and makes it the active one.
  LinearChart(double sx, double sy, double xLeft, double yTop, CTqCoordinateSystem* system)
      : m_sx(sx), m_sy(sy), m_x(xLeft), m_y(yTop) {
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
  }
  void SetViewDirect(double x0, double y0, double x1, double y1) { m_view.Set(x0, y0, x1, y1); }

  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = (x - m_x) * m_sx;
    *py = (m_y - y) * m_sy;
  }
  void GetPixels(double x, double y, long* px, long* py) const override {
    double dx = 0, dy = 0;
    GetPixels(x, y, &dx, &dy);
    *px = std::lround(dx);
    *py = std::lround(dy);
  }
  void GetPixels(double x, double y, int* px, int* py) const override {
    long lx = 0, ly = 0;
    GetPixels(x, y, &lx, &ly);
    *px = static_cast<int>(lx);
    *py = static_cast<int>(ly);
  }
  void GetWorldCoords(double px, double py, double* x, double* y) const override {
    *x = m_x + px / m_sx;
    *y = m_y - py / m_sy;
  }
  void GetWorldCoords(int px, int py, double* x, double* y) const override {
    GetWorldCoords(static_cast<double>(px), static_cast<double>(py), x, y);
  }

 private:
  double m_sx, m_sy, m_x, m_y;
};

}  // namespace tqtest
