// libFuzzer target: the file-backed finite-volume data on arbitrary bytes, as
// a mesh text file and as a result file (".grdu"): the geometry readers, the
// item and time-step reads and the stepping on the file held open. A mesh
// that reads is walked, so an unchecked count or corner shows as an overflow,
// and then drawn into a small chart by the overlay a host shows it with,
// searched by pixel and contoured (options from the input's last bytes).
// With TQ_FUZZ_SEED_DIR set, the first run writes seeds made by our writers.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "TqChart/mapbase/tests/TqHostDraw.h"
#include "TqChart/meshes/TqVpeGrduData.h"
#include "TqChart/meshes/TqVpeGrduOverlay.h"
#include "TqChart/meshes/tests/TqFvolTestFile.h"
#include "TqMeshFuzzSeeds.h"

namespace {

void Walk(CTqVpeGrduData& mesh) {
  CTqArray1D<CTqVertexElement*>* elements = mesh.GetElements();
  CTqArray1D<CTqTriNode>* nodes = mesh.GetNodes(nullptr, nullptr);
  if (!elements || !nodes) return;
  double sum = 0.0;
  for (int i = 0; i < elements->size; ++i) {
    CTqVertexElement* e = (*elements)[i];
    for (int k = 0; k < e->GetNoVertices(); ++k) sum += e->GetRawData()[k]->z;
    sum += e->GetMassCenter()->z;
  }
  for (const CTqSegment& s : *mesh.GetBorderList()) sum += s.node1->x + s.node2->y;
  (void)sum;
}

void Draw(CTqVpeGrduData& mesh, const tqhost::SOptions& options) {
  CTqRectangle area;
  mesh.GetDataArea(&area);
  auto* overlay = new CTqVpeGrduOverlay;
  overlay->SetGridData(&mesh);
  tqhost::DrawLayer(area, overlay, options, [&](const CPoint& p) { overlay->FindElement(p); });
}

void WriteSeeds(const std::string& dir) {
  tqmesh::FvolResult r;
  r.mesh = tqmesh::SmallGrdu();
  for (int t = 0; t < 2; ++t) r.steps.push_back({{1.0f + t, 2.0f, 3.0f}, {4.0f, 5.0f + t, 6.0f}});
  tqmesh::WriteFvolGrdu(dir + "/result.grdu", r);
  std::ofstream(dir + "/quadrangle.txt")
      << "4 UTM-32\n1 0 0 -5\n2 10.5 0 -6\n3 10.5 10 -7\n4 0 10 -8\n1 4\n1 1 2 3 4\n";
  std::ofstream(dir + "/triangles.txt")
      << "4\n1 0 0 1\n2 1 0 2\n3 1 1 3\n4 0 1 4\n2 4\n1 1 2 3 0\n2 1 3 4 0\n";
  tqmesh::WriteNonFiniteSeeds(dir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("vpe-mesh-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  static const std::string text = "/proc/self/fd/" + std::to_string(fd);
  // The result-file readers are chosen by the extension: a link with it.
  static const std::string grdu = [] {
    const std::string link = "/tmp/vpe_mesh_fuzz_" + std::to_string(getpid()) + ".grdu";
    unlink(link.c_str());
    if (symlink(text.c_str(), link.c_str()) != 0) return std::string();
    return link;
  }();
  const tqhost::SOptions options = tqhost::OptionsFromBytes(data, size);
  CTqVpeGrduData geometry;
  if (geometry.ReadBathymetryData(text.c_str())) {
    Walk(geometry);
    Draw(geometry, options);
  }
  if (grdu.empty()) return 0;
  if (geometry.ReadBathymetryData(grdu.c_str())) Walk(geometry);
  CTqVpeGrduData result;
  if (result.ReadDynamicItem(grdu.c_str(), 1, 0)) {
    Walk(result);
    if (result.UpdateItem(2, 1)) Walk(result);
    Draw(result, options);
  }
  result.ReadItemNames(grdu.c_str());
  return 0;
}
