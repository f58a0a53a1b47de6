// Vector drawing of CTq2DOrthoGridOverlay: box contours as device rectangles,
// the dividers between cells of different colour class and the hatched
// selection. Cells of one class are merged into runs along the longer visible
// direction, so the number of fills follows the class changes, not the cells.
#include <algorithm>
#include <cmath>
#include <vector>

#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqBitmapBrush.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/mapbase/TqRasterBands.h"
#include "platform/gdi/TqDevice.h"

namespace {

// Pixel bounds of the view; points are clamped into them.
struct PixelBounds {
  int px0, py0, px1, py1;  // (view left, view bottom) and (view right, view top)
  POINT Clamp(POINT p) const {
    // std::clamp needs its lower limit first, and the view's bottom usually has the larger device
    // y. With py0 = 400 and py1 = 20 the sorted limits are 20..400.
    return POINT{std::clamp<LONG>(p.x, std::min(px0, px1), std::max(px0, px1)),
                 std::clamp<LONG>(p.y, std::min(py1, py0), std::max(py1, py0))};
  }
};

}  // namespace

// Turns each run of equal colour index into one rectangle, clamped to the view. The lists are
// sized before the check for values, so callers can index them even when there is nothing to draw.
void CTq2DOrthoGridOverlay::_GetBoxContourRectangles(std::vector<std::vector<CRect>>& lists) {
  lists.resize(m_nColors + 2);
  float D = 0.0f;
  const CTqArray2D<float>* values = _GridValues(D);
  if (!values) return;
  const SCellRange r = _VisibleCells(values->upperBound, values->upperBound2);
  CTqRectangle view;
  GetView(&view);
  PixelBounds bounds{};
  GetPixels(view.x0, view.y0, &bounds.px0, &bounds.py0);
  GetPixels(view.x1, view.y1, &bounds.px1, &bounds.py1);
  const int deleted = m_nColors + 1;
  const bool drawDeleted = IsDeleteValueDraw() != 0;
  auto index = [&](int j, int k) { return _CellColorIndex((*values)(j, k), D); };
  auto pixel = [&](double x, double y) {
    POINT p{};
    GetPixels(x, y, &p.x, &p.y);
    return bounds.Clamp(p);
  };

  // With 10 columns and 200 rows visible, runs follow k within each column. Equal extents take the
  // other branch and run along j.
  if (r.kEnd - r.kStart > r.jEnd - r.jStart) {
    for (int j = r.jStart; j <= r.jEnd; ++j) {
      int k = r.kStart;
      while (k <= r.kEnd) {
        const int c = index(j, k);
        // Start corner, taken before k moves. For classes 2, 2, 2, 5 at k = 0..3 the run starts at
        // -0.5, k ends up at 3 and b lies at 2.5. The next run starts at that same 2.5, so
        // neighbours meet without a gap.
        const POINT a = pixel(j - 0.5, k - 0.5);
        while (k + 1 <= r.kEnd && index(j, k + 1) == c) ++k;
        ++k;
        const POINT b = pixel(j + 0.5, k - 0.5);
        // The column has no width in pixels, either because it is too thin or because it was
        // clamped at the view's edge. Its other runs would be just as empty, so the whole column
        // is left.
        if (a.x >= b.x) break;
        // k has already moved past the run, so skipping it can't stall the loop.
        if (c == deleted && !drawDeleted) continue;
        lists[c].push_back(CRect(a.x, b.y, b.x, a.y));
      }
    }
  } else {
    for (int k = r.kStart; k <= r.kEnd; ++k) {
      int j = r.jStart;
      while (j <= r.jEnd) {
        const int c = index(j, k);
        const POINT a = pixel(j - 0.5, k - 0.5);
        while (j + 1 <= r.jEnd && index(j + 1, k) == c) ++j;
        ++j;
        const POINT b = pixel(j - 0.5, k + 0.5);
        // Mirror of the column case: a row without pixel height is left at once.
        if (b.y >= a.y) break;
        if (c == deleted && !drawDeleted) continue;
        lists[c].push_back(CRect(a.x, b.y, b.x, a.y));
      }
    }
  }
}

void CTq2DOrthoGridOverlay::_DrawBoxContourVectorized(CDC* dc) {
  std::vector<std::vector<CRect>> lists;
  _GetBoxContourRectangles(lists);
  // The position in lists is also the brush index, so the brush array must reach up to index
  // m_nColors + 1, the delete value's entry.
  if (!m_pBrushes) return;
  for (size_t i = 0; i < lists.size(); ++i)
    for (const CRect& rect : lists[i]) dc->FillRect(&rect, &m_pBrushes[i]);
}

void CTq2DOrthoGridOverlay::_DrawBoxContourTransparentVectorized(CDC* dc) {
  if (!m_pGridData || !m_pBrushes) return;
  CTqRectangle view, area;
  GetView(&view);
  m_pGridData->GetDataArea(&area);
  const CTqRectangle visible = view.Intersect(area);
  int ax0 = 0, ay0 = 0, ax1 = 0, ay1 = 0;
  GetPixels(visible.x0, visible.y0, &ax0, &ay0);
  GetPixels(visible.x1, visible.y1, &ax1, &ay1);
  CalculatePrinterScaling(dc);
  // The image is built at 1/s of the device size: 2400 device pixels at s = 4 need 600. The lower
  // limit of 1 keeps the divisions valid.
  const int s = std::max(1, GetPrinterScaling());
  const int width = (ax1 - ax0) / s, height = (ay0 - ay1) / s;
  if (width <= 0 || height <= 0) return;

  CTqImage image;
  image.SetDrawColorType(CTqImage::blendColors);
  image.SetTransparency(GetTransparencyIntensity());
  std::vector<std::vector<CRect>> lists;
  _GetBoxContourRectangles(lists);
  std::vector<COLORREF> colours(lists.size());
  for (size_t i = 0; i < lists.size(); ++i) colours[i] = TqSolidBrushColor(m_pBrushes[i]);
  // A target size is given only when the image was reduced, to bring it back to its full device
  // extent.
  TqDrawRasterBands(dc, image, ax0, ay1, width, height, s == 1 ? 0 : ax1 - ax0, s == 1 ? 0 : ay0 - ay1, 0,
                    [&](CTqImage& band, int first, int rows) {
                      // Rectangles are given in whole-image rows, with first telling where the
                      // band begins. The white base gives pixels that no rectangle covers, such as
                      // undrawn delete values, a defined colour.
                      TqFillBandRect(band, first, RECT{0, first, width, first + rows}, RGB(255, 255, 255));
                      for (size_t i = 0; i < lists.size(); ++i) {
                        for (const CRect& rect : lists[i]) {
                          // Moves device coordinates to the image origin before reducing them:
                          // left = 410 with ax0 = 10 and s = 4 gives 100. Rectangles sharing an
                          // edge get the same result for it and still meet.
                          const RECT moved{(rect.left - ax0) / s, (rect.top - ay1) / s,
                                           (rect.right - ax0) / s, (rect.bottom - ay1) / s};
                          TqFillBandRect(band, first, moved, colours[i]);
                        }
                      }
                      return true;
                    });
}

// Collects lines where the colour index changes, first between rows of a column, then between
// columns of a row. Only discrete colouring has classes to separate.
void CTq2DOrthoGridOverlay::DrawBoxContourDivider(CDC* dc) {
  if (GetColoringType() != DiscreteColoring) return;
  float D = 0.0f;
  const CTqArray2D<float>* values = _GridValues(D);
  if (!values) return;
  const SCellRange r = _VisibleCells(values->upperBound, values->upperBound2);
  CTqRectangle view;
  GetView(&view);
  PixelBounds bounds{};
  GetPixels(view.x0, view.y0, &bounds.px0, &bounds.py0);
  GetPixels(view.x1, view.y1, &bounds.px1, &bounds.py1);
  auto pixel = [&](double x, double y) {
    POINT p{};
    GetPixels(x, y, &p.x, &p.y);
    return bounds.Clamp(p);
  };

  CTqSegmentPresentation presentation(GetLineThickness(Isoline), PS_SOLID, "", "",
                                      COLORREF(GetLineColor(Isoline)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  CTqPolyLineSet lines(dc);

  // Cells beyond the visible range count as index -1: no boundary there.
  auto columnIndex = [&](int j, int k) { return k > r.kEnd ? -1 : _CellColorIndex((*values)(j, k), D); };
  auto rowIndex = [&](int j, int k) { return j > r.jEnd ? -1 : _CellColorIndex((*values)(j, k), D); };
  for (int j = r.jStart; j <= r.jEnd; ++j) {
    int k = r.kStart;
    while (k <= r.kEnd) {
      // k is in range here, so c is a real index. The -1 found past the last row therefore differs
      // from it and ends the run without a separate bounds test.
      const int c = columnIndex(j, k);
      const POINT a = pixel(j - 0.5, k - 0.5);
      while (columnIndex(j, k + 1) == c) ++k;
      ++k;
      const POINT b = pixel(j + 0.5, k - 0.5);
      // Index -1 means the run reached the end of the visible range, where no divider belongs.
      // Classes 1, 1, 4 at k = 0..2 give one line at 1.5 and none at 2.5.
      if (b.x <= a.x || columnIndex(j, k) == -1) break;
      AddLineExtended(lines, j - 0.5, k - 0.5, j + 0.5, k - 0.5, 1);
    }
  }
  for (int k = r.kStart; k <= r.kEnd; ++k) {
    int j = r.jStart;
    while (j <= r.jEnd) {
      const int c = rowIndex(j, k);
      const POINT a = pixel(j - 0.5, k - 0.5);
      while (rowIndex(j + 1, k) == c) ++j;
      ++j;
      const POINT b = pixel(j - 0.5, k + 0.5);
      if (a.y <= b.y || rowIndex(j, k) == -1) break;
      AddLineExtended(lines, j - 0.5, k - 0.5, j - 0.5, k + 0.5, 1);
    }
  }
  // The segments were only collected so far; they must be drawn while the isoline style is still
  // selected.
  lines.Draw();
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

void CTq2DOrthoGridOverlay::_DrawSelectionVectorized(CDC* dc, const CTqArray2D<bool>* marks) {
  if (!marks || !marks->data) return;
  CTqRectangle view;
  GetView(&view);
  // The end values are exclusive here, unlike the inclusive ends of SCellRange, and are limited to
  // the mark array's own size.
  const int iStart = std::max(0, static_cast<int>(std::floor(view.x0)));
  const int iEnd = std::min(static_cast<int>(std::ceil(view.x1)), marks->upperBound);
  const int kStart = std::max(0, static_cast<int>(std::floor(view.y0)));
  const int kEnd = std::min(static_cast<int>(std::ceil(view.y1)), marks->upperBound2);
  // Takes effect through dc on the rectangles below, so it has to live until the loops are done.
  const CTqBitmapBrush stipple(dc);
  for (int i = iStart; i < iEnd; ++i) {
    for (int k = kStart; k < kEnd; ++k) {
      if (!(*marks)(i, k)) continue;
      // Merges marked neighbours along k into one rectangle: marks at 3, 4 and 5 give one from 2.5
      // to 5.5.
      int last = k;
      while (last < kEnd - 1 && (*marks)(i, last + 1)) ++last;
      DrawRectangle(dc, i - 0.5, k - 0.5, i + 0.5, last + 0.5, 1);
      // The loop's increment then continues behind the run, so no marked cell is drawn twice.
      k = last;
    }
  }
}
