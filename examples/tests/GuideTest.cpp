// The user's guide in docs/ quotes the demonstration scenes and the example
// programs. A code block opened with "```cpp examples/<file>" (or "```csharp
// examples/<file>" for a .NET host) must be a run of lines of that file
// (compared without their leading and trailing blanks), so that the guide
// shows what the demonstration builds and runs; every link to a file of the
// project must lead to one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "suite/qty/qty.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = TQ_SOURCE_DIR;

std::string Trim(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<fs::path> GuidePages() {
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(kRoot / "docs"))
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  std::sort(pages.begin(), pages.end());
  return pages;
}

struct SQuote {
  std::string file;                // relative to the project
  std::vector<std::string> lines;  // trimmed
  int line;                        // of the opening fence in the page
};

std::vector<SQuote> Quotes(const fs::path& page) {
  std::vector<SQuote> quotes;
  const std::vector<std::string> lines = Lines(page);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string fence;
    for (const char* language : {"```cpp ", "```csharp "})
      if (lines[i].rfind(language, 0) == 0) fence = language;
    if (fence.empty()) continue;
    SQuote quote{Trim(lines[i].substr(fence.size())), {}, int(i) + 1};
    for (++i; i < lines.size() && Trim(lines[i]) != "```"; ++i) quote.lines.push_back(Trim(lines[i]));
    quotes.push_back(quote);
  }
  return quotes;
}

// Where the run of lines begins in the haystack; npos where it is not a run of it.
size_t FindRun(const std::vector<std::string>& haystack, const std::vector<std::string>& run) {
  if (run.empty() || run.size() > haystack.size()) return std::string::npos;
  for (size_t start = 0; start + run.size() <= haystack.size(); ++start)
    if (std::equal(run.begin(), run.end(), haystack.begin() + start)) return start;
  return std::string::npos;
}

bool ContainsRun(const std::vector<std::string>& haystack, const std::vector<std::string>& run) {
  return FindRun(haystack, run) != std::string::npos;
}

TEST(Guide, CodeBlocksAreWhatTheScenesRun) {
  const std::vector<fs::path> pages = GuidePages();
  ASSERT_FALSE(pages.empty());
  int quoted = 0;
  for (const fs::path& page : pages) {
    for (const SQuote& quote : Quotes(page)) {
      SCOPED_TRACE(page.filename().string() + ":" + std::to_string(quote.line) + " quotes " + quote.file);
      ASSERT_EQ(quote.file.rfind("examples/", 0), 0u) << "a quote names the scene file it comes from";
      ASSERT_TRUE(fs::exists(kRoot / quote.file));
      std::vector<std::string> source;
      for (const std::string& line : Lines(kRoot / quote.file)) source.push_back(Trim(line));
      EXPECT_TRUE(ContainsRun(source, quote.lines)) << "the block is not a run of lines of the file";
      ++quoted;
    }
  }
  EXPECT_GT(quoted, 0);
}

// A chart fills its plot on both axes unless its aspect is fixed, so a map drawn by a page's code,
// copied whole, keeps one scale on both axes only where the page quotes the call that fixes it.
TEST(Guide, MapPagesQuoteTheirFixedAspect) {
  const char* const mapPages[] = {
      "backgrounds.md", "finite-volume.md",   "grid-map.md", "legends.md",        "map-decorations.md",
      "mesh-map.md",    "particle-tracks.md", "points.md",   "river-profiles.md", "shapefile-layers.md",
  };
  for (const char* page : mapPages) {
    bool fixed = false;
    for (const SQuote& quote : Quotes(kRoot / "docs" / page))
      for (const std::string& line : quote.lines)
        fixed = fixed || line.find("E_XY_FIXED_ASPECT_PLOT") != std::string::npos ||
                line.find("SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0)") != std::string::npos;
    EXPECT_TRUE(fixed) << page << " quotes no call that keeps one scale on both axes";
  }
}

// The abbreviations of the units library's units (unit codes lie below the item codes, 100000).
const std::set<std::string>& UnitAbbreviations() {
  static const std::set<std::string> abbreviations = [] {
    std::set<std::string> texts;
    for (int unit = 1; unit < 100000; ++unit) {
      const char* text = nullptr;
      if (qtyGetUnitAbbreviation(unit, &text) && text && *text) texts.insert(text);
    }
    return texts;
  }();
  return abbreviations;
}

// The texts of the first two CString("...") in the text: a chart's Create names its axes' units so.
std::vector<std::string> CreateUnitTexts(const std::string& call) {
  std::vector<std::string> texts;
  const std::string open = "CString(\"";
  for (size_t at = call.find(open); at != std::string::npos && texts.size() < 2;
       at = call.find(open, at + 1)) {
    const size_t end = call.find('"', at + open.size());
    if (end == std::string::npos) break;
    texts.push_back(call.substr(at + open.size(), end - at - open.size()));
  }
  return texts;
}

// A chart's axes show the unit texts given to Create only while the world coordinates are in that
// unit; a chart whose data are metres shown in kilometres says so with SetSpatialDataUnits and
// SetSpatialDisplayUnits, which also set the axes' texts. So wherever a page quotes a scene's
// chart made with unit texts, it quotes the calls by which the scene shows its axes in their units
// (after Create, in the same function), and a unit it names in Create is the quoted display unit's.
// Copied without them, a map in metres labels its metre ticks "[km]".
TEST(Guide, QuotedChartsShowTheUnitsTheyName) {
  int charts = 0;
  for (const fs::path& page : GuidePages()) {
    const std::vector<SQuote> quotes = Quotes(page);
    for (const SQuote& quote : quotes) {
      for (size_t i = 0; i < quote.lines.size(); ++i) {
        const size_t create = quote.lines[i].find(".Create(&");
        if (create == std::string::npos) continue;
        // The chart's name, and the call's text up to its end.
        const std::string chart = quote.lines[i].substr(0, create);
        std::string call;
        for (size_t j = i; j < quote.lines.size() && call.find(");") == std::string::npos; ++j)
          call += quote.lines[j] + " ";
        const std::vector<std::string> units = CreateUnitTexts(call);
        if (std::all_of(units.begin(), units.end(), [](const std::string& u) { return u.empty(); })) continue;
        ++charts;
        SCOPED_TRACE(page.filename().string() + ":" + std::to_string(quote.line) + " makes " + chart +
                     " with units \"" + units[0] + "\", \"" + (units.size() > 1 ? units[1] : "") + "\"");
        // What the page quotes of the same file, line by line.
        std::set<std::string> quoted;
        for (const SQuote& other : quotes)
          if (other.file == quote.file) quoted.insert(other.lines.begin(), other.lines.end());
        // The scene's calls that set the chart's units, from its Create to the end of the function.
        const std::vector<std::string> raw = Lines(kRoot / quote.file);
        std::vector<std::string> source;
        for (const std::string& line : raw) source.push_back(Trim(line));
        const size_t start = FindRun(source, quote.lines);
        ASSERT_NE(start, std::string::npos) << "the block is not a run of lines of " << quote.file;
        for (size_t at = start + i; at < raw.size() && raw[at] != "}"; ++at) {
          for (const char* setter : {"SetSpatialDataUnits(", "SetSpatialDisplayUnits("}) {
            if (source[at].rfind(chart + "." + setter, 0) != 0 &&
                source[at].rfind(chart + "->" + setter, 0) != 0)
              continue;
            EXPECT_TRUE(quoted.count(source[at]))
                << "the scene shows its axes' units by " << source[at] << ", which the page does not quote";
          }
        }
        // The display units the page quotes for the chart set the axes' texts: a unit named in Create
        // is the display unit's.
        for (const std::string& line : quoted) {
          const size_t at = line.find("SetSpatialDisplayUnits(");
          if (at == std::string::npos || line.rfind(chart, 0) != 0) continue;
          long display[2] = {0, 0};
          ASSERT_EQ(
              std::sscanf(line.c_str() + at, "SetSpatialDisplayUnits(%ld, %ld)", &display[0], &display[1]), 2)
              << line;
          for (size_t axis = 0; axis < units.size(); ++axis) {
            if (!UnitAbbreviations().count(units[axis])) continue;
            const char* shown = qtyGetUnitAbbreviation(int(display[axis]));
            EXPECT_EQ(units[axis], shown) << "Create names \"" << units[axis] << "\", the axis shows \""
                                          << shown << "\" (" << line << ")";
          }
        }
      }
    }
  }
  EXPECT_GT(charts, 0);
}

TEST(Guide, LinksLeadToFilesOfTheProject) {
  for (const fs::path& page : GuidePages()) {
    std::ifstream in(page);
    std::stringstream text;
    text << in.rdbuf();
    // The page's text outside its code blocks: a lambda's "[&](" in quoted code is no link.
    std::string content;
    bool inCode = false;
    for (std::string line; std::getline(text, line);) {
      if (line.rfind("```", 0) == 0)
        inCode = !inCode;
      else if (!inCode)
        content += line + "\n";
    }
    // Markdown links "](target)"; addresses with a scheme or an anchor are not files.
    for (size_t at = content.find("]("); at != std::string::npos; at = content.find("](", at + 2)) {
      const size_t end = content.find(')', at + 2);
      if (end == std::string::npos) break;
      const std::string target = content.substr(at + 2, end - at - 2);
      if (target.find(':') != std::string::npos || target.find('#') != std::string::npos) continue;
      EXPECT_TRUE(fs::exists(page.parent_path() / target)) << page.filename() << " links to " << target;
    }
  }
}

// The guide's index (docs/README.md) links every page of the guide and every
// scene file, so that a reader finds each layer's code from there.
TEST(Guide, IndexNamesEveryPageAndScene) {
  std::ifstream in(kRoot / "docs" / "README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string index = text.str();
  for (const fs::path& page : GuidePages()) {
    if (page.filename() == "README.md") continue;
    EXPECT_NE(index.find("](" + page.filename().string() + ")"), std::string::npos) << page.filename();
  }
  int scenes = 0;
  for (const auto& entry : fs::directory_iterator(kRoot / "examples")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Scene", 0) != 0 || entry.path().extension() != ".cpp") continue;
    EXPECT_NE(index.find("](../examples/" + name + ")"), std::string::npos) << name;
    ++scenes;
  }
  EXPECT_GT(scenes, 0);
}

}  // namespace
