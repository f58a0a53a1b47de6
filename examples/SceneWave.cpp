// The wave scene: a chart with a coordinate system, its axes and title, a
// heading above the plot, a damped wave as a polyline and its extremes marked
// with point symbols; written as "scene.png", as a PDF page "scene.pdf" and as
// an enhanced metafile "scene.emf".
#include <algorithm>
#include <cmath>
#include <vector>

#include "DemoScene.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqHeadingOverlay.h"
#include "TqChart/frame/TqOverlay.h"

namespace {

using namespace tqdemo;

// The data layer of the scene: a damped wave and symbols on its extremes.
class CDemoWaveOverlay : public CTqOverlay {
 public:
  CDemoWaveOverlay() : CTqOverlay("Damped wave") {
    for (int i = 0; i <= 400; ++i) {
      const double x = i * 0.25;
      m_x.push_back(x);
      m_y.push_back(50.0 + 40.0 * std::exp(-x / 60.0) * std::sin(x / 5.0));
    }
    SetDataValid(1);
  }

  void Draw(CDC* dc) override {
    CPen pen(PS_SOLID, 2, RGB(20, 90, 180));
    CPen* oldPen = dc->SelectObject(&pen);
    DrawPolyLine(dc, m_x.data(), m_y.data(), static_cast<int>(m_x.size()), -1e-35);
    dc->SelectObject(oldPen);

    CPen outline(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush fill(RGB(230, 80, 40));
    oldPen = dc->SelectObject(&outline);
    CBrush* oldBrush = dc->SelectObject(&fill);
    for (size_t i = 1; i + 1 < m_y.size(); ++i) {
      const bool peak = m_y[i] > m_y[i - 1] && m_y[i] >= m_y[i + 1];
      const bool trough = m_y[i] < m_y[i - 1] && m_y[i] <= m_y[i + 1];
      if (peak || trough) DrawPoint(dc, m_x[i], m_y[i], 2.0f, peak ? E_UP_TRIANGLE : E_DOWN_TRIANGLE, 1);
    }
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
  }

 private:
  std::vector<double> m_x;
  std::vector<double> m_y;
};

// The heading: a text in a band above the plot, broken into lines that fit.
class CDemoHeading : public CTqHeadingOverlay {
 public:
  explicit CDemoHeading(const CString& text) : CTqHeadingOverlay("Heading", E_RECT_ABOVE), m_text(text) {
    SetDataValid(1);
  }

  int GetOverlayWidth(CDC* dc) override {
    int width = 0;
    for (const CString& line : _Lines(dc))
      width = std::max(width, static_cast<int>(dc->GetTextExtent(line).cx));
    return width;
  }
  int GetOverlayHeight(CDC* dc) override {
    return static_cast<int>(_Lines(dc).size()) * static_cast<int>(dc->GetTextExtent(CString("H")).cy);
  }
  // Asks for the band in tenths of a millimetre, measured on the window.
  void Resize() override {
    CDC* dc = GetDC();
    if (!dc) return;
    CSize size(GetOverlayWidth(dc), GetOverlayHeight(dc) + 8);
    DPtoLOMETRIC(dc, size);
    SetAttachedRectangle(size);
    ReleaseDC(dc);
  }
  void Draw(CDC* dc) override {
    dc->SetTextColor(RGB(60, 60, 60));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    const int lineHeight = static_cast<int>(dc->GetTextExtent(CString("H")).cy);
    int y = 4;
    for (const CString& line : _Lines(dc)) {
      DrawTextA(dc, 0, y, line);
      y += lineHeight;
    }
  }

 private:
  std::vector<CString> _Lines(CDC* dc) {
    CStringList lines;
    BuildTitle(dc, 300, m_text, lines);
    std::vector<CString> result;
    for (POSITION p = lines.GetHeadPosition(); p;) result.push_back(lines.GetNext(p));
    return result;
  }

  CString m_text;
};

void WaveScene(CSceneOutput& output) {
  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, 0.0, 0.0, 100.0, 100.0, CString("m"), CString("cm"), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  SetAxisTitles(chart, "Distance", "Level");
  chart.SetTitle(CString("Demonstration scene"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  chart.AddOverlay(new CDemoWaveOverlay());
  chart.AddOverlay(
      new CDemoHeading("A damped wave drawn as one polyline through the chart's primitives; its peaks and "
                       "troughs are marked "
                       "with triangle symbols"));

  const auto png = output.Path("scene.png");
  output.Report(WritePng(chart, png), png);
  const auto pdf = output.Path("scene.pdf");
  output.Report(WritePdf(chart, pdf), pdf);
  CClientDC screen(&window);
  const auto emf = output.Path("scene.emf");
  output.Report(WriteEmf(chart, &screen, emf), emf);
}

}  // namespace

TQ_DEMO_SCENE("wave", 10, WaveScene);
