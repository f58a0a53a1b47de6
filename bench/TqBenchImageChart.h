// A chart for the drawing benchmarks: its one coordinate system covers an image (1920 x 1080
// unless told) and maps a world rectangle onto the whole of it.
#pragma once

#include <cmath>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"

namespace tqbench {

const int kWidth = 1920, kHeight = 1080;

// Maps a world rectangle onto the whole image of width x height pixels.
class ImageChart : public CTqChart {
 public:
  class System : public CTqCoordinateSystem {
   public:
    System(int width, int height) : m_width(width), m_height(height) {}
    void GetArea(RECT* area) const override { *area = RECT{0, 0, m_width, m_height}; }
    void GetArea(CTqRectangle& area) const override { area = CTqRectangle(0, 0, m_width, m_height); }

   private:
    int m_width, m_height;
  };
  explicit ImageChart(const CTqRectangle& view, int width = kWidth, int height = kHeight)
      : m_width(width), m_height(height) {
    auto* system = new System(width, height);
    AddCoordinateSystem(system);
    SetActiveCoordinateSystem(system);
    m_view = view;
  }
  void GetPixels(double x, double y, double* px, double* py) const override {
    *px = (x - m_view.x0) * m_width / (m_view.x1 - m_view.x0);
    *py = (m_view.y1 - y) * m_height / (m_view.y1 - m_view.y0);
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
    *px = int(lx);
    *py = int(ly);
  }
  void GetWorldCoords(double px, double py, double* x, double* y) const override {
    *x = m_view.x0 + px * (m_view.x1 - m_view.x0) / m_width;
    *y = m_view.y1 - py * (m_view.y1 - m_view.y0) / m_height;
  }
  void GetWorldCoords(int px, int py, double* x, double* y) const override {
    GetWorldCoords(double(px), double(py), x, y);
  }

 private:
  int m_width, m_height;
};

}  // namespace tqbench
