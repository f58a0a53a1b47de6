/*
 * Places an overlay in a band along one side of the chart and lets it draw in pixel coordinates
 * that start at its own corner. GetCoordinateOffset derives that corner from the coordinate
 * system, the alignment and the overlays stacked before this one; the drawing primitives add it
 * and pass the work to the parent chart. The band size is kept by the chart per side, and
 * SetAttachedRectangle adjusts it during layout. Code that draws several items can build one local
 * context and reuse it, since the forms taking a DC compute the corner again on every call.
 * Without a parent the primitives return 0.
 */
#include "TqAttachedOverlay.h"

#include "TqCoordinateSystem.h"
#include "TqEnhancedMetafile.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"

CTqAttachedOverlay::CTqAttachedOverlay() = default;

CTqAttachedOverlay::CTqAttachedOverlay(const CString& title, ERectanglePosition side)
    : CTqOverlay(title), m_position(side) {}

CTqAttachedOverlay::CTqAttachedOverlay(const CTqAttachedOverlay& other) = default;
CTqAttachedOverlay& CTqAttachedOverlay::operator=(const CTqAttachedOverlay& other) = default;
CTqAttachedOverlay::~CTqAttachedOverlay() = default;

// Returns the old side so that a caller can put it back. Only the field changes here; the bands
// keep their sizes until a layout asks for new ones.
CTqAttachedOverlay::ERectanglePosition CTqAttachedOverlay::SetPosition(ERectanglePosition side) {
  const ERectanglePosition previous = m_position;
  m_position = side;
  return previous;
}

// Hidden overlays and those without valid data ask for no space. For the others EnableDraw(1)
// leaves the data flag set and goes on to Resize.
void CTqAttachedOverlay::ComputeLayout() {
  if (GetDisplay() && IsDataValid()) EnableDraw(1);
}

void CTqAttachedOverlay::EnableDraw(int on) {
  // The flag has to be set before Resize, because SetAttachedRectangle drops every request while
  // the data are not valid.
  SetDataValid(on);
  if (on)
    Resize();
  else
    SetAttachedRectangle(CSize(0, 0));  // ignored: the data are no longer valid
}

// Starts at the band's origin, moves to the far edge if the alignment asks for it, then steps past
// the earlier overlays that share the place. On the left and right sides the overlays are aligned
// and stacked vertically, on the other sides horizontally.
CPoint CTqAttachedOverlay::GetCoordinateOffset(CDC* dc) {
  CPoint origin(0, 0);
  const bool sideways = m_position == E_RECT_LEFT_OF || m_position == E_RECT_RIGHT_OF;
  CTqCoordinateSystem* system = m_parent ? m_parent->GetActiveCoordinateSystem() : nullptr;
  if (system) {
    origin = system->GetCoordinateOffset(m_position);
    const CSize band = system->GetSize();
    if (sideways && (m_alignment & E_ALIGN_BOTTOM)) {
      // With a band 200 high and an overlay 50 high the slack is 150, so y grows by 150 and the
      // bottom edges meet. An overlay of 250 gives -50, which is ignored, so it starts at the
      // band's origin instead of before it.
      const int slack = band.cy - GetOverlayHeight(dc);
      if (slack > 0) origin.y += slack;
    } else if (!sideways && (m_alignment & E_ALIGN_RIGHT)) {
      // The same step across the width, for right alignment in a horizontal band.
      const int slack = band.cx - GetOverlayWidth(dc);
      if (slack > 0) origin.x += slack;
    }
  }
  if (m_stackAttachedOverlays && m_parent) {
    m_parent->SelectCurrentFontIntoDC(dc);
    // The gap between stacked overlays is the size of one digit in the chart's current font: its
    // height between overlays stacked vertically, its width between those side by side. The font
    // is taken out again before the overlays measure themselves below.
    const CSize spacing = dc->GetTextExtent(CString("3"));
    m_parent->SelectCurrentFontOutOfDC(dc);
    // Walks backwards from this overlay, so only earlier ones push it along. The first overlay in
    // a place keeps the edge, and adding a later one does not move it.
    for (CTqOverlay* o = m_parent->GetPreviousOverlay(this); o; o = m_parent->GetPreviousOverlay(o)) {
      auto* earlier = dynamic_cast<CTqAttachedOverlay*>(o);
      // Hidden or invalid overlays leave no hole in the stack. The alignment must be equal as a
      // whole, so overlays at the top and at the bottom of one band form separate stacks.
      if (!earlier || !earlier->GetDisplay() || !earlier->IsDataValid() ||
          earlier->m_position != m_position || earlier->m_alignment != m_alignment)
        continue;
      if (sideways) {
        // Two earlier overlays 30 and 20 high with a digit 12 high give steps of 42 and 32. A
        // bottom-aligned overlay therefore moves up by 74 and a top-aligned one down by 74.
        const int step = earlier->GetOverlayHeight(dc) + spacing.cy;
        if (m_alignment & E_ALIGN_BOTTOM) origin.y -= step;
        if (m_alignment & E_ALIGN_TOP) origin.y += step;
      } else {
        // Sideways stacking works alike with widths: right-aligned overlays grow towards the left,
        // left-aligned ones towards the right.
        const int step = earlier->GetOverlayWidth(dc) + spacing.cx;
        if (m_alignment & E_ALIGN_RIGHT) origin.x -= step;
        if (m_alignment & E_ALIGN_LEFT) origin.x += step;
      }
    }
  }
  return origin;
}

// Tests the overlay's whole box against the clipping region of dc, so an overlay that is only
// partly inside still counts as visible. The box uses the stacked origin, which means the earlier
// overlays are measured here too.
int CTqAttachedOverlay::IsVisible(CDC* dc) {
  const CPoint origin = GetCoordinateOffset(dc);
  const RECT rect{origin.x, origin.y, origin.x + GetOverlayWidth(dc), origin.y + GetOverlayHeight(dc)};
  return dc->RectVisible(&rect) ? 1 : 0;
}

// Negotiates the band size shared by this side. Width and height are decided separately, and each
// changes only in a direction that m_resizeType permits. For a band of 100 x 40 and a request of
// 120 x 30, growing alone gives 120 x 40, growing and shrinking together give 120 x 30, and
// neither leaves 100 x 40.
void CTqAttachedOverlay::SetAttachedRectangle(const CSize& size) {
  if (!GetDisplay() || !IsDataValid() || !m_parent) return;
  CSize band = m_parent->GetAttachedRectangle(m_position);
  const bool grow = (m_resizeType & E_RESIZE_GROW) != 0;
  const bool shrink = (m_resizeType & E_RESIZE_SHRINK) != 0;
  if ((size.cx > band.cx && grow) || (size.cx < band.cx && shrink)) band.cx = size.cx;
  if ((size.cy > band.cy && grow) || (size.cy < band.cy && shrink)) band.cy = size.cy;
  m_parent->SetAttachedRectangle(band, m_position);
}

// Gives the size of the whole band on this side, which other overlays may share, not the size of
// this overlay.
CSize CTqAttachedOverlay::GetAttachedRectangle() {
  return m_parent ? m_parent->GetAttachedRectangle(m_position) : CSize(0, 0);
}

// Prefers the DC of a running layout, so that measurements match the device being laid out, and
// otherwise borrows one from the chart's window. The result is null when there is neither; a DC
// obtained here goes back through ReleaseDC.
CDC* CTqAttachedOverlay::GetDC() {
  if (m_parent && m_parent->GetLayoutDC()) return m_parent->GetLayoutDC();
  CWnd* window = m_parent ? m_parent->GetParentWnd() : nullptr;
  return window ? window->GetDC() : nullptr;
}

// Comparing dc with the layout DC is what tells a borrowed window DC from the chart's own, so the
// layout DC should not change between GetDC and this call.
void CTqAttachedOverlay::ReleaseDC(CDC* dc) {
  if (m_parent && dc == m_parent->GetLayoutDC()) return;  // the chart's caller owns it
  CWnd* window = m_parent ? m_parent->GetParentWnd() : nullptr;
  if (window && dc) window->ReleaseDC(dc);
}

// Converts a size in device pixels, in place, to tenths of a millimetre at magnification 1.
// DPtoHIMETRIC yields hundredths of a millimetre, hence the factor 10. For example 2540 units
// become 254 at magnification 1 and 127 at magnification 2. Adding 0.5 before the cast rounds
// sizes that are not negative to the nearest unit.
void CTqAttachedOverlay::DPtoLOMETRIC(CDC* dc, CSize& size) {
  const int previous = dc->SetMapMode(MM_HIMETRIC);
  SIZE s{size.cx, size.cy};
  dc->DPtoHIMETRIC(&s);
  dc->SetMapMode(previous);
  const double magnification = GetMagnification();
  // A magnification of zero or less counts as 1, which also keeps the division valid.
  const double divisor = 10.0 * (magnification > 0 ? magnification : 1.0);
  size.cx = static_cast<LONG>(s.cx / divisor + 0.5);
  size.cy = static_cast<LONG>(s.cy / divisor + 0.5);
}

// Freezes the origin at the time of the call. A context kept across a change of position,
// alignment or stacking would still hold the old corner.
CTqAttachedOverlay::CLocalPlotContext CTqAttachedOverlay::_ContextOf(CDC* dc) {
  const CPoint origin = GetCoordinateOffset(dc);
  return CLocalPlotContext{dc, static_cast<int>(origin.x), static_cast<int>(origin.y)};
}

// ---- Pixel primitives: the local-context forms move by the origin and call
// the chart's pixel form without clip; the DC forms find the origin first. ----

int CTqAttachedOverlay::DrawPolygon(CLocalPlotContext* c, POINT* points, int count) {
  if (!m_parent) return 0;
  // The points are moved in the caller's own array instead of a copy, so the array must be
  // writable. The loop after the drawing takes the same offsets away again, and the caller finds
  // its points unchanged.
  for (int i = 0; i < count; ++i) points[i].x += c->originX, points[i].y += c->originY;
  const int result = m_parent->DrawPolygon(c->dc, points, count, 0);
  for (int i = 0; i < count; ++i) points[i].x -= c->originX, points[i].y -= c->originY;
  return result;
}
int CTqAttachedOverlay::DrawPolygon(CDC* dc, POINT* points, int count) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawPolygon(&c, points, count);
}

// Generates both overloads for a primitive described by two points. In the second one the argument
// &c selects the local-context overload, so the offset is added exactly once.
#define TQ_ATTACHED_FOUR_INTS(Name)                                                                      \
  int CTqAttachedOverlay::Name(CLocalPlotContext* c, int x0, int y0, int x1, int y1) {                   \
    if (!m_parent) return 0;                                                                             \
    return m_parent->Name(c->dc, x0 + c->originX, y0 + c->originY, x1 + c->originX, y1 + c->originY, 0); \
  }                                                                                                      \
  int CTqAttachedOverlay::Name(CDC* dc, int x0, int y0, int x1, int y1) {                                \
    if (!m_parent) return 0;                                                                             \
    CLocalPlotContext c = _ContextOf(dc);                                                                \
    return Name(&c, x0, y0, x1, y1);                                                                     \
  }
TQ_ATTACHED_FOUR_INTS(DrawRectangle)
TQ_ATTACHED_FOUR_INTS(DrawLine)
TQ_ATTACHED_FOUR_INTS(DrawLineExtended)
TQ_ATTACHED_FOUR_INTS(DrawArrow)
TQ_ATTACHED_FOUR_INTS(DrawCroppedArrow)
#undef TQ_ATTACHED_FOUR_INTS

int CTqAttachedOverlay::DrawFilledRectangle(CLocalPlotContext* c, int x0, int y0, int x1, int y1,
                                            CBrush* brush) {
  if (!m_parent) return 0;
  // Both corners move by the same origin, so the size stays the same; the brush is only handed on.
  return m_parent->DrawFilledRectangle(c->dc, x0 + c->originX, y0 + c->originY, x1 + c->originX,
                                       y1 + c->originY, brush, 0);
}
int CTqAttachedOverlay::DrawFilledRectangle(CDC* dc, int x0, int y0, int x1, int y1, CBrush* brush) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawFilledRectangle(&c, x0, y0, x1, y1, brush);
}

// The type of the size selects the unit: a float means millimetres, an int pixels. So 3.0f asks
// for 3 mm and 3 for three pixels, while a plain double such as 3.0 is ambiguous and does not
// compile.
int CTqAttachedOverlay::DrawPoint(CLocalPlotContext* c, int x, int y, float sizeMm, EPointType type) {
  if (!m_parent) return 0;
  return m_parent->DrawPoint(c->dc, x + c->originX, y + c->originY, sizeMm, type, 0);
}
int CTqAttachedOverlay::DrawPoint(CDC* dc, int x, int y, float sizeMm, EPointType type) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawPoint(&c, x, y, sizeMm, type);
}
// The pixel variant hands its size on as an int, so the call reaches the chart's pixel overload
// and not the millimetre one.
int CTqAttachedOverlay::DrawPoint(CLocalPlotContext* c, int x, int y, int sizePixels, EPointType type) {
  if (!m_parent) return 0;
  return m_parent->DrawPoint(c->dc, x + c->originX, y + c->originY, sizePixels, type, 0);
}
int CTqAttachedOverlay::DrawPoint(CDC* dc, int x, int y, int sizePixels, EPointType type) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawPoint(&c, x, y, sizePixels, type);
}

int CTqAttachedOverlay::DrawEllipse(CLocalPlotContext* c, const CRect& rect) {
  if (!m_parent) return 0;
  // The rectangle arrives as a const reference, so a copy is moved; OffsetRect shifts all four
  // edges and keeps the size.
  CRect moved = rect;
  moved.OffsetRect(c->originX, c->originY);
  return m_parent->DrawEllipse(c->dc, moved, 0);
}
int CTqAttachedOverlay::DrawEllipse(CDC* dc, const CRect& rect) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawEllipse(&c, rect);
}

// Generates both overloads for the figures cut from an ellipse. The start and end points have to
// move together with the rectangle: they fix the directions from its centre, so moving the
// rectangle alone would change the angles.
#define TQ_ATTACHED_SEGMENT(Name)                                                                    \
  int CTqAttachedOverlay::Name(CLocalPlotContext* c, const CRect& rect, const CPoint& start,         \
                               const CPoint& end) {                                                  \
    if (!m_parent) return 0;                                                                         \
    CRect moved = rect;                                                                              \
    moved.OffsetRect(c->originX, c->originY);                                                        \
    return m_parent->Name(c->dc, moved, CPoint(start.x + c->originX, start.y + c->originY),          \
                          CPoint(end.x + c->originX, end.y + c->originY), 0);                        \
  }                                                                                                  \
  int CTqAttachedOverlay::Name(CDC* dc, const CRect& rect, const CPoint& start, const CPoint& end) { \
    if (!m_parent) return 0;                                                                         \
    CLocalPlotContext c = _ContextOf(dc);                                                            \
    return Name(&c, rect, start, end);                                                               \
  }
TQ_ATTACHED_SEGMENT(DrawPie)
TQ_ATTACHED_SEGMENT(DrawChord)
TQ_ATTACHED_SEGMENT(DrawArc)
#undef TQ_ATTACHED_SEGMENT

int CTqAttachedOverlay::DrawTextA(CLocalPlotContext* c, int x, int y, const CString& text) {
  if (!m_parent) return 0;
  return m_parent->DrawTextA(c->dc, x + c->originX, y + c->originY, text, 0);
}
int CTqAttachedOverlay::DrawTextA(CDC* dc, int x, int y, const CString& text) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawTextA(&c, x, y, text);
}
int CTqAttachedOverlay::DrawTextAngled(CLocalPlotContext* c, int x, int y, double angle,
                                       const CString& text) {
  if (!m_parent) return 0;
  // Only the anchor point is moved; the angle does not depend on the origin.
  return m_parent->DrawTextAngled(c->dc, x + c->originX, y + c->originY, angle, text, 0);
}
int CTqAttachedOverlay::DrawTextAngled(CDC* dc, int x, int y, double angle, const CString& text) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawTextAngled(&c, x, y, angle, text);
}
int CTqAttachedOverlay::DrawTextVertical(CLocalPlotContext* c, int x, int y, int dx, const CString& text) {
  if (!m_parent) return 0;
  // dx is handed on as given, since only positions take the offset.
  return m_parent->DrawTextVertical(c->dc, x + c->originX, y + c->originY, dx, text, 0);
}
int CTqAttachedOverlay::DrawTextVertical(CDC* dc, int x, int y, int dx, const CString& text) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawTextVertical(&c, x, y, dx, text);
}
int CTqAttachedOverlay::DrawTextList(CLocalPlotContext* c, int x, int y, const std::list<CString>& texts,
                                     int asLines) {
  if (!m_parent) return 0;
  // Only the starting point is moved; the chart places the individual texts from there according
  // to asLines.
  return m_parent->DrawTextList(c->dc, x + c->originX, y + c->originY, texts, asLines, 0);
}
int CTqAttachedOverlay::DrawTextList(CDC* dc, int x, int y, const std::list<CString>& texts, int asLines) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawTextList(&c, x, y, texts, asLines);
}

int CTqAttachedOverlay::DrawFlag(CLocalPlotContext* c, int x, int y, COLORREF colour, float sizeMm,
                                 CTqFlagPresentation::EFlagType type) {
  if (!m_parent) return 0;
  // The chart's DrawFlag takes no colour, so the colour travels in a temporary point style that is
  // selected into the DC for this one flag. The style is a local object that stays alive until
  // after RestorePointStyle.
  CTqPointPresentation style(E_CIRCLE, 1, CTqPointPresentation::E_POINT_COLOR_FILLED_BLACK_OUTLINE, "Dummy",
                             "", colour, 0);
  SPointStyle* selected = SelectPointStyle(c->dc, &style);
  // The result is kept in a variable because the previous style must be restored before returning,
  // whatever the drawing reports.
  const int result = m_parent->DrawFlag(c->dc, x + c->originX, y + c->originY, sizeMm, type, 0);
  RestorePointStyle(c->dc, selected);
  return result;
}
int CTqAttachedOverlay::DrawFlag(CDC* dc, int x, int y, COLORREF colour, float sizeMm,
                                 CTqFlagPresentation::EFlagType type) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawFlag(&c, x, y, colour, sizeMm, type);
}
// Uses just the size and the type of the presentation. No point style is selected here, so a
// caller who wants a particular colour selects the style first. A null flag draws nothing and
// returns 0.
int CTqAttachedOverlay::DrawFlag(CLocalPlotContext* c, int x, int y, const CTqFlagPresentation* flag) {
  if (!m_parent || !flag) return 0;
  return m_parent->DrawFlag(c->dc, x + c->originX, y + c->originY, flag->GetSizeIn_mm(), flag->GetFlagType(),
                            0);
}
int CTqAttachedOverlay::DrawFlag(CDC* dc, int x, int y, const CTqFlagPresentation* flag) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  // A null flag is passed along, as the overload called here tests for it.
  return DrawFlag(&c, x, y, flag);
}
// Draws with whatever point style is selected in the DC at the moment, in contrast to the form
// with a colour.
int CTqAttachedOverlay::DrawFlag(CLocalPlotContext* c, int x, int y, float sizeMm,
                                 CTqFlagPresentation::EFlagType type) {
  if (!m_parent) return 0;
  return m_parent->DrawFlag(c->dc, x + c->originX, y + c->originY, sizeMm, type, 0);
}
int CTqAttachedOverlay::DrawFlag(CDC* dc, int x, int y, float sizeMm, CTqFlagPresentation::EFlagType type) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawFlag(&c, x, y, sizeMm, type);
}

int CTqAttachedOverlay::DrawDirectionArrow(CLocalPlotContext* c, int x, int y, double angle, float lengthMm) {
  if (!m_parent) return 0;
  // The length is in millimetres and the angle is a direction, so neither takes the offset.
  return m_parent->DrawDirectionArrow(c->dc, x + c->originX, y + c->originY, angle, lengthMm, 0);
}
int CTqAttachedOverlay::DrawDirectionArrow(CDC* dc, int x, int y, double angle, float lengthMm) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawDirectionArrow(&c, x, y, angle, lengthMm);
}

int CTqAttachedOverlay::DrawEnhancedMetafile(CDC* dc, const CRect& rect,
                                             const CTqEnhancedMetafile* metafile) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawEnhancedMetafile(&c, rect, metafile);
}
// Draws into a given rectangle. The chart's matching form has no clip argument, unlike the two
// forms below that place the metafile at a point.
int CTqAttachedOverlay::DrawEnhancedMetafile(CLocalPlotContext* c, const CRect& rect,
                                             const CTqEnhancedMetafile* metafile) {
  if (!m_parent) return 0;
  CRect moved = rect;
  moved.OffsetRect(c->originX, c->originY);
  return m_parent->DrawEnhancedMetafile(c->dc, moved, metafile);
}
// As with DrawPoint, a float size means millimetres and an int size pixels, and the position is
// the only thing moved.
int CTqAttachedOverlay::DrawEnhancedMetafile(CLocalPlotContext* c, int x, int y, double angle, float sizeMm,
                                             const CTqEnhancedMetafile* metafile) {
  if (!m_parent) return 0;
  return m_parent->DrawEnhancedMetafile(c->dc, x + c->originX, y + c->originY, angle, sizeMm, metafile, 0);
}
int CTqAttachedOverlay::DrawEnhancedMetafile(CDC* dc, int x, int y, double angle, float sizeMm,
                                             const CTqEnhancedMetafile* metafile) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  return DrawEnhancedMetafile(&c, x, y, angle, sizeMm, metafile);
}
int CTqAttachedOverlay::DrawEnhancedMetafile(CLocalPlotContext* c, int x, int y, double angle, int sizePixels,
                                             const CTqEnhancedMetafile* metafile) {
  if (!m_parent) return 0;
  return m_parent->DrawEnhancedMetafile(c->dc, x + c->originX, y + c->originY, angle, sizePixels, metafile,
                                        0);
}
int CTqAttachedOverlay::DrawEnhancedMetafile(CDC* dc, int x, int y, double angle, int sizePixels,
                                             const CTqEnhancedMetafile* metafile) {
  if (!m_parent) return 0;
  CLocalPlotContext c = _ContextOf(dc);
  // sizePixels is an int, so this call resolves to the pixel overload above.
  return DrawEnhancedMetafile(&c, x, y, angle, sizePixels, metafile);
}
