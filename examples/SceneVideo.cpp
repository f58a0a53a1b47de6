// The video scene: an equidistant grid whose surface changes from step to
// step (a hill circling a hollow while a wave runs across), written as a data
// file "video-grid.grd2" of 30 time steps ten minutes apart on a calendar
// axis; each step is read back, shaded through a fixed palette with isolines,
// titled with its date and time, drawn in a split window of a view and
// recorded as one frame of "video.avi" (12 frames per second). The first
// frame is also written as "video-first.png".
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "TqChart/foundation/datetime/TqDateTime.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqHomeVideo.h"
#include "TqChart/frame/TqInitChart.h"
#include "TqChart/frame/TqSplitWndManager.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "suite/xfio/xfio.h"

namespace {

using namespace tqdemo;

constexpr int kGridJ = 48;
constexpr int kGridK = 32;
constexpr int kSteps = 30;
// The view and the frames: uncompressed, so kept smaller than the pictures;
// as high as the map of square cells at this width needs, no empty band below it.
constexpr int kVideoWidth = 720;
constexpr int kVideoHeight = 432;
constexpr int kFramesPerSecond = 12;
constexpr double kPi = 3.14159265358979323846;

// The surface at step n: one turn of the hill in kSteps steps.
float SurfaceValue(int j, int k, int n) {
  const double turn = 2.0 * kPi * n / kSteps;
  const double hx = 24.0 + 13.0 * std::cos(turn), hy = 16.0 + 8.0 * std::sin(turn);
  const auto bump = [](double dx, double dy, double width) { return std::exp(-(dx * dx + dy * dy) / width); };
  const double wave = 1.5 * std::sin(0.35 * j - turn) * std::cos(0.2 * k);
  return static_cast<float>(10.0 * bump(j - hx, k - hy, 40.0) - 5.0 * bump(j - 24.0, k - 16.0, 30.0) + wave);
}

bool WriteGridFile(const std::string& path) {
  grdInitSystem();
  GrdHeader* header = nullptr;
  if (grdHeaderCreate(2, "tqdemo video grid", "tqdemo", 1, 1, 1, &header) != 0 || !header) return false;
  grdSetDeleteValFloat(header, -1e-35f);
  grdSetEqCalendarAxis(header, "2026-06-01", "06:00:00", 1400, 0, 600, 0);
  grdSetItemInfo(header, grdItemD(header, 1), 100000, "Surface level", 1000, XFIO_FLOAT);
  grdSetItemAxisEqD2(grdItemD(header, 1), 1000, kGridJ, kGridK, 0, 0, 100, 100);
  xfioFile* file = nullptr;
  bool ok = grdFileCreate(path.c_str(), header, &file) == 0 && file;
  std::vector<float> values(static_cast<size_t>(kGridJ) * kGridK);
  for (int n = 0; ok && n < kSteps; ++n) {
    for (int k = 0; k < kGridK; ++k)
      for (int j = 0; j < kGridJ; ++j) values[static_cast<size_t>(k) * kGridJ + j] = SurfaceValue(j, k, n);
    ok = grdWriteItemTimeStep(header, file, n * 600.0, values.data()) == 0;
  }
  if (file) grdFileClose(header, &file);
  grdHeaderDestroy(&header);
  return ok;
}

// The title of each step: the time the file gives it, "Surface level on 2026-06-01 at 06:10".
// Empty when the file has no calendar axis.
std::vector<std::string> StepTitles(const std::string& path) {
  std::vector<std::string> titles;
  for (const CTqDateTime& at : GridStepTimes(path)) {
    char title[64];
    std::snprintf(title, sizeof title, "Surface level on %04d-%02d-%02d at %02d:%02d", at.GetYear(), at.GetMonth(),
                  at.GetDay(), at.GetHour(), at.GetMinute());
    titles.push_back(title);
  }
  return titles;
}

void VideoScene(CSceneOutput& output) {
  const auto gridFile = output.Path("video-grid.grd2");
  output.Report(WriteGridFile(gridFile.string()), gridFile);

  // A view holding one split window, as a host would show the chart.
  CWnd view;
  view.Create(nullptr, "tqdemo video", WS_VISIBLE, CRect(0, 0, kVideoWidth, kVideoHeight), nullptr, 0);
  const std::vector<std::string> titles = StepTitles(gridFile.string());
  if (titles.size() != static_cast<size_t>(kSteps))
    return output.Fail("no time steps in " + gridFile.string());
  CTqInitChart parameters(CTqChart::E_XY_PLOT, -0.5, -0.5, kGridJ - 0.5, kGridK - 0.5, 1, "", "");
  parameters.SetTitle(1, titles[0].c_str());
  parameters.EnableGridlines(0);
  CTqSplitWndManager manager;
  manager.Create(&view, CTqSplitWndManager::E_TILE_ONE, &parameters);
  CTqChart* chart = manager.GetChartByNum(0);
  if (!chart || !chart->IsCreated()) return output.Fail("the chart library did not start");
  // The cells are square: a map at one scale on both axes.
  chart->GetActiveCoordinateSystem()->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);

  CTq2DOrthoGridData grid;
  if (!grid.ReadDynamicItem(gridFile.c_str(), 1, 0)) return output.Fail("cannot read " + gridFile.string());
  auto* overlay = new CTq2DOrthoGridOverlay();
  chart->AddOverlay(overlay);
  overlay->SetGridData(&grid);
  // The axes in kilometres from the grid origin (cells times the grid spacing):
  // the grid is in metres (qty unit 1000), the axes show kilometres (1001).
  chart->SetSpatialDataUnits(1000, 1000);
  chart->SetSpatialDisplayUnits(1001, 1001);
  overlay->UpdateAxisLabels(1);
  SetAxisTitles(*chart, "Distance east", "Distance north");
  // One palette for all steps, so that a colour means the same level in every frame.
  overlay->CreatePalette(CTqZOverlay::Rainbow, 12, 0, -6.0, 12.0);
  overlay->GetCurrentPalette()->SetTitle("Surface level (m)");
  overlay->SetShadingType(CTqIMapOverlay::ShadedContour);
  overlay->EnableIsoline(1);
  overlay->SetIsolineType(CTqIMapOverlay::IsolineSmooth);
  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(overlay->GetCurrentPalette());
  legend->SetDrawDeleteValue(0);  // every cell has a value
  chart->AddOverlay(legend);
  legend->SetDataValid(1);
  chart->ComputeLayout();  // the legend's band

  CClientDC dc(&view);
  const CRect frame(0, 0, kVideoWidth, kVideoHeight);
  const auto video = output.Path("video.avi");
  CTqHomeVideo recorder;
  if (!recorder.InitializeAviFile(&dc, frame, frame, video.c_str(), kFramesPerSecond))
    return output.Fail("cannot start the recording " + video.string());
  int recorded = 0;
  for (int step = 0; step < kSteps; ++step) {
    if (step > 0 && !grid.ReadDynamicItem(gridFile.c_str(), 1, step)) break;
    overlay->SetGridData(&grid);
    chart->SetTitle(titles[static_cast<size_t>(step)].c_str());
    dc.FillSolidRect(&frame, RGB(255, 255, 255));
    // Each frame is laid out for the DC it is drawn on, as for a printed page.
    manager.SizeAndDraw(&dc, frame, frame, 1);
    if (step == 0) {
      const auto first = output.Path("video-first.png");
      output.Report(TqSaveDCAsPng(dc.GetSafeHdc(), first.c_str()) != FALSE, first);
      ReportPlotScale(*chart, first);
    }
    recorded += recorder.AddFrameToAviFile(&dc, frame, frame);
  }
  recorder.TerminateAviFile();
  std::printf("%d of %d frames recorded\n", recorded, kSteps);
  std::error_code error;
  output.Report(recorded == kSteps && std::filesystem::file_size(video, error) > 0 && !error, video);
  overlay->SetGridData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("video", 80, VideoScene);
