// Isolines of CTq2DOrthoGridOverlay and their labels. The visible part of the
// grid is first resampled onto a regular sample grid a few pixels apart, with
// the cell interpolation of the shading, so that the lines follow the shaded
// colours, end half way to missing values and can treat land as a plateau.
// Every sample cell is then cut with every palette level and the short
// segments are drawn. Labels sit on a coarse grid of view slots, at most one
// per slot, and are placed before the lines so that transparent labels keep
// the lines off their text.
#include <algorithm>
#include <cmath>
#include <vector>

#include "TqChart/frame/TqTextAngle.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/grids/TqCellInterpolation.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "platform/gdi/DC.h"

namespace {

// Sample c of n evenly spread from a to b; a single sample lies at a.
double Sample(double a, double b, int c, int n) { return n > 1 ? a + (b - a) * c / (n - 1) : a; }

// The view clamped to the grid [-0.5, J - 0.5] x [-0.5, K - 0.5].
struct SClampedView {
  double x0, y0, x1, y1;
};

// The limits reach half a cell past the outer nodes: with jUpper 10, a view from 7.2 to 14 becomes
// 7.2 to 9.5. A view wholly beyond the grid comes back with its ends reversed, which is not
// corrected here.
SClampedView ClampView(const CTqRectangle& view, int jUpper, int kUpper) {
  return {std::max(-0.5, view.x0), std::max(-0.5, view.y0), std::min(jUpper - 0.5, view.x1),
          std::min(kUpper - 0.5, view.y1)};
}

// Sample cell (c, r) of the sample grid as a rectangle element.
CTqIMapOverlay::CRectElement SampleCell(const CTqArray2D<float>& s, const SClampedView& v, int c, int r,
                                        float deleteValue) {
  CTqIMapOverlay::CRectElement cell;
  cell.deleteValue = deleteValue;
  // Positions are worked out again from the indices, so v must be the clamped view the samples
  // were built with. The caller keeps c + 1 and r + 1 inside the sample grid.
  cell.x0 = Sample(v.x0, v.x1, c, s.size);
  cell.x1 = Sample(v.x0, v.x1, c + 1, s.size);
  cell.y0 = Sample(v.y0, v.y1, r, s.size2);
  cell.y1 = Sample(v.y0, v.y1, r + 1, s.size2);
  cell.z00 = s(c, r);
  cell.z10 = s(c + 1, r);
  cell.z01 = s(c, r + 1);
  cell.z11 = s(c + 1, r + 1);
  return cell;
}

bool TouchesAnyLabel(const std::list<CTqIsolineLabel*>& labels, const CTqIMapOverlay::CIntersections& rec,
                     int points) {
  // Only the crossing points are tested, not the line between them; points must not exceed the
  // number filled in rec. An empty list gives false.
  for (const CTqIsolineLabel* label : labels)
    for (int i = 0; i < points; ++i)
      if (label->m_box.IsInside(rec.x[i], rec.y[i])) return true;
  return false;
}

}  // namespace

// The samples of the visible grid, or false when the view holds no sample
// cell. Land (withLand) becomes a plateau at 10.
bool CTq2DOrthoGridOverlay::_BuildIsolineSamples(CDC* dc, int withLand, CTqArray2D<float>& samples) {
  float D = 0.0f;
  const CTqArray2D<float>* values = _GridValues(D);
  if (!values) return false;
  const int J = values->upperBound, K = values->upperBound2;
  CTqRectangle view;
  GetView(&view);
  const SClampedView v = ClampView(view, J, K);
  // Pixel rows grow downwards while y grows upwards, so py0 is the larger of the two rows and the
  // height below is py0 - py1.
  int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  GetPixels(v.x0, v.y0, &px0, &py0);
  GetPixels(v.x1, v.y1, &px1, &py1);
  const SCellRange cells = _VisibleCells(J, K);
  CalculatePrinterScaling(dc);
  // The 1 in the list keeps the divisor positive. Pixels 100 to 499 with a step of 4 give 400 / 4
  // = 100 columns.
  const int step = std::max({GetPrinterScaling(), m_bilinearIsolineResolution, 1});
  const int nx = (px1 - px0 + 1) / step;
  const int ny = (py0 - py1 + 1) / step;
  // Stops for a view beside the grid or narrower than one step: 3 pixels at a step of 4 give 0
  // samples. A single column or row passes, but the drawing loop then finds no cell to cut.
  if (nx <= 0 || ny <= 0) return false;
  if (!samples.Create(nx, ny, 0, 0)) return false;

  const int smooth = IsSmoothEdge() ? 16 : 0;
  for (int r = 0; r < ny; ++r) {
    const double y = Sample(v.y0, v.y1, r, ny);
    for (int c = 0; c < nx; ++c) {
      const double x = Sample(v.x0, v.x1, c, nx);
      float& out = samples(c, r);
      // Preset to missing, so a sample skipped by the next test holds the delete value. Rounding
      // can push the last sample just past the edge, and the negated test also rejects NaN before
      // the casts to int.
      out = D;
      if (!(x >= v.x0 && x <= v.x1 && y >= v.y0 && y <= v.y1)) continue;
      // floor, not a plain cast, because x may be negative: x = -0.3 gives j0 = -1 and s = 0.7.
      // With jStart 0 both jLo and jHi are then 0, so the outer half cell repeats the edge node
      // instead of reading outside the array.
      const int j0 = static_cast<int>(std::floor(x));
      const int k0 = static_cast<int>(std::floor(y));
      const int jLo = std::max(j0, cells.jStart), jHi = std::min(j0 + 1, cells.jEnd);
      const int kLo = std::max(k0, cells.kStart), kHi = std::min(k0 + 1, cells.kEnd);
      const double s = x - j0, t = y - k0;
      const float corners[4] = {(*values)(jLo, kLo), (*values)(jHi, kLo), (*values)(jHi, kHi),
                                (*values)(jLo, kHi)};
      // Land is decided by interpolating per-corner indicators, not the values. Missing corners,
      // or all corners without a palette, count as water. The test precedes the missing-value
      // handling, so a sample on the land side gets the plateau even when another corner is
      // missing.
      if (withLand) {
        float indicators[4];
        for (int i = 0; i < 4; ++i)
          indicators[i] =
              (m_pPalette && !TqIsDeleteValue(corners[i], D) && m_pPalette->IsLandValue(corners[i]))
                  ? kLandCorner
                  : kWaterCorner;
        if (InterpolateBilinear(indicators, s, t) > 0) {
          out = kLandPlateau;
          continue;
        }
      }
      // Corners run around the cell, but the bits run row by row, so corner 3 carries 4 and corner
      // 2 carries 8. With only corner 2 missing the code is 8, or 24 with smooth edges.
      const int code = smooth | (TqIsDeleteValue(corners[0], D) ? 1 : 0) |
                       (TqIsDeleteValue(corners[1], D) ? 2 : 0) | (TqIsDeleteValue(corners[3], D) ? 4 : 0) |
                       (TqIsDeleteValue(corners[2], D) ? 8 : 0);
      out = static_cast<float>(InterpolateCellValue(code, corners, D, s, t));
    }
  }
  return true;
}

void CTq2DOrthoGridOverlay::_DrawIsolineSegments(CDC* dc, const CTqArray2D<float>& samples,
                                                 const std::list<CTqIsolineLabel*>& labels,
                                                 const std::vector<CTqSegmentPresentation*>* presentations) {
  float D = 0.0f;
  const CTqArray2D<float>* values = _GridValues(D);
  if (!values) return;
  CTqRectangle view;
  GetView(&view);
  const SClampedView v = ClampView(view, values->upperBound, values->upperBound2);
  // Without class values there are no levels and nothing is drawn. When presentations is given, it
  // must hold an entry for each of these levels.
  const int n = m_pValues ? m_nColors : 0;
  const bool skipUnderLabels = IsIsolineLabelDrawEnabled() && GetIsolineLabelType() == TransparentLabel;
  const int feather = _GetFeatherWidth(dc);
  CIntersections rec;

  for (int c = 0; c + 1 < samples.size; ++c) {
    for (int r = 0; r + 1 < samples.size2; ++r) {
      const CRectElement cell = SampleCell(samples, v, c, r, D);
      // Levels are thinned by the gap: a gap of 3 draws levels 0, 3, 6 and so on. Counting starts
      // at 0 in each cell, so neighbours with equal gaps keep the same levels. The minimum of 1
      // keeps the loop advancing.
      const int gap = std::max(1, _FeatherWidth2IsolineGap(feather, &cell));
      for (int m = 0; m < n; m += gap) {
        const int result = _FindIntersections(&cell, m_pValues[m], &rec);
        if (!result) continue;
        // A saddle yields two separate segments, stored as point pairs 0-1 and 2-3. If a label
        // touches one of them, both are left out.
        const int points = result == kSaddleCrossing ? 4 : 2;
        if (skipUnderLabels && TouchesAnyLabel(labels, rec, points)) continue;
        // A null presentations means the caller has already selected one line style for all
        // levels.
        SLineStyle* style = presentations ? SelectLineStyle(dc, (*presentations)[m]) : nullptr;
        for (int i = 0; i < points; i += 2)
          DrawLineExtended(dc, rec.x[i], rec.y[i], rec.x[i + 1], rec.y[i + 1], 1);
        if (presentations) RestoreLineStyle(dc, style);
      }
    }
  }
}

void CTq2DOrthoGridOverlay::DrawIsolines(CDC* dc, int withLand) {
  CTqArray2D<float> samples;
  if (!_BuildIsolineSamples(dc, withLand, samples)) return;

  std::list<CTqIsolineLabel*> labels;
  const bool withLabels = IsIsolineLabelDrawEnabled() != 0;
  // The list owns the labels created here; they are deleted below, after drawing.
  if (withLabels) CreateIsolineLabels(dc, &samples, 1, labels);

  CTqSegmentPresentation presentation(GetLineThickness(Isoline), 0, CString(), CString(),
                                      static_cast<COLORREF>(GetLineColor(Isoline)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  _DrawIsolineSegments(dc, samples, labels, nullptr);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);

  // Labels are drawn after the lines, so an opaque text background covers the lines beneath it.
  if (withLabels) {
    DrawIsolineLabels(dc, labels);
    for (CTqIsolineLabel* label : labels) delete label;
    labels.clear();
  }
}

void CTq2DOrthoGridOverlay::DrawIsolinesColor(CDC* dc) {
  CTqArray2D<float> samples;
  if (!_BuildIsolineSamples(dc, 0, samples)) return;

  std::list<CTqIsolineLabel*> labels;
  const bool withLabels = IsIsolineLabelDrawEnabled() != 0;
  if (withLabels) CreateIsolineLabels(dc, &samples, 1, labels);

  // A negative colour count must not reach the vector sizes, where it would become a huge unsigned
  // number.
  const int n = std::max(m_nColors, 0);
  std::vector<CTqSegmentPresentation*> presentations(n);
  std::vector<COLORREF> colours(n);
  for (int i = 0; i < n; ++i) {
    COLORREF colour = static_cast<COLORREF>(GetColor(i));
    // A brush that reports its data overrides the palette colour. The result goes to both the line
    // presentation and the label table, so a label matches its line.
    LOGBRUSH lb{};
    if (m_pBrushes && m_pBrushes[i].GetLogBrush(&lb)) colour = lb.lbColor;
    colours[i] = colour;
    presentations[i] =
        new CTqSegmentPresentation(GetLineThickness(Isoline), 0, CString(), CString(), colour, 1);
  }
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  _DrawIsolineSegments(dc, samples, labels, &presentations);
  dc->SetGraphicsMode(mode);

  if (withLabels) {
    DrawIsolineLabelsColor(dc, labels, colours.data());
    for (CTqIsolineLabel* label : labels) delete label;
    labels.clear();
  }
  // Freed only now, since the segment drawing selects its styles from these objects.
  for (CTqSegmentPresentation* p : presentations) delete p;
}

void CTq2DOrthoGridOverlay::CreateIsolineLabels(CDC* dc, const CTqArray2D<float>* samples, int,
                                                std::list<CTqIsolineLabel*>& labels) {
  if (!samples || !samples->data) return;
  float D = 0.0f;
  const CTqArray2D<float>* values = _GridValues(D);
  if (!values) return;
  CTqRectangle view;
  GetView(&view);
  // The view is clamped afresh, so the samples must come from the same view and grid; otherwise
  // labels would be placed off their lines.
  const SClampedView v = ClampView(view, values->upperBound, values->upperBound2);
  _PlaceIsolineLabels(dc, *samples, v.x0, v.y0, v.x1, v.y1, D, labels);
}

void CTq2DOrthoGridOverlay::DrawIsolineLabelsColor(CDC* dc, const std::list<CTqIsolineLabel*>& labels,
                                                   const COLORREF* colours) {
  const EIsolineLabelType type = GetIsolineLabelType();
  // The alignment, background mode, font and vertical centring set here apply to all labels and
  // are undone after the loop. The font is scaled before its height is calculated.
  const UINT oldAlign = dc->SetTextAlign(TA_BASELINE | TA_CENTER);
  const int oldMode = dc->SetBkMode(type != TransparentLabel ? OPAQUE : TRANSPARENT);
  SFontSize* font = ScaleFont(0.9);
  EnableVerticalTextCentering(1);
  CalculateFontHeight(dc);

  for (const CTqIsolineLabel* label : labels) {
    // Without a colour table (or a level) the label takes the isoline colour.
    const COLORREF colour = static_cast<COLORREF>(
        colours && label->m_levelIndex >= 0 ? colours[label->m_levelIndex] : GetLineColor(Isoline));
    const COLORREF oldColor = dc->SetTextColor(colour);
    DrawTextAngled(dc, label->m_x, label->m_y, TqReadableLabelAngle(label->m_angle, GetAspectRatioOfChart()),
                   label->m_text, 1);
    if (type == FrameOpaqueLabel) {
      CTqSegmentPresentation frame(0.12f, 0, CString(), CString(), colour, 1);
      SLineStyle* style = SelectLineStyle(dc, &frame);
      const CTqTriNode* p = label->m_nodes;
      // The modulo closes the frame: the sides run 0-1, 1-2, 2-3 and 3-0.
      for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        DrawLine(dc, p[i].x, p[i].y, p[j].x, p[j].y, 1);
      }
      RestoreLineStyle(dc, style);
    }
    dc->SetTextColor(oldColor);
  }

  EnableVerticalTextCentering(0);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldMode);
  RescaleFont(font);
}
