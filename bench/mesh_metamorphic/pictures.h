// The pictures of the relation check and their relations: what each
// overlay draws of a mesh (its shading, its rasterised box contour and its
// own isolines) and how pictures of a mesh and of its transformed copy must
// agree (painting.h, picture_rules.h).
//
// - shading: the finite-element overlay's and the finite-volume overlay's
//   discrete shading (cell mode and as finite elements), drawn to an image of
//   the view, the original's class at each pixel away from class edges, the
//   pixel taken back to the original's picture (away: two pixels from an edge
//   in the transformed picture, and two of the original's from the pixel's
//   square taken back, as far as the shading places its samples off the
//   pixels; under a stretch the square taken back can cover the picture,
//   and nothing is compared there);
// - in place: where no coordinate moves (`shuffle`, and `orient` where no
//   quadrangle's first side moves), the shading and the rasterised box
//   contour of each overlay pixel for pixel the original's, on sides and
//   corners that elements share too; only a pixel whose value (the
//   shading's at its sample, the box contour's element's) lies within
//   rounding of a class edge may differ;
// - painting: in each picture of the transformed mesh, every sample of the
//   shading's raster (placed as the shading places them) that lies in an
//   element with all its values is painted, in the class of the element's
//   value there; on a side two such elements share, or exactly on an
//   axis-parallel side of the outline, it is painted too, in any class
//   within one pixel (a sample within rounding of another side of the
//   outline may be left out, and so may one outside within rounding of
//   the lines of sides but of no side, past a sharp corner); within
//   rounding of a class edge either class;
// - drawing: the isoline segments the two overlays draw themselves (the same
//   image chart), per level the same length and each transformed segment's
//   middle on an original segment (drawn quadrangles are cut by their size in
//   pixels: not compared under a turn).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqImage.h"
#include "bench/mesh_metamorphic/relations.h"

namespace tqmeta {

const int kImage = 96;  // pixels a side of the pictures

struct SSegment {
  double x0, y0, x1, y1;
};

struct SPicture {
  std::vector<COLORREF> pixels;
  std::vector<SSegment> segments;
  std::string painting;  // what the shading leaves unpainted or paints in another class
  // Per pixel: its sample's value within rounding of a class edge (or of a
  // shape whose value is not worked out here), where a rounding may change its class.
  std::vector<char> rounding;
  // The rasterised box contour, and its pixels in elements whose value lies
  // within rounding of a class edge.
  std::vector<COLORREF> box;
  std::vector<char> boxRounding;
};

// The pictures of a mesh: the finite-element overlay (node values), the
// finite-volume overlay as finite elements and in cell mode.
// bounds: the classes' upper bounds.
std::map<std::string, SPicture> Pictures(SMesh m, const CTqRectangle& view, const std::vector<float>& bounds);

}  // namespace tqmeta
