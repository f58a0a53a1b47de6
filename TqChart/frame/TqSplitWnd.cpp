/*
 * Runs one chart inside a child window and turns mouse drags into new chart views. The chart is
 * built when the window is created, and drawing goes into a DC handed in by the caller, placed by
 * the origin that MoveWindowEx stored. A zoom passes through SetZoomIn, LButtonDown, MouseMove and
 * LButtonUp, which share the zoom flags, two corner points and the DC for the rubber band.
 * LButtonUp converts pixels to world coordinates and ends in SetView, which also updates sibling
 * windows and repaints the parent.
 */
#include "TqSplitWnd.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "TqChartProcess.h"
#include "TqChartResources.h"
#include "TqCoordinateSystem.h"
#include "TqCustomInitChart.h"
#include "platform/core/Resources.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace {

constexpr UINT kZoomCursorId = 2486;
// Drags shorter than this (pixels) count as a click or as a flat span.
constexpr int kClickPixels = 5;
// In whole pixels, "at most 4" here and "under 5" above are the same test, so a drag that DrawZoom
// shows as a span is not zoomed as a box by LButtonUp. Change the two together.
constexpr int kSpanPixels = 4;

// A drag can run in any direction, so the corners are ordered before they serve as edges.
void Sorted(int x0, int y0, int x1, int y1, int& left, int& top, int& right, int& bottom) {
  left = std::min(x0, x1);
  right = std::max(x0, x1);
  top = std::min(y0, y1);
  bottom = std::max(y0, y1);
}

}  // namespace

CTqSplitWnd::CTqSplitWnd() = default;

CTqSplitWnd::CTqSplitWnd(CTqInitChart* parameters) {
  if (!parameters) return;
  // The dynamic type decides which class is copied; copying a custom record as a plain
  // CTqInitChart would cut off its placement percentages.
  if (auto* custom = dynamic_cast<CTqCustomInitChart*>(parameters)) {
    m_parameters = new CTqCustomInitChart(*custom);
    m_customPlacement = 1;
  } else {
    m_parameters = new CTqInitChart(*parameters);
  }
}

// The zoom DC is still held here if the window goes away in the middle of a drag.
CTqSplitWnd::~CTqSplitWnd() {
  delete m_zoomDC;
  delete m_parameters;
}

int CTqSplitWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  TqCreateChartFromParameters(m_chart, this, m_parameters);
  // With both cursors equal, RestoreOldCursor has nothing to do until SetNewCursor has succeeded
  // once.
  m_activeCursor = m_previousCursor = GetCursor();
  return 0;
}

void CTqSplitWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A size message can arrive before OnCreate has built the chart.
  if (!m_chart.IsCreated()) return;
  CDC* dc = GetDC();
  m_chart.OnSize(dc, type, cx, cy);
  ReleaseDC(dc);
}

BOOL CTqSplitWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (hitTest == HTCLIENT && m_activeCursor) {
    SetCursor(m_activeCursor);
    return 0;
  }
  return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CTqSplitWnd::MoveWindowEx(int x, int y, int width, int height, int repaint) {
  m_originX = x;
  m_originY = y;
  m_width = width;
  m_height = height;
  MoveWindow(x, y, width, height, repaint);
}

void CTqSplitWnd::GlobalToLocal(CPoint& point) {
  point.x -= m_originX;
  point.y -= m_originY;
}

void CTqSplitWnd::LocalToGlobal(CPoint& point) {
  point.x += m_originX;
  point.y += m_originY;
}

int CTqSplitWnd::IsInside(const CPoint& p) const {
  return p.x >= 0 && p.x <= m_width && p.y >= 0 && p.y <= m_height ? 1 : 0;
}

void CTqSplitWnd::SetMagnification(float magnification) { m_chart.SetMagnification(magnification); }

int CTqSplitWnd::GetLogicalExtent(double& left, double& right, double& top, double& bottom) const {
  if (!m_customPlacement) return 0;
  // The cast holds because the constructor sets m_customPlacement only when it has copied a
  // CTqCustomInitChart. The stored percentages become fractions, so 25 gives 0.25.
  const auto* custom = static_cast<const CTqCustomInitChart*>(m_parameters);
  left = custom->m_left / 100.0;
  right = custom->m_right / 100.0;
  top = custom->m_top / 100.0;
  bottom = custom->m_bottom / 100.0;
  return 1;
}

void CTqSplitWnd::_WhiteOut(CDC* dc, const CRect& rect) {
  CBrush white(RGB(255, 255, 255));
  dc->FillRect(&rect, &white);
}

void CTqSplitWnd::OnDraw(CDC* dc) {
  if (!dc) return;
  CPoint origin(m_originX, m_originY);
  // Viewport origins are in device units, so on paper the origin is scaled by the DC's own
  // mapping: with a window extent of 800 and a viewport extent of 4800, an origin of 100 becomes
  // 600. A zero window extent skips the scaling and so avoids dividing by zero.
  if (dc->IsPrinting()) {
    // The origin is in the view's client pixels; the printing DC maps them to the page.
    const CSize viewport = dc->GetViewportExt();
    const CSize window = dc->GetWindowExt();
    if (window.cx && window.cy) {
      origin.x = (int)(origin.x * ((double)viewport.cx / window.cx));
      origin.y = (int)(origin.y * ((double)viewport.cy / window.cy));
    }
  }
  const CPoint previous = dc->SetViewportOrg(origin.x, origin.y);
  if (m_whiteOut) {
    CRect client;
    GetClientRect(&client);
    _WhiteOut(dc, client);
  }
  m_chart.Draw(dc);
  // The DC is shared by the windows drawn after this one, so its origin must be put back.
  dc->SetViewportOrg(previous.x, previous.y);
}

void CTqSplitWnd::SizeAndDraw(CDC* dc, const CRect&, const CRect&, int flag) {
  if (!dc) return;
  const CRect own(m_originX, m_originY, m_originX + m_width, m_originY + m_height);
  // The window's own rectangle: the overview covers the chart beneath it there.
  if (m_whiteOut) _WhiteOut(dc, own);
  m_chart.SizeAndDraw(dc, own, own, flag);
}

// ---- Zooming ----

void CTqSplitWnd::SetZoomIn() {
  TqChartRegisterResources();
  const HINSTANCE language = TqChartProcess().languageResource;
  // SetNewCursor looks the cursor up through the current resource handle, so this scope must still
  // be open when it is called.
  CTqResourceHandleScope scope(language ? language : TqThisModule());
  m_zoomIn = 1;
  SetNewCursor(kZoomCursorId);
}

void CTqSplitWnd::ZoomOut() {
  CTqRectangle area;
  m_chart.GetDataArea(&area);
  SetView(area.x0, area.y0, area.x1, area.y1);
}

void CTqSplitWnd::LButtonDown(UINT, CPoint point) {
  CWnd* parent = GetParent();
  if (!m_zoomIn || !parent) return;
  m_dragging = 1;
  delete m_zoomDC;
  m_zoomDC = new CClientDC(parent);
  // R2_NOT inverts the pixels, so drawing the same band a second time removes it. The DC belongs
  // to the parent, and the shifted origin lets the band be drawn in this window's own coordinates.
  m_zoomDC->SetROP2(R2_NOT);
  m_zoomDC->SetViewportOrg(m_originX, m_originY);
  m_zoomX0 = point.x;
  m_zoomY0 = point.y;
  m_zoomX1 = point.x + 1;
  m_zoomY1 = point.y + 1;
  POINT cursor;
  // Moves the pointer by the same one pixel as the starting band's second corner.
  if (GetCursorPos(&cursor)) SetCursorPos(cursor.x + 1, cursor.y + 1);
  DrawZoom();
}

void CTqSplitWnd::MouseMove(UINT, CPoint point) {
  if (!m_dragging || !m_zoomIn) return;
  // The first call erases the old band and must run before the corner changes; the second draws
  // the new one.
  DrawZoom();
  m_zoomX1 = point.x;
  m_zoomY1 = point.y;
  DrawZoom();
}

// Shrinks one side and leaves the corner x0, y0 in place. For a plot of 400 by 200, e is 0.5: a
// drag of 100 by 80 gives f = 50, so the height is cut to 50, while a drag of 100 by 20 has its
// width cut to 40. The factor sx * sy keeps the shortened side pointing the way it was dragged, as
// the ratio alone would carry the sign of the other side.
void CTqSplitWnd::_TrimToAspect(int& x0, int& y0, int& x1, int& y1) const {
  CTqCoordinateSystem* system = m_chart.GetActiveCoordinateSystem();
  if (!system) return;
  int bottomBorder = 0, topBorder = 0, leftBorder = 0, rightBorder = 0;
  system->GetBorderArea(&bottomBorder, &topBorder, &leftBorder, &rightBorder);
  CRect client;
  GetClientRect(&client);
  const int plotWidth = client.Width() - leftBorder - rightBorder;
  const int plotHeight = client.Height() - topBorder - bottomBorder;
  if (plotWidth <= 0 || plotHeight <= 0) return;  // no plot area to take the proportions of
  const double e = (double)plotHeight / plotWidth;
  const int dx = x1 - x0, dy = y1 - y0;
  const double f = dx * e;
  const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
  if (std::abs(dy) > std::abs(f))
    y1 = y0 + (int)f * sx * sy;
  else
    x1 = x0 + (int)(dy / e) * sx * sy;
}

void CTqSplitWnd::DrawZoom() {
  if (!m_zoomDC) return;
  CDC* dc = m_zoomDC;
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* previousPen = dc->SelectObject(&pen);
  // A filling brush would invert the inside of the boxes as well.
  CGdiObject* previousBrush = dc->SelectStockObject(HOLLOW_BRUSH);
  int left, top, right, bottom;
  Sorted(m_zoomX0, m_zoomY0, m_zoomX1, m_zoomY1, left, top, right, bottom);
  // Filled arrowheads with the given points, through a black brush.
  const auto arrowheads = [dc](const POINT(&heads)[2][4]) {
    CBrush black(RGB(0, 0, 0));
    CBrush* hollow = dc->SelectObject(&black);
    dc->Polygon(heads[0], 4);
    dc->Polygon(heads[1], 4);
    dc->SelectObject(hollow);
  };
  RECT area{0, 0, 0, 0};
  if (CTqCoordinateSystem* system = m_chart.GetActiveCoordinateSystem()) system->GetArea(&area);
  if (m_chart.GetAspectType() == CTqCoordinateSystem::E_FIXED_ASPECT) {
    dc->Rectangle(left, top, right, bottom);
    int x0 = m_zoomX0, y0 = m_zoomY0, x1 = m_zoomX1, y1 = m_zoomY1;
    _TrimToAspect(x0, y0, x1, y1);
    int l, t, r, b;
    Sorted(x0, y0, x1, y1, l, t, r, b);
    // The inset keeps the trimmed box off the outer one; where their lines met, the second
    // inversion would cancel the first.
    ++l, ++t, --r, --b;
    dc->Rectangle(l, t, r, b);
    dc->MoveTo(l, t);
    dc->LineTo(r, b);
    dc->MoveTo(l, b);
    dc->LineTo(r, t);
  } else if (bottom - top <= kSpanPixels) {
    const int y0 = m_zoomY0;
    dc->MoveTo(left, y0);
    dc->LineTo(right, y0);
    dc->MoveTo(left, area.top);
    dc->LineTo(left, area.bottom);
    dc->MoveTo(right, area.top);
    dc->LineTo(right, area.bottom);
    const POINT heads[2][4] = {{{left + 21, y0 - 7}, {left, y0}, {left + 21, y0 + 7}, {left + 14, y0}},
                               {{right - 21, y0 - 7}, {right, y0}, {right - 21, y0 + 7}, {right - 14, y0}}};
    arrowheads(heads);
  } else if (right - left > kSpanPixels) {
    dc->Rectangle(left, top, right, bottom);
  } else {
    const int x0 = m_zoomX0;
    dc->MoveTo(x0, top);
    dc->LineTo(x0, bottom);
    dc->MoveTo(area.left, top);
    dc->LineTo(area.right, top);
    dc->MoveTo(area.left, bottom);
    dc->LineTo(area.right, bottom);
    const POINT heads[2][4] = {
        {{x0 - 7, top + 21}, {x0, top}, {x0 + 7, top + 21}, {x0, top + 14}},
        {{x0 - 7, bottom - 21}, {x0, bottom}, {x0 + 7, bottom - 21}, {x0, bottom - 14}}};
    arrowheads(heads);
  }
  // The pen is a local object and must leave the DC before it is destroyed.
  dc->SelectObject(previousBrush);
  dc->SelectObject(previousPen);
}

// Finishes the zoom from the corner that MouseMove stored last; the release point is not read. The
// mode is switched off before anything else can return, so one SetZoomIn allows one zoom. The last
// band is not erased here: the repaint that SetView asks for covers it.
void CTqSplitWnd::LButtonUp(UINT, CPoint) {
  if (!m_dragging || !m_zoomIn) return;
  delete m_zoomDC;
  m_zoomDC = nullptr;
  m_dragging = 0;
  m_zoomIn = 0;
  RestoreOldCursor();
  CTqCoordinateSystem* system = m_chart.GetActiveCoordinateSystem();
  if (!system) return;
  int left, top, right, bottom;
  Sorted(m_zoomX0, m_zoomY0, m_zoomX1, m_zoomY1, left, top, right, bottom);
  CTqRectangle view;
  m_chart.GetView(&view);
  if (right - left < kClickPixels && bottom - top < kClickPixels) {
    // A click: half the view's width and height, centred on the press point.
    int l = 0, t = 0, r = 0, b = 0;
    system->GetPixels(view.x0, view.y1, &l, &t);
    system->GetPixels(view.x1, view.y0, &r, &b);
    const int x = m_zoomX0, y = m_zoomY0;
    // Moves the middle half of the view onto the press point. With l = 100, r = 500 and x = 250,
    // left is 250 - 300 + 200 = 150 and right is 250 - 300 + 400 = 350: 200 pixels instead of 400,
    // centred on 250.
    left = x - (l + r) / 2 + (r + 3 * l) / 4;
    top = y - (t + b) / 2 + (b + 3 * t) / 4;
    right = x - (l + r) / 2 + (l + 3 * r) / 4;
    bottom = y - (t + b) / 2 + (t + 3 * b) / 4;
    // _TrimToAspect below works on the members, so they must hold the computed rectangle too.
    m_zoomX0 = left;
    m_zoomY0 = top;
    m_zoomX1 = right;
    m_zoomY1 = bottom;
  }
  const bool fixed = m_chart.GetAspectType() == CTqCoordinateSystem::E_FIXED_ASPECT;
  if (fixed) {
    _TrimToAspect(m_zoomX0, m_zoomY0, m_zoomX1, m_zoomY1);
    Sorted(m_zoomX0, m_zoomY0, m_zoomX1, m_zoomY1, left, top, right, bottom);
  }
  double worldLeft = 0, worldTop = 0, worldRight = 0, worldBottom = 0;
  system->GetWorldCoords(left, top, &worldLeft, &worldTop);
  system->GetWorldCoords(right, bottom, &worldRight, &worldBottom);
  if (!fixed) {
    // A nearly flat drag picks a range on one axis, and the other axis keeps the range of the
    // present view.
    if (bottom - top < kClickPixels) {
      worldTop = view.y1;
      worldBottom = view.y0;
    } else if (right - left < kClickPixels) {
      worldLeft = view.x0;
      worldRight = view.x1;
    }
  }
  SetView(worldLeft, worldTop, worldRight, worldBottom);
}

// Corners may come in any order. Siblings are changed through their charts and not through their
// own SetView, so a change is not passed back and forth between windows. A sibling that follows
// one axis keeps its present range on the other, and one without parameters is left alone.
void CTqSplitWnd::SetView(double x0, double y0, double x1, double y1) {
  const double xMin = std::min(x0, x1), xMax = std::max(x0, x1);
  const double yMin = std::min(y0, y1), yMax = std::max(y0, y1);
  m_chart.SetView(xMin, yMin, xMax, yMax, 1);
  CWnd* parent = GetParent();
  if (!parent) return;
  for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    auto* sibling = dynamic_cast<CTqSplitWnd*>(child);
    if (!sibling || sibling == this || !sibling->m_parameters) continue;
    CTqRectangle theirs;
    sibling->m_chart.GetView(&theirs);
    switch (sibling->m_parameters->m_syncType) {
      case CTqInitChart::E_SYNC_HORIZONTAL:
        sibling->m_chart.SetView(xMin, theirs.y0, xMax, theirs.y1, 1);
        break;
      case CTqInitChart::E_SYNC_VERTICAL:
        sibling->m_chart.SetView(theirs.x0, yMin, theirs.x1, yMax, 1);
        break;
      case CTqInitChart::E_SYNC_BOTH:
        sibling->m_chart.SetView(xMin, yMin, xMax, yMax, 1);
        break;
      default:
        break;
    }
  }
  parent->Invalidate(TRUE);
}

// ---- Cursors ----

int CTqSplitWnd::SetNewCursor(UINT cursorId) {
  const HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(cursorId), RT_GROUP_CURSOR);
  const HCURSOR cursor = LoadCursorA(module, MAKEINTRESOURCE(cursorId));
  // A failed load or a repeated request changes nothing. Without this, asking twice for the same
  // cursor would overwrite the saved one and RestoreOldCursor could not go back.
  if (!cursor || cursor == m_activeCursor) return 0;
  m_previousCursor = m_activeCursor;
  m_activeCursor = cursor;
  SetCursor(cursor);
  return 1;
}

// One step back is remembered: afterwards both cursors are equal, and a second call returns 0.
int CTqSplitWnd::RestoreOldCursor() {
  if (m_previousCursor == m_activeCursor) return 0;
  m_activeCursor = m_previousCursor;
  SetCursor(m_activeCursor);
  return 1;
}
