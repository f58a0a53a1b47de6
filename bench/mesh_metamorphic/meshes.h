// The random meshes of the relation check, each drawn from its seed.
//
// Meshes, each drawn from its seed: `graded` (spacing growing along x),
// `channel` (long cells, 2 to 4 across), `boundary-layer` (layers growing
// from a wall, the first up to 1:500), `mixed` (quadrangles and triangles
// either way) and `holes` (a hole and an island of one cell cut out); each
// cell a quadrangle or two triangles. Fields (float): `smooth`, `noisy`, and
// `flat` (a smooth field whose nodes near one level hold that level exactly).
// Dry parts: none, nodes alone or in a patch (node values), cells alone or in
// a patch (a finite-volume mesh made from its cell values). Asked for by
// name alone (--kind), so that the seeds of the others keep their meshes:
// `regular` (square cells of a round size at round places, pictured on a
// raster of samples that lie on the cuts round dry nodes). Levels lie
// between the node values, never on one except the flat's.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "bench/TqMeshRoads.h"

namespace tqmeta {

using tqroads::kDelete;
using tqroads::SLine;
using tqroads::SMesh;

using Rng = std::mt19937_64;

inline double Uniform(Rng& rng, double a, double b) { return a + (b - a) * double(rng() >> 11) * 0x1.0p-53; }
inline int Pick(Rng& rng, int a, int b) { return a + int(rng() % uint64_t(b - a + 1)); }  // a..b

struct SCase {
  uint64_t seed = 0;
  std::string kind, field, dry;
  SMesh mesh;
  double extentX = 0, extentY = 0;  // of the nodes' box
  // The pictures' view: the nodes' box grown a little, or where ownView, this.
  bool ownView = false;
  CTqRectangle view;
};

// The case of a seed, of its own kind or (kind not empty) of that one.
SCase MakeCase(uint64_t seed, const std::string& kind = "");
// Whether MakeCase knows the kind.
bool IsKind(const std::string& kind);

}  // namespace tqmeta
