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

// A 3 x 3 node mesh of two quadrangles and four triangles (node 5 in the
// middle a corner of five of them, node 7 of one alone) with a coordinate
// that is not finite: at node 5, at node 7, or at every node; as a mesh
// text file with codes, a finite-element ".grdu" and a finite-volume one.
void WriteNonFiniteSeeds(const std::string& dir) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct SPlacing {
    const char* name;
    int node;  // 1-based; 0: every node
    double x, y;
  };
  for (const SPlacing& at :
       {SPlacing{"shared", 5, nan, 1}, SPlacing{"lone", 7, 0, inf}, SPlacing{"every", 0, nan, -inf}}) {
    tqmesh::GrduFile m;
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
    tqmesh::WriteGrdu(base + "-fem.grdu", m);
    tqmesh::FvolResult cells;
    cells.mesh = m;
    cells.steps.push_back({{1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6}});
    tqmesh::WriteFvolGrdu(base + "-fvol.grdu", cells);
  }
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
  WriteNonFiniteSeeds(dir);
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
