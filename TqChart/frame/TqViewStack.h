// CTqViewStack: the chart's view history for back and forward zooming. Views
// are kept oldest first; pushing after stepping back drops the views ahead.
#pragma once

#include "TqChart/foundation/TqRectangle.h"

class CTqViewStack {
 public:
  // Room for n views; the history grows by n at a time.
  explicit CTqViewStack(int n = 100);
  virtual ~CTqViewStack();
  // Owns its array of views.
  CTqViewStack(const CTqViewStack&) = delete;
  CTqViewStack& operator=(const CTqViewStack&) = delete;

  // Stores r after the current view, unless it equals the current view.
  void AddView(const CTqRectangle& r);
  // The view at the current index, or null.
  CTqRectangle* GetCurrentView();
  int IsPreviousView() const { return m_current > 0 ? 1 : 0; }
  int IsNextView() const { return m_current < m_last ? 1 : 0; }
  // Steps back (forward) and returns that view; null when there is none.
  CTqRectangle* GetPreviousView();
  CTqRectangle* GetNextView();
  // Forgets every view; the storage is kept.
  void Clear() { m_last = m_current = -1; }

  int GetCapacity() const { return m_capacity; }
  int GetGrowBy() const { return m_growBy; }
  int GetCount() const { return m_last + 1; }

 private:
  CTqRectangle* m_views;
  int m_capacity;
  int m_growBy;
  int m_last = -1;
  int m_current = -1;
};
