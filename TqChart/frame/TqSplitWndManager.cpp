/*
 * Creates a set of chart windows for a host view, computes their rectangles and passes the view's
 * events on to them. The Create variants share _CreateWindows, which fills the window list and
 * then runs the first layout; until that has happened, layout and drawing calls do nothing. Later
 * size changes come through OnSize to _Layout, which places windows by their index in the list.
 * The same order serves for drawing and hit tests, so a later window lies on top of an earlier one
 * and wins a lookup where they overlap.
 */
#include "TqSplitWndManager.h"

#include "platform/gdi/DC.h"

CTqSplitWndManager::CTqSplitWndManager() = default;

// The windows are owned here, so pointers given out by the lookup methods end with the manager.
CTqSplitWndManager::~CTqSplitWndManager() {
  for (CTqSplitWnd* window : m_windows) delete window;
}

// Each count must equal the number of places that _Layout lists for the same type.
int CTqSplitWndManager::_TileType2WindowCount(EWindowTileType type) {
  switch (type) {
    case E_TILE_ONE:
      return 1;
    case E_TILE_TWO_COLUMNS:
    case E_TILE_TWO_ROWS:
      return 2;
    case E_TILE_THREE_COLUMNS:
    case E_TILE_THREE_ROWS:
    case E_TILE_ONE_LEFT_TWO_RIGHT:
    case E_TILE_ONE_TOP_TWO_BOTTOM:
    case E_TILE_TWO_LEFT_ONE_RIGHT:
    case E_TILE_TWO_TOP_ONE_BOTTOM:
      return 3;
    case E_TILE_FOUR:
      return 4;
    case E_TILE_OVERVIEW_TOP_RIGHT:
    case E_TILE_OVERVIEW_BOTTOM_RIGHT:
    case E_TILE_OVERVIEW_BOTTOM_LEFT:
    case E_TILE_OVERVIEW_TOP_LEFT:
      return 2;
    default:
      return 0;
  }
}

template <class Parameters>
void CTqSplitWndManager::_CreateWindows(CWnd* parent, EWindowTileType type, int count,
                                        Parameters parameters) {
  if (m_created) return;
  m_parent = parent;
  m_tileType = type;
  for (int i = 0; i < count; ++i) {
    CTqSplitWnd* window = _CreateWindow(parameters(i));
    // A window that could not be created is left out, and those after it move up one index.
    if (!window) continue;
    _SetActiveWindow(window);
    m_windows.push_back(window);
  }
  // Must be set before InitSize, because OnSize ignores calls until the windows exist.
  m_created = 1;
  InitSize();
}

void CTqSplitWndManager::Create(CWnd* parent, EWindowTileType type) {
  _CreateWindows(parent, type, _TileType2WindowCount(type), [](int) -> CTqInitChart* { return nullptr; });
}

void CTqSplitWndManager::Create(CWnd* parent, EWindowTileType type, CTqInitChart* parameters) {
  _CreateWindows(parent, type, _TileType2WindowCount(type),
                 [parameters](int i) { return parameters ? &parameters[i] : nullptr; });
}

// The array is indexed through its own type, as stepping through it by a base pointer would use
// the wrong record size. Without parameters the windows have no placement, and _Layout passes over
// them.
void CTqSplitWndManager::CreateCustom(CWnd* parent, CTqCustomInitChart* parameters, int count) {
  _CreateWindows(parent, E_TILE_CUSTOM, count,
                 [parameters](int i) -> CTqInitChart* { return parameters ? &parameters[i] : nullptr; });
}

CTqSplitWnd* CTqSplitWndManager::CreateSubWindow(CTqInitChart* parameters) {
  auto* window = parameters ? new CTqSplitWnd(parameters) : new CTqSplitWnd();
  // The size of 100 by 100 is provisional; _Layout sets the real one.
  if (!window->Create(nullptr, "TqSplitWnd", WS_CHILD, CRect(0, 0, 100, 100), m_parent, 1000)) {
    delete window;
    return nullptr;
  }
  return window;
}

void CTqSplitWndManager::InitSize() {
  if (!m_parent) return;
  CRect client;
  m_parent->GetClientRect(&client);
  OnSize(0, client.Width(), client.Height());
}

void CTqSplitWndManager::OnSize(UINT, int cx, int cy) {
  if (m_created) _Layout(0, 0, cx, cy);
}

void CTqSplitWndManager::OnSize(CDC*, const CRect& area, const CRect&) {
  if (m_created) _Layout(area.left, area.top, area.Width(), area.Height());
}

// Lays the windows out with a border b around and between them. With W = 800 and b = 5, two
// columns are 392 wide at 5 and 402, and three are 260 wide at 5, 270 and 535. An overview at
// ratio 0.4 takes 316 of the 790 inner pixels and starts at 479, so it ends at 795, on the border.
void CTqSplitWndManager::_Layout(int x, int y, int W, int H) {
  const int b = m_borderWidth;
  const double r = m_overviewSideRatio;
  const int F = W - 2 * b, G = H - 2 * b;
  const int w2 = (W - 3 * b) / 2, h2 = (H - 3 * b) / 2, X2 = (W + b) / 2, Y2 = (H + b) / 2;
  const int w3 = (W - 4 * b) / 3, h3 = (H - 4 * b) / 3;
  const int X3a = (W + 2 * b) / 3, X3b = (2 * W + b) / 3, Y3a = (H + 2 * b) / 3, Y3b = (2 * H + b) / 3;
  const int Wo = (int)(F * r + 0.5), Ho = (int)(G * r + 0.5);
  const int Xo = (int)((1 - r) * F + b + 0.5), Yo = (int)((1 - r) * G + b + 0.5);
  struct SPlace {
    int x, y, width, height;
  };
  std::vector<SPlace> places;
  switch (m_tileType) {
    case E_TILE_ONE:
      places = {{b, b, F, G}};
      break;
    case E_TILE_TWO_COLUMNS:
      places = {{b, b, w2, G}, {X2, b, w2, G}};
      break;
    case E_TILE_TWO_ROWS:
      places = {{b, b, F, h2}, {b, Y2, F, h2}};
      break;
    case E_TILE_THREE_COLUMNS:
      places = {{b, b, w3, G}, {X3a, b, w3, G}, {X3b, b, w3, G}};
      break;
    case E_TILE_THREE_ROWS:
      places = {{b, b, F, h3}, {b, Y3a, F, h3}, {b, Y3b, F, h3}};
      break;
    case E_TILE_ONE_LEFT_TWO_RIGHT:
      places = {{b, b, w2, G}, {X2, b, w2, h2}, {X2, Y2, w2, h2}};
      break;
    case E_TILE_ONE_TOP_TWO_BOTTOM:
      places = {{b, b, F, h2}, {b, Y2, w2, h2}, {X2, Y2, w2, h2}};
      break;
    case E_TILE_TWO_LEFT_ONE_RIGHT:
      // In the uneven three-window layouts the first window gets the undivided part, here the
      // right half, so the places do not run from left to right.
      places = {{X2, b, w2, G}, {b, b, w2, h2}, {b, Y2, w2, h2}};
      break;
    case E_TILE_TWO_TOP_ONE_BOTTOM:
      places = {{b, Y2, F, h2}, {b, b, w2, h2}, {X2, b, w2, h2}};
      break;
    case E_TILE_FOUR:
      places = {{b, b, w2, h2}, {X2, b, w2, h2}, {b, Y2, w2, h2}, {X2, Y2, w2, h2}};
      break;
    case E_TILE_OVERVIEW_TOP_RIGHT:
      places = {{b, b, F, G}, {Xo, b, Wo, Ho}};
      break;
    case E_TILE_OVERVIEW_BOTTOM_RIGHT:
      places = {{b, b, F, G}, {Xo, Yo, Wo, Ho}};
      break;
    case E_TILE_OVERVIEW_BOTTOM_LEFT:
      places = {{b, b, F, G}, {b, Yo, Wo, Ho}};
      break;
    case E_TILE_OVERVIEW_TOP_LEFT:
      places = {{b, b, F, G}, {b, b, Wo, Ho}};
      break;
    case E_TILE_CUSTOM:
      // Custom places are shares of the full area and ignore the border: with W = 800, a left of
      // 0.25 and a right of 0.75 give an offset of 200 and a width of 400.
      for (CTqSplitWnd* window : m_windows) {
        double left = 0, right = 0, top = 0, bottom = 0;
        if (!window->GetLogicalExtent(left, right, top, bottom)) continue;
        window->MoveWindowEx(x + (int)(W * left + 0.5), y + (int)(H * top + 0.5),
                             (int)((right - left) * W + 0.5), (int)((bottom - top) * H + 0.5), 1);
        window->EnableWhiteOut(0);
      }
      return;
    default:
      return;
  }
  // The range test relies on the four overview types having consecutive values. The second window
  // lies over the main chart, so it must clear its background before drawing.
  const bool overview = m_tileType >= E_TILE_OVERVIEW_TOP_RIGHT && m_tileType <= E_TILE_OVERVIEW_TOP_LEFT;
  // Both limits are needed, since failed creations can leave fewer windows than places.
  for (size_t i = 0; i < places.size() && i < m_windows.size(); ++i) {
    const SPlace& p = places[i];
    m_windows[i]->MoveWindowEx(x + p.x, y + p.y, p.width, p.height, 1);
    m_windows[i]->EnableWhiteOut(overview && i == 1 ? 1 : 0);
  }
}

void CTqSplitWndManager::OnDraw(CDC* dc) {
  if (!m_created || !dc) return;
  // Advanced mode, which allows world transforms on the DC, is set for the charts and then undone
  // for the caller.
  const int previous = dc->SetGraphicsMode(GM_ADVANCED);
  for (CTqSplitWnd* window : m_windows) window->OnDraw(dc);
  dc->SetGraphicsMode(previous);
}

void CTqSplitWndManager::SizeAndDraw(CDC* dc, const CRect& r1, const CRect& r2, int flag) {
  if (!m_created || !dc) return;
  const int previous = dc->SetGraphicsMode(GM_ADVANCED);
  for (CTqSplitWnd* window : m_windows) window->SizeAndDraw(dc, r1, r2, flag);
  dc->SetGraphicsMode(previous);
}

void CTqSplitWndManager::SetMagnification(float magnification) {
  for (CTqSplitWnd* window : m_windows) window->SetMagnification(magnification);
}

void CTqSplitWndManager::LButtonDown(UINT flags, CPoint point) {
  for (CTqSplitWnd* window : m_windows) {
    // GlobalToLocal changes its argument, so each window starts from a fresh copy. Where windows
    // overlap, each of them gets the press, and those not armed for zooming ignore it.
    CPoint local = point;
    window->GlobalToLocal(local);
    if (window->IsInside(local)) window->LButtonDown(flags, local);
  }
}

// Sent without a hit test, so that a drag ends even when the button is released outside the window
// where it began. Windows that are not dragging ignore it. MouseMove works the same way.
void CTqSplitWndManager::LButtonUp(UINT flags, CPoint point) {
  for (CTqSplitWnd* window : m_windows) {
    CPoint local = point;
    window->GlobalToLocal(local);
    window->LButtonUp(flags, local);
  }
}

void CTqSplitWndManager::MouseMove(UINT flags, CPoint point) {
  for (CTqSplitWnd* window : m_windows) {
    CPoint local = point;
    window->GlobalToLocal(local);
    window->MouseMove(flags, local);
  }
}

void CTqSplitWndManager::RButtonDown(UINT, CPoint) {}

HCURSOR CTqSplitWndManager::GetActiveCursor(CPoint point) {
  if (m_windows.empty()) return nullptr;
  HCURSOR cursor = m_windows.front()->GetActiveCursor();
  for (CTqSplitWnd* window : m_windows) {
    CPoint local = point;
    window->GlobalToLocal(local);
    // The search goes on after a hit, so an overview wins over the main chart beneath it.
    if (window->IsInside(local)) cursor = window->GetActiveCursor();
  }
  return cursor;
}

CTqSplitWnd* CTqSplitWndManager::GetWindow(CPoint point) {
  CTqSplitWnd* found = nullptr;
  for (CTqSplitWnd* window : m_windows) {
    CPoint local = point;
    window->GlobalToLocal(local);
    if (window->IsInside(local)) found = window;
  }
  return found;
}

CTqSplitWnd* CTqSplitWndManager::GetWindowByNum(int i) {
  return i >= 0 && i < (int64_t)m_windows.size() ? m_windows[i] : nullptr;
}

CTqChart* CTqSplitWndManager::GetChartByNum(int i) {
  CTqSplitWnd* window = GetWindowByNum(i);
  return window ? window->GetChart() : nullptr;
}

void CTqSplitWndManager::OnPrepareDC(CDC* dc, CPrintInfo*) {
  if (!dc || !m_parent) return;
  CRect client;
  m_parent->GetClientRect(&client);
  dc->SetGraphicsMode(GM_ADVANCED);
  dc->SetMapMode(MM_ISOTROPIC);
  // In isotropic mode the window extent must be set before the viewport extent, because Windows
  // then shrinks the viewport to keep both axes at one scale. A client area of 800 by 600 on a
  // page of 4800 by 6000 square pixels is scaled by 6 to 4800 by 3600. CTqSplitWnd::OnDraw reads
  // these extents to place each chart on the page.
  dc->SetWindowExt(client.Width(), client.Height());
  if (dc->IsPrinting())
    dc->SetViewportExt(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
  else
    dc->SetViewportExt(client.Width(), client.Height());
}

BOOL CTqSplitWndManager::OnPreparePrinting(CPrintInfo* info) {
  // All charts share one page, as they do in the view.
  if (info) info->SetMaxPage(1);
  return 1;
}

void CTqSplitWndManager::OnPrint(CDC*, CPrintInfo*) {}
