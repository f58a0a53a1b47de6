/*
 * Lays out and draws the frame of a chart's plot, with one horizontal and one vertical axis, and
 * maps between world values and pixels. A new range gives label widths in characters, SetSpace
 * turns them into border pixels, GetCommonAxisBorder widens these to the largest among the
 * parent's coordinate systems, and SetRect hands the resulting end points to the axes. Setters
 * that stop at SetSpace leave the axes where they are until the next SetRect or AutoSize.
 * Character sizes come from SetFont and the band scale from CalculateDeviceScaleFactor, so both
 * belong before the layout for a device.
 */
#include "TqCoordinateSystem.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "TqChart.h"
#include "TqChartProcess.h"
#include "TqCustomAxis.h"
#include "TqLogAxis.h"
#include "TqManualAxis.h"
#include "TqPixelMath.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Wnd.h"
#include "suite/qty/qty.h"

namespace {

// The two masks share no bit and together fill the ten lowest bits (339 + 684 = 1023), so a single
// type bit among these belongs to exactly one direction.
constexpr int kHorizontalMask = 339;
constexpr int kVerticalMask = 684;

// Narrower than kVerticalMask: it accepts just the vertical types that AddAxis can build and
// GetAxisBorder can place.
bool IsVerticalClassType(int type) {
  return type == CTqChartDef::E_AXIS_VALUE_AXIS_Y || type == CTqChartDef::E_AXIS_VALUE_AXIS_LOGY ||
         type == CTqChartDef::E_AXIS_VALUE_AXIS_CUSTOMY || type == CTqChartDef::E_AXIS_VALUE_AXIS_MANUAL_Y;
}

// The last HiMetric2DevPoints answer. Keyed on everything the answer depends
// on (DC object and handle, mapping mode, printing, resolution, magnification,
// length), so a reused DC address or a changed mapping never gives a stale
// length. One per thread: drawing on two threads cannot mix their answers.
struct SHiMetricCache {
  const CDC* dc = nullptr;
  HDC attrib = nullptr;
  int mapMode = 0;
  int printing = 0;
  int dpiX = 0;
  float magnification = 0.0f;
  int hiMetric = 0;
  // Kept as a magnitude; HiMetric2DevPoints strips the sign before storing it.
  int result = 0;
  // Stays false until the first answer is stored, so the default key values can never count as a
  // hit.
  bool valid = false;
};
thread_local SHiMetricCache t_hiMetricCache;

// Mapping mode and similar settings are read from the attribute DC; the output handle stands in
// when no attribute DC is set.
HDC AttribOf(const CDC* dc) { return dc->m_hAttribDC ? dc->m_hAttribDC : dc->m_hDC; }

}  // namespace

CTqCoordinateSystem::CTqCoordinateSystem(float magnification)
    : m_magnification(magnification), m_title(TqChartLoadString(2460, "Untitled")) {}

// The axes are owned here and come from _NewAxis; deleting a direction that was never added is
// harmless, as its pointer is null.
CTqCoordinateSystem::~CTqCoordinateSystem() {
  delete m_horizontalAxis;
  delete m_verticalAxis;
}

// The aspect settings are stored before SetRect, which branches on them. Without a window m_rect
// keeps its value, and the layout waits for a later SetRect.
int CTqCoordinateSystem::Create(CWnd* wnd, EAspectType aspectType, double aspectRatio) {
  m_aspectType = aspectType;
  m_aspectRatio = aspectRatio;
  if (wnd) {
    RECT client;
    wnd->GetClientRect(&client);
    SetRect(client);
  }
  return 1;
}

// ---- Axes ----

CTqBaseAxis* CTqCoordinateSystem::_NewAxis(EAxisType type) const {
  if (type == E_AXIS_VALUE_AXIS_LOGX || type == E_AXIS_VALUE_AXIS_LOGY) return new CTqLogAxis(m_magnification);
  if (type == E_AXIS_VALUE_AXIS_CUSTOMX || type == E_AXIS_VALUE_AXIS_CUSTOMY)
    return new CTqCustomAxis(m_magnification);
  if (type == E_AXIS_VALUE_AXIS_MANUAL_X || type == E_AXIS_VALUE_AXIS_MANUAL_Y)
    return new CTqManualAxis(m_magnification);
  // Whatever is not logarithmic, custom or manual gets the base class, the time axis included.
  return new CTqBaseAxis(m_magnification);
}

// Adds one axis for a free direction and returns 0 if the direction is taken or the type cannot be
// built. The label widths are worked out here, but SetSpace is not called: the end points given to
// the new axis rest on the borders known so far, and a later SetMinMax brings them up to date.
int CTqCoordinateSystem::AddAxis(EAxisType type, double min, double max, EAxisLocation location,
                                 const CString& unit, int scientific) {
  if (m_horizontalAxis && m_verticalAxis) return 0;
  // Must precede GetNumber below, which reads the flag to choose the width of a logarithmic label.
  if (type == E_AXIS_VALUE_AXIS_LOGY) m_scientificLogY = scientific;
  const bool horizontal = CTqBaseAxis::IsHorizontalType(type);
  // Type 8 (secondary y) has no axis class and no layout: refused like an unknown type.
  if (!horizontal && !IsVerticalClassType(type)) return 0;
  if (horizontal) {
    if (m_horizontalAxis) return 0;
    m_horizontalUnitEmpty = unit.IsEmpty() ? 1 : 0;
  } else {
    if (m_verticalAxis) return 0;
    m_verticalUnitEmpty = unit.IsEmpty() ? 1 : 0;
  }
  int chars = 0, decimals = 0;
  GetNumber(min, max, &chars, &decimals, type);
  if (horizontal) {
    // Half a label's width, because SetSpace reserves this room at both the left and the right
    // end. The range 0 to 100 gives 4 characters and 0 decimals, so (0 + 4 + 2) / 2 = 3.
    m_horizontalLabelChars = (decimals + chars + 2) / 2;
    if (m_drawUnits) m_horizontalLabelChars = std::max(m_horizontalLabelChars, (unit.GetLength() + 3) / 2);
  } else {
    // Vertical labels need their full width on one side: 0 to 100 gives 4 + 0 + 2 = 6. The other
    // side gets 1, which SetSpace takes to mean that no labels stand there.
    const int w = chars + decimals + 2;
    if (location == E_AXIS_LOCATION_STANDARD) {
      m_leftLabelChars = w;
      m_rightLabelChars = 1;
    } else {
      m_leftLabelChars = 1;
      m_rightLabelChars = w;
    }
    m_verticalAxisLeft = location == E_AXIS_LOCATION_STANDARD ? 1 : 0;
    if (m_drawUnits) m_leftLabelChars = std::max(m_leftLabelChars, unit.GetLength() + 1);
  }
  POINT start{0, 0}, end{0, 0};
  // The ratio 1.0 is a placeholder that matters just for a fixed aspect; the true ratio needs both
  // axes, and SetRect applies it once they exist.
  GetAxisBorder(type, location, m_rect, &start, &end, 1.0);
  CTqBaseAxis* axis = _NewAxis(type);
  (horizontal ? m_horizontalAxis : m_verticalAxis) = axis;
  axis->Create(type, unit, min, max, chars, decimals, location, start, end, m_font, m_charHeight,
               m_charWidth);
  if (type == E_AXIS_VALUE_AXIS_LOGY) axis->SetScientificAxis(scientific);
  return 1;
}

// Puts an axis of another kind in the same direction, keeping the old one's range and location.
// Its unit, label and other settings are not carried over: the new axis starts with an empty unit
// and no scientific notation.
int CTqCoordinateSystem::ReplaceAxis(EAxisType type) {
  double min = 0.0, max = 0.0;
  EAxisLocation location = E_AXIS_LOCATION_STANDARD;
  CTqBaseAxis** slot = nullptr;
  if (CTqBaseAxis::IsHorizontalType(type))
    slot = &m_horizontalAxis;
  else if (CTqBaseAxis::IsVerticalType(type))
    slot = &m_verticalAxis;
  if (slot && *slot) {
    (*slot)->GetAxisInfo(&min, &max, nullptr, &location, nullptr);
    // The slot has to be emptied before AddAxis runs, since that refuses a direction which already
    // has an axis.
    delete *slot;
    *slot = nullptr;
  }
  return AddAxis(type, min, max, location, CString(), 0);
}

// Matches the exact type, so asking for a linear axis does not find a logarithmic one.
// GetAxisEquivalent is the lookup by direction.
CTqBaseAxis* CTqCoordinateSystem::GetAxis(int type) const {
  if (m_horizontalAxis && m_horizontalAxis->GetAxisType() == type) return m_horizontalAxis;
  if (m_verticalAxis && m_verticalAxis->GetAxisType() == type) return m_verticalAxis;
  return nullptr;
}

// Finds the axis of a direction whatever its kind. A mask with bits of both directions yields the
// horizontal axis, as that is tested first; the result is null if the direction has no axis.
CTqBaseAxis* CTqCoordinateSystem::GetAxisEquivalent(int typeMask) const {
  if (typeMask & kHorizontalMask) return m_horizontalAxis;
  if (typeMask & kVerticalMask) return m_verticalAxis;
  return nullptr;
}

// ---- Label sizes ----

void CTqCoordinateSystem::GetNumber(double min, double max, int* chars, int* decimals, EAxisType type) const {
  // Scientific labels have a fixed width of 6 characters, whatever the magnitude of the bounds.
  if (m_scientificLogY && type == E_AXIS_VALUE_AXIS_LOGY) {
    *chars = 6;
    *decimals = 0;
    // Half the number of decades shown. Below 1 the tics lie within a decade and need decimals: 10
    // to 100 gives h = 0.5, log10(2) + 1 = 1.3, so 1 decimal; h = 0.05 gives 2.3, so 2 decimals.
    const double h = (std::log10(max) - std::log10(min)) * 0.5;
    if (h < 1) *decimals = TqTruncToInt(std::fabs(std::log10(1.0 / h)) + 1);
    return;
  }
  // An infinite bound gives an infinite logarithm: held to the largest a double can have.
  const double l = std::min(std::log10(std::max(std::fabs(min), std::fabs(max))), double(DBL_MAX_10_EXP));
  *chars = l < 0 ? 2 : TqTruncToInt(l) + 2;
  // Decimals follow the width of the range, not the size of its bounds: a width of 5 gives 2 - 0.7
  // = 1.3, so 1 decimal, and 100 or more gives 0. For a width of 0 the caller's value stays, which
  // is why callers preset it to 0.
  const double r = std::fabs(max - min);
  if (r > 0) *decimals = std::max(0, TqTruncToInt(2 - std::log10(r)));
}

// Sizes labels for tics supplied by a converter. Decimals come from the magnitude of the lower
// bound instead of the range: a lower bound of 0.05 has the logarithm -1.3, rounded down to -2,
// and so gets 2 decimals.
void CTqCoordinateSystem::GetNumberCustomTics(double min, double max, int* chars, int* decimals,
                                              EAxisType type) const {
  if (m_scientificLogY && type == E_AXIS_VALUE_AXIS_LOGY) return GetNumber(min, max, chars, decimals, type);
  const double l = std::min(std::log10(std::max(std::fabs(min), std::fabs(max))), double(DBL_MAX_10_EXP));
  *chars = l < 0 ? 1 : TqTruncToInt(l) + 2;
  // A least value of 0 has no logarithm, as a negative one has none: no decimals from it.
  const double e = std::floor(std::log10(std::min(min, max)));
  *decimals = std::isfinite(e) ? std::abs(TqTruncToInt(e)) : 0;
}

// Works out the label size for a range about to be set, before the axis itself knows it. A hidden
// axis is given one character, so that it takes almost no border.
void CTqCoordinateSystem::_LabelSize(CTqBaseAxis* axis, int drawn, double min, double max, int* chars,
                                     int* decimals) const {
  if (!drawn) {
    *chars = 1;
    *decimals = 0;
    return;
  }
  // Labels are measured in the converted unit, while the question about custom tics uses the raw
  // range. With a factor of 1000 the range 0 to 0.5 is measured as 0 to 500, needing 4 characters
  // and 0 decimals instead of 2 and 2.
  const double f = axis->GetLengthConvFactor();
  if (axis->AreCustomTicsUsed(min, max))
    GetNumberCustomTics(f * min, f * max, chars, decimals, axis->GetAxisType());
  else
    GetNumber(f * min, f * max, chars, decimals, axis->GetAxisType());
}

// ---- Layout ----

int CTqCoordinateSystem::_BandPixels(int side) const {
  // Attached sizes are held in tenths of a millimetre, hence the division by 10 below: 200 at 4
  // pixels per millimetre gives 80 pixels.
  const CSize& band = m_attachedSize[side];
  const bool across = side == E_RECT_LEFT_OF || side == E_RECT_RIGHT_OF;
  const float size = across ? band.cx * m_pixelsPerMmX : band.cy * m_pixelsPerMmY;
  const int pixels = TqTruncToInt(size / 10.0f + 0.5f);
  // A side without a band takes no margin either, so the plot can use the whole rectangle there.
  return pixels > 0 ? pixels + _BandMargin(side) : 0;
}

// A band ends this far inside the chart's rectangle: the chart's frame is drawn
// on the rectangle's edge, and an overlay measured to its last pixel would
// otherwise run under the frame and touch the picture's edge. The band right of
// the plot starts past the axes' right border: it ends as far inside, so that a
// legend there has as much room after its widest text as before its boxes.
int CTqCoordinateSystem::_BandMargin(int side) const {
  const bool across = side == E_RECT_LEFT_OF || side == E_RECT_RIGHT_OF;
  const int margin = TqTruncToInt((across ? m_pixelsPerMmX : m_pixelsPerMmY) * kBandMarginMm + 0.5f);
  if (side != E_RECT_RIGHT_OF) return margin;
  int right = 0;
  // Uses the common border rather than this system's own, because the plot's right end is placed
  // by the common one too.
  GetCommonAxisBorder(nullptr, nullptr, nullptr, &right);
  return std::max(margin, right);
}

// Turns label widths, character size and tic length into the four border widths in pixels. It has
// to run again after a change to any of these inputs, and it overwrites values set through
// SetBorderArea.
void CTqCoordinateSystem::SetSpace() {
  if (!m_borderEnabled) {
    m_borderBottom = m_borderTop = m_borderLeft = m_borderRight = 0;
    return;
  }
  const int cw = m_charWidth, ch = m_charHeight;
  // Looked up by direction, so that a logarithmic or custom horizontal axis is found as well as a
  // linear one.
  CTqBaseAxis* horizontal = GetAxisEquivalent(E_AXIS_VALUE_AXIS_X);
  const int d = m_dateDrawing ? 1 : 0;
  // One more text line below the tic labels, needed as soon as the horizontal axis has either a
  // label or a unit to show.
  const int u = m_drawUnits && horizontal &&
                        (!horizontal->GetAxisLabel().IsEmpty() || !horizontal->GetUnitStr().IsEmpty())
                    ? 1
                    : 0;
  // Text lines plus one and a half tics. With a character height of 8, a unit line, no date and
  // tics of 4 pixels this is 2.3 * 8 + 6 = 24.4, cut to 24.
  m_borderBottom = TqTruncToInt((d + 1.3 + u) * ch + m_majorTicLength * 1.5);
  // The title and the vertical unit share the room above the plot, so either one raises it from 1
  // to 1.8 character heights.
  m_borderTop = (m_drawUnits && !m_verticalUnitEmpty) || m_drawTitle ? TqTruncToInt(1.8 * ch) : ch;
  // The first horizontal label reaches out to the left as the vertical labels do, so the wider of
  // the two decides.
  m_borderLeft = m_lineHeight + cw * std::max(m_horizontalLabelChars, m_leftLabelChars);
  const int right = std::max(m_horizontalLabelChars, m_rightLabelChars);
  // A width below 2 means no vertical labels at the right, and one spare character is enough: with
  // 3 characters of 6 pixels, (3 + 1) * 6 = 24. Otherwise a full line height is added, as on the
  // left.
  m_borderRight = m_rightLabelChars < 2 ? (right + 1) * cw : right * cw + m_lineHeight;
}

// Takes the largest border on each side over the parent's coordinate systems, so that systems
// given the same rectangle and bands start from the same plot area. A wider label in one system
// therefore also moves the others at their next layout. Without a parent its own borders apply;
// null outputs are skipped.
void CTqCoordinateSystem::GetCommonAxisBorder(int* bottom, int* top, int* left, int* right) const {
  int b = m_borderBottom, t = m_borderTop, l = m_borderLeft, r = m_borderRight;
  if (m_parent) {
    const int64_t count = m_parent->GetCoordinateSystemCount();
    for (int64_t k = 0; k < count; ++k) {
      const CTqCoordinateSystem* other = m_parent->GetCoordinateSystemByNum(k);
      if (!other) continue;
      b = std::max(b, other->m_borderBottom);
      t = std::max(t, other->m_borderTop);
      l = std::max(l, other->m_borderLeft);
      r = std::max(r, other->m_borderRight);
    }
  }
  if (bottom) *bottom = b;
  if (top) *top = t;
  if (left) *left = l;
  if (right) *right = r;
}

// Finds the pixel end points of an axis of the given type inside rect, after taking off the
// attached bands and the common borders. The aspect argument is the wanted plot width divided by
// its height in pixels and is read for a fixed aspect alone.
int CTqCoordinateSystem::GetAxisBorder(int type, int location, RECT rect, POINT* start, POINT* end,
                                       double aspect) const {
  int l = rect.left + _BandPixels(E_RECT_LEFT_OF);
  int t = rect.top + _BandPixels(E_RECT_ABOVE);
  int r = rect.right - _BandPixels(E_RECT_RIGHT_OF);
  int b = rect.bottom - _BandPixels(E_RECT_BELOW);
  // In the order of the call below: bottom, top, left and right border.
  int a = 0, bt = 0, c = 0, d = 0;
  GetCommonAxisBorder(&a, &bt, &c, &d);
  // Shrinks the longer side to reach the ratio. A free area of 400 by 200 with aspect 1.5 has the
  // ratio 2, so the width becomes 300. Moving r and b afterwards keeps the plot at the top left
  // and leaves the spare room at the right or below.
  if (m_aspectType == E_FIXED_ASPECT) {
    int w = r - l - c - d;
    int h = b - t - a - bt;
    const double ratio = static_cast<double>(w) / h;
    if (ratio > aspect)
      w = TqTruncToInt(h * aspect);
    else if (aspect > ratio)
      h = TqTruncToInt(w / aspect);
    r = l + c + w + d;
    b = t + a + bt + h;
  }
  if (CTqBaseAxis::IsHorizontalType(type)) {
    const int y = location == E_AXIS_LOCATION_STANDARD ? b - a : t + a;
    *start = POINT{l + c, y};
    *end = POINT{r - d, y};
    // Borders wider than the rectangle would turn the axis round. It is cut to a length of one
    // pixel instead, and 0 tells the caller that there was no room; the points are still usable.
    if (start->x > end->x) {
      start->x = end->x - 1;
      return 0;
    }
    return 1;
  }
  if (IsVerticalClassType(type)) {
    const int x = location == E_AXIS_LOCATION_STANDARD ? l + c : r - d;
    *start = POINT{x, t + bt};
    *end = POINT{x, b - a};
    // As for the horizontal axis: a one-pixel axis and the answer 0 when the height is used up by
    // borders and bands.
    if (start->y > end->y) {
      start->y = end->y - 1;
      return 0;
    }
    return 1;
  }
  return 1;
}

// The plot's width to height in pixels that makes one y unit m_aspectRatio times as long as one x
// unit. For x from 0 to 10, y from 0 to 5 and a ratio of 2 it is 10 / (5 * 2) = 1, a square plot.
// Both axes must exist, and neither the y range nor the ratio may be 0.
double CTqCoordinateSystem::_FixedAspectWidthToHeight() const {
  return (m_horizontalAxis->GetMax() - m_horizontalAxis->GetMin()) /
         ((m_verticalAxis->GetMax() - m_verticalAxis->GetMin()) * m_aspectRatio);
}

// Pixel ends are whole numbers, so the two scales can miss the wanted ratio slightly. The smaller
// scale is kept and the other derived from it, which makes vertical over horizontal exactly
// m_aspectRatio: s = 3 gives 3 and 6 for a ratio of 2, and 6 and 3 for 0.5.
void CTqCoordinateSystem::_ApplyFixedScales() {
  const double s = std::min(m_horizontalAxis->GetScale(), m_verticalAxis->GetScale());
  if (m_aspectRatio > 1) {
    m_horizontalAxis->SetScale(s);
    m_verticalAxis->SetScale(s * m_aspectRatio);
  } else {
    m_horizontalAxis->SetScale(s / m_aspectRatio);
    m_verticalAxis->SetScale(s);
  }
}

// The reverse of the fixed case: the ratio follows from the pixels the axes really have. 200
// pixels for a y range of 5 and 400 for an x range of 10 give 200 * 10 / (400 * 5) = 1. The
// absolute value drops the direction of the axes.
void CTqCoordinateSystem::_FreeAspectRatioFromAxes() {
  const POINT hs = m_horizontalAxis->GetStart(), he = m_horizontalAxis->GetEnd();
  const POINT vs = m_verticalAxis->GetStart(), ve = m_verticalAxis->GetEnd();
  m_aspectRatio =
      std::fabs(static_cast<double>(ve.y - vs.y) * (m_horizontalAxis->GetMax() - m_horizontalAxis->GetMin()) /
                (static_cast<double>(he.x - hs.x) * (m_verticalAxis->GetMax() - m_verticalAxis->GetMin())));
}

// The central layout step. The rectangle is stored even while an axis is missing, so that a later
// AutoSize or SetMinMax can lay out with it; end points are handed on just when both axes exist.
void CTqCoordinateSystem::SetRect(RECT rect) {
  m_rect = rect;
  if (!m_horizontalAxis || !m_verticalAxis) return;
  CTqBaseAxis* axes[] = {m_horizontalAxis, m_verticalAxis};
  POINT start, end;
  if (m_aspectType == E_FREE_ASPECT) {
    for (CTqBaseAxis* axis : axes) {
      GetAxisBorder(axis->GetAxisType(), axis->GetLocation(), rect, &start, &end, 1.0);
      axis->ChangeAxisSize(start, end);
      axis->ChangeZoom(m_charHeight, m_charWidth);
    }
    // Keeps m_aspectRatio in step with the picture, replacing any value given for a free aspect.
    _FreeAspectRatioFromAxes();
  } else if (m_aspectType == E_FIXED_ASPECT) {
    const double a = _FixedAspectWidthToHeight();
    for (CTqBaseAxis* axis : axes) {
      GetAxisBorder(axis->GetAxisType(), axis->GetLocation(), rect, &start, &end, a);
      axis->ChangeAxisSize(start, end);
    }
    // Both axes must have their new size before the scales are evened out, and ChangeZoom follows
    // once the scales are final.
    _ApplyFixedScales();
    for (CTqBaseAxis* axis : axes) axis->ChangeZoom(m_charHeight, m_charWidth);
  }
}

// Sizes the plot itself rather than the whole chart: size.right and size.bottom are read as the
// plot's width and height, and left and top are ignored. The outer rectangle then grows or shrinks
// by the same amount.
void CTqCoordinateSystem::SetRectCore(RECT size) {
  if (!m_horizontalAxis || !m_verticalAxis) return;
  if (m_aspectType == E_FREE_ASPECT || m_aspectType == E_FIXED_ASPECT) {
    const bool fixed = m_aspectType == E_FIXED_ASPECT;
    const double a = fixed ? _FixedAspectWidthToHeight() : 1.0;
    POINT hs, he, vs, ve;
    GetAxisBorder(m_horizontalAxis->GetAxisType(), m_horizontalAxis->GetLocation(), m_rect, &hs, &he, a);
    // The distance the right end has to move. With the axis from 50 to 350 and a wanted width of
    // 400, dx = 50 + 400 - 350 = 100.
    const int dx = hs.x + size.right - he.x;
    he.x = hs.x + size.right;
    GetAxisBorder(m_verticalAxis->GetAxisType(), m_verticalAxis->GetLocation(), m_rect, &vs, &ve, a);
    const int dy = vs.y + size.bottom - ve.y;
    ve.y = vs.y + size.bottom;
    // The horizontal axis has to follow the plot's lower edge when the height changes.
    hs.y += dy;
    he.y += dy;
    m_horizontalAxis->ChangeAxisSize(hs, he);
    if (!fixed) m_horizontalAxis->ChangeZoom(m_charHeight, m_charWidth);
    m_verticalAxis->ChangeAxisSize(vs, ve);
    if (fixed) {
      _ApplyFixedScales();
      m_horizontalAxis->ChangeZoom(m_charHeight, m_charWidth);
      m_verticalAxis->ChangeZoom(m_charHeight, m_charWidth);
    } else {
      m_verticalAxis->ChangeZoom(m_charHeight, m_charWidth);
      _FreeAspectRatioFromAxes();
    }
    // Borders and bands keep their pixels, so the whole change in plot size goes to the outer
    // rectangle; AutoSize below then lays out from it.
    m_rect.right += dx;
    m_rect.bottom += dy;
  }
  AutoSize();
}

void CTqCoordinateSystem::OnSize(RECT* rect) {
  if (rect) SetRect(*rect);
}

void CTqCoordinateSystem::OnSizeCore(RECT* rect) {
  if (rect) SetRectCore(*rect);
}

void CTqCoordinateSystem::AutoSize() { SetRect(m_rect); }

// Addresses the axes by direction, so it works for any kind of axis; a direction without an axis
// is passed over.
void CTqCoordinateSystem::SetMinMax2(double xMin, double xMax, double yMin, double yMax) {
  SetMinMax(kHorizontalMask, xMin, xMax);
  SetMinMax(kVerticalMask, yMin, yMax);
}

// Gives an axis a new range and lays the chart out again, since a new range can need wider labels.
// Returns 0 if the direction has no axis.
int CTqCoordinateSystem::SetMinMax(int typeMask, double min, double max) {
  CTqBaseAxis* axis = GetAxisEquivalent(typeMask);
  if (!axis) return 0;
  const int type = axis->GetAxisType();
  int chars = 1, decimals = 0;
  if (type == E_AXIS_TIME_AXIS) {
    // Time labels have a fixed width independent of the range; the 5 is the usual half width, (0 +
    // 8 + 2) / 2.
    chars = m_drawHorizontalAxis ? 8 : 1;
    m_horizontalLabelChars = m_drawHorizontalAxis ? 5 : 1;
  } else if (CTqBaseAxis::IsHorizontalType(type)) {
    _LabelSize(axis, m_drawHorizontalAxis, min, max, &chars, &decimals);
    m_horizontalLabelChars = (decimals + chars + 2) / 2;
  } else if (IsVerticalClassType(type)) {
    _LabelSize(axis, m_drawVerticalAxis, min, max, &chars, &decimals);
    const int w = chars + decimals + 2;
    // The side was fixed by the location given to AddAxis; the opposite side falls back to the
    // single character that stands for no labels.
    m_leftLabelChars = m_verticalAxisLeft ? w : 1;
    m_rightLabelChars = m_verticalAxisLeft ? 1 : w;
    if (m_drawUnits) m_leftLabelChars = std::max(m_leftLabelChars, GetUnitStrLen(typeMask) + 1);
  }
  if (CTqBaseAxis::IsHorizontalType(type) && m_drawUnits)
    m_horizontalLabelChars = std::max(m_horizontalLabelChars, (GetUnitStrLen(typeMask) + 1) / 2);
  // Has to follow the new label widths and precede SetRect, which takes the borders from it.
  SetSpace();
  axis->ChangeMinMax(min, max, chars, decimals);
  // Needed even if the borders came out the same: for a fixed aspect the plot's shape depends on
  // the ranges, so ChangeMinMax must have run first.
  SetRect(m_rect);
  return 1;
}

// ---- Texts and settings ----

double CTqCoordinateSystem::GetValue(int type, int pixel) const {
  const CTqBaseAxis* axis = GetAxis(type);
  // FLT_MIN marks a missing axis. It is the smallest positive normal float, about 1.2e-38, not a
  // large negative number, so compare for equality with it.
  return axis ? axis->GetValue(pixel) : static_cast<double>(FLT_MIN);
}

// Recomputes the borders at once, but the axes move to them at the next SetRect or AutoSize.
void CTqCoordinateSystem::SetDrawUnits(int drawUnits) {
  m_drawUnits = drawUnits;
  SetSpace();
}

int CTqCoordinateSystem::GetDrawUnits() const { return m_drawUnits; }

int CTqCoordinateSystem::GetUnitStrLen(int type) const {
  const CTqBaseAxis* axis = GetAxis(type);
  return axis ? axis->GetUnitStrLen() : 0;
}

// The flag follows the direction of the type, even if no axis of exactly that type exists.
// SetSpace is not called, so room for a new unit appears with the next border computation.
void CTqCoordinateSystem::SetUnitStr(int type, const CString& unit) {
  if (CTqBaseAxis* axis = GetAxis(type)) axis->SetUnitStr(unit);
  if (CTqBaseAxis::IsHorizontalType(type))
    m_horizontalUnitEmpty = unit.IsEmpty() ? 1 : 0;
  else if (IsVerticalClassType(type))
    m_verticalUnitEmpty = unit.IsEmpty() ? 1 : 0;
}

CString CTqCoordinateSystem::GetUnitStr(int type) {
  CTqBaseAxis* axis = GetAxis(type);
  return axis ? axis->GetUnitStr() : CString();
}

void CTqCoordinateSystem::SetAxisLabel(int type, const CString& label) {
  if (CTqBaseAxis* axis = GetAxis(type)) axis->SetAxisLabel(label);
}

CString CTqCoordinateSystem::GetAxisLabel(int type) {
  CTqBaseAxis* axis = GetAxis(type);
  return axis ? axis->GetAxisLabel() : CString();
}

void CTqCoordinateSystem::SetAxisUnitConvFactor(int type, double factor) {
  if (CTqBaseAxis* axis = GetAxis(type)) axis->SetUnitConvFactor(factor);
}

void CTqCoordinateSystem::SetAxisCellConvFactor(int type, double factor) {
  if (CTqBaseAxis* axis = GetAxis(type)) axis->SetCellConvFactor(factor);
}

double CTqCoordinateSystem::GetAxisLengthConvFactor(int type) const {
  const CTqBaseAxis* axis = GetAxis(type);
  // -1 means that there is no axis of this type.
  return axis ? axis->GetLengthConvFactor() : -1.0;
}

double CTqCoordinateSystem::GetAxisCellConvFactor(int type) const {
  const CTqBaseAxis* axis = GetAxis(type);
  return axis ? axis->GetCellConvFactor() : -1.0;
}

// A unit that qtyUnitsEqv does not accept is stored as 0, without an error to the caller.
void CTqCoordinateSystem::SetQtyLengthUnit(int unit) { m_qtyLengthUnit = qtyUnitsEqv(1000, unit) ? unit : 0; }

int CTqCoordinateSystem::GetQtyLengthUnit() const { return m_qtyLengthUnit; }

// Has an effect just while a time axis exists; the value is not remembered for one added later.
void CTqCoordinateSystem::SetStartTime(const CTqDateTime* start) {
  if (CTqBaseAxis* axis = GetAxis(E_AXIS_TIME_AXIS)) axis->SetStartTime(start);
}

void CTqCoordinateSystem::GetStartTime(CTqDateTime& start) const {
  // Without a time axis the caller's variable keeps its value.
  if (CTqBaseAxis* axis = GetAxis(E_AXIS_TIME_AXIS)) start = axis->GetStartTime();
}

// Null counts as an empty title and so also turns the title off.
void CTqCoordinateSystem::SetTitle(const char* title) { SetTitle(CString(title ? title : "")); }

void CTqCoordinateSystem::SetTitle(const CString& title) {
  m_title = title;
  // Drawing is tied to the text: an empty title is switched off and gives up its room above the
  // plot. To hide a title but keep its text, call SetDrawTitle afterwards.
  SetDrawTitle(title.IsEmpty() ? 0 : 1);
}

CString CTqCoordinateSystem::GetTitle() { return m_title; }

void CTqCoordinateSystem::SetDateDrawing(int dateDrawing) {
  m_dateDrawing = dateDrawing;
  if (CTqBaseAxis* axis = GetAxis(E_AXIS_TIME_AXIS)) axis->SetDateDrawing(dateDrawing);
  // The date takes one more text line in the bottom border.
  SetSpace();
}

void CTqCoordinateSystem::SetDrawTitle(int drawTitle) {
  m_drawTitle = drawTitle;
  SetSpace();
}

int CTqCoordinateSystem::GetDrawTitle() const { return m_drawTitle; }

void CTqCoordinateSystem::SetDrawGrid(int drawGrid) {
  // Remembered here and passed to the axes present now; AddAxis does not hand it on to one made
  // later.
  m_drawGrid = drawGrid;
  if (m_horizontalAxis) m_horizontalAxis->SetDrawGrid(drawGrid);
  if (m_verticalAxis) m_verticalAxis->SetDrawGrid(drawGrid);
}

int CTqCoordinateSystem::GetDrawGrid() const { return m_drawGrid; }

// ---- Mapping ----

void CTqCoordinateSystem::GetWorldCoords(double px, double py, double* x, double* y) const {
  // Outputs are independent: a null pointer or a missing axis leaves that coordinate untouched, so
  // callers should preset their variables. The other overloads and GetPixels work the same way.
  if (x && m_horizontalAxis) *x = m_horizontalAxis->GetValue(px);
  if (y && m_verticalAxis) *y = m_verticalAxis->GetValue(py);
}

void CTqCoordinateSystem::GetWorldCoords(int px, int py, double* x, double* y) const {
  if (x && m_horizontalAxis) *x = m_horizontalAxis->GetValue(px);
  if (y && m_verticalAxis) *y = m_verticalAxis->GetValue(py);
}

void CTqCoordinateSystem::GetPixels(double x, double y, double* px, double* py) const {
  // Keeps the fraction of a pixel, unlike the integer overloads, which go through GetPosition.
  if (px && m_horizontalAxis) *px = m_horizontalAxis->GetDecimalPosition(x);
  if (py && m_verticalAxis) *py = m_verticalAxis->GetDecimalPosition(y);
}

void CTqCoordinateSystem::GetPixels(double x, double y, long* px, long* py) const {
  if (px && m_horizontalAxis) *px = m_horizontalAxis->GetPosition(x);
  if (py && m_verticalAxis) *py = m_verticalAxis->GetPosition(y);
}

void CTqCoordinateSystem::GetPixels(double x, double y, int* px, int* py) const {
  if (px && m_horizontalAxis) *px = m_horizontalAxis->GetPosition(x);
  if (py && m_verticalAxis) *py = m_verticalAxis->GetPosition(y);
}

void CTqCoordinateSystem::WorldCoordsToCell(double& x, double& y) const {
  if (m_horizontalAxis) m_horizontalAxis->WorldCoordsToCell(x);
  if (m_verticalAxis) m_verticalAxis->WorldCoordsToCell(y);
}

void CTqCoordinateSystem::CellToWorldCoords(double& x, double& y) const {
  if (m_horizontalAxis) m_horizontalAxis->CellToWorldCoords(x);
  if (m_verticalAxis) m_verticalAxis->CellToWorldCoords(y);
}

int CTqCoordinateSystem::GetPosition(int type, double value) const {
  const CTqBaseAxis* axis = GetAxis(type);
  // INT_MIN marks a missing axis, since 0 and negative values can be real positions.
  return axis ? axis->GetPosition(value) : INT_MIN;
}

void CTqCoordinateSystem::ConvertXY(double x, double y, double* cx, double* cy) const {
  // The plain values are written first, so a direction without an axis passes its coordinate
  // through unchanged.
  if (cx) *cx = x;
  if (cy) *cy = y;
  if (cx && m_horizontalAxis) *cx = m_horizontalAxis->Convert(x);
  if (cy && m_verticalAxis) *cy = m_verticalAxis->Convert(y);
}

void CTqCoordinateSystem::InvConvertXY(double x, double y, double* cx, double* cy) const {
  if (cx) *cx = x;
  if (cy) *cy = y;
  if (cx && m_horizontalAxis) *cx = m_horizontalAxis->InvConvert(x);
  if (cy && m_verticalAxis) *cy = m_verticalAxis->InvConvert(y);
}

void CTqCoordinateSystem::GetAxisInfo(int type, double* min, double* max, int* ascending,
                                      EAxisLocation* location, int* horizontal) const {
  // Set to -1 beforehand so that the caller can recognise a missing axis; the other outputs stay
  // untouched in that case.
  if (location) *location = static_cast<EAxisLocation>(-1);
  if (const CTqBaseAxis* axis = GetAxis(type)) axis->GetAxisInfo(min, max, ascending, location, horizontal);
}

int CTqCoordinateSystem::GetView(CTqRectangle* view) const {
  if (!view || !m_horizontalAxis || !m_verticalAxis) return 0;
  view->Set(m_horizontalAxis->GetMin(), m_verticalAxis->GetMin(), m_horizontalAxis->GetMax(),
            m_verticalAxis->GetMax());
  return 1;
}

// As GetView, but y0 and y1 are swapped for a descending vertical axis, so y0 may be the larger
// one. The horizontal direction is left in ascending order.
int CTqCoordinateSystem::GetSignedView(CTqRectangle* view) const {
  if (!GetView(view)) return 0;
  if (m_verticalAxis->IsDescending()) std::swap(view->y0, view->y1);
  return 1;
}

// ---- Font, magnification, device measures ----

CFont* CTqCoordinateSystem::SetFont(LOGFONTA* font, CDC* dc) {
  // Just the pointer is kept, and DrawTitle and GetLogFontCopy read through it later, so the
  // caller's LOGFONTA must outlive its use here.
  m_font = font;
  CFont* previous = nullptr;
  if (font) {
    // Measuring needs a device; without one the metrics stay as they are.
    if (!dc) return nullptr;
    LOGFONTA scaled = *font;
    // The magnification goes into a local copy; the caller's font keeps its nominal height, which
    // the axes receive below.
    scaled.lfHeight = TqTruncToInt(scaled.lfHeight * m_magnification);
    CFont created;
    if (!created.CreatePointFontIndirect(&scaled, dc)) return nullptr;
    previous = dc->SelectObject(&created);
    // A digit stands for the character cell, since tic labels consist mostly of digits.
    const CSize cell = dc->GetTextExtent("3", 1);
    m_charWidth = cell.cx;
    m_charHeight = cell.cy;
    // The old font goes back before DeleteObject, because GDI does not delete an object that is
    // still selected in a DC.
    dc->SelectObject(previous);
    created.DeleteObject();
  } else {
    m_charWidth = 6;
    m_charHeight = 8;
  }
  m_lineHeight = m_charHeight;
  // Tics are 1.53 mm and 1.02 mm long, but at most half and a third of the character height.
  // Without a dc HiMetric2DevPoints answers 0, and the tics get no length.
  m_majorTicLength = std::min(m_charHeight / 2, HiMetric2DevPoints(dc, 153));
  m_minorTicLength = std::min(m_charHeight / 3, HiMetric2DevPoints(dc, 102));
  if (m_horizontalAxis) m_horizontalAxis->SetFont(font, dc);
  if (m_verticalAxis) m_verticalAxis->SetFont(font, dc);
  // Last, because the borders are built from the character size, line height and tic length set
  // above.
  SetSpace();
  return previous;
}

// Character sizes and the band scale keep the old magnification until SetFont and
// CalculateDeviceScaleFactor run again.
void CTqCoordinateSystem::SetMagnification(float magnification) {
  m_magnification = magnification;
  if (m_horizontalAxis) m_horizontalAxis->SetMagnification(magnification);
  if (m_verticalAxis) m_verticalAxis->SetMagnification(magnification);
}

float CTqCoordinateSystem::GetMagnification() const { return m_magnification; }

int CTqCoordinateSystem::HiMetric2DevPoints(CDC* dc, int hiMetric) const {
  if (!dc) return 0;
  const HDC attrib = AttribOf(dc);
  const int mapMode = ::GetMapMode(attrib);
  const int printing = dc->IsPrinting() ? 1 : 0;
  const int dpiX = dc->GetDeviceCaps(LOGPIXELSX);
  // A single entry per thread: a call with another length replaces it, so the gain is for runs of
  // equal requests.
  SHiMetricCache& cache = t_hiMetricCache;
  if (cache.valid && cache.dc == dc && cache.attrib == attrib && cache.mapMode == mapMode &&
      cache.printing == printing && cache.dpiX == dpiX && cache.magnification == m_magnification &&
      cache.hiMetric == hiMetric)
    return cache.result;
  SIZE size{TqTruncToInt(hiMetric * m_magnification), 0};
  // When printing with an isotropic mapping the answer is in logical units; otherwise it is in
  // device pixels.
  if (mapMode == MM_ISOTROPIC && printing)
    dc->HIMETRICtoLP(&size);
  else
    dc->HIMETRICtoDP(&size);
  // A mapping whose x axis points left gives a negative size, hence the magnitude; callers use it
  // as a length or pen width.
  cache =
      SHiMetricCache{dc, attrib, mapMode, printing, dpiX, m_magnification, hiMetric, std::abs(size.cx), true};
  return cache.result;
}

int CTqCoordinateSystem::LogicalInch2PhysicalInch(CDC* dc, int value) const {
  if (!dc) return value;
  const int size = dc->GetDeviceCaps(VERTSIZE);
  const int dpi = dc->GetDeviceCaps(LOGPIXELSY);
  // A device without a physical size (an empty bitmap) has no correction.
  if (size == 0 || dpi == 0) return value;
  // Rows * 25.4 / height in mm is the true resolution, and dividing by the nominal one gives the
  // correction. 1080 rows on 254 mm are 108 per inch; against a nominal 96 the factor is 1.125, so
  // 10000 becomes 11250.
  return TqTruncToInt(dc->GetDeviceCaps(VERTRES) * 25.4 / size / dpi * value);
}

// Measures a 100 mm square on the device to get the pixels per millimetre from which the band
// sizes and margins are computed. Call it again for another device or magnification, and lay out
// afterwards.
void CTqCoordinateSystem::CalculateDeviceScaleFactor(CDC* dc) {
  if (!dc) return;
  SIZE size{10000, 10000};  // 10 cm in hundredths of a millimetre
  if (::GetMapMode(AttribOf(dc)) == MM_ISOTROPIC && dc->IsPrinting()) {
    dc->HIMETRICtoLP(&size);
  } else {
    // Against the physical size of the device, whatever mapping dc has.
    CDC memory;
    if (memory.CreateCompatibleDC(dc)) {
      memory.SetMapMode(MM_HIMETRIC);
      memory.HIMETRICtoDP(&size);
    } else {
      dc->HIMETRICtoDP(&size);
    }
  }
  // 100 mm were converted, so dividing by 100 gives pixels per millimetre; 378 pixels come out as
  // 3.78.
  m_pixelsPerMmX = std::abs(size.cx) * m_magnification / 100.0f;
  m_pixelsPerMmY = std::abs(size.cy) * m_magnification / 100.0f;
  // A raster printer takes over the screen's ratio of true to nominal inch, so that the bands grow
  // by the same factor there as that correction gives on the screen.
  if (dc->GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER && m_parent) {
    CClientDC screen(m_parent->GetParentWnd());
    // The function works in integers; passing 10000 and dividing afterwards keeps four decimals of
    // the factor.
    const float k = LogicalInch2PhysicalInch(&screen, 10000) / 10000.0f;
    m_pixelsPerMmX *= k;
    m_pixelsPerMmY *= k;
  }
}

// ---- Drawing ----

void CTqCoordinateSystem::Draw(CDC* dc) {
  if (!dc) return;
  _DrawAxisLines(dc);
  // Title, grid and border belong to a complete frame and are left out if either axis is hidden.
  // The border comes last, so it lies over the ends of the grid lines.
  if (m_drawHorizontalAxis && m_drawVerticalAxis) {
    DrawTitle(dc);
    DrawGridAxis(dc);
    DrawBorder(dc);
  }
}

// Draw without the grid.
void CTqCoordinateSystem::DrawAxis(CDC* dc) {
  if (!dc) return;
  _DrawAxisLines(dc);
  if (m_drawHorizontalAxis && m_drawVerticalAxis) {
    DrawTitle(dc);
    DrawBorder(dc);
  }
}

void CTqCoordinateSystem::_DrawAxisLines(CDC* dc) {
  CPen pen;
  // A tenth of a millimetre, scaled by the magnification. Should that round to 0, GDI still draws
  // a line one pixel wide.
  pen.CreatePen(PS_SOLID, HiMetric2DevPoints(dc, 10), RGB(0, 0, 0));
  CPen* old = dc->SelectObject(&pen);
  if (m_drawHorizontalAxis && m_horizontalAxis)
    m_horizontalAxis->Draw(dc, m_lineHeight, m_charWidth, m_charHeight, m_majorTicLength, m_minorTicLength,
                           m_drawUnits);
  if (m_drawVerticalAxis && m_verticalAxis)
    m_verticalAxis->Draw(dc, m_lineHeight, m_charWidth, m_charHeight, m_majorTicLength, m_minorTicLength,
                         m_drawUnits);
  // The pen object is destroyed on return, so it must not stay selected in dc.
  dc->SelectObject(old);
}

void CTqCoordinateSystem::DrawBorder(CDC* dc) {
  if (!dc) return;
  CPen pen;
  pen.CreatePen(PS_SOLID, HiMetric2DevPoints(dc, 25), RGB(0, 0, 0));
  CBrush brush;
  // Rectangle also fills its inside with the current brush; a hollow one keeps what has already
  // been drawn in the plot.
  LOGBRUSH hollow{BS_NULL, 0, 0};
  brush.CreateBrushIndirect(&hollow);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  RECT area;
  GetArea(&area);
  dc->Rectangle(&area);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
  brush.DeleteObject();
}

void CTqCoordinateSystem::DrawTitle(CDC* dc) {
  if (!dc || !m_drawTitle) return;
  LOGFONTA lf;
  // Its own font comes first, then the parent's; with neither there is nothing to build a title
  // font from, and no title is drawn.
  if (m_font)
    lf = *m_font;
  else if (m_parent)
    m_parent->GetLogFontCopy(&lf);
  else
    return;
  // The title is 1.3 times as high as the chart's text: a height of 120 at magnification 1 becomes
  // 156.
  lf.lfHeight = TqTruncToInt(TqTruncToInt(lf.lfHeight * m_magnification) * 1.3);
  lf.lfWidth = TqTruncToInt(lf.lfWidth * 1.3);
  CFont font;
  if (!font.CreatePointFontIndirect(&lf, dc)) return;
  CFont* oldFont = dc->SelectObject(&font);
  // Makes the point given to TextOut the bottom centre of the text, so that the title grows
  // upwards from just above the plot, whatever its size.
  const UINT oldAlign = dc->SetTextAlign(TA_CENTER | TA_BOTTOM);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  RECT area;
  GetArea(&area);
  dc->TextOut((area.left + area.right) / 2, area.top - HiMetric2DevPoints(dc, 51), m_title);
  dc->SetBkMode(oldMode);
  dc->SetTextAlign(oldAlign);
  dc->SelectObject(oldFont);
  font.DeleteObject();
}

void CTqCoordinateSystem::DrawGridAxis(CDC* dc) {
  if (!dc) return;
  CPen pen;
  // Width 0 matters here: GDI draws dotted pens as dotted just up to a width of one pixel.
  pen.CreatePen(PS_DOT, 0, RGB(0, 128, 255));
  CPen* old = dc->SelectObject(&pen);
  RECT area;
  GetArea(&area);
  if (m_horizontalAxis) m_horizontalAxis->DrawGridAxis(dc, area);
  if (m_verticalAxis) m_verticalAxis->DrawGridAxis(dc, area);
  dc->SelectObject(old);
  pen.DeleteObject();
}

// ---- Areas and bands ----

void CTqCoordinateSystem::GetArea(CTqRectangle& area) const {
  RECT r;
  GetArea(&r);
  area.Set(r.left, r.top, r.right, r.bottom);
}

// The plot's pixel rectangle, derived from where the axes place the ends of their ranges and not
// from m_rect. A missing axis contributes 0 for its coordinates.
void CTqCoordinateSystem::GetArea(RECT* area) const {
  if (!area) return;
  double hMin = 0, hMax = 0, vMin = 0, vMax = 0;
  if (m_horizontalAxis) m_horizontalAxis->GetAxisInfo(&hMin, &hMax, nullptr, nullptr, nullptr);
  if (m_verticalAxis) m_verticalAxis->GetAxisInfo(&vMin, &vMax, nullptr, nullptr, nullptr);
  int xa = 0, ya = 0, xb = 0, yb = 0;
  // Pixel y usually runs downwards, so the lower left corner has the larger y. Ends at (50, 220)
  // and (350, 20) are sorted below into left 50, top 20, right 350, bottom 220.
  GetPixels(hMin, vMin, &xa, &ya);
  GetPixels(hMax, vMax, &xb, &yb);
  *area = RECT{std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
}

void CTqCoordinateSystem::GetAllRect(RECT* rect) const {
  if (rect) *rect = m_rect;
}

// Overrides single borders; -1 keeps the computed one, which is why SetSpace runs first. The
// values last until SetSpace runs again, for example through SetMinMax, SetTitle or SetFont.
void CTqCoordinateSystem::SetBorderArea(int left, int top, int right, int bottom) {
  SetSpace();
  if (left != -1) m_borderLeft = left;
  if (top != -1) m_borderTop = top;
  if (right != -1) m_borderRight = right;
  if (bottom != -1) m_borderBottom = bottom;
}

// Reports the borders the layout really uses, which may be wider than this system's own.
void CTqCoordinateSystem::GetBorderArea(int* bottom, int* top, int* left, int* right) const {
  GetCommonAxisBorder(bottom, top, left, right);
}

void CTqCoordinateSystem::EnableBorder(int enable) {
  m_borderEnabled = enable;
  SetSpace();
}

CRect CTqCoordinateSystem::GetPrimaryRectangle() { return CRect(m_rect); }

// The size is in tenths of a millimetre, and the side doubles as the array index, hence the range
// check. The plot makes room for the band at the next layout.
void CTqCoordinateSystem::SetAttachedRectangle(const CSize& size, ERectanglePosition side) {
  if (side >= E_RECT_LEFT_OF && side <= E_RECT_BELOW) m_attachedSize[side] = size;
}

CSize CTqCoordinateSystem::GetAttachedRectangle(ERectanglePosition side) {
  if (side >= E_RECT_LEFT_OF && side <= E_RECT_BELOW) return m_attachedSize[side];
  return CSize(0, 0);
}

// The same geometry as GetAxisBorder, but returning the plot's size instead of an axis's end
// points. The two must be changed together, or bands would no longer line up with the axes.
void CTqCoordinateSystem::_PlotLayout(int* l, int* t, int* r, int* b, int* borderBottom, int* borderTop,
                                      int* borderLeft, int* borderRight, int* w, int* h) const {
  *l = m_rect.left + _BandPixels(E_RECT_LEFT_OF);
  *t = m_rect.top + _BandPixels(E_RECT_ABOVE);
  *r = m_rect.right - _BandPixels(E_RECT_RIGHT_OF);
  *b = m_rect.bottom - _BandPixels(E_RECT_BELOW);
  GetCommonAxisBorder(borderBottom, borderTop, borderLeft, borderRight);
  *w = *r - *borderLeft - *borderRight - *l;
  *h = *b - *borderBottom - *borderTop - *t;
  // The ratio can be computed just with both axes present; until then the plot fills the free
  // area.
  if (m_aspectType == E_FIXED_ASPECT && m_horizontalAxis && m_verticalAxis) {
    const double ratio = _FixedAspectWidthToHeight();
    const double present = static_cast<double>(*w) / *h;
    if (present > ratio)
      *w = TqTruncToInt(*h * ratio);
    else if (present < ratio)
      *h = TqTruncToInt(*w / ratio);
  }
}

// The top left corner of the band on the given side. Bands at the left and above start at the
// chart's edge plus the margin; those at the right and below follow the plot, and so move in when
// a fixed aspect shrinks it.
CPoint CTqCoordinateSystem::GetCoordinateOffset(ERectanglePosition side) {
  int l, t, r, b, a, bt, c, d, w, h;
  _PlotLayout(&l, &t, &r, &b, &a, &bt, &c, &d, &w, &h);
  switch (side) {
    case E_RECT_LEFT_OF:
      return CPoint(m_rect.left + _BandMargin(side), t + bt);
    case E_RECT_RIGHT_OF:
      return CPoint(l + c + w + d, t + bt);
    case E_RECT_ABOVE:
      return CPoint(l + c, m_rect.top + _BandMargin(side));
    case E_RECT_BELOW:
      return CPoint(l + c, t + a + bt + h);
    default:
      return CPoint(0, 0);
  }
}

CSize CTqCoordinateSystem::GetSize() {
  int l, t, r, b, a, bt, c, d, w, h;
  _PlotLayout(&l, &t, &r, &b, &a, &bt, &c, &d, &w, &h);
  return CSize(w, h);
}

CRect CTqCoordinateSystem::GetPrintableArea() {
  int l, t, r, b, a, bt, c, d, w, h;
  _PlotLayout(&l, &t, &r, &b, &a, &bt, &c, &d, &w, &h);
  // Right and bottom are built up from the plot's size. For a free aspect they meet m_rect again;
  // for a fixed one they cut off the unused room.
  return CRect(m_rect.left, m_rect.top, l + c + w + d + _BandPixels(E_RECT_RIGHT_OF),
               t + a + bt + h + _BandPixels(E_RECT_BELOW));
}

// The outer rectangle needed for a plot of the given size. m_rect's corner is taken as the inner
// edge of the left and upper bands: with that corner at x = 0, a left band of 80, borders of 50
// and 24 and a plot width of 300, it runs from -80 to 374.
CRect CTqCoordinateSystem::GetNewRectangle(const CSize& plotSize) {
  int a = 0, bt = 0, c = 0, d = 0;
  GetCommonAxisBorder(&a, &bt, &c, &d);
  return CRect(m_rect.left - _BandPixels(E_RECT_LEFT_OF), m_rect.top - _BandPixels(E_RECT_ABOVE),
               m_rect.left + plotSize.cx + c + d + _BandPixels(E_RECT_RIGHT_OF),
               m_rect.top + plotSize.cy + a + bt + _BandPixels(E_RECT_BELOW));
}

// ---- Non-virtual ----

void CTqCoordinateSystem::CopyFrom(const CTqCoordinateSystem* other) {
  // Copying from itself would delete the very axes it should keep.
  if (!other || other == this) return;
  // The copy has no axes: its own go, rather than being leaked.
  delete m_horizontalAxis;
  delete m_verticalAxis;
  m_horizontalAxis = nullptr;
  m_verticalAxis = nullptr;
  // The copy belongs to no chart yet, so GetCommonAxisBorder uses its own borders until a parent
  // is set.
  m_parent = nullptr;
  m_drawHorizontalAxis = other->m_drawHorizontalAxis;
  m_drawVerticalAxis = other->m_drawVerticalAxis;
  m_magnification = other->m_magnification;
  // Both objects now refer to the same LOGFONTA, which has to outlive the two of them.
  m_font = other->m_font;
  m_rect = other->m_rect;
  for (int side = 0; side < 4; ++side) m_attachedSize[side] = other->m_attachedSize[side];
  m_horizontalLabelChars = other->m_horizontalLabelChars;
  m_leftLabelChars = other->m_leftLabelChars;
  m_rightLabelChars = other->m_rightLabelChars;
  m_borderBottom = other->m_borderBottom;
  m_borderTop = other->m_borderTop;
  m_borderLeft = other->m_borderLeft;
  m_borderRight = other->m_borderRight;
  m_lineHeight = other->m_lineHeight;
  m_charWidth = other->m_charWidth;
  m_charHeight = other->m_charHeight;
  m_majorTicLength = other->m_majorTicLength;
  m_minorTicLength = other->m_minorTicLength;
  m_title = other->m_title;
  m_verticalAxisLeft = other->m_verticalAxisLeft;
  m_reserved = other->m_reserved;
  m_drawUnits = other->m_drawUnits;
  m_dateDrawing = other->m_dateDrawing;
  m_drawTitle = other->m_drawTitle;
  m_drawGrid = other->m_drawGrid;
  m_verticalUnitEmpty = other->m_verticalUnitEmpty;
  m_horizontalUnitEmpty = other->m_horizontalUnitEmpty;
  m_aspectType = other->m_aspectType;
  m_aspectRatio = other->m_aspectRatio;
  m_aspectLocked = other->m_aspectLocked;
  m_pixelsPerMmX = other->m_pixelsPerMmX;
  m_pixelsPerMmY = other->m_pixelsPerMmY;
  m_qtyLengthUnit = other->m_qtyLengthUnit;
}

// Ignored without notice once the aspect is locked. The axes follow at the next SetRect, and for a
// free aspect that call replaces the ratio given here.
void CTqCoordinateSystem::SetAspectRatio(EAspectType type, double ratio) {
  if (m_aspectLocked) return;
  m_aspectType = type;
  m_aspectRatio = ratio;
}

// Takes effect on drawing at once; the borders follow when SetMinMax next measures the labels.
void CTqCoordinateSystem::SetDrawAxis(int horizontal, int vertical) {
  m_drawHorizontalAxis = horizontal;
  m_drawVerticalAxis = vertical;
}

void CTqCoordinateSystem::GetDrawAxis(int* horizontal, int* vertical) const {
  if (horizontal) *horizontal = m_drawHorizontalAxis;
  if (vertical) *vertical = m_drawVerticalAxis;
}

void CTqCoordinateSystem::GetLogFontCopy(LOGFONTA* font) const {
  // Without a font of its own it writes nothing, so the caller's structure must already hold
  // usable values.
  if (font && m_font) *font = *m_font;
}
