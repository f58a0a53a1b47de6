// CTqTSDirLegendOverlay: the time-series legend for charts with direction
// items: a direction item shows one arrow in place of its line and points.
#pragma once

#include "TqChart/timeseries/TqTSLegendOverlay.h"

class CTqTSDirLegendOverlay : public CTqTSLegendOverlay {
 public:
  CTqTSDirLegendOverlay() = default;
  CTqTSDirLegendOverlay(const CTqTSDirLegendOverlay& other) = default;
  CTqTSDirLegendOverlay& operator=(const CTqTSDirLegendOverlay& other) = default;
  ~CTqTSDirLegendOverlay() override;

  void DrawItemsRowWise(CDC* dc) override;
  void DrawItemsColumnWise(CDC* dc) override;
};
