#pragma once

#include <string>
#include <vector>

#include "TqChart/meshes/TqFemGridOverlay.h"

namespace tqmeta {

// Whether the shading paints every sample of its raster that lies in a wet
// element (all corners with a value, and for the finite-volume overlay the
// cell too; on a side too, where no element that is not wet lies), in the
// class of the element's value there (its plane in a triangle, the
// quadrangle's own value, in cell mode the plane of the side triangle of two
// corners and the centre); within rounding of a side or of a class edge in
// any class within one pixel. The raster's samples are placed as the
// shading places them: over the view clipped to the data area, the columns'
// x and the rows' y spread evenly from end to end.
std::string Painted(CTqFemGridOverlay& overlay, CTqFemGridData& data, const CTqRectangle& chartView,
                    const std::vector<COLORREF>& pixels, bool fvol, bool cellMode,
                    std::vector<char>& rounding);

}  // namespace tqmeta
