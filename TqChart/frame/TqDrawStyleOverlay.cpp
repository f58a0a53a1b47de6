/*
 * Ties the overlay to its chart through the parent pointer alone.
 */
#include "TqChart/frame/TqDrawStyleOverlay.h"

CTqDrawStyleOverlay::CTqDrawStyleOverlay(CTqChart* chart) { m_parent = chart; }
CTqDrawStyleOverlay::~CTqDrawStyleOverlay() = default;
void CTqDrawStyleOverlay::Draw(CDC*) {}
