// Isoline labels: the rotated text box along a contour segment, the view slot
// a segment belongs to, the labels' drawing, and contour segments cut back so
// that they stop short of a label instead of running through its text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TqChart/frame/TqTextAngle.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "platform/gdi/DC.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct SSegment {
  double px, py, qx, qy;
};

SSegment SegmentAt(const CTqIMapOverlay::CIntersections* s, int index) {
  return {s->x[index], s->y[index], s->x[index + 1], s->y[index + 1]};
}

}  // namespace

CTqIsolineLabel* CTqIMapOverlay::_CreateLabel(CDC* dc, const CString& text, const CIntersections* segment,
                                              int levelIndex) {
  const double x0 = segment->x[0], y0 = segment->y[0], x1 = segment->x[1], y1 = segment->y[1];
  double angle = std::atan2(y1 - y0, x1 - x0) * 180.0 / kPi;
  if (angle > 90.0)
    angle -= 180.0;
  else if (angle < -90.0)
    angle += 180.0;

  // The box lies as the text is drawn: along the segment, or leaning less where the segment
  // stands steep; in the angle it appears at on screen when the chart's axes are scaled differently.
  const double ratio = GetAspectRatioOfChart();
  double t = (TqReadableLabelAngle(angle + m_labelFrameTurn, ratio) - m_labelFrameTurn) * kPi / 180.0;
  if (ratio != 1.0) t = std::atan2(std::sin(t) * ratio, std::cos(t));

  const CSize extent = dc ? dc->GetTextExtent(text) : CSize(0, 0);
  const double hx = extent.cx / 2.0, hy = extent.cy / 2.0;

  const double mx = (x0 + x1) / 2.0, my = (y0 + y1) / 2.0;
  double ax = 0.0, ay = 0.0;
  GetPixels(mx, my, &ax, &ay);
  // Unit vectors along (u) and across (v) the text, with y pointing up.
  const double ux = std::cos(t), uy = std::sin(t);
  const double vx = -uy, vy = ux;
  const double along[4] = {-hx, hx, hx, -hx};
  const double across[4] = {-hy, -hy, hy, hy};

  // A label is whole inside the view or not made: one that reaches past the
  // view's edge would be drawn cut, and its slot is better left to another.
  CTqRectangle view;
  GetView(&view);
  const double left = std::min(view.x0, view.x1), right = std::max(view.x0, view.x1);
  const double bottom = std::min(view.y0, view.y1), top = std::max(view.y0, view.y1);
  double corners[4][2];
  for (int i = 0; i < 4; ++i) {
    const double dx = along[i] * ux + across[i] * vx;
    const double dy = along[i] * uy + across[i] * vy;
    GetWorldCoords(ax + dx, ay - dy, &corners[i][0], &corners[i][1]);
    if (!(corners[i][0] >= left && corners[i][0] <= right && corners[i][1] >= bottom && corners[i][1] <= top))
      return nullptr;
  }

  auto* label = new CTqIsolineLabel(text, mx, my, angle);
  label->m_levelIndex = levelIndex;
  for (int i = 0; i < 4; ++i) label->m_nodes[i].SetData(corners[i][0], corners[i][1], 0.0);
  label->m_width = std::hypot(
      label->m_nodes[CTqIsolineLabel::FrontBottom].x - label->m_nodes[CTqIsolineLabel::BackBottom].x,
      label->m_nodes[CTqIsolineLabel::FrontBottom].y - label->m_nodes[CTqIsolineLabel::BackBottom].y);
  label->m_box.UpdateDerivedData();
  return label;
}

bool CTqIMapOverlay::_Segment2jk(const CIntersections* segment, int& column, int& row) {
  CTqRectangle view;
  GetView(&view);
  const double mx = (segment->x[0] + segment->x[1]) / 2.0;
  const double my = (segment->y[0] + segment->y[1]) / 2.0;
  const double fx = (mx - view.x0) / (view.x1 - view.x0);
  const double fy = (my - view.y0) / (view.y1 - view.y0);
  // Written so that a NaN (an empty view) also fails.
  if (!(fx >= 0.0 && fx < 1.0 && fy >= 0.0 && fy < 1.0)) return false;
  column = std::min(static_cast<int>((m_labelSlotsX + 1) * fx), m_labelSlotsX);
  row = std::min(static_cast<int>((m_labelSlotsY + 1) * fy), m_labelSlotsY);
  return true;
}

CTqIMapOverlay::EIsolineDrawCode CTqIMapOverlay::_LabelSegmentIntersect(const CTqIsolineLabel* label,
                                                                        const CIntersections* segment,
                                                                        int index) {
  const SSegment s = SegmentAt(segment, index);
  const bool first = label->m_box.IsInside(s.px, s.py);
  const bool second = label->m_box.IsInside(s.qx, s.qy);
  if (first && second) return Inside;
  if (first) return Begin;
  if (second) return End;
  if (label->m_box.IsInside((s.px + s.qx) / 2.0, (s.py + s.qy) / 2.0)) return Center;
  return Outside;
}

void CTqIMapOverlay::_CutBegin(const CTqIsolineLabel* label, const CIntersections* segment, int index,
                               double* const out) const {
  const SSegment s = SegmentAt(segment, index);
  const double length = std::hypot(s.qx - s.px, s.qy - s.py);
  const double h = std::min(label->m_width / 2.0, length);
  const double f = length > 0.0 ? (length - h) / length : 0.0;
  out[0] = s.qx + (s.px - s.qx) * f;
  out[1] = s.qy + (s.py - s.qy) * f;
  out[2] = s.qx;
  out[3] = s.qy;
}

void CTqIMapOverlay::_CutEnd(const CTqIsolineLabel* label, const CIntersections* segment, int index,
                             double* const out) const {
  const SSegment s = SegmentAt(segment, index);
  const double length = std::hypot(s.qx - s.px, s.qy - s.py);
  const double h = std::min(label->m_width / 2.0, length);
  const double f = length > 0.0 ? (length - h) / length : 0.0;
  out[0] = s.px;
  out[1] = s.py;
  out[2] = s.px + (s.qx - s.px) * f;
  out[3] = s.py + (s.qy - s.py) * f;
}

void CTqIMapOverlay::_CutCenter(const CTqIsolineLabel* label, const CIntersections* segment, int index,
                                double* const out) const {
  const SSegment s = SegmentAt(segment, index);
  const double mx = (s.px + s.qx) / 2.0, my = (s.py + s.qy) / 2.0;
  const double e = std::hypot(mx - s.px, my - s.py);
  const double h = std::min(label->m_width / 2.0, e);
  const double f = e > 0.0 ? (e - h) / e : 0.0;
  out[0] = s.px;
  out[1] = s.py;
  out[2] = s.px + (mx - s.px) * f;
  out[3] = s.py + (my - s.py) * f;
  out[4] = s.qx + (mx - s.qx) * f;
  out[5] = s.qy + (my - s.qy) * f;
  out[6] = s.qx;
  out[7] = s.qy;
}

void CTqIMapOverlay::_DrawTrimmedSegments(CDC* dc, const CTqIsolineLabel* label, EIsolineDrawCode code,
                                          const CIntersections* segment, int index) {
  double p[8];
  switch (code) {
    case Outside:
      DrawLineExtended(dc, segment->x[index], segment->y[index], segment->x[index + 1], segment->y[index + 1],
                       1);
      break;
    case Center:
      _CutCenter(label, segment, index, p);
      DrawLineExtended(dc, p[0], p[1], p[2], p[3], 1);
      DrawLineExtended(dc, p[4], p[5], p[6], p[7], 1);
      break;
    case End:
      _CutEnd(label, segment, index, p);
      DrawLineExtended(dc, p[0], p[1], p[2], p[3], 1);
      break;
    case Begin:
      _CutBegin(label, segment, index, p);
      DrawLineExtended(dc, p[0], p[1], p[2], p[3], 1);
      break;
    case Inside:
      break;
  }
}

void CTqIMapOverlay::_AddTrimmedSegments(CTqPolyLineSet& set, const CTqIsolineLabel* label,
                                         EIsolineDrawCode code, const CIntersections* segment, int index) {
  double p[8];
  switch (code) {
    case Outside:
      AddLineExtended(set, segment->x[index], segment->y[index], segment->x[index + 1], segment->y[index + 1],
                      1);
      break;
    case Center:
      _CutCenter(label, segment, index, p);
      AddLineExtended(set, p[0], p[1], p[2], p[3], 1);
      AddLineExtended(set, p[4], p[5], p[6], p[7], 1);
      break;
    case End:
      _CutEnd(label, segment, index, p);
      AddLineExtended(set, p[0], p[1], p[2], p[3], 1);
      break;
    case Begin:
      _CutBegin(label, segment, index, p);
      AddLineExtended(set, p[0], p[1], p[2], p[3], 1);
      break;
    case Inside:
      break;
  }
}

void CTqIMapOverlay::DrawLineLabelsExcluded(CDC* dc, const std::list<CTqIsolineLabel*>& labels,
                                            const CIntersections* segment, int index) {
  // Only the first label that touches the segment cuts it.
  for (const CTqIsolineLabel* label : labels) {
    const EIsolineDrawCode code = _LabelSegmentIntersect(label, segment, index);
    if (code != Outside) {
      _DrawTrimmedSegments(dc, label, code, segment, index);
      return;
    }
  }
  _DrawTrimmedSegments(dc, nullptr, Outside, segment, index);
}

void CTqIMapOverlay::AddLineLabelsExcluded(CTqPolyLineSet& set, const std::list<CTqIsolineLabel*>& labels,
                                           const CIntersections* segment, int index) {
  for (const CTqIsolineLabel* label : labels) {
    const EIsolineDrawCode code = _LabelSegmentIntersect(label, segment, index);
    if (code != Outside) {
      _AddTrimmedSegments(set, label, code, segment, index);
      return;
    }
  }
  _AddTrimmedSegments(set, nullptr, Outside, segment, index);
}

void CTqIMapOverlay::DrawIsolineLabels(CDC* dc, const std::list<CTqIsolineLabel*>& labels) {
  const COLORREF oldColor = dc->SetTextColor(static_cast<COLORREF>(GetLineColor(Isoline)));
  const UINT oldAlign = dc->SetTextAlign(TA_BASELINE | TA_CENTER);
  const EIsolineLabelType type = GetIsolineLabelType();
  const int oldMode = dc->SetBkMode(type == TransparentLabel ? TRANSPARENT : OPAQUE);

  SFontSize* font = ScaleFont(0.9);
  EnableVerticalTextCentering(1);
  CalculateFontHeight(dc);
  for (const CTqIsolineLabel* label : labels) {
    DrawTextAngled(dc, label->m_x, label->m_y, TqReadableLabelAngle(label->m_angle, GetAspectRatioOfChart()),
                   label->m_text, 1);
    if (type == FrameOpaqueLabel) {
      const CTqTriNode* n = label->m_nodes;
      for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        DrawLine(dc, n[i].x, n[i].y, n[j].x, n[j].y, 1);
      }
    }
  }
  EnableVerticalTextCentering(0);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColor);
  RescaleFont(font);
}

void CTqIMapOverlay::_ThinLabelSlots(CTqIsolineLabel** slots, int columns, int rows,
                                     std::list<CTqIsolineLabel*>& labels) const {
  auto slot = [&](int c, int r) -> CTqIsolineLabel*& { return slots[static_cast<size_t>(r) * columns + c]; };
  const int around[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  const int direct[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  auto inside = [&](int c, int r) { return c >= 0 && c < columns && r >= 0 && r < rows; };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      CTqIsolineLabel* label = slot(c, r);
      if (!label) continue;
      if (IsRemoveCollidingLabelsEnabled()) {
        const CTqRectangle box = label->m_box.GetTranscribedBox();
        for (const auto& step : around) {
          if (!inside(c + step[0], r + step[1])) continue;
          CTqIsolineLabel*& other = slot(c + step[0], r + step[1]);
          if (other && box.IsOverlapping(other->m_box.GetTranscribedBox(), false)) {
            delete other;
            other = nullptr;
          }
        }
      }
      if (IsRemoveAdjacentIdenticalLabelsEnabled()) {
        for (const auto& step : direct) {
          if (!inside(c + step[0], r + step[1])) continue;
          CTqIsolineLabel*& other = slot(c + step[0], r + step[1]);
          if (other && other->m_text == label->m_text) {
            delete other;
            other = nullptr;
          }
        }
      }
    }
  }
  const size_t count = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  for (size_t i = 0; i < count; ++i)
    if (slots[i]) labels.push_back(slots[i]);
}

void CTqIMapOverlay::_PlaceLabelsOnPieces(CDC* dc, const std::vector<SLabelSegment>& segments,
                                          const std::vector<CString>& texts,
                                          const std::function<bool(const CTqIsolineLabel*)>& fits,
                                          CTqIsolineLabel** slots, int columns, int rows) {
  const size_t count = segments.size();
  const int levels = static_cast<int>(texts.size());
  if (count == 0 || levels == 0 || columns < 1 || rows < 1) return;
  auto slot = [&](int c, int r) -> CTqIsolineLabel*& { return slots[static_cast<size_t>(r) * columns + c]; };

  // Each segment on the device: its ends, its midpoint and its slot (column -1: none).
  struct SOnDevice {
    double ax, ay, bx, by, mx, my, length;
    int column = -1, row = -1;
  };
  std::vector<SOnDevice> device(count);
  for (size_t i = 0; i < count; ++i) {
    const SLabelSegment& s = segments[i];
    SOnDevice& d = device[i];
    GetPixels(s.x0, s.y0, &d.ax, &d.ay);
    GetPixels(s.x1, s.y1, &d.bx, &d.by);
    d.mx = (d.ax + d.bx) / 2.0;
    d.my = (d.ay + d.by) / 2.0;
    d.length = std::hypot(d.bx - d.ax, d.by - d.ay);
    CIntersections one;
    one.x[0] = s.x0, one.y[0] = s.y0, one.x[1] = s.x1, one.y[1] = s.y1;
    int c = 0, r = 0;
    if (s.level >= 0 && s.level < levels && _Segment2jk(&one, c, r) && c >= 0 && c < columns && r >= 0 &&
        r < rows)
      d.column = c, d.row = r;
  }

  // The pieces of line: segments of one level whose ends meet on the device (the two elements
  // beside an edge cut it at the same point, to rounding) belong to one piece.
  std::vector<size_t> parent(count);
  std::iota(parent.begin(), parent.end(), size_t(0));
  auto root = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  // Ends are filed by the pixel they lie in, and also by a neighbouring pixel where they lie
  // within kMeet of its side, so that each end finds every end that meets it in its own pixel.
  constexpr double kMeet = 0.01;  // pixels
  auto cell = [](int level, int64_t ix, int64_t iy) {
    return (static_cast<uint64_t>(ix) * 0x9E3779B97F4A7C15ull) ^
           (static_cast<uint64_t>(iy) * 0xC2B2AE3D27D4EB4Full) ^ static_cast<uint64_t>(level);
  };
  std::unordered_map<uint64_t, size_t> first;  // a pixel's first filed end
  struct SFiled {
    size_t end, next;
  };
  std::vector<SFiled> filed;
  constexpr size_t kNone = std::numeric_limits<size_t>::max();
  first.reserve(2 * count);
  filed.reserve(2 * count);
  for (size_t e = 0; e < 2 * count; ++e) {
    const size_t i = e / 2;
    const int level = segments[i].level;
    const SOnDevice& d = device[i];
    const double x = e % 2 ? d.bx : d.ax, y = e % 2 ? d.by : d.ay;
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e15 || std::fabs(y) > 1e15) continue;
    const int64_t ix = static_cast<int64_t>(std::floor(x)), iy = static_cast<int64_t>(std::floor(y));
    const auto own = first.find(cell(level, ix, iy));
    for (size_t f = own == first.end() ? kNone : own->second; f != kNone; f = filed[f].next) {
      const size_t j = filed[f].end / 2;
      const SOnDevice& o = device[j];
      const double ox = filed[f].end % 2 ? o.bx : o.ax, oy = filed[f].end % 2 ? o.by : o.ay;
      if (segments[j].level == level && std::hypot(ox - x, oy - y) <= kMeet) parent[root(i)] = root(j);
    }
    const int64_t nx = x - double(ix) <= kMeet ? -1 : double(ix) + 1.0 - x <= kMeet ? 1 : 0;
    const int64_t ny = y - double(iy) <= kMeet ? -1 : double(iy) + 1.0 - y <= kMeet ? 1 : 0;
    const int64_t around[4][2] = {{0, 0}, {nx, 0}, {0, ny}, {nx, ny}};
    for (int c = 0; c < 4; ++c) {
      if ((c == 1 && nx == 0) || (c == 2 && ny == 0) || (c == 3 && (nx == 0 || ny == 0))) continue;
      const auto [at, added] =
          first.try_emplace(cell(level, ix + around[c][0], iy + around[c][1]), filed.size());
      filed.push_back({e, added ? kNone : at->second});
      if (!added) at->second = filed.size() - 1;
    }
  }
  // Each piece's length and middle (the midpoints' mean, by length).
  struct SPiece {
    double length = 0.0, mx = 0.0, my = 0.0;
    std::vector<size_t> members;
    size_t slots = 0;  // how many slots its segments lie in
  };
  std::unordered_map<size_t, SPiece> pieces;
  for (size_t i = 0; i < count; ++i) {
    SPiece& piece = pieces[root(i)];
    piece.length += device[i].length;
    piece.mx += device[i].mx * device[i].length;
    piece.my += device[i].my * device[i].length;
    piece.members.push_back(i);
  }

  // A label's size per level, from its text in the font selected into the device context.
  std::vector<double> width(static_cast<size_t>(levels)), apart(static_cast<size_t>(levels));
  for (int l = 0; l < levels; ++l) {
    const CSize extent = dc ? dc->GetTextExtent(texts[static_cast<size_t>(l)]) : CSize(0, 0);
    width[static_cast<size_t>(l)] = extent.cx;
    apart[static_cast<size_t>(l)] = 4.0 * std::hypot(double(extent.cx), double(extent.cy));
  }
  auto longEnough = [&](const SPiece& piece, int level) {
    return level >= 0 && level < levels && piece.length >= 3.0 * width[static_cast<size_t>(level)];
  };

  std::vector<std::vector<std::pair<double, double>>> anchors(static_cast<size_t>(levels));
  std::vector<CTqIsolineLabel*> placed;
  // How far a segment's midpoint lies from the nearest label of its level (infinity: none yet).
  auto fromLevel = [&](size_t i) {
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& [x, y] : anchors[static_cast<size_t>(segments[i].level)])
      nearest = std::min(nearest, std::hypot(x - device[i].mx, y - device[i].my));
    return nearest;
  };
  // The switch against equal text in a direct neighbour slot keeps a line from repeating its
  // label slot after slot; it holds for the repeats only, since the label beside a piece's first
  // one may stand on another line of the level (a valley's other side) and name that line.
  auto place = [&](size_t i, bool repeat) {
    const SOnDevice& d = device[i];
    const int level = segments[i].level;
    if (d.column < 0 || slot(d.column, d.row) || fromLevel(i) < apart[static_cast<size_t>(level)])
      return false;
    CIntersections one;
    const SLabelSegment& s = segments[i];
    one.x[0] = s.x0, one.y[0] = s.y0, one.x[1] = s.x1, one.y[1] = s.y1;
    CTqIsolineLabel* label = _CreateLabel(dc, texts[static_cast<size_t>(level)], &one, level);
    if (!label) return false;
    bool refused = fits && !fits(label);
    if (!refused && IsRemoveCollidingLabelsEnabled()) {
      const CTqRectangle box = label->m_box.GetTranscribedBox();
      for (const CTqIsolineLabel* other : placed)
        refused = refused || box.IsOverlapping(other->m_box.GetTranscribedBox(), false);
    }
    if (!refused && repeat && IsRemoveAdjacentIdenticalLabelsEnabled()) {
      const int direct[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
      for (const auto& step : direct) {
        const int c = d.column + step[0], r = d.row + step[1];
        if (c >= 0 && c < columns && r >= 0 && r < rows && slot(c, r) && slot(c, r)->m_text == label->m_text)
          refused = true;
      }
    }
    if (refused) {
      delete label;
      return false;
    }
    slot(d.column, d.row) = label;
    placed.push_back(label);
    anchors[static_cast<size_t>(level)].emplace_back(d.mx, d.my);
    return true;
  };

  // First one label on every piece long enough to carry it, as near its middle as a label fits.
  std::vector<SPiece*> order;
  for (auto& [key, piece] : pieces) {
    piece.mx /= piece.length > 0.0 ? piece.length : 1.0;
    piece.my /= piece.length > 0.0 ? piece.length : 1.0;
    order.push_back(&piece);
  }
  for (SPiece* piece : order) {
    std::vector<int> in;
    for (size_t i : piece->members)
      if (device[i].column >= 0) in.push_back(device[i].row * columns + device[i].column);
    std::sort(in.begin(), in.end());
    piece->slots = static_cast<size_t>(std::unique(in.begin(), in.end()) - in.begin());
  }
  // The pieces with the fewest slots to choose from go first, and of those the longest.
  std::sort(order.begin(), order.end(), [](const SPiece* a, const SPiece* b) {
    if (a->slots != b->slots) return a->slots < b->slots;
    return a->length != b->length ? a->length > b->length : a->members.front() < b->members.front();
  });
  for (SPiece* piece : order) {
    if (!longEnough(*piece, segments[piece->members.front()].level)) continue;
    std::vector<size_t>& members = piece->members;
    auto offMiddle = [&](size_t i) { return std::hypot(device[i].mx - piece->mx, device[i].my - piece->my); };
    std::stable_sort(members.begin(), members.end(),
                     [&](size_t a, size_t b) { return offMiddle(a) < offMiddle(b); });
    for (size_t i : members)
      if (place(i, false)) break;
  }

  // Then further labels, each where its level's nearest label lies farthest, and only where that
  // is two slot diagonals away at least: a line takes a label about every other slot.
  CTqRectangle view;
  GetView(&view);
  double vx0 = 0.0, vy0 = 0.0, vx1 = 0.0, vy1 = 0.0;
  GetPixels(view.x0, view.y0, &vx0, &vy0);
  GetPixels(view.x1, view.y1, &vx1, &vy1);
  const double repeat = 2.0 * std::hypot((vx1 - vx0) / columns, (vy1 - vy0) / rows);
  std::priority_queue<std::pair<double, size_t>> farthest;
  for (const SPiece* piece : order) {
    if (!longEnough(*piece, segments[piece->members.front()].level)) continue;
    for (size_t i : piece->members)
      if (device[i].column >= 0) farthest.emplace(fromLevel(i), i);
  }
  while (!farthest.empty()) {
    const auto [distance, i] = farthest.top();
    farthest.pop();
    const SOnDevice& d = device[i];
    if (slot(d.column, d.row) || distance < std::max(repeat, apart[static_cast<size_t>(segments[i].level)]))
      continue;
    const double now = fromLevel(i);
    if (now < distance) {
      farthest.emplace(now, i);
      continue;
    }
    place(i, true);
  }
}
