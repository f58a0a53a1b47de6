/*
 * Collects segments in one flat point array with a parallel list of lengths, the form in which
 * PolyPolyline takes them. The lengths must add up to the number of points, so an add updates
 * both. Every add ends in the flush check, which may call Draw and then Empty; the next segment
 * then opens a new polyline and stores its own start point, so no gap appears.
 */
#include "TqPolyLineSet.h"

#include "platform/gdi/DC.h"

CTqPolyLineSet::CTqPolyLineSet() = default;

CTqPolyLineSet::CTqPolyLineSet(CDC* dc) : m_dc(dc) {}

CTqPolyLineSet::~CTqPolyLineSet() {
  m_points.clear();
  m_points.shrink_to_fit();
  m_pointCounts.clear();
  m_pointCounts.shrink_to_fit();
}

void CTqPolyLineSet::AddLine(LONG x0, LONG y0, LONG x1, LONG y1) {
  if (!m_points.empty() && m_points.back().x == x0 && m_points.back().y == y0) {
    m_points.push_back(POINT{static_cast<LONG>(x1), static_cast<LONG>(y1)});
    ++m_pointCounts.back();
  } else {
    m_points.push_back(POINT{static_cast<LONG>(x0), static_cast<LONG>(y0)});
    m_points.push_back(POINT{static_cast<LONG>(x1), static_cast<LONG>(y1)});
    m_pointCounts.push_back(2);
  }
  _FlushWhenFull();
}

void CTqPolyLineSet::AddLineExtended(LONG x0, LONG y0, LONG x1, LONG y1) {
  const POINT start{static_cast<LONG>(x0), static_cast<LONG>(y0)};
  const POINT end{static_cast<LONG>(x1), static_cast<LONG>(y1)};
  if (!m_points.empty() && m_points.back().x == x0 && m_points.back().y == y0) {
    // The chain ends at the segment's start again, so a following segment from (x1, y1) opens a
    // new polyline.
    m_points.push_back(end);
    m_points.push_back(start);
    m_pointCounts.back() += 2;
  } else {
    m_points.push_back(start);
    m_points.push_back(end);
    m_points.push_back(start);
    m_pointCounts.push_back(3);
  }
  _FlushWhenFull();
}

void CTqPolyLineSet::AddPolyLine(const std::vector<POINT>& points) {
  m_points.insert(m_points.end(), points.begin(), points.end());
  m_pointCounts.push_back(static_cast<DWORD>(points.size()));
  _FlushWhenFull();
}

void CTqPolyLineSet::_FlushWhenFull() {
  if (m_points.size() > m_flushThreshold) {
    Draw();
    Empty();
  }
}

int CTqPolyLineSet::Draw() {
  LOGPEN current{};
  CPen* selected = m_dc->GetCurrentPen();
  if (selected) selected->GetLogPen(&current);
  // A pen that LOGPEN cannot describe (an extended pen) counts as one pixel wide.
  const LONG width = current.lopnWidth.x;

  CPen thin;
  CPen* previous = nullptr;
  LONG widthInUse = width;
  if (m_thinPenForced || (m_points.size() > m_bigDataThreshold && width > 1 && !m_dc->IsPrinting())) {
    // The flag outlives this draw: later batches, even small ones, keep the same line width.
    m_thinPenForced = 1;
    thin.CreatePen(current.lopnStyle, 1, current.lopnColor);
    previous = m_dc->SelectObject(&thin);
    widthInUse = 1;
  }

  int result = 1;
  if (widthInUse <= 1) {
    result =
        m_dc->PolyPolyline(m_points.data(), m_pointCounts.data(), static_cast<int>(m_pointCounts.size()));
  } else {
    size_t first = 0;
    for (DWORD count : m_pointCounts) {
      m_dc->Polyline(m_points.data() + first, static_cast<int>(count));
      first += count;
    }
  }
  // The local pen is destroyed on return and must not still be selected then.
  if (previous) m_dc->SelectObject(previous);
  return result;
}

void CTqPolyLineSet::Empty() {
  m_points.clear();
  m_pointCounts.clear();
}
