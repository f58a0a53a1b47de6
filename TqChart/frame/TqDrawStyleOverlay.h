#pragma once

#include "TqChart/frame/TqOverlay.h"

// An overlay that draws nothing: it lends the overlay's style, font and
// mapping operations to code that has a chart but adds no layer.
class CTqDrawStyleOverlay : public CTqOverlay {
 public:
  // Sets the parent directly; the overlay is not added to the chart's list.
  explicit CTqDrawStyleOverlay(CTqChart* chart);
  ~CTqDrawStyleOverlay() override;
  void Draw(CDC* dc) override;
};
