// CTqSplitWndManager: lets a host view show one to four charts side by side,
// a main chart with a small overview chart in one corner, or charts at free
// positions given in percent. A plain object owned by the view: it creates
// the split windows as hidden children of the view, lays them out when the
// view's size changes, and the view forwards its drawing, printing, mouse and
// cursor handling to it. Every chart draws into the view's own DC at the
// position of its window.
#pragma once

#include <cstdint>
#include <vector>

#include "TqCustomInitChart.h"
#include "TqInitChart.h"
#include "TqSplitWnd.h"

class CTqSplitWndManager {
 public:
  // The layouts and the number of windows each makes.
  enum EWindowTileType : int {
    E_TILE_ONE = 0,                  // one window
    E_TILE_TWO_COLUMNS = 1,          // two side by side
    E_TILE_TWO_ROWS = 2,             // two stacked
    E_TILE_THREE_COLUMNS = 3,        // three columns
    E_TILE_THREE_ROWS = 4,           // three rows
    E_TILE_ONE_LEFT_TWO_RIGHT = 5,   // one on the left, two stacked on the right
    E_TILE_ONE_TOP_TWO_BOTTOM = 6,   // one on top, two side by side below
    E_TILE_TWO_LEFT_ONE_RIGHT = 7,   // two stacked on the left, one on the right
    E_TILE_TWO_TOP_ONE_BOTTOM = 8,   // two side by side on top, one below
    E_TILE_FOUR = 9,                 // four quadrants
    E_TILE_OVERVIEW_TOP_RIGHT = 10,  // a main window with an overview in a corner
    E_TILE_OVERVIEW_BOTTOM_RIGHT = 11,
    E_TILE_OVERVIEW_BOTTOM_LEFT = 12,
    E_TILE_OVERVIEW_TOP_LEFT = 13,
    E_TILE_CUSTOM = 14  // free placement (CreateCustom)
  };

  CTqSplitWndManager();
  // Deletes every window.
  virtual ~CTqSplitWndManager();
  // A copy would leave two managers deleting the same windows.
  CTqSplitWndManager(const CTqSplitWndManager&) = delete;
  CTqSplitWndManager& operator=(const CTqSplitWndManager&) = delete;

  // Each Create makes the windows once; later calls do nothing. Window i is
  // made from parameters[i] (an array of one record per window).
  virtual void Create(CWnd* parent, EWindowTileType type, CTqInitChart* parameters);
  virtual void Create(CWnd* parent, EWindowTileType type);
  virtual void CreateCustom(CWnd* parent, CTqCustomInitChart* parameters, int count);
  virtual void OnDraw(CDC* dc);
  virtual void SizeAndDraw(CDC* dc, const CRect& r1, const CRect& r2, int flag);
  // The layout inside `area`; dc and area2 play no part.
  virtual void OnSize(CDC* dc, const CRect& area, const CRect& area2);
  // The layout in (0, 0, cx, cy).
  virtual void OnSize(UINT type, int cx, int cy);
  // A new hidden child window of the parent ("TqSplitWnd", id 1000).
  virtual CTqSplitWnd* CreateSubWindow(CTqInitChart* parameters);
  // The layout in the parent's client area.
  virtual void InitSize();
  virtual void SetMagnification(float magnification);
  // Mouse events in the view's client coordinates.
  virtual void LButtonDown(UINT flags, CPoint point);
  virtual void LButtonUp(UINT flags, CPoint point);
  virtual void MouseMove(UINT flags, CPoint point);
  virtual void RButtonDown(UINT flags, CPoint point);
  // The cursor of the last window that contains the point, else of the first window.
  virtual HCURSOR GetActiveCursor(CPoint point);
  virtual void OnPrepareDC(CDC* dc, CPrintInfo* info);
  virtual BOOL OnPreparePrinting(CPrintInfo* info);
  virtual void OnPrint(CDC* dc, CPrintInfo* info);

  // The last window that contains the point, or null.
  CTqSplitWnd* GetWindow(CPoint point);
  CTqSplitWnd* GetWindowByNum(int i);
  CTqChart* GetChartByNum(int i);
  int64_t GetWindowCount() const { return (int64_t)m_windows.size(); }
  EWindowTileType GetWindowTileType() const { return m_tileType; }
  CTqSplitWnd* GetActiveWindow() const { return m_activeWindow; }

  int GetBorderWidth() const { return m_borderWidth; }
  void SetBorderWidth(int pixels) { m_borderWidth = pixels; }
  // The overview window's share of the full width and height.
  double GetOverviewSideRatio() const { return m_overviewSideRatio; }
  void SetOverviewSideRatio(double ratio) { m_overviewSideRatio = ratio; }
  double GetOverviewSideRatioPct() const { return m_overviewSideRatio * 100.0; }
  void SetOverviewSideRatioPct(double percent) { m_overviewSideRatio = percent / 100.0; }

 protected:
  // 1 to 4 windows for the fixed layouts, 0 for any other type (custom included).
  static int _TileType2WindowCount(EWindowTileType type);
  CTqSplitWnd* _CreateWindow(CTqInitChart* parameters) { return CreateSubWindow(parameters); }
  void _SetActiveWindow(CTqSplitWnd* window) { m_activeWindow = window; }

 private:
  // Makes the windows from `parameters(i)` and lays them out.
  template <class Parameters>
  void _CreateWindows(CWnd* parent, EWindowTileType type, int count, Parameters parameters);
  void _Layout(int x, int y, int width, int height);

  CWnd* m_parent = nullptr;  // the view, not owned
  EWindowTileType m_tileType = E_TILE_ONE;
  std::vector<CTqSplitWnd*> m_windows;  // owned, in creation order
  int m_created = 0;
  int m_borderWidth = 5;  // pixels
  double m_overviewSideRatio = 0.4;
  CTqSplitWnd* m_activeWindow = nullptr;  // the last window created
};
