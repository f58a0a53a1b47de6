#include "TqChart/grids/Tq2DGridOverlay.h"

CTq2DGridOverlay::CTq2DGridOverlay() = default;

CTq2DGridOverlay::~CTq2DGridOverlay() = default;

void CTq2DGridOverlay::Draw(CDC*) {}

int CTq2DGridOverlay::FindElement(const CPoint&, CTqPoint&) { return 0; }
