// An outside program that uses the installed libraries: it draws a chart with
// its axes into an image and saves it as PNG.
#include <cstdio>

#include "TqChart/frame/TqChart.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <png file>\n", argv[0]);
    return 2;
  }
  CWnd window;
  const RECT rect{0, 0, 400, 300};
  window.Create(nullptr, "consumer", WS_VISIBLE, rect, nullptr, 0);
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, 0.0, 0.0, 10.0, 5.0, CString("x"), CString("y"), 0, 0);
  if (!chart.IsCreated()) return 1;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, 400, 300);
  CBitmap* old = dc.SelectObject(&bitmap);
  dc.FillSolidRect(0, 0, 400, 300, RGB(255, 255, 255));
  chart.ComputeLayout();
  chart.OnSize(&dc, 0, 400, 300);
  chart.Draw(&dc);
  const bool ok = TqSaveDCAsPng(dc.GetSafeHdc(), argv[1]) != FALSE;
  dc.SelectObject(old);
  return ok ? 0 : 1;
}
