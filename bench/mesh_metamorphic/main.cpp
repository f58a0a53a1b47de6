// Relations every mesh keeps, checked on random meshes without a peer: a
// mesh stretched, moved, turned, mirrored or written another way gives the
// original's lines moved the same way, the original's node and cell values,
// and the original's shading.
//
// The check lies in bench/mesh_metamorphic/, a file for each part:
//   meshes           the random meshes, each drawn from its seed
//   transformations  what is done to a mesh, and what it keeps
//   relations        the lines and values relations, with their tolerances
//   pictures         the overlays' pictures of a mesh
//   painting         the painting relation: which samples a picture must paint
//   picture_rules    which pixels of two pictures must agree
//   cases            one seed's cases
//   runner           the seeds, each in a child process, and the table
//   seeds            the fixed seeds of the tests (--ci)
//
// Each seed runs in a process of its own: a case that ends it (a crash, a
// sanitizer's report) is a failure of its seed and transformation.
//
// usage: mesh_metamorphic [--seed first[:count]] [--seconds N] [--only t1,t2] [--kind K] [--ci]
//                         [--show N] [--out FILE]
//   --seed      the cases' seeds (default 1:200); with --seconds the first seed
//   --seconds   run seeds from the first on until N seconds have passed
//   --only      these transformations alone (each case as the whole run draws it)
//   --kind      every seed's mesh of this kind (meshes.h), its other draws its own
//   --ci        the fixed seeds of the tests, and seeds that once failed (exits 1 on any failure)
//   --show      print at most N failures in full (default 5)
//   --out       write each failing case's original and transformed mesh there
// Prints a table: per mesh kind and transformation the cases, the failures,
// the first failing seed and when it failed (the case's number in the run,
// seconds since the start); per road and relation the failures. A failure
// names its seed, case, transformation, road and what differs, and the line
// that reruns it.
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "bench/mesh_metamorphic/meshes.h"
#include "bench/mesh_metamorphic/runner.h"
#include "bench/mesh_metamorphic/transformations.h"

namespace {

// A list of names, comma separated.
std::set<std::string> Names(const std::string& list) {
  std::set<std::string> out;
  for (size_t at = 0; at <= list.size();) {
    const size_t comma = std::min(list.find(',', at), list.size());
    if (comma > at) out.insert(list.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

}  // namespace

using namespace tqmeta;

int main(int argc, char** argv) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  omp_set_num_threads(1);  // small meshes: threads only cost
  SOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--seed") {
      o.first = std::strtoull(value, nullptr, 10);
      const char* colon = std::strchr(value, ':');
      if (colon) o.count = std::strtoull(colon + 1, nullptr, 10);
      ++i;
    } else if (arg == "--seconds") {
      o.seconds = std::strtod(value, nullptr);
      ++i;
    } else if (arg == "--show") {
      o.show = std::atoi(value);
      ++i;
    } else if (arg == "--out") {
      o.out = value;
      ++i;
    } else if (arg == "--only") {
      o.only = Names(value);
      for (const std::string& name : o.only)
        if (std::find_if(std::begin(kTransformations), std::end(kTransformations),
                         [&name](const char* t) { return name == t; }) == std::end(kTransformations)) {
          std::fprintf(stderr, "no transformation %s\n", name.c_str());
          return 2;
        }
      ++i;
    } else if (arg == "--kind") {
      o.kind = value;
      if (!IsKind(o.kind)) {
        std::fprintf(stderr, "no mesh kind %s\n", value);
        return 2;
      }
      ++i;
    } else if (arg == "--ci") {
      AddCiSeeds(o);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--seed first[:count]] [--seconds N] [--only t1,t2] [--kind K] [--ci] [--show "
                   "N] [--out FILE]\n",
                   argv[0]);
      return 2;
    }
  }
  return Run(o);
}
