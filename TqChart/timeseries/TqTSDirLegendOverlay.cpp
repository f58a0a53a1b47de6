/*
 * Draws the legend through the inherited row and column routines, passing true to both.
 */
#include "TqChart/timeseries/TqTSDirLegendOverlay.h"

CTqTSDirLegendOverlay::~CTqTSDirLegendOverlay() = default;

void CTqTSDirLegendOverlay::DrawItemsRowWise(CDC* dc) { _DrawRowWise(dc, true); }
void CTqTSDirLegendOverlay::DrawItemsColumnWise(CDC* dc) { _DrawColumnWise(dc, true); }
