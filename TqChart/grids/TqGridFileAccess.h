// Reading helpers shared by the structured-grid file readers: the open file
// and static item closed on every way out, the time-step count of any time
// axis, and the check that an item's data fit a grid of J x K floats.
#pragma once

#include "platform/core/WinTypes.h"
#include "suite/xfio/xfio.h"

namespace tqgrid {

// Closes the file and destroys the header on every way out of a reader.
class OpenFile {
 public:
  explicit OpenFile(const char* path) { m_status = grdFileRead(path, &header, &file); }
  ~OpenFile() {
    if (file) grdFileClose(header, &file);
    if (header) grdHeaderDestroy(&header);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool ok() const { return m_status == XFIO_OK && header && file; }

  GrdHeader* header = nullptr;
  xfioFile* file = nullptr;

 private:
  int m_status = XFIO_ERR_OPEN;
};

// Destroys a static item on every way out.
struct StaticItem {
  ~StaticItem() {
    if (item) grdStaticDestroy(&item);
  }
  GrdStatic* item = nullptr;
};

inline int TimeStepCount(const GrdHeader* header) {
  int steps = 0;
  switch (grdGetTimeAxisType(header)) {
    case XFIO_TIME_EQ:
      grdGetEqTimeAxis(header, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
      break;
    case XFIO_TIME_NEQ:
      grdGetNeqTimeAxis(header, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
      break;
    case XFIO_TIME_EQ_CALENDAR:
      grdGetEqCalendarAxis(header, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
      break;
    case XFIO_TIME_NEQ_CALENDAR:
      grdGetNeqCalendarAxis(header, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
      break;
    default:
      break;
  }
  return steps;
}

// The data-file library fills the value array with the item's values as
// floats (double items are narrowed); an item fits the grid when it reads as
// floats and holds exactly J x K values.
inline bool FitsGrid(GrdItem* item, LONG jCount, LONG kCount) {
  return grdSetItemReadType(item, XFIO_FLOAT) == XFIO_OK && jCount > 0 && kCount > 0 &&
         static_cast<long long>(grdGetItemElements(item)) == static_cast<long long>(jCount) * kCount;
}

}  // namespace tqgrid
