// libFuzzer target: the mesh readers on arbitrary bytes, as a mesh text file
// and as a mesh data file (".grdu"), both with node values and with codes,
// and the finite-volume time-step reader (two items and time steps, by layer
// and by depth). A mesh that reads is then walked (nodes, elements, border,
// search grid), so a count or corner number the readers failed to check shows
// up as an overflow, and then drawn into a small chart, searched by pixel and
// contoured as a host does (options and the finite-volume node-value rule
// from the input's last bytes). With TQ_FUZZ_SEED_DIR set, seeds made by our own
// writers (2-D and layered finite-volume results) are put there first.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <locale>
#include <string>

#include "../tests/TqFvolTestFile.h"
#include "TqMeshFuzzSeeds.h"
#include "TqChart/mapbase/tests/TqHostDraw.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"

namespace {

void Walk(CTqFemGridData& mesh) {
  CTqArray1D<CTqVertexElement*>* elements = mesh.GetElements();
  CTqArray1D<CTqTriNode>* nodes = mesh.GetNodes(nullptr, nullptr);
  if (!elements || !nodes) return;
  double sum = 0.0;
  for (int i = 0; i < elements->size; ++i) {
    CTqVertexElement* e = (*elements)[i];
    for (int k = 0; k < e->GetNoVertices(); ++k) sum += e->GetRawData()[k]->z;
    const CTqTriNode* c = e->GetMassCenter();
    if (mesh.GetElementSearch().GetCandidates(c->x, c->y)) sum += 1.0;
  }
  for (const CTqSegment& s : *mesh.GetBorderList()) sum += s.node1->x + s.node2->y;
  sum += mesh.GetAverageNodeDistance();
  (void)sum;
}

void Draw(CTqFemGridData& mesh, CTqFemGridOverlay* overlay, const tqhost::SOptions& options) {
  CTqRectangle area;
  mesh.GetDataArea(&area);
  overlay->SetGridData(&mesh);
  tqhost::DrawLayer(area, overlay, options, [&](const CPoint& p) { overlay->FindElement(p); });
}

void WriteSeeds(const std::string& dir) {
  tqmesh::FvolResult flat;
  flat.mesh = tqmesh::SmallGrdu();
  for (int t = 0; t < 2; ++t) flat.steps.push_back({{1.0f + t, 2.0f, 1e-35f}, {-1.0f, -2.0f, -3.0f}});
  tqmesh::WriteFvolGrdu(dir + "/fvol-2d.grdu", flat);
  flat.mesh.coordinateType = XFIO_FLOAT;
  flat.timeAxis = 3;
  tqmesh::WriteFvolGrdu(dir + "/fvol-2d-float.grdu", flat);
  tqmesh::FvolResult layered;
  layered.mesh = tqmesh::LayeredGrdu();
  for (int t = 0; t < 2; ++t) layered.steps.push_back({layered.mesh.z, {0, 1, 2, 100, 101, 102}});
  tqmesh::WriteFvolGrdu(dir + "/fvol-3d.grdu", layered);
  tqmesh::WriteNonFiniteSeeds(dir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("mesh-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  static const std::string text = "/proc/self/fd/" + std::to_string(fd);
  // The data-file reader is chosen by the extension: a link with it.
  static const std::string grdu = [] {
    const std::string link = "/tmp/mesh_fuzz_" + std::to_string(getpid()) + ".grdu";
    unlink(link.c_str());
    if (symlink(text.c_str(), link.c_str()) != 0) return std::string();
    return link;
  }();
  const tqhost::SOptions options = tqhost::OptionsFromBytes(data, size);
  const auto rule = static_cast<CTqFvolGridData::EInterpolationType>(size > 2 ? data[size - 3] % 5 : 0);
  for (const std::string& path : {text, grdu}) {
    if (path.empty()) continue;
    CTqFemGridData values, codes;
    if (values.ReadBathymetryData(path.c_str())) {
      Walk(values);
      Draw(values, new CTqFemGridOverlay, options);
    }
    if (codes.ReadCodeValueData(path.c_str())) Walk(codes);
  }
  if (!grdu.empty()) {
    for (int slice = 0; slice < 2; ++slice) {
      CTqFvolGridData cells;
      cells.Set3DHorizontalSlice(slice, 2, -1.5f);
      cells.SetInterpolationType(rule);
      bool read = false;
      for (int item = 1; item <= 2; ++item)
        for (int step = 0; step <= 1; ++step)
          if (cells.ReadDynamicItem(grdu.c_str(), item, step)) {
            Walk(cells);
            read = true;
          }
      if (read && slice == 0) Draw(cells, new CTqFvolGridOverlay, options);
    }
  }
  return 0;
}
