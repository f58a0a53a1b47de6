// Flexible-mesh data and overlays and their isoline overlays. Element tables
// come as the node count of each element and all elements' node numbers one
// after the other; both are checked against the counts before the chart
// library reads them.
#include <cstdint>
#include <vector>

#include "TqChart/meshes/TqFemGridData.h"
#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqChart/meshes/TqFvolVectorData.h"
#include "TqChart/meshes/TqFvolVectorOverlay.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"
#include "TqMapC.h"

namespace {
// Checks an element table of nElements elements: every element has 3 or 4
// nodes and the node numbers cover them all.
int CheckElementTable(int nElements, const int* nodesPerElement, int npeLength, int connectivityLength) {
  if (!nodesPerElement) return tqm::Fail(TQM_E_NULL, "null element table");
  if (nElements < 0) return tqm::Fail(TQM_E_ARGUMENT, "negative element count");
  // Must pass before the loop below, which reads nElements entries of the array.
  TQM_CHECK(tqm::NeedLength("nodes per element", npeLength, nElements));
  long long total = 0;
  for (int e = 0; e < nElements; ++e) {
    // Only triangles and quadrangles are accepted. Because of this the total also lies between 3
    // and 4 times nElements.
    if (nodesPerElement[e] != 3 && nodesPerElement[e] != 4)
      return tqm::Fail(TQM_E_ARGUMENT, "an element has 3 or 4 nodes");
    total += nodesPerElement[e];
  }
  // Compares the length of the flat node list with the sum: two triangles and one quadrangle need
  // 3 + 3 + 4 = 10 entries. Only the amount is checked here; the node numbers themselves aren't
  // passed in.
  return tqm::NeedLength("connectivity", connectivityLength, total);
}
}  // namespace

// ---- CTqFemGridData ----
using F = CTqFemGridData;
TQM_NEW(tqmFemGridDataNew, F)
// *ok: whether the mesh file was read.
TQM_API int tqmFemGridDataReadBathymetryData(void* h, const WCHAR* path, int* ok) {
  if (!ok) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<F>(h, [&](F& o) {
    // The text is held in a named CString because GetString returns a pointer into it, which is
    // valid only while the CString lives.
    const CString file = tqm::Text(path);
    *ok = o.ReadBathymetryData(file.GetString());
  });
}
TQM_API int tqmFemGridDataCreateNodesAndElements(void* h, int nNodes, int nElements, const double* x,
                                                 int xLength, const double* y, int yLength, const float* z,
                                                 int zLength, const int* nodesPerElement, int npeLength,
                                                 const int* connectivity, int connectivityLength) {
  // nodesPerElement is missing from this test because CheckElementTable makes it.
  if (!x || !y || !z || !connectivity) return tqm::Fail(TQM_E_NULL, "null array");
  if (nNodes < 0) return tqm::Fail(TQM_E_ARGUMENT, "negative node count");
  TQM_CHECK(tqm::NeedLength("x", xLength, nNodes));
  TQM_CHECK(tqm::NeedLength("y", yLength, nNodes));
  // In this mesh z belongs to the nodes, so it is as long as x and y. The finite-volume version
  // below has one z per element instead.
  TQM_CHECK(tqm::NeedLength("z", zLength, nNodes));
  TQM_CHECK(CheckElementTable(nElements, nodesPerElement, npeLength, connectivityLength));
  return tqm::Call<F>(h, [&](F& o) {
    // The const_casts only fit the library's signature. The argument order matters too: z stands
    // before the element table here and after it in the finite-volume call.
    o.CreateNodesAndElements(nNodes, nElements, const_cast<double*>(x), const_cast<double*>(y),
                             const_cast<float*>(z), const_cast<int*>(nodesPerElement),
                             const_cast<int*>(connectivity));
  });
}
TQM_API int tqmFemGridDataConvertGeometry(void* h, const WCHAR* from, const WCHAR* to, int type,
                                          double accuracy) {
  // Only 0 and 1 are let through to the EConvertType cast below, which has no check of its own.
  if (type != 0 && type != 1) return tqm::Fail(TQM_E_ARGUMENT, "unknown conversion type");
  return tqm::Call<F>(h, [&](F& o) {
    o.ConvertGeometry(tqm::Text(from), tqm::Text(to), static_cast<CTqIMapData::EConvertType>(type), accuracy);
  });
}
TQM_API int tqmFemGridDataGetElementCount(void* h, int* count) {
  if (!count) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<F>(h, [&](F& o) {
    // A mesh not yet created may have no element array. That counts as 0 elements with TQM_OK, not
    // as a failure.
    CTqArray1D<CTqVertexElement*>* elements = o.GetElements();
    *count = elements ? static_cast<int>(elements->count) : 0;
  });
}

// ---- CTqFvolGridData ----
using V = CTqFvolGridData;
TQM_NEW(tqmFvolGridDataNew, V)
// A regular mesh of jnum x knum cells: z null gives every element value,
// else z holds one value per cell; with op below E_UNUSED the cells whose
// value compares with threshold by op are left out.
TQM_API int tqmFvolGridDataCreateRegular(void* h, const WCHAR* projection, double lon0, double lat0,
                                         double orientation, int jnum, int knum, int axisUnit, double dx,
                                         double dy, float value, const float* z, int zLength, float threshold,
                                         int op) {
  TQM_CHECK(tqm::NeedCounts(jnum, knum));
  // Tested even when z is null and op isn't used afterwards, so a caller must pass a number from 0
  // to 6 in each case.
  if (op < 0 || op > 6) return tqm::Fail(TQM_E_ARGUMENT, "unknown operator");
  // A mesh of 3 x 2 cells needs 6 values. The full grid has to be covered even if the threshold
  // leaves cells out, as each cell's value decides whether it stays.
  if (z) TQM_CHECK(tqm::NeedLength("z", zLength, 1LL * jnum * knum));
  return tqm::Call<V>(h, [&](V& o) {
    const CString proj = tqm::Text(projection);
    float* values = const_cast<float*>(z);
    // Three cases: without z each element gets value, and op and threshold have no effect; with z
    // and E_UNUSED all cells get their own value; with z and another op the threshold is passed as
    // well. The float or float* argument picks the library's overload.
    if (!z)
      o.CreateNodesAndElements(proj, lon0, lat0, orientation, jnum, knum, axisUnit, dx, dy, value);
    else if (op == V::E_UNUSED)
      o.CreateNodesAndElements(proj, lon0, lat0, orientation, jnum, knum, axisUnit, dx, dy, values);
    else
      o.CreateNodesAndElements(proj, lon0, lat0, orientation, jnum, knum, axisUnit, dx, dy, values, threshold,
                               static_cast<V::EOperator>(op));
  });
}
TQM_API int tqmFvolGridDataCreateNodesAndElements(void* h, int nNodes, int nElements, const double* x,
                                                  int xLength, const double* y, int yLength,
                                                  const int* nodesPerElement, int npeLength,
                                                  const int* connectivity, int connectivityLength,
                                                  const float* z, int zLength) {
  if (!x || !y || !z || !connectivity) return tqm::Fail(TQM_E_NULL, "null array");
  if (nNodes < 0) return tqm::Fail(TQM_E_ARGUMENT, "negative node count");
  TQM_CHECK(tqm::NeedLength("x", xLength, nNodes));
  TQM_CHECK(tqm::NeedLength("y", yLength, nNodes));
  // One value per element, so the length is compared with nElements: 10 nodes and 12 elements need
  // 10 entries in x and y but 12 in z.
  TQM_CHECK(tqm::NeedLength("z", zLength, nElements));
  TQM_CHECK(CheckElementTable(nElements, nodesPerElement, npeLength, connectivityLength));
  // By now all arrays have passed their checks, so a refused one doesn't reach the existing mesh.
  return tqm::Call<V>(h, [&](V& o) {
    o.CreateNodesAndElements(nNodes, nElements, const_cast<double*>(x), const_cast<double*>(y),
                             const_cast<int*>(nodesPerElement), const_cast<int*>(connectivity),
                             const_cast<float*>(z));
  });
}
TQM_API int tqmFvolGridDataSetElementValues(void* h, const float* z, int length) {
  if (!z) return tqm::Fail(TQM_E_NULL, "null array");
  int status = TQM_OK;
  const int rc = tqm::Call<V>(h, [&](V& o) {
    // The element count is read from the mesh, as the caller passes only the array's length.
    CTqArray1D<CTqVertexElement*>* elements = o.GetElements();
    // Without an element array the required length is 0. The result goes into status because the
    // lambda itself returns nothing.
    status =
        tqm::NeedLength("element values", length, elements ? static_cast<long long>(elements->count) : 0);
    // Only the values are replaced; nodes and elements stay, so a time series can reuse one mesh.
    if (status == TQM_OK) o.SetElementValues(const_cast<float*>(z));
  });
  return rc != TQM_OK ? rc : status;
}

// ---- overlays ----
using FO = CTqFemGridOverlay;
TQM_NEW(tqmFemGridOverlayNew, FO)
TQM_NEW(tqmFvolGridOverlayNew, CTqFvolGridOverlay)
TQM_SET(tqmFemGridOverlaySetGridData, FO, void*, o.SetGridData(static_cast<CTqFemGridData*>(v)))
TQM_GET(tqmFemGridOverlayIsDrawNodeValues, FO, int, o.IsDrawNodeValues())
TQM_SET(tqmFemGridOverlayEnableDrawNodeValues, FO, int, o.EnableDrawNodeValues(v))
TQM_SET(tqmFemGridOverlayEnableDrawElementNumbers, FO, int, o.EnableDrawElementNumbers(v))
TQM_SET(tqmFemGridOverlayEnableDrawNodeNumbers, FO, int, o.EnableDrawNodeNumbers(v))
TQM_GET(tqmFvolGridOverlayIsDrawAsFiniteElementEnabled, CTqFvolGridOverlay, int,
        o.IsDrawAsFiniteElementEnabled())
TQM_SET(tqmFvolGridOverlayEnableDrawAsFiniteElement, CTqFvolGridOverlay, int, o.EnableDrawAsFiniteElement(v))

TQM_API int tqmIsoFemGridOverlayNew(void* source, void** out) {
  if (!source) return tqm::Fail(TQM_E_NULL, "null source overlay");
  // source must be the handle of a CTqFemGridOverlay; static_cast from void* takes the caller's
  // word for it.
  return tqm::Make<CTqIsoFemGridOverlay>(out, static_cast<CTqFemGridOverlay*>(source));
}
TQM_API int tqmIsoFvolGridOverlayNew(void* source, void** out) {
  if (!source) return tqm::Fail(TQM_E_NULL, "null source overlay");
  // Here the source is a CTqFvolGridOverlay, so a handle from tqmFemGridOverlayNew doesn't fit.
  return tqm::Make<CTqIsoFvolGridOverlay>(out, static_cast<CTqFvolGridOverlay*>(source));
}

// ---- finite-volume vector data and overlay ----
using FV = CTqFvolVectorData;
TQM_NEW(tqmFvolVectorDataNew, CTqFvolVectorDataEx)
// One u/v pair (0, 0) per element of the mesh.
TQM_API int tqmFvolVectorDataCreateUV(void* h) {
  return tqm::Call<FV>(h, [&](FV& o) {
    CTqArray1D<CTqVertexElement*>* elements = o.GetElements();
    // The size follows the mesh, so the mesh has to exist before this call; without elements the
    // count is 0, and tqmFvolVectorDataSetUV then refuses its values.
    o.CreateUV(elements ? static_cast<int>(elements->count) : 0, 0.0f, 0.0f);
  });
}
TQM_API int tqmFvolVectorDataSetUV(void* h, const float* u, int uLength, const float* v, int vLength) {
  if (!u || !v) return tqm::Fail(TQM_E_NULL, "null array");
  int status = TQM_OK;
  const int rc = tqm::Call<FV>(h, [&](FV& o) {
    const CTqArray1D<float>* us = o.GetUSpeed();
    // The length needed is that of the u array already held, and it serves for v as well, since
    // CreateUV makes the components in pairs. A missing array or missing data counts as 0.
    const long long count = us && us->data ? static_cast<long long>(us->count) : 0;
    // This fixes the order of calls: mesh, then tqmFvolVectorDataCreateUV, then SetUV.
    if (count == 0) status = tqm::Fail(TQM_E_ARGUMENT, "SetUV before CreateUV");
    if (status == TQM_OK) status = tqm::NeedLength("u", uLength, count);
    // Each step runs only while status is still TQM_OK, so the first failure is the one reported,
    // and neither component is replaced unless both arrays are long enough.
    if (status == TQM_OK) status = tqm::NeedLength("v", vLength, count);
    if (status == TQM_OK) o.SetUV(const_cast<float*>(u), const_cast<float*>(v));
  });
  return rc != TQM_OK ? rc : status;
}
TQM_API int tqmFvolVectorDataCreateStructuredElements(void* h, int nx, int ny) {
  // The smallest resampling grid is 1 x 1; 0 or a negative number in either direction is refused
  // before the library is called.
  if (nx < 1 || ny < 1)
    return tqm::Fail(TQM_E_ARGUMENT, "the resampling grid needs at least one cell each way");
  return tqm::Call<FV>(h, [&](FV& o) { o.CreateStructuredElements(nx, ny); });
}
TQM_API int tqmFvolVectorDataConvertUV(void* h, const WCHAR* from, const WCHAR* to) {
  // Changes the vector components between two projections. The positions of the mesh aren't part
  // of this call.
  return tqm::Call<FV>(h, [&](FV& o) { o.ConvertUV(tqm::Text(from), tqm::Text(to)); });
}
TQM_SET(tqmFvolVectorDataRotateUV, FV, double, o.RotateUV(v))

using FVO = CTqFvolVectorOverlay;
TQM_NEW(tqmFvolVectorOverlayNew, FVO)
TQM_SET(tqmFvolVectorOverlaySetVectorData, FVO, void*, o.SetVectorData(static_cast<CTqFvolVectorData*>(v)))
TQM_GET(tqmFvolVectorOverlayGetVectorStyle, FVO, int, static_cast<int>(o.GetVectorStyle()))
TQM_SET_ENUM(tqmFvolVectorOverlaySetVectorStyle, FVO, FVO::EVectorStyle, 0, 1, o.SetVectorStyle(v))
