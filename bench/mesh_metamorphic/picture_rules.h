// Which pixels of two pictures must agree, and which may differ.
#pragma once

#include <string>
#include <vector>

#include "bench/mesh_metamorphic/pictures.h"

namespace tqmeta {

// The pixels of the box contour whose class a rounding of an element's
// value may change: around each element with all its values whose centre
// value (the corners' mean, summed in the order they are written; a cell's
// own value) lies within rounding of a class edge. An element with a corner
// without a value is held to every pixel: its pixels take its box value
// there, alike to the bit from every corner and either way round, not its
// centre value (which the corner without a value makes meaningless).
std::vector<char> BoxRounding(CTqFemGridOverlay& overlay, CTqFemGridData& data, const CTqRectangle& view);

// The view of the transformed mesh: the box of the original's view moved.
CTqRectangle Moved(const CTqRectangle& view, const SAffine& forward);

// The classes of both pictures at the transformed picture's pixels, each
// taken back to the original's picture; only away from class edges in both:
// where the transformed pixel's neighbours within kPlacement share its
// colour, and so do all the original's pixels within kPlacement of the
// square they cover taken back (under a stretch or a turn, one pixel of the
// transformed picture covers many of the original's, and both place their
// samples up to kPlacement off the pixels). Pixel (c, r) shows the world
// point the image chart gives it.
std::string ComparePixels(const std::vector<COLORREF>& a, const CTqRectangle& viewA,
                          const std::vector<COLORREF>& b, const CTqRectangle& viewB, const SAffine& back,
                          long& compared);

// Two pictures of one view pixel by pixel, for a mesh written otherwise
// (element order, orientations, first corners) where no coordinate moved:
// each pixel alike, those on sides and corners that elements share too,
// but where a rounding of the value may change its class.
std::string ComparePixelsExactly(const std::vector<COLORREF>& a, const std::vector<char>& aRounding,
                                 const std::vector<COLORREF>& b, const std::vector<char>& bRounding,
                                 const CTqRectangle& view, long& compared);

// The drawn segments of both, per level: each transformed segment's middle,
// taken back, on an original segment.
std::string CompareSegments(const std::vector<SSegment>& a, const std::vector<SSegment>& b,
                            const SAffine& back, const STolerance& tol);

}  // namespace tqmeta
