// The chart of a managed host: a native chart in a hidden window, drawn into a
// 32-bit image whose pixels go back to the host.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqOverlay.h"
#include "TqMapC.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Wnd.h"

namespace {

// The chart and the hidden window it is created on. The window goes first on
// destruction (members are destroyed in reverse order).
struct SChartContainer {
  CTqChart chart;
  CWnd window;
};

// The extent every managed chart starts with: a map plot of 0 .. 1000 both ways.
constexpr double kExtent = 1000.0;

}  // namespace

TQM_API int tqmChartNew(int width, int height, void** container, void** chart) {
  if (!container || !chart) return tqm::Fail(TQM_E_NULL, "null output");
  *container = *chart = nullptr;
  return tqm::Guard([&]() -> int {
    auto c = std::make_unique<SChartContainer>();
    const RECT rect{0, 0, width, height};
    c->window.Create("STATIC", "Chart", WS_CHILD, rect, nullptr, 1234);
    c->chart.Create(&c->window, CTqChart::E_XY_FIXED_ASPECT_PLOT, 0.0, 0.0, kExtent, kExtent, "m", "m", 0, 0);
    if (!c->chart.IsCreated()) return tqm::Fail(TQM_E_FAILED, "the chart library did not create the chart");
    // A bare map area filling the whole picture; hosts add the rest as overlays.
    if (CTqCoordinateSystem* system = c->chart.GetActiveCoordinateSystem()) {
      system->SetDrawAxis(0, 0);
      system->EnableBorder(0);
    }
    c->chart.SetDrawGrid(0);
    c->chart.SetDrawTitle(0);
    *chart = &c->chart;
    *container = c.release();
    return TQM_OK;
  });
}

TQM_API int tqmChartDelete(void* container) {
  return tqm::Guard([&]() -> int {
    auto* c = static_cast<SChartContainer*>(container);
    // The overlays belong to their managed owners: they leave the chart undeleted.
    if (c) c->chart.RemoveAllOverlays(false);
    delete c;
    return TQM_OK;
  });
}

TQM_GET(tqmChartGetDrawTitle, CTqChart, int, o.GetDrawTitle())
TQM_SET(tqmChartSetDrawTitle, CTqChart, int, o.SetDrawTitle(v))
TQM_GET(tqmChartGetDrawGrid, CTqChart, int, o.GetDrawGrid())
TQM_SET(tqmChartSetDrawGrid, CTqChart, int, o.SetDrawGrid(v))
TQM_GET(tqmChartGetViewClipToDataArea, CTqChart, int, o.GetViewClipToDataArea())
TQM_SET(tqmChartEnableViewClipToDataArea, CTqChart, int, o.EnableViewClipToDataArea(v))
TQM_GET(tqmChartGetMagnification, CTqChart, float, o.GetMagnification())
TQM_SET(tqmChartSetMagnification, CTqChart, float, o.SetMagnification(v))
TQM_SET(tqmChartAddOverlay, CTqChart, void*, o.AddOverlay(static_cast<CTqOverlay*>(v)))
TQM_SET(tqmChartRemoveOverlay, CTqChart, void*, o.RemoveOverlay(static_cast<CTqOverlay*>(v)))
TQM_SET(tqmChartRemoveAllOverlays, CTqChart, int, o.RemoveAllOverlays(v != 0))
TQM_SET(tqmChartSetDataArea, CTqChart, void*, o.SetDataArea(static_cast<const CTqRectangle*>(v), 0))
TQM_SET(tqmChartSetView, CTqChart, void*, o.SetView(static_cast<const CTqRectangle*>(v), 1))
TQM_GET(tqmChartGetActiveCoordinateSystem, CTqChart, void*, static_cast<void*>(o.GetActiveCoordinateSystem()))

// Whether the chart can be drawn into a width x height picture: one of a
// bitmap's bounds (GdiObjects.h), 65,536 px a side and 2^28 px in all. Past
// them TQM_E_ARGUMENT, with the bound in the message; the managed side asks
// before it makes the picture's arrays.
TQM_API int tqmChartCheckPictureSize(int width, int height) {
  if (width <= 0 || height <= 0) return tqm::Fail(TQM_E_ARGUMENT, "the picture has no pixels");
  if (!TqBitmapSizeFits(width, height))
    return tqm::Fail(TQM_E_ARGUMENT, "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                         " px is past the bounds of a chart's picture: 65,536 px a side and "
                                         "268,435,456 (2^28) px in all");
  return TQM_OK;
}

// Draws the chart into a width x height picture of 32-bit pixels (B, G, R, A
// bytes, top row first). With pixelsIn the picture starts as those pixels;
// with fill it is first painted in background (a COLORREF). The result goes to
// pixelsOut, opaque.
TQM_API int tqmChartDraw(void* h, int width, int height, int fill, uint32_t background,
                         const uint32_t* pixelsIn, uint32_t* pixelsOut) {
  if (!pixelsOut) return tqm::Fail(TQM_E_NULL, "null output");
  if (const int rc = tqmChartCheckPictureSize(width, height)) return rc;
  return tqm::Call<CTqChart>(h, [&](CTqChart& chart) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first, as the host's bitmap
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    CDC dc;
    dc.Attach(CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) throw std::bad_alloc();
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
    HGDIOBJ old = dc.SelectObject(bitmap);
    if (pixelsIn) std::memcpy(bits, pixelsIn, bytes);
    dc.SetGraphicsMode(GM_ADVANCED);
    if (fill) dc.FillSolidRect(0, 0, width, height, background);
    chart.ComputeLayout();
    chart.OnSize(&dc, 0, width, height);
    chart.Draw(&dc);
    std::memcpy(pixelsOut, bits, bytes);
    for (size_t i = 0, n = bytes / 4u; i < n; ++i) pixelsOut[i] |= 0xFF000000u;
    dc.SelectObject(old);
    DeleteObject(bitmap);
  });
}
