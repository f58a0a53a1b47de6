// Drawing of CTq2DOrthoNeqGridOverlay: raster fills (box contour, shaded
// contour, selection) sampled every device pixel with running cell indices,
// rectangles merged along the longer visible direction, dividers, grid lines
// and isolines resampled onto a regular grid every few pixels. The frame,
// raster and rectangle helpers also serve the rotated overlay, which runs them
// in the grid's own frame.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqBitmapBrush.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/TqUnevenSampling.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "TqChart/mapbase/TqRasterBands.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/TqDrawFailure.h"

namespace {

// Wraps the grid's X search as a callable, so that SampleUnevenAxis can serve both axes with one
// routine. The lambda keeps the raw grid pointer and must not outlive the grid.
template <class Grid>
auto XLookup(const Grid* g) {
  return [g](double v, int lower) { return g->XWorld2JCell(v, lower); };
}
template <class Grid>
auto YLookup(const Grid* g) {
  return [g](double v, int lower) { return g->YWorld2KCell(v, lower); };
}

}  // namespace

// A cell needs a value and both of its edges, so each count is the smaller of the value array's
// size and the number of edges less one: 10 value columns with 9 x edges give nj = 8. An early
// false return leaves some outputs unset, so callers must stop there.
bool CTq2DOrthoNeqGridOverlay::_Arrays(const CTqArray2D<float>*& values, const double*& x, const double*& y,
                                       int& nj, int& nk) const {
  if (!m_pGridData) return false;
  values = m_pGridData->GetData(nullptr, nullptr);
  CTqArray1D<double>* xs = m_pGridData->GetXCoords();
  CTqArray1D<double>* ys = m_pGridData->GetYCoords();
  if (!values || !values->data || !xs || !xs->data || !ys || !ys->data) return false;
  nj = std::min(values->upperBound, xs->count - 1);
  nk = std::min(values->upperBound2, ys->count - 1);
  x = xs->data;
  y = ys->data;
  return nj > 0 && nk > 0;
}

// Clips the area by taking the larger lower bound and the smaller upper bound, which relies on
// ascending edges. The coordinate arrays are read without a null check, so _Arrays or the same
// tests must have passed first.
bool CTq2DOrthoNeqGridOverlay::_MakeFrame(CDC* dc, const CTqRectangle& area, int nj, int nk,
                                          SUnevenFrame& f) {
  const double* x = m_pGridData->GetXCoords()->data;
  const double* y = m_pGridData->GetYCoords()->data;
  f.nj = nj;
  f.nk = nk;
  f.L = std::max(area.x0, x[0]);
  f.B = std::max(area.y0, y[0]);
  f.R = std::min(area.x1, x[nj]);
  f.T = std::min(area.y1, y[nk]);
  GetPixels(f.L, f.B, &f.pxL, &f.pyB);
  GetPixels(f.R, f.T, &f.pxR, &f.pyT);
  // Without a dc the frame stays in device pixels, and one that is zero pixels wide still passes
  // as long as the clipped world area is not inverted. With a dc, at least one image pixel each
  // way is required.
  if (!dc) {
    f.scaling = 1;
    f.width = f.pxR - f.pxL;
    f.height = f.pyB - f.pyT;
    return f.L <= f.R && f.B <= f.T;
  }
  CalculatePrinterScaling(dc);
  f.scaling = std::max(1, GetPrinterScaling());
  // The division drops the remainder: 1003 device pixels at scaling 4 give 250 image columns,
  // which _Place stretches back over the full 1003. Device y grows downwards, so the height is
  // bottom minus top.
  f.width = (f.pxR - f.pxL) / f.scaling;
  f.height = (f.pyB - f.pyT) / f.scaling;
  return f.width > 0 && f.height > 0;
}

// Sample positions and cells are worked out once per column and once per row; the paint callback
// then combines them pixel by pixel for whichever band of rows it is asked for. Box and shaded
// fills need the values, a selection needs the marks instead.
bool CTq2DOrthoNeqGridOverlay::_RenderRaster(ERasterKind kind, const SUnevenFrame& f, int withLand,
                                             const CTqArray2D<bool>* marks, CDC* dc, const CTqImage& settings,
                                             int x0, int y0) {
  const CTqArray2D<float>* values = m_pGridData->GetData(nullptr, nullptr);
  const double* x = m_pGridData->GetXCoords()->data;
  const double* y = m_pGridData->GetYCoords()->data;
  if (kind == eSelection ? !marks || !marks->data : !values || !values->data) return false;
  float D = 0.0f;
  m_pGridData->GetDeleteValue(D);
  SUnevenAxis xs, ys;
  SampleUnevenAxis(f.L, f.R, f.width, x, f.nj, XLookup(m_pGridData), xs);
  SampleUnevenAxis(f.B, f.T, f.height, y, f.nk, YLookup(m_pGridData), ys);
  std::vector<unsigned char> blue, green, red;
  _GridColorTables(blue, green, red);
  // Land and deleted take the two slots after the palette classes: with 10 colours they are
  // indices 10 and 11. _UnevenBoxRectangles sizes its lists to match, so the two must change
  // together.
  const int land = m_nColors, deleted = m_nColors + 1;
  const int smooth = IsSmoothEdge() ? 16 : 0;
  const EColoringType coloring = GetColoringType();
  const CTqPalette* palette = m_pPalette;
  const int width = f.width, height = f.height;

  // Sample row r counts from the bottom, raster rows from the top.
  auto paint = [&](CTqImage& band, int first, int rows) {
#pragma omp parallel for schedule(static)
    // Rows are shared out between threads, so an iteration may write only its own raster row and
    // must keep no state for the next one.
    for (int t = first; t < first + rows; ++t) {
      // With a height of 100, raster row 0 takes sample 99, the topmost, and row 99 takes sample
      // 0.
      const int r = height - 1 - t;
      unsigned char* row = TqBandRow(band, first, t);
      const double sy = ys.pos[r];
      // A sample outside the clipped frame gets the deleted colour, or white for a selection,
      // instead of repeating the border cell.
      const bool rowInside = sy >= f.B && sy <= f.T;
      for (int i = 0; i < width; ++i) {
        unsigned char* p = row + 3 * static_cast<size_t>(i);
        const double sx = xs.pos[i];
        const bool inside = rowInside && sx >= f.L && sx <= f.R;
        if (kind == eSelection) {
          // Marked cells are black and the rest white. _DrawSelectionRasterized names white as the
          // transparent colour, so the two places must agree.
          const unsigned char v = inside && (*marks)(xs.Nearest(i), ys.Nearest(r)) ? 0 : 255;
          p[0] = p[1] = p[2] = v;
          continue;
        }
        int index = deleted;
        if (inside) {
          if (kind == eBoxRaster) {
            const float v = (*values)(xs.Nearest(i), ys.Nearest(r));
            // When _GridColorForValue returns false, the table lookup is skipped and the bytes at
            // p stay as that call left them. A deleted value never reaches the call and keeps the
            // deleted index.
            if (!TqIsDeleteValue(v, D) &&
                !_GridColorForValue(p, v, coloring, blue, green, red, deleted, index))
              continue;
          } else {
            bool isLand = false;
            const double v =
                UnevenShadedValue(*values, xs, i, ys, r, D, smooth, palette, withLand != 0, isLand);
            // Land is tested before the value, so a land pixel takes the land colour whatever v
            // holds. D is widened to double for the comparison because v is a double.
            if (isLand) {
              index = land;
            } else if (v != static_cast<double>(D) && !_GridColorForValue(p, static_cast<float>(v), coloring,
                                                                          blue, green, red, deleted, index)) {
              continue;
            }
          }
        }
        p[0] = blue[index];
        p[1] = green[index];
        p[2] = red[index];
      }
    }
    return true;
  };
  return _Place(dc, settings, f, x0, y0, 1, paint);
}

// A target size of 0 is passed when there is no scaling. When there is, the target is the full
// device extent and not width times scaling, which would lose the remainder dropped by _MakeFrame.
bool CTq2DOrthoNeqGridOverlay::_Place(CDC* dc, const CTqImage& settings, const SUnevenFrame& f, int x, int y,
                                      int fill, const TqRasterBandPainter& paint) {
  const bool scaled = f.scaling != 1;
  return TqDrawRasterBands(dc, settings, x, y, f.width, f.height, scaled ? f.pxR - f.pxL : 0,
                           scaled ? f.pyB - f.pyT : 0, fill, paint);
}

void CTq2DOrthoNeqGridOverlay::_UnevenBoxRectangles(const SUnevenFrame& f,
                                                    std::vector<std::vector<CRect>>& lists) {
  lists.resize(m_nColors + 2);
  const CTqArray2D<float>& values = *m_pGridData->GetData(nullptr, nullptr);
  const double* x = m_pGridData->GetXCoords()->data;
  const double* y = m_pGridData->GetYCoords()->data;
  float D = 0.0f;
  m_pGridData->GetDeleteValue(D);
  // A negative lookup result is replaced by the first cell at the low end and by the last cell at
  // the high end, so a frame that reaches the grid's edge still covers the outer cells. The end
  // indices are inclusive.
  const int jStart = std::max(0, m_pGridData->XWorld2JCell(f.L, 1));
  int jEnd = m_pGridData->XWorld2JCell(f.R, 0);
  jEnd = jEnd < 0 ? f.nj - 1 : std::min(f.nj - 1, jEnd);
  const int kStart = std::max(0, m_pGridData->YWorld2KCell(f.B, 1));
  int kEnd = m_pGridData->YWorld2KCell(f.T, 0);
  kEnd = kEnd < 0 ? f.nk - 1 : std::min(f.nk - 1, kEnd);
  const int deleted = m_nColors + 1;
  const bool drawDeleted = IsDeleteValueDraw() != 0;
  auto index = [&](int j, int k) { return _GridCellColorIndex(values(j, k), D); };
  // Edges are clamped to the frame, so a cell cut by the view's border yields just its visible
  // part and _PaintRectangles gets no coordinate outside its image.
  auto px = [&](double wx) {
    int p = 0, unused = 0;
    GetPixels(wx, f.B, &p, &unused);
    return std::clamp(p, f.pxL, f.pxR);
  };
  auto py = [&](double wy) {
    int unused = 0, p = 0;
    GetPixels(f.L, wy, &unused, &p);
    return std::clamp(p, f.pyT, f.pyB);
  };
  // Runs are merged along the direction that shows more cells, which tends to give fewer
  // rectangles: with 10 columns and 50 rows in view, each column is walked upwards. On a tie the
  // rows are walked.
  if (jEnd - jStart < kEnd - kStart) {
    for (int j = jStart; j <= jEnd; ++j) {
      const int left = px(x[j]), right = px(x[j + 1]);
      // A column that rounds to no pixel width is dropped before its cells are classified.
      if (right <= left) continue;
      int k = kStart;
      while (k <= kEnd) {
        // The inner loop stops one past the run, so y[k] is already its upper edge: a run over
        // cells 2 to 4 ends with k = 5 and spans y[2] to y[5]. Since k has moved on, the continue
        // below cannot stall the loop.
        const int c = index(j, k), k0 = k;
        while (k <= kEnd && index(j, k) == c) ++k;
        if (c == deleted && !drawDeleted) continue;
        lists[c].push_back(CRect(left, py(y[k]), right, py(y[k0])));
      }
    }
  } else {
    for (int k = kStart; k <= kEnd; ++k) {
      const int top = py(y[k + 1]), bottom = py(y[k]);
      if (bottom <= top) continue;
      int j = jStart;
      while (j <= jEnd) {
        const int c = index(j, k), j0 = j;
        while (j <= jEnd && index(j, k) == c) ++j;
        if (c == deleted && !drawDeleted) continue;
        lists[c].push_back(CRect(px(x[j0]), top, px(x[j]), bottom));
      }
    }
  }
}

bool CTq2DOrthoNeqGridOverlay::_PaintRectangles(CDC* dc, const SUnevenFrame& f,
                                                const std::vector<std::vector<CRect>>& lists, CBrush* brush,
                                                const CTqImage& settings, int x, int y) {
  // m_pBrushes is indexed by list number, so without a brush argument it must hold one brush per
  // list, those for land and deleted included.
  if (!brush && !m_pBrushes) return false;
  const int s = f.scaling;
  // The class brushes, or the given brush for all, as tiles painted into the
  // band's bytes: no DC on a band, which may be wider than a DC takes, and a
  // pattern anchored at the raster's top left whichever band holds a row.
  std::vector<STqBrushTile> tiles(brush ? 1 : lists.size());
  for (size_t i = 0; i < tiles.size(); ++i) {
    CString why;
    if (!TqBrushTile(dc, brush ? *brush : m_pBrushes[i], tiles[i], &why)) {
      if (dc && dc->m_hDC) TqSetDrawFailure(dc->m_hDC, std::string(why));
      return false;
    }
  }
  // A pattern brush's fill, keyed or blended, is a keyed pattern (TqDrawRasterBands).
  const auto paint = [&](CTqImage& band, int first, int) {
    for (size_t i = 0; i < lists.size(); ++i) {
      const STqBrushTile& tile = tiles[brush ? 0 : i];
      for (const CRect& rect : lists[i]) {
        // Neighbouring rectangles share a device edge, which divides to the same image edge for
        // both and leaves neither gap nor overlap: with pxL = 100 and scaling 4, an edge at 180
        // becomes 20. A rectangle thinner than the scaling can become empty.
        const RECT r{(rect.left - f.pxL) / s, (rect.top - f.pyT) / s, (rect.right - f.pxL) / s,
                     (rect.bottom - f.pyT) / s};
        TqFillBandRect(band, first, r, tile);
      }
    }
    return true;
  };
  const bool scaled = f.scaling != 1;
  return TqDrawRasterBands(dc, settings, x, y, f.width, f.height, scaled ? f.pxR - f.pxL : 0,
                           scaled ? f.pyB - f.pyT : 0, kTqRasterBandInBackground, paint, nullptr,
                           RGB(255, 255, 255), brush && settings.GetDrawColorType() != CTqImage::CopyColors);
}

// ---- Box contours ----

void CTq2DOrthoNeqGridOverlay::_GetBoxContourRectangles(std::vector<std::vector<CRect>>& lists) {
  // The lists are sized before any check, so a caller finds one per class, possibly empty, even
  // when there is nothing to draw.
  lists.resize(m_nColors + 2);
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!_Arrays(values, x, y, nj, nk)) return;
  CTqRectangle view;
  GetView(&view);
  SUnevenFrame f;
  if (_MakeFrame(nullptr, view, nj, nk, f)) _UnevenBoxRectangles(f, lists);
}

// The rectangles are in unscaled device pixels and go straight to the dc. FillRect leaves out the
// right and bottom edges, so neighbours that share an edge do not paint the same pixels twice.
void CTq2DOrthoNeqGridOverlay::_DrawBoxContourVectorized(CDC* dc) {
  std::vector<std::vector<CRect>> lists;
  _GetBoxContourRectangles(lists);
  if (!m_pBrushes) return;
  for (size_t i = 0; i < lists.size(); ++i)
    for (const CRect& rect : lists[i]) dc->FillRect(&rect, &m_pBrushes[i]);
}

void CTq2DOrthoNeqGridOverlay::_DrawBoxContourTransparentVectorized(CDC* dc) {
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!_Arrays(values, x, y, nj, nk)) return;
  CTqRectangle view;
  GetView(&view);
  SUnevenFrame f;
  // This frame carries the printer scaling while the rectangles come from an unscaled frame. Both
  // are clipped from the same view and so share a corner; _PaintRectangles does the division.
  if (!_MakeFrame(dc, view, nj, nk, f)) return;
  std::vector<std::vector<CRect>> lists;
  _GetBoxContourRectangles(lists);
  CTqImage image;
  image.SetDrawColorType(CTqImage::blendColors);
  image.SetTransparency(GetTransparencyIntensity());
  _PaintRectangles(dc, f, lists, nullptr, image, f.pxL, f.pyT);
}

void CTq2DOrthoNeqGridOverlay::_DrawBoxContourRasterized(CDC* dc, CTqImage::EDrawColorType colorType,
                                                         float transparency) {
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!_Arrays(values, x, y, nj, nk)) return;
  CTqRectangle view;
  GetView(&view);
  SUnevenFrame f;
  if (!_MakeFrame(dc, view, nj, nk, f)) return;
  CTqImage image;
  image.SetDrawColorType(colorType);
  // This is the colour slot that _RenderRaster uses for deleted values and for samples outside the
  // frame, so a draw type that honours the transparent colour lets the background show there.
  image.SetTransparentColor(static_cast<COLORREF>(GetColor(m_nColors + 1)));
  image.SetTransparency(transparency);
  _RenderRaster(eBoxRaster, f, 0, nullptr, dc, image, f.pxL, f.pyT);
}

// Unlike the box raster, the pixel's value comes from UnevenShadedValue, so the colour can change
// inside a cell. withLand is passed on to it and decides whether pixels may be reported as land.
void CTq2DOrthoNeqGridOverlay::DrawShadedContour(CDC* dc, int withLand) {
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!_Arrays(values, x, y, nj, nk)) return;
  CTqRectangle view;
  GetView(&view);
  SUnevenFrame f;
  if (!_MakeFrame(dc, view, nj, nk, f)) return;
  CTqImage image;
  image.SetDrawColorType(GetShadingColorType());
  image.SetTransparency(GetTransparencyIntensity());
  _RenderRaster(eShaded, f, withLand, nullptr, dc, image, f.pxL, f.pyT);
}

// ---- Selection ----

void CTq2DOrthoNeqGridOverlay::_DrawSelectionRasterized(CDC* dc, const CTqArray2D<bool>* marks) {
  // _Arrays is not used because the values play no part: a grid with edges but no values can still
  // show a selection. The size of the marks bounds the cells instead.
  if (!marks || !marks->data || !m_pGridData) return;
  CTqArray1D<double>* xs = m_pGridData->GetXCoords();
  CTqArray1D<double>* ys = m_pGridData->GetYCoords();
  if (!xs || !xs->data || !ys || !ys->data) return;
  const int nj = std::min(marks->upperBound, xs->count - 1), nk = std::min(marks->upperBound2, ys->count - 1);
  if (nj <= 0 || nk <= 0) return;
  CTqRectangle view;
  GetView(&view);
  SUnevenFrame f;
  if (!_MakeFrame(dc, view, nj, nk, f)) return;
  CTqImage image;
  image.SetDrawColorType(CTqImage::blendColors);
  // White is the colour of unmarked pixels, so the blend at 0.5 acts on the marked ones.
  image.SetTransparentColor(RGB(255, 255, 255));
  image.SetTransparency(0.5f);
  _RenderRaster(eSelection, f, 0, marks, dc, image, f.pxL, f.pyT);
}

// Walks the whole grid and not just the view, merging marked cells upwards within each column so
// that a run becomes one rectangle.
void CTq2DOrthoNeqGridOverlay::_DrawSelectionVectorized(CDC* dc, const CTqArray2D<bool>* marks) {
  if (!marks || !marks->data || !m_pGridData) return;
  CTqArray1D<double>* xs = m_pGridData->GetXCoords();
  CTqArray1D<double>* ys = m_pGridData->GetYCoords();
  if (!xs || !xs->data || !ys || !ys->data) return;
  const int J = std::min(marks->upperBound, xs->count - 1), K = std::min(marks->upperBound2, ys->count - 1);
  const CTqBitmapBrush hatch(dc);
  for (int j = 0; j < J; ++j) {
    for (int k = 0; k < K; ++k) {
      if (!(*marks)(j, k)) continue;
      // For marks at k = 3, 4 and 5, last becomes 5 and the rectangle spans y[3] to y[6]. Setting
      // k to last afterwards makes the loop go on at 6.
      int last = k;
      while (last < K - 1 && (*marks)(j, last + 1)) ++last;
      DrawRectangle(dc, xs->data[j], ys->data[k], xs->data[j + 1], ys->data[last + 1], 1);
      k = last;
    }
  }
}

// ---- Lines ----

void CTq2DOrthoNeqGridOverlay::DrawBoxContourDivider(CDC* dc) {
  // The cell range and the pixel clamping match _UnevenBoxRectangles, so the dividers fall on the
  // edges between its rectangles.
  if (GetColoringType() != DiscreteColoring) return;
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!_Arrays(values, x, y, nj, nk)) return;
  CTqRectangle view;
  GetView(&view);
  SUnevenFrame f;
  if (!_MakeFrame(nullptr, view, nj, nk, f)) return;
  float D = 0.0f;
  m_pGridData->GetDeleteValue(D);
  const int jStart = std::max(0, m_pGridData->XWorld2JCell(f.L, 1));
  int jEnd = m_pGridData->XWorld2JCell(f.R, 0);
  jEnd = jEnd < 0 ? nj - 1 : std::min(nj - 1, jEnd);
  const int kStart = std::max(0, m_pGridData->YWorld2KCell(f.B, 1));
  int kEnd = m_pGridData->YWorld2KCell(f.T, 0);
  kEnd = kEnd < 0 ? nk - 1 : std::min(nk - 1, kEnd);
  auto index = [&](int j, int k) { return _GridCellColorIndex((*values)(j, k), D); };
  auto px = [&](double wx) {
    int p = 0, unused = 0;
    GetPixels(wx, f.B, &p, &unused);
    return std::clamp(p, f.pxL, f.pxR);
  };
  auto py = [&](double wy) {
    int unused = 0, p = 0;
    GetPixels(f.L, wy, &unused, &p);
    return std::clamp(p, f.pyT, f.pyB);
  };

  CTqSegmentPresentation presentation(GetLineThickness(Isoline), PS_SOLID, "", "",
                                      COLORREF(GetLineColor(Isoline)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  // The segments are collected first and drawn together by Draw, which must come before the
  // graphics mode and the pen are restored.
  CTqPolyLineSet lines(dc);
  for (int j = jStart; j <= jEnd; ++j) {
    if (px(x[j + 1]) <= px(x[j])) continue;
    int k = kStart;
    while (k <= kEnd) {
      const int c = index(j, k);
      while (k <= kEnd && index(j, k) == c) ++k;
      // Walking up a column finds the horizontal dividers. A run that ends at the top of the range
      // gets no line, since there is no visible neighbour above it to differ from.
      if (k <= kEnd) AddLineExtended(lines, x[j], y[k], x[j + 1], y[k], 1);
    }
  }
  // The second pass walks along each row and finds the vertical dividers in the same way; rows
  // that round to no pixel height are left out.
  for (int k = kStart; k <= kEnd; ++k) {
    if (py(y[k]) <= py(y[k + 1])) continue;
    int j = jStart;
    while (j <= jEnd) {
      const int c = index(j, k);
      while (j <= jEnd && index(j, k) == c) ++j;
      if (j <= jEnd) AddLineExtended(lines, x[j], y[k], x[j], y[k + 1], 1);
    }
  }
  lines.Draw();
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

void CTq2DOrthoNeqGridOverlay::DrawMesh(CDC* dc) {
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!_Arrays(values, x, y, nj, nk)) return;
  CTqSegmentPresentation presentation(GetLineThickness(Mesh), PS_SOLID, "", "", COLORREF(GetLineColor(Mesh)),
                                      1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  // The bounds are inclusive because nj cells have nj + 1 edges. Each line runs the full length of
  // the grid, without clipping to the view here.
  for (int j = 0; j <= nj; ++j) DrawLine(dc, x[j], y[0], x[j], y[nk], 1);
  for (int k = 0; k <= nk; ++k) DrawLine(dc, x[0], y[k], x[nj], y[k], 1);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

// ---- Isolines ----

bool CTq2DOrthoNeqGridOverlay::_IsolineSamples(const SUnevenFrame& f, int withLand,
                                               CTqArray2D<float>& samples) {
  const CTqArray2D<float>& values = *m_pGridData->GetData(nullptr, nullptr);
  const double* x = m_pGridData->GetXCoords()->data;
  const double* y = m_pGridData->GetYCoords()->data;
  float D = 0.0f;
  m_pGridData->GetDeleteValue(D);
  // The coarsest of the two settings wins, and the 1 guards the division below against zero. A
  // frame 800 pixels wide with a step of 4 gives 801 / 4 = 200 samples.
  const int step = std::max({GetPrinterScaling(), m_bilinearIsolineResolution, 1});
  const int nx = (f.pxR - f.pxL + 1) / step, ny = (f.pyB - f.pyT + 1) / step;
  if (nx <= 0 || ny <= 0 || !samples.Create(nx, ny, 0, 0)) return false;
  SUnevenAxis xs, ys;
  SampleUnevenAxis(f.L, f.R, nx, x, f.nj, XLookup(m_pGridData), xs);
  SampleUnevenAxis(f.B, f.T, ny, y, f.nk, YLookup(m_pGridData), ys);
  const int smooth = IsSmoothEdge() ? 16 : 0;
  for (int r = 0; r < ny; ++r) {
    for (int i = 0; i < nx; ++i) {
      float& out = samples(i, r);
      // Starting from the delete value makes a sample outside the frame a hole for the contouring.
      // Row 0 is the bottom one here, with no flip as in the raster.
      out = D;
      // The negated form also rejects a position that is not a number, because each comparison
      // with it is false.
      if (!(xs.pos[i] >= f.L && xs.pos[i] <= f.R && ys.pos[r] >= f.B && ys.pos[r] <= f.T)) continue;
      bool isLand = false;
      out = static_cast<float>(
          UnevenShadedValue(values, xs, i, ys, r, D, smooth, m_pPalette, withLand != 0, isLand));
    }
  }
  return true;
}

void CTq2DOrthoNeqGridOverlay::DrawIsolines(CDC* dc, int withLand) {
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!_Arrays(values, x, y, nj, nk)) return;
  CTqRectangle view;
  GetView(&view);
  SUnevenFrame f;
  CTqArray2D<float> samples;
  if (!_MakeFrame(nullptr, view, nj, nk, f) || !_IsolineSamples(f, withLand, samples)) return;
  float D = 0.0f;
  m_pGridData->GetDeleteValue(D);

  std::list<CTqIsolineLabel*> labels;
  const bool withLabels = IsIsolineLabelDrawEnabled() != 0;
  // Labels are placed before the contouring, which takes the list as an argument, and drawn after
  // the lines once pen and mode are restored. The list holds raw pointers owned by this method, so
  // they are deleted last.
  if (withLabels) CreateIsolineLabels(dc, &samples, 1, labels);
  CTqSegmentPresentation presentation(GetLineThickness(Isoline), 0, CString(), CString(),
                                      static_cast<COLORREF>(GetLineColor(Isoline)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  _ContourSampleGrid(dc, samples, f.L, f.B, f.R, f.T, D, labels, nullptr);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
  if (withLabels) {
    DrawIsolineLabels(dc, labels);
    for (CTqIsolineLabel* label : labels) delete label;
    labels.clear();
  }
}

// Works out the frame again from the current view, so samples must have been made for that same
// view or the labels would be misplaced. The level count is ignored, and labels put in the list
// are the caller's to delete.
void CTq2DOrthoNeqGridOverlay::CreateIsolineLabels(CDC* dc, const CTqArray2D<float>* samples, int,
                                                   std::list<CTqIsolineLabel*>& labels) {
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!samples || !samples->data || !_Arrays(values, x, y, nj, nk)) return;
  CTqRectangle view;
  GetView(&view);
  SUnevenFrame f;
  if (!_MakeFrame(nullptr, view, nj, nk, f)) return;
  float D = 0.0f;
  m_pGridData->GetDeleteValue(D);
  _PlaceIsolineLabels(dc, *samples, f.L, f.B, f.R, f.T, D, labels);
}
