// The demonstration's pictures looked at as a reader would: tqdemo runs a
// scene into a folder of its own, and the test reads the PNG files it wrote.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SColour {
  int r, g, b;
};

struct SPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  bool IsNear(int x, int y, SColour c, int tolerance) const {
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
           std::abs(p[2] - c.b) <= tolerance;
  }
};

SPicture ReadPng(const fs::path& path) {
  SPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb = std::move(pixels);
  return picture;
}

// Runs one scene of the demonstration into its own folder below the test folder.
fs::path RunScene(const std::string& scene) {
  const char* tmp = std::getenv("TQ_TEST_TMP");
  const fs::path folder = fs::path(tmp ? tmp : TQ_BINARY_DIR "/test-tmp") / ("scene-" + scene);
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string command = std::string("\"") + TQ_DEMO + "\" \"" + folder.string() + "\" " + scene + " >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return folder;
}

// The rows between the first and the last pixel of a colour within columns [x0, x1).
struct SRows {
  int top = -1;
  int bottom = -1;
  bool Found() const { return top >= 0; }
};

SRows RowsOf(const SPicture& picture, SColour colour, int tolerance, int x0, int x1) {
  SRows rows;
  for (int y = 0; y < picture.height; ++y)
    for (int x = x0; x < x1; ++x)
      if (picture.IsNear(x, y, colour, tolerance)) {
        if (!rows.Found()) rows.top = y;
        rows.bottom = y;
        break;
      }
  return rows;
}

}  // namespace

#ifdef TQ_DEMO

// The time-series scene: both vertical axes are fitted to their series, so
// each curve spans the plot from its top down to the band kept for the arrow
// row, the two curves reach the same lowest and highest rows, and the arrows
// stay below both curves.
TEST(ScenePictures, TimeSeriesAxesFitTheirSeries) {
  const SPicture picture = ReadPng(RunScene("timeseries") / "timeseries.png");
  ASSERT_GT(picture.width, 0);
  // The plot's columns, left of the legend.
  const int x0 = picture.width / 10, x1 = picture.width * 6 / 10;
  const SRows level = RowsOf(picture, {20, 70, 200}, 40, x0, x1);
  const SRows speed = RowsOf(picture, {210, 60, 30}, 40, x0, x1);
  const SRows arrows = RowsOf(picture, {0, 120, 60}, 40, x0, x1);
  ASSERT_TRUE(level.Found() && speed.Found() && arrows.Found());
  const int tolerance = picture.height / 50;
  EXPECT_NEAR(level.top, speed.top, tolerance);
  EXPECT_NEAR(level.bottom, speed.bottom, tolerance);
  EXPECT_GT(level.bottom - level.top, picture.height / 2);
  EXPECT_GT(arrows.top, std::max(level.bottom, speed.bottom));
}

// The grid scene: land is shaded in the land colour, and no isoline runs
// through it. A line pixel with land on both sides, across or along the
// picture's rows, would be an isoline drawn on land, such as the lenses an
// isoline at the land level closes along the coast.
TEST(ScenePictures, GridIsolinesStayOffLand) {
  const SPicture picture = ReadPng(RunScene("grid") / "grid.png");
  ASSERT_GT(picture.width, 0);
  const SColour land{0, 128, 0};
  const auto isLand = [&](int x, int y) { return picture.IsNear(x, y, land, 30); };
  int landPixels = 0, linesOnLand = 0;
  for (int y = 2; y + 2 < picture.height; ++y) {
    for (int x = 2; x + 2 < picture.width; ++x) {
      if (isLand(x, y)) ++landPixels;
      const unsigned char* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
      if (p[0] > 90 || p[1] > 90 || p[2] > 90) continue;  // not a line pixel
      if ((isLand(x - 2, y) && isLand(x + 2, y)) || (isLand(x, y - 2) && isLand(x, y + 2))) ++linesOnLand;
    }
  }
  EXPECT_GT(landPixels, 1000) << "the scene shows land";
  EXPECT_EQ(linesOnLand, 0);
}

#endif  // TQ_DEMO
