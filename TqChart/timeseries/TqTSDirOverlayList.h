// CTqTSDirOverlayList: the overlay list for charts that may hold direction
// items: it makes direction overlays, which draw angle series as arrows.
#pragma once

#include "TqChart/timeseries/TqTSOverlayList.h"

class CTqTSDirOverlayList : public CTqTSOverlayList {
 public:
  CTqTSDirOverlayList() = default;
  CTqTSDirOverlayList(const CTqTSDirOverlayList& other) = default;
  CTqTSDirOverlayList& operator=(const CTqTSDirOverlayList& other) = default;
  ~CTqTSDirOverlayList() override;

  CTqTSOverlay* CreateTSOverlay() override;
};
