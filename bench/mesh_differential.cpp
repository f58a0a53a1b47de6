// The isolines of small meshes on every mesh road of the library, for
// bench/mesh_differential.py, which compares them with matplotlib's and
// across the layouts one mesh can be written in. Not a timing: it reads
// meshes on standard input and writes each road's polylines on standard
// output, in the format of bench/isoline_differential.
//
// The meshes are in the text form of bench/TqMeshRoads.h (the format of the
// mesh cases kept with the regression inputs).
// The roads (all unless named on the command line):
//   fe          the finite-element overlay's isoline overlay (traced where it can)
//   fe-walk     the same, element by element and chained by the sides' names
//   fe-pos      the same, chained by position
//   fvfe        the finite-volume overlay drawn as finite elements, its isoline
//               overlay (traced where it can)
//   fvfe-walk   the same, element by element
//   fvfe-pos    the same, chained by position
//   fvcell      the finite-volume overlay in cell mode (traced where it can)
//   fvcell-walk the same, cell by cell
//   fvcell-pos  the same, chained by position
// Before its roads every mesh prints the finite-volume mesh as made:
//   fvol <id> <nodes> <elements>
//   values <z ...>               the node values (the delete value, 1e-35, as -1e30)
//   centres <x y z ...>          per element its centre and cell value
// and per road:
//   road <id> <road> <level count>
//   level <index> <level as the finders move it> <polylines>
//   line <closed> <vertices> <x y ...>
//   traced <levels>                       how many levels were traced
// Coordinates with 17 digits.
//
// usage: mesh_differential [road ...] < meshes
#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "bench/TqMeshRoads.h"

namespace {

using tqroads::kDelete;

void Print(const std::string& id, const std::string& road, CTqIsolineOverlay& overlay,
           const std::vector<float>& levels) {
  std::printf("road %s %s %d\n", id.c_str(), road.c_str(), overlay.GetIsoLevelCount());
  const auto lines = tqroads::Lines(overlay);
  for (size_t k = 0; k < lines.size(); ++k) {
    std::printf("level %zu %.17g %zu\n", k, tqroads::SAdjust::_ContourValueAdjust(levels[k]),
                lines[k].size());
    for (const tqroads::SLine& line : lines[k]) {
      std::printf("line %d %zu", line.closed ? 1 : 0, line.points.size());
      for (const CTqPoint& p : line.points) std::printf(" %.17g %.17g", p.x, p.y);
      std::printf("\n");
    }
  }
  std::printf("traced %ld\n", tqroads::STracedLevels::Of(overlay));
}

void PrintMade(const std::string& id, CTqFvolGridData& fvol) {
  CTqArray1D<CTqTriNode>* nodes = fvol.GetNodes(nullptr, nullptr);
  CTqArray1D<CTqVertexElement*>* elements = fvol.GetElements();
  const int64_t nodeCount = nodes ? nodes->size : 0, elementCount = elements ? elements->size : 0;
  std::printf("fvol %s %lld %lld\nvalues", id.c_str(), static_cast<long long>(nodeCount),
              static_cast<long long>(elementCount));
  auto print = [](double z) { std::printf(" %.9g", z == double(kDelete) ? -1e30 : z); };
  for (int64_t i = 0; i < nodeCount; ++i) print(nodes->data[i].z);
  std::printf("\ncentres");
  for (int64_t i = 0; i < elementCount; ++i) {
    const CTqTriNode* c = elements->data[i]->GetMassCenter();
    std::printf(" %.17g %.17g", c->x, c->y);
    print(c->z);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  std::set<std::string> roads;
  for (int i = 1; i < argc; ++i) roads.insert(argv[i]);
  tqroads::SMesh m;
  while (tqroads::Read(std::cin, m)) {
    tqroads::RunMesh(
        m, roads, [&m](CTqFvolGridData& fvol) { PrintMade(m.id, fvol); },
        [&m](const std::string& road, CTqIsolineOverlay& iso) { Print(m.id, road, iso, m.levels); });
    std::fflush(stdout);
  }
  return 0;
}
