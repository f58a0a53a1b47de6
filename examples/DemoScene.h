// The demonstration host's scenes and the output helpers they share.
//
// Each scene lives in a file of its own (SceneGrid.cpp, ...) and registers itself
// with TQ_DEMO_SCENE; tqdemo runs the registered scenes in order of their rank,
// or only the ones named on its command line.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/foundation/datetime/TqDateTime.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqEnhancedMetafile.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqZOverlay.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"

namespace tqdemo {

// Size of the PNG and EMF pictures, in pixels.
constexpr int kWidth = 960;
constexpr int kHeight = 640;

// Where a scene writes its files and how it reports them.
class CSceneOutput {
 public:
  explicit CSceneOutput(std::filesystem::path folder) : m_folder(std::move(folder)) {}

  std::filesystem::path Path(const char* fileName) const { return m_folder / fileName; }
  // Prints what was written (or not) and counts failures.
  void Report(bool ok, const std::filesystem::path& path);
  // A failure that stops the scene, with its reason.
  void Fail(const std::string& reason);
  int Failures() const { return m_failures; }

 private:
  std::filesystem::path m_folder;
  int m_failures = 0;
};

using SceneFunction = void (*)(CSceneOutput& output);

// Adds a scene to the registry; returns its rank so it can initialise a static.
int RegisterScene(const char* name, int rank, SceneFunction function);

// Runs the registered scenes (all when names is empty); returns the number of failures.
int RunScenes(const std::filesystem::path& folder, int nameCount, char** names);

// A headless host window the size of the pictures.
class CDemoWindow : public CWnd {
 public:
  CDemoWindow();
};

// The grid of the grid scenes (60 x 40 cells, a surface with two hills, a hollow and a strip of
// cells without a value) written as an equidistant data file in UTM zone 32 with square cells of
// cellMetres, the lower-left cell centre at (longitude, latitude) and the grid's y axis to true
// north there.
constexpr int kDemoGridJ = 60;
constexpr int kDemoGridK = 40;
bool WriteDemoGridFile(const std::string& path, double cellMetres, double longitude, double latitude);
// The time of each step of a data file as a reader reads it, from the calendar axis in its
// header (seconds from the axis origin); empty when it has none.
std::vector<CTqDateTime> GridStepTimes(const std::string& path);
// Axis titles: the texts given to Create are the axes' units, drawn in
// brackets at the high end of each axis; the titles are the axis labels, drawn
// along the middle of each axis. The chart draws both only after SetDrawUnits(1).
void SetAxisTitles(CTqChart& chart, const char* horizontal, const char* vertical);

// Opens the palette's highest class: the legend reads "Above" its lower limit, and its upper value
// moves to beyond, a value past all of the data, so that no isoline runs inside the class.
void OpenTopClass(CTqPalette* palette, float beyond);

// Classes of one step chosen from the data: the class limits are the multiples of step that lie
// between the lowest and the highest value drawn, so that every class holds values and a reader
// finds every colour of the legend on the map. The lowest class reads "Below" its limit, the
// highest "Above" its own (OpenTopClass). Returns the overlay's new palette, or nullptr when the
// range holds no limit.
CTqPalette* CreateClassesFromData(CTqZOverlay* overlay, CTqZOverlay::EColorRamp ramp, int reverse,
                                  double lowest, double highest, double step);

// An overlay draws its mesh or cell lines and its border after its isolines, across their labels:
// the isolines go on a second overlay of the same data and palette, added after the shaded one so
// that it is drawn above it, without shading. Each label on a white ground keeps lines and the
// darkest classes off its text. (The chart draws its grid lines after every overlay, over the
// labels too: a map with labelled isolines goes without them, SetDrawGrid(0).)
template <class TOverlay, class TData>
TOverlay* AddIsolineOverlay(CTqChart& chart, TData* data, TOverlay* shaded) {
  auto* isolines = new TOverlay();
  chart.AddOverlay(isolines);
  isolines->SetGridData(data);
  delete isolines->SwapCurrentPalette(new CTqPalette(*shaded->GetCurrentPalette()));
  isolines->SetShadingType(CTqIMapOverlay::NoShading);
  isolines->EnableBorder(0);
  isolines->EnableIsoline(1);
  isolines->EnableIsolineLabelDraw(1);
  isolines->SetIsolineLabelType(CTqIMapOverlay::OpaqueLabel);
  return isolines;
}

// Sizes the chart for the DC and draws it on a white page.
void Render(CTqChart& chart, CDC* dc, int width, int height);
// The chart drawn into an image DC kWidth wide and FittedHeight high, saved as PNG.
bool WritePng(CTqChart& chart, const std::filesystem::path& path);
// The height of a picture kWidth wide in which a plot of fixed aspect fills its
// frame: no empty band below it or beside it. Free-aspect charts keep kHeight.
int FittedHeight(CTqChart& chart);
// Prints the plot's scale as drawn last for the picture at path: world units per device pixel
// along x and along y. A map keeps one scale on both axes; the picture tests read these lines.
// WritePng and WritePdf print it; a scene that writes a picture otherwise calls it.
void ReportPlotScale(CTqChart& chart, const std::filesystem::path& path);
// The chart drawn on a PDF page at 150 dpi: a landscape A5 page, cut to the chart where a map
// leaves room beside or below it.
bool WritePdf(CTqChart& chart, const std::filesystem::path& path);
// The chart recorded as an enhanced metafile, measured on the reference DC.
bool WriteEmf(CTqChart& chart, CDC* reference, const std::filesystem::path& path);

// A symbol legend's sample of a symbol its point and line samples cannot show (a symbol filled and
// framed in two colours, an area): a picture the legend fits into its sample box, which is 2 by
// 1.2 units of the legend's text height. paint draws it in pixels on a white box kSampleWidth by
// kSampleHeight with its top left corner at (0, 0). False when it could not be recorded.
constexpr int kSampleWidth = 100;
constexpr int kSampleHeight = 60;
bool RecordLegendSample(CTqEnhancedMetafile& sample, const std::function<void(CDC& dc)>& paint);

}  // namespace tqdemo

#define TQ_DEMO_SCENE_JOIN2(a, b) a##b
#define TQ_DEMO_SCENE_JOIN(a, b) TQ_DEMO_SCENE_JOIN2(a, b)
// Registers function as the scene name; scenes run in ascending rank.
#define TQ_DEMO_SCENE(name, rank, function)                                      \
  static const int TQ_DEMO_SCENE_JOIN(tqDemoScene_, __LINE__) [[maybe_unused]] = \
      ::tqdemo::RegisterScene(name, rank, function)
