// The static arrays of a ".grdu" mesh data file, read and checked against
// each other (shared by the finite-element and finite-volume readers).
#pragma once

#include <cstdint>
#include <vector>

struct GrdHeader;
struct xfioFile;

namespace tqgrdu {

// The arrays of a mesh data file, checked against each other.
struct SGrduArrays {
  int nodes = 0;
  int elements = 0;
  int coordinateType = 0;
  std::vector<float> xf, yf;
  std::vector<double> xd, yd;
  std::vector<float> values;
  std::vector<int> nodesPerElement;
  std::vector<int> connectivity;
  int32_t itemType = 999;
  int32_t unit = 0;

  // Coordinates of a type a mesh is built from (float or double), and at
  // least one node: otherwise the file reads as no mesh.
  bool HasCoordinates() const;
};

// Reads the nine static items of a file of the given dimension (2 or 3);
// false when any is missing or does not fit the others. values receives the
// node z (codes false) or the node codes (codes true).
bool ReadGrduArrays(GrdHeader* header, xfioFile* file, const int32_t* block, int dimension, bool codes,
                    bool convert, SGrduArrays& a);

}  // namespace tqgrdu
