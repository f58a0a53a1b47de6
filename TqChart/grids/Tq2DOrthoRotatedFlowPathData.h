// CTq2DOrthoRotatedFlowPathData: one 32-bit flow code per cell of a rotated
// grid. The top four bits give the direction a cell drains in (0 none, 1 to 8
// the neighbours counter-clockwise from j + 1, 9 an outlet, 10 to 15 none),
// the low 28 bits a count. The range is that of the non-zero counts.
#pragma once

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "platform/core/WinTypes.h"

class CTq2DOrthoRotatedFlowPathData {
 public:
  enum : ULONG { E_COUNT_MASK = 0x0FFFFFFFu };
  enum EDirection : int { E_NONE = 0, E_OUTLET = 9 };

  explicit CTq2DOrthoRotatedFlowPathData(CTq2DOrthoRotatedGridData* grid);
  CTq2DOrthoRotatedFlowPathData(const CTq2DOrthoRotatedFlowPathData& other);
  CTq2DOrthoRotatedFlowPathData& operator=(const CTq2DOrthoRotatedFlowPathData& other);
  virtual ~CTq2DOrthoRotatedFlowPathData();

  // Resizes the codes to the grid's cells, all 1; the range stays.
  virtual void SyncSize();
  virtual CTqArray2D<ULONG>* GetData(ULONG* minimum, ULONG* maximum);
  // Copies nj * nk codes (j fastest) when given, then recomputes the range.
  virtual void SetGridValues(const ULONG* codes);
  virtual void ZMinMax();
  virtual void GetZRange(ULONG& minimum, ULONG& maximum);

  CTq2DOrthoRotatedGridData* GetGrid() const { return m_grid; }
  static int Direction(ULONG code) { return static_cast<int>(code >> 28); }
  static ULONG Count(ULONG code) { return code & E_COUNT_MASK; }
  // The cell a direction of 1 to 8 drains into, as steps in j and k; false for other directions.
  static bool Step(int direction, int& dj, int& dk);

 protected:
  void _dealloc();
  void _create();

  CTq2DOrthoRotatedGridData* m_grid;
  CTqArray2D<ULONG> m_codes;
  ULONG m_maximum;
  ULONG m_minimum;
};
