// Isoline segments and labels. Until the label object exists, no label can
// cover a segment: segments are drawn or added whole and there is nothing to
// draw for labels.
#include "TqChart/mapbase/TqIMapOverlay.h"

void CTqIMapOverlay::DrawIsolineLabels(CDC*, const std::list<CTqIsolineLabel*>&) {}

void CTqIMapOverlay::DrawLineLabelsExcluded(CDC* dc, const std::list<CTqIsolineLabel*>&,
                                            const CIntersections* segment, int index) {
  DrawLineExtended(dc, segment->x[index], segment->y[index], segment->x[index + 1], segment->y[index + 1], 1);
}

void CTqIMapOverlay::AddLineLabelsExcluded(CTqPolyLineSet& set, const std::list<CTqIsolineLabel*>&,
                                           const CIntersections* segment, int index) {
  AddLineExtended(set, segment->x[index], segment->y[index], segment->x[index + 1], segment->y[index + 1], 1);
}
