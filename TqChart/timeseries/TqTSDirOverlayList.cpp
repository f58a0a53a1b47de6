/*
 * Overrides the list's factory method; each call returns a newly allocated overlay.
 */
#include "TqChart/timeseries/TqTSDirOverlayList.h"

#include "TqChart/timeseries/TqTSDirOverlay.h"

CTqTSDirOverlayList::~CTqTSDirOverlayList() = default;

CTqTSOverlay* CTqTSDirOverlayList::CreateTSOverlay() { return new CTqTSDirOverlay(); }
