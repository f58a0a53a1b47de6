// Shared drawing road of the vector overlays.
//
// CTqVectorArrowPass draws the arrows of one pass of a vector overlay: arrows
// within the overlay's length limit go straight to the chart with the pen of
// normal vectors; longer ones are cut to the limit, kept, and drawn after all
// others with the pen of exceeding vectors, so the pen changes only twice. An
// arrow that would not lie whole in the view is left out: the frame would cut
// its head or its tail.
#pragma once

#include <vector>

#include "TqChart/foundation/TqLimitVector.h"
#include "TqChart/mapbase/TqActiveSystemScope.h"
#include "TqChart/mapbase/TqIVectorOverlay.h"

class CTqCoordinateSystem;

class CTqVectorArrowPass {
 public:
  // Selects the normal pen and the advanced graphics mode.
  CTqVectorArrowPass(CTqIVectorOverlay* overlay, CDC* dc);
  // Finishes the pass when Finish was not called.
  ~CTqVectorArrowPass();
  CTqVectorArrowPass(const CTqVectorArrowPass&) = delete;
  CTqVectorArrowPass& operator=(const CTqVectorArrowPass&) = delete;

  // The arrow from (x0, y0) to (x1, y1) in world coordinates, of the vector
  // length given in data units: drawn now, or cut and kept when the limit is
  // on and the length exceeds it.
  void Add(double x0, double y0, double x1, double y1, double length);
  // Restores the normal pen, draws the kept arrows with the exceeding pen and
  // restores the graphics mode.
  void Finish();

 private:
  CTqSegmentPresentation _pen(CTqIVectorOverlay::EVectorType type) const;

  CTqIVectorOverlay* m_overlay;
  CDC* m_dc;
  int m_limitOn = 0;
  double m_limit = 0.0;
  CTqSegmentPresentation m_normal;
  CTqOverlay::SLineStyle* m_style = nullptr;
  int m_oldMode = 0;
  bool m_finished = false;
  std::vector<CTqLimitVector> m_exceeding;
};
