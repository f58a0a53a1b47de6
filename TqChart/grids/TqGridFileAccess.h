// Reading helpers shared by the structured-grid file readers: the open file
// and static item closed on every way out, the time-step count of any time
// axis, and the check that an item's data fit a grid of J x K floats.
#pragma once

#include <cstdint>

#include "TqChart/foundation/TqArray2D.h"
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

// What a grid reader reads: the depths of a bathymetry file (its one item, or
// the first of three static items), one dynamic item at a time step, or one
// static item.
enum class EItemRead { Bathymetry, Dynamic, Static };

// The item whose axis the reader takes: the first dynamic item of a
// bathymetry file, the given dynamic item with its unit conversion on, or the
// given static item, read into `stored`. Null when the file does not have it.
GrdItem* SelectItem(OpenFile& f, StaticItem& stored, EItemRead read, int item, int conversion);

// The item's type, unit and (for bathymetry) value range, and its J x K
// values as floats in `values`, which is created only for an item that fits.
struct SItemValues {
  int32_t itemType = 0, itemUnit = 0;
};
bool ReadValues(OpenFile& f, StaticItem& stored, GrdItem* handle, EItemRead read, bool oneItem, int item,
                int timeStep, int conversion, LONG jCount, LONG kCount, CTqArray2D<float>& values,
                SItemValues& info, double* minimum, double* maximum);

}  // namespace tqgrid
