// Layers, depth slices, bottoms and transects of layered 3-D meshes. The
// chart library keeps the addresses of the arrays it is given and reads them
// at every extraction, so the layer here owns copies of them all.
#include <algorithm>
#include <list>
#include <vector>

#include "TqChart/meshes/TqGrduVolume2Layer.h"
#include "TqMapC.h"

namespace {
// What a layer handle points to: the library's object together with the arrays it reads. nodes and
// elements hold the counts of the current 3-D mesh; later calls bring only an array and its
// length, and that length is checked against them.
struct SLayer {
  explicit SLayer(bool sigmaOnly) : layer(sigmaOnly) {}
  CTqGrduVolume2Layer layer;
  int nodes = 0;
  int elements = 0;
  // Doubles and floats have separate vectors because the library has an overload for each and
  // reads the coordinates in the type they came in.
  std::vector<double> xd, yd;
  std::vector<float> xf, yf, z;
  std::vector<int> nodesPerElement, connectivity;
  // A list, because adding an entry never moves the ones already there. With a vector of vectors,
  // growth could relocate the entries, while the layer depends on the addresses handed to AddItem.
  std::list<std::vector<float>> items;
};

// Runs f on the layer and brings out its status. f has to return a status on every path, and that
// status is used only if the call on the handle succeeded.
template <class F>
int OnLayer(void* h, F&& f) {
  int status = TQM_OK;
  const int rc = tqm::Call<SLayer>(h, [&](SLayer& l) { status = f(l); });
  return rc != TQM_OK ? rc : status;
}

// Copies the first count values of an extraction result.
template <class T>
int CopyOut(const T* from, long long count, T* to, int length) {
  // Compared before the first write, so a result that doesn't fit is refused as a whole and not
  // cut short.
  TQM_CHECK(tqm::NeedLength("result", length, count));
  if (count > 0 && from) std::copy(from, from + count, to);
  return TQM_OK;
}
}  // namespace

TQM_API int tqmLayerNew(int sigmaOnly, void** out) { return tqm::Make<SLayer>(out, sigmaOnly != 0); }
TQM_DELETE(tqmLayerDelete, SLayer)

// Node coordinates as doubles (xd, yd) or floats (xf, yf), node z, and the
// element table (node count of each element, 1-based node numbers).
TQM_API int tqmLayerSetNodesAndElements(void* h, int nNodes, int nElements, const double* xd,
                                        const double* yd, const float* xf, const float* yf, int xyLength,
                                        const float* z, int zLength, const int* nodesPerElement,
                                        int npeLength, const int* connectivity, int connectivityLength) {
  if ((!xd || !yd) && (!xf || !yf)) return tqm::Fail(TQM_E_NULL, "null array");
  if (!z || !nodesPerElement || !connectivity) return tqm::Fail(TQM_E_NULL, "null array");
  // Negative counts must be gone before they serve as lengths and as the end of the loops below.
  if (nNodes < 0 || nElements < 0) return tqm::Fail(TQM_E_ARGUMENT, "negative count");
  TQM_CHECK(tqm::NeedLength("x and y", xyLength, nNodes));
  TQM_CHECK(tqm::NeedLength("z", zLength, nNodes));
  TQM_CHECK(tqm::NeedLength("nodes per element", npeLength, nElements));
  // The number of connectivity entries isn't passed but added up: elements of 6, 6 and 8 nodes
  // need 20. The sum is 64 bits wide, as many large entries could exceed an int.
  long long total = 0;
  for (int e = 0; e < nElements; ++e) {
    // A zero or negative entry would make the total too small, and the length check below would
    // then pass a table that is too short.
    if (nodesPerElement[e] < 1) return tqm::Fail(TQM_E_ARGUMENT, "an element without nodes");
    total += nodesPerElement[e];
  }
  TQM_CHECK(tqm::NeedLength("connectivity", connectivityLength, total));
  // Node numbers start at 1: with 10 nodes, 1 and 10 pass, 0 and 11 are refused. All checks on the
  // caller's arrays come before the copies are changed, so a refused mesh leaves the old one
  // intact.
  for (long long i = 0; i < total; ++i)
    if (connectivity[i] < 1 || connectivity[i] > nNodes)
      return tqm::Fail(TQM_E_ARGUMENT, "a node number outside 1 .. the node count");
  return OnLayer(h, [&](SLayer& l) {
    l.nodes = nNodes;
    l.elements = nElements;
    // A null array gives the empty range from nullptr to nullptr, which empties the vector, so
    // coordinates of a previous mesh don't linger in the precision no longer used.
    l.xd.assign(xd ? xd : nullptr, xd ? xd + nNodes : nullptr);
    l.yd.assign(yd ? yd : nullptr, yd ? yd + nNodes : nullptr);
    l.xf.assign(xf && !xd ? xf : nullptr, xf && !xd ? xf + nNodes : nullptr);
    l.yf.assign(yf && !yd ? yf : nullptr, yf && !yd ? yf + nNodes : nullptr);
    l.z.assign(z, z + nNodes);
    l.nodesPerElement.assign(nodesPerElement, nodesPerElement + nElements);
    l.connectivity.assign(connectivity, connectivity + total);
    // Items of the previous mesh no longer fit.
    l.layer.RemoveItems();
    // Comes after RemoveItems, since the layer holds the addresses of these vectors and has to let
    // go of them before they are freed.
    l.items.clear();
    if (xd)
      l.layer.SetNodesAndElements(nNodes, nElements, l.xd.data(), l.yd.data(), l.z.data(),
                                  l.nodesPerElement.data(), l.connectivity.data());
    else
      l.layer.SetNodesAndElements(nNodes, nElements, l.xf.data(), l.yf.data(), l.z.data(),
                                  l.nodesPerElement.data(), l.connectivity.data());
    return TQM_OK;
  });
}
TQM_API int tqmLayerSetZNodes(void* h, const float* z, int length) {
  if (!z) return tqm::Fail(TQM_E_NULL, "null array");
  return OnLayer(h, [&](SLayer& l) {
    // The caller passes no node count, so the length is compared with the one stored with the
    // mesh. This works only inside the lambda, where l is at hand.
    TQM_CHECK(tqm::NeedLength("z", length, l.nodes));
    // Exactly l.nodes values are copied; further entries in z are ignored. Coordinates and element
    // table stay as they are.
    l.z.assign(z, z + l.nodes);
    // The layer gets the address of the copy and not of the caller's array, which may be gone by
    // the next extraction.
    l.layer.SetZNodes(l.z.data());
    return TQM_OK;
  });
}
TQM_API int tqmLayerSetDeleteValue(void* h, float value) {
  return OnLayer(h, [&](SLayer& l) {
    l.layer.SetDeleteValue(value);
    return TQM_OK;
  });
}
// One value per 3-D element.
TQM_API int tqmLayerAddItem(void* h, const float* values, int length) {
  if (!values) return tqm::Fail(TQM_E_NULL, "null array");
  return OnLayer(h, [&](SLayer& l) {
    // The length is measured against the elements of the 3-D mesh, so the mesh has to be set
    // before its items.
    TQM_CHECK(tqm::NeedLength("item", length, l.elements));
    l.items.emplace_back(values, values + l.elements);
    // The address is taken from the stored copy, so the copy must be in the list before the layer
    // hears of it. Items are numbered from 0, as tqmLayerGetItem checks.
    l.layer.AddItem(l.items.back().data());
    return TQM_OK;
  });
}
TQM_API int tqmLayerRemoveItems(void* h) {
  return OnLayer(h, [&](SLayer& l) {
    // The layer forgets the addresses first, then the copies are freed; the other way round it
    // would hold dangling pointers in between.
    l.layer.RemoveItems();
    l.items.clear();
    return TQM_OK;
  });
}
TQM_GET(tqmLayerGetItemCount, SLayer, int, o.layer.GetItemCount())
// Drops the extracted layer; a new mesh must be set before the next extraction.
TQM_API int tqmLayerClear(void* h) {
  return OnLayer(h, [&](SLayer& l) {
    l.layer.Clear();
    // The element table is emptied but l.elements keeps its count. NeedMesh recognises a cleared
    // layer by exactly this mismatch.
    l.nodesPerElement.clear();
    l.connectivity.clear();
    return TQM_OK;
  });
}

namespace {
// Reports a mesh dropped by tqmLayerClear: elements are counted but their table is empty. Each
// element has at least one node, so a mesh with elements can't have an empty table otherwise. A
// mesh of 0 elements passes.
int NeedMesh(const SLayer& l) {
  if (l.connectivity.empty() && l.elements > 0) return tqm::Fail(TQM_E_ARGUMENT, "no mesh since Clear");
  return TQM_OK;
}
}  // namespace

TQM_API int tqmLayerExtractLayer(void* h, int layer) {
  return OnLayer(h, [&](SLayer& l) {
    // Stops the extraction before the library reads an element table that has been emptied. The
    // other three extractions begin with the same test.
    TQM_CHECK(NeedMesh(l));
    l.layer.ExtractLayer(layer);
    return TQM_OK;
  });
}
TQM_API int tqmLayerExtractDepth(void* h, float depth) {
  return OnLayer(h, [&](SLayer& l) {
    TQM_CHECK(NeedMesh(l));
    l.layer.ExtractDepth(depth);
    return TQM_OK;
  });
}
TQM_API int tqmLayerExtractBathymetry(void* h) {
  return OnLayer(h, [&](SLayer& l) {
    TQM_CHECK(NeedMesh(l));
    l.layer.ExtractBathymetry();
    return TQM_OK;
  });
}
TQM_API int tqmLayerExtractTransect(void* h, const double* x, const double* y, int xLength, int yLength,
                                    int vertices) {
  if (!x || !y) return tqm::Fail(TQM_E_NULL, "null array");
  if (vertices < 0) return tqm::Fail(TQM_E_ARGUMENT, "negative vertex count");
  // vertices is the number of points in the transect; both arrays must hold at least that many,
  // and further entries are ignored.
  TQM_CHECK(tqm::NeedLength("x", xLength, vertices));
  TQM_CHECK(tqm::NeedLength("y", yLength, vertices));
  return OnLayer(h, [&](SLayer& l) {
    TQM_CHECK(NeedMesh(l));
    l.layer.ExtractTransect(const_cast<double*>(x), const_cast<double*>(y), vertices);
    return TQM_OK;
  });
}

TQM_GET(tqmLayerGetNodeCount, SLayer, int, o.layer.GetLayerNodeCount())
TQM_GET(tqmLayerGetElementCount, SLayer, int, o.layer.GetLayerElementCount())
TQM_API int tqmLayerGetNodeX(void* h, double* out, int length) {
  return OnLayer(h, [&](SLayer& l) {
    // The size is the node count of the extracted layer, not l.nodes of the 3-D mesh. A caller
    // asks tqmLayerGetNodeCount after the extraction and allocates that many.
    return CopyOut(l.layer.GetLayerNodeX(), l.layer.GetLayerNodeCount(), out, length);
  });
}
TQM_API int tqmLayerGetNodeY(void* h, double* out, int length) {
  return OnLayer(h, [&](SLayer& l) {
    return CopyOut(l.layer.GetLayerNodeY(), l.layer.GetLayerNodeCount(), out, length);
  });
}
TQM_API int tqmLayerGetNodeZ(void* h, float* out, int length) {
  return OnLayer(h, [&](SLayer& l) {
    return CopyOut(l.layer.GetLayerNodeZ(), l.layer.GetLayerNodeCount(), out, length);
  });
}
TQM_API int tqmLayerGetElementNode(void* h, int* out, int length) {
  return OnLayer(h, [&](SLayer& l) {
    // Gives the node count of each layer element, needed to split the flat list of
    // tqmLayerGetElementNodeID into elements.
    return CopyOut(l.layer.GetLayerElementNode(), l.layer.GetLayerElementCount(), out, length);
  });
}
// The layer's node numbers: as many as the node counts of its elements add up to.
TQM_API int tqmLayerGetElementNodeIDCount(void* h, int* count) {
  if (!count) return tqm::Fail(TQM_E_NULL, "null output");
  return OnLayer(h, [&](SLayer& l) {
    const int* npe = l.layer.GetLayerElementNode();
    long long total = 0;
    // Adds up the nodes of the layer's elements: 3, 4 and 4 give 11. Without a table npe is null,
    // the loop doesn't start and the count is 0.
    for (int e = 0; npe && e < l.layer.GetLayerElementCount(); ++e) total += npe[e];
    *count = static_cast<int>(total);
    return TQM_OK;
  });
}
TQM_API int tqmLayerGetElementNodeID(void* h, int* out, int length) {
  int count = 0;
  // The size comes from the counting function, so both functions agree on it. It is a separate
  // call on the handle, made before the copying one.
  TQM_CHECK(tqmLayerGetElementNodeIDCount(h, &count));
  return OnLayer(h, [&](SLayer& l) { return CopyOut(l.layer.GetLayerElementNodeID(), count, out, length); });
}
TQM_API int tqmLayerGetItem(void* h, int item, float* out, int length) {
  return OnLayer(h, [&](SLayer& l) {
    // The valid range is 0 to the item count minus 1. The test has to precede GetLayerItem, which
    // receives the index as it is.
    if (item < 0 || item >= l.layer.GetItemCount()) return tqm::Fail(TQM_E_RANGE, "item index out of range");
    // An extracted item has one value per element of the layer, so its length usually differs from
    // the array given to tqmLayerAddItem, which has one value per 3-D element.
    return CopyOut(l.layer.GetLayerItem(item), l.layer.GetLayerElementCount(), out, length);
  });
}
