// Seeds shared by the mesh fuzz targets: meshes with coordinates that are
// not finite, written by our own writers.
#pragma once

#include <fstream>
#include <limits>
#include <locale>
#include <string>

#include "../tests/TqFvolTestFile.h"

namespace tqmesh {

// A 3 x 3 node mesh of two quadrangles and four triangles (node 5 in the
// middle a corner of five of them, node 7 of one alone) with a coordinate
// that is not finite: at node 5, at node 7, or at every node; as a mesh
// text file with codes, a finite-element ".grdu" and a finite-volume one.
inline void WriteNonFiniteSeeds(const std::string& dir) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct SPlacing {
    const char* name;
    int node;  // 1-based; 0: every node
    double x, y;
  };
  for (const SPlacing& at :
       {SPlacing{"shared", 5, nan, 1}, SPlacing{"lone", 7, 0, inf}, SPlacing{"every", 0, nan, -inf}}) {
    GrduFile m;
    for (int i = 0; i < 9; ++i) {
      const bool off = at.node == 0 || at.node == i + 1;
      m.x.push_back(off ? at.x : i % 3);
      m.y.push_back(off ? at.y : i / 3);
      m.z.push_back(float(i % 3 + 2 * (i / 3)));
      m.codes.push_back(i + 1);
    }
    m.nodesPerElement = {4, 4, 3, 3, 3, 3};
    m.connectivity = {1, 2, 5, 4, 2, 3, 6, 5, 4, 5, 8, 4, 8, 7, 5, 6, 9, 5, 9, 8};
    const std::string base = dir + "/non-finite-" + at.name;
    std::ofstream text(base + ".txt");
    text.imbue(std::locale::classic());
    text << "9 UTM-32\n";
    for (int i = 0; i < 9; ++i)
      text << i + 1 << ' ' << m.x[size_t(i)] << ' ' << m.y[size_t(i)] << ' ' << m.z[size_t(i)] << ' ' << i + 1
           << '\n';
    text << "6 4\n";
    for (size_t e = 0, c = 0; e < m.nodesPerElement.size(); ++e) {
      text << e + 1;
      for (int k = 0; k < 4; ++k)
        text << ' ' << (k < m.nodesPerElement[e] ? m.connectivity[c + size_t(k)] : 0);
      text << '\n';
      c += size_t(m.nodesPerElement[e]);
    }
    text.close();
    WriteGrdu(base + "-fem.grdu", m);
    FvolResult cells;
    cells.mesh = m;
    cells.steps.push_back({{1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6}});
    WriteFvolGrdu(base + "-fvol.grdu", cells);
  }
}

}  // namespace tqmesh
