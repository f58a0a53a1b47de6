// The demonstration's pictures looked at as a reader would: tqdemo runs every
// scene into a folder of its own, and the tests read the PNG and PDF files it wrote.
#include <gtest/gtest.h>
#include <png.h>
#include <shapefil.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/tests/TestScratch.h"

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

// Runs every scene of the demonstration once, into a folder of its own below
// the run's; each test reads the pictures it needs from there.
const fs::path& DemoFolder() {
  static const fs::path folder = [] {
    const fs::path out = tqtest::FreshFolder("scene-all");
    // What tqdemo prints (the files it wrote, the plot scales) stays beside the pictures.
    const std::string command = std::string("\"") + TQ_DEMO + "\" \"" + out.string() + "\" >\"" +
                                (out / "tqdemo.out").string() + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }();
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

// ---- The printed pages: the words of a PDF with their boxes (pdftotext
// -bbox) and the plot's frame found in the page drawn as pixels (pdftoppm).
// Boxes are in points from the page's top-left corner.

struct SBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Found() const { return x1 > x0 && y1 > y0; }
  bool Contains(const SBox& b, double slack) const {
    return b.x0 >= x0 - slack && b.x1 <= x1 + slack && b.y0 >= y0 - slack && b.y1 <= y1 + slack;
  }
  bool Overlaps(const SBox& b) const { return b.x0 < x1 && b.x1 > x0 && b.y0 < y1 && b.y1 > y0; }
};

struct SWord {
  std::string text;
  SBox box;
};

// The plot's frame: the smallest rectangle of long dark grey lines whose
// sides end at its top and bottom (the picture or page may have a border
// around the whole chart too; lines across the plot, such as a graticule's,
// do not end there). Only near-grey pixels count, so that coloured fills do
// not. The corners are where the sides meet: tic marks may run past them.
SBox FrameOf(const SPicture& picture) {
  const auto dark = [&](int x, int y) {
    const unsigned char* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
    const int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
    return high < 150 && high - low < 40;
  };
  // The longest run of dark pixels along each row and each column.
  struct SLine {
    int at = 0, from = 0, to = -1;
  };
  std::vector<SLine> rows(picture.height), columns(picture.width);
  std::vector<int> down(picture.width, 0);
  for (int y = 0; y < picture.height; ++y) {
    rows[y].at = y;
    int along = 0;
    for (int x = 0; x < picture.width; ++x) {
      along = dark(x, y) ? along + 1 : 0;
      down[x] = dark(x, y) ? down[x] + 1 : 0;
      if (along > rows[y].to - rows[y].from + 1) rows[y] = {y, x - along + 1, x};
      if (down[x] > columns[x].to - columns[x].from + 1) columns[x] = {x, y - down[x] + 1, y};
    }
  }
  const auto longer = [](const std::vector<SLine>& lines, int length) {
    std::vector<SLine> found;
    for (const SLine& l : lines)
      if (l.to - l.from + 1 >= length) found.push_back(l);
    return found;
  };
  const std::vector<SLine> across = longer(rows, picture.width / 4),
                           upright = longer(columns, picture.height / 4);
  // Tic marks may lengthen a side beyond the corner by up to `tic` pixels.
  const int tic = std::max(12, picture.width / 60);
  const auto within = [](int value, int low, int high) { return value >= low && value <= high; };
  SBox frame;
  double smallest = 0;
  for (const SLine& top : across)
    for (const SLine& bottom : across) {
      if (bottom.at <= top.at + 10) continue;
      const int left = std::max(top.from, bottom.from), right = std::min(top.to, bottom.to);
      if (std::abs(top.from - bottom.from) > tic || std::abs(top.to - bottom.to) > tic || right <= left)
        continue;
      const auto side = [&](int lowX, int highX) {
        return std::any_of(upright.begin(), upright.end(), [&](const SLine& c) {
          return within(c.at, lowX, highX) && within(c.from, top.at - tic, top.at + 3) &&
                 within(c.to, bottom.at - 3, bottom.at + tic);
        });
      };
      const double area = double(right - left) * (bottom.at - top.at);
      if (side(left - 3, left + tic) && side(right - tic, right + 3) && (!frame.Found() || area < smallest)) {
        frame = {double(left), double(top.at), double(right), double(bottom.at)};
        smallest = area;
      }
    }
  return frame;
}

struct SPrintedPage {
  SBox page;
  SBox frame;  // the plot's frame
  std::vector<SWord> words;
  SPicture pixels;  // the page drawn at pixelsPerPoint
  double pixelsPerPoint = 0;

  // The line of words that starts with a word: it and the words that follow it closely on its baseline.
  SBox LineFrom(const SWord& first) const {
    SBox line = first.box;
    for (bool grown = true; grown;) {
      grown = false;
      for (const SWord& w : words)
        if (std::abs(w.box.y1 - line.y1) < 1 && w.box.x0 > line.x1 && w.box.x0 < line.x1 + 8) {
          line.x1 = w.box.x1;
          line.y0 = std::min(line.y0, w.box.y0);
          grown = true;
        }
    }
    return line;
  }

  // The words of a text, each found once in the order given; boxes of words not found stay empty.
  std::vector<SWord> Find(const std::string& text) const {
    std::vector<SWord> found;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
      const auto at =
          std::find_if(words.begin(), words.end(), [&](const SWord& w) { return w.text == word; });
      found.push_back(at != words.end() ? *at : SWord{word, {}});
    }
    return found;
  }
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first page of a PDF as a reader sees it, drawn at dpi; empty when the tools are missing.
SPrintedPage ReadPrintedPage(const fs::path& pdf, int dpi = 144) {
  SPrintedPage printed;
  std::string quoted = "\"";
  quoted.append(pdf.string()).append("\"");
  const fs::path words = pdf.string() + ".words.html", pixels = pdf.string() + ".page";
  if (std::system(("pdftotext -bbox -f 1 -l 1 " + quoted + " \"" + words.string() + "\"").c_str()) != 0 ||
      std::system(("pdftoppm -png -singlefile -f 1 -l 1 -r " + std::to_string(dpi) + " " + quoted + " \"" +
                   pixels.string() + "\"")
                      .c_str()) != 0)
    return printed;
  const std::string html = ReadText(words);
  const auto number = [&](size_t from, const char* key) {
    const size_t at = html.find(key, from);
    return at == std::string::npos ? -1.0 : std::atof(html.c_str() + at + std::strlen(key));
  };
  const size_t pageAt = html.find("<page ");
  if (pageAt == std::string::npos) return printed;
  printed.page = {0, 0, number(pageAt, "width=\""), number(pageAt, "height=\"")};
  for (size_t at = html.find("<word ", pageAt); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const size_t textAt = html.find('>', at) + 1;
    std::string text = html.substr(textAt, html.find('<', textAt) - textAt);
    for (const auto& [entity, character] : {std::pair<std::string, std::string>{"&amp;", "&"},
                                            {"&lt;", "<"},
                                            {"&gt;", ">"},
                                            {"&quot;", "\""},
                                            {"&apos;", "'"}})
      for (size_t e = text.find(entity); e != std::string::npos; e = text.find(entity, e + 1))
        text.replace(e, entity.size(), character);
    printed.words.push_back(
        {text, {number(at, "xMin=\""), number(at, "yMin=\""), number(at, "xMax=\""), number(at, "yMax=\"")}});
  }
  printed.pixels = ReadPng(pixels.string() + ".png");
  printed.pixelsPerPoint = dpi / 72.0;
  const SBox frame = FrameOf(printed.pixels);
  const double scale = 1 / printed.pixelsPerPoint;
  if (frame.Found()) printed.frame = {frame.x0 * scale, frame.y0 * scale, frame.x1 * scale, frame.y1 * scale};
  return printed;
}

bool HavePdfTools() { return std::system("command -v pdftotext pdftoppm >/dev/null 2>&1") == 0; }

// Every word lies on the page, and no word is cut by the plot's frame: a word
// is inside the plot or outside it, as axis numbers, titles and legends are.
void ExpectWordsOnPageAndNotCutByFrame(const SPrintedPage& printed) {
  ASSERT_TRUE(printed.page.Found() && printed.frame.Found());
  for (const SWord& word : printed.words) {
    SCOPED_TRACE(word.text);
    EXPECT_TRUE(printed.page.Contains(word.box, 0.0)) << "a word leaves the page";
    const SBox& f = printed.frame;
    const bool crossesSide = word.box.y1 > f.y0 + 1 && word.box.y0 < f.y1 - 1 &&
                             ((word.box.x0 < f.x0 - 1 && word.box.x1 > f.x0 + 1) ||
                              (word.box.x0 < f.x1 - 1 && word.box.x1 > f.x1 + 1));
    const bool crossesTopOrBottom = word.box.x1 > f.x0 + 1 && word.box.x0 < f.x1 - 1 &&
                                    ((word.box.y0 < f.y0 - 1 && word.box.y1 > f.y0 + 1) ||
                                     (word.box.y0 < f.y1 - 1 && word.box.y1 > f.y1 + 1));
    EXPECT_FALSE(crossesSide || crossesTopOrBottom) << "a word runs across the plot's frame";
  }
}

// Axis titles as a reader finds them: the horizontal one below the plot, the
// vertical one left of it, each within the plot's span along its axis, and
// the unit in brackets at least once per axis.
void ExpectAxisTitles(const SPrintedPage& printed, const std::string& horizontal, const std::string& vertical,
                      const std::string& unit) {
  ASSERT_TRUE(printed.frame.Found());
  const SBox& f = printed.frame;
  for (const SWord& word : printed.Find(horizontal)) {
    SCOPED_TRACE("horizontal axis title word " + word.text);
    EXPECT_TRUE(word.box.Found()) << "missing";
    EXPECT_GT(word.box.y0, f.y1);
    EXPECT_TRUE(word.box.x0 >= f.x0 && word.box.x1 <= f.x1);
  }
  for (const SWord& word : printed.Find(vertical)) {
    SCOPED_TRACE("vertical axis title word " + word.text);
    EXPECT_TRUE(word.box.Found()) << "missing";
    EXPECT_LT(word.box.x1, f.x0);
    EXPECT_TRUE(word.box.y0 >= f.y0 && word.box.y1 <= f.y1);
  }
  const auto units = std::count_if(printed.words.begin(), printed.words.end(),
                                   [&](const SWord& w) { return w.text == "[" + unit + "]"; });
  EXPECT_GE(units, 2) << "the unit [" << unit << "] on both axes";
}

// A number written to a tenth: "12.3".
bool IsDecimetres(const std::string& text) {
  const size_t dot = text.find('.');
  return dot != std::string::npos && dot > 0 && dot + 2 == text.size() &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

// A map keeps one scale on both axes: its frame has the shape of the area it shows.
void ExpectMapShape(const SBox& frame, double worldWidth, double worldHeight) {
  ASSERT_TRUE(frame.Found());
  const double shown = (frame.x1 - frame.x0) / (frame.y1 - frame.y0), world = worldWidth / worldHeight;
  EXPECT_NEAR(shown / world, 1.0, 0.02) << "frame " << frame.x1 - frame.x0 << " x " << frame.y1 - frame.y0;
}

}  // namespace

#ifdef TQ_DEMO

// The time-series scene: both vertical axes are fitted to their series with
// the same bands, so each curve spans the plot from just below its top (the
// headroom keeps the peaks off the frame) down to the band kept for the arrow
// row, the two curves reach the same lowest and highest rows, and the arrows
// stay below both curves. The curves read as curves: a column of the plot
// holds a few pixels of the level line, not a comb of whole tides.
TEST(ScenePictures, TimeSeriesAxesFitTheirSeries) {
  const SPicture picture = ReadPng(DemoFolder() / "timeseries.png");
  ASSERT_GT(picture.width, 0);
  // The plot's columns, left of the legend.
  const int x0 = picture.width / 10, x1 = picture.width * 6 / 10;
  const SColour levelColour{20, 70, 200};
  const SRows level = RowsOf(picture, levelColour, 40, x0, x1);
  const SRows speed = RowsOf(picture, {210, 60, 30}, 40, x0, x1);
  const SRows arrows = RowsOf(picture, {0, 120, 60}, 40, x0, x1);
  ASSERT_TRUE(level.Found() && speed.Found() && arrows.Found());
  const int tolerance = picture.height / 50;
  EXPECT_NEAR(level.top, speed.top, tolerance);
  EXPECT_NEAR(level.bottom, speed.bottom, tolerance);
  EXPECT_GT(level.bottom - level.top, picture.height / 2);
  EXPECT_GT(arrows.top, std::max(level.bottom, speed.bottom));
  // The plot's top edge: the last row above the curves that is dark across
  // the plot's columns (the picture's own border is such a row too).
  const int curvesTop = std::min(level.top, speed.top);
  int frameTop = -1;
  for (int y = 0; y < curvesTop; ++y) {
    int dark = 0;
    for (int x = x0; x < x1; ++x) dark += picture.IsNear(x, y, {0, 0, 0}, 90) ? 1 : 0;
    if (dark > (x1 - x0) * 9 / 10) frameTop = y;
  }
  ASSERT_GE(frameTop, 0);
  EXPECT_GT(curvesTop - frameTop, picture.height / 40) << "peaks against the frame";
  std::vector<int> columnCounts;
  for (int x = x0; x < x1; ++x) {
    int count = 0;
    for (int y = 0; y < picture.height; ++y) count += picture.IsNear(x, y, levelColour, 40) ? 1 : 0;
    columnCounts.push_back(count);
  }
  std::nth_element(columnCounts.begin(), columnCounts.begin() + columnCounts.size() / 2, columnCounts.end());
  EXPECT_LT(columnCounts[columnCounts.size() / 2], picture.height / 30) << "the level line is a comb";
}

// The grid scene: land is shaded in the land colour, and no isoline runs
// through it. A line pixel with land on both sides, across or along the
// picture's rows, would be an isoline drawn on land, such as the lenses an
// isoline at the land level closes along the coast.
TEST(ScenePictures, GridIsolinesStayOffLand) {
  const SPicture picture = ReadPng(DemoFolder() / "grid.png");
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

// The point scene as a reader sees it: a map with one scale on both axes in
// the picture and on the printed page, axis titles with their unit, no word
// off the page or cut by the plot's frame, and each station's label (its name
// and its depth to the decimetre the file holds) whole inside the plot with no
// sounding printed over it. The printed page is the harder case: its text is
// larger against the map than the picture's.
TEST(ScenePictures, StationsMapKeepsItsShapeAndItsAnnotationsReadable) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const fs::path folder = DemoFolder();
  const SPicture picture = ReadPng(folder / "stations.png");
  ASSERT_GT(picture.width, 0);
  {
    SCOPED_TRACE("stations.png");
    ExpectMapShape(FrameOf(picture), 12.0, 11.0);
  }
  const SPrintedPage printed = ReadPrintedPage(folder / "stations.pdf");
  ASSERT_TRUE(printed.frame.Found());
  ExpectMapShape(printed.frame, 12.0, 11.0);
  ExpectAxisTitles(printed, "Easting", "Northing", "km");
  ExpectWordsOnPageAndNotCutByFrame(printed);
  int annotations = 0;
  for (const SWord& word : printed.words) {
    if (word.text != "Buoy" && word.text != "Pier" && word.text != "Mussel" && word.text != "Outer" &&
        word.text != "Harbour")
      continue;
    ++annotations;
    const SBox line = printed.LineFrom(word);
    // The line ends in the depth to a decimetre and its unit: "..., 12.3 m".
    std::vector<std::string> texts;
    for (const SWord& w : printed.words)
      if (std::abs(w.box.y1 - line.y1) < 1 && w.box.x0 >= line.x0 && w.box.x1 <= line.x1)
        texts.push_back(w.text);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.back(), "m");
    const std::string& depth = texts[texts.size() - 2];
    EXPECT_TRUE(IsDecimetres(depth)) << depth;
    SCOPED_TRACE("the annotation at " + std::to_string(line.x0) + ", " + std::to_string(line.y0));
    EXPECT_TRUE(printed.frame.Contains(line, -1.0)) << "inside the plot";
    // Soundings and their outlines are bluish; text, paper and land are not.
    int bluish = 0;
    const double k = printed.pixelsPerPoint;
    for (int y = int(line.y0 * k); y <= int(line.y1 * k); ++y)
      for (int x = int(line.x0 * k); x <= int(line.x1 * k); ++x) {
        const unsigned char* p = &printed.pixels.rgb[(static_cast<size_t>(y) * printed.pixels.width + x) * 3];
        if (p[2] - p[0] > 40) ++bluish;
      }
    EXPECT_EQ(bluish, 0) << "a sounding under the text";
  }
  EXPECT_EQ(annotations, 5) << "one label per station";
}

// The point scene's colour legend as a reader checks it against the map: every
// class it lists holds soundings. Its rows right of the plot read "Below a",
// "a - b" and "Above b"; the soundings are the file the scene wrote and drew.
TEST(ScenePictures, StationsLegendListsNoEmptyClass) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const fs::path folder = DemoFolder();
  std::vector<double> depths;
  {
    std::ifstream in(folder / "soundings.xyz");
    for (std::string line; std::getline(in, line);) {
      double x = 0, y = 0, z = 0;
      if (std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &z) == 3) depths.push_back(z);
    }
  }
  ASSERT_GT(depths.size(), 100u);
  const SPrintedPage printed = ReadPrintedPage(folder / "stations.pdf");
  ASSERT_TRUE(printed.frame.Found());
  const auto number = [](const SWord& w, double& value) {
    char* end = nullptr;
    value = std::strtod(w.text.c_str(), &end);
    return !w.text.empty() && *end == '\0';
  };
  // The word right after w on its line, if it is a number.
  const auto after = [&](const SWord& w, double& value) {
    for (const SWord& v : printed.words)
      if (std::fabs(v.box.y1 - w.box.y1) < 1 && v.box.x0 > w.box.x1 && v.box.x0 < w.box.x1 + 8)
        return number(v, value);
    return false;
  };
  const auto holds = [&](double low, double high) {
    return std::any_of(depths.begin(), depths.end(), [&](double d) { return d >= low && d <= high; });
  };
  int classes = 0;
  for (const SWord& w : printed.words) {
    if (w.box.x0 < printed.frame.x1) continue;  // the legend stands right of the plot
    double low = 0, high = 0;
    bool row = false;
    if (w.text == "Above" && after(w, low)) {
      row = true;
      high = 1e300;
    } else if (w.text == "Below" && after(w, high)) {
      row = true;
      low = -1e300;
    } else if (w.text == "-" && after(w, high)) {
      // The lower limit is the number just left of the dash.
      for (const SWord& v : printed.words)
        if (std::fabs(v.box.y1 - w.box.y1) < 1 && v.box.x1 < w.box.x0 && v.box.x1 > w.box.x0 - 8 &&
            number(v, low))
          row = true;
    }
    if (!row) continue;
    ++classes;
    EXPECT_TRUE(holds(low, high)) << "no sounding in the class " << low << " to " << high;
  }
  EXPECT_GE(classes, 5) << "the legend's classes were not found";
}

// The shapefile scene: a map of 30 km by 27.5 km at one scale on both axes
// in the picture and on the printed page, with axis titles and their unit,
// and no label off the page or cut by the plot's frame.
TEST(ScenePictures, ShapesMapKeepsItsShape) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const fs::path folder = DemoFolder();
  const SPicture picture = ReadPng(folder / "shapes.png");
  ASSERT_GT(picture.width, 0);
  {
    SCOPED_TRACE("shapes.png");
    ExpectMapShape(FrameOf(picture), 30.0, 27.5);
  }
  const SPrintedPage printed = ReadPrintedPage(folder / "shapes.pdf");
  ExpectMapShape(printed.frame, 30.0, 27.5);
  ExpectAxisTitles(printed, "Easting", "Northing", "km");
  ExpectWordsOnPageAndNotCutByFrame(printed);
}

// Every PDF the demonstration writes keeps its texts on the page: a title or
// label wider than the room it is centred in would run off the paper.
TEST(ScenePictures, PdfTextStaysOnThePage) {
  ASSERT_EQ(std::system("pdftotext -v >/dev/null 2>&1"), 0) << "pdftotext (poppler-utils) is needed";
  const fs::path folder = DemoFolder();
  int pdfs = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".pdf") continue;
    ++pdfs;
    const SPrintedPage printed = ReadPrintedPage(entry.path());
    ASSERT_TRUE(printed.page.Found()) << entry.path();
    EXPECT_GT(printed.words.size(), 0u) << entry.path().filename() << " holds no text";
    for (const SWord& w : printed.words)
      EXPECT_TRUE(printed.page.Contains(w.box, 0.5))
          << entry.path().filename().string() << ": \"" << w.text << "\" at x " << w.box.x0 << " to "
          << w.box.x1 << ", y " << w.box.y0 << " to " << w.box.y1 << " is off the page";
  }
  EXPECT_GT(pdfs, 0);
}

namespace {

// Columns and rows of a picture where a map's cells lie: those with more than
// half as many cell pixels as the fullest column or row. Legend boxes in the
// same colours are short and narrow beside the map, so they fall below that.
struct SSpan {
  int first = -1, last = -1;
  int Length() const { return first < 0 ? 0 : last - first + 1; }
};

void MapSpans(const SPicture& picture, const std::vector<SColour>& cells, SSpan& columns, SSpan& rows) {
  std::vector<int> perColumn(picture.width), perRow(picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      for (const SColour& c : cells)
        if (picture.IsNear(x, y, c, 3)) {
          ++perColumn[x];
          ++perRow[y];
          break;
        }
  const auto span = [](const std::vector<int>& counts) {
    SSpan s;
    const int threshold = *std::max_element(counts.begin(), counts.end()) / 2;
    for (int i = 0; i < static_cast<int>(counts.size()); ++i)
      if (counts[i] > threshold) {
        if (s.first < 0) s.first = i;
        s.last = i;
      }
    return s;
  };
  columns = span(perColumn);
  rows = span(perRow);
}

// The legends scene's map: its classes of water, marsh, meadow and forest.
void LegendsMapSpans(const SPicture& picture, SSpan& columns, SSpan& rows) {
  MapSpans(picture, {{70, 130, 200}, {150, 190, 150}, {220, 230, 140}, {40, 120, 60}}, columns, rows);
}

// Bands of rows (or columns) that hold dark pixels, counted from the line
// `from` outwards (step +1 or -1) to `to`, such as a band of tic labels and an
// axis title beyond it; a band ends at a gap of at least four lines, wider
// than the gaps between letters. The dark lines at `from` itself, the frame
// and the tics on it, are passed over.
int DarkBands(const SPicture& picture, bool rows, int from, int to, int step, int across0, int across1) {
  const auto dark = [&](int i) {
    for (int j = across0; j < across1; ++j)
      if (rows ? picture.IsNear(j, i, {0, 0, 0}, 100) : picture.IsNear(i, j, {0, 0, 0}, 100)) return true;
    return false;
  };
  int i = from;
  while (i != to && dark(i)) i += step;
  int bands = 0, gap = 4;
  for (; i != to; i += step) {
    if (!dark(i)) {
      ++gap;
      continue;
    }
    if (gap >= 4) ++bands;
    gap = 0;
  }
  return bands;
}

}  // namespace

// ---- Maps: one scale on both axes, legends that say what their classes hold ----

namespace {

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
struct SInkBox {
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
};

SInkBox InkBox(const SPicture& picture) {
  SInkBox box;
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

}  // namespace

// The legends scene's map of 40 by 30 square cells keeps one scale on both
// axes, fills the picture's height without an empty band, and carries axis
// titles: beyond the frame and its tics, below the map a band of tic labels
// and one of the title, left of it the same.
TEST(ScenePictures, LegendsMapHasOneScaleAndAxisTitles) {
  const SPicture picture = ReadPng(DemoFolder() / "legends.png");
  ASSERT_GT(picture.width, 0);
  SSpan columns, rows;
  LegendsMapSpans(picture, columns, rows);
  ASSERT_GT(columns.Length(), picture.width / 3);
  ASSERT_GT(rows.Length(), picture.height / 3);
  EXPECT_NEAR(double(columns.Length()) / rows.Length(), 40.0 / 30.0, 0.02 * 40.0 / 30.0);
  // Below the map: the axis and what it needs, not an empty band.
  EXPECT_LT(picture.height - rows.last, picture.height / 5);
  EXPECT_GE(DarkBands(picture, true, rows.last + 1, picture.height, 1, columns.first, columns.last), 2)
      << "tic labels and an axis title below the map";
  EXPECT_GE(DarkBands(picture, false, columns.first - 1, -1, -1, rows.first, rows.last), 2)
      << "tic labels and an axis title left of the map";
}

// Maps in metres (or in square cells) keep one scale on both axes, in the PNG and on the PDF
// page, and a PNG of fixed aspect is fitted to its plot: no empty band below or beside it.
TEST(ScenePictures, MapsKeepOneScaleOnBothAxes) {
  const char* const pictures[] = {
      "grid.png",          "grid.pdf",          "grid-boxes.png",  "map.png",
      "map.pdf",           "world-image.png",   "world-image.pdf", "uneven-grid.png",
      "uneven-grid.pdf",   "rotated-grid.png",  "mesh.png",        "mesh.pdf",
      "finite-volume.png", "finite-volume.pdf", "particles.png",   "particles-whole.png",
      "video-first.png",
  };

  const fs::path& folder = DemoFolder();
  for (const char* name : pictures) {
    SCOPED_TRACE(name);
    const SPlotScale scale = PlotScale(folder, name);
    ASSERT_TRUE(scale.Found()) << "tqdemo reports no plot scale";
    EXPECT_LT(scale.Difference(), 0.01) << "x " << scale.x << ", y " << scale.y << " per pixel";
    if (fs::path(name).extension() != ".png") continue;
    const SPicture picture = ReadPng(folder / name);
    ASSERT_GT(picture.width, 0);
    const SInkBox ink = InkBox(picture);
    EXPECT_GT(ink.y1, picture.height - picture.height / 25) << "an empty band below the map";
    // Beside the map stands its legend, which keeps as much room after its text as before its
    // boxes (LegendsKeepTheirRoomOnTheRight).
    EXPECT_GT(ink.x1, picture.width - picture.width / 20) << "an empty band beside the map";
  }
}

// A colour legend's highest class holds every value above its lower limit, so it says so: its row
// reads "Above" that limit and is the legend's top row, no closed "a - b" row above it.
TEST(ScenePictures, TopClassesSayWhatTheyHold) {
  const struct {
    const char* pdf;
    const char* limit;
  } legends[] = {
      {"finite-volume.pdf", "29"},
      {"mesh.pdf", "-4"},
      {"mesh-transect.pdf", "27"},
  };
  for (const auto& legend : legends) {
    SCOPED_TRACE(legend.pdf);
    const std::vector<SWord> words = ReadPrintedPage(DemoFolder() / legend.pdf).words;
    ASSERT_FALSE(words.empty());
    const auto above =
        std::find_if(words.begin(), words.end(), [](const SWord& w) { return w.text == "Above"; });
    ASSERT_NE(above, words.end()) << "no open top class";
    const bool limitBeside = std::any_of(words.begin(), words.end(), [&](const SWord& w) {
      return w.text == legend.limit && std::fabs(w.box.y0 - above->box.y0) < 1.0 && w.box.x0 > above->box.x1;
    });
    EXPECT_TRUE(limitBeside) << "the top class does not read Above " << legend.limit;
    for (const SWord& w : words) {
      if (w.text == "-" && w.box.x0 > above->box.x0) {
        EXPECT_GT(w.box.y0, above->box.y0) << "a closed class above the open one";
      }
    }
  }
}

// The graticule's labels start at the plot's left and bottom edges: none of them overlaps another,
// as a meridian's label next to the lower left corner did a parallel's.
TEST(ScenePictures, GraticuleLabelsKeepApart) {
  for (const char* pdf : {"map.pdf", "world-image.pdf"}) {
    SCOPED_TRACE(pdf);
    std::vector<SWord> labels;  // the words of the degree labels: "9°", "30'", "E", "N"
    for (const SWord& w : ReadPrintedPage(DemoFolder() / pdf).words)
      if (w.text.find("\xC2\xB0") != std::string::npos || w.text.find('\'') != std::string::npos ||
          w.text == "E" || w.text == "N")
        labels.push_back(w);
    EXPECT_GT(labels.size(), 12u);
    for (size_t i = 0; i < labels.size(); ++i)
      for (size_t j = i + 1; j < labels.size(); ++j) {
        const SWord &a = labels[i], &b = labels[j];
        const double across = std::min(a.box.x1, b.box.x1) - std::max(a.box.x0, b.box.x0);
        const double down = std::min(a.box.y1, b.box.y1) - std::max(a.box.y0, b.box.y0);
        EXPECT_FALSE(across > 0.5 && down > 0.5) << a.text << " overlaps " << b.text;
      }
  }
}

// ---- Isoline labels and legend classes a reader can trust ----

namespace {

bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

const unsigned char* PixelAt(const SPicture& picture, int x, int y) {
  return &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
}

// The reasons an isoline label on a printed page cannot be read, none when it can: its ground is
// the white rectangle it is written on, found as the largest white region that reaches into the
// middle of its word box; it must be there, and a disc at its middle that lies inside it whatever
// the label's angle holds nothing but white and the text: no line across it (grey cell or mesh
// lines, the blue chart grid, a coloured border) and no class colour. Text pixels are near-black
// or, at their edges, grey beside near-black ones; a grey line has no near-black core.
std::string UnreadableLabel(const SPrintedPage& printed, const SWord& word) {
  const SPicture& page = printed.pixels;
  const double k = printed.pixelsPerPoint;
  const double cx = (word.box.x0 + word.box.x1) / 2 * k, cy = (word.box.y0 + word.box.y1) / 2 * k;
  const double longer = std::max(word.box.x1 - word.box.x0, word.box.y1 - word.box.y0) * k;
  const double shorter = std::min(word.box.x1 - word.box.x0, word.box.y1 - word.box.y0) * k;
  const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < page.width && y < page.height; };
  const auto white = [&](int x, int y) {
    const unsigned char* p = PixelAt(page, x, y);
    const int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
    return low >= 235 && high - low < 20;
  };
  // White regions within the label's reach (a disc about its box) that start in the middle of it.
  const double reach = 0.6 * longer;
  const int side = int(std::ceil(2 * reach)) + 4;
  const int left = int(std::floor(cx - reach)) - 1, top = int(std::floor(cy - reach)) - 1;
  std::vector<char> seenInWindow(static_cast<size_t>(side) * side, 0);
  const auto seen = [&](int x, int y) -> char& { return seenInWindow[size_t(y - top) * side + (x - left)]; };
  std::vector<std::pair<int, int>> ground;
  for (int y = int(cy - shorter / 2); y <= int(cy + shorter / 2); ++y)
    for (int x = int(cx - shorter / 2); x <= int(cx + shorter / 2); ++x) {
      if (!inside(x, y) || seen(x, y) || !white(x, y)) continue;
      std::vector<std::pair<int, int>> region, stack{{x, y}};
      seen(x, y) = 1;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        region.push_back({px, py});
        for (const auto& [qx, qy] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
          if (!inside(qx, qy) || (qx - cx) * (qx - cx) + (qy - cy) * (qy - cy) > reach * reach) continue;
          if (seen(qx, qy) || !white(qx, qy)) continue;
          seen(qx, qy) = 1;
          stack.push_back({qx, qy});
        }
      }
      if (region.size() > ground.size()) ground = std::move(region);
    }
  const double boxArea = (word.box.x1 - word.box.x0) * (word.box.y1 - word.box.y0) * k * k;
  if (ground.size() < boxArea / 2) return "no white ground under it, or lines cutting its ground apart";
  double gx = 0, gy = 0;
  for (const auto& [x, y] : ground) gx += x, gy += y;
  gx /= ground.size();
  gy /= ground.size();
  const double r = 0.35 * shorter;
  const auto nearBlack = [&](int x, int y) {
    if (!inside(x, y)) return false;
    const unsigned char* p = PixelAt(page, x, y);
    return std::max({p[0], p[1], p[2]}) < 70;
  };
  int foreign = 0;
  for (int y = int(gy - r); y <= int(gy + r); ++y)
    for (int x = int(gx - r); x <= int(gx + r); ++x) {
      if (!inside(x, y) || (x - gx) * (x - gx) + (y - gy) * (y - gy) > r * r) continue;
      const unsigned char* p = PixelAt(page, x, y);
      const int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
      if ((low >= 200 && high - low < 30) || high < 70) continue;  // ground or text
      bool text = high - low <= 40;
      if (text) {
        text = false;
        for (int dy = -2; dy <= 2 && !text; ++dy)
          for (int dx = -2; dx <= 2 && !text; ++dx) text = nearBlack(x + dx, y + dy);
      }
      if (!text) ++foreign;
    }
  return foreign == 0 ? "" : std::to_string(foreign) + " pixels of lines or classes on its ground";
}

}  // namespace

// Isoline labels stay readable on the printed maps: each number inside the plot is written on a
// white ground that no line crosses (the chart's dashed grid, cell or mesh lines, the border) and
// that keeps the class colours off its text.
TEST(ScenePictures, IsolineLabelsAreNotCrossedByLines) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  for (const char* pdf : {"grid.pdf", "mesh.pdf", "mesh-transect.pdf", "uneven-grid.pdf", "rotated-grid.pdf",
                          "finite-volume.pdf", "curvilinear-grid.pdf"}) {
    SCOPED_TRACE(pdf);
    // Finely enough that text strokes have near-black cores and grey hairlines do not.
    const SPrintedPage printed = ReadPrintedPage(DemoFolder() / pdf, 288);
    ASSERT_TRUE(printed.frame.Found());
    int labels = 0;
    for (const SWord& word : printed.words) {
      if (!IsNumber(word.text) || !printed.frame.Contains(word.box, -2.0)) continue;
      ++labels;
      const std::string fault = UnreadableLabel(printed, word);
      EXPECT_EQ(fault, "") << "the label " << word.text << " at " << word.box.x0 << ", " << word.box.y0;
    }
    EXPECT_GE(labels, 3) << "isoline labels on the map";
  }
}

// The transect's isoline labels keep off the plot's frame on the printed page: the white ground a
// label is written on reaches beyond its text, and the "25" next to the left side covered the
// frame's line. Each label's text keeps half its height from every side.
TEST(ScenePictures, TransectLabelsKeepOffTheFrame) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const SPrintedPage printed = ReadPrintedPage(DemoFolder() / "mesh-transect.pdf");
  ASSERT_TRUE(printed.frame.Found());
  const SBox& f = printed.frame;
  for (const SWord& w : printed.words) {
    if (!IsNumber(w.text) || !f.Contains(w.box, -1.0)) continue;
    const double clear = std::min(w.box.x1 - w.box.x0, w.box.y1 - w.box.y0) / 2;
    const double nearest = std::min({w.box.x0 - f.x0, f.x1 - w.box.x1, w.box.y0 - f.y0, f.y1 - w.box.y1});
    EXPECT_GE(nearest, clear) << "the label " << w.text << " at " << w.box.x0 << ", " << w.box.y0;
  }
}

// The transect draws nothing its legend does not explain: its plot holds the class colours, the
// white ground below the bed and the black isolines with their labels, and no grey lines. The
// section's element sides, where the line crosses many mesh edges close together, drew grey bars,
// some 7 % of the plot. Grey next to black is the soft edge of text or a line, and a few
// grey pixels stand a step further from the text on a label's white ground.
TEST(ScenePictures, TransectHasNoUnexplainedGreyLines) {
  const SPicture picture = ReadPng(DemoFolder() / "mesh-transect.png");
  ASSERT_GT(picture.width, 0);
  const SBox frame = FrameOf(picture);
  ASSERT_TRUE(frame.Found());
  const auto black = [&](int x, int y) {
    const unsigned char* p = PixelAt(picture, x, y);
    return std::max({p[0], p[1], p[2]}) < 90;
  };
  int grey = 0, plot = 0;
  for (int y = int(frame.y0) + 2; y < int(frame.y1) - 1; ++y)
    for (int x = int(frame.x0) + 2; x < int(frame.x1) - 1; ++x, ++plot) {
      const unsigned char* p = PixelAt(picture, x, y);
      const int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
      if (high - low > 12 || low < 90 || high > 190) continue;
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) edge = edge || black(x + dx, y + dy);
      grey += !edge;
    }
  EXPECT_LT(grey * 1000, plot) << grey << " grey pixels in the plot of " << plot;
}

namespace {

// The colours of a legend's class boxes: the colours that fill at least `least` pixels right of the
// plot's frame, grey ones (text, frames, the undefined-value box) left out. A box is filled: a pixel
// counts where the pixels above and below it have its colour too, which the lines of a symbol
// legend, a pixel or two high, do not.
std::vector<SColour> LegendColours(const SPicture& picture, const SBox& frame, int least) {
  std::map<int, int> counts;
  for (int y = 1; y + 1 < picture.height; ++y)
    for (int x = int(frame.x1) + 3; x < picture.width; ++x) {
      const unsigned char* p = PixelAt(picture, x, y);
      if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) <= 12) continue;
      if (std::memcmp(p, PixelAt(picture, x, y - 1), 3) != 0 ||
          std::memcmp(p, PixelAt(picture, x, y + 1), 3) != 0)
        continue;
      ++counts[(p[0] << 16) | (p[1] << 8) | p[2]];
    }
  std::vector<SColour> colours;
  for (const auto& [rgb, count] : counts)
    if (count >= least) colours.push_back({rgb >> 16, (rgb >> 8) & 255, rgb & 255});
  return colours;
}

// Where a text stands on the page as one line: its words in their order on one baseline, the next
// starting close after the last; an empty box when the page holds no such line.
SBox LineOfText(const SPrintedPage& printed, const std::string& text) {
  std::vector<std::string> wanted;
  std::istringstream in(text);
  for (std::string word; in >> word;) wanted.push_back(word);
  if (wanted.empty()) return {};
  for (const SWord& first : printed.words) {
    if (first.text != wanted.front()) continue;
    SBox line = first.box;
    size_t matched = 1;
    for (bool grown = true; grown && matched < wanted.size();) {
      grown = false;
      for (const SWord& w : printed.words)
        if (w.text == wanted[matched] && std::abs(w.box.y1 - line.y1) < 1 && w.box.x0 > line.x1 &&
            w.box.x0 < line.x1 + 8) {
          line.x1 = w.box.x1;
          ++matched;
          grown = true;
          break;
        }
    }
    if (matched == wanted.size()) return line;
  }
  return {};
}

// How many pixels of the plot show a colour.
int PixelsInFrame(const SPicture& picture, const SBox& frame, SColour colour) {
  int count = 0;
  for (int y = int(frame.y0) + 1; y < int(frame.y1); ++y)
    for (int x = int(frame.x0) + 1; x < int(frame.x1); ++x) count += picture.IsNear(x, y, colour, 2) ? 1 : 0;
  return count;
}

}  // namespace

// No legend lists a class that the map does not hold: every class colour of a legend shows in the
// plot, in the picture and on the printed page. A shaded class shows as an area a reader finds
// beside the labels of its isolines, not a sliver a label hides: some seven label boxes at least.
// A legend names the white of its map for what it is
// (cells without a value, the ground below a section's bed), and a legend of a map without such an
// area has no row for it: none reads "Undefined Value" unless the map's white is just that.
TEST(ScenePictures, EveryLegendClassShowsOnTheMap) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const struct {
    const char* name;      // the picture and the page: name.png and name.pdf
    int classes;           // the coloured rows of its legend
    const char* whiteRow;  // the text of the row for the map's white areas; none without one
    int pixels;            // the fewest pixels a class shows in the plot: lines, or shaded areas
  } maps[] = {
      {"flow-paths", 6, nullptr, 10},
      {"rivers", 6, nullptr, 10},
      {"uneven-grid", 12, nullptr, 1000},
      {"rotated-grid", 12, nullptr, 1000},
      {"mesh", 11, nullptr, 1000},
      {"finite-volume", 8, "Dry", 1000},
      {"curvilinear-grid", 7, nullptr, 1000},
      {"grid", 9, "Cells without a value", 1000},
      {"map", 9, "Cells without a value", 1000},
      {"mesh-transect", 8, "Below the bed", 1000},
  };
  for (const auto& map : maps) {
    SCOPED_TRACE(map.name);
    const fs::path folder = DemoFolder();
    const SPicture picture = ReadPng(folder / (std::string(map.name) + ".png"));
    ASSERT_GT(picture.width, 0);
    const SPrintedPage printed = ReadPrintedPage(folder / (std::string(map.name) + ".pdf"));
    const SBox pictureFrame = FrameOf(picture);
    ASSERT_TRUE(pictureFrame.Found() && printed.frame.Found());
    const double k = printed.pixelsPerPoint;
    const SBox pageFrame{printed.frame.x0 * k, printed.frame.y0 * k, printed.frame.x1 * k,
                         printed.frame.y1 * k};
    for (const auto& [drawn, frame, what] :
         {std::tuple{&picture, pictureFrame, "picture"}, std::tuple{&printed.pixels, pageFrame, "page"}}) {
      const std::vector<SColour> colours = LegendColours(*drawn, frame, 40);
      EXPECT_EQ(int(colours.size()), map.classes) << what << ": class boxes in the legend";
      for (const SColour& c : colours)
        EXPECT_GE(PixelsInFrame(*drawn, frame, c), map.pixels)
            << what << ": the class of colour " << c.r << ", " << c.g << ", " << c.b
            << " shows too little of the map";
    }
    const auto has = [&](const char* text) {
      return std::any_of(printed.words.begin(), printed.words.end(),
                         [&](const SWord& w) { return w.text == text; });
    };
    if (map.whiteRow) {
      // The row's words in their order on one line, right of the plot.
      const SBox row = LineOfText(printed, map.whiteRow);
      EXPECT_TRUE(row.Found()) << "no row \"" << map.whiteRow << "\"";
      EXPECT_GT(row.x0, printed.frame.x1);
    }
    if (!map.whiteRow || std::string(map.whiteRow).find("Undefined") == std::string::npos) {
      EXPECT_FALSE(has("Undefined")) << "an undefined-value row for a map without undefined values";
    }
  }
}

// The file-backed layers are shown in pictures only: their legend, of a basin whose every element has
// a value, ends with its lowest class. No framed box, as an undefined-value row would draw one,
// follows the class boxes.
TEST(ScenePictures, FileLayersLegendEndsWithItsClasses) {
  const SPicture picture = ReadPng(DemoFolder() / "file-layers-0.png");
  ASSERT_GT(picture.width, 0);
  const SBox frame = FrameOf(picture);
  ASSERT_TRUE(frame.Found());
  // The class boxes: the coloured pixels right of the plot.
  int left = picture.width, right = -1, bottom = -1;
  for (int y = 0; y < picture.height; ++y)
    for (int x = int(frame.x1) + 3; x < picture.width; ++x) {
      const unsigned char* p = PixelAt(picture, x, y);
      if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) <= 12) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  ASSERT_GE(right, left) << "no class boxes";
  // Below the lowest box and its frame, in the boxes' columns (the texts stand right of them),
  // nothing dark as far down as three rows reach: a box is half as high as wide, a row a little
  // higher than its box.
  const int reach = 2 * (right - left);
  int dark = 0;
  for (int y = bottom + 2; y < std::min(picture.height, bottom + 2 + reach); ++y)
    for (int x = left; x <= right; ++x) dark += picture.IsNear(x, y, {0, 0, 0}, 100) ? 1 : 0;
  EXPECT_EQ(dark, 0) << "a framed box below the lowest class";
}

// A printed map fills its page: the chart's frame, drawn round all of it, stands a margin inside the
// page's edges, and the chart fills its frame on every side. A plot of one scale on both axes fills
// the width or the height of the largest page, not both, and the page is cut to it instead of
// leaving an empty band beside or below the chart.
TEST(ScenePictures, PrintedChartsFillTheirPages) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  for (const char* pdf : {"scene.pdf", "grid.pdf", "grid-boxes.pdf", "map.pdf", "world-image.pdf",
                          "curvilinear-grid.pdf", "mesh.pdf", "mesh-transect.pdf", "rivers.pdf"}) {
    SCOPED_TRACE(pdf);
    const SPrintedPage printed = ReadPrintedPage(DemoFolder() / pdf);
    const SPicture& page = printed.pixels;
    ASSERT_GT(page.width, 0);
    // The box of what is drawn within a rectangle of the page.
    const auto drawn = [&](int left, int top, int right, int bottom) {
      SBox box{double(right), double(bottom), double(left), double(top)};
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
          if (!page.IsNear(x, y, {255, 255, 255}, 8)) {
            box.x0 = std::min(box.x0, double(x)), box.x1 = std::max(box.x1, double(x + 1));
            box.y0 = std::min(box.y0, double(y)), box.y1 = std::max(box.y1, double(y + 1));
          }
      return box;
    };
    const SBox frame = drawn(0, 0, page.width, page.height);
    ASSERT_TRUE(frame.Found()) << "an empty page";
    // Inside the frame's lines.
    const int line = int(std::ceil(printed.pixelsPerPoint));
    const SBox chart = drawn(int(frame.x0) + line + 1, int(frame.y0) + line + 1, int(frame.x1) - line - 1,
                             int(frame.y1) - line - 1);
    ASSERT_TRUE(chart.Found());
    const double mm = printed.pixelsPerPoint * 72 / 25.4;
    const double margins[] = {frame.x0 / mm, frame.y0 / mm, (page.width - frame.x1) / mm,
                              (page.height - frame.y1) / mm};
    const double bands[] = {(chart.x0 - frame.x0) / mm, (chart.y0 - frame.y0) / mm,
                            (frame.x1 - chart.x1) / mm, (frame.y1 - chart.y1) / mm};
    for (int side = 0; side < 4; ++side) {
      SCOPED_TRACE(side);  // left, top, right, bottom
      EXPECT_NEAR(margins[side], 5.0, 0.5) << "the margin round the chart's frame";
      // The chart's own layout keeps a column for tic labels right of the plot, up to some 10 mm on
      // these pages, whether or not a label stands there; an empty band that the page adds is wider.
      EXPECT_LE(bands[side], 12.0) << "an empty band inside the chart's frame";
    }
  }
}

// The graticule's labels next to the plot's lower left corner, where a meridian's label standing on
// the bottom edge and a parallel's label starting at the left edge meet first: the meridian's label
// nearest the left edge and the parallel's nearest the bottom keep a gap of a quarter of a line.
TEST(ScenePictures, GraticuleCornerLabelsApart) {
  for (const char* pdf : {"map.pdf", "world-image.pdf"}) {
    SCOPED_TRACE(pdf);
    const SPrintedPage printed = ReadPrintedPage(DemoFolder() / pdf);
    ASSERT_TRUE(printed.frame.Found());
    // A label is its word of degrees and the words beside it: stacked in one column when the
    // label reads upwards (a meridian's), on one line otherwise (a parallel's).
    struct SLabel {
      SBox box;
      bool upright = false;
    };
    std::vector<SLabel> labels;
    for (const SWord& d : printed.words) {
      if (d.text.find("\xC2\xB0") == std::string::npos || !printed.frame.Contains(d.box, 0.5)) continue;
      SLabel label{d.box, false};
      for (const SWord& w : printed.words) {
        if (&w == &d) continue;
        const bool column = std::fabs(w.box.x0 - d.box.x0) < 1 && std::fabs(w.box.x1 - d.box.x1) < 1 &&
                            std::fabs(w.box.y0 - d.box.y0) < 4 * (d.box.x1 - d.box.x0);
        const bool line = std::fabs(w.box.y0 - d.box.y0) < 1 && std::fabs(w.box.y1 - d.box.y1) < 1 &&
                          std::fabs(w.box.x0 - d.box.x0) < 4 * (d.box.y1 - d.box.y0);
        if (!column && !line) continue;
        label.upright = label.upright || column;
        label.box = {std::min(label.box.x0, w.box.x0), std::min(label.box.y0, w.box.y0),
                     std::max(label.box.x1, w.box.x1), std::max(label.box.y1, w.box.y1)};
      }
      labels.push_back(label);
    }
    const SLabel* meridian = nullptr;
    const SLabel* parallel = nullptr;
    for (const SLabel& l : labels) {
      if (l.upright && (!meridian || l.box.x0 < meridian->box.x0)) meridian = &l;
      if (!l.upright && (!parallel || l.box.y1 > parallel->box.y1)) parallel = &l;
    }
    ASSERT_TRUE(meridian && parallel) << "labels on both edges";
    const SBox &m = meridian->box, &p = parallel->box;
    const double gap = (p.y1 - p.y0) / 4;
    const bool apart = m.x1 + gap <= p.x0 || p.x1 + gap <= m.x0 || m.y1 + gap <= p.y0 || p.y1 + gap <= m.y0;
    EXPECT_TRUE(apart) << "meridian's label at " << m.x0 << "," << m.y0 << " - " << m.x1 << "," << m.y1
                       << ", parallel's at " << p.x0 << "," << p.y0 << " - " << p.x1 << "," << p.y1;
  }
}

// Every picture the demonstration draws as PNG records the resolution it was drawn for (96 dots per
// inch, 3780 pixels per metre), so that a map's "Scale 1:n" holds where the picture is shown or
// printed. The world image scene's source picture is data, written from a bare bitmap, and has none;
// the pages the other tests draw from the PDF files ("*.pdf.page.png") are not the demonstration's.
TEST(ScenePictures, PngsRecordTheirResolution) {
  int pngs = 0;
  for (const auto& entry : fs::directory_iterator(DemoFolder())) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".png" || name == "world-image-source.png" ||
        name.find(".pdf.") != std::string::npos)
      continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++pngs;
    FILE* f = std::fopen(entry.path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_uint_32 x = 0, y = 0;
    int unit = -1;  // stays -1 where the file records no resolution
    if (setjmp(png_jmpbuf(png)) == 0) {
      png_init_io(png, f);
      png_read_info(png, info);
      png_get_pHYs(png, info, &x, &y, &unit);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    EXPECT_NE(unit, -1) << "no resolution";
    EXPECT_EQ(x, 3780u);
    EXPECT_EQ(y, 3780u);
    EXPECT_EQ(unit, PNG_RESOLUTION_METER);
  }
  EXPECT_GT(pngs, 10);
}

namespace {

// The frames of an uncompressed AVI as pictures: the size from the main header, each chunk of the
// 'movi' list one frame, its rows stored from the bottom up.
std::vector<SPicture> AviFrames(const fs::path& path) {
  const std::string bytes = ReadText(path);
  const auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  std::vector<SPicture> frames;
  const size_t header = bytes.find("avih"), movi = bytes.find("movi");
  if (header == std::string::npos || movi == std::string::npos || header + 48 > bytes.size()) return frames;
  const int width = int(u32(header + 8 + 32)), height = int(u32(header + 8 + 36));
  if (width <= 0 || height <= 0) return frames;
  for (size_t at = movi + 4; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = u32(at + 4);
    if (id.size() != 4 || (id.substr(2) != "db" && id.substr(2) != "dc") || at + 8 + size > bytes.size())
      break;
    const size_t rowBytes = size / height, pixelBytes = rowBytes / width;
    if (pixelBytes < 3) break;
    SPicture frame;
    frame.width = width;
    frame.height = height;
    frame.rgb.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const unsigned char* bgr = reinterpret_cast<const unsigned char*>(bytes.data()) + at + 8 +
                                   (height - 1 - y) * rowBytes + x * pixelBytes;
        unsigned char* rgb = &frame.rgb[(size_t(y) * width + x) * 3];
        rgb[0] = bgr[2];
        rgb[1] = bgr[1];
        rgb[2] = bgr[0];
      }
    frames.push_back(std::move(frame));
    at += 8 + size + (size & 1);
  }
  return frames;
}

}  // namespace

// Each frame of the video says which time it shows: the title above the plot carries the step's
// date and time, so the band above the plot's frame differs from each frame to the next.
TEST(ScenePictures, EveryVideoFrameCarriesItsTime) {
  const std::vector<SPicture> frames = AviFrames(DemoFolder() / "video.avi");
  ASSERT_EQ(frames.size(), 30u);
  const SBox frame = FrameOf(frames.front());
  ASSERT_TRUE(frame.Found());
  ASSERT_GT(frame.y0, 10) << "room for a title above the plot";
  const auto band = [&](const SPicture& p) {
    return std::vector<unsigned char>(p.rgb.begin(), p.rgb.begin() + size_t(frame.y0 - 2) * p.width * 3);
  };
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(FrameOf(frames[i]).y0, frame.y0) << "frame " << i;
    EXPECT_NE(band(frames[i]), band(frames[i - 1])) << "frame " << i << " has the title of frame " << i - 1;
  }
}

// ---- Pictures a reader must be able to follow: the ground of the drifters, the measured line and
// the arrows along a map's edge ----

namespace {

// The colours that fill at least `least` pixels of a rectangle, with their counts.
std::map<int, int> ColoursIn(const SPicture& picture, int x0, int y0, int x1, int y1) {
  std::map<int, int> counts;
  for (int y = std::max(y0, 0); y < std::min(y1, picture.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, picture.width); ++x) {
      const unsigned char* p = PixelAt(picture, x, y);
      ++counts[(p[0] << 16) | (p[1] << 8) | p[2]];
    }
  return counts;
}

SColour ColourOf(int rgb) { return {rgb >> 16, (rgb >> 8) & 255, rgb & 255}; }

double Distance(SColour a, SColour b) { return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b); }

// Whether a pixel within `radius` of (x, y) is near the colour.
bool NearColour(const SPicture& picture, double x, double y, int radius, SColour colour, int tolerance) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = int(std::lround(x)) + dx, py = int(std::lround(y)) + dy;
      if (px >= 0 && py >= 0 && px < picture.width && py < picture.height &&
          picture.IsNear(px, py, colour, tolerance))
        return true;
    }
  return false;
}

}  // namespace

// The drifters' ground, the current speed, is shaded in classes that a reader tells apart and
// finds in the legend: each colour that fills an area of the map is a box of the legend, and any
// two of them lie far apart (eight classes a few units of colour apart could not be matched).
TEST(ScenePictures, DrifterGroundClassesStandApart) {
  for (const char* name : {"particles.png", "particles-whole.png"}) {
    SCOPED_TRACE(name);
    const SPicture picture = ReadPng(DemoFolder() / name);
    ASSERT_GT(picture.width, 0);
    const SBox frame = FrameOf(picture);
    ASSERT_TRUE(frame.Found());
    const std::map<int, int> map =
        ColoursIn(picture, int(frame.x0) + 2, int(frame.y0) + 2, int(frame.x1) - 1, int(frame.y1) - 1);
    const std::map<int, int> legend = ColoursIn(picture, int(frame.x1) + 3, 0, picture.width, picture.height);
    std::vector<SColour> ground;
    for (const auto& [rgb, count] : map)
      if (count >= 1500 && legend.count(rgb) && legend.at(rgb) >= 40) ground.push_back(ColourOf(rgb));
    EXPECT_GE(ground.size(), 3u) << "the map's areas in colours of the legend";
    EXPECT_LE(ground.size(), 6u);
    for (size_t i = 0; i < ground.size(); ++i)
      for (size_t j = i + 1; j < ground.size(); ++j)
        EXPECT_GE(Distance(ground[i], ground[j]), 40.0)
            << ground[i].r << ", " << ground[i].g << ", " << ground[i].b << " and " << ground[j].r << ", "
            << ground[j].g << ", " << ground[j].b;
  }
}

// The particle scene joins the grd0 files of two partial runs, each half of the drifters, as its
// page shows: the joined files are the whole run's export byte for byte (the count file and every
// particle file), and only the parts' count files and tracks are left beside them.
TEST(ScenePictures, JoinedDrifterPartsAreTheWholeRunsExport) {
  const fs::path whole = DemoFolder() / "drifters-grd0", joined = DemoFolder() / "drifters-parts";
  const auto bytes = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  int files = 0;
  for (const auto& entry : fs::directory_iterator(whole)) {
    SCOPED_TRACE(entry.path().filename().string());
    ASSERT_TRUE(fs::exists(joined / entry.path().filename()));
    EXPECT_TRUE(bytes(entry.path()) == bytes(joined / entry.path().filename()));
    ++files;
  }
  EXPECT_EQ(files, 41);  // the count file and one file per drifter
  for (const auto& entry : fs::directory_iterator(joined)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(fs::exists(whole / name) || name.rfind("drifters_p", 0) == 0) << name;
  }
}

// The legends scene's tape-measure run reads as one black line wherever it crosses water, marsh,
// meadow or forest, and no pixel of the picture is left inverted. Its vertices' crosses lie off
// the gauges: each gauge shows its fill at its centre, not a cross no legend row explains.
TEST(ScenePictures, MeasuredLineReadsAsOneLine) {
  const SPicture picture = ReadPng(DemoFolder() / "legends.png");
  ASSERT_GT(picture.width, 0);
  SSpan columns, rows;
  LegendsMapSpans(picture, columns, rows);
  ASSERT_GT(columns.Length(), picture.width / 3);
  // The map is 40 by 30 km; the run's vertices and the gauges lie at these kilometres from its
  // lower left corner.
  const auto pixel = [&](double x, double y) {
    return std::pair{columns.first + x / 40.0 * columns.Length(), rows.last + 1 - y / 30.0 * rows.Length()};
  };
  const double run[3][2] = {{4.0, 4.0}, {19.0, 25.0}, {28.0, 9.0}};
  for (int s = 0; s < 2; ++s)
    for (double t = 0.15; t < 0.9; t += 0.05) {
      const auto [x, y] =
          pixel(run[s][0] + t * (run[s + 1][0] - run[s][0]), run[s][1] + t * (run[s + 1][1] - run[s][1]));
      EXPECT_TRUE(NearColour(picture, x, y, 1, {0, 0, 0}, 40))
          << "segment " << s << " at " << t << ": no black line at pixel " << x << ", " << y;
    }
  const SColour gaugeColour{230, 80, 40}, invertedGauge{255 - 230, 255 - 80, 255 - 40};
  const double gauges[3][2] = {{9.0, 6.0}, {15.0, 21.0}, {30.5, 14.5}};
  for (const auto& g : gauges) {
    const auto [x, y] = pixel(g[0], g[1]);
    EXPECT_TRUE(picture.IsNear(int(std::lround(x)), int(std::lround(y)), gaugeColour, 30))
        << "the gauge at " << g[0] << ", " << g[1] << " km is not filled at its centre";
  }
  int inverted = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) inverted += picture.IsNear(x, y, invertedGauge, 12) ? 1 : 0;
  EXPECT_EQ(inverted, 0) << "pixels of an inverted gauge";
}

namespace {

// The finite-volume map's mesh in the picture: the box of the coloured pixels inside the frame (its
// shaded cells, and an outline where one is drawn), which reaches east to the frame, as the flats
// there fell dry and show white.
SBox FiniteVolumeMesh(const SPicture& picture, const SBox& frame) {
  SBox mesh{frame.x1, frame.y1, frame.x1, frame.y0};
  for (int y = int(frame.y0) + 1; y < int(frame.y1); ++y)
    for (int x = int(frame.x0) + 1; x < int(frame.x1); ++x) {
      const unsigned char* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
      if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 40) continue;
      mesh.x0 = std::min(mesh.x0, double(x));
      mesh.y0 = std::min(mesh.y0, double(y));
      mesh.y1 = std::max(mesh.y1, double(y));
    }
  return mesh;
}

// The finite-volume picture with its plot's frame and its mesh (none found: the frame is empty).
struct SFiniteVolumeMap {
  SPicture picture;
  SBox frame, mesh;
};

SFiniteVolumeMap ReadFiniteVolumeMap() {
  SFiniteVolumeMap map;
  map.picture = ReadPng(DemoFolder() / "finite-volume.png");
  if (map.picture.width > 0) map.frame = FrameOf(map.picture);
  if (map.frame.Found()) map.mesh = FiniteVolumeMesh(map.picture, map.frame);
  return map;
}

// The finite-volume scene's 12 x 8 resampling cells of its arrows.
constexpr int kArrowColumns = 12, kArrowRows = 8;

}  // namespace

// The finite-volume map's lowest row of resampling cells lies in the strongest current, flowing
// out of the map: every one of its wet cells shows an arrow from its centre, none left out because
// the frame would have cut it.
TEST(ScenePictures, FiniteVolumeEdgeCellsShowTheirCurrent) {
  const SFiniteVolumeMap map = ReadFiniteVolumeMap();
  ASSERT_TRUE(map.frame.Found());
  const SPicture& picture = map.picture;
  const SBox& mesh = map.mesh;
  const double w = (mesh.x1 - mesh.x0) / kArrowColumns, h = (mesh.y1 - mesh.y0) / kArrowRows;
  int wet = 0;
  for (int i = 0; i < kArrowColumns; ++i) {
    const double cx = mesh.x0 + (i + 0.5) * w, cy = mesh.y1 - 0.5 * h;
    // A dry cell is white around its centre; a wet one is shaded.
    if (picture.IsNear(int(cx + w / 4), int(cy - h / 4), {255, 255, 255}, 4)) continue;
    ++wet;
    EXPECT_TRUE(NearColour(picture, cx, cy, 2, {20, 20, 20}, 40))
        << "no arrow in the lowest row's cell " << i;
  }
  EXPECT_GE(wet, kArrowColumns / 2);
}

// The finite-volume map is framed on its mesh: its cells are shaded up to the frame on the left,
// at the top and at the bottom, where they are wet, with no white band (the legend's colour of dry
// cells) between; and its arrows stay on the mesh, none running out across its outline or cut by
// the frame.
TEST(ScenePictures, FiniteVolumeArrowsStayOnTheMesh) {
  const SFiniteVolumeMap map = ReadFiniteVolumeMap();
  ASSERT_TRUE(map.frame.Found());
  const SPicture& picture = map.picture;
  const SBox &frame = map.frame, &mesh = map.mesh;
  EXPECT_LE(mesh.x0 - frame.x0, 2) << "a band left of the cells";
  EXPECT_LE(mesh.y0 - frame.y0, 2) << "a band above the cells";
  EXPECT_LE(frame.y1 - mesh.y1, 2) << "a band below the cells";
  // The arrows' ink within the frame: the chart draws no arrow beyond it, and outside it the text's
  // smoothed edges have the arrows' grey too.
  int outside = 0, onFrame = 0;
  for (int y = int(frame.y0); y <= int(frame.y1); ++y)
    for (int x = int(frame.x0); x <= int(frame.x1); ++x) {
      if (!picture.IsNear(x, y, {20, 20, 20}, 6)) continue;
      if (!mesh.Contains({double(x), double(y), x + 1.0, y + 1.0}, 1.0)) ++outside;
      // An arrow whose tip is on the frame line reads as cut by it.
      if (std::min({x - frame.x0, frame.x1 - x, y - frame.y0, frame.y1 - y}) <= 1) ++onFrame;
    }
  EXPECT_EQ(outside, 0) << "arrow pixels outside the mesh";
  EXPECT_EQ(onFrame, 0) << "arrow pixels against the frame";
}

// ---- Legends that explain what the map draws ----

namespace {

// The box of the sample beside a symbol legend's entry: left of its text, as high as the line and
// half a line more on each side, two lines wide.
SPicture SampleOf(const SPrintedPage& printed, const SBox& text) {
  const double k = printed.pixelsPerPoint, h = text.y1 - text.y0;
  const int x0 = int((text.x0 - 2.6 * h) * k), x1 = int(text.x0 * k) - 1;
  const int y0 = int((text.y0 - 0.5 * h) * k), y1 = int((text.y1 + 0.5 * h) * k);
  SPicture sample;
  sample.width = x1 - x0;
  sample.height = y1 - y0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = PixelAt(printed.pixels, x, y);
      sample.rgb.insert(sample.rgb.end(), p, p + 3);
    }
  return sample;
}

}  // namespace

// A legend right of the plot keeps as much room after its widest text, up to the chart's frame
// or the picture's edge, as it has before its boxes, after the plot's frame: its text does not
// end a few pixels from the frame line.
TEST(ScenePictures, LegendsKeepTheirRoomOnTheRight) {
  for (const char* name : {"particles.png", "particles-whole.png", "rivers.png", "legends.png"}) {
    SCOPED_TRACE(name);
    const SPicture picture = ReadPng(DemoFolder() / name);
    ASSERT_GT(picture.width, 0);
    const SBox frame = FrameOf(picture);
    ASSERT_TRUE(frame.Found());
    const auto inked = [&](int x, int y) { return !picture.IsNear(x, y, {255, 255, 255}, 30); };
    // The chart's frame line on the right: a column of ink along most of the picture's height.
    int edge = picture.width;
    for (int x = picture.width - 1; x > int(frame.x1) && edge == picture.width; --x) {
      int run = 0;
      for (int y = 0; y < picture.height; ++y) run += inked(x, y) ? 1 : 0;
      if (run > picture.height * 9 / 10) edge = x;
    }
    // The legend's ink between the plot's frame and that line, over the plot's height.
    int first = edge, last = -1;
    for (int y = int(frame.y0); y <= int(frame.y1); ++y)
      for (int x = int(frame.x1) + 2; x < edge; ++x)
        if (inked(x, y)) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    ASSERT_GE(last, first) << "no legend right of the plot";
    const int before = first - int(frame.x1), after = edge - 1 - last;
    EXPECT_GE(after, before - 4) << "before its boxes " << before << " pixels, after its text " << after;
  }
}

// The river legend's node circles in the PNG are circles of the map's size, as the map draws
// them, not small squares: the first blue sample's node is a ring with white inside and no ink
// in the corners of its box.
TEST(ScenePictures, RiverLegendNodesAreCircles) {
  const SPicture picture = ReadPng(DemoFolder() / "rivers.png");
  ASSERT_GT(picture.width, 0);
  const SBox frame = FrameOf(picture);
  ASSERT_TRUE(frame.Found());
  const SColour river{20, 80, 200};
  const auto blue = [&](int x, int y) { return picture.IsNear(x, y, river, 60); };
  // The legend's first row holding the river's blue: the river sample.
  int row = -1;
  for (int y = int(frame.y0); y < int(frame.y1) && row < 0; ++y)
    for (int x = int(frame.x1) + 3; x < picture.width && row < 0; ++x)
      if (blue(x, y)) row = y;
  ASSERT_GE(row, 0);
  // Its first node: the first columns whose blue reaches more than a line's width from the row.
  int x0 = -1, x1 = -1, y0 = picture.height, y1 = -1;
  for (int x = int(frame.x1) + 3; x < picture.width; ++x) {
    int top = picture.height, bottom = -1;
    for (int y = row - 12; y <= row + 12; ++y)
      if (y >= 0 && y < picture.height && blue(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    const bool tall = bottom - top >= 3;
    if (tall && x0 < 0) x0 = x;
    if (tall) x1 = x, y0 = std::min(y0, top), y1 = std::max(y1, bottom);
    if (!tall && x0 >= 0) break;
  }
  ASSERT_GE(x0, 0);
  EXPECT_GE(x1 - x0 + 1, 7) << "the map's nodes are some 9 pixels across";
  EXPECT_GE(y1 - y0 + 1, 7);
  EXPECT_TRUE(picture.IsNear((x0 + x1) / 2, (y0 + y1) / 2, {255, 255, 255}, 30)) << "white inside";
  for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}})
    EXPECT_FALSE(blue(x, y)) << "a corner at " << x << ", " << y << ": a square";
}

// The river map's symbol legend shows the map's symbols as the map draws them: the river with its
// node circles, the chainage mark as one cross on a node circle, and an arrow with a head, taller
// than its shaft; bare line samples and a pair of small crosses say something else.
TEST(ScenePictures, RiverLegendSamplesAreTheMapsSymbols) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const SPrintedPage printed = ReadPrintedPage(DemoFolder() / "rivers.pdf");
  ASSERT_TRUE(printed.frame.Found());
  const SColour river{20, 80, 200}, arrow{150, 150, 150}, mark{0, 0, 0};
  const struct {
    const char* text;
    SColour colour;  // the colour whose rows the sample must span
    int rows;        // at least, in pixels of the page drawn at 144 dpi
    bool onRiver;    // drawn on the river's blue
  } entries[] = {
      {"River and its nodes", river, 5, true},
      {"Chainage mark", mark, 8, true},
      {"Arrow:", arrow, 5, false},
  };
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.text);
    const SBox text = LineOfText(printed, entry.text);
    ASSERT_TRUE(text.Found());
    EXPECT_GT(text.x0, printed.frame.x1) << "in the legend right of the map";
    const SPicture sample = SampleOf(printed, text);
    const SRows rows = RowsOf(sample, entry.colour, 40, 0, sample.width);
    ASSERT_TRUE(rows.Found()) << "no sample";
    EXPECT_GE(rows.bottom - rows.top + 1, entry.rows) << "a bare line or a small symbol";
    EXPECT_EQ(RowsOf(sample, river, 40, 0, sample.width).Found(), entry.onRiver);
  }
}

// The station labels keep the soundings off their text only: beside a label's end the survey
// goes on, within two soundings' spacing, so open water there does not read as unsurveyed.
TEST(ScenePictures, StationLabelsLeaveNoUnsurveyedStrip) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const SPrintedPage printed = ReadPrintedPage(DemoFolder() / "stations.pdf");
  ASSERT_TRUE(printed.frame.Found());
  const double spacing = 400.0 / 12000.0 * (printed.frame.x1 - printed.frame.x0);  // in points
  const double k = printed.pixelsPerPoint;
  for (const char* name : {"Mussel", "Pier", "Buoy", "Outer", "Harbour"}) {
    SCOPED_TRACE(name);
    const std::vector<SWord> first = printed.Find(name);
    ASSERT_TRUE(first[0].box.Found());
    const SBox line = printed.LineFrom(first[0]);
    // Soundings and their outlines are bluish; text, paper and land are not.
    int bluish = 0;
    for (int y = int(line.y0 * k); y <= int(line.y1 * k); ++y)
      for (int x = int(line.x1 * k) + 1; x <= int((line.x1 + 2 * spacing) * k); ++x) {
        const unsigned char* p = PixelAt(printed.pixels, x, y);
        if (p[2] - p[0] > 40) ++bluish;
      }
    EXPECT_GT(bluish, 0) << "no sounding within two spacings right of the label";
  }
}

// The dots per inch a PNG file gives in its pHYs chunk (its device's resolution); 0 without one.
double PngDpi(const fs::path& path) {
  const std::string bytes = ReadText(path);
  const size_t at = bytes.find("pHYs");
  if (at == std::string::npos || at + 13 > bytes.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at + 4);
  const double perUnit =
      double((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
  return p[8] == 1 ? perUnit * 0.0254 : 0;
}

// The point scene's soundings lie on open water, each circle whole and clear of the land: between
// a sounding's ink and the land's ink lies half a millimetre or more on the device it is drawn
// on, in the picture (at the screen's resolution) and on the printed page (drawn here at 600 dpi,
// where its circles are larger against the map). Measured from each land pixel at the land's edge
// to the nearest bluish pixel, less one pixel (the width of the inks' edge pixels); antialiased
// edge pixels count as neither.
TEST(ScenePictures, StationSoundingsStayClearOfLand) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const fs::path folder = DemoFolder();
  const SPicture picture = ReadPng(folder / "stations.png");
  const double pngDpi = PngDpi(folder / "stations.png");
  ASSERT_GT(pngDpi, 0) << "the picture names its resolution";
  constexpr int kPageDpi = 600;
  const SPrintedPage printed = ReadPrintedPage(folder / "stations.pdf", kPageDpi);
  for (const auto& [name, pixels, dpi] :
       {std::tuple<std::string, const SPicture*, double>{"stations.png", &picture, pngDpi},
        {"stations.pdf", &printed.pixels, double(kPageDpi)}}) {
    SCOPED_TRACE(name);
    ASSERT_GT(pixels->width, 0);
    const SBox frame = FrameOf(*pixels);
    ASSERT_TRUE(frame.Found());
    const double mmPerPixel = 25.4 / dpi;
    const int x0 = int(frame.x0) + 2, x1 = int(frame.x1) - 1, y0 = int(frame.y0) + 2, y1 = int(frame.y1) - 1;
    const auto land = [&](int x, int y) {
      return x >= x0 && x < x1 && y >= y0 && y < y1 && pixels->IsNear(x, y, {214, 200, 160}, 12);
    };
    const auto bluish = [&](int x, int y) {  // soundings and their outlines; land and text are not
      const unsigned char* p = PixelAt(*pixels, x, y);
      return p[2] - p[0] > 40;
    };
    const int reach = int(std::ceil(2.0 / mmPerPixel));  // looked for up to 2 mm away
    int landPixels = 0;
    double nearest = HUGE_VAL;
    int atX = 0, atY = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        if (!land(x, y)) continue;
        ++landPixels;
        if (land(x - 1, y) && land(x + 1, y) && land(x, y - 1) && land(x, y + 1)) continue;
        for (int v = std::max(y0, y - reach); v <= std::min(y1 - 1, y + reach); ++v)
          for (int u = std::max(x0, x - reach); u <= std::min(x1 - 1, x + reach); ++u) {
            const double d = std::hypot(u - x, v - y);
            if (d < nearest && bluish(u, v)) {
              nearest = d;
              atX = u;
              atY = v;
            }
          }
      }
    EXPECT_GT(landPixels, 1000) << "the map shows land";
    const double clearMm = (nearest - 1) * mmPerPixel;
    EXPECT_GE(clearMm, 0.5) << "a sounding " << clearMm << " mm from the land at pixel " << atX << ", "
                            << atY;
  }
}

// The shapefile layers' legend names the layers, not their files.
TEST(ScenePictures, ShapesLegendNamesTheLayers) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const SPrintedPage printed = ReadPrintedPage(DemoFolder() / "shapes.pdf");
  ASSERT_TRUE(printed.frame.Found());
  for (const SWord& w : printed.words) EXPECT_EQ(w.text.find(".shp"), std::string::npos) << w.text;
  for (const char* layer : {"Zones", "Coastline", "Land"}) {
    const bool inLegend = std::any_of(printed.words.begin(), printed.words.end(), [&](const SWord& w) {
      return w.text == layer && w.box.x0 > printed.frame.x1;
    });
    EXPECT_TRUE(inLegend) << layer << " in the legend right of the map";
  }
}

// The shapefile scene's line labels stand beside their lines, as a reader needs them: between a
// line's ink and its label's letters lie two clear pixels or more, in the picture and on the
// printed page, and the letters are there, close above the line. The lines are read from the
// scene's shapefile and placed through the plot's frame: the map's top left corner is 500 km E,
// 6124.5 km N, and it is 30 km wide.
TEST(ScenePictures, ShapesLineLabelsStandClearOfTheirLines) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const fs::path folder = DemoFolder();
  std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> lines;
  {
    SHPHandle shp = SHPOpen((folder / "coastline.shp").c_str(), "rb");
    DBFHandle dbf = DBFOpen((folder / "coastline.dbf").c_str(), "rb");
    ASSERT_TRUE(shp && dbf);
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
      SHPObject* object = SHPReadObject(shp, i);
      std::vector<std::pair<double, double>> vertices;
      for (int k = 0; object && k < object->nVertices; ++k)
        vertices.emplace_back(object->padfX[k], object->padfY[k]);
      lines.emplace_back(DBFReadStringAttribute(dbf, i, 0), vertices);
      SHPDestroyObject(object);
    }
    SHPClose(shp);
    DBFClose(dbf);
  }
  ASSERT_EQ(lines.size(), 2u);
  const SPicture picture = ReadPng(folder / "shapes.png");
  const SPrintedPage printed = ReadPrintedPage(folder / "shapes.pdf");
  for (const auto& [name, pixels] :
       {std::pair<std::string, const SPicture*>{"shapes.png", &picture}, {"shapes.pdf", &printed.pixels}}) {
    ASSERT_GT(pixels->width, 0) << name;
    const SBox frame = FrameOf(*pixels);
    ASSERT_TRUE(frame.Found()) << name;
    const double perMetre = (frame.x1 - frame.x0) / 30000.0;
    // The brown of the lines and their labels, also blended with paper or land; not the land.
    const auto ink = [&](int x, int y) {
      const unsigned char* p = PixelAt(*pixels, x, y);
      return p[0] < 200 && p[2] < 150 && p[0] - p[2] > 40;
    };
    for (const auto& [label, vertices] : lines) {
      SCOPED_TRACE(name + ": " + label);
      std::vector<std::pair<double, double>> at;  // the vertices in pixels
      for (const auto& [e, n] : vertices)
        at.emplace_back(frame.x0 + (e - 500000.0) * perMetre, frame.y0 + (6124500.0 - n) * perMetre);
      // The ink pixels beside the line, within about a label's height and not beyond its ends, by
      // their distance across the line (signed: one side is negative) in stretches of three pixels
      // along it: a sloping line's steps reach farther from its middle than a level line's, so the
      // gap is measured where the letters stand.
      std::map<int, std::vector<double>> stretches;
      const double reach = 850.0 * perMetre;
      for (int y = int(frame.y0) + 2; y < int(frame.y1) - 1; ++y)
        for (int x = int(frame.x0) + 2; x < int(frame.x1) - 1; ++x) {
          if (!ink(x, y)) continue;
          double nearest = HUGE_VAL, signedDistance = 0, along = 0, walked = 0;
          bool inside = false;
          for (size_t k = 0; k + 1 < at.size(); ++k) {
            const double dx = at[k + 1].first - at[k].first, dy = at[k + 1].second - at[k].second;
            const double length = std::hypot(dx, dy);
            const double t = ((x - at[k].first) * dx + (y - at[k].second) * dy) / (length * length);
            const double u = std::clamp(t, 0.0, 1.0);
            const double d = std::hypot(x - at[k].first - u * dx, y - at[k].second - u * dy);
            if (d < nearest) {
              nearest = d;
              signedDistance = (dx * (y - at[k].second) - dy * (x - at[k].first)) < 0 ? -d : d;
              along = walked + u * length;
              inside = (t >= 0 && t <= 1) || (k > 0 && t < 0) || (k + 2 < at.size() && t > 1);
            }
            walked += length;
          }
          if (inside && nearest < reach) stretches[int(along / 3.0)].push_back(signedDistance);
        }
      ASSERT_FALSE(stretches.empty()) << "no line";
      // In each stretch the line's own ink runs without a break across its middle; letters follow
      // after a gap on one side.
      size_t beside = 0;
      for (auto& [stretch, across] : stretches) {
        std::sort(across.begin(), across.end());
        size_t first = std::min_element(across.begin(), across.end(),
                                        [](double a, double b) { return std::fabs(a) < std::fabs(b); }) -
                       across.begin(),
               last = first;
        while (first > 0 && across[first] - across[first - 1] < 1.5) --first;
        while (last + 1 < across.size() && across[last + 1] - across[last] < 1.5) ++last;
        beside += across.size() - (last - first + 1);
        if (first > 0) {
          EXPECT_GE(across[first] - across[first - 1], 2.5)
              << "letters within two pixels of the line, " << stretch * 3 << " pixels along it";
        }
        if (last + 1 < across.size()) {
          EXPECT_GE(across[last + 1] - across[last], 2.5)
              << "letters within two pixels of the line, " << stretch * 3 << " pixels along it";
        }
      }
      EXPECT_GT(beside, 20u) << "no label beside the line, or its letters run into it";
    }
  }
}

// The transect's heights are drawn a fixed hundred times the scale of its distances in the picture
// and on the page, and its title says so.
TEST(ScenePictures, TransectStatesItsVerticalExaggeration) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const fs::path folder = DemoFolder();
  for (const char* name : {"mesh-transect.png", "mesh-transect.pdf"}) {
    SCOPED_TRACE(name);
    const SPlotScale scale = PlotScale(folder, name);
    ASSERT_TRUE(scale.Found());
    EXPECT_NEAR(scale.x / scale.y, 100.0, 1.0) << "metres along per metre up, per pixel";
  }
  const SPrintedPage printed = ReadPrintedPage(folder / "mesh-transect.pdf");
  ASSERT_TRUE(printed.frame.Found());
  const SBox title = LineOfText(printed, "vertical exaggeration 100:1");
  ASSERT_TRUE(title.Found());
  EXPECT_LT(title.y1, printed.frame.y0) << "above the plot";
}

namespace {

// The flow-path picture with its plot's frame and a cell's side in pixels, and its ink: 0 none, 1
// path ink inside the terrain (near-black), 2 ink with white a cell beside it (the grid's border,
// an outlet's diamond, a path along the lower edge).
struct SFlowPaths {
  SPicture picture;
  SBox frame;
  int cell = 0;
  bool Found() const { return picture.width > 0 && frame.Found() && cell > 0; }
  int Ink(int x, int y) const {
    const unsigned char* p = PixelAt(picture, x, y);
    if (std::max({p[0], p[1], p[2]}) >= 80) return 0;
    const auto white = [&](int wx, int wy) { return picture.IsNear(wx, wy, {255, 255, 255}, 8); };
    return white(x - cell, y) || white(x + cell, y) || white(x, y - cell) || white(x, y + cell) ? 2 : 1;
  }
};

SFlowPaths ReadFlowPaths() {
  SFlowPaths paths;
  paths.picture = ReadPng(DemoFolder() / "flow-paths.png");
  if (paths.picture.width == 0) return paths;
  paths.frame = FrameOf(paths.picture);
  const SPlotScale scale = PlotScale(DemoFolder(), "flow-paths.png");
  if (scale.Found()) paths.cell = int(std::lround(50.0 / scale.x));
  return paths;
}

}  // namespace

// The flow paths read as a network of lines, not as hatching: no square of six cells by six inside
// the plot is more than a sixth path ink, where bundles of short parallel paths, a cell apart, made
// near both outlets squares of a third. Path ink is the near-black pixels inside the terrain; the
// grid's border and the outlets' white diamonds, with white a cell beside them, are left out.
TEST(ScenePictures, FlowPathsDoNotBundle) {
  const SFlowPaths paths = ReadFlowPaths();
  ASSERT_TRUE(paths.Found());
  const int cell = paths.cell, side = 6 * cell;
  const int x0 = int(paths.frame.x0) + cell, x1 = int(paths.frame.x1) - cell, y0 = int(paths.frame.y0) + cell,
            y1 = int(paths.frame.y1) - cell;
  // The path ink above and left of each pixel of the plot, so that a square's ink takes four looks.
  const int w = x1 - x0 + 1;
  std::vector<int> above(static_cast<size_t>(w) * (y1 - y0 + 1), 0);
  const auto at = [&](int x, int y) -> int& { return above[size_t(y - y0) * w + (x - x0)]; };
  for (int y = y0 + 1; y <= y1; ++y)
    for (int x = x0 + 1; x <= x1; ++x)
      at(x, y) = (paths.Ink(x - 1, y - 1) == 1) + at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1);
  int most = 0, mostX = 0, mostY = 0;
  for (int y = y0; y + side <= y1; ++y)
    for (int x = x0; x + side <= x1; ++x)
      if (const int ink = at(x + side, y + side) - at(x, y + side) - at(x + side, y) + at(x, y); ink > most)
        most = ink, mostX = x, mostY = y;
  EXPECT_LE(most * 6, side * side) << "the square of " << side << " pixels at (" << mostX << ", " << mostY
                                   << ") holds " << most << " pixels of path ink";
}

// Every flow path runs on to an outlet: each piece of path ink inside the terrain joins the ink at
// the grid's lower edge or an outlet's diamond (the ink with white a cell beside it), where paths
// that ran into the hollows the terrain's ripples leave ended in the middle of a valley. Ink
// within three pixels is one piece: the chart's grid lines, drawn last, cut the paths.
TEST(ScenePictures, FlowPathsRunToAnOutlet) {
  const SFlowPaths paths = ReadFlowPaths();
  ASSERT_TRUE(paths.Found());
  const SPicture& picture = paths.picture;
  const int cell = paths.cell;
  const int x0 = int(paths.frame.x0) + cell + 1, x1 = int(paths.frame.x1) - cell - 1,
            y0 = int(paths.frame.y0) + cell + 1, y1 = int(paths.frame.y1) - cell - 1;
  std::vector<char> seen(static_cast<size_t>(picture.width) * picture.height, 0);
  int stranded = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (seen[size_t(y) * picture.width + x] || paths.Ink(x, y) != 1) continue;
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[size_t(y) * picture.width + x] = 1;
      size_t size = 0;
      bool joined = false;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        ++size;
        for (int dy = -3; dy <= 3; ++dy)
          for (int dx = -3; dx <= 3; ++dx) {
            const int qx = px + dx, qy = py + dy;
            if (qx < x0 || qx >= x1 || qy < y0 || qy >= y1 || seen[size_t(qy) * picture.width + qx]) continue;
            const int k = paths.Ink(qx, qy);
            joined = joined || k == 2;
            if (k != 1) continue;
            seen[size_t(qy) * picture.width + qx] = 1;
            stack.push_back({qx, qy});
          }
      }
      if (!joined && size > size_t(2 * cell)) {
        ++stranded;
        ADD_FAILURE() << "a path of " << size << " pixels from (" << x << ", " << y << ") reaches no outlet";
      }
    }
  EXPECT_EQ(stranded, 0);
}

// The time-series chart explains its black line and its arrows beside the plot: the indicator's
// time, and that an arrow points the way the current flows with north up.
TEST(ScenePictures, TimeSeriesLegendExplainsLineAndArrows) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const SPrintedPage printed = ReadPrintedPage(DemoFolder() / "timeseries.pdf");
  ASSERT_TRUE(printed.frame.Found());
  for (const char* text : {"Time indicator, 12 Mar 12:00", "Arrows point the way", "north up"}) {
    const SBox line = LineOfText(printed, text);
    EXPECT_TRUE(line.Found() && line.x0 > printed.frame.x1) << "\"" << text << "\" right of the plot";
  }
}

// The uneven grid's hill: its rings 2 to 9 lie close, and a reader counts them by their labels, so
// every ring carries one on the printed page. Its top right
// corner cell, not a hill of its own, shows in the class of the cells beside it, not as a square
// of another class.
TEST(ScenePictures, UnevenGridHillRingsCanBeCounted) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const SPrintedPage printed = ReadPrintedPage(DemoFolder() / "uneven-grid.pdf");
  ASSERT_TRUE(printed.frame.Found());
  const SBox& f = printed.frame;
  // The hill's top at 35 % of the grid's width and 60 % of its height; a label of each ring lies
  // within a fifth of the width from it.
  const double cx = f.x0 + 0.35 * (f.x1 - f.x0), cy = f.y1 - 0.6 * (f.y1 - f.y0), reach = 0.2 * (f.x1 - f.x0);
  bool labelled[11] = {};
  for (const SWord& w : printed.words) {
    const double x = (w.box.x0 + w.box.x1) / 2, y = (w.box.y0 + w.box.y1) / 2;
    if (!IsNumber(w.text) || (x - cx) * (x - cx) + (y - cy) * (y - cy) > reach * reach) continue;
    const int level = std::atoi(w.text.c_str());
    if (level >= 2 && level <= 9) labelled[level] = true;
  }
  for (int level = 2; level <= 9; ++level)
    EXPECT_TRUE(labelled[level]) << "ring " << level << " has no label";
  const SPicture picture = ReadPng(DemoFolder() / "uneven-grid.png");
  const SBox frame = FrameOf(picture);
  ASSERT_TRUE(frame.Found());
  // The corner's colour, and whether a few pixels about a point show it (a cell line may pass there).
  const unsigned char* c = PixelAt(picture, int(frame.x1) - 3, int(frame.y0) + 3);
  const auto shows = [&](int x, int y) {
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        if (picture.IsNear(x + dx, y + dy, {c[0], c[1], c[2]}, 3)) return true;
    return false;
  };
  const int left = int(frame.x1 - 0.06 * (frame.x1 - frame.x0)),
            below = int(frame.y0 + 0.06 * (frame.y1 - frame.y0));
  EXPECT_TRUE(shows(left, int(frame.y0) + 6) && shows(int(frame.x1) - 6, below))
      << "the corner cell stands out in a class of its own";
}

// The isoline labels on a map's printed page: two labels of one level stand apart, centre to
// centre, so that a reader sees one label a ring where a ring passes and no row or stack of one
// number. The uneven grid's steep hill, whose rings lie close, takes small label slots, and its
// labels keep two and a half label heights apart; the grid scene's gentle rings run long, and a
// label there repeats its level three and a half label heights away at the least, where three "2"
// in a row stood under three; so do the mesh scene's, where two "-8" stood on one line 25.8 pt
// apart, and its transect's, where five "22" stood in a row on one line and two "23" 2.2
// label heights apart. Every piece of line gets its label: on the mesh,
// the lines that the fairway parts into a west and an east piece carry a label on each side, and
// the deepest ring, -22, carries one, where the east -8 line and the -22 ring had none.
TEST(ScenePictures, IsolineLabelsOfOneLevelKeepApart) {
  if (!HavePdfTools()) GTEST_SKIP() << "no PDF reader is installed";
  const struct {
    const char* pdf;
    double heights;  // the least distance between two labels of one level, in label heights
    size_t least;    // labels on the map at the least
  } pages[] = {{"uneven-grid.pdf", 2.5, 20},
               {"grid.pdf", 3.5, 20},
               {"mesh.pdf", 3.5, 15},
               {"mesh-transect.pdf", 3.5, 6}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.pdf);
    const SPrintedPage printed = ReadPrintedPage(DemoFolder() / page.pdf);
    ASSERT_TRUE(printed.frame.Found());
    const SBox& f = printed.frame;
    std::vector<const SWord*> labels;
    for (const SWord& w : printed.words)
      if (IsNumber(w.text) && w.box.x0 > f.x0 && w.box.x1 < f.x1 && w.box.y0 > f.y0 && w.box.y1 < f.y1)
        labels.push_back(&w);
    ASSERT_GT(labels.size(), page.least);
    for (size_t a = 0; a < labels.size(); ++a) {
      for (size_t b = a + 1; b < labels.size(); ++b) {
        if (labels[a]->text != labels[b]->text) continue;
        const SBox &p = labels[a]->box, &q = labels[b]->box;
        const double height =
            std::min(std::max(p.x1 - p.x0, p.y1 - p.y0), std::max(q.x1 - q.x0, q.y1 - q.y0));
        const double apart = std::hypot((p.x0 + p.x1 - q.x0 - q.x1) / 2, (p.y0 + p.y1 - q.y0 - q.y1) / 2);
        EXPECT_GE(apart, page.heights * height) << "two labels \"" << labels[a]->text << "\" at (" << p.x0
                                                << ", " << p.y0 << ") and (" << q.x0 << ", " << q.y0 << ")";
      }
    }
  }
  // Pieces of line that must carry a label. On the mesh, each level whose lines the fairway parts
  // has a label west of the fairway's axis (522000 m, the middle of the plot) and one east of it,
  // and -22 rings the fairway's end; on the transect, every level's line has its label.
  const struct {
    const char* pdf;
    const char* text;
    int side;  // -1 west of the plot's middle, 1 east, 0 anywhere
  } pieces[] = {
      {"mesh.pdf", "-4", -1},         {"mesh.pdf", "-4", 1},          {"mesh.pdf", "-6", -1},
      {"mesh.pdf", "-6", 1},          {"mesh.pdf", "-8", -1},         {"mesh.pdf", "-8", 1},
      {"mesh.pdf", "-22", 0},         {"mesh-transect.pdf", "21", 0}, {"mesh-transect.pdf", "22", 0},
      {"mesh-transect.pdf", "23", 0}, {"mesh-transect.pdf", "24", 0}, {"mesh-transect.pdf", "25", 0},
      {"mesh-transect.pdf", "26", 0}, {"mesh-transect.pdf", "27", 0}};
  std::map<std::string, SPrintedPage> printed;
  for (const auto& piece : pieces) {
    if (!printed.count(piece.pdf)) printed[piece.pdf] = ReadPrintedPage(DemoFolder() / piece.pdf);
    const SPrintedPage& page = printed[piece.pdf];
    ASSERT_TRUE(page.frame.Found());
    const double middle = (page.frame.x0 + page.frame.x1) / 2;
    const bool found = std::any_of(page.words.begin(), page.words.end(), [&](const SWord& w) {
      const double x = (w.box.x0 + w.box.x1) / 2;
      return w.text == piece.text && page.frame.Contains(w.box, 0.0) && x * piece.side >= middle * piece.side;
    });
    EXPECT_TRUE(found) << piece.pdf << ": no label " << piece.text
                       << (piece.side < 0   ? " west"
                           : piece.side > 0 ? " east"
                                            : "");
  }
}

#endif  // TQ_DEMO
