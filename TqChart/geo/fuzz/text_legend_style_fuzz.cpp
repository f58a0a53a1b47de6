// libFuzzer target: the text legend's style section in a parameter file. The
// bytes become a parameter file, read into a style that is applied to a text
// legend, which is then sized and drawn in a small chart (turned when the last
// byte is odd). Seeds: sections the style itself writes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TqChart/frame/TqChart.h"
#include "TqChart/geo/TqTextLegendOverlay.h"
#include "platform/core/fuzz/FuzzScratch.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"
#include "suite/pset2004/pset2004.h"

namespace {

std::string g_folder;
std::string g_file;

void WriteSeeds(const std::string& dir) {
  int n = 0;
  for (const int display : {0, 1})
    for (const int order : {-1, 0, 3}) {
      CTqTextLegendOverlayStyle style;
      style.SetDisplay(display);
      style.SetOverlayDrawingOrder(order);
      void* b = psetCreateBuilder();
      style.WriteToPset(b);
      psetWriteFile(b, (dir + "/text-legend-" + std::to_string(n++) + ".pset").c_str());
      psetDeleteBuilder(b);
    }
}

class CFuzzWindow : public CWnd {
 public:
  CFuzzWindow() {
    const RECT rect{0, 0, 120, 90};
    Create(nullptr, "fuzz", WS_VISIBLE, rect, nullptr, 0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  g_folder = "/dev/shm/tq-text-legend-fuzz-" + std::to_string(getpid()) + "/";
  g_file = g_folder + "style.pset";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tqfuzz::CScratch scratch{g_folder};
  std::filesystem::create_directories(g_folder);
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  void* file = psetLoadFile(g_file.c_str(), 0);
  if (!file) return 0;
  CTqTextLegendOverlayStyle style;
  const int read = style.ReadFromPset(file);
  psetClose(file);
  if (!read) return 0;

  CFuzzWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, 0.0, 0.0, 1.0, 1.0, CString("x"), CString("y"), 0, 0);
  auto* legend = new CTqTextLegendOverlay(size && (data[size - 1] & 1) ? CTqChartDef::E_RECT_RIGHT_OF
                                                                       : CTqChartDef::E_RECT_BELOW);
  legend->SetDrawVertical(size && (data[size - 1] & 1));
  chart.AddOverlay(legend);
  style.SetStyle(legend);
  legend->Resize();
  CTqTextLegendOverlayStyle taken(legend);
  (void)taken;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, 120, 90);
  CBitmap* old = dc.SelectObject(&bitmap);
  chart.ComputeLayout();
  chart.OnSize(&dc, 0, 120, 90);
  chart.Draw(&dc);
  dc.SelectObject(old);
  return 0;
}
