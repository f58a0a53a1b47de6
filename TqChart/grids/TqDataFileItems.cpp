/*
 * Lists a data file's items by name and gives each the same placeholder range, keeping the three
 * arrays parallel.
 */
#include "TqChart/grids/TqDataFileItems.h"

#include "TqChart/grids/TqGridFileAccess.h"

bool TqReadDataFileItems(const char* path, CStringArray& names, CArray<double>& minimum, CArray<double>& maximum,
                         double unset) {
  if (!path) return false;
  const tqgrid::OpenFile open(path);
  if (!open.ok()) return false;
  const int count = grdGetNoOfItems(open.header);
  names.RemoveAll();
  minimum.RemoveAll();
  maximum.RemoveAll();
  // Item numbers start at 1, so item n lands at array index n - 1.
  for (int n = 1; n <= count; ++n) {
    const char* name = "";
    grdGetItemInfo(grdItemD(open.header, n), nullptr, nullptr, &name, nullptr, nullptr, nullptr);
    names.Add(name ? name : "");
    minimum.Add(unset);
    maximum.Add(unset);
  }
  return true;
}
