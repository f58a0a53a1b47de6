// libFuzzer target: the mesh readers on arbitrary bytes, as a mesh text file
// and as a mesh data file (".grdu"), both with node values and with codes. A
// mesh that reads is then walked (nodes, elements, border, search grid), so a
// count or corner number the readers failed to check shows up as an overflow.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "TqChart/meshes/TqFemGridData.h"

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

}  // namespace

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
  for (const std::string& path : {text, grdu}) {
    if (path.empty()) continue;
    CTqFemGridData values, codes;
    if (values.ReadBathymetryData(path.c_str())) Walk(values);
    if (codes.ReadCodeValueData(path.c_str())) Walk(codes);
  }
  return 0;
}
