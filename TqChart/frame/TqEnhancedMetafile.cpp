/*
 * Holds one metafile handle together with the pivot that places it. Both Read methods release the
 * old handle before loading, and the destructor releases the last one. Whenever the alignment is
 * set, the circumscribed radius is computed anew, so the two stay in step.
 */
#include "TqEnhancedMetafile.h"

#include <algorithm>
#include <cmath>

CTqEnhancedMetafile::CTqEnhancedMetafile() { _ComputeCircumRadius(); }

CTqEnhancedMetafile::CTqEnhancedMetafile(const CString& fileName) {
  m_handle = GetEnhMetaFileA(fileName);
  if (m_handle) m_fileName = fileName;
  _ComputeCircumRadius();
}

CTqEnhancedMetafile::~CTqEnhancedMetafile() {
  Free();
  m_fileName.Empty();
}

int CTqEnhancedMetafile::Read(const CString& fileName) {
  // The old picture goes first, so a failed read leaves none.
  Free();
  m_handle = GetEnhMetaFileA(fileName);
  if (!m_handle) return 0;
  m_fileName = fileName;
  return 1;
}

int CTqEnhancedMetafile::Read(unsigned char* bytes, unsigned int size) {
  Free();
  m_handle = SetEnhMetaFileBits(size, bytes);
  if (!m_handle) return 0;
  m_fileName = "@Memory";
  return 1;
}

void CTqEnhancedMetafile::Free() {
  if (m_handle) DeleteEnhMetaFile(m_handle);
  m_handle = nullptr;
}

void CTqEnhancedMetafile::GetPivotPoint(float& x, float& y) const {
  x = m_pivotX;
  y = m_pivotY;
}

void CTqEnhancedMetafile::SetAlignment(EAlignType alignment, float x, float y) {
  m_alignment = alignment;
  const int a = static_cast<int>(alignment);
  if (a >= 0 && a <= 8) {
    // The presets form a 3 by 3 grid: E_RIGHT_MIDDLE = 5 gives column 2 and row 1, hence the pivot
    // (1.0, 0.5).
    m_pivotX = (a % 3) * 0.5f;
    m_pivotY = (a / 3) * 0.5f;
  } else if (a == E_USER_DEFINED) {
    m_pivotX = x;
    m_pivotY = y;
  }
  _ComputeCircumRadius();
}

void CTqEnhancedMetafile::_ComputeCircumRadius() {
  const float x = m_pivotX;
  const float y = m_pivotY;
  // Comparing squares leaves a single root to take: the centre pivot gives 0.5 and a radius of
  // about 0.707, a corner pivot 2 and about 1.414.
  const float largest = std::max({x * x + y * y, x * x + (1 - y) * (1 - y), (1 - x) * (1 - x) + y * y,
                                  (1 - x) * (1 - x) + (1 - y) * (1 - y)});
  m_circumRadius = std::sqrt(largest);
}
