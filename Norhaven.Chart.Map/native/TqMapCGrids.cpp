// Structured grid data and overlays and their isoline overlays. Arrays come
// with their managed lengths, and one shorter than the operation reads is
// refused before the chart library sees it.
#include <cstddef>
#include <cstdint>

#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/grids/Tq2DCurveGridData.h"
#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/grids/Tq2DCurveGridOverlayEx.h"
#include "TqChart/grids/Tq2DGridData.h"
#include "TqChart/grids/Tq2DOrthoNeqGridData.h"
#include "TqChart/grids/Tq2DOrthoNeqGridOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedFlowPathData.h"
#include "TqChart/grids/Tq2DOrthoRotatedFlowPathOverlay.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"
#include "TqChart/grids/TqIso2DCurveGridOverlay.h"
#include "TqChart/grids/TqIso2DOrthoNeqGridOverlay.h"
#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "TqMapC.h"

// ---- CTq2DGridData ----
TQM_API int tqmGridDataSetGridValues(void* h, const float* z, int length) {
  // Null is an error here, unlike in the create functions below, where a null z asks for a grid
  // filled with 0.
  if (!z) return tqm::Fail(TQM_E_NULL, "null array");
  int status = TQM_OK;
  const int rc = tqm::Call<CTq2DGridData>(h, [&](CTq2DGridData& o) {
    LONG nj = 0, nk = 0;
    // The caller passes only the array's length, so the cell counts have to come from the grid
    // itself. The last two outputs aren't needed and are passed as null.
    o.GetXYAxisInfo(&nj, &nk, nullptr, nullptr);
    // One factor is widened before multiplying, so the product is formed in 64 bits. A grid of
    // 50000 x 50000 needs 2,500,000,000 values, more than a 32-bit LONG can hold.
    status = tqm::NeedLength("SetGridValues", length, static_cast<long long>(nj) * nk);
    // Reached only when the array is long enough. The const_cast is there because the library's
    // parameter is a plain float*.
    if (status == TQM_OK) o.SetGridValues(const_cast<float*>(z));
  });
  // The lambda can't return the length failure itself, so it travels in status and is reported
  // when the call as such succeeded.
  return rc != TQM_OK ? rc : status;
}

// ---- CTq2DOrthoNeqGridData ----
using N = CTq2DOrthoNeqGridData;
TQM_NEW(tqmOrthoNeqGridDataNew, N)
// Cell edges x (nj + 1) and y (nk + 1), values z (nj * nk; null: all 0.0).
TQM_API int tqmOrthoNeqGridDataCreateFromEdges(void* h, int nj, int nk, int axisUnit, const double* x,
                                               int xLength, const double* y, int yLength, const float* z,
                                               int zLength) {
  if (!x || !y) return tqm::Fail(TQM_E_NULL, "null array");
  // The counts are checked first, because the lengths required below are worked out from them.
  TQM_CHECK(tqm::NeedCounts(nj, nk));
  // A row of nj cells has one more edge than cells: nj = 3 needs 4 values in x. Adding 1LL does
  // the sum in 64 bits, so the largest int doesn't overflow.
  TQM_CHECK(tqm::NeedLength("x", xLength, nj + 1LL));
  TQM_CHECK(tqm::NeedLength("y", yLength, nk + 1LL));
  // Checked only when z is given, as zLength means nothing for a null array. A grid of 3 x 2 cells
  // needs 6 values.
  if (z) TQM_CHECK(tqm::NeedLength("z", zLength, 1LL * nj * nk));
  return tqm::Call<N>(h, [&](N& o) {
    auto* xs = const_cast<double*>(x);
    auto* ys = const_cast<double*>(y);
    // The type of the last argument picks the overload: a float* supplies one value per cell,
    // while 0.0f fills the whole grid with that number.
    if (z)
      o.CreateGridAndGeometry(nj, nk, axisUnit, xs, ys, const_cast<float*>(z));
    else
      o.CreateGridAndGeometry(nj, nk, axisUnit, xs, ys, 0.0f);
  });
}
// An equidistant grid; z as above.
TQM_API int tqmOrthoNeqGridDataCreateEquidistant(void* h, int nj, int nk, int axisUnit, double x0, double y0,
                                                 double dx, double dy, const float* z, int zLength,
                                                 int centred) {
  // There are no edge arrays to check here, because origin and spacing describe the grid. Only the
  // counts and an optional z need a test.
  TQM_CHECK(tqm::NeedCounts(nj, nk));
  if (z) TQM_CHECK(tqm::NeedLength("z", zLength, 1LL * nj * nk));
  // centred arrives as an int and is compared with 0 before it is passed on, so 1, 2 and -1 all
  // mean true. As in the function above, z selects between cell values and a constant fill.
  return tqm::Call<N>(h, [&](N& o) {
    if (z)
      o.CreateGridAndGeometry(nj, nk, axisUnit, x0, y0, dx, dy, const_cast<float*>(z), centred != 0);
    else
      o.CreateGridAndGeometry(nj, nk, axisUnit, x0, y0, dx, dy, 0.0f, centred != 0);
  });
}
TQM_API int tqmOrthoNeqGridDataGetGridPointOffset(void* h, double* x, double* y) {
  // GetGridPointOffset takes references, and both pointers are dereferenced to bind them, so
  // neither may be null by then.
  if (!x || !y) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<N>(h, [&](N& o) { o.GetGridPointOffset(*x, *y); });
}
TQM_API int tqmOrthoNeqGridDataSetGridPointOffset(void* h, double x, double y) {
  return tqm::Call<N>(h, [&](N& o) { o.SetGridPointOffset(x, y); });
}

// ---- CTq2DOrthoRotatedGridData ----
using R = CTq2DOrthoRotatedGridData;
TQM_NEW(tqmOrthoRotatedGridDataNew, R)
TQM_API int tqmOrthoRotatedGridDataCreateFromEdges(void* h, int nj, int nk, int axisUnit, const double* x,
                                                   int xLength, const double* y, int yLength, const float* z,
                                                   int zLength, int centred) {
  // Goes through the same checks, in the same order, as tqmOrthoNeqGridDataCreateFromEdges. The
  // difference lies in the centred flag, which is passed on for both forms of z.
  if (!x || !y) return tqm::Fail(TQM_E_NULL, "null array");
  TQM_CHECK(tqm::NeedCounts(nj, nk));
  TQM_CHECK(tqm::NeedLength("x", xLength, nj + 1LL));
  TQM_CHECK(tqm::NeedLength("y", yLength, nk + 1LL));
  if (z) TQM_CHECK(tqm::NeedLength("z", zLength, 1LL * nj * nk));
  // Nothing in the grid has been touched before this point, so a refused array leaves the previous
  // geometry and values in place.
  return tqm::Call<R>(h, [&](R& o) {
    auto* xs = const_cast<double*>(x);
    auto* ys = const_cast<double*>(y);
    if (z)
      o.CreateGridAndGeometry(nj, nk, axisUnit, xs, ys, const_cast<float*>(z), centred != 0);
    else
      o.CreateGridAndGeometry(nj, nk, axisUnit, xs, ys, 0.0f, centred != 0);
  });
}
TQM_ROTATION(tqmOrthoRotatedGridData, R)

// ---- grid overlays ----
TQM_NEW(tqmOrthoNeqGridOverlayNew, CTq2DOrthoNeqGridOverlay)
TQM_NEW(tqmOrthoRotatedGridOverlayNew, CTq2DOrthoRotatedGridOverlay)
TQM_SET(tqmOrthoNeqGridOverlaySetGridData, CTq2DOrthoNeqGridOverlay, void*,
        o.SetGridData(static_cast<CTq2DOrthoNeqGridData*>(v)))
TQM_GET(tqmOrthoNeqGridOverlayIsEraseBackgroundWhenNoShading, CTq2DOrthoNeqGridOverlay, int,
        o.IsEraseBackgroundWhenNoShading())
TQM_SET(tqmOrthoNeqGridOverlaySetEraseBackgroundWhenNoShading, CTq2DOrthoNeqGridOverlay, int,
        o.SetEraseBackgroundWhenNoShading(v))

// ---- isoline overlays ----
TQM_API int tqmIsoOrthoNeqGridOverlayNew(void* source, void** out) {
  if (!source) return tqm::Fail(TQM_E_NULL, "null source overlay");
  // The cast from void* checks nothing at run time, so source must be the handle of a
  // CTq2DOrthoNeqGridOverlay, such as tqmOrthoNeqGridOverlayNew gives.
  return tqm::Make<CTqIso2DOrthoNeqGridOverlay>(out, static_cast<CTq2DOrthoNeqGridOverlay*>(source));
}
TQM_API int tqmIsoOrthoRotatedGridOverlayNew(void* source, void** out) {
  if (!source) return tqm::Fail(TQM_E_NULL, "null source overlay");
  // This one needs the handle of a rotated grid overlay. The two source types aren't
  // interchangeable here, and a mix-up would go unnoticed by the cast.
  return tqm::Make<CTqIso2DOrthoRotatedGridOverlay>(out, static_cast<CTq2DOrthoRotatedGridOverlay*>(source));
}

using I = CTqIsolineOverlay;
TQM_API int tqmIsolineOverlayCreateIsolines(void* h, void* view, const float* levels, int count) {
  // view is the handle of a CTqRectangle and is dereferenced below to pass it by reference, so
  // null has to be stopped here.
  if (!view || !levels) return tqm::Fail(TQM_E_NULL, "null argument");
  // An empty list is refused. For isolines without a list of its own, a caller uses
  // tqmIsolineOverlayCreateDefaultIsolines. No separate array length is passed, so count must not
  // exceed the number of entries in levels.
  if (count <= 0) return tqm::Fail(TQM_E_ARGUMENT, "no iso levels");
  return tqm::Call<I>(h, [&](I& o) { o.CreateIsolines(*static_cast<CTqRectangle*>(view), levels, count); });
}
TQM_API int tqmIsolineOverlayCreateDefaultIsolines(void* h) {
  // Picks the overload without arguments, so neither a view nor levels come from the caller.
  return tqm::Call<I>(h, [&](I& o) { o.CreateIsolines(); });
}
TQM_API int tqmIsolineOverlayConnectIsolines(void* h) {
  return tqm::Call<I>(h, [&](I& o) { o.ConnectIsolines(); });
}
TQM_SET(tqmIsolineOverlayWriteShapeFile, I, const WCHAR*, o.WriteShapeFile(tqm::Text(v)))
TQM_SET(tqmIsolineOverlayWriteXYZFile, I, const WCHAR*, o.WriteXYZFile(tqm::Text(v)))
TQM_GET(tqmIsolineOverlayGetIsoLevelCount, I, int, o.GetIsoLevelCount())
TQM_API int tqmIsolineOverlayGetPolylineCount(void* h, int level, int* count) {
  if (!count) return tqm::Fail(TQM_E_NULL, "null output");
  // level is the whole-number index of an iso level, not its value; the value is read from a
  // polyline with tqmIsoPolyLineGetLevel.
  return tqm::Call<I>(h, [&](I& o) { *count = o.GetPolylineCount(level); });
}
// *line: the overlay's polyline (null when the indexes name none); it stays the overlay's.
TQM_API int tqmIsolineOverlayGetPolyline(void* h, int level, int index, void** line) {
  if (!line) return tqm::Fail(TQM_E_NULL, "null output");
  // The pointer stored here serves as the handle h of the tqmIsoPolyLine functions below. Null can
  // come with TQM_OK, so the caller must test *line as well as the return code.
  return tqm::Call<I>(h, [&](I& o) { *line = o.GetPolyline(level, index); });
}
TQM_API int tqmIsolineOverlaySetNumberOfSearchGridCells(void* h, int columns, int rows) {
  // One cell each way is the smallest grid accepted: 1 x 1 passes, 0 x 10 does not.
  if (columns < 1 || rows < 1) return tqm::Fail(TQM_E_ARGUMENT, "each search grid count must be at least 1");
  return tqm::Call<I>(h, [&](I& o) { o.SetNumberOfSearchGridCells(columns, rows); });
}
TQM_API int tqmIsolineOverlayGetNumberOfSearchGridCells(void* h, int* columns, int* rows) {
  if (!columns || !rows) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<I>(h, [&](I& o) { o.GetNumberOfSearchGridCells(*columns, *rows); });
}

// ---- one polyline of an isoline overlay ----
using P = CTqIsolineOverlay::CIsoPolyLine;
// The level functions read and write the field m_level directly. Setting it changes the stored
// number only; the vertices stay where they are.
TQM_GET(tqmIsoPolyLineGetLevel, P, double, o.m_level)
TQM_SET(tqmIsoPolyLineSetLevel, P, double, o.m_level = v)
TQM_GET(tqmIsoPolyLineIsClosed, P, int, o.m_closed ? 1 : 0)
TQM_GET(tqmIsoPolyLineGetVertexCount, P, int, static_cast<int>(o.m_vertices.size()))
// Copies the vertices into x and y, each of length entries at least.
TQM_API int tqmIsoPolyLineGetVertices(void* h, double* x, double* y, int length) {
  if (!x || !y) return tqm::Fail(TQM_E_NULL, "null array");
  int status = TQM_OK;
  const int rc = tqm::Call<P>(h, [&](P& o) {
    // The vertex count is known only inside the call, so the length is checked here, before the
    // first write. A caller gets the size to allocate from tqmIsoPolyLineGetVertexCount.
    status = tqm::NeedLength("vertices", length, static_cast<long long>(o.m_vertices.size()));
    // Leaves only the lambda; the failure is handed on by the last line of the function. Without
    // this return the loop would write past arrays that are too short.
    if (status != TQM_OK) return;
    // x and y run in step: vertex i fills x[i] and y[i], so with 5 vertices entries 0 to 4 are
    // written and later ones stay as they were.
    size_t i = 0;
    for (const auto& p : o.m_vertices) {
      x[i] = p.x;
      y[i] = p.y;
      ++i;
    }
  });
  return rc != TQM_OK ? rc : status;
}

// ---- CTq2DCurveGridData ----
using C = CTq2DCurveGridData;
TQM_NEW(tqmCurveGridDataNew, C)
// A regular curvilinear grid from a projection, origin, orientation and spacings; all values 0.
TQM_API int tqmCurveGridDataCreateRegular(void* h, const WCHAR* projection, double lon0, double lat0,
                                          double orientation, int nj, int nk, int axisUnit, double dx,
                                          double dy) {
  // Only the counts are tested here; projection, origin, orientation and spacings go to the
  // library as given.
  TQM_CHECK(tqm::NeedCounts(nj, nk));
  return tqm::Call<C>(h, [&](C& o) {
    o.CreateGridAndGeometry(tqm::Text(projection), lon0, lat0, orientation, nj, nk, axisUnit, dx, dy, 0.0f);
  });
}
// Node coordinates, (nj + 1) (nk + 1) each, as doubles (x, y) or floats (xf, yf); all values 0.
TQM_API int tqmCurveGridDataCreateFromNodes(void* h, int nj, int nk, int axisUnit, const double* x,
                                            const double* y, const float* xf, const float* yf, int xLength,
                                            int yLength) {
  // One complete pair is enough, in doubles or in floats.
  if ((!x || !y) && (!xf || !yf)) return tqm::Fail(TQM_E_NULL, "null array");
  TQM_CHECK(tqm::NeedCounts(nj, nk));
  // Nodes are the corners of the cells, one more than the cells each way: 3 x 2 cells have 4 x 3 =
  // 12 nodes. Both factors are 64 bits wide, so neither the sums nor the product overflow an int.
  const long long nodes = (nj + 1LL) * (nk + 1LL);
  // xLength and yLength serve the double and the float arrays alike and count entries, not bytes.
  TQM_CHECK(tqm::NeedLength("x", xLength, nodes));
  TQM_CHECK(tqm::NeedLength("y", yLength, nodes));
  return tqm::Call<C>(h, [&](C& o) {
    if (x)
      o.CreateGridAndGeometry(nj, nk, axisUnit, const_cast<double*>(x), const_cast<double*>(y), 0.0f);
    else
      o.CreateGridAndGeometry(nj, nk, axisUnit, const_cast<float*>(xf), const_cast<float*>(yf), 0.0f);
  });
}
TQM_API int tqmCurveGridDataConvertGeometry(void* h, const WCHAR* from, const WCHAR* to, int type,
                                            double accuracy) {
  // Tested before the cast to EConvertType, which would take other numbers without complaint.
  if (type != 0 && type != 1) return tqm::Fail(TQM_E_ARGUMENT, "unknown conversion type");
  return tqm::Call<C>(h, [&](C& o) {
    o.ConvertGeometry(tqm::Text(from), tqm::Text(to), static_cast<CTqIMapData::EConvertType>(type), accuracy);
  });
}

// ---- curvilinear overlays ----
using CO = CTq2DCurveGridOverlay;
TQM_NEW(tqmCurveGridOverlayNew, CO)
TQM_NEW(tqmCurveGridOverlayExNew, CTq2DCurveGridOverlayEx)
TQM_SET(tqmCurveGridOverlaySetGridData, CO, void*, o.SetGridData(static_cast<CTq2DCurveGridData*>(v)))
TQM_GET(tqmCurveGridOverlayGetWrapAround, CO, int, static_cast<int>(o.GetWrapAround()))
TQM_SET_ENUM(tqmCurveGridOverlaySetWrapAround, CO, CO::EWrapAroundType, 0, 2, o.SetWrapAround(v))
TQM_API int tqmIsoCurveGridOverlayNew(void* source, void** out) {
  if (!source) return tqm::Fail(TQM_E_NULL, "null source overlay");
  // source has to be the handle of a CTq2DCurveGridOverlay; the cast from void* can't tell if it
  // isn't.
  return tqm::Make<CTqIso2DCurveGridOverlay>(out, static_cast<CTq2DCurveGridOverlay*>(source));
}
TQM_API int tqmIsoCurveGridOverlayExNew(void* source, void** out) {
  if (!source) return tqm::Fail(TQM_E_NULL, "null source overlay");
  // Pairs the Ex isoline overlay with the Ex grid overlay, so source should come from
  // tqmCurveGridOverlayExNew, not from tqmCurveGridOverlayNew.
  return tqm::Make<CTqIso2DCurveGridOverlayEx>(out, static_cast<CTq2DCurveGridOverlayEx*>(source));
}

// ---- flow paths on rotated grids ----
using FP = CTq2DOrthoRotatedFlowPathData;
TQM_API int tqmFlowPathDataNew(void* grid, void** out) {
  if (!grid) return tqm::Fail(TQM_E_NULL, "null grid");
  // The flow path data are built on an existing rotated grid, so the grid has to be created first.
  return tqm::Make<FP>(out, static_cast<CTq2DOrthoRotatedGridData*>(grid));
}
TQM_DELETE(tqmFlowPathDataDelete, FP)
// One code per cell of the grid the data were made with.
TQM_API int tqmFlowPathDataSetGridValues(void* h, void* grid, const uint32_t* codes, int length) {
  // The grid is passed in again because the cell counts are read from it and not from h. It must
  // be the grid the data were made with, or the length is checked against the wrong size.
  if (!codes || !grid) return tqm::Fail(TQM_E_NULL, "null argument");
  int status = TQM_OK;
  const int rc = tqm::Call<FP>(h, [&](FP& o) {
    LONG nj = 0, nk = 0;
    // This runs inside the call although it concerns the grid and not o, so a failure in it is
    // handled in the same way as one in SetGridValues.
    static_cast<CTq2DOrthoRotatedGridData*>(grid)->GetXYAxisInfo(&nj, &nk, nullptr, nullptr);
    // One code per cell: a grid of 4 x 5 needs 20. The leading 1LL makes the product 64 bits wide.
    status = tqm::NeedLength("codes", length, 1LL * nj * nk);
    // The cast relies on ULONG being 32 bits wide, as it is on Windows; the codes are then read in
    // place without conversion.
    if (status == TQM_OK) o.SetGridValues(reinterpret_cast<const ULONG*>(codes));
  });
  return rc != TQM_OK ? rc : status;
}
TQM_API int tqmFlowPathDataGetZRange(void* h, uint32_t* minimum, uint32_t* maximum) {
  if (!minimum || !maximum) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<FP>(h, [&](FP& o) {
    // GetZRange takes ULONG references, and on Windows ULONG and uint32_t are different types of
    // the same size. A uint32_t can't be bound to such a reference, hence the two locals.
    ULONG lo = 0, hi = 0;
    o.GetZRange(lo, hi);
    *minimum = lo;
    *maximum = hi;
  });
}
using FO = CTq2DOrthoRotatedFlowPathOverlay;
TQM_NEW(tqmFlowPathOverlayNew, FO)
TQM_SET(tqmFlowPathOverlaySetGridData, FO, void*, o.SetGridData(static_cast<FP*>(v)))
TQM_SET(tqmFlowPathOverlaySetThreshold, FO, uint32_t, o.SetThreshold(v))
TQM_GET(tqmFlowPathOverlayGetLineThickness, FO, float, o.GetLineThickness())
TQM_SET(tqmFlowPathOverlaySetLineThickness, FO, float, o.SetLineThickness(v))
TQM_SET(tqmFlowPathOverlayEnableDirection, FO, int, o.EnableDirection(v))
TQM_API int tqmFlowPathOverlaySetMaxNumberOfDirectionArrows(void* h, int nx, int ny) {
  // Both limits belong to one library call, so they are set together and passed on as given.
  return tqm::Call<FO>(h, [&](FO& o) { o.SetMaxNumberOfDirectionArrows(nx, ny); });
}
