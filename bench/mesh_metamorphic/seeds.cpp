// The fixed seeds of the tests (--ci): the first seeds, and seeds that once
// found a fault, each with the transformations that found it.
#include "bench/mesh_metamorphic/runner.h"

namespace tqmeta {

void AddCiSeeds(SOptions& o) {
  // Seeds 1 to 3, and seeds that found faults: a stretch that welded
  // nodes across a hole (2208); a shuffled closed line whose simplified
  // vertices depended on where it started (2301); a stretch and a turn
  // that welded nodes across a thin layer (3537); a turned picture whose
  // shading samples lay beside a thin element at the mesh's edge (1194);
  // each with the transformations of their time, shear and products of
  // stretches and turns. A mirrored mesh's elements are all clockwise:
  // its shading left unpainted the samples on their sides; seed 1's
  // fourth corners rounded to single precision split its lines.
  const std::set<std::string> early = {"stretch",     "utm",          "origin",      "turn",  "mirror",
                                       "stretch+utm", "stretch+turn", "elementwise", "quads", "shuffle",
                                       "cells",       "shear",        "affine"};
  o.count = 0;
  for (uint64_t seed : {1, 2, 3, 2208, 2301, 3537, 1194}) o.also.push_back({seed, early});
  for (size_t k = 3; k < o.also.size(); ++k) o.also[k].only.erase("shear"), o.also[k].only.erase("affine");
  // Cases that found faults: coordinates that are not finite ended the
  // making (54), gave lines and shading through the elements at them (3)
  // or let their cells weigh in their corners' values (2);
  // clockwise elements opened a line of the finite-volume overlay drawn
  // as finite elements (2), and round nodes without a value lost a
  // line's end and joined two pieces (900298); a node on a side, with a
  // triangle of no area, split a line (27); copies inside the reach
  // turned stayed apart (2), copies a little outside it across a thin
  // layer turned were welded (900055); fourth corners rounded to single
  // precision split the lines on every road (5).
  o.also.push_back({54, {"non-finite"}});
  for (const char* name : {"orient", "copies", "non-finite"}) o.also[1].only.insert(name);
  o.also[2].only.insert("non-finite");
  o.also.push_back({900298, {"orient"}});
  o.also.push_back({27, {"collinear"}});
  o.also.push_back({900055, {"copies"}});
  o.also.push_back({5, {"quads"}});
  // The shading left unpainted the samples on the sides of a triangle
  // whose fourth corner is its third one ulp inwards (900011), and
  // painted the samples on a side in the value of a triangle of no area
  // over it (900592) or, in cell mode, of the side of no length a
  // fourth corner that is the first makes (172).
  o.also.push_back({900011, {"quads"}});
  o.also.push_back({900592, {"zero-area"}});
  o.also.push_back({172, {"quads"}});
  // Elements started at any corner or listed the other way round, with
  // corners without a value: the cut round a dry corner moved with the
  // corner it was (1, 70001), and the overlays' own drawing split a
  // quadrangle by its box along its first side (2, already above).
  o.also[0].only.insert("orient");
  o.also.push_back({70001, {"orient", "shuffle"}});
  // An element written twice split the line through it where the sides
  // were chained by name (27, 70001), and chained by position opened a
  // ring through it into a line going twice round (70016).
  for (uint64_t seed : {27, 70001, 70016}) o.also.push_back({seed, {"repeated"}});
  // A pixel on a side two elements share, or at a corner of the outline,
  // took the colour of the later element in the array: shuffled, the box
  // contours (4) and the shading of a mesh of cell values (42) changed.
  o.also.push_back({4, {"shuffle"}});
  o.also.push_back({42, {"shuffle"}});
  // Fourth corners rounded to single precision across a thin boundary
  // layer, some percent of it, split the lines and left shading samples
  // blank on every road (70003) and on the trace (70138).
  o.also.push_back({70003, {"quads"}});
  o.also.push_back({70138, {"quads"}});
  // The painting relation took a sample past the tip of a sliver,
  // within rounding of the lines of its sides, for one on a side (72671).
  o.also.push_back({72671, {"stretch+turn"}});
  // It took a rounded fourth corner's quadrangle, its short side not short
  // in pixels on a view of other scales along x and y, for one whose
  // own value the shading paints (2328).
  o.also.push_back({2328, {"quads"}});
  // Faults of the line relation: it simplified a line reversed to other
  // vertices (138350); it counted a ring within its tolerance of one point
  // in the original, where the transformed mesh's road kept none (112179);
  // it compared a by-position road whose ends met at a place it cannot
  // tell apart, at map coordinates (302625).
  o.also.push_back({138350, {"orient"}});
  o.also.push_back({112179, {"repeated", "utm"}});
  o.also.push_back({302625, {"utm"}});
  // The border nodes of one and two wet cells of a jittered mesh made from
  // cell values took the inverse-distance mean by plain distances, which a
  // stretch and a shear change (7; seed 2 above too).
  o.also.push_back({7, {"stretch", "shear"}});
  // A regular mesh pictured on samples that lie on the cuts round a dry
  // node: a quadrangle cut at its dry corner and a triangle's cut line and
  // valued part, taken from the corner it was written from, put a sample
  // on the line on either side: the quadrangle's cut (20), the triangle's
  // cut line (53, where orient finds it).
  o.also.push_back({20, {"orient", "shuffle"}, "regular"});
  o.also.push_back({53, {"orient"}, "regular"});
}

}  // namespace tqmeta
