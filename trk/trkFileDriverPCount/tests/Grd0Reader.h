// Reads a grd0 file back through xfio: items, axis and every value.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/xfio/xfio.h"

struct Grd0Content {
  // Stays false until the last value is read, so a caller must test it before trusting the other
  // fields; after a read error values holds the complete rows up to that point.
  bool ok = false;
  std::string title;
  std::vector<std::string> names;
  std::vector<int> types;
  std::vector<int> units;
  std::string date, time;
  double step = 0;
  std::vector<std::vector<float>> values;  // [timestep][item]
};

inline Grd0Content ReadGrd0(const std::string& file) {
  Grd0Content c;
  GrdHeader* header = nullptr;
  xfioFile* handle = nullptr;
  if (grdFileRead(file.c_str(), &header, &handle) != 0) return c;
  c.title = grdGetFileTitle(header);
  const int items = grdGetNoOfItems(header);
  // Items are numbered from 1 in the library, while the vectors here start at 0.
  for (int n = 1; n <= items; ++n) {
    int32_t type = 0, unit = 0;
    const char* name = nullptr;
    grdGetItemInfo(grdItemD(header, n), &type, nullptr, &name, &unit, nullptr, nullptr);
    c.names.push_back(name ? name : "");
    c.types.push_back(type);
    c.units.push_back(unit);
  }
  const char *date = nullptr, *time = nullptr;
  int steps = 0;
  grdGetEqCalendarAxis(header, &date, &time, nullptr, nullptr, nullptr, &c.step, &steps, nullptr);
  c.date = date ? date : "";
  c.time = time ? time : "";
  // Puts the file at its first step. The reads below then move on item by item, so the loops must
  // run over steps outside and items inside, the order in which the values were written.
  if (items > 0 && steps > 0) grdFindTimeStep(header, handle, 0);
  for (int t = 0; t < steps && items > 0; ++t) {
    std::vector<float> row(items);
    for (int n = 0; n < items; ++n) {
      double at = 0;
      if (grdReadItemTimeStep(header, handle, &at, &row[n]) != 0) return c;
    }
    c.values.push_back(row);
  }
  grdFileClose(header, &handle);
  grdHeaderDestroy(&header);
  c.ok = true;
  return c;
}
