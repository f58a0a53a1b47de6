// Fixtures of the time-series tests: data files written through xfio, and a
// chart drawn into a white image whose pixels the tests probe.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"
#include "suite/xfio/xfio.h"

// A folder of its own under TQ_TEST_TMP, removed with the object.
class TqTSFolder {
 public:
  explicit TqTSFolder(const std::string& name) {
    const char* tmp = std::getenv("TQ_TEST_TMP");
    m_path = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / (name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TqTSFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

// One item of a series file.
struct TqTSItemSpec {
  std::string name;
  int itemType = 100000;
  int unit = 1000;
  int valueType = XFIO_FLOAT;
  int valueKind = 0;  // DataValueType
  int elements = 1;   // values per step (a line of n points when more than 1)
};

// A series file: its time axis and, per step, the values of every item in
// item order (elements values each).
struct TqTSFileSpec {
  int fileType = 1;
  int axisType = XFIO_TIME_EQ_CALENDAR;
  int timeUnit = 1400;
  std::string date = "2020-01-01";
  std::string time = "00:00:00";
  double start = 0.0;
  double step = 3600.0;           // equidistant axes
  std::vector<double> stepTimes;  // non-equidistant axes
  float deleteFloat = -1e-35f;
  double deleteDouble = -1e-255;
  std::vector<TqTSItemSpec> items;
  std::vector<std::vector<std::vector<double>>> values;  // [step][item][element]
};

inline bool TqWriteSeriesFile(const std::string& path, const TqTSFileSpec& spec) {
  grdInitSystem();
  GrdHeader* h = nullptr;
  if (grdHeaderCreate(spec.fileType, "test series", "tests", 1, static_cast<int>(spec.items.size()), 1, &h) !=
      0)
    return false;
  grdSetDeleteValFloat(h, spec.deleteFloat);
  grdSetDeleteValDouble(h, spec.deleteDouble);
  switch (spec.axisType) {
    case XFIO_TIME_EQ:
      grdSetEqTimeAxis(h, spec.timeUnit, spec.start, spec.step, 0);
      break;
    case XFIO_TIME_NEQ:
      grdSetNeqTimeAxis(h, spec.timeUnit, spec.start, 0);
      break;
    case XFIO_TIME_EQ_CALENDAR:
      grdSetEqCalendarAxis(h, spec.date.c_str(), spec.time.c_str(), spec.timeUnit, spec.start, spec.step, 0);
      break;
    default:
      grdSetNeqCalendarAxis(h, spec.date.c_str(), spec.time.c_str(), spec.timeUnit, spec.start, 0);
      break;
  }
  for (size_t i = 0; i < spec.items.size(); ++i) {
    const TqTSItemSpec& it = spec.items[i];
    GrdItem* item = grdItemD(h, static_cast<int>(i) + 1);
    grdSetItemInfo(h, item, it.itemType, it.name.c_str(), it.unit, it.valueType);
    grdSetItemValueType(item, it.valueKind);
    if (it.elements > 1)
      grdSetItemAxisEqD1(item, 1000, it.elements, 0.0f, 1.0f);
    else
      grdSetItemAxisEqD0(item, 1000);
  }
  xfioFile* f = nullptr;
  bool ok = grdFileCreate(path.c_str(), h, &f) == 0;
  for (size_t s = 0; ok && s < spec.values.size(); ++s) {
    const double t = s < spec.stepTimes.size() ? spec.stepTimes[s] : 0.0;
    for (size_t i = 0; ok && i < spec.items.size(); ++i) {
      const std::vector<double>& v = spec.values[s][i];
      if (spec.items[i].valueType == XFIO_FLOAT) {
        std::vector<float> f32(v.begin(), v.end());
        ok = grdWriteItemTimeStep(h, f, t, f32.data()) == 0;
      } else {
        ok = grdWriteItemTimeStep(h, f, t, v.data()) == 0;
      }
    }
  }
  if (f) ok = grdFileClose(h, &f) == 0 && ok;
  grdHeaderDestroy(&h);
  return ok;
}

// A one-item file of scalar values; delete marks a missing value.
inline TqTSFileSpec TqScalarSeries(const std::vector<double>& values, TqTSItemSpec item = TqTSItemSpec()) {
  TqTSFileSpec spec;
  spec.items.push_back(item);
  for (double v : values) spec.values.push_back({{v}});
  return spec;
}

// A white image of w x h pixels and a headless window of that size.
class TqTSCanvas {
 public:
  TqTSCanvas(int w = 400, int h = 300) : m_w(w), m_h(h) {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    const RECT rect{0, 0, w, h};
    m_window.Create(nullptr, "ts host", WS_VISIBLE, rect, nullptr, 0);
    m_dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(&m_dc, w, h);
    m_old = m_dc.SelectObject(&m_bitmap);
    Clear();
  }
  ~TqTSCanvas() { m_dc.SelectObject(m_old); }
  CWnd* Window() { return &m_window; }
  CDC* Dc() { return &m_dc; }
  void Clear() { m_dc.FillSolidRect(0, 0, m_w, m_h, RGB(255, 255, 255)); }
  // Lays the chart out for the image and draws it.
  void Render(CTqChart& chart) {
    Clear();
    chart.ComputeLayout();
    chart.OnSize(&m_dc, 0, m_w, m_h);
    chart.Draw(&m_dc);
  }
  COLORREF Pixel(int x, int y) const { return m_dc.GetPixel(x, y); }
  // Whether a pixel of the colour lies within r pixels of (x, y).
  bool Near(int x, int y, COLORREF colour, int r = 1) const {
    for (int dx = -r; dx <= r; ++dx)
      for (int dy = -r; dy <= r; ++dy)
        if (m_dc.GetPixel(x + dx, y + dy) == colour) return true;
    return false;
  }
  int Count(COLORREF colour) const {
    int n = 0;
    for (int x = 0; x < m_w; ++x)
      for (int y = 0; y < m_h; ++y) n += m_dc.GetPixel(x, y) == colour ? 1 : 0;
    return n;
  }
  int Width() const { return m_w; }
  int Height() const { return m_h; }

 private:
  int m_w, m_h;
  CWnd m_window;
  CDC m_dc;
  CBitmap m_bitmap;
  CBitmap* m_old = nullptr;
};

// The pixel of a world point through the chart's coordinate system `system`.
inline POINT TqTSPixel(CTqChart& chart, double x, double y, int system = 0) {
  int px = 0, py = 0;
  if (CTqCoordinateSystem* cs = chart.GetCoordinateSystemByNum(system)) cs->GetPixels(x, y, &px, &py);
  return POINT{px, py};
}
