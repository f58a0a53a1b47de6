#include "DemoScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "platform/emf/MetaFileDC.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Wnd.h"

namespace tqdemo {

namespace {

struct SSceneEntry {
  const char* name;
  int rank;
  SceneFunction function;
};

// Filled by the static initialisers of the scene files, read only from main.
std::vector<SSceneEntry>& Scenes() {
  static std::vector<SSceneEntry> scenes;
  return scenes;
}

}  // namespace

void CSceneOutput::Report(bool ok, const std::filesystem::path& path) {
  std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
  if (!ok) ++m_failures;
}

void CSceneOutput::Fail(const std::string& reason) {
  std::fprintf(stderr, "tqdemo: %s\n", reason.c_str());
  ++m_failures;
}

int RegisterScene(const char* name, int rank, SceneFunction function) {
  Scenes().push_back({name, rank, function});
  return rank;
}

int RunScenes(const std::filesystem::path& folder, int nameCount, char** names) {
  std::vector<SSceneEntry> scenes = Scenes();
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const SSceneEntry& a, const SSceneEntry& b) { return a.rank < b.rank; });
  CSceneOutput output(folder);
  bool unknown = false;
  for (int i = 0; i < nameCount; ++i) {
    const bool known = std::any_of(scenes.begin(), scenes.end(),
                                   [&](const SSceneEntry& s) { return std::strcmp(s.name, names[i]) == 0; });
    if (!known) output.Fail(std::string("no scene named ") + names[i]);
    unknown = unknown || !known;
  }
  if (unknown) {
    std::string list;
    for (const SSceneEntry& scene : scenes) list += std::string(" ") + scene.name;
    std::fprintf(stderr, "tqdemo: the scenes are:%s\n", list.c_str());
  }
  for (const SSceneEntry& scene : scenes) {
    const bool wanted = nameCount == 0 || std::any_of(names, names + nameCount, [&](const char* n) {
                          return std::strcmp(scene.name, n) == 0;
                        });
    if (!wanted) continue;
    try {
      scene.function(output);
    } catch (const std::exception& e) {
      output.Fail(std::string(scene.name) + ": " + e.what());
    }
  }
  return output.Failures();
}

CDemoWindow::CDemoWindow() {
  const RECT rect{0, 0, kWidth, kHeight};
  if (!Create(nullptr, "tqdemo", WS_VISIBLE, rect, nullptr, 0))
    throw std::runtime_error("the headless window was not created");
}

void SetAxisTitles(CTqChart& chart, const char* horizontal, const char* vertical) {
  chart.SetAxisLabel(chart.GetHorizontalAxisType(), CString(horizontal));
  chart.SetAxisLabel(chart.GetVerticalAxisType(), CString(vertical));
  chart.SetDrawUnits(1);
}

void OpenTopClass(CTqPalette* palette, float beyond) {
  if (!palette || palette->GetColorCount() < 2) return;
  palette->ShowTopmostValue(0);
  palette->GetValues()[palette->GetColorCount() - 1] = beyond;
}

CTqPalette* CreateClassesFromData(CTqZOverlay* overlay, CTqZOverlay::EColorRamp ramp, int reverse,
                                  double lowest, double highest, double step) {
  if (!overlay || !(step > 0.0) || !(lowest < highest)) return nullptr;
  // The first limit above the lowest value and the last one below the highest.
  const double first = std::floor(lowest / step) + 1.0, last = std::ceil(highest / step) - 1.0;
  if (last < first) return nullptr;
  const int classes = static_cast<int>(last - first) + 2;
  // The palette's class values are its upper limits: first x step up to one step past the last limit.
  if (!overlay->CreatePalette(ramp, classes, reverse, (first - 1.0) * step, (last + 1.0) * step))
    return nullptr;
  // The top class value moves past the data to the next limit but one: a round value, so that
  // the legend keeps writing its limits without decimals that none of them has.
  CTqPalette* palette = overlay->GetCurrentPalette();
  OpenTopClass(palette, static_cast<float>((last + 2.0) * step));
  return palette;
}

void Render(CTqChart& chart, CDC* dc, int width, int height) {
  dc->FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
  // Sizing comes first: the legends and headings measure their bands, and the
  // coordinate systems lay out axes and plot for this DC's size and resolution.
  // Drawn without it, the chart keeps the layout of another device, or none.
  chart.ComputeLayout();
  chart.OnSize(dc, 0, width, height);
  chart.Draw(dc);
}

int FittedHeight(CTqChart& chart) {
  CTqCoordinateSystem* system = chart.GetActiveCoordinateSystem();
  if (!system || system->GetAspectType() != CTqCoordinateSystem::E_FIXED_ASPECT) return kHeight;
  CDC dc;
  CBitmap bitmap;
  if (!dc.CreateCompatibleDC(nullptr) || !bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight)) return kHeight;
  CBitmap* old = dc.SelectObject(&bitmap);
  if (!old) return kHeight;
  chart.ComputeLayout();
  chart.OnSize(&dc, 0, kWidth, kHeight);
  // What the plot, its axes and its bands take of the picture.
  const CRect used = system->GetPrintableArea();
  const CSize plot = system->GetSize();
  dc.SelectObject(old);
  if (plot.cx <= 0 || plot.cy <= 0) return kHeight;
  if (used.bottom < kHeight) return used.bottom + 1;  // room left below: the plot is as wide as it can be
  // Room left beside it: a taller picture lets the plot grow to the full width.
  return kHeight + (kWidth - 1 - used.right) * plot.cy / plot.cx;
}

void ReportPlotScale(CTqChart& chart, const std::filesystem::path& path) {
  CTqCoordinateSystem* system = chart.GetActiveCoordinateSystem();
  CTqRectangle view;
  if (!system || !system->GetView(&view)) return;
  double px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  system->GetPixels(view.x0, view.y0, &px0, &py0);
  system->GetPixels(view.x1, view.y1, &px1, &py1);
  if (px1 == px0 || py1 == py0) return;
  std::printf("plot scale of %s: %.6g x %.6g per pixel\n", path.filename().c_str(),
              std::fabs((view.x1 - view.x0) / (px1 - px0)), std::fabs((view.y1 - view.y0) / (py1 - py0)));
}

bool WritePng(CTqChart& chart, const std::filesystem::path& path) {
  const int width = kWidth, height = FittedHeight(chart);
  CDC dc;
  if (!dc.CreateCompatibleDC(nullptr)) return false;
  CBitmap bitmap;
  if (!bitmap.CreateCompatibleBitmap(&dc, width, height)) return false;  // past a bitmap's bounds
  CBitmap* old = dc.SelectObject(&bitmap);
  if (!old) return false;
  Render(chart, &dc, width, height);
  const bool ok = TqSaveDCAsPng(dc.GetSafeHdc(), path.c_str()) != FALSE;
  dc.SelectObject(old);
  ReportPlotScale(chart, path);
  return ok;
}

namespace {

// What the chart takes of a page inside its margin when it is laid out on the whole of it: all of
// it for a chart of free aspect; for a map, the plot's full width or height with its axes and
// bands. A printer DC made without a file measures without writing anything.
CSize PrintedChartSize(CTqChart& chart, double pageWidthMm, double pageHeightMm, int dpi, int margin) {
  CDC dc;
  if (!dc.Attach(TqCreatePdfPrinterDC("", pageWidthMm, pageHeightMm, dpi))) return CSize(0, 0);
  dc.m_bPrinting = TRUE;
  const CRect page(margin, margin, dc.GetDeviceCaps(HORZRES) - margin, dc.GetDeviceCaps(VERTRES) - margin);
  chart.ComputeLayout();
  chart.SizeAndDraw(&dc, page, page, 0);
  CSize size = page.Size();
  CTqCoordinateSystem* system = chart.GetActiveCoordinateSystem();
  if (system && system->GetAspectType() == CTqCoordinateSystem::E_FIXED_ASPECT) {
    const CRect used = system->GetPrintableArea();  // its right and bottom are the last pixels used
    size = CSize(std::min(used.right + 1, page.right) - page.left,
                 std::min(used.bottom + 1, page.bottom) - page.top);
  }
  dc.DeleteDC();
  return size;
}

}  // namespace

bool WritePdf(CTqChart& chart, const std::filesystem::path& path) {
  // At most a landscape A5 page at 150 dpi, cut to the chart: a map, whose plot keeps one scale
  // on both axes, fills the page's width or its height, not both, and the page ends where the
  // map and its bands end instead of leaving an empty band beside or below them.
  constexpr double kPageWidthMm = 210.0, kPageHeightMm = 148.0;
  constexpr int kDpi = 150;
  // A 5 mm margin keeps text that ends at the chart's edge off the paper's edge.
  const int margin = kDpi * 5 * 10 / 254;
  const CSize chartSize = PrintedChartSize(chart, kPageWidthMm, kPageHeightMm, kDpi, margin);
  if (chartSize.cx <= 0 || chartSize.cy <= 0) return false;
  HDC printer = TqCreatePdfPrinterDC(path.c_str(), (chartSize.cx + 2 * margin) * 25.4 / kDpi,
                                     (chartSize.cy + 2 * margin) * 25.4 / kDpi, kDpi);
  if (!printer) return false;
  CDC dc;
  dc.Attach(printer);
  dc.m_bPrinting = TRUE;
  const int width = dc.GetDeviceCaps(HORZRES);
  const int height = dc.GetDeviceCaps(VERTRES);
  bool ok = dc.StartDoc("tqdemo") > 0 && dc.StartPage() > 0;
  if (ok) {
    // Printed pages are sized through SizeAndDraw, which scales the layout to the
    // printer's fonts so that labels and legends keep their room on the page.
    // A title is centred over the plot and not wrapped: wider than the plot, it
    // runs off the page.
    dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    chart.ComputeLayout();
    const CRect page(margin, margin, width - margin, height - margin);
    chart.SizeAndDraw(&dc, page, page, 1);
    ok = dc.EndPage() > 0 && dc.EndDoc() > 0;
  }
  dc.DeleteDC();
  ReportPlotScale(chart, path);
  return ok;
}

bool WriteEmf(CTqChart& chart, CDC* reference, const std::filesystem::path& path) {
  CMetaFileDC dc;
  if (!dc.CreateEnhanced(reference, path.c_str(), nullptr, "tqdemo\0scene\0\0")) return false;
  Render(chart, &dc, kWidth, kHeight);
  HENHMETAFILE metafile = dc.Close();
  if (!metafile) return false;
  DeleteEnhMetaFile(metafile);
  return true;
}

bool RecordLegendSample(CTqEnhancedMetafile& sample, const std::function<void(CDC& dc)>& paint) {
  CMetaFileDC dc;
  if (!dc.CreateEnhanced(nullptr, nullptr, nullptr, nullptr)) return false;
  // The white box makes the picture's frame the whole box, not only the symbol's ink.
  dc.FillSolidRect(0, 0, kSampleWidth, kSampleHeight, RGB(255, 255, 255));
  paint(dc);
  HENHMETAFILE metafile = dc.Close();
  if (!metafile) return false;
  std::vector<BYTE> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
  const bool ok =
      !bytes.empty() &&
      GetEnhMetaFileBits(metafile, static_cast<UINT>(bytes.size()), bytes.data()) == bytes.size() &&
      sample.Read(bytes.data(), static_cast<unsigned int>(bytes.size())) == 1;
  DeleteEnhMetaFile(metafile);
  return ok;
}

}  // namespace tqdemo
