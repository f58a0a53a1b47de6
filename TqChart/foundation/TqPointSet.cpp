/*
 * Copies, compares and stores a list of points, written to a parameter file as a flat run of x, y
 * pairs.
 */
#include "TqChart/foundation/TqPointSet.h"

#include "suite/pset2004/pset2004.h"

CTqPointSet::CTqPointSet(const CTqPointSet& other) { _copy(other); }

CTqPointSet& CTqPointSet::operator=(const CTqPointSet& other) {
  if (this != &other) _copy(other);
  return *this;
}

CTqPointSet::~CTqPointSet() = default;

void CTqPointSet::_copy(const CTqPointSet& other) { items = other.items; }

bool CTqPointSet::operator==(const CTqPointSet& other) const { return items == other.items; }

// Points are appended to those already held. Parameters count from 1, so pair 0 is parameters 1
// and 2; with five parameters, two points are read and the fifth is ignored.
void CTqPointSet::ReadProperties(void* keyword) {
  if (!keyword) return;
  const int pairs = psetGetNoParams(keyword) / 2;
  for (int i = 0; i < pairs; ++i) {
    const double x = psetGetDouble(psetParamByNum(keyword, 2 * i + 1));
    const double y = psetGetDouble(psetParamByNum(keyword, 2 * i + 2));
    items.emplace_back(x, y);
  }
}

void CTqPointSet::WriteProperties(void* builder) const {
  for (const CTqPoint& p : items) {
    psetAddDouble(builder, p.x);
    psetAddDouble(builder, p.y);
  }
}
