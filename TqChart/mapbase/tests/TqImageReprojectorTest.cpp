/*
 * Tests the reprojection of 24-bit images in two ways. The checkerboard test runs real projections
 * and compares the position of each inner square corner with the one PROJ computes. The Identity
 * tests convert between equal systems, which leaves only target sizing, interpolation, the
 * out-of-bounds colour and refusals to observe. A reprojector is first configured through its
 * setters and then run with Reproject, which fills the target's pixels and world area. Small
 * helpers read and write the bottom-up pixel storage directly, so row numbers grow with the y
 * coordinate.
 */
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <list>
#include <memory>

#include "TqChart/mapbase/TqImageReprojector.h"

namespace {

CString Id(int id) { return CTqMapProjection::IDtoProjectionString(id); }

// Bottom-up storage: row 0 is the southern edge.
BYTE* Pixel(const CTqImage& image, int column, int rowFromBottom) {
  // Rows are stepped by the scan line width, not by 3 * width, because Windows bitmap rows are
  // padded to four bytes: 6 pixels need 18 bytes but occupy 20. Column and row must lie inside a
  // 24-bit image, as no bounds are checked.
  return image.GetBits() + (size_t)rowFromBottom * image.GetScanLineWidth() + 3 * (size_t)column;
}

// Channels are passed in storage order, blue first, the reverse of RGB().
void Fill(CTqImage& image, int column, int row, BYTE b, BYTE g, BYTE r) {
  BYTE* p = Pixel(image, column, row);
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

COLORREF ColorAt(const CTqImage& image, int column, int row) {
  const BYTE* p = Pixel(image, column, row);
  return RGB(p[2], p[1], p[0]);
}

// The colour of square (column, row) of the checkerboard: two tones and a
// per-square shade, so that a shifted square shows as a wrong colour.
COLORREF SquareColor(int column, int row) {
  // On the 6 x 6 board the shade runs from 0 to 20 * 5 + 3 * 5 = 115, so it fits a BYTE. No two
  // squares share a shade, and the closest are 3 apart, more than the tolerance of Near.
  const BYTE shade = BYTE(20 * column + 3 * row);
  return (column + row) % 2 ? RGB(250, shade, 40) : RGB(10, shade, 220);
}

// Bilinear weights that sum to a hair below one truncate a uniform colour by one step.
bool Near(COLORREF a, COLORREF b) {
  // The BYTE channels are promoted to int before the subtraction, so a negative difference is
  // handled correctly by abs.
  return std::abs(GetRValue(a) - GetRValue(b)) <= 1 && std::abs(GetGValue(a) - GetGValue(b)) <= 1 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 1;
}

// A PROJ transformation with longitude/easting first.
class Proj {
 public:
  Proj(const char* from, const char* to) {
    m_context = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(m_context, from, to, nullptr);
    // Without this step EPSG:4326 would take latitude first, and x and y would be swapped. The
    // call returns a new object, which is why raw is destroyed separately.
    m_pj = raw ? proj_normalize_for_visualization(m_context, raw) : nullptr;
    proj_destroy(raw);
  }
  ~Proj() {
    // The transformation belongs to the context, so it has to go first.
    proj_destroy(m_pj);
    proj_context_destroy(m_context);
  }
  // A copy would destroy the same PROJ objects a second time.
  Proj(const Proj&) = delete;
  Proj& operator=(const Proj&) = delete;
  // Converts in place. For EPSG:4326 the values are degrees, for the other systems used here
  // metres.
  void Forward(double& x, double& y) const {
    const PJ_COORD c = proj_trans(m_pj, PJ_FWD, proj_coord(x, y, 0, 0));
    x = c.xy.x;
    y = c.xy.y;
  }

 private:
  PJ_CONTEXT* m_context = nullptr;
  PJ* m_pj = nullptr;
};

// Reprojects a checkerboard of n x n squares, each `side` pixels, over `area`
// and checks around every inner square corner, converted by PROJ, that the
// four neighbouring target pixels a few pixels off along the diagonals show
// the four squares meeting there.
struct Board {
  // Becomes part of the test name, so it may hold only letters and digits.
  const char* name;
  int from;  // projection identifier, or 0 for UTM zone 32
  int to;
  // Must describe the same systems as from and to. Nothing compares them; a mismatch shows up as
  // wrong colours.
  const char* projFrom;
  const char* projTo;
  // In units of the source projection: degrees for geographic boards, metres for the others.
  CTqRectangle area;
};

CString Projection(int id) { return id ? Id(id) : CString("UTM-32"); }

class CheckerboardReprojection : public ::testing::TestWithParam<Board> {};

// Runs once per board and interpolation type. The 25 inner corners are converted by PROJ, turned
// into target pixels, and the four squares around each are checked by colour.
TEST_P(CheckerboardReprojection, SquareCornersLandWhereProjPutsThem) {
  const Board& board = GetParam();
  constexpr int n = 6, side = 40;
  CTqWorldImage source;
  ASSERT_TRUE(source.CreateNewBitmap(n * side, n * side, 24, 0));
  source.SetWorldCoords(board.area);
  for (int row = 0; row < n * side; ++row)
    for (int column = 0; column < n * side; ++column) {
      // Integer division gives the square of a pixel: column 95 lies in square 95 / 40 = 2.
      const COLORREF c = SquareColor(column / side, row / side);
      Fill(source, column, row, GetBValue(c), GetGValue(c), GetRValue(c));
    }

  for (const auto interpolation :
       {CTqImageReprojector::E_NEAREST_NEIGHBOUR, CTqImageReprojector::E_BILINEAR}) {
    SCOPED_TRACE(interpolation);
    CTqImageReprojector reprojector;
    reprojector.SetInterpolationType(interpolation);
    // The longer target side takes the length of the longer source side, here 240, so the stored
    // sizes stay 0. No target area is set either, so it is read back from the target below.
    reprojector.SetTargetImageSize(CTqImageReprojector::E_SIZE_LONGER_SIDE, 0, 0);
    CTqWorldImage target;
    ASSERT_TRUE(reprojector.Reproject(source, target, Projection(board.from), Projection(board.to)));
    CTqRectangle t;
    target.GetWorldCoords(t);
    const int W = target.GetWidth(), H = target.GetHeight();
    ASSERT_EQ(std::max(W, H), n * side);

    const Proj proj(board.projFrom, board.projTo);
    // World size of one square. For GeoToUtm it is one degree each way, which puts corner (1, 1)
    // at longitude 7, latitude 51.
    const double sx = board.area.GetWidth() / n, sy = board.area.GetHeight() / n;
    for (int k = 1; k < n; ++k) {
      for (int l = 1; l < n; ++l) {
        double x = board.area.x0 + k * sx, y = board.area.y0 + l * sy;
        proj.Forward(x, y);
        // The world edges fall on the centres of the first and last pixel, hence W - 1: in a
        // target 240 wide, the middle of the area is column 119.5.
        const double column = (x - t.x0) / (t.x1 - t.x0) * (W - 1);
        const double row = (y - t.y0) / (t.y1 - t.y0) * (H - 1);
        const int c = (int)std::lround(column), r = (int)std::lround(row);
        // Large enough to absorb rounding and the blended pixels along an edge, yet far below the
        // size of a square. For instance, the first source boundary lies between columns 39 and
        // 40, while the formula above gives 239 / 6 = 39.83.
        constexpr int d = 3;  // pixels off the corner along each diagonal
        // Rows count from the south, so r + d looks north into square l and r - d looks south into
        // l - 1. This holds as long as the conversion neither flips the axes nor turns them far.
        EXPECT_TRUE(Near(ColorAt(target, c + d, r + d), SquareColor(k, l))) << k << "," << l;
        EXPECT_TRUE(Near(ColorAt(target, c - d, r + d), SquareColor(k - 1, l))) << k << "," << l;
        EXPECT_TRUE(Near(ColorAt(target, c + d, r - d), SquareColor(k, l - 1))) << k << "," << l;
        EXPECT_TRUE(Near(ColorAt(target, c - d, r - d), SquareColor(k - 1, l - 1))) << k << "," << l;
      }
    }
  }
}

// The boards cover both directions between geographic and UTM, plus a pair of projected systems.
// The Mercator board reaches latitude 75, where the scale is about 3.9 times that at the equator,
// so a linear mapping of rows would miss the corners.
INSTANTIATE_TEST_SUITE_P(
    Projections, CheckerboardReprojection,
    ::testing::Values(Board{"GeoToUtm", 4, 0, "EPSG:4326", "EPSG:32632", CTqRectangle(6.0, 50.0, 12.0, 56.0)},
                      Board{"GeoToMercator", 4, 3, "EPSG:4326", "EPSG:3857",
                            CTqRectangle(-20.0, 40.0, 40.0, 75.0)},
                      Board{"MercatorToUtm", 3, 0, "EPSG:3857", "EPSG:32632",
                            CTqRectangle(700000.0, 6500000.0, 1300000.0, 7300000.0)},
                      Board{"UtmToGeo", 0, 4, "EPSG:32632", "EPSG:4326",
                            CTqRectangle(300000.0, 5600000.0, 700000.0, 6200000.0)}),
    [](const ::testing::TestParamInfo<Board>& info) { return std::string(info.param.name); });

// An identity conversion between plain x-y systems, so that the sampling rules show alone.
struct Identity : ::testing::Test {
  const CTqDatumConverter plain{Id(1), Id(1)};
};

TEST_F(Identity, TargetSizeFollowsTheSizeType) {
  CTqWorldImage source;
  ASSERT_TRUE(source.CreateNewBitmap(256, 128, 24, 1));
  source.SetWorldCoords(CTqRectangle(0, 0, 200, 100));
  const struct {
    CTqImageReprojector::ESizeType type;
    // Used only by the types that name a width or height. The 7 in two of the cases belongs to the
    // side that must be ignored.
    int width, height;  // stored sizes
    CTqRectangle area;  // target area (scale type 1)
    int expectWidth, expectHeight;
  } cases[] = {
      {CTqImageReprojector::E_SIZE_LONGER_SIDE, 0, 0, CTqRectangle(0, 0, 200, 100), 256, 128},
      {CTqImageReprojector::E_SIZE_SHORTER_SIDE, 0, 0, CTqRectangle(0, 0, 200, 100), 256, 128},
      {CTqImageReprojector::E_SIZE_LONGER_SIDE, 0, 0, CTqRectangle(0, 0, 50, 100), 128, 256},
      {CTqImageReprojector::E_SIZE_SOURCE_WIDTH, 0, 0, CTqRectangle(0, 0, 100, 100), 256, 256},
      {CTqImageReprojector::E_SIZE_SOURCE_HEIGHT, 0, 0, CTqRectangle(0, 0, 100, 50), 256, 128},
      {CTqImageReprojector::E_SIZE_SOURCE_SIZE, 0, 0, CTqRectangle(0, 0, 10, 100), 256, 128},
      {CTqImageReprojector::E_SIZE_WIDTH, 30, 7, CTqRectangle(0, 0, 100, 50), 30, 15},
      {CTqImageReprojector::E_SIZE_HEIGHT, 7, 30, CTqRectangle(0, 0, 100, 50), 60, 30},
      {CTqImageReprojector::E_SIZE_WIDTH_HEIGHT, 33, 17, CTqRectangle(0, 0, 100, 50), 33, 17},
  };
  // The side not fixed by the type follows the proportions of the area: width 30 over 100 x 50
  // gives height 15. For the 50 x 100 area the longer source side, 256, becomes the height and the
  // width is 128. E_SIZE_SOURCE_SIZE ignores the proportions and stays 256 x 128.
  for (const auto& c : cases) {
    CTqImageReprojector reprojector;
    reprojector.SetTargetImageSize(c.type, c.width, c.height);
    reprojector.SetTargetImageScale(CTqImageReprojector::E_SCALE_RECTANGLE, c.area);
    CTqWorldImage target;
    ASSERT_TRUE(reprojector.Reproject(source, target, plain)) << c.type;
    EXPECT_EQ(target.GetWidth(), c.expectWidth) << c.type;
    EXPECT_EQ(target.GetHeight(), c.expectHeight) << c.type;
    CTqRectangle t;
    target.GetWorldCoords(t);
    EXPECT_EQ(t, c.area);
  }
}

TEST_F(Identity, NearestRoundsAndBilinearTruncates) {
  // Two columns, blue 0 and 99: u = 0, .2, .4, .6, .8, 1 across six target columns.
  CTqWorldImage source;
  ASSERT_TRUE(source.CreateNewBitmap(2, 2, 24, 0));
  source.SetWorldCoords(CTqRectangle(0, 0, 10, 10));
  for (int row = 0; row < 2; ++row) {
    Fill(source, 0, row, 0, 7, 7);
    Fill(source, 1, row, 99, 7, 7);
  }
  // Nearest switches between u = .4 and .6, and no sample falls on the tie at .5. Bilinear cuts
  // the fraction: 99 * .2 = 19.8 gives 19, where rounding would give 20.
  const struct {
    CTqImageReprojector::EInterpolationType type;
    int blue[6];
  } cases[] = {
      {CTqImageReprojector::E_NEAREST_NEIGHBOUR, {0, 0, 0, 99, 99, 99}},
      {CTqImageReprojector::E_BILINEAR, {0, 19, 39, 59, 79, 99}},
  };
  for (const auto& c : cases) {
    CTqImageReprojector reprojector;
    reprojector.SetInterpolationType(c.type);
    reprojector.SetTargetImageSize(CTqImageReprojector::E_SIZE_WIDTH_HEIGHT, 6, 3);
    reprojector.SetTargetImageScale(CTqImageReprojector::E_SCALE_RECTANGLE, CTqRectangle(0, 0, 10, 10));
    CTqWorldImage target;
    ASSERT_TRUE(reprojector.Reproject(source, target, plain));
    for (int row = 0; row < 3; ++row)
      for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(Pixel(target, j, row)[0], c.blue[j]) << c.type << " column " << j;
        // Green is 7 in both source columns, so blending them must return exactly 7.
        EXPECT_EQ(Pixel(target, j, row)[1], 7);
      }
  }
}

TEST_F(Identity, PixelsWithoutSourceGetTheOutOfBoundsColour) {
  CTqWorldImage source;
  ASSERT_TRUE(source.CreateNewBitmap(4, 4, 24, 0));
  source.SetWorldCoords(CTqRectangle(0, 0, 10, 10));
  // Black differs from both out-of-bounds colours, so a pixel shows whether it was sampled or
  // filled.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) Fill(source, column, row, 0, 0, 0);
  for (const unsigned long colour : {0xFFFFFFul, (unsigned long)RGB(1, 2, 3)}) {
    CTqImageReprojector reprojector;
    // The first pass never calls the setter and so checks that the default colour is white.
    if (colour != 0xFFFFFF) reprojector.SetOutOfBoundsColor(colour);
    // Twice the source's width: the right half lies east of it.
    reprojector.SetTargetImageSize(CTqImageReprojector::E_SIZE_WIDTH_HEIGHT, 21, 5);
    // With 21 columns over 20 units, column j lies at x = j: column 5 is inside the source, while
    // 15 and 20 are beyond its edge at 10.
    reprojector.SetTargetImageScale(CTqImageReprojector::E_SCALE_RECTANGLE, CTqRectangle(0, 0, 20, 10));
    CTqWorldImage target;
    ASSERT_TRUE(reprojector.Reproject(source, target, plain));
    EXPECT_EQ(ColorAt(target, 5, 2), RGB(0, 0, 0));
    EXPECT_EQ(ColorAt(target, 15, 2), (COLORREF)colour);
    EXPECT_EQ(ColorAt(target, 20, 4), (COLORREF)colour);
  }
}

TEST_F(Identity, RefusedReprojectionLeavesTheTargetAsItWas) {
  CTqWorldImage source;
  ASSERT_TRUE(source.CreateNewBitmap(4, 4, 24, 1));
  source.SetWorldCoords(CTqRectangle(0, 0, 10, 10));
  CTqWorldImage empty;  // no bitmap, as after its cache freed it
  empty.SetWorldCoords(CTqRectangle(0, 0, 10, 10));
  CTqWorldImage palette;
  ASSERT_TRUE(palette.CreateNewBitmap(4, 4, 8, 1));
  palette.SetWorldCoords(CTqRectangle(0, 0, 10, 10));
  CTqWorldImage nonFinite;
  ASSERT_TRUE(nonFinite.CreateNewBitmap(4, 4, 24, 1));
  nonFinite.SetWorldCoords(CTqRectangle(0, 0, NAN, 10));

  // Only the non-finite case uses this converter; the others fail even with the identity
  // conversion.
  const CTqDatumConverter toUtm(Id(4), "UTM-32");
  struct Case {
    const char* what;
    const CTqWorldImage* image;
    CTqImageReprojector::ESizeType size;
    CTqRectangle area;
    // An int, so that the table can hold a value outside the enumeration.
    int interpolation;
  };
  // Each row has one defect. Size type 8 follows the eight types of the size test, and the
  // degenerate area has neither width nor height to take proportions from.
  const Case cases[] = {
      {"no bitmap", &empty, CTqImageReprojector::E_SIZE_SOURCE_SIZE, CTqRectangle(0, 0, 10, 10), 0},
      {"palette bitmap", &palette, CTqImageReprojector::E_SIZE_SOURCE_SIZE, CTqRectangle(0, 0, 10, 10), 0},
      {"non-finite area", &nonFinite, CTqImageReprojector::E_SIZE_SOURCE_SIZE, CTqRectangle(0, 0, 10, 10), 0},
      {"degenerate target area", &source, CTqImageReprojector::E_SIZE_SOURCE_WIDTH, CTqRectangle(0, 5, 0, 5),
       0},
      {"size type out of range", &source, (CTqImageReprojector::ESizeType)8, CTqRectangle(0, 0, 10, 10), 0},
      {"interpolation out of range", &source, CTqImageReprojector::E_SIZE_SOURCE_SIZE,
       CTqRectangle(0, 0, 10, 10), 2},
  };
  for (const Case& c : cases) {
    CTqImageReprojector reprojector;
    reprojector.SetTargetImageSize(c.size, 0, 0);
    reprojector.SetTargetImageScale(CTqImageReprojector::E_SCALE_RECTANGLE, c.area);
    reprojector.SetInterpolationType((CTqImageReprojector::EInterpolationType)c.interpolation);
    CTqWorldImage target;
    // The target starts with a size and area that no source here has, so a reprojection that wrote
    // part of its result before refusing would be noticed.
    ASSERT_TRUE(target.CreateNewBitmap(3, 2, 24, 1));
    target.SetWorldCoords(CTqRectangle(1, 2, 3, 4));
    EXPECT_FALSE(reprojector.Reproject(*c.image, target, c.image == &nonFinite ? toUtm : plain)) << c.what;
    EXPECT_EQ(target.GetWidth(), 3) << c.what;
    CTqRectangle t;
    target.GetWorldCoords(t);
    EXPECT_EQ(t, CTqRectangle(1, 2, 3, 4)) << c.what;
  }
}

}  // namespace
