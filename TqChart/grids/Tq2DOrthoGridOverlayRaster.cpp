// Raster drawing of CTq2DOrthoGridOverlay: shaded contours, rasterised box
// contours and the rasterised selection. Each paints the visible part of the
// grid pixel by pixel into a 24-bit bottom-up image (rows in parallel) at the
// device resolution divided by the printer scaling, then draws the image in
// one call, stretched when the scaling is above 1.
#include <algorithm>
#include <cmath>
#include <vector>

#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/grids/TqCellInterpolation.h"

// The view clamped to the grid [-0.5, J - 0.5] x [-0.5, K - 0.5], its pixel
// corners, the visible cell range and the world sample of every image column
// (xs) and row (ys, top row first).
struct CTq2DOrthoGridOverlay::SRasterFrame {
  double x0, y0, x1, y1;
  int px0, py0, px1, py1;
  SCellRange cells;
  int scaling;
  int width, height;
  std::vector<double> xs, ys;
};

namespace {

// Sample c of n evenly spread from a to b; a single sample lies at a.
double Sample(double a, double b, int c, int n) { return n > 1 ? a + (b - a) * c / (n - 1) : a; }

// Cell corners around a sample: indices clamped into the visible range, the
// fractions taken from the unclamped cell.
struct CellCorners {
  int jLo, jHi, kLo, kHi;
  double s, t;
};

inline CellCorners Corners(double x, double y, int jStart, int jEnd, int kStart, int kEnd) {
  const int j0 = static_cast<int>(std::floor(x));
  const int k0 = static_cast<int>(std::floor(y));
  return {std::max(j0, jStart),
          std::min(j0 + 1, jEnd),
          std::max(k0, kStart),
          std::min(k0 + 1, kEnd),
          x - j0,
          y - k0};
}

// The corner nearest to the sample: c0, c1, c3 or c2 of the cell.
template <class T>
inline T Nearest(const CTqArray2D<T>& a, const CellCorners& c) {
  const int j = c.s < 0.5 ? c.jLo : c.jHi;
  const int k = c.t < 0.5 ? c.kLo : c.kHi;
  return a(j, k);
}

inline unsigned char* PixelAt(BYTE* bits, int scan, int height, int row, int column) {
  return bits + static_cast<size_t>(height - 1 - row) * scan + 3 * static_cast<size_t>(column);
}

}  // namespace

CTq2DOrthoGridOverlay::SCellRange CTq2DOrthoGridOverlay::_VisibleCells(int jUpper, int kUpper) {
  CTqRectangle view;
  GetView(&view);
  return {std::max(0, static_cast<int>(std::floor(view.x0))),
          std::min(static_cast<int>(std::ceil(view.x1)), jUpper - 1),
          std::max(0, static_cast<int>(std::floor(view.y0))),
          std::min(static_cast<int>(std::ceil(view.y1)), kUpper - 1)};
}

int CTq2DOrthoGridOverlay::_CellColorIndex(float value, float deleteValue) const {
  return _GridCellColorIndex(value, deleteValue);
}

void CTq2DOrthoGridOverlay::_ColorTables(std::vector<unsigned char>& blue, std::vector<unsigned char>& green,
                                         std::vector<unsigned char>& red) const {
  _GridColorTables(blue, green, red);
}

bool CTq2DOrthoGridOverlay::_PrepareRaster(CDC* dc, int jUpper, int kUpper, SRasterFrame& f) {
  CTqRectangle view;
  GetView(&view);
  f.x0 = std::max(-0.5, view.x0);
  f.y0 = std::max(-0.5, view.y0);
  f.x1 = std::min(jUpper - 0.5, view.x1);
  f.y1 = std::min(kUpper - 0.5, view.y1);
  GetPixels(f.x0, f.y0, &f.px0, &f.py0);
  GetPixels(f.x1, f.y1, &f.px1, &f.py1);
  f.cells = _VisibleCells(jUpper, kUpper);
  CalculatePrinterScaling(dc);
  f.scaling = std::max(1, GetPrinterScaling());
  f.width = (f.px1 - f.px0) / f.scaling;
  f.height = (f.py0 - f.py1) / f.scaling;
  if (f.width <= 0 || f.height <= 0) return false;
  f.xs.resize(f.width);
  f.ys.resize(f.height);
  for (int c = 0; c < f.width; ++c) f.xs[c] = Sample(f.x0, f.x1, c, f.width);
  for (int r = 0; r < f.height; ++r) f.ys[r] = Sample(f.y1, f.y0, r, f.height);
  return true;
}

namespace {

// Draws the image in its own size or stretched over the frame's pixel size, then frees it.
template <class Frame>
void Output(CDC* dc, CTqImage& image, const Frame& f) {
  if (f.scaling == 1)
    image.Draw(dc, f.px0, f.py1, 0, 0);
  else
    image.Draw(dc, f.px0, f.py1, f.px1 - f.px0, f.py0 - f.py1);
  image.DeleteContents();
}

}  // namespace

void CTq2DOrthoGridOverlay::DrawShadedContour(CDC* dc, int withLand) {
  if (!m_pGridData) return;
  const CTqArray2D<float>* values = m_pGridData->GetData(nullptr, nullptr);
  if (!values || !values->data) return;
  float D = 0.0f;
  m_pGridData->GetDeleteValue(D);
  SRasterFrame f;
  if (!_PrepareRaster(dc, values->upperBound, values->upperBound2, f)) return;
  std::vector<unsigned char> blue, green, red;
  _ColorTables(blue, green, red);

  CTqImage image;
  if (!image.CreateNewBitmap(f.width, f.height, 24, 1)) return;
  image.SetDrawColorType(GetShadingColorType());
  image.SetTransparency(GetTransparencyIntensity());
  BYTE* bits = image.GetBits();
  const int scan = image.GetScanLineWidth();
  const int land = m_nColors, deleted = m_nColors + 1;
  const int smooth = IsSmoothEdge() ? 16 : 0;
  const EColoringType coloring = GetColoringType();
  const CTqPalette* palette = m_pPalette;
  const SCellRange cells = f.cells;

#pragma omp parallel for schedule(static)
  for (int r = 0; r < f.height; ++r) {
    const double y = f.ys[r];
    for (int c = 0; c < f.width; ++c) {
      const double x = f.xs[c];
      unsigned char* p = PixelAt(bits, scan, f.height, r, c);
      int index = deleted;
      if (x >= f.x0 && x <= f.x1 && y >= f.y0 && y <= f.y1) {
        const CellCorners cc = Corners(x, y, cells.jStart, cells.jEnd, cells.kStart, cells.kEnd);
        const float corners[4] = {(*values)(cc.jLo, cc.kLo), (*values)(cc.jHi, cc.kLo),
                                  (*values)(cc.jHi, cc.kHi), (*values)(cc.jLo, cc.kHi)};
        bool isLand = false;
        if (withLand) {
          float indicators[4];
          for (int i = 0; i < 4; ++i)
            indicators[i] = (palette && palette->IsLandValue(corners[i])) ? 10.0f : -8.0f;
          isLand = InterpolateBilinear(indicators, cc.s, cc.t) > 0;
        }
        if (isLand) {
          index = land;
        } else {
          const int code = smooth | (corners[0] == D ? 1 : 0) | (corners[1] == D ? 2 : 0) |
                           (corners[3] == D ? 4 : 0) | (corners[2] == D ? 8 : 0);
          const double value = InterpolateCellValue(code, corners, D, cc.s, cc.t);
          if (value != static_cast<double>(D) &&
              !_ColorForValue(p, static_cast<float>(value), coloring, blue, green, red, deleted, index))
            continue;
        }
      }
      p[0] = blue[index];
      p[1] = green[index];
      p[2] = red[index];
    }
  }
  Output(dc, image, f);
}

bool CTq2DOrthoGridOverlay::_ColorForValue(unsigned char* p, float value, EColoringType coloring,
                                           const std::vector<unsigned char>& blue,
                                           const std::vector<unsigned char>& green,
                                           const std::vector<unsigned char>& red, int deleted, int& index) {
  return _GridColorForValue(p, value, coloring, blue, green, red, deleted, index);
}

void CTq2DOrthoGridOverlay::_DrawBoxContourRasterized(CDC* dc, CTqImage::EDrawColorType colorType,
                                                      float transparency) {
  if (!m_pGridData) return;
  const CTqArray2D<float>* values = m_pGridData->GetData(nullptr, nullptr);
  if (!values || !values->data) return;
  float D = 0.0f;
  m_pGridData->GetDeleteValue(D);
  SRasterFrame f;
  if (!_PrepareRaster(dc, values->upperBound, values->upperBound2, f)) return;
  std::vector<unsigned char> blue, green, red;
  _ColorTables(blue, green, red);

  CTqImage image;
  if (!image.CreateNewBitmap(f.width, f.height, 24, 1)) return;
  const int deleted = m_nColors + 1;
  image.SetDrawColorType(colorType);
  image.SetTransparentColor(static_cast<COLORREF>(GetColor(deleted)));
  image.SetTransparency(transparency);
  BYTE* bits = image.GetBits();
  const int scan = image.GetScanLineWidth();
  const EColoringType coloring = GetColoringType();
  const SCellRange cells = f.cells;

#pragma omp parallel for schedule(static)
  for (int r = 0; r < f.height; ++r) {
    const double y = f.ys[r];
    for (int c = 0; c < f.width; ++c) {
      const double x = f.xs[c];
      unsigned char* p = PixelAt(bits, scan, f.height, r, c);
      int index = deleted;
      if (x >= f.x0 && x <= f.x1 && y >= f.y0 && y <= f.y1) {
        const CellCorners cc = Corners(x, y, cells.jStart, cells.jEnd, cells.kStart, cells.kEnd);
        const float value = Nearest(*values, cc);
        if (value != D && !_ColorForValue(p, value, coloring, blue, green, red, deleted, index)) continue;
      }
      p[0] = blue[index];
      p[1] = green[index];
      p[2] = red[index];
    }
  }
  Output(dc, image, f);
}

void CTq2DOrthoGridOverlay::_DrawSelectionRasterized(CDC* dc, const CTqArray2D<bool>* marks) {
  if (!marks || !marks->data) return;
  SRasterFrame f;
  if (!_PrepareRaster(dc, marks->upperBound, marks->upperBound2, f)) return;
  CTqImage image;
  if (!image.CreateNewBitmap(f.width, f.height, 24, 1)) return;
  image.SetDrawColorType(CTqImage::blendColors);
  image.SetTransparentColor(RGB(255, 255, 255));
  image.SetTransparency(0.5f);
  BYTE* bits = image.GetBits();
  const int scan = image.GetScanLineWidth();
  const SCellRange cells = f.cells;

#pragma omp parallel for schedule(static)
  for (int r = 0; r < f.height; ++r) {
    const double y = f.ys[r];
    for (int c = 0; c < f.width; ++c) {
      const double x = f.xs[c];
      bool marked = false;
      if (x >= f.x0 && x <= f.x1 && y >= f.y0 && y <= f.y1)
        marked = Nearest(*marks, Corners(x, y, cells.jStart, cells.jEnd, cells.kStart, cells.kEnd));
      const unsigned char v = marked ? 0 : 255;
      unsigned char* p = PixelAt(bits, scan, f.height, r, c);
      p[0] = p[1] = p[2] = v;
    }
  }
  Output(dc, image, f);
}
