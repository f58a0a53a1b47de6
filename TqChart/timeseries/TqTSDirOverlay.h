// CTqTSDirOverlay: a time-series overlay that draws a direction series (an
// item in radians or degrees) as a row of arrows along the time axis instead
// of a curve, and sets the chart's angle convention from the item's quantity
// type while it draws. Items in other units are drawn as by CTqTSOverlay.
#pragma once

#include "TqChart/timeseries/TqTSOverlay.h"

class CTqPointSetStyle;

class CTqTSDirOverlay : public CTqTSOverlay {
 public:
  CTqTSDirOverlay();
  explicit CTqTSDirOverlay(const CString& title);
  ~CTqTSDirOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  // 1 when the unit is 2400 (radians) or 2401 (degrees).
  int IsDirectionItem() override;

  // One arrow per valid value on a row rowDistanceMm inside the view's lower
  // edge, thinned by the style's spacing and offset; 1 when any was drawn.
  virtual int DrawArrowSet(CDC* dc, double* times, double* values, int count, const CTqPointSetStyle* style,
                           float rowDistanceMm, double deleteValue);
  // The chart's angle mapping for the item type.
  virtual CTqChart::EAngleMappingType GetAngleMappingType();
};
