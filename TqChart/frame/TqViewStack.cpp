/*
 * Keeps the views in one array under two indexes, the current view and the last one held; stepping
 * moves only the current index, so the views ahead stay reachable until a push.
 */
#include "TqViewStack.h"

#include <algorithm>

CTqViewStack::CTqViewStack(int n)
    : m_views(new CTqRectangle[std::max(n, 1)]), m_capacity(std::max(n, 1)), m_growBy(std::max(n, 1)) {}

CTqViewStack::~CTqViewStack() { delete[] m_views; }

void CTqViewStack::AddView(const CTqRectangle& r) {
  const CTqRectangle* current = GetCurrentView();
  if (current && *current == r) return;
  m_last = m_current;
  // The dropped views have already given up their slots here. With n = 2, the third view finds
  // m_last at 1 and the array grows to 4.
  if (m_last >= m_capacity - 1) {
    auto* grown = new CTqRectangle[m_capacity + m_growBy];
    std::copy(m_views, m_views + m_last + 1, grown);
    delete[] m_views;
    m_views = grown;
    m_capacity += m_growBy;
  }
  ++m_last;
  ++m_current;
  m_views[m_current] = r;
}

CTqRectangle* CTqViewStack::GetCurrentView() {
  if (m_current < 0 || m_current > m_last) return nullptr;
  return &m_views[m_current];
}

CTqRectangle* CTqViewStack::GetPreviousView() {
  if (!IsPreviousView()) return nullptr;
  return &m_views[--m_current];
}

CTqRectangle* CTqViewStack::GetNextView() {
  if (!IsNextView()) return nullptr;
  return &m_views[++m_current];
}
