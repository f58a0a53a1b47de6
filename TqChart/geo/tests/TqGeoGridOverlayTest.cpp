#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/geo/TqGeoGridOverlay.h"
#include "TqMapTestScene.h"

namespace {

using namespace tqmaptest;

struct Segment {
  double x0, y0, x1, y1;
};
struct Label {
  double x, y, angle;
  CString text;
};

// The grid overlay with the segments and labels it draws recorded.
class RecordingGrid : public CTqGeoGridOverlay {
 public:
  using CTqGeoGridOverlay::DrawLine;
  using CTqGeoGridOverlay::DrawTextAngled;
  using CTqGeoGridOverlay::DrawTextVertical;
  RecordingGrid() {
    SetReferenceProjection("UTM-32");
    SetDisplayProjection("UTM-32");
    SetGeoOrigin(kOriginLon, kOriginLat);
  }
  int DrawLine(CDC* dc, double x0, double y0, double x1, double y1, int clip) override {
    segments.push_back({x0, y0, x1, y1});
    return CTqGeoGridOverlay::DrawLine(dc, x0, y0, x1, y1, clip);
  }
  int DrawTextAngled(CDC* dc, double x, double y, double angle, const CString& text, int clip) override {
    labels.push_back({x, y, angle, text});
    return CTqGeoGridOverlay::DrawTextAngled(dc, x, y, angle, text, clip);
  }
  int DrawTextVertical(CDC* dc, int x, int y, int align, const CString& text, int clip) override {
    names.push_back(text);
    return CTqGeoGridOverlay::DrawTextVertical(dc, x, y, align, text, clip);
  }
  // Draws a recorded label again, as the grid draws its labels, without recording it.
  void DrawAgain(CDC* dc, const Label& l) {
    const UINT align = dc->SetTextAlign(TA_BOTTOM | TA_LEFT);
    const int bk = dc->SetBkMode(TRANSPARENT);
    CTqGeoGridOverlay::DrawTextAngled(dc, l.x, l.y, l.angle, l.text, 1);
    dc->SetBkMode(bk);
    dc->SetTextAlign(align);
  }
  double LonLatStep() const { return m_lonStep; }
  double ProjStep() const { return m_eastStep; }
  void InitializeProjection(CDC* dc) { InitializeMapProjGrid(dc); }

  std::vector<Segment> segments;
  std::vector<Label> labels;
  std::vector<CString> names;
};

bool OnLattice(double value, double step) {
  const double k = value / step;
  return std::fabs(k - std::round(k)) < 1e-6;
}

CString Degrees(int degrees, int minutes, char hemisphere) {
  CString text;
  text.Format("  %d\xB0 %d' %c", degrees, minutes, hemisphere);
  return text;
}

// Every graticule piece lies on a meridian or a parallel of the chosen step, as PROJ places them,
// and every grid intersection inside the view is a piece's end.
TEST(GeoGridOverlay, GraticuleFollowsTheMeridiansAndParallelsOfTheProjection) {
  const ProjUtm32 proj;
  ASSERT_TRUE(proj.Valid());
  MapScene scene(-60000, -40000, 60000, 40000);
  ASSERT_TRUE(scene.Created());
  auto* grid = new RecordingGrid;
  grid->EnableMapProjGrid(0);
  scene.Chart().AddOverlay(grid);
  grid->SetDataValid(1);
  scene.Render();

  const double step = grid->LonLatStep();
  ASSERT_GT(grid->segments.size(), 20u);
  for (const Segment& s : grid->segments) {
    double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
    proj.LocalToGeo(s.x0, s.y0, &lon0, &lat0);
    proj.LocalToGeo(s.x1, s.y1, &lon1, &lat1);
    const bool meridian = std::fabs(lon0 - lon1) < 1e-7 && OnLattice(lon0, step);
    const bool parallel = std::fabs(lat0 - lat1) < 1e-7 && OnLattice(lat0, step);
    EXPECT_TRUE(meridian || parallel) << lon0 << "," << lat0 << " - " << lon1 << "," << lat1;
  }
  int inside = 0;
  for (double lon = std::floor(8.0 / step) * step; lon < 10.0; lon += step) {
    for (double lat = std::floor(54.6 / step) * step; lat < 55.4; lat += step) {
      double x = 0, y = 0;
      proj.GeoToLocal(lon, lat, &x, &y);
      if (std::fabs(x) > 59000 || std::fabs(y) > 39000) continue;
      ++inside;
      bool found = false;
      for (const Segment& s : grid->segments)
        found = found || std::hypot(s.x0 - x, s.y0 - y) < 0.01 || std::hypot(s.x1 - x, s.y1 - y) < 0.01;
      EXPECT_TRUE(found) << lon << " E " << lat << " N";
    }
  }
  EXPECT_GT(inside, 3);

  // Meridian labels stand on the bottom edge reading upwards, parallel labels on the left edge.
  CTqRectangle view;
  scene.Chart().GetView(&view);
  int meridians = 0, parallels = 0;
  for (const Label& l : grid->labels) {
    if (std::fabs(l.y - view.y0) < 0.001) {
      ++meridians;
      EXPECT_NEAR(l.angle, 90, 5) << l.text;
      double lon = 0, lat = 0;
      proj.LocalToGeo(l.x, l.y, &lon, &lat);
      EXPECT_EQ(l.text, grid->LongitudeLabel(std::round(lon / step) * step));
    } else {
      ++parallels;
      EXPECT_NEAR(l.x, view.x0, 0.001) << l.text;
      EXPECT_NEAR(l.angle, 0, 5) << l.text;
    }
  }
  EXPECT_GT(meridians, 1);
  EXPECT_GT(parallels, 1);
}

// A meridian and a parallel that enter the view next to its lower left corner would print their
// labels over each other: the later label (the parallel's) is left out, and no two labels drawn
// share a pixel of ink, each drawn alone on a blank bitmap.
TEST(GeoGridOverlay, LabelsMeetingAtACornerAreNotPrintedOverEachOther) {
  // The meridian 9 E (local x 0) enters the bottom edge and the parallel 55 N (local y 0 at x 0)
  // the left edge, each some 30 pixels from the lower left corner.
  MapScene scene(-5500, -5500, 114500, 74500);
  ASSERT_TRUE(scene.Created());
  auto* grid = new RecordingGrid;
  grid->EnableMapProjGrid(0);
  scene.Chart().AddOverlay(grid);
  grid->SetDataValid(1);
  scene.Render();
  const auto drawn = [&](const CString& text) {
    return std::count_if(grid->labels.begin(), grid->labels.end(), [&](const Label& l) { return l.text == text; });
  };
  ASSERT_EQ(drawn(grid->LongitudeLabel(9.0)), 1);
  EXPECT_EQ(drawn(grid->LatitudeLabel(55.0)), 0) << "the parallel's label at the corner";
  const auto parallels = std::count_if(grid->labels.begin(), grid->labels.end(),
                                       [](const Label& l) { return l.text.Right(1) == "N"; });
  EXPECT_GT(parallels, 1) << "the other parallels keep their labels";

  // Ink of each label alone: the label that drew the pixel, or -1.
  CDC* dc = scene.DC();
  CBitmap* bitmap = dc->GetCurrentBitmap();
  ASSERT_NE(bitmap, nullptr);
  std::vector<int> owner(kWidth * kHeight, -1);
  std::vector<uint32_t> bits(kWidth * kHeight);
  int overlaps = 0;
  for (int k = 0; k < static_cast<int>(grid->labels.size()); ++k) {
    dc->FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255));
    grid->DrawAgain(dc, grid->labels[k]);
    ASSERT_EQ(bitmap->GetBitmapBits(static_cast<DWORD>(bits.size() * 4), bits.data()), bits.size() * 4);
    int ink = 0;
    for (int y = 1; y + 1 < kHeight; ++y)
      for (int x = 1; x + 1 < kWidth; ++x) {
        if ((bits[y * kWidth + x] & 0xFFFFFF) == 0xFFFFFF) continue;
        ++ink;
        // Ink touching another label's ink, a pixel's slack, would read as one blot.
        bool touches = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int o = owner[(y + dy) * kWidth + x + dx];
            touches = touches || (o >= 0 && o != k);
          }
        overlaps += touches;
        owner[y * kWidth + x] = k;
      }
    EXPECT_GT(ink, 0) << grid->labels[k].text;
  }
  EXPECT_EQ(overlaps, 0);
}

TEST(GeoGridOverlay, ProjectionGridLinesFallOnRoundEastingsAndNorthings) {
  MapScene scene(-60000, -40000, 60000, 40000);
  ASSERT_TRUE(scene.Created());
  auto* grid = new RecordingGrid;
  grid->EnableLonLatGrid(0);
  scene.Chart().AddOverlay(grid);
  grid->SetDataValid(1);
  scene.Render();
  const ProjUtm32 proj;
  double e0 = 0, n0 = 0;
  proj.Forward(kOriginLon, kOriginLat, &e0, &n0);
  const double step = grid->ProjStep();
  ASSERT_GE(step, 1000);
  ASSERT_FALSE(grid->segments.empty());
  for (const Segment& s : grid->segments) {
    const bool easting = std::fabs(s.x0 - s.x1) < 1e-6 && OnLattice(s.x0 + e0, step);
    const bool northing = std::fabs(s.y0 - s.y1) < 1e-6 && OnLattice(s.y0 + n0, step);
    EXPECT_TRUE(easting || northing) << s.x0 << "," << s.y0 << " - " << s.x1 << "," << s.y1;
  }
  ASSERT_FALSE(grid->labels.empty());
  for (const Label& l : grid->labels) EXPECT_EQ(l.text.Left(2), "  ");
  EXPECT_EQ(grid->names, std::vector<CString>{"UTM-32"});

  grid->EnableMapProjGrid(0);
  grid->segments.clear();
  grid->labels.clear();
  scene.Render();
  EXPECT_TRUE(grid->segments.empty());
  EXPECT_TRUE(grid->labels.empty());
}

// The lines on the rounded-up upper bounds are lines of the grid: an easting
// or northing line on the view's east or north edge is drawn and labelled.
TEST(GeoGridOverlay, ProjectionLinesOnTheUpperEdgesAreDrawnAndLabelled) {
  const ProjUtm32 proj;
  double e0 = 0, n0 = 0;
  proj.Forward(kOriginLon, kOriginLat, &e0, &n0);
  // 9 E is the zone's central meridian: local x 0 is easting 500000.
  ASSERT_NEAR(e0, 500000, 1e-6);
  // The view ends on round eastings and northings east and north, and on no line west or south.
  const double north = std::ceil((n0 + 30000) / 20000) * 20000 - n0;
  MapScene scene(-59000, north - 79000, 60000, north);
  ASSERT_TRUE(scene.Created());
  auto* grid = new RecordingGrid;
  grid->EnableLonLatGrid(0);
  scene.Chart().AddOverlay(grid);
  grid->SetDataValid(1);
  scene.Render();
  const double step = grid->ProjStep();
  ASSERT_TRUE(OnLattice(e0 + 60000, step) && OnLattice(n0 + north, step)) << step;
  const struct {
    const char* name;
    bool easting;
    double at;      // local
    CString label;  // of the line
  } edges[] = {{"east edge", true, 60000, grid->EastingLabel(e0 + 60000)},
               {"north edge", false, north, grid->NorthingLabel(n0 + north)}};
  for (const auto& edge : edges) {
    SCOPED_TRACE(edge.name);
    int pieces = 0;
    for (const Segment& s : grid->segments)
      pieces += edge.easting ? std::fabs(s.x0 - edge.at) < 1e-6 && std::fabs(s.x1 - edge.at) < 1e-6
                             : std::fabs(s.y0 - edge.at) < 1e-6 && std::fabs(s.y1 - edge.at) < 1e-6;
    EXPECT_GT(pieces, 0) << "drawn";
    int labels = 0;
    for (const Label& l : grid->labels) labels += l.text == edge.label;
    EXPECT_GT(labels, 0) << "labelled " << edge.label;
  }
}

// The parallels run up to the view's highest latitude rounded up to the step,
// that line included, except that a bound of 88 or 90 degrees (the pole) is no
// parallel of its own: the one below it is then the last.
TEST(GeoGridOverlay, ParallelsRunUpToTheRoundedUpperBound) {
  const ProjUtm32 proj;
  for (const double latitude : {55.0, 85.3, 87.3}) {
    SCOPED_TRACE(latitude);
    MapScene scene(-60000, -40000, 60000, 40000);
    ASSERT_TRUE(scene.Created());
    auto* grid = new RecordingGrid;
    grid->SetGeoOrigin(kOriginLon, latitude);
    grid->EnableMapProjGrid(0);
    scene.Chart().AddOverlay(grid);
    grid->SetDataValid(1);
    scene.Render();
    const double step = grid->LonLatStep();
    double e0 = 0, n0 = 0;
    proj.Forward(kOriginLon, latitude, &e0, &n0);
    const auto lat = [&](double x, double y) {
      double lon = 0, phi = 0;
      proj.Inverse(x + e0, y + n0, &lon, &phi);
      return phi;
    };
    // The highest latitude of the view lies on its top edge.
    double top = -90;
    for (double x = -60000; x <= 60000; x += 500) top = std::max(top, lat(x, 40000));
    const double bound = std::min(90.0, std::ceil(top / step) * step);
    ASSERT_GT(std::fabs(top / step - std::round(top / step)), 1e-3) << "the bound is not in doubt";
    const double last = bound == 90.0 || bound == 88.0 ? bound - step : bound;
    double highest = -90;
    for (const Segment& s : grid->segments) {
      const double a = lat(s.x0, s.y0), b = lat(s.x1, s.y1);
      if (std::fabs(a - b) < 1e-7) highest = std::max(highest, a);
    }
    EXPECT_NEAR(highest, last, 1e-6) << "bound " << bound << ", step " << step;
  }
}

// A view south of the equator labels its meridians from the north end, on the top edge.
TEST(GeoGridOverlay, SouthernViewLabelsMeridiansAtTheTop) {
  MapScene scene(-60000, -40000, 60000, 40000);
  ASSERT_TRUE(scene.Created());
  auto* grid = new RecordingGrid;
  grid->SetReferenceProjection("UTM-32");
  grid->SetGeoOrigin(9.0, -30.0);
  grid->EnableMapProjGrid(0);
  scene.Chart().AddOverlay(grid);
  grid->SetDataValid(1);
  scene.Render();
  CTqRectangle view;
  scene.Chart().GetView(&view);
  int top = 0;
  for (const Label& l : grid->labels) {
    EXPECT_GT(std::fabs(l.y - view.y0), 0.001) << l.text;
    if (std::fabs(l.y - view.y1) < 0.001) {
      ++top;
      EXPECT_EQ(l.text.Right(1), "E");
      EXPECT_NEAR(l.angle, -90, 5);
    }
  }
  EXPECT_GT(top, 1);
}

TEST(GeoGridOverlay, LabelTexts) {
  RecordingGrid grid;
  const struct {
    double value;
    bool longitude;
    CString text;
  } cases[] = {
      {200, true, Degrees(160, 0, 'W')},     {-180, true, Degrees(180, 0, 'W')},
      {180, true, Degrees(180, 0, 'E')},     {0, true, Degrees(0, 0, 'E')},
      {1.5, true, Degrees(1, 30, 'E')},      {-3.25, true, Degrees(3, 15, 'W')},
      {-29.9999999, false, Degrees(30, 0, 'S')}, {0, false, Degrees(0, 0, 'N')},
      {54.5, false, Degrees(54, 30, 'N')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.longitude ? grid.LongitudeLabel(c.value) : grid.LatitudeLabel(c.value), c.text) << c.value;

  EXPECT_EQ(grid.EastingLabel(512345), "  512");
  EXPECT_EQ(grid.EastingLabel(512500), "  513");
  EXPECT_EQ(grid.NorthingLabel(-1000), "  -1");
  grid.EnablePositiveNorthing(1);
  EXPECT_EQ(grid.NorthingLabel(-1000), "  19999");
  grid.EnableEastingNorthingInThousands(0);
  EXPECT_EQ(grid.EastingLabel(512345.4), "  512345");
  // In a chart that shows feet the labels count feet.
  MapScene scene(0, 0, 100, 100);
  ASSERT_TRUE(scene.Created());
  auto* feet = new RecordingGrid;
  scene.Chart().AddOverlay(feet);
  scene.Chart().SetSpatialDisplayUnits(1003, 1003);
  feet->EnableEastingNorthingInThousands(0);
  EXPECT_EQ(feet->EastingLabel(3.048), "  10");
  EXPECT_EQ(feet->NorthingLabel(30.48), "  100");
}

// The projection grid takes the first step whose lines lie at least 20 mm apart on the device;
// in feet the steps are round numbers of feet.
class MappedGrid : public RecordingGrid {
 public:
  MappedGrid(double x0, double pixelsPerUnit) : m_x0(x0), m_scale(pixelsPerUnit) {}
  void GetPixels(double x, double y, int* px, int* py) const override {
    *px = static_cast<int>(std::lround((x - m_x0) * m_scale));
    *py = static_cast<int>(std::lround(-y * m_scale));
  }
  int HiMetric2DevPoints(CDC*, int hiMetric) const override { return hiMetric / 25; }  // 20 mm: 80 pixels

 private:
  double m_x0, m_scale;
};

TEST(GeoGridOverlay, ProjectionSpacingKeepsLinesALabelWidthApart) {
  const struct {
    LONG unit;
    double step;
  } cases[] = {{1000, 50}, {1003, 60.96}};
  for (const auto& c : cases) {
    MapScene scene(0, 0, 300, 300);  // 300 m on 600 pixels
    ASSERT_TRUE(scene.Created());
    auto* grid = new MappedGrid(0, 2.0);
    scene.Chart().AddOverlay(grid);
    scene.Chart().SetSpatialDisplayUnits(c.unit, c.unit);
    grid->EnableEastingNorthingInThousands(0);
    grid->InitializeProjection(scene.DC());
    EXPECT_NEAR(grid->ProjStep(), c.step, 1e-9) << c.unit;
  }
}

// Raster invert draws every line by inverting what is under it, and puts the mode back.
TEST(GeoGridOverlay, RasterInvertShowsLinesOnADarkBackground) {
  MapScene scene(-60000, -40000, 60000, 40000);
  ASSERT_TRUE(scene.Created());
  auto* grid = new RecordingGrid;
  grid->EnableLonLatGrid(0);
  grid->EnableRasterInvert(1);
  scene.Chart().AddOverlay(grid);
  grid->SetDataValid(1);
  scene.Render(RGB(0, 0, 0));
  ASSERT_FALSE(grid->segments.empty());
  const Segment& s = grid->segments[grid->segments.size() / 2];
  int px = 0, py = 0;
  grid->GetPixels((s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2, &px, &py);
  bool light = false;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) light = light || scene.DC()->GetPixel(px + dx, py + dy) == RGB(255, 255, 255);
  EXPECT_TRUE(light);
  EXPECT_EQ(scene.DC()->GetROP2(), R2_COPYPEN);
}

}  // namespace
