// The transformations of the relation check: each gives a mesh that keeps
// the original's lines, values and pictures, moved as it says.
//
// Transformations: `stretch` (one axis, 1:2 to 1:100000), `utm` (to 500 km E,
// 6100 km N), `origin` (to the origin), `turn` (any angle), `mirror` (one
// axis), `stretch+utm`, `stretch+turn`, `elementwise` (each element its own
// nodes: exact copies or one ulp apart), `quads` (triangles with a fourth
// corner: the third, the first, or a node one ulp off the third), `shuffle`
// (elements, nodes and each element's first corner) and `cells` (a mesh of
// node values with dry nodes given as cell values, each the mean of its wet
// corners, dry where none is: the cells a finite-volume mesh made from the
// node values holds; only those cell values are compared, the node values
// being derived from them), `orient` (every element clockwise, every other
// one, or each at random: a triangle (a, c, b), a quadrangle (b, a, d, c) or
// (a, d, c, b); each then started at any corner, dry or not), `shear` (x by y or y by x, 1:20 to
// 20:1, sometimes to utm), `affine` (a stretch between two turns, sometimes
// sheared after), `copies` (element-wise copies, each moved inside the reach
// of copies or a little outside it, compared with the same copies turned: a
// turn changes nothing of which copies are one place), `zero-area` (a
// triangle over a side, of its ends and an exact copy of one, or of one end
// named twice), `collinear` (a node on a side, the triangle on one side
// split there, and the triangle of the side's ends and the node between),
// `repeated` (one to three elements written twice) and `non-finite` (a
// coordinate not a number or infinite at one to three nodes, compared with
// the mesh without the elements at them). `quads` also rounds the fourth
// corner to single precision (the lines may move by as much as the corner;
// not on a flat field).
#pragma once

#include <string>
#include <vector>

#include "bench/mesh_metamorphic/meshes.h"

namespace tqmeta {

// x' = a x + b y + c, y' = d x + e y + f.
struct SAffine {
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  CTqPoint Apply(double x, double y) const { return CTqPoint(a * x + b * y + c, d * x + e * y + f); }
  SAffine Inverse() const {
    const double det = a * e - b * d;
    SAffine i;
    i.a = e / det;
    i.b = -b / det;
    i.d = -d / det;
    i.e = a / det;
    i.c = -(i.a * c + i.b * f);
    i.f = -(i.d * c + i.e * f);
    return i;
  }
  // Whether pixels can follow it: no turn.
  bool AxisParallel() const { return b == 0 && d == 0; }
};

struct STransformed {
  SMesh mesh;
  SAffine affine;
  std::vector<int> nodeOf, elementOf;  // the original's node and element each copies, 0-based
  std::string detail;
  bool valuesOnly = false;      // `cells`: only the finite-volume mesh's cell values
  bool repeatedCorner = false;  // a triangle written as a quadrangle
  // The mesh compared with, in the original's frame, where it is not the
  // original (`copies`: the copies before the turn; `non-finite`: the mesh
  // without the elements at the nodes made not finite). nodeOf and elementOf
  // then name its nodes and elements; -1: nothing to compare.
  bool hasReference = false;
  SMesh reference;
  // Elements split or added (`zero-area`, `collinear`, `repeated`): the cells,
  // and so the cell mode and a mesh made from cell values, are not the same.
  bool cellsDiffer = false;
  // `zero-area`, `collinear`, `repeated`: a line of no length, and a line
  // lying wholly on another of its level (a repeated element's pieces,
  // drawn twice), are not counted.
  bool extraLines = false;
  double slackX = 0, slackY = 0;  // corners moved (rounded to single precision), in the original's frame
  bool drawnTwice = false;        // `repeated`: the overlays draw its pieces twice
  // `copies`: the by-position roads weld no copies within the reach; they
  // join two ends where their coordinates are equal within 1e-12 of their
  // size, which a turn and a move change. Not compared.
  bool positionsApart = false;
};

inline const char* const kTransformations[] = {
    "stretch",     "utm",       "origin",    "turn",     "mirror",    "stretch+utm", "stretch+turn",
    "elementwise", "quads",     "shuffle",   "cells",    "orient",    "shear",       "affine",
    "copies",      "zero-area", "collinear", "repeated", "non-finite"};

STransformed Transform(const SCase& c, const std::string& name, Rng& rng);

}  // namespace tqmeta
