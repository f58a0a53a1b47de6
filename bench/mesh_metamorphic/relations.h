// The relations of the relation check that the library's numbers keep: the
// lines of every road and the node and cell values, with their tolerances.
//
// Relations, on every road of bench/TqMeshRoads.h (fe, fvfe and fvcell, each
// traced, walked and by position):
// - lines: per level the same count, each line the transformed original's
//   (closed alike, vertices within 1e-6 of the mesh's extent plus rounding,
//   either direction, any start on a closed line; vertices on the straight
//   piece between their neighbours do not count);
// - values: the finite-volume mesh's node values and cell values those of the
//   nodes and cells each copies (within 1e-5 of the value range);
// - degenerate and repeated elements: a degenerate element (zero area,
//   corners on one line) changes no line of the others; a line of no length
//   is not counted. A repeated element's pieces may be drawn twice (a line
//   lying wholly on another is not counted), and no other line changes.
//   Cells split or added are not compared (nor a mesh made from cell
//   values, whose node values weigh them).
// The by-position roads take ends within 1e-12 of their coordinates for one
// place: a level whose lines have an end at another vertex there (more than
// two ends at one place, joined in the segments' order) is not compared on
// them, nor are they on `copies`, which they weld by place, not by reach.
// Nor are they compared on a flat field moved to coordinates
// ten times larger (its lines hug the flat closer than positions tell
// apart there). Transformations that write a triangle as a quadrangle keep
// the known difference of its centre (the mean of four corners): cell values
// and cell-mode lines are not compared there, nor anything of a mesh made
// from cell values (its node values weigh that centre).
// The pictures' relations are in pictures.h.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench/mesh_metamorphic/transformations.h"

namespace tqmeta {

struct STolerance {
  double x, y;  // in the original's frame
};

struct SRun {
  std::vector<double> nodeValues;
  std::vector<CTqTriNode> centres;
  std::map<std::string, std::vector<std::vector<SLine>>> roads;
};

// Every road of the mesh, and the node and cell values of the finite-volume mesh made of it.
SRun Contour(SMesh m);

struct SFailure {
  std::string road, relation, what;
};

inline bool DryValue(double z) { return z == double(kDelete); }

// The values relation: node values and cells as the nodes and cells copied hold them.
void CompareValues(const SRun& a, const SRun& b, const STransformed& t, double range,
                   std::vector<SFailure>& out);

// blurred: the chaining by position cannot tell apart the ends the lines
// have (a flat field at a level, whose lines hug the flat at a hair's
// breadth: which ends it joins changes with the rounding of the coordinates).
void CompareRoads(const SRun& a, const SRun& b, const STransformed& t, const STolerance& tol, bool blurred,
                  std::vector<SFailure>& out);

}  // namespace tqmeta
