/*
 * Picks one item of an open grid file and reads its values as floats, in two steps. SelectItem
 * returns the item's handle, and ReadValues takes that handle and fills the array. Both need the
 * same file, read kind and StaticItem, because a static item loaded by the first step is what the
 * second copies from.
 */
#include "TqChart/grids/TqGridFileAccess.h"

namespace tqgrid {

GrdItem* SelectItem(OpenFile& f, StaticItem& stored, EItemRead read, int item, int conversion) {
  switch (read) {
    case EItemRead::Bathymetry:
      return grdItemD(f.header, 1);
    case EItemRead::Dynamic: {
      GrdItem* handle = grdItemD(f.header, item);
      // ReadValues sets no conversion for a dynamic item and relies on this call.
      grdSetItemUnitConversion(handle, conversion, 0);
      return handle;
    }
    case EItemRead::Static: {
      if (grdFindItemStatic(f.header, f.file, item) != XFIO_OK) return nullptr;
      int error = 0;
      stored.item = grdStaticRead(f.file, &error);
      return stored.item ? grdItemS(stored.item) : nullptr;
    }
  }
  return nullptr;
}

bool ReadValues(OpenFile& f, StaticItem& stored, GrdItem* handle, EItemRead read, bool oneItem, int item,
                int timeStep, int conversion, LONG jCount, LONG kCount, CTqArray2D<float>& values,
                SItemValues& info, double* minimum, double* maximum) {
  const auto create = [&] { return values.Create(int(jCount), int(kCount), 0, 0); };
  switch (read) {
    case EItemRead::Bathymetry: {
      grdSetItemUnitConversion(handle, conversion, 0);
      // Only this case writes the range, and it does so before the size check, so a false return
      // can still leave it changed.
      grdGetItemStatsGlobal(handle, minimum, maximum, nullptr);
      if (oneItem) {
        grdGetItemInfo(handle, &info.itemType, nullptr, nullptr, &info.itemUnit, nullptr, nullptr);
        if (!FitsGrid(handle, jCount, kCount) || !create()) return false;
        double time = 0.0;
        // Goes to the start of the dynamic data, so the first time step is read whatever
        // `timeStep` says.
        grdFindBlockDynamic(f.header, f.file);
        return grdReadItemTimeStep(f.header, f.file, &time, values.data) == XFIO_OK;
      }
      // The depths are the first of the three static items (x, y, z).
      int error = 0;
      stored.item = grdStaticRead(f.file, &error);
      if (!stored.item) return false;
      GrdItem* first = grdItemS(stored.item);
      grdSetItemUnitConversion(first, conversion, 0);
      grdGetItemInfo(first, &info.itemType, nullptr, nullptr, &info.itemUnit, nullptr, nullptr);
      if (!FitsGrid(first, jCount, kCount) || !create()) return false;
      return grdStaticGetData(stored.item, values.data) == XFIO_OK;
    }
    case EItemRead::Dynamic: {
      grdGetItemInfo(handle, &info.itemType, nullptr, nullptr, &info.itemUnit, nullptr, nullptr);
      // FitsGrid also switches the item to float reading, so it must run before the read. A 3 x 4
      // grid needs exactly 12 elements.
      if (!FitsGrid(handle, jCount, kCount) || !create()) return false;
      double time = 0.0;
      grdFindItemDynamic(f.header, f.file, timeStep, item);
      return grdReadItemTimeStep(f.header, f.file, &time, values.data) == XFIO_OK;
    }
    case EItemRead::Static:
      // The unit is asked for after the conversion is on, so it is the unit of the values read.
      grdSetItemUnitConversion(handle, conversion, 0);
      grdGetItemInfo(handle, &info.itemType, nullptr, nullptr, &info.itemUnit, nullptr, nullptr);
      if (!FitsGrid(handle, jCount, kCount) || !create()) return false;
      return grdStaticGetData(stored.item, values.data) == XFIO_OK;
  }
  return false;
}

}  // namespace tqgrid
