// CTqPointSet: an ordered list of world points, stored as the parameters of
// one parameter-file keyword (x1, y1, x2, y2, ...). The keyword's name and
// section belong to the caller.
#pragma once

#include <vector>

#include "TqChart/foundation/TqPoint.h"
#include "platform/core/WinTypes.h"

class CTqPointSet {
 public:
  CTqPointSet() = default;
  explicit CTqPointSet(const std::vector<CTqPoint>& v) : items(v) {}
  CTqPointSet(const CTqPointSet& other);
  CTqPointSet& operator=(const CTqPointSet& other);
  virtual ~CTqPointSet();

  void Set(const std::vector<CTqPoint>& v) { items = v; }
  void Get(std::vector<CTqPoint>& v) const { v = items; }
  ULONGLONG GetCount() const { return items.size(); }
  // The first point of the contiguous array; null when the set is empty.
  operator CTqPoint*() { return items.empty() ? nullptr : items.data(); }
  // The same points in the same order, each pair tolerantly equal.
  bool operator==(const CTqPointSet& other) const;

  // Appends the (x, y) pairs of the keyword's parameters; an odd last
  // parameter is ignored, a null keyword does nothing.
  void ReadProperties(void* keyword);
  // Appends x and y of every point to the keyword the builder is writing.
  void WriteProperties(void* builder) const;

  std::vector<CTqPoint> items;

 protected:
  void _copy(const CTqPointSet& other);
};
