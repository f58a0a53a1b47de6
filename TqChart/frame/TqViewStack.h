// CTqViewStack: the chart's view history, a list of world rectangles that
// grows in steps.
#pragma once

#include <vector>

#include "TqChart/foundation/TqRectangle.h"

class CTqViewStack {
 public:
  explicit CTqViewStack(int growBy = 100) : m_growBy(growBy) {}
  virtual ~CTqViewStack();

  int GetGrowBy() const { return m_growBy; }
  int GetCount() const { return static_cast<int>(m_views.size()); }

 private:
  int m_growBy;
  std::vector<CTqRectangle> m_views;
};
