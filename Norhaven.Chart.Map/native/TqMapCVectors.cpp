// Vector data of structured grids and the overlays that draw them as arrows.
// The data are always the extended classes, whose u/v bounds a host sets.
#include "TqChart/grids/Tq2DCurveVectorData.h"
#include "TqChart/grids/Tq2DOrthoNeqVectorData.h"
#include "TqChart/grids/Tq2DVectorData.h"
#include "TqChart/grids/Tq2DVectorOverlay.h"
#include "TqChart/mapbase/TqIVectorData.h"
#include "TqChart/mapbase/TqIVectorOverlay.h"
#include "TqMapC.h"

// ---- data ----
TQM_NEW(tqmOrthoNeqVectorDataNew, CTq2DOrthoNeqVectorDataEx)
TQM_NEW(tqmOrthoRotatedVectorDataNew, CTq2DOrthoRotatedVectorDataEx)
TQM_DELETE(tqmVectorDataDelete, CTqIVectorData)

// u and v, one value per cell of the grid made by CreateUVandGeometry.
TQM_API int tqmVector2DDataSetUV(void* h, const float* u, int uLength, const float* v, int vLength) {
  // Null arrays are refused before the handle is used, so this error does not depend on the state
  // of the object.
  if (!u || !v) return tqm::Fail(TQM_E_NULL, "null array");
  // The lambda returns nothing, so a failure found inside it travels out through status, which it
  // captures by reference.
  int status = TQM_OK;
  const int rc = tqm::Call<CTq2DVectorData>(h, [&](CTq2DVectorData& o) {
    const CTqArray2D<float>* grid = o.GetUSpeed();
    // The product is formed in 64 bits, because two int sizes can overflow an int: 50,000 x 50,000
    // cells is 2,500,000,000, past 2,147,483,647. A grid that is null or has no data counts as 0
    // cells, which the next line turns into an error.
    const long long cells = grid && grid->data ? 1LL * grid->size * grid->size2 : 0;
    if (cells == 0) status = tqm::Fail(TQM_E_ARGUMENT, "SetUV before CreateUVandGeometry");
    // Each step runs only while status is still TQM_OK, so the first failure is the one reported
    // and SetUV is reached only after both lengths were checked against the grid.
    if (status == TQM_OK) status = tqm::NeedLength("u", uLength, cells);
    if (status == TQM_OK) status = tqm::NeedLength("v", vLength, cells);
    // SetUV takes non-const pointers, hence the casts on arrays this function receives as const.
    if (status == TQM_OK) o.SetUV(const_cast<float*>(u), const_cast<float*>(v));
  });
  // A failure of the call itself takes precedence; status counts only when the call went through,
  // since otherwise the lambda may not have set it.
  return rc != TQM_OK ? rc : status;
}

using N = CTq2DOrthoNeqVectorData;
// The arrays hold cell edges, one more than there are cells in each direction: nj = 3 and nk = 2
// need 4 values in x and 3 in y. The u and v values are supplied afterwards through
// tqmVector2DDataSetUV, which takes its cell count from the grid made here.
TQM_API int tqmOrthoNeqVectorDataCreateFromEdges(void* h, int nj, int nk, const double* x, int xLength,
                                                 const double* y, int yLength) {
  if (!x || !y) return tqm::Fail(TQM_E_NULL, "null array");
  TQM_CHECK(tqm::NeedCounts(nj, nk));
  // Adding 1LL widens the sum to 64 bits, so the largest int for nj does not wrap to a negative
  // length.
  TQM_CHECK(tqm::NeedLength("x", xLength, nj + 1LL));
  TQM_CHECK(tqm::NeedLength("y", yLength, nk + 1LL));
  return tqm::Call<N>(h, [&](N& o) {
    o.CreateUVandGeometry(nj, nk, const_cast<double*>(x), const_cast<double*>(y), 0.0f, 0.0f);
  });
}
// No arrays come in here, so the cell counts are the only arguments checked; origin and spacing
// are passed on as given. Any non-zero centred counts as true.
TQM_API int tqmOrthoNeqVectorDataCreateEquidistant(void* h, int nj, int nk, double x0, double y0, double dx,
                                                   double dy, int centred) {
  TQM_CHECK(tqm::NeedCounts(nj, nk));
  return tqm::Call<N>(h,
                      [&](N& o) { o.CreateUVandGeometry(nj, nk, x0, y0, dx, dy, 0.0f, 0.0f, centred != 0); });
}
// The call is typed with the extended class, not with N, because that is the type through which
// the bounds are set. The handle therefore has to come from tqmOrthoNeqVectorDataNew, which
// creates that class.
TQM_API int tqmOrthoNeqVectorDataSetMinMaxUV(void* h, double uMin, double uMax, double vMin, double vMax) {
  return tqm::Call<CTq2DOrthoNeqVectorDataEx>(
      h, [&](CTq2DOrthoNeqVectorDataEx& o) { o.SetMinMaxUV(uMin, uMax, vMin, vMax); });
}
// The caller provides room for four doubles, filled in the order uMin, uMax, vMin, vMax; no length
// is passed that could be checked. The handle carries no type of its own, so rotated must agree
// with the function that created it.
TQM_API int tqmVectorStatGetRange(void* h, int rotated, double* range) {
  if (!range) return tqm::Fail(TQM_E_NULL, "null output");
  // One lambda serves both classes because it takes their common CTqVectorStat part by reference.
  auto read = [&](CTqVectorStat& s) {
    range[0] = s.UMin();
    range[1] = s.UMax();
    range[2] = s.VMin();
    range[3] = s.VMax();
  };
  if (rotated) return tqm::Call<CTq2DOrthoRotatedVectorDataEx>(h, read);
  return tqm::Call<CTq2DOrthoNeqVectorDataEx>(h, read);
}

using R = CTq2DOrthoRotatedVectorData;
// Follows the same edge rule as the unrotated grid, nj + 1 and nk + 1 values, but also passes on
// the centred switch, with any non-zero value as true.
TQM_API int tqmOrthoRotatedVectorDataCreateFromEdges(void* h, int nj, int nk, const double* x, int xLength,
                                                     const double* y, int yLength, int centred) {
  if (!x || !y) return tqm::Fail(TQM_E_NULL, "null array");
  TQM_CHECK(tqm::NeedCounts(nj, nk));
  TQM_CHECK(tqm::NeedLength("x", xLength, nj + 1LL));
  TQM_CHECK(tqm::NeedLength("y", yLength, nk + 1LL));
  return tqm::Call<R>(h, [&](R& o) {
    o.CreateUVandGeometry(nj, nk, const_cast<double*>(x), const_cast<double*>(y), 0.0f, 0.0f, centred != 0);
  });
}
TQM_API int tqmOrthoRotatedVectorDataSetMinMaxUV(void* h, double uMin, double uMax, double vMin,
                                                 double vMax) {
  return tqm::Call<CTq2DOrthoRotatedVectorDataEx>(
      h, [&](CTq2DOrthoRotatedVectorDataEx& o) { o.SetMinMaxUV(uMin, uMax, vMin, vMax); });
}
TQM_ROTATION(tqmOrthoRotatedVectorData, R)

// ---- overlays ----
using VO = CTqIVectorOverlay;
TQM_GET(tqmVectorOverlayIsDrawEnabled, VO, int, o.IsDrawEnabled())
TQM_SET(tqmVectorOverlayEnableDraw, VO, int, o.EnableDraw(v))
TQM_GET(tqmVectorOverlayIsAutomaticScalingEnabled, VO, int, o.IsAutomaticScalingEnabled())
TQM_SET(tqmVectorOverlayEnableAutomaticScaling, VO, int, o.EnableAutomaticScaling(v))
TQM_GET(tqmVectorOverlayGetLineColor, VO, uint32_t, o.GetLineColor())
TQM_SET(tqmVectorOverlaySetLineColor, VO, uint32_t, o.SetLineColor(v))
TQM_API int tqmVectorOverlaySetLineThickness(void* h, int type, float mm) {
  // The number is checked before the cast, because static_cast would turn any int, such as 2, into
  // an EVectorType without complaint.
  if (type != 0 && type != 1) return tqm::Fail(TQM_E_ARGUMENT, "unknown vector type");
  return tqm::Call<VO>(h, [&](VO& o) { o.SetLineThickness(static_cast<VO::EVectorType>(type), mm); });
}
TQM_API int tqmVectorOverlayGetLineThickness(void* h, int type, float* mm) {
  // Both checks come before the call, so a refused request leaves *mm as it was.
  if (!mm) return tqm::Fail(TQM_E_NULL, "null output");
  if (type != 0 && type != 1) return tqm::Fail(TQM_E_ARGUMENT, "unknown vector type");
  return tqm::Call<VO>(h, [&](VO& o) { *mm = o.GetLineThickness(static_cast<VO::EVectorType>(type)); });
}
TQM_API int tqmVectorOverlaySetScale(void* h, int type, double scale) {
  // Only 0 and 1 can be set; the -1 that tqmVectorOverlayGetScale accepts is refused here, as it
  // names no scale type of its own.
  if (type != 0 && type != 1) return tqm::Fail(TQM_E_ARGUMENT, "unknown scale type");
  return tqm::Call<VO>(h, [&](VO& o) { o.SetScale(static_cast<VO::EScaleType>(type), scale); });
}
// type -1: the scale in force.
TQM_API int tqmVectorOverlayGetScale(void* h, int type, double* scale) {
  if (!scale) return tqm::Fail(TQM_E_NULL, "null output");
  if (type < -1 || type > 1) return tqm::Fail(TQM_E_ARGUMENT, "unknown scale type");
  // A type of -1 must not be cast to the enum, so it goes to the GetScale overload without an
  // argument; 0 and 1 go to the one that takes a type.
  return tqm::Call<VO>(
      h, [&](VO& o) { *scale = type < 0 ? o.GetScale() : o.GetScale(static_cast<VO::EScaleType>(type)); });
}
TQM_API int tqmVectorOverlaySetLimitVectorLengthOptions(void* h, int limit, double length) {
  return tqm::Call<VO>(h, [&](VO& o) { o.SetLimitVectorLengthOptions(limit, length); });
}
TQM_API int tqmVectorOverlayGetLimitVectorLengthOptions(void* h, int* limit, double* length) {
  // The overlay writes through references, and both are bound by dereferencing, so neither pointer
  // may be null even if the caller wants one value only.
  if (!limit || !length) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<VO>(h, [&](VO& o) { o.GetLimitVectorLengthOptions(*limit, *length); });
}

using V2 = CTq2DVectorOverlay;
TQM_GET(tqmVector2DOverlayIsCartesianEnabled, V2, int, o.IsCartesianEnabled())
TQM_SET(tqmVector2DOverlayEnableCartesian, V2, int, o.EnableCartesian(v))
TQM_API int tqmVector2DOverlaySetSkipFactors(void* h, int jSkip, int jFirst, int kSkip, int kFirst) {
  int status = TQM_OK;
  // SetSkipFactors reports refused values by its result, not by the call's return code, so the
  // refusal is turned into an argument error in status and returned once the call has succeeded.
  const int rc = tqm::Call<V2>(h, [&](V2& o) {
    if (!o.SetSkipFactors(jSkip, jFirst, kSkip, kFirst))
      status = tqm::Fail(TQM_E_ARGUMENT, "skip factors are at least 1 and first cells not negative");
  });
  return rc != TQM_OK ? rc : status;
}
TQM_API int tqmVector2DOverlayGetSkipFactors(void* h, int* skip) {
  // Only the pointer can be checked: skip has to have room for four ints, and no length comes with
  // it.
  if (!skip) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<V2>(h, [&](V2& o) { o.GetSkipFactors(skip[0], skip[1], skip[2], skip[3]); });
}

using NO = CTq2DOrthoNeqVectorOverlay;
TQM_NEW(tqmOrthoNeqVectorOverlayNew, NO)
TQM_NEW(tqmOrthoRotatedVectorOverlayNew, CTq2DOrthoRotatedVectorOverlay)
TQM_SET(tqmOrthoNeqVectorOverlaySetVectorData, NO, void*,
        o.SetVectorData(static_cast<CTq2DOrthoNeqVectorData*>(v)))
TQM_API int tqmOrthoNeqVectorOverlayUpdateAutoscaleFactor(void* h) {
  return tqm::Call<NO>(h, [&](NO& o) { o.UpdateAutoscaleFactor(); });
}

// ---- curvilinear vector data ----
using CV = CTq2DCurveVectorData;
// The object made is the extended class, while the functions below reach it through its base CV.
TQM_NEW(tqmCurveVectorDataNew, CTq2DCurveVectorDataEx)
TQM_API int tqmCurveVectorDataCreateRegular(void* h, const WCHAR* projection, double lon0, double lat0,
                                            double orientation, int nj, int nk, double dx, double dy) {
  TQM_CHECK(tqm::NeedCounts(nj, nk));
  return tqm::Call<CV>(h, [&](CV& o) {
    o.CreateUVandGeometry(tqm::Text(projection), lon0, lat0, orientation, nj, nk, dx, dy, 0.0f, 0.0f);
  });
}
// Node coordinates, (nj + 1) (nk + 1) each, as doubles (x, y) or floats (xf, yf).
TQM_API int tqmCurveVectorDataCreateFromNodes(void* h, int nj, int nk, const double* x, const double* y,
                                              const float* xf, const float* yf, int xLength, int yLength) {
  if ((!x || !y) && (!xf || !yf)) return tqm::Fail(TQM_E_NULL, "null array");
  TQM_CHECK(tqm::NeedCounts(nj, nk));
  // Coordinates belong to cell corners: nj = 3 and nk = 2 give 4 x 3 = 12 nodes for 6 cells. The
  // factors are 64-bit, so large counts do not overflow before the lengths are compared.
  const long long nodes = (nj + 1LL) * (nk + 1LL);
  // xLength and yLength count elements, not bytes, so the same check serves the double and the
  // float arrays.
  TQM_CHECK(tqm::NeedLength("x", xLength, nodes));
  TQM_CHECK(tqm::NeedLength("y", yLength, nodes));
  return tqm::Call<CV>(h, [&](CV& o) {
    if (x)
      o.CreateUVandGeometry(nj, nk, const_cast<double*>(x), const_cast<double*>(y), 0.0f, 0.0f);
    else
      o.CreateUVandGeometry(nj, nk, const_cast<float*>(xf), const_cast<float*>(yf), 0.0f, 0.0f);
  });
}
// New node coordinates for the grid made before.
TQM_API int tqmCurveVectorDataSetGeometry(void* h, const double* x, const double* y, const float* xf,
                                          const float* yf, int xLength, int yLength) {
  if ((!x || !y) && (!xf || !yf)) return tqm::Fail(TQM_E_NULL, "null array");
  int status = TQM_OK;
  const int rc = tqm::Call<CV>(h, [&](CV& o) {
    const CTqArray2D<CTqPoint>* geometry = o.GetGeometry();
    // The expected length comes from the geometry the object already holds, not from the caller,
    // so this function can move nodes but not change their number. No geometry, or one without
    // data, counts as 0 nodes and is refused.
    const long long nodes = geometry && geometry->data ? 1LL * geometry->size * geometry->size2 : 0;
    if (nodes == 0) status = tqm::Fail(TQM_E_ARGUMENT, "SetGeometry before CreateUVandGeometry");
    if (status == TQM_OK) status = tqm::NeedLength("x", xLength, nodes);
    if (status == TQM_OK) status = tqm::NeedLength("y", yLength, nodes);
    // This return leaves only the lambda; the error reaches the caller through status at the end
    // of the function.
    if (status != TQM_OK) return;
    if (x)
      o.SetGeometry(const_cast<double*>(x), const_cast<double*>(y));
    else
      o.SetGeometry(const_cast<float*>(xf), const_cast<float*>(yf));
  });
  return rc != TQM_OK ? rc : status;
}
TQM_GET(tqmCurveVectorDataGetAverageNodeDistance, CV, double, o.GetAverageNodeDistance())

using CVO = CTq2DCurveVectorOverlay;
TQM_NEW(tqmCurveVectorOverlayNew, CVO)
TQM_SET(tqmCurveVectorOverlaySetVectorData, CVO, void*,
        o.SetVectorData(static_cast<CTq2DCurveVectorData*>(v)))
TQM_API int tqmCurveVectorOverlayUpdateAutoscaleFactor(void* h) {
  return tqm::Call<CVO>(h, [&](CVO& o) { o.UpdateAutoscaleFactor(); });
}
