// The demonstration scenes, written into the folder given on the command line.
// The wave scene: a chart with a coordinate system, its axes and title, a
// heading above the plot, a damped wave as a polyline and its extremes marked
// with point symbols; written as "scene.png", as a PDF page "scene.pdf" and as
// an enhanced metafile "scene.emf".
// The grid scene: a small equidistant grid written as a data file "grid.grd2",
// read back as a host would, shaded through a palette with land and labelled
// isolines over it and a colour legend beside the plot; written as "grid.png"
// and "grid.pdf", and as a box contour "grid-boxes.png" and "grid-boxes.pdf".
// The grid's isolines at the palette's class values, in the grid's map
// coordinates (UTM zone 32), exported as the shapefile set
// "grid-isolines.shp" (with ".shx", ".dbf" and ".prj") and as the text file
// "grid-isolines.xyz".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqHeadingOverlay.h"
#include "TqChart/frame/TqOverlay.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "platform/emf/MetaFileDC.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/xfio/xfio.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;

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

class CDemoWindow : public CWnd {
 public:
  CDemoWindow() {
    const RECT rect{0, 0, kWidth, kHeight};
    Create(nullptr, "tqdemo", WS_VISIBLE, rect, nullptr, 0);
  }
};

// Sizes the chart for the DC and draws it on a white page.
void Render(CTqChart& chart, CDC* dc, int width, int height) {
  dc->FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
  chart.ComputeLayout();
  chart.OnSize(dc, 0, width, height);
  chart.Draw(dc);
}

bool WritePng(CTqChart& chart, const std::string& path) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
  CBitmap* old = dc.SelectObject(&bitmap);
  Render(chart, &dc, kWidth, kHeight);
  const bool ok = TqSaveDCAsPng(dc.GetSafeHdc(), path.c_str()) != FALSE;
  dc.SelectObject(old);
  return ok;
}

bool WritePdf(CTqChart& chart, const std::string& path) {
  // A landscape A5 page at 150 dpi.
  HDC printer = TqCreatePdfPrinterDC(path.c_str(), 210.0, 148.0, 150);
  if (!printer) return false;
  CDC dc;
  dc.Attach(printer);
  dc.m_bPrinting = TRUE;
  const int width = dc.GetDeviceCaps(HORZRES);
  const int height = dc.GetDeviceCaps(VERTRES);
  bool ok = dc.StartDoc("tqdemo") > 0 && dc.StartPage() > 0;
  if (ok) {
    // Printed pages are sized through SizeAndDraw, which scales the layout to the
    // printer's fonts so that titles, labels and legends stay on the page; a
    // 5 mm margin keeps text that ends at the chart's edge off the paper's edge.
    dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    chart.ComputeLayout();
    const int margin = dc.GetDeviceCaps(LOGPIXELSX) * 5 * 10 / 254;
    const CRect page(margin, margin, width - margin, height - margin);
    chart.SizeAndDraw(&dc, page, page, 1);
    ok = dc.EndPage() > 0 && dc.EndDoc() > 0;
  }
  dc.DeleteDC();
  return ok;
}

bool WriteEmf(CTqChart& chart, CDC* reference, const std::string& path) {
  CMetaFileDC dc;
  if (!dc.CreateEnhanced(reference, path.c_str(), nullptr, "tqdemo\0scene\0\0")) return false;
  Render(chart, &dc, kWidth, kHeight);
  HENHMETAFILE metafile = dc.Close();
  if (!metafile) return false;
  DeleteEnhMetaFile(metafile);
  return true;
}

// The grid of the second scene: a surface with two hills and a hollow, and a
// strip of cells without a value.
constexpr int kGridJ = 60;
constexpr int kGridK = 40;
constexpr float kGridDelete = -1e-35f;

float GridValue(int j, int k) {
  if (j >= 44 && j <= 47 && k >= 4 && k <= 14) return kGridDelete;
  const auto bump = [](double dx, double dy, double width) { return std::exp(-(dx * dx + dy * dy) / width); };
  return static_cast<float>(12.0 * bump(j - 18, k - 24, 120.0) + 8.0 * bump(j - 42, k - 28, 80.0) -
                            6.0 * bump(j - 32, k - 8, 60.0) + 0.05 * j);
}

// Writes the grid as a one-item, one-step equidistant data file.
bool WriteGridFile(const std::string& path) {
  grdInitSystem();
  GrdHeader* header = nullptr;
  if (grdHeaderCreate(2, "tqdemo grid", "tqdemo", 1, 1, 1, &header) != 0 || !header) return false;
  grdSetDeleteValFloat(header, kGridDelete);
  // A projected grid in UTM zone 32: the lower-left cell centre lies at 9 E,
  // 55 N on the zone's central meridian, so the grid's axes are the projection's.
  grdSetGeoInfoUTMProj(header, "UTM-32", 9.0, 55.0, 0.0);
  grdSetEqTimeAxis(header, 1400, 0, 3600, 0);
  grdSetItemInfo(header, grdItemD(header, 1), 100000, "Surface level", 1000, XFIO_FLOAT);
  grdSetItemAxisEqD2(grdItemD(header, 1), 1000, kGridJ, kGridK, 0, 0, 100, 100);
  std::vector<float> values(static_cast<size_t>(kGridJ) * kGridK);
  for (int k = 0; k < kGridK; ++k)
    for (int j = 0; j < kGridJ; ++j) values[static_cast<size_t>(k) * kGridJ + j] = GridValue(j, k);
  xfioFile* file = nullptr;
  bool ok = grdFileCreate(path.c_str(), header, &file) == 0 && file;
  if (ok) ok = grdWriteItemTimeStep(header, file, 0.0, values.data()) == 0;
  if (file) grdFileClose(header, &file);
  grdHeaderDestroy(&header);
  return ok;
}

// An isoline overlay of an equidistant grid in the grid's map coordinates: a
// host supplies the contour segments of its own data in ComputeIsolines, and
// the base chains, draws and exports them.
class CDemoGridIsolines : public CTqIsolineOverlay {
 public:
  CDemoGridIsolines(CTqIMapOverlay* source, CTq2DOrthoGridData* grid) : m_grid(grid) {
    Init(source);
    LONG jCount = 0, kCount = 0;
    float dx = 0.0f, dy = 0.0f;
    grid->GetXYAxisInfo(&jCount, &kCount, nullptr, nullptr, nullptr, nullptr, &dx, &dy);
    double longitude = 0.0, latitude = 0.0, orientation = 0.0;
    grid->GetGeoInfoA(&m_projection, &longitude, &latitude, &orientation);
    const CTqCartography cartography(m_projection, longitude, latitude, orientation);
    // Cell centres in map coordinates, column by column and row by row.
    for (long j = 0; j < jCount; ++j) {
      double x = 0.0, y = 0.0;
      cartography.Xy2Proj(j * double(dx), 0.0, &x, &y);
      m_x.push_back(x);
    }
    for (long k = 0; k < kCount; ++k) {
      double x = 0.0, y = 0.0;
      cartography.Xy2Proj(0.0, k * double(dy), &x, &y);
      m_y.push_back(y);
    }
    if (!m_x.empty() && !m_y.empty()) {
      const CTqRectangle area = GetArea();
      SetHorizontalRange(area.x0, area.x1);
      SetVerticalRange(area.y0, area.y1);
      SetDataArea(&area, 1);
    }
  }

  // The area between the first and last cell centres.
  CTqRectangle GetArea() const {
    if (m_x.empty() || m_y.empty()) return CTqRectangle();
    return CTqRectangle(m_x.front(), m_y.front(), m_x.back(), m_y.back());
  }

 protected:
  // Each square between four neighbouring cell centres is contoured at every level.
  void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) override {
    CTqArray2D<float>* values = m_grid->GetData(nullptr, nullptr);
    if (!values || !values->data) return;
    float deleteValue = 0.0f;
    m_grid->GetDeleteValue(deleteValue);
    CRectElement cell;
    cell.deleteValue = deleteValue;
    CIntersections crossing;
    const int columns = std::min(int(m_x.size()), int(values->upperBound));
    const int rows = std::min(int(m_y.size()), int(values->upperBound2));
    for (int k = 0; k + 1 < rows; ++k) {
      for (int j = 0; j + 1 < columns; ++j) {
        cell.x0 = m_x[j];
        cell.x1 = m_x[j + 1];
        cell.y0 = m_y[k];
        cell.y1 = m_y[k + 1];
        cell.z00 = (*values)(j, k);
        cell.z10 = (*values)(j + 1, k);
        cell.z01 = (*values)(j, k + 1);
        cell.z11 = (*values)(j + 1, k + 1);
        for (int i = 0; i < count; ++i) {
          const int crossed = _FindIntersections(&cell, levels[i], &crossing);
          if (!crossed) continue;
          AddLine(i, crossing.x[0], crossing.y[0], crossing.x[1], crossing.y[1], view);
          if (crossed == 15) AddLine(i, crossing.x[2], crossing.y[2], crossing.x[3], crossing.y[3], view);
        }
      }
    }
  }
  CString GetMapProjection() override { return m_projection; }

 private:
  CTq2DOrthoGridData* m_grid;  // not owned
  CString m_projection;
  std::vector<double> m_x;
  std::vector<double> m_y;
};

// Contours the grid at the palette's class values and writes the lines as a
// shapefile set and as XYZ text.
bool WriteGridIsolines(CTq2DOrthoGridOverlay* overlay, CTq2DOrthoGridData* grid,
                       const std::filesystem::path& shapeFile, const std::filesystem::path& xyzFile) {
  const CTqPalette* palette = overlay->GetCurrentPalette();
  if (!palette || palette->GetColorCount() < 1) return false;
  CDemoGridIsolines isolines(overlay, grid);
  const float* values = palette->GetValues();
  const std::vector<float> levels(values, values + palette->GetColorCount());
  isolines.CreateIsolines(isolines.GetArea(), levels);
  isolines.ConnectIsolines();
  int lines = 0;
  for (int level = 0; level < isolines.GetIsoLevelCount(); ++level) lines += isolines.GetPolylineCount(level);
  isolines.WriteShapeFile(CString(shapeFile.c_str()));
  isolines.WriteXYZFile(CString(xyzFile.c_str()));
  std::printf("%d isolines at %d levels\n", lines, isolines.GetIsoLevelCount());
  std::error_code error;
  return lines > 0 && std::filesystem::file_size(shapeFile, error) > 100 && !error &&
         std::filesystem::file_size(xyzFile, error) > 0 && !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "tqdemo: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }

  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, 0.0, 0.0, 100.0, 100.0, CString("Distance"), CString("Level"), 0,
               0);
  if (!chart.IsCreated()) {
    std::fprintf(stderr, "tqdemo: the chart library did not start\n");
    return 1;
  }
  chart.SetTitle(CString("Demonstration scene"));
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  chart.AddOverlay(new CDemoWaveOverlay());
  chart.AddOverlay(new CDemoHeading(
      "A damped wave drawn as one polyline through the chart's primitives; its peaks and troughs are marked "
      "with triangle symbols"));

  int failures = 0;
  const auto report = [&](bool ok, const std::filesystem::path& path) {
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    if (!ok) ++failures;
  };
  const std::filesystem::path png = folder / "scene.png";
  report(WritePng(chart, png.string()), png);
  const std::filesystem::path pdf = folder / "scene.pdf";
  report(WritePdf(chart, pdf.string()), pdf);
  CClientDC screen(&window);
  const std::filesystem::path emf = folder / "scene.emf";
  report(WriteEmf(chart, &screen, emf.string()), emf);

  // The grid scene: the chart's world coordinates are the grid's cell coordinates.
  const std::filesystem::path gridFile = folder / "grid.grd2";
  report(WriteGridFile(gridFile.string()), gridFile);
  CTq2DOrthoGridData grid;
  if (!grid.ReadDynamicItem(gridFile.c_str(), 1, 0)) {
    std::fprintf(stderr, "tqdemo: cannot read %s\n", gridFile.c_str());
    return 1;
  }
  CDemoWindow gridWindow;
  CTqChart gridChart;
  gridChart.Create(&gridWindow, CTqChart::E_XY_PLOT, -0.5, -0.5, kGridJ - 0.5, kGridK - 0.5,
                   CString("Cell j"), CString("Cell k"), 0, 0);
  if (!gridChart.IsCreated()) {
    std::fprintf(stderr, "tqdemo: the chart library did not start\n");
    return 1;
  }
  gridChart.SetTitle(CString("Surface level on an equidistant grid"));
  gridChart.SetDrawTitle(1);
  gridChart.SetFrame(1);
  auto* gridOverlay = new CTq2DOrthoGridOverlay();
  gridChart.AddOverlay(gridOverlay);
  gridOverlay->SetGridData(&grid);
  gridOverlay->CreatePalette(CTqZOverlay::Rainbow, 12, 0, -1e-35, -1e-35);
  gridOverlay->GetCurrentPalette()->SetTitle("Surface level (m)");
  // The top of the higher hill stands above the land level and shows as land.
  CTqPalette* palette = gridOverlay->GetCurrentPalette();
  palette->SetLandValue(10.0f);
  palette->SetLandAbove(1);
  gridOverlay->SetShadingType(CTqIMapOverlay::ShadedContourWithLand);
  gridOverlay->EnableIsoline(1);
  gridOverlay->SetIsolineType(CTqIMapOverlay::IsolineSmooth);
  gridOverlay->EnableIsolineLabelDraw(1);
  auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend->SetPalette(gridOverlay->GetCurrentPalette());
  gridChart.AddOverlay(legend);
  legend->SetDataValid(1);

  const std::filesystem::path gridPng = folder / "grid.png";
  report(WritePng(gridChart, gridPng.string()), gridPng);
  const std::filesystem::path gridPdf = folder / "grid.pdf";
  report(WritePdf(gridChart, gridPdf.string()), gridPdf);
  const std::filesystem::path isolineShp = folder / "grid-isolines.shp";
  const std::filesystem::path isolineXyz = folder / "grid-isolines.xyz";
  report(WriteGridIsolines(gridOverlay, &grid, isolineShp, isolineXyz), isolineShp);
  // The same grid as a box contour: one palette colour per cell, no isolines.
  gridOverlay->SetShadingType(CTqIMapOverlay::BoxContour);
  gridOverlay->EnableIsoline(0);
  const std::filesystem::path boxesPng = folder / "grid-boxes.png";
  report(WritePng(gridChart, boxesPng.string()), boxesPng);
  const std::filesystem::path boxesPdf = folder / "grid-boxes.pdf";
  report(WritePdf(gridChart, boxesPdf.string()), boxesPdf);
  // The chart deletes its overlays; the grid overlay lets go of the data first.
  gridOverlay->SetGridData(nullptr);
  return failures ? 1 : 0;
}
