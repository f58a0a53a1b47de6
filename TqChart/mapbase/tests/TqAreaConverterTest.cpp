#include <gtest/gtest.h>

#include <cmath>
#include <list>

#include "TqAreaConverter.h"
#include "TqAreaGrid.h"
#include "TqProj2Proj.h"

namespace {

CString Id(int id) { return CTqMapProjection::IDtoProjectionString(id); }

// (x, y) -> (x, y + x (1 - x)): over the unit square the top edge bulges to 1.25 at x = 0.5.
class CBulge : public CTqAreaConverter::CCustomTransformation {
 public:
  void Convert(double& x, double& y) const override { y += x * (1 - x); }
};

TEST(TqAreaConverter, QuadtreeFollowsBulgingEdges) {
  const CTqRectangle square(0.0, 0.0, 1.0, 1.0);
  const struct {
    int maxDepth;
    double accuracy, y1, tolerance;
  } cases[] = {
      {0, 1.0, 1.0, 0.0},   // the four corners only
      {1, 0.1, 1.25, 0.0},  // the first cut samples x = 0.5 exactly
      {8, 0.001, 1.25, 1e-12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxDepth);
    const CTqRectangle r = CTqAreaConverter(square, CBulge(), c.accuracy, c.maxDepth).GetArea();
    EXPECT_DOUBLE_EQ(r.x0, 0.0);
    EXPECT_DOUBLE_EQ(r.x1, 1.0);
    EXPECT_DOUBLE_EQ(r.y0, 0.0);
    EXPECT_NEAR(r.y1, c.y1, c.tolerance);
  }
}

TEST(TqAreaConverter, GeographicRectangleInUtm) {
  // Parallels bend towards the pole away from a UTM central meridian: the southern edge of a
  // 12-degree-wide rectangle reaches furthest south on the central meridian, between the corners.
  const CTqRectangle area(-3.0, 40.0, 9.0, 60.0);
  const CTqDatumConverter converter(Id(4), "UTM-31");
  double cx = 3.0, cy = 40.0;
  converter.Convert(cx, cy);
  const CTqRectangle corners = CTqAreaConverter(area, converter, 1.0, 0).GetArea();
  const CTqRectangle refined =
      CTqAreaConverter(area, std::list<CTqDatumConverter>{converter}, 0.01, 8).GetArea();
  EXPECT_GT(corners.y0, cy + 1000.0);
  EXPECT_NEAR(refined.y0, cy, refined.GetHeight() * 1e-4);
  // The projection-to-projection rectangle works to 1 % of the height.
  const CTqRectangle transformed = CTqProj2Proj(Id(4), "UTM-31").Transform(area);
  EXPECT_LE(transformed.y0, corners.y0);
  EXPECT_NEAR(transformed.y0, cy, transformed.GetHeight() * 0.01);
}

TEST(TqAreaConverter, CartographyGivesGeographicArea) {
  // A local frame in UTM-32 with its origin at 9 E 45 N, turned to the meridian at the origin.
  const CTqCartography frame("UTM-32", 9.0, 45.0, 0.0);
  const CTqRectangle r = CTqAreaConverter(CTqRectangle(0, 0, 1000, 1000), frame, 0.1, 8).GetArea();
  EXPECT_NEAR(r.x0, 9.0, 1e-6);
  EXPECT_NEAR(r.y0, 45.0, 1e-6);
  EXPECT_NEAR(r.y1 - r.y0, 1000.0 / 111132.0, 1e-5);
  EXPECT_NEAR(r.x1 - r.x0, 1000.0 / (111132.0 * std::cos(45.0 * M_PI / 180)), 1e-4);
}

TEST(TqProj2Proj, ConvertsPointsThroughItsConverter) {
  CTqMapProjection from(Id(4)), to("UTM-32");
  CTqProj2Proj p2p(&from, &to);
  CTqProj2Proj copy(p2p);
  double x = 9.0, y = 45.0;
  copy.GetDatumConverter()->Convert(x, y);
  EXPECT_NEAR(x, 500000.0, 1e-3);
  EXPECT_NEAR(y, 4982950.400, 2e-3);
}

TEST(TqAreaGrid, DistortionOfTheGridAxes) {
  const CTqRectangle area(9.0, 45.0, 10.0, 46.0);
  CTqDatumConverter toUtm(Id(4), "UTM-31");  // three degrees east of the zone: meridians lean
  CTqDatumConverter plain(Id(1), "UTM-31");  // plain x-y passes unchanged
  const struct {
    const char* label;
    int nx, ny;
    double orientation;
    CTqDatumConverter* converter;
    bool distorted;
  } cases[] = {
      {"default grid, no converter", 10, 10, 0.0, nullptr, false},
      {"turned grid, no converter", 5, 7, 30.0, nullptr, false},
      {"turned grid, identity", 5, 7, 30.0, &plain, false},
      {"conversion off the central meridian", 10, 10, 0.0, &toUtm, true},
      {"too few nodes", 1, 10, 0.0, &toUtm, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CTqAreaGrid grid(c.nx, c.ny);
    grid.SetArea(area, c.orientation);
    EXPECT_EQ(grid.IsConversionDistorted(c.converter), c.distorted);
    CTqAreaGrid copy(grid);
    EXPECT_EQ(copy.IsConversionDistorted(c.converter), c.distorted);
  }
  CTqAreaGrid unset;
  EXPECT_FALSE(unset.IsConversionDistorted(&toUtm));
  CTqAreaGrid beyond;
  beyond.SetArea(CTqRectangle(0.0, 89.0, 1.0, 95.0), 0.0);
  EXPECT_TRUE(beyond.IsConversionDistorted(&toUtm));
}

}  // namespace
