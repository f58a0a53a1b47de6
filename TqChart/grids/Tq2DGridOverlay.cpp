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
  const int n = m_nColors + 2;
  blue.assign(n, 0);
  green.assign(n, 0);
  red.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    COLORREF colour = 0;
    LOGBRUSH lb{};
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
  return std::clamp(GetColorIndex(value), 0, m_nColors + 1);
}

bool CTq2DGridOverlay::_GridColorForValue(unsigned char* p, float value, EColoringType coloring,
                                          const std::vector<unsigned char>& blue,
                                          const std::vector<unsigned char>& green,
                                          const std::vector<unsigned char>& red, int deleted,
                                          int& index) const {
  if (std::isnan(value)) {
    index = deleted;
    return true;
  }
  if (coloring == DiscreteColoring) {
    index = std::clamp(GetColorIndex(value), 0, deleted);
    return true;
  }
  if (coloring == ContinuousColoring && !TqBlendColorForValue(*this, value, blue, green, red, p)) {
    index = deleted;
    return true;
  }
  return false;
}

namespace {

// Sample c of n evenly spread from a to b; a single sample lies at a.
double Sample(double a, double b, int c, int n) { return n > 1 ? a + (b - a) * c / (n - 1) : a; }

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
  for (const CTqIsolineLabel* label : labels)
    for (int i = 0; i < points; ++i)
      if (label->m_box.IsInside(rec.x[i], rec.y[i])) return true;
  return false;
}

// Whether the classes on both sides of a label's line stay in sight: the samples on each side of
// the line, connected to the label, cover at least four times the label's box. On a ring about a
// small patch or a narrow lens the box, opaque on most maps, would hide much of what the line
// encloses, down to all of it. A side without values next to the box leaves the label be. visited
// is scratch of one flag per sample, all clear before and after.
bool LeavesItsClassesInSight(const CTqIsolineLabel& label, const CTqArray2D<float>& s, double x0, double y0,
                             double x1, double y1, float deleteValue, float level,
                             std::vector<unsigned char>& visited) {
  const int nx = s.size, ny = s.size2;
  const double dx = (x1 - x0) / (nx - 1), dy = (y1 - y0) / (ny - 1);
  if (!(dx != 0.0 && dy != 0.0)) return true;
  // Across the labelled segment at its midpoint, which lies on the line; how far the box reaches
  // that way, and the box's area in samples.
  const double turn = label.m_angle * 3.14159265358979323846 / 180.0;
  const double px = -std::sin(turn), py = std::cos(turn);
  const CTqTriNode* n = label.m_nodes;
  double reach = 0.0;
  for (int i = 0; i < 4; ++i)
    reach = std::max(reach, std::fabs((n[i].x - label.m_x) * px + (n[i].y - label.m_y) * py));
  reach += std::hypot(dx, dy);
  const double height = std::hypot(n[CTqIsolineLabel::BackTop].x - n[CTqIsolineLabel::BackBottom].x,
                                   n[CTqIsolineLabel::BackTop].y - n[CTqIsolineLabel::BackBottom].y);
  const double boxSamples = label.m_width * height / std::fabs(dx * dy);
  const size_t enough = static_cast<size_t>(std::min(4.0 * boxSamples, double(nx) * ny)) + 1;
  const auto value = [&](int index) { return s(index % nx, index / nx); };
  const auto above = [&](int index) { return value(index) >= level; };
  std::vector<int> patch;
  bool sides[2] = {false, false};  // whether the sample on each side lies at or above the level
  for (int side = 0; side < 2; ++side) {
    // The sample nearest to the point just past the box on this side of the line.
    const double sign = side == 0 ? reach : -reach;
    const double fx = (label.m_x + sign * px - x0) / dx, fy = (label.m_y + sign * py - y0) / dy;
    if (!(fx > -0.5 && fx < nx - 0.5 && fy > -0.5 && fy < ny - 0.5)) return true;
    const int seed = int(std::lround(fy)) * nx + int(std::lround(fx));
    if (TqIsDeleteValue(value(seed), deleteValue)) return true;
    sides[side] = above(seed);
    // The samples of that side connected to it, until there are enough.
    patch.assign(1, seed);
    visited[size_t(seed)] = 1;
    for (size_t next = 0; next < patch.size() && patch.size() < enough; ++next) {
      const int c = patch[next] % nx, r = patch[next] / nx;
      const int around[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
      for (const auto& p : around) {
        if (p[0] < 0 || p[0] >= nx || p[1] < 0 || p[1] >= ny) continue;
        const int index = p[1] * nx + p[0];
        if (visited[size_t(index)] || TqIsDeleteValue(value(index), deleteValue) ||
            above(index) != sides[side])
          continue;
        visited[size_t(index)] = 1;
        patch.push_back(index);
      }
    }
    for (const int index : patch) visited[size_t(index)] = 0;
    if (patch.size() < enough) return false;
  }
  return sides[0] != sides[1];
}

}  // namespace

void CTq2DGridOverlay::_PlaceIsolineLabels(CDC* dc, const CTqArray2D<float>& samples, double x0, double y0,
                                           double x1, double y1, float deleteValue,
                                           std::list<CTqIsolineLabel*>& labels) {
  const int nx = samples.size, ny = samples.size2;
  const int n = m_pValues ? m_nColors : 0;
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
  std::vector<unsigned char> visited(static_cast<size_t>(nx) * ny, 0);
  for (int m = 0; m <= sy && h / 3 + m * h < ny - 1; ++m) {
    const int rBegin = h / 3 + m * h, rEnd = std::min(rBegin + h, ny - 1);
    for (int l = 0; l <= sx && g / 3 + l * g < nx - 1; ++l) {
      const int cBegin = g / 3 + l * g, cEnd = std::min(cBegin + g, nx - 1);
      bool placed = false;
      for (int r = rBegin; r < rEnd && !placed; ++r) {
        for (int c = cBegin; c < cEnd && !placed; ++c) {
          const CRectElement cell = SampleCell(samples, x0, y0, x1, y1, c, r, deleteValue);
          for (int t = 0; t < n; ++t) {
            const int i = (cursor + t) % n;
            if (!_FindIntersections(&cell, m_pValues[i], &rec)) continue;
            CString text;
            text.Format(key, static_cast<double>(m_pValues[i]));
            slot(l, m) = _CreateLabel(dc, text, &rec, i);
            if (slot(l, m) && !LeavesItsClassesInSight(*slot(l, m), samples, x0, y0, x1, y1, deleteValue,
                                                       m_pValues[i], visited)) {
              delete slot(l, m);
              slot(l, m) = nullptr;
            }
            if (!slot(l, m)) continue;  // it would reach past the view or hide what its line rings
            cursor = (i + 1) % n;
            placed = true;
            break;
          }
        }
      }
    }
  }

  _ThinLabelSlots(slots.data(), columns, rows, labels);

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
      const int gap = std::max(1, _FeatherWidth2IsolineGap(feather, &cell));
      for (int m = 0; m < n; m += gap) {
        const int result = _FindIntersections(&cell, m_pValues[m], &rec);
        if (!result) continue;
        const int points = result == kSaddleCrossing ? 4 : 2;
        if (skipUnderLabels && TouchesAnyLabel(labels, rec, points)) continue;
        if (turn)
          for (int i = 0; i < points; ++i) turn->Apply(rec.x[i], rec.y[i]);
        for (int i = 0; i < points; i += 2)
          DrawLineExtended(dc, rec.x[i], rec.y[i], rec.x[i + 1], rec.y[i + 1], 1);
      }
    }
  }
}
