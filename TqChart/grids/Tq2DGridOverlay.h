// CTq2DGridOverlay: the common base of the structured-grid overlays.
//
// A map overlay that draws nothing by itself and adds cell picking; the
// equidistant, non-equidistant, rotated and curvilinear overlays derive from it.
// It also holds what their raster fills and isolines share: the colour tables
// of the shading brushes, the colour of a value, the label placement on a
// regular sample grid and the contouring of such a grid.
#pragma once

#include <list>
#include <vector>

#include "TqChart/mapbase/TqIMapOverlay.h"
#include "platform/core/AfxGeometry.h"

class CTq2DGridOverlay : public CTqIMapOverlay {
 public:
  CTq2DGridOverlay();
  ~CTq2DGridOverlay() override;
  void Draw(CDC* dc) override;
  // The cell under a device pixel: 1 with cell set (and z when cell is a
  // CTqZPoint), else 0 with cell unchanged. The base finds none.
  virtual int FindElement(const CPoint& pixel, CTqPoint& cell);

 protected:
  // A turn of points about a pivot by an angle with the given cosine and sine
  // (counter-clockwise in a y-up world).
  struct STurn {
    double px = 0.0, py = 0.0, cosine = 1.0, sine = 0.0;
    void Apply(double& x, double& y) const {
      const double dx = x - px, dy = y - py;
      x = px + dx * cosine - dy * sine;
      y = py + dx * sine + dy * cosine;
    }
  };

  // Land indicators of cell corners for shading and isolines with land: the
  // four are interpolated like values and a point is land where the result is
  // positive. The uneven weights move the coast towards the water: a point
  // counts as land once more than 8/18 of its corner weight is land.
  static constexpr float kLandCorner = 10.0f;
  static constexpr float kWaterCorner = -8.0f;
  // The sample value of a point on land in isoline grids: a plateau at the land level.
  static constexpr float kLandPlateau = 10.0f;

  // Blue, green and red of the n + 2 shading brushes.
  void _GridColorTables(std::vector<unsigned char>& blue, std::vector<unsigned char>& green,
                        std::vector<unsigned char>& red) const;
  // n + 1 for a delete value, else the palette class.
  int _GridCellColorIndex(float value, float deleteValue) const;
  // Colours the 24-bit pixel p (blue, green, red) for a defined value:
  // discrete colouring sets index for the caller to draw and returns true;
  // continuous colouring blends the bracketing colours into p and returns
  // false, as does no colouring, so that the caller leaves the pixel alone.
  bool _GridColorForValue(unsigned char* p, float value, EColoringType coloring,
                          const std::vector<unsigned char>& blue, const std::vector<unsigned char>& green,
                          const std::vector<unsigned char>& red, int deleted, int& index) const;
  // Labels for a regular sample grid spanning (x0, y0)..(x1, y1): at most one
  // per label slot, a third of a slot in, levels taken in turn, then thinned.
  void _PlaceIsolineLabels(CDC* dc, const CTqArray2D<float>& samples, double x0, double y0, double x1,
                           double y1, float deleteValue, std::list<CTqIsolineLabel*>& labels);
  // Contours every cell of a regular sample grid spanning (x0, y0)..(x1, y1)
  // at the palette levels (with the feather gap) and draws the segments,
  // turned when turn is given; transparent labels keep the lines off their boxes.
  void _ContourSampleGrid(CDC* dc, const CTqArray2D<float>& samples, double x0, double y0, double x1,
                          double y1, float deleteValue, const std::list<CTqIsolineLabel*>& labels,
                          const STurn* turn);
};
