// CTqPolyLineSet: polylines in device pixels for one DC, drawn with one
// PolyPolyline call. Callers add segments one by one; a segment that starts
// where the last polyline ends continues it, so traced line work becomes long
// polylines without the caller looking back.
//
// The set bounds its memory: past the flush threshold an add draws and
// empties it. On screen, line work above the big-data threshold drawn with a
// wide pen is drawn with a one-pixel pen instead, and once that happened the
// set keeps doing it (also when printing later).
#pragma once

#include <vector>

#include "platform/core/WinTypes.h"

class CDC;

class CTqPolyLineSet {
 public:
  explicit CTqPolyLineSet(CDC* dc);
  CTqPolyLineSet(const CTqPolyLineSet& other) = default;
  CTqPolyLineSet& operator=(const CTqPolyLineSet& other) = default;
  // Empties the set; it does not draw.
  virtual ~CTqPolyLineSet();

  void AddLine(LONG x0, LONG y0, LONG x1, LONG y1);
  // A segment there and back, so that GDI paints its end pixel too.
  void AddLineExtended(LONG x0, LONG y0, LONG x1, LONG y1);
  // Never joined with the previous polyline; callers pass at least two points.
  void AddPolyLine(const std::vector<POINT>& points);
  // Draws everything and keeps it: the result of PolyPolyline, or 1 when a
  // wide pen makes it draw one Polyline per polyline.
  int Draw();
  // Removes the points, keeps the storage.
  void Empty();

  DWORD GetBigDataThreshold() const { return m_bigDataThreshold; }
  void SetBigDataThreshold(DWORD points) { m_bigDataThreshold = points; }
  DWORD GetFlushThreshold() const { return m_flushThreshold; }
  void SetFlushThreshold(DWORD points) { m_flushThreshold = points; }

  const std::vector<POINT>& GetPoints() const { return m_points; }
  const std::vector<DWORD>& GetPointCounts() const { return m_pointCounts; }
  int IsThinPenForced() const { return m_thinPenForced; }

 private:
  CTqPolyLineSet();
  void _FlushWhenFull();

  std::vector<POINT> m_points;
  std::vector<DWORD> m_pointCounts;
  CDC* m_dc = nullptr;
  int m_thinPenForced = 0;
  uint32_t m_bigDataThreshold = 100000;
  uint32_t m_flushThreshold = 1000000;
};
