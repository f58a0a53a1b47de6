/*
 * Holds one packed flow code per cell of a grid that it points to but does not delete, along with
 * the range of the non-zero counts. Building the object or calling SyncSize sizes the codes from
 * the grid; SetGridValues then overwrites them in bulk and rescans the range. Step turns an
 * unpacked direction into a move between cells.
 */
#include "TqChart/grids/Tq2DOrthoRotatedFlowPathData.h"

#include <algorithm>

CTq2DOrthoRotatedFlowPathData::CTq2DOrthoRotatedFlowPathData(CTq2DOrthoRotatedGridData* grid)
    : m_grid(grid), m_maximum(0), m_minimum(0) {
  _create();
}

CTq2DOrthoRotatedFlowPathData::CTq2DOrthoRotatedFlowPathData(const CTq2DOrthoRotatedFlowPathData& other)
    : m_grid(other.m_grid), m_codes(other.m_codes), m_maximum(other.m_maximum), m_minimum(other.m_minimum) {}

CTq2DOrthoRotatedFlowPathData& CTq2DOrthoRotatedFlowPathData::operator=(
    const CTq2DOrthoRotatedFlowPathData& other) {
  m_grid = other.m_grid;
  // Only the array copy needs the guard; assigning the plain members to themselves does no harm.
  if (this != &other) m_codes = other.m_codes;
  m_minimum = other.m_minimum;
  m_maximum = other.m_maximum;
  return *this;
}

CTq2DOrthoRotatedFlowPathData::~CTq2DOrthoRotatedFlowPathData() { _dealloc(); }

void CTq2DOrthoRotatedFlowPathData::_dealloc() { m_codes.Free(); }

void CTq2DOrthoRotatedFlowPathData::_create() {
  LONG nj = 0, nk = 0;
  if (m_grid) m_grid->GetXYAxisInfo(&nj, &nk, nullptr, nullptr);
  if (nj < 0 || nk < 0 || !m_codes.Create(nj, nk, 0, 0)) return;
  // A code of 1 unpacks to direction 0 and count 1.
  std::fill_n(m_codes.data, m_codes.count, ULONG(1));
}

void CTq2DOrthoRotatedFlowPathData::SyncSize() {
  _dealloc();
  _create();
}

CTqArray2D<ULONG>* CTq2DOrthoRotatedFlowPathData::GetData(ULONG* minimum, ULONG* maximum) {
  if (minimum) *minimum = m_minimum;
  if (maximum) *maximum = m_maximum;
  return &m_codes;
}

void CTq2DOrthoRotatedFlowPathData::SetGridValues(const ULONG* codes) {
  // The source must hold at least m_codes.count codes; with null the present codes stay and are
  // only rescanned.
  if (codes && m_codes.data) std::copy_n(codes, m_codes.count, m_codes.data);
  ZMinMax();
}

void CTq2DOrthoRotatedFlowPathData::ZMinMax() {
  ULONG lo = 0, hi = 0;
  bool any = false;
  for (int i = 0; i < m_codes.count; ++i) {
    const ULONG n = Count(m_codes.data[i]);
    if (n == 0) continue;
    // The first non-zero count seeds both ends, so the initial 0 never becomes the minimum: counts
    // 5, 0, 2 give 2 to 5.
    lo = any ? std::min(lo, n) : n;
    hi = any ? std::max(hi, n) : n;
    any = true;
  }
  m_minimum = lo;
  m_maximum = hi;
}

void CTq2DOrthoRotatedFlowPathData::GetZRange(ULONG& minimum, ULONG& maximum) {
  minimum = m_minimum;
  maximum = m_maximum;
}

bool CTq2DOrthoRotatedFlowPathData::Step(int direction, int& dj, int& dk) {
  static const int kSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  if (direction < 1 || direction > 8) return false;
  dj = kSteps[direction - 1][0];
  dk = kSteps[direction - 1][1];
  return true;
}
