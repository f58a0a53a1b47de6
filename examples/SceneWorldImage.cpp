// The world image scene: a picture in geographic longitude and latitude (a
// shaded relief of a made-up coast with a dark line at every whole degree)
// written as a PNG with its world file, read back, reprojected into UTM zone
// 32 and drawn as the background of a UTM map under the chart's geographic
// graticule. The picture's degree lines lie on the graticule's meridians and
// parallels where the reprojection is right. Written as "world-image.png",
// "world-image-source.png" (with "world-image-source.pgw") and
// "world-image.pdf". Needs no network.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "DemoScene.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/geo/TqGeoGridOverlay.h"
#include "TqChart/geo/TqWorldImageOverlay.h"
#include "TqChart/mapbase/TqImageReprojector.h"
#include "platform/gdi/Gdi.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

using namespace tqdemo;

// The picture: 6 to 12 E, 53 to 57 N at 1/200 degree per pixel.
constexpr double kWest = 6.0, kSouth = 53.0, kEast = 12.0, kNorth = 57.0;
constexpr int kPictureWidth = 1200, kPictureHeight = 800;

// Relief of a made-up coast: sea below 0, land above, in metres.
double Height(double lon, double lat) {
  return 60 * std::sin(1.3 * (lon - 8.0)) + 45 * std::cos(2.1 * (lat - 55.0) + 0.6 * lon) -
         25 * (lat - 55.0) - 20 + 12 * std::sin(5 * lon) * std::cos(6 * lat);
}

void Colour(double h, BYTE* bgr) {
  if (h < 0) {  // sea: deeper is darker blue
    const double d = std::min(1.0, -h / 80);
    bgr[0] = BYTE(235 - 70 * d), bgr[1] = BYTE(215 - 110 * d), bgr[2] = BYTE(170 - 120 * d);
  } else {  // land: green lowland to brown hills
    const double u = std::min(1.0, h / 90);
    bgr[0] = BYTE(120 - 60 * u), bgr[1] = BYTE(190 - 60 * u), bgr[2] = BYTE(130 + 60 * u);
  }
}

// The picture and its world file (pixel sizes, then the centre of the upper-left pixel).
bool WritePicture(const std::filesystem::path& png, const std::filesystem::path& world) {
  CTqImage picture;
  if (!picture.CreateNewBitmap(kPictureWidth, kPictureHeight, 24, 0)) return false;
  const double dx = (kEast - kWest) / kPictureWidth, dy = (kNorth - kSouth) / kPictureHeight;
  for (int row = 0; row < kPictureHeight; ++row) {  // stored from the bottom
    BYTE* bits = picture.GetBits() + (size_t)row * picture.GetScanLineWidth();
    const double lat = kSouth + (row + 0.5) * dy;
    for (int column = 0; column < kPictureWidth; ++column) {
      const double lon = kWest + (column + 0.5) * dx;
      Colour(Height(lon, lat), bits + 3 * column);
      // A dark line two pixels wide on every whole degree.
      if (std::fabs(lon - std::round(lon)) < dx || std::fabs(lat - std::round(lat)) < dy)
        bits[3 * column] = 40, bits[3 * column + 1] = 40, bits[3 * column + 2] = 40;
    }
  }
  if (!TqSaveBitmapAsPng((HBITMAP)picture.GetSafeHandle(), png.c_str())) return false;
  std::ofstream out(world);
  char text[256];
  std::snprintf(text, sizeof text, "%.12f\n0\n0\n%.12f\n%.12f\n%.12f\n", dx, -dy, kWest + dx / 2,
                kNorth - dy / 2);
  out << text;
  return bool(out);
}

// A picture and the world rectangle of its world file (six numbers: pixel width, two rotation
// terms, pixel height, the upper-left pixel's centre); false for a file that is not one.
bool ReadWorldImage(const std::filesystem::path& png, const std::filesystem::path& world,
                    CTqWorldImage& image) {
  std::ifstream in(world);
  double v[6];
  for (double& value : v)
    if (!(in >> value)) return false;
  if (v[1] != 0 || v[2] != 0 || !(v[0] > 0) || !(v[3] < 0))
    return false;  // rotated files are not written here
  try {
    if (!image.LoadFile(png.c_str())) return false;
  } catch (...) {
    return false;
  }
  const int w = image.GetWidth(), h = image.GetHeight();
  const double x0 = v[4] - v[0] / 2, y1 = v[5] - v[3] / 2;
  image.SetWorldCoords(CTqRectangle(x0, y1 + h * v[3], x0 + w * v[0], y1));
  return true;
}

void WorldImageScene(CSceneOutput& output) {
  const auto png = output.Path("world-image-source.png"), world = output.Path("world-image-source.pgw");
  output.Report(WritePicture(png, world), png);
  CTqWorldImage geographic;
  if (!ReadWorldImage(png, world, geographic)) return output.Fail("cannot read back " + png.string());

  // Into UTM zone 32, bilinear, at the picture's own size.
  CTqWorldImage utm;
  CTqImageReprojector reprojector;
  reprojector.SetInterpolationType(CTqImageReprojector::E_BILINEAR);
  reprojector.SetTargetImageSize(CTqImageReprojector::E_SIZE_LONGER_SIDE, 0, 0);
  if (!reprojector.Reproject(geographic, utm,
                             CTqMapProjection::IDtoProjectionString(CTqMapProjection::E_PROJ_LONG_LAT),
                             "UTM-32"))
    return output.Fail("the picture could not be reprojected");

  // The map: UTM metres, 255 km wide and 285 km high, about 7 to 11 E and 53.6 to 56.2 N around
  // the zone's central meridian 9 E. The graticule labels a parallel from the plot's left edge and
  // a meridian from its bottom edge, along the line: a meridian closer to the left edge than a
  // label is long would run through the parallels' labels, a parallel that close to the bottom
  // through the meridians' labels. At this size the lines lie 30' apart in the PNG and 1 degree
  // apart on the PDF page, and the edges keep the first of them (7.5 E or 8 E, and 54 N) more than
  // a label's length away while the lines before them (7 E, 53.5 N) stay outside.
  const CTqMapProjection projection("UTM-32");
  double e0 = 0, n0 = 0;
  projection.Geo2Proj(9.0, 55.0, &e0, &n0);
  const double west = 378000.0, east = 633000.0, south = 5942000.0, north = 6227000.0;
  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, west, south, east, north, CString("km"), CString("km"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  chart.GetActiveCoordinateSystem()->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);
  chart.SetTitle(CString("World image in UTM zone 32"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  chart.SetDrawGrid(0);
  chart.SetSpatialDataUnits(1000, 1000);
  chart.SetSpatialDisplayUnits(1001, 1001);  // axes in kilometres
  SetAxisTitles(chart, "Easting", "Northing");

  auto* background = new CTqWorldImageOverlay();
  background->SetImage(&utm);
  chart.AddOverlay(background);

  // Chart coordinates are UTM metres: the local grid is the projection's own, 1 m per unit.
  auto* graticule = new CTqGeoGridOverlay();
  graticule->SetReferenceProjection("UTM-32");
  graticule->SetDisplayProjection("UTM-32");
  graticule->SetGeoOrigin(9.0, 55.0);
  graticule->SetOrigin(e0, n0);
  // The chart's y axis is the projection's grid north, which the meridian
  // convergence turns from true north (by 0 on the zone's central meridian).
  graticule->SetNYCRotation(projection.GetConvergence(9.0, 55.0));
  graticule->SetGridExtents(1, 1, 1.0, 1.0);
  graticule->EnableMapProjGrid(0);
  chart.AddOverlay(graticule);
  graticule->SetDataValid(1);

  const auto map = output.Path("world-image.png");
  output.Report(WritePng(chart, map), map);
  const auto pdf = output.Path("world-image.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  background->SetImage(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("world-image", 27, WorldImageScene);
