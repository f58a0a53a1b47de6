// Converts the x and y columns of particle value rows from one projection to
// another. Chart-only: defined in the chart library's copy of the core, which
// links the cartography library.
#pragma once

#include <cstdint>

#include "suite/TqCart/TqDatumConverter.h"

namespace TRK {

class CXYProjectionConverter : public CTqDatumConverter {
 public:
  // Units are qty unit codes of the stored x and y; columns are their
  // positions in a value row.
  CXYProjectionConverter(const char* from, const char* to, int unitX, int unitY, uint64_t columnX,
                         uint64_t columnY);

  // Converts one row in place: x and y to their base units, then the pair to
  // the target projection. A row whose x or y is the particle delete value is
  // a missing position and stays as it is.
  void ConvertRow(double* row) const;

  int m_UnitX;
  int m_UnitY;
  uint64_t m_ColumnX;
  uint64_t m_ColumnY;
};

}  // namespace TRK
