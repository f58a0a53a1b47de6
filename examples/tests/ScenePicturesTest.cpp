// The demonstration's pictures looked at as a reader would: tqdemo runs a
// scene into a folder of its own, and the test reads the PNG files it wrote.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
  // What tqdemo prints (the files it wrote, the plot scales) stays beside the pictures.
  const std::string command = std::string("\"") + TQ_DEMO + "\" \"" + folder.string() + "\" " + scene +
                              " >\"" + (folder / "tqdemo.out").string() + "\"";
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

// ---- Maps: one scale on both axes, legends that say what their classes hold ----

namespace {

// The folder of a scene run once by this test program; later tests read the same pictures.
const fs::path& SceneFolder(const std::string& scene) {
  static std::map<std::string, fs::path> folders;
  auto it = folders.find(scene);
  if (it == folders.end()) it = folders.emplace(scene, RunScene(scene)).first;
  return it->second;
}

// A plot's scale in one picture as tqdemo reports it when it writes the picture: world units per
// device pixel along x and along y (0 when the picture was not reported).
struct SPlotScale {
  double x = 0;
  double y = 0;
  bool Found() const { return x > 0 && y > 0; }
  // How far the two scales differ, relative to the y scale.
  double Difference() const { return std::fabs(x / y - 1.0); }
};

SPlotScale PlotScale(const fs::path& folder, const std::string& picture) {
  std::ifstream in(folder / "tqdemo.out");
  const std::string prefix = "plot scale of " + picture + ": ";
  SPlotScale scale;
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, prefix.size(), prefix) == 0 &&
        std::sscanf(line.c_str() + prefix.size(), "%lf x %lf", &scale.x, &scale.y) == 2)
      return scale;
  return SPlotScale{};
}

// The smallest rectangle holding every pixel that is not white.
struct SBox {
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
};

SBox InkBox(const SPicture& picture) {
  SBox box;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      if (picture.IsNear(x, y, {255, 255, 255}, 8)) continue;
      if (box.x0 < 0 || x < box.x0) box.x0 = x;
      if (box.y0 < 0) box.y0 = y;
      box.x1 = std::max(box.x1, x);
      box.y1 = y;
    }
  return box;
}

// One word of a PDF's text with its box in points, from pdftotext -bbox.
struct SWord {
  double x0, y0, x1, y1;
  std::string text;
};

std::vector<SWord> PdfWords(const fs::path& pdf) {
  const fs::path html = fs::path(pdf).replace_extension(".words.html");
  const std::string command = "pdftotext -bbox \"" + pdf.string() + "\" \"" + html.string() + "\"";
  std::vector<SWord> words;
  if (std::system(command.c_str()) != 0) return words;
  std::ifstream in(html);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at = text.find("<word "); at != std::string::npos; at = text.find("<word ", at + 1)) {
    SWord w{};
    char rest[256] = {};
    if (std::sscanf(text.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]",
                    &w.x0, &w.y0, &w.x1, &w.y1, rest) == 5) {
      w.text = rest;
      words.push_back(w);
    }
  }
  return words;
}

}  // namespace

// Maps in metres (or in square cells) keep one scale on both axes, in the PNG and on the PDF
// page, and a PNG of fixed aspect is fitted to its plot: no empty band below or beside it.
TEST(ScenePictures, MapsKeepOneScaleOnBothAxes) {
  const struct {
    const char* scene;
    const char* picture;
  } maps[] = {
      {"grid", "grid.png"},
      {"grid", "grid.pdf"},
      {"grid", "grid-boxes.png"},
      {"map", "map.png"},
      {"map", "map.pdf"},
      {"world-image", "world-image.png"},
      {"world-image", "world-image.pdf"},
      {"uneven-rotated-grids", "uneven-grid.png"},
      {"uneven-rotated-grids", "uneven-grid.pdf"},
      {"uneven-rotated-grids", "rotated-grid.png"},
      {"mesh", "mesh.png"},
      {"mesh", "mesh.pdf"},
      {"finite-volume", "finite-volume.png"},
      {"finite-volume", "finite-volume.pdf"},
  };
  for (const auto& map : maps) {
    SCOPED_TRACE(map.picture);
    const fs::path folder = SceneFolder(map.scene);
    const SPlotScale scale = PlotScale(folder, map.picture);
    ASSERT_TRUE(scale.Found()) << "tqdemo reports no plot scale";
    EXPECT_LT(scale.Difference(), 0.01) << "x " << scale.x << ", y " << scale.y << " per pixel";
    if (fs::path(map.picture).extension() != ".png") continue;
    const SPicture picture = ReadPng(folder / map.picture);
    ASSERT_GT(picture.width, 0);
    const SBox ink = InkBox(picture);
    EXPECT_GT(ink.y1, picture.height - picture.height / 25) << "an empty band below the map";
    EXPECT_GT(ink.x1, picture.width - picture.width / 25) << "an empty band beside the map";
  }
}

// A colour legend's highest class holds every value above its lower limit, so it says so: its row
// reads "Above" that limit and is the legend's top row, no closed "a - b" row above it.
TEST(ScenePictures, TopClassesSayWhatTheyHold) {
  const struct {
    const char* scene;
    const char* pdf;
    const char* limit;
  } legends[] = {
      {"finite-volume", "finite-volume.pdf", "29"},
      {"mesh", "mesh.pdf", "-4"},
      {"mesh", "mesh-transect.pdf", "27"},
  };
  for (const auto& legend : legends) {
    SCOPED_TRACE(legend.pdf);
    const std::vector<SWord> words = PdfWords(SceneFolder(legend.scene) / legend.pdf);
    ASSERT_FALSE(words.empty());
    const auto above =
        std::find_if(words.begin(), words.end(), [](const SWord& w) { return w.text == "Above"; });
    ASSERT_NE(above, words.end()) << "no open top class";
    const bool limitBeside = std::any_of(words.begin(), words.end(), [&](const SWord& w) {
      return w.text == legend.limit && std::fabs(w.y0 - above->y0) < 1.0 && w.x0 > above->x1;
    });
    EXPECT_TRUE(limitBeside) << "the top class does not read Above " << legend.limit;
    for (const SWord& w : words) {
      if (w.text == "-" && w.x0 > above->x0) {
        EXPECT_GT(w.y0, above->y0) << "a closed class above the open one";
      }
    }
  }
}

// The graticule's labels start at the plot's left and bottom edges: none of them overlaps another,
// as a meridian's label next to the lower left corner did a parallel's.
TEST(ScenePictures, GraticuleLabelsKeepApart) {
  const struct {
    const char* scene;
    const char* pdf;
  } maps[] = {{"map", "map.pdf"}, {"world-image", "world-image.pdf"}};
  for (const auto& map : maps) {
    SCOPED_TRACE(map.pdf);
    std::vector<SWord> labels;  // the words of the degree labels: "9°", "30'", "E", "N"
    for (const SWord& w : PdfWords(SceneFolder(map.scene) / map.pdf))
      if (w.text.find("\xC2\xB0") != std::string::npos || w.text.find("&apos;") != std::string::npos ||
          w.text == "E" || w.text == "N")
        labels.push_back(w);
    EXPECT_GT(labels.size(), 12u);
    for (size_t i = 0; i < labels.size(); ++i)
      for (size_t j = i + 1; j < labels.size(); ++j) {
        const SWord &a = labels[i], &b = labels[j];
        const double across = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
        const double down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
        EXPECT_FALSE(across > 0.5 && down > 0.5) << a.text << " overlaps " << b.text;
      }
  }
}

#endif  // TQ_DEMO
