// Line-series data files and river-network parameter files for the feature
// tests and the fuzz target: small files written through the suite's own
// writers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "suite/xfio/xfio.h"

namespace tqseries {

constexpr float kDelete = -1e-35f;

struct Item {
  int itemType;
  const char* name;
  int unit;
};

// A line-series file: items along one axis, steps of an equidistant calendar
// axis from 2024-01-01 00:00:00 in hours (offset and step in hours).
struct Series {
  std::vector<Item> items;
  // Equidistant axis (x0, dx) of n elements, or, when xyz is not empty, the
  // axis given by its (x, y, z) triples.
  int n = 3;
  float x0 = 0.0f;
  float dx = 1.0f;
  std::vector<float> xyz;
  int steps = 2;
  double startOffset = 0.0;
  double step = 1.0;
  const char* projection = nullptr;  // no geographic information when null
  double originX = 0.0, originY = 0.0, orientation = 0.0;
  // The value of element j of item i (from 0) at time step s.
  std::function<float(int i, int s, int j)> value = [](int i, int s, int j) {
    return static_cast<float>(100 * i + 10 * s + j);
  };
};

// 0 on success.
inline int Write(const std::string& path, const Series& series) {
  grdInitSystem();
  GrdHeader* header = nullptr;
  const int items = static_cast<int>(series.items.size());
  if (grdHeaderCreate(1, "line series", "tests", 1, items, 1, &header) != 0) return 1;
  grdSetDeleteValFloat(header, kDelete);
  if (series.projection)
    grdSetGeoInfoUTMProj(header, series.projection, series.originX, series.originY, series.orientation);
  grdSetEqCalendarAxis(header, "2024-01-01", "00:00:00", 1402, series.startOffset, series.step, 0);
  const int n = series.xyz.empty() ? series.n : static_cast<int>(series.xyz.size() / 3);
  for (int i = 0; i < items; ++i) {
    GrdItem* item = grdItemD(header, i + 1);
    grdSetItemInfo(header, item, series.items[i].itemType, series.items[i].name, series.items[i].unit, XFIO_FLOAT);
    if (series.xyz.empty())
      grdSetItemAxisEqD1(item, 1000, n, series.x0, series.dx);
    else
      grdSetItemAxisNeqD1(item, 1000, n, series.xyz.data());
  }
  xfioFile* file = nullptr;
  int status = grdFileCreate(path.c_str(), header, &file);
  // No step to write: the declared axis length alone sizes nothing.
  std::vector<float> values(series.steps > 0 ? n : 0);
  for (int s = 0; status == 0 && s < series.steps; ++s) {
    for (int i = 0; status == 0 && i < items; ++i) {
      for (int j = 0; j < n; ++j) values[j] = series.value(i, s, j);
      status = grdWriteItemTimeStep(header, file, 0.0, values.data());
    }
  }
  if (file) status = grdFileClose(header, &file) || status;
  grdHeaderDestroy(&header);
  return status;
}

// A parameter-file string of text.
inline std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A network-editor file: points 1 to 5, three branches (the last naming a
// missing point), and the projection keyword when projection is not null.
inline std::string NetworkEditor(const char* projection = nullptr) {
  return std::string(
             "[Riverline_Network_editor]\n"
             "  [DATA_AREA]\n"
             "    x0 = 0\n    x1 = 40\n    y0 = 0\n    y1 = 40\n") +
         (projection ? "    projection = " + Quoted(projection) + "\n" : std::string()) +
         "  EndSect\n"
         "  [POINTS]\n"
         "    point = 1, 0.0, 10.0\n    point = 2, 10.0, 10.0\n    point = 3, 20.0, 10.0\n"
         "    point = 4, 30.0, 20.0\n    point = 5, 40.0, 30.0\n"
         "  EndSect\n"
         "  [BRANCHES]\n"
         "    [branch]\n      definitions = \"Main\"\n      points = 3, 4, 5\n    EndSect\n"
         "    [branch]\n      definitions = \"Back\"\n      points = 5, 3\n    EndSect\n"
         "    [branch]\n      definitions = \"Lost\"\n      points = 7\n    EndSect\n"
         "  EndSect\n"
         "EndSect\n";
}

// A basin-model file: vertices run on across branches; a run of commas
// counts as one; the last branch names no vertex.
inline const char* kBasinmark =
    "[Basinmark]\n"
    "  [MapConfigurationsPset]\n"
    "    [CoordinateSystem]\n"
    "      X0 = 0\n      X1 = 40\n      Y0 = 0\n      Y1 = 40\n"
    "      FeatureProjection = \"\"\n"
    "    EndSect\n"
    "  EndSect\n"
    "  [BM_River_Network]\n"
    "    [Branches]\n"
    "      NorhavenSEPsetListItemCount = 3\n"
    "      [Branch_0]\n        Name = \"Upper\"\n        Shape = \"LINESTRING(0 0, 10 5,,20 10)\"\n      EndSect\n"
    "      [Branch_1]\n        Name = \"Lower\"\n        Shape = \"LINESTRING(20 10, 30 30)\"\n      EndSect\n"
    "      [Branch_2]\n        Name = \"Stub\"\n        Shape = \"LINESTRING()\"\n      EndSect\n"
    "    EndSect\n"
    "  EndSect\n"
    "EndSect\n";

}  // namespace tqseries
