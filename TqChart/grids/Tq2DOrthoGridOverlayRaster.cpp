// Raster drawing of CTq2DOrthoGridOverlay: shaded contours, rasterised box
// contours and the rasterised selection. Each paints the visible part of the
// grid pixel by pixel into a 24-bit bottom-up image (rows in parallel) at the
// device resolution divided by the printer scaling, then draws the image in
// one call, stretched when the scaling is above 1. Where that drawing would
// only copy the pixels into the device's own bytes, the shadings and boxes
// hand each row over as it is painted instead, without an image.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

#include "TqChart/foundation/TqParallel.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/grids/TqCellInterpolation.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqImageRowDraw.h"
#include "TqChart/mapbase/TqRasterBands.h"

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

// One image column (or row) of the raster frame, worked out once instead of
// per pixel: whether its sample lies within the clamped view, the two cell
// indices around it (clamped into the visible range), the fraction from the
// unclamped lower one, and the index nearest to the sample.
struct SAxisSample {
  int lo, hi, nearest;
  double fraction, rest;  // rest = 1 - fraction
  bool inside;
};

std::vector<SAxisSample> AxisSamples(const std::vector<double>& samples, double low, double high, int first,
                                     int last) {
  std::vector<SAxisSample> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const double v = samples[i];
    SAxisSample& a = out[i];
    a.inside = v >= low && v <= high;
    if (!a.inside) continue;
    const int i0 = static_cast<int>(std::floor(v));
    a.lo = std::max(i0, first);
    a.hi = std::min(i0 + 1, last);
    a.fraction = v - i0;
    a.rest = 1 - a.fraction;
    a.nearest = a.fraction < 0.5 ? a.lo : a.hi;
  }
  return out;
}

// The offset in the array's data of element (0, k), so that adding j gives (j, k).
inline ptrdiff_t RowOffset(const CTqArray2D<float>& a, int k) {
  return ptrdiff_t(k - a.lowerBound2) * a.size - a.lowerBound;
}

}  // namespace

// GetColorIndex of the value-coloured overlay without a call per pixel, for
// an overlay of exactly this class (nothing overrides it). Both of its class
// rules that apply here grow with the value: an unlocked linear palette
// divides the value range evenly, and with ascending class values a value
// takes the first class whose value is not below it (the last class above
// all), after the land test of the land-water palettes. A value's class is
// therefore the number of class thresholds at or below it.
struct CTq2DOrthoGridOverlay::SClassTable {
  bool usable = false;
  bool landCheck = false, landAbove = false;
  float landValue = 0.0f;
  int land = 0;
  std::vector<float> thresholds;  // the least value of classes 1, 2, ...

  int operator()(float x) const {
    if (x != x) return 0;  // not a number: the first class, as both rules give
    if (landCheck && (landAbove ? x >= landValue : x <= landValue)) return land;
    return int(std::upper_bound(thresholds.begin(), thresholds.end(), x) - thresholds.begin());
  }

  // The same, trying first the class of the previous value (hint, kept up to
  // date): neighbouring pixels mostly share their class.
  int operator()(float x, int& hint) const {
    if (x != x) return 0;
    if (landCheck && (landAbove ? x >= landValue : x <= landValue)) return land;
    const int k = hint, n = int(thresholds.size());
    if ((k == 0 || thresholds[size_t(k) - 1] <= x) && (k == n || x < thresholds[size_t(k)])) return k;
    return hint = int(std::upper_bound(thresholds.begin(), thresholds.end(), x) - thresholds.begin());
  }
};

namespace {

// Floats in their order as unsigned integers, and back (no NaN in between).
uint32_t OrderedKey(float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}
float FromOrderedKey(uint32_t key) {
  const uint32_t bits = (key & 0x80000000u) ? key & 0x7FFFFFFFu : ~key;
  float f = 0.0f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The least float from -infinity to +infinity whose class is at least k, for
// a class rule that never falls as the value grows.
template <class Rule>
float LeastValueOfClass(const Rule& rule, int k) {
  uint32_t lo = OrderedKey(-std::numeric_limits<float>::infinity());
  uint32_t hi = OrderedKey(std::numeric_limits<float>::infinity());
  if (rule(FromOrderedKey(hi)) < k) return std::numeric_limits<float>::infinity();
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (rule(FromOrderedKey(mid)) >= k)
      hi = mid;
    else
      lo = mid + 1;
  }
  return FromOrderedKey(lo);
}

}  // namespace

int CTq2DOrthoGridOverlay::_KeepsUnpaintedPixels() const {
  // Discrete and continuous colouring paint every pixel: the image's own
  // pattern would be overwritten anyway.
  const EColoringType coloring = GetColoringType();
  return coloring != DiscreteColoring && coloring != ContinuousColoring;
}

CTq2DOrthoGridOverlay::SClassTable CTq2DOrthoGridOverlay::_ClassTable() const {
  SClassTable t;
  if (typeid(*this) != typeid(CTq2DOrthoGridOverlay) || !m_pPalette || m_nColors < 1) return t;
  const int n = m_nColors;
  const CTqPalette::EPaletteType type = m_pPalette->GetPaletteType();
  if (type == CTqPalette::LinearAuto && !m_pPalette->IsLocked()) {
    const double minimum = m_cachedMinimum, maximum = m_cachedMaximum;
    if (!(maximum - minimum > 0)) return t;
    // The overlay's own arithmetic, rounding for rounding.
    auto rule = [&](float value) {
      const double r = (value - minimum) * n / (maximum - minimum);
      if (!(r > 0)) return 0;
      if (r > n - 1) return n - 1;
      return int(r);
    };
    for (int k = 1; k < n; ++k) t.thresholds.push_back(LeastValueOfClass(rule, k));
    t.usable = true;
    return t;
  }
  if (n < 2 || !m_pValues) return t;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(m_pValues[i])) return t;
    if (i > 0 && m_pValues[i] < m_pValues[i - 1]) return t;
  }
  // The first class whose value is not below x: class k starts just above class value k - 1.
  for (int k = 1; k < n; ++k) t.thresholds.push_back(std::nextafter(m_pValues[k - 1], HUGE_VALF));
  t.landCheck = type == CTqPalette::LandWaterAuto || type == CTqPalette::LandWaterFixed;
  t.landAbove = m_pPalette->GetLandAbove() != 0;
  t.landValue = m_pPalette->GetLandValue();
  t.land = n;
  t.usable = true;
  return t;
}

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

// Draws the frame's raster, painted by paint(band, first, rows), in bands of
// rows, each in its own size or stretched over its part of the frame's pixel size.
template <class Frame>
void Output(CDC* dc, const CTqImage& settings, const Frame& f, int fill, const TqRasterBandPainter& paint) {
  TqDrawRasterBands(dc, settings, f.px0, f.py1, f.width, f.height, f.scaling == 1 ? 0 : f.px1 - f.px0,
                    f.scaling == 1 ? 0 : f.py0 - f.py1, fill, paint);
}

// Paints the frame's rows, in parallel, with paint(row, pixels) (top row 0,
// 3 bytes a pixel, blue first) and draws them with the image's drawing
// settings. Where the drawing would only copy the pixels unscaled into the
// device's bytes, each row goes there as soon as it is painted, from a small
// buffer of its thread, and only the rows the device shows are painted; else
// they fill a whole image drawn in one call. `fill`: the image's test pattern
// under pixels the painter leaves alone (the row buffers have none).
// Rows are handed to threads four at a time; a thread's share is worth the
// hand-over from about 64k pixels on.
constexpr int kRowBlock = 4;
int RowThreads(int rows, int width) {
  return TqThreadsFor(size_t(std::max(rows, 0)) * size_t(std::max(width, 0)), size_t(1) << 16);
}

template <class Frame, class PaintRow>
void PaintRows(CDC* dc, CTqImage& image, const Frame& f, int fill, const PaintRow& paint) {
  CTqImageRowDraw direct;
  if (f.scaling == 1 && !fill && direct.Open(image, dc, f.px0, f.py1, f.width, f.height)) {
    const int first = direct.FirstRow(), end = direct.EndRow();
    const int blocks = (std::max(end - first, 0) + kRowBlock - 1) / kRowBlock;
    TqParallelFor(blocks, RowThreads(end - first, f.width), [&](int b) {
      std::vector<unsigned char> row(3 * static_cast<size_t>(f.width));
      for (int r = first + b * kRowBlock; r < std::min(end, first + (b + 1) * kRowBlock); ++r) {
        paint(r, row.data());
        direct.Put(r, row.data());
      }
    });
    return;
  }
  Output(dc, image, f, fill, [&](CTqImage& band, int first, int rows) {
    const int blocks = (rows + kRowBlock - 1) / kRowBlock;
    TqParallelFor(blocks, RowThreads(rows, f.width), [&](int b) {
      for (int r = first + b * kRowBlock; r < first + std::min(rows, (b + 1) * kRowBlock); ++r)
        paint(r, TqBandRow(band, first, r));
    });
    return true;
  });
}

}  // namespace

void CTq2DOrthoGridOverlay::DrawShadedContour(CDC* dc, int withLand) {
  float D = 0.0f;
  const CTqArray2D<float>* values = _GridValues(D);
  if (!values) return;
  SRasterFrame f;
  if (!_PrepareRaster(dc, values->upperBound, values->upperBound2, f)) return;
  std::vector<unsigned char> blue, green, red;
  _ColorTables(blue, green, red);

  CTqImage image;
  image.SetDrawColorType(GetShadingColorType());
  image.SetTransparency(GetTransparencyIntensity());
  const int land = m_nColors, deleted = m_nColors + 1;
  const int smooth = IsSmoothEdge() ? 16 : 0;
  const EColoringType coloring = GetColoringType();
  const CTqPalette* palette = m_pPalette;
  const SCellRange cells = f.cells;
  const std::vector<SAxisSample> columns = AxisSamples(f.xs, f.x0, f.x1, cells.jStart, cells.jEnd);
  const std::vector<SAxisSample> rows = AxisSamples(f.ys, f.y0, f.y1, cells.kStart, cells.kEnd);
  const SClassTable classes = coloring == DiscreteColoring ? _ClassTable() : SClassTable();

  PaintRows(dc, image, f, _KeepsUnpaintedPixels(), [&](int r, unsigned char* p) {
    // Working copies of what the loop reads: the pixel stores could alias the
    // captured objects and would force a reload of them after every pixel.
    const float deleteValue = D;
    const int width = f.width, landIndex = land, deletedIndex = deleted, shadeLand = withLand;
    const bool useClasses = classes.usable;
    const unsigned char *const b = blue.data(), *const g = green.data(), *const rd = red.data();
    const SAxisSample* const cols = columns.data();
    const SAxisSample row = rows[r];
    if (!row.inside) {
      for (int c = 0; c < width; ++c, p += 3) {
        p[0] = b[deletedIndex];
        p[1] = g[deletedIndex];
        p[2] = rd[deletedIndex];
      }
      return;
    }
    const float* lower = values->data + RowOffset(*values, row.lo);
    const float* upper = values->data + RowOffset(*values, row.hi);
    int hint = 0;
    for (int c = 0; c < width; ++c, p += 3) {
      const SAxisSample& column = cols[c];
      int index = deletedIndex;
      if (column.inside) {
        const float corners[4] = {lower[column.lo], lower[column.hi], upper[column.hi], upper[column.lo]};
        bool isLand = false;
        if (shadeLand) {
          float indicators[4];
          for (int i = 0; i < 4; ++i)
            indicators[i] =
                (palette && !TqIsDeleteValue(corners[i], deleteValue) && palette->IsLandValue(corners[i]))
                    ? kLandCorner
                    : kWaterCorner;
          isLand = InterpolateBilinear(indicators, column.fraction, row.fraction) > 0;
        }
        if (isLand) {
          index = landIndex;
        } else {
          const int missing = (TqIsDeleteValue(corners[0], deleteValue) ? 1 : 0) |
                              (TqIsDeleteValue(corners[1], deleteValue) ? 2 : 0) |
                              (TqIsDeleteValue(corners[3], deleteValue) ? 4 : 0) |
                              (TqIsDeleteValue(corners[2], deleteValue) ? 8 : 0);
          double value;
          if (missing == 0) {
            // InterpolateCellValue of a cell with all four corners, inline and
            // with the column's and row's factors worked out once.
            if (corners[0] == corners[1] && corners[0] == corners[3] && corners[0] == corners[2])
              value = corners[0];
            else
              value = column.rest * row.rest * corners[0] + column.fraction * row.rest * corners[1] +
                      column.fraction * row.fraction * corners[2] + column.rest * row.fraction * corners[3];
          } else {
            value =
                InterpolateCellValue(smooth | missing, corners, deleteValue, column.fraction, row.fraction);
          }
          if (value != static_cast<double>(deleteValue)) {
            if (useClasses)
              index = std::clamp(classes(static_cast<float>(value), hint), 0, deletedIndex);
            else if (!_ColorForValue(p, static_cast<float>(value), coloring, blue, green, red, deleted,
                                     index))
              continue;
          }
        }
      }
      p[0] = b[index];
      p[1] = g[index];
      p[2] = rd[index];
    }
  });
}

bool CTq2DOrthoGridOverlay::_ColorForValue(unsigned char* p, float value, EColoringType coloring,
                                           const std::vector<unsigned char>& blue,
                                           const std::vector<unsigned char>& green,
                                           const std::vector<unsigned char>& red, int deleted, int& index) {
  return _GridColorForValue(p, value, coloring, blue, green, red, deleted, index);
}

void CTq2DOrthoGridOverlay::_DrawBoxContourRasterized(CDC* dc, CTqImage::EDrawColorType colorType,
                                                      float transparency) {
  float D = 0.0f;
  const CTqArray2D<float>* values = _GridValues(D);
  if (!values) return;
  SRasterFrame f;
  if (!_PrepareRaster(dc, values->upperBound, values->upperBound2, f)) return;
  std::vector<unsigned char> blue, green, red;
  _ColorTables(blue, green, red);

  CTqImage image;
  const int deleted = m_nColors + 1;
  image.SetDrawColorType(colorType);
  image.SetTransparentColor(static_cast<COLORREF>(GetColor(deleted)));
  image.SetTransparency(transparency);
  const EColoringType coloring = GetColoringType();
  const SCellRange cells = f.cells;
  const std::vector<SAxisSample> columns = AxisSamples(f.xs, f.x0, f.x1, cells.jStart, cells.jEnd);
  const std::vector<SAxisSample> rows = AxisSamples(f.ys, f.y0, f.y1, cells.kStart, cells.kEnd);
  const SClassTable classes = coloring == DiscreteColoring ? _ClassTable() : SClassTable();

  PaintRows(dc, image, f, _KeepsUnpaintedPixels(), [&](int r, unsigned char* p) {
    // Working copies, as for the shading.
    const float deleteValue = D;
    const int width = f.width, deletedIndex = deleted;
    const bool useClasses = classes.usable;
    const unsigned char *const b = blue.data(), *const g = green.data(), *const rd = red.data();
    const SAxisSample* const cols = columns.data();
    const SAxisSample row = rows[r];
    const float* cellRow = row.inside ? values->data + RowOffset(*values, row.nearest) : nullptr;
    int hint = 0;
    for (int c = 0; c < width; ++c, p += 3) {
      const SAxisSample& column = cols[c];
      int index = deletedIndex;
      if (cellRow && column.inside) {
        const float value = cellRow[column.nearest];
        if (!TqIsDeleteValue(value, deleteValue)) {
          if (useClasses)
            index = std::clamp(classes(value, hint), 0, deletedIndex);
          else if (!_ColorForValue(p, value, coloring, blue, green, red, deleted, index))
            continue;
        }
      }
      p[0] = b[index];
      p[1] = g[index];
      p[2] = rd[index];
    }
  });
}

void CTq2DOrthoGridOverlay::_DrawSelectionRasterized(CDC* dc, const CTqArray2D<bool>* marks) {
  if (!marks || !marks->data) return;
  SRasterFrame f;
  if (!_PrepareRaster(dc, marks->upperBound, marks->upperBound2, f)) return;
  CTqImage image;
  image.SetDrawColorType(CTqImage::blendColors);
  image.SetTransparentColor(RGB(255, 255, 255));
  image.SetTransparency(0.5f);
  const SCellRange cells = f.cells;

  Output(dc, image, f, 1, [&](CTqImage& band, int first, int rows) {
#pragma omp parallel for schedule(static)
    for (int r = first; r < first + rows; ++r) {
      const double y = f.ys[r];
      unsigned char* row = TqBandRow(band, first, r);
      for (int c = 0; c < f.width; ++c) {
        const double x = f.xs[c];
        bool marked = false;
        if (x >= f.x0 && x <= f.x1 && y >= f.y0 && y <= f.y1)
          marked = Nearest(*marks, Corners(x, y, cells.jStart, cells.jEnd, cells.kStart, cells.kEnd));
        const unsigned char v = marked ? 0 : 255;
        unsigned char* p = row + 3 * size_t(c);
        p[0] = p[1] = p[2] = v;
      }
    }
    return true;
  });
}
