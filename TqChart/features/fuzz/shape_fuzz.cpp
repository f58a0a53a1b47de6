// libFuzzer target: the shape data readers on arbitrary bytes. The input is
// split into the geometry (".shp"), index (".shx"), attribute table (".dbf")
// and projection (".prj") files of one shapefile set by a header chosen from
// the input, or taken whole as an xyz file. What a reader accepts is drawn
// into a small chart with a record highlighted (options from the last bytes),
// so a count, part start or attribute the reader failed to check shows up as
// an overflow. With TQ_FUZZ_SEED_DIR set, seeds packed from shapefiles that
// shapelib writes are put there first.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/TqShapeTestFiles.h"
#include "TqChart/features/TqShapeOverlay.h"
#include "TqChart/frame/TqChart.h"
#include "platform/gdi/DC.h"

namespace {

// Input layout: mode byte, three little-endian 16-bit lengths (index, table,
// projection), then those three files and the geometry file as the rest.
constexpr size_t kHeader = 7;

std::vector<uint8_t> Pack(uint8_t mode, const std::string& base) {
  std::vector<uint8_t> out{mode};
  std::vector<std::vector<unsigned char>> files;
  for (const char* ext : {".shx", ".dbf", ".prj"}) {
    files.push_back(tqshape::ReadBytes(base + ext));
    if (files.back().size() > 0xFFFF) files.back().resize(0xFFFF);
    out.push_back(static_cast<uint8_t>(files.back().size() & 0xFF));
    out.push_back(static_cast<uint8_t>(files.back().size() >> 8));
  }
  for (const auto& f : files) out.insert(out.end(), f.begin(), f.end());
  const auto shp = tqshape::ReadBytes(base + ".shp");
  out.insert(out.end(), shp.begin(), shp.end());
  return out;
}

void WriteSeeds(const std::string& dir) {
  using tqshape::Column;
  using tqshape::Entity;
  struct Seed {
    const char* name;
    int type;
    std::vector<Entity> entities;
    uint8_t mode;
  };
  const std::vector<Seed> seeds = {
      {"points", SHPT_POINT, {{{1}, {2}, {}, {}}, {{3}, {4}, {}, {}}}, 1},
      {"pointz", SHPT_POINTZ, {{{1}, {2}, {3}, {}}, {{3}, {4}, {5}, {}}}, 2},
      {"arcs",
       SHPT_ARC,
       {{{0, 1, 2, 10, 11}, {0, 1, 0, 5, 6}, {}, {0, 3}}, {{20, 21}, {20, 22}, {}, {0}}},
       3},
      {"polygons",
       SHPT_POLYGON,
       {{{0, 0, 10, 10, 0, 2, 4, 4, 2, 2}, {0, 10, 10, 0, 0, 2, 2, 4, 4, 2}, {}, {0, 5}},
        {{20, 20, 30, 20}, {0, 5, 0, 0}, {}, {0}}},
       1},
      {"polygonz", SHPT_POLYGONZ, {{{0, 0, 10, 0}, {0, 10, 10, 0}, {1, 2, 3, 1}, {0}}}, 2},
      {"multipoint", SHPT_MULTIPOINT, {{{1, 2}, {3, 4}, {}, {}}}, 0},
  };
  const std::string work = dir + "/.seed-work";
  for (const Seed& s : seeds) {
    const std::string base = work + "-" + s.name;
    const int n = static_cast<int>(s.entities.size());
    std::vector<Column> columns = {
        {"NAME", FTString, 12, 0, {}}, {"CODE", FTInteger, 5, 0, {}}, {"DEPTH", FTDouble, 12, 4, {}}};
    for (int i = 0; i < n; ++i) {
      columns[0].values.push_back("name " + std::to_string(i));
      columns[1].values.push_back(std::to_string(10 + i));
      columns[2].values.push_back(std::to_string(0.5 * i));
    }
    tqshape::WriteShapefile(base, s.type, s.entities, columns);
    tqshape::WriteText(base + ".prj",
                       "PROJCS[\"WGS_1984_UTM_Zone_32N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
                       "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                       "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
                       "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
                       "PARAMETER[\"Central_Meridian\",9.0],PARAMETER[\"Scale_Factor\",0.9996],"
                       "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]\n");
    tqshape::WriteBytes(dir + "/seed-" + s.name, Pack(s.mode, base));
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) std::remove((base + ext).c_str());
  }
  const std::string xyz = "1 2 3\n4,5;6\n7 8 \n9 10 11\nname\n";
  std::vector<uint8_t> packed{4, 0, 0, 0, 0, 0, 0};
  packed.insert(packed.end(), xyz.begin(), xyz.end());
  tqshape::WriteBytes(dir + "/seed-xyz", packed);
}

size_t Length(const uint8_t* data, size_t at) { return data[at] | (size_t(data[at + 1]) << 8); }

// One chart for every input, drawn into a 64 x 48 bitmap.
struct Canvas {
  Canvas() {
    chart.Create(nullptr, CTqChart::E_XY_PLOT, 0, 0, 1, 1, CString("x"), CString("y"), 0, 0);
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, 64, 48);
    dc.SelectObject(&bitmap);
    chart.OnSize(&dc, 0, 64, 48);
  }
  CTqChart chart;
  CDC dc;
  CBitmap bitmap;
};

// Draws the records over their extremes with one of them highlighted.
void Draw(CTqShapeGUIData& shapes, const uint8_t* options) {
  static Canvas* canvas = new Canvas;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  shapes.GetXextreme(x0, x1);
  shapes.GetYextreme(y0, y1);
  if (!std::isfinite(x0) || !std::isfinite(x1) || !(x1 - x0 > 1e-9) || !(x1 - x0 < 1e12)) x0 = 0, x1 = 1;
  if (!std::isfinite(y0) || !std::isfinite(y1) || !(y1 - y0 > 1e-9) || !(y1 - y0 < 1e12)) y0 = 0, y1 = 1;
  CTqChart& chart = canvas->chart;
  chart.SetDataArea(x0, y0, x1, y1, 1);
  CTqShapeOverlay overlay(0.1f * (options[0] & 7), RGB(0, 0, 128));
  overlay.GetPolygonStyle()->SetDrawText(options[0] & 8);
  overlay.GetPolylineStyle()->SetDrawText(options[0] & 16);
  overlay.GetPointStyle()->SetDrawText(options[0] & 32);
  overlay.GetPolygonStyle()->SetTextBkMode(options[0] & 64 ? 2 : 1);
  overlay.SetShapeData(&shapes);
  if (shapes.GetShapeCount() > 0) {
    CTqShape* chosen = shapes.GetShape(options[1] % shapes.GetShapeCount());
    CString text;
    if (CTqShapeOverlay::HighlightText(*chosen, text)) overlay.ColourActiveShapes(text, 1);
  }
  chart.AddOverlay(&overlay);
  chart.Draw(&canvas->dc);
  chart.RemoveOverlay(&overlay);
  // Every accessor a host may walk the records with.
  double sum = 0;
  for (long k = 0; k < shapes.GetShapeCount(); ++k) {
    CTqShape* shape = shapes.GetShape(k);
    for (long i = 0; i < shapes.GetVertexCount(shape); ++i) {
      double x = 0, y = 0;
      shapes.GetVertex(shape, i, x, y);
      sum += x + y;
    }
    sum += shapes.GetType(shape) + shapes.GetAttribString(shape).GetLength();
  }
  (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader + 2) return 0;
  // In memory where there is such a folder: a file system on disk writes back every truncated file.
  static const std::string base = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
    return dir + "/shape_fuzz_" + std::to_string(getpid());
  }();
  const uint8_t* options = data + size - 2;
  size -= 2;
  const uint8_t mode = data[0] % 5;
  CTqShapeGUIData shapes;
  if (mode == 4) {
    const std::string path = base + ".xyz";
    tqshape::WriteBytes(path, std::vector<unsigned char>(data + kHeader, data + size));
    shapes.ReadXyzFile(path.c_str());
  } else {
    size_t at = kHeader;
    const char* extensions[] = {".shx", ".dbf", ".prj"};
    for (int f = 0; f < 3; ++f) {
      const size_t n = std::min(Length(data, 1 + 2 * f), size - at);
      tqshape::WriteBytes(base + extensions[f], std::vector<unsigned char>(data + at, data + at + n));
      at += n;
    }
    tqshape::WriteBytes(base + ".shp", std::vector<unsigned char>(data + at, data + size));
    const std::string path = base + ".shp";
    switch (mode) {
      case 0:
        shapes.ReadShapeFile(path.c_str());
        break;
      case 1:
        shapes.ReadShapeAndDbfFile(path.c_str(), "NAME");
        break;
      case 2:
        shapes.ReadShapeAndDbfFile(path.c_str(), 1 + data[0] / 5 % 4);
        break;
      default:
        shapes.ReadShapeAndDbfFile(path.c_str(), "depth");
        break;
    }
  }
  Draw(shapes, options);
  return 0;
}
