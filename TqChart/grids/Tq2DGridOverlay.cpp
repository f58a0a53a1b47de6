/*
 * Supplies the colouring, label placement and contouring that structured-grid overlays share.
 * Raster fills first split the shading brushes into three byte tables, then turn each value into
 * either a colour index or a blended pixel. Isolines work on a regular sample grid: labels are
 * placed in coarse windows first, and the contour pass can then leave out segments whose end
 * points fall into a label box. Both passes build their cells with the same helper, so lines and
 * labels agree on positions.
 */
#include "TqChart/grids/Tq2DGridOverlay.h"

#include <algorithm>
#include <cmath>

#include "TqChart/mapbase/TqColorBlend.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "platform/gdi/DC.h"

CTq2DGridOverlay::CTq2DGridOverlay() = default;

CTq2DGridOverlay::~CTq2DGridOverlay() = default;

void CTq2DGridOverlay::Draw(CDC*) {}

int CTq2DGridOverlay::FindElement(const CPoint&, CTqPoint&) { return 0; }

void CTq2DGridOverlay::_GridColorTables(std::vector<unsigned char>& blue, std::vector<unsigned char>& green,
                                        std::vector<unsigned char>& red) const {
  // Two entries more than there are colours: the indices run from 0 to m_nColors + 1, and the last
  // one serves delete values.
  const int n = m_nColors + 2;
  blue.assign(n, 0);
  green.assign(n, 0);
  red.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    COLORREF colour = 0;
    LOGBRUSH lb{};
    // The brush decides the colour where it can be queried; otherwise the palette colour of the
    // same index fills the entry, so no entry stays undefined.
    if (m_pBrushes && m_pBrushes[i].GetLogBrush(&lb))
      colour = lb.lbColor;
    else
      colour = static_cast<COLORREF>(GetColor(i));
    red[i] = GetRValue(colour);
    green[i] = GetGValue(colour);
    blue[i] = GetBValue(colour);
  }
}

int CTq2DGridOverlay::_GridCellColorIndex(float value, float deleteValue) const {
  if (TqIsDeleteValue(value, deleteValue)) return m_nColors + 1;
  // With 10 colours the result stays within 0 to 11, which keeps it a valid index into the tables
  // of _GridColorTables.
  return std::clamp(GetColorIndex(value), 0, m_nColors + 1);
}

bool CTq2DGridOverlay::_GridColorForValue(unsigned char* p, float value, EColoringType coloring,
                                          const std::vector<unsigned char>& blue,
                                          const std::vector<unsigned char>& green,
                                          const std::vector<unsigned char>& red, int deleted,
                                          int& index) const {
  // Only NaN is caught here, before any palette lookup. Other delete values have to be sorted out
  // by the caller.
  if (std::isnan(value)) {
    index = deleted;
    return true;
  }
  if (coloring == DiscreteColoring) {
    index = std::clamp(GetColorIndex(value), 0, deleted);
    return true;
  }
  // A value that cannot be blended is drawn like a deleted one. With neither colouring type the
  // blend is not tried and the pixel stays as it is.
  if (coloring == ContinuousColoring && !TqBlendColorForValue(*this, value, blue, green, red, p)) {
    index = deleted;
    return true;
  }
  return false;
}

namespace {

// Sample c of n evenly spread from a to b; a single sample lies at a.
double Sample(double a, double b, int c, int n) { return n > 1 ? a + (b - a) * c / (n - 1) : a; }

// Reads the samples at c + 1 and r + 1, so c and r must stay below the last column and row. Five
// samples from 0 to 100 lie 25 apart, and cell c = 1 spans 25 to 50.
CTqIMapOverlay::CRectElement SampleCell(const CTqArray2D<float>& s, double x0, double y0, double x1,
                                        double y1, int c, int r, float deleteValue) {
  CTqIMapOverlay::CRectElement cell;
  cell.deleteValue = deleteValue;
  cell.x0 = Sample(x0, x1, c, s.size);
  cell.x1 = Sample(x0, x1, c + 1, s.size);
  cell.y0 = Sample(y0, y1, r, s.size2);
  cell.y1 = Sample(y0, y1, r + 1, s.size2);
  cell.z00 = s(c, r);
  cell.z10 = s(c + 1, r);
  cell.z01 = s(c, r + 1);
  cell.z11 = s(c + 1, r + 1);
  return cell;
}

bool TouchesAnyLabel(const std::list<CTqIsolineLabel*>& labels, const CTqIMapOverlay::CIntersections& rec,
                     int points) {
  // Only the first points entries of rec are tested, so the count must match the kind of crossing
  // found.
  for (const CTqIsolineLabel* label : labels)
    for (int i = 0; i < points; ++i)
      if (label->m_box.IsInside(rec.x[i], rec.y[i])) return true;
  return false;
}

}  // namespace

void CTq2DGridOverlay::_PlaceIsolineLabels(CDC* dc, const CTqArray2D<float>& samples, double x0, double y0,
                                           double x1, double y1, float deleteValue,
                                           std::list<CTqIsolineLabel*>& labels) {
  const int nx = samples.size, ny = samples.size2;
  const int n = m_pValues ? m_nColors : 0;
  // Leaves before the device context or the font is changed, so there is nothing to restore on
  // this path.
  if (!samples.data || nx < 2 || ny < 2 || n <= 0) return;

  const UINT oldAlign = dc->SetTextAlign(TA_BASELINE | TA_CENTER);
  const int oldMode = dc->SetBkMode(OPAQUE);
  SFontSize* font = ScaleFont(0.9);
  CalculateFontHeight(dc);
  SelectCurrentFontIntoDC(dc);
  const CString key = GetAnnotationKey();
  EnableVerticalTextCentering(1);

  int sx = 1, sy = 1;
  GetIsolineLabelSlots(sx, sy);
  const int columns = sx + 1, rows = sy + 1;
  std::vector<CTqIsolineLabel*> slots(static_cast<size_t>(columns) * rows, nullptr);
  auto slot = [&](int l, int m) -> CTqIsolineLabel*& { return slots[static_cast<size_t>(m) * columns + l]; };

  // Windows of g x h sample cells, offset by a third of a window.
  const int g = std::max(1, nx / sx), h = std::max(1, ny / sy);
  CIntersections rec;
  int cursor = 0;
  // The offset of a third can leave room for one window more than there are slots, hence the limit
  // l <= sx. With nx = 11 and sx = 4, g is 2 and windows start at 0, 2, 4, 6 and 8. With nx = 100
  // they start at 8, 33, 58 and 83, and the last is cut at 99.
  for (int m = 0; m <= sy && h / 3 + m * h < ny - 1; ++m) {
    const int rBegin = h / 3 + m * h, rEnd = std::min(rBegin + h, ny - 1);
    for (int l = 0; l <= sx && g / 3 + l * g < nx - 1; ++l) {
      const int cBegin = g / 3 + l * g, cEnd = std::min(cBegin + g, nx - 1);
      bool placed = false;
      for (int r = rBegin; r < rEnd && !placed; ++r) {
        for (int c = cBegin; c < cEnd && !placed; ++c) {
          const CRectElement cell = SampleCell(samples, x0, y0, x1, y1, c, r, deleteValue);
          for (int t = 0; t < n; ++t) {
            // The search starts at the level after the last one placed, so successive labels show
            // different levels where possible. With n = 5 and cursor = 3 the order is 3, 4, 0, 1,
            // 2.
            const int i = (cursor + t) % n;
            if (!_FindIntersections(&cell, m_pValues[i], &rec)) continue;
            CString text;
            text.Format(key, static_cast<double>(m_pValues[i]));
            slot(l, m) = _CreateLabel(dc, text, &rec, i);
            // The slot stays empty, and the search goes on with the next level and then the next
            // cell of the window.
            if (!slot(l, m)) continue;  // it would reach past the view
            cursor = (i + 1) % n;
            placed = true;
            break;
          }
        }
      }
    }
  }

  _ThinLabelSlots(slots.data(), columns, rows, labels);

  // Undoes the settings made above, so later drawing on the same context finds its alignment,
  // background mode and font size again.
  SelectCurrentFontOutOfDC(dc);
  EnableVerticalTextCentering(0);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldMode);
  RescaleFont(font);
}

void CTq2DGridOverlay::_ContourSampleGrid(CDC* dc, const CTqArray2D<float>& samples, double x0, double y0,
                                          double x1, double y1, float deleteValue,
                                          const std::list<CTqIsolineLabel*>& labels, const STurn* turn) {
  const int n = m_pValues ? m_nColors : 0;
  const bool skipUnderLabels = IsIsolineLabelDrawEnabled() && GetIsolineLabelType() == TransparentLabel;
  const int feather = _GetFeatherWidth(dc);
  CIntersections rec;
  for (int c = 0; c + 1 < samples.size; ++c) {
    for (int r = 0; r + 1 < samples.size2; ++r) {
      const CRectElement cell = SampleCell(samples, x0, y0, x1, y1, c, r, deleteValue);
      // A gap of 0 would keep the level loop from advancing. A gap of 3 with 8 levels draws levels
      // 0, 3 and 6.
      const int gap = std::max(1, _FeatherWidth2IsolineGap(feather, &cell));
      for (int m = 0; m < n; m += gap) {
        const int result = _FindIntersections(&cell, m_pValues[m], &rec);
        if (!result) continue;
        // A saddle cell is crossed by two segments and needs four points; another crossing has one
        // segment with two.
        const int points = result == kSaddleCrossing ? 4 : 2;
        // The test uses the points before they are turned, so the label boxes must be in the
        // coordinates of the sample grid.
        if (skipUnderLabels && TouchesAnyLabel(labels, rec, points)) continue;
        if (turn)
          for (int i = 0; i < points; ++i) turn->Apply(rec.x[i], rec.y[i]);
        for (int i = 0; i < points; i += 2)
          DrawLineExtended(dc, rec.x[i], rec.y[i], rec.x[i + 1], rec.y[i + 1], 1);
      }
    }
  }
}
