// CTq2DGridOverlay: the common base of the structured-grid overlays.
//
// A map overlay that draws nothing by itself and adds cell picking; the
// equidistant, non-equidistant, rotated and curvilinear overlays derive from it.
#pragma once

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
};
