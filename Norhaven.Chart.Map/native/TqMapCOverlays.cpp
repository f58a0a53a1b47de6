// The overlay bases, value-coloured and map overlays, map data and the
// geographic grid.
#include <cstdint>

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/frame/TqOverlay.h"
#include "TqChart/geo/TqGeoGridOverlay.h"
#include "TqChart/mapbase/TqIMapData.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqZOverlay.h"
#include "TqMapC.h"

// ---- CTqOverlay ----
TQM_GET(tqmOverlayIsDataValid, CTqOverlay, int, o.IsDataValid())
TQM_SET(tqmOverlaySetDataValid, CTqOverlay, int, o.SetDataValid(v))
// Every overlay the wrapper makes is deleted through this one entry.
TQM_DELETE(tqmOverlayDelete, CTqOverlay)

// ---- CTqZOverlay ----
using Z = CTqZOverlay;
// Each table row names the entry, the class, the value type and the expression to run, in which o
// is the object. The three Create rows are more than reads: they make the library build a palette,
// and its int answer is passed on like a value that was read.
TQM_GET(tqmZOverlayGetZMin, Z, double, o.GetZMin())
TQM_GET(tqmZOverlayGetZMax, Z, double, o.GetZMax())
TQM_GET(tqmZOverlayCreateStandardLandWaterPalette, Z, int, o.CreateStandardLandWaterPalette())
TQM_GET(tqmZOverlayCreateAutoScaledRainbowPalette, Z, int, o.CreateAutoScaledRainbowPalette())
TQM_GET(tqmZOverlayCreateAutoScaledBluePalette, Z, int, o.CreateAutoScaledBluePalette())
TQM_API int tqmZOverlayCreateFixedScaledRainbowPalette(void* h, double minimum, double maximum, int* ok) {
  // Two results leave this function: the returned status tells whether the call was made, and *ok
  // holds the library's own answer. A refused call never writes *ok, so callers must look at the
  // status first.
  if (!ok) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<Z>(h, [&](Z& o) { *ok = o.CreateFixedScaledRainbowPalette(minimum, maximum); });
}
// Builds a palette of colorCount colours from the caller's own colour stops. The stops are copied
// because ramp is const here, and the copy also turns each uint32_t into a COLORREF.
TQM_API int tqmZOverlayCreatePaletteFromColors(void* h, const uint32_t* ramp, int rampCount, int colorCount,
                                               int reverse, double minimum, double maximum, int* ok) {
  if (!ok || !ramp) return tqm::Fail(TQM_E_NULL, "null argument");
  // This must come before the copy below: with a rampCount of -1 the range ramp to ramp +
  // rampCount would run backwards, and with 0 there would be no stop to take a colour from.
  if (rampCount <= 0) return tqm::Fail(TQM_E_ARGUMENT, "a colour ramp needs at least one colour");
  // The chart library takes the stops as a writable array; it only reads them.
  std::vector<COLORREF> stops(ramp, ramp + rampCount);
  return tqm::Call<Z>(h, [&](Z& o) {
    *ok = o.CreatePalette(stops.data(), rampCount, colorCount, reverse, minimum, maximum);
  });
}
// Same result as tqmZOverlayCreatePaletteFromColors, but the stops come from one of the library's
// own ramps, chosen by number.
TQM_API int tqmZOverlayCreatePaletteFromRamp(void* h, int ramp, int colorCount, int reverse, double minimum,
                                             double maximum, int* ok) {
  if (!ok) return tqm::Fail(TQM_E_NULL, "null output");
  // The int is tested before it is cast to EColorRamp, so 0 and 9 pass while -1 and 10 are
  // refused. The limits are written out here and have to follow the enum if it changes.
  if (ramp < 0 || ramp > 9) return tqm::Fail(TQM_E_ARGUMENT, "unknown colour ramp");
  return tqm::Call<Z>(h, [&](Z& o) {
    *ok = o.CreatePalette(static_cast<Z::EColorRamp>(ramp), colorCount, reverse, minimum, maximum);
  });
}
// Hands out the pointer of the palette in use without taking it from the overlay;
// tqmZOverlaySwapCurrentPalette is the entry that gives a palette away.
TQM_GET(tqmZOverlayGetCurrentPalette, Z, void*, static_cast<void*>(o.GetCurrentPalette()))
// Installs palette (the overlay owns it from now on). The palette held before
// goes to *previous for the caller to own; when the caller has no use for it
// (previous null) it is deleted here.
TQM_API int tqmZOverlaySwapCurrentPalette(void* h, void* palette, void** previous) {
  // Cleared before the call so that a caller who ignores a failure finds null and not an old
  // pointer that it might delete.
  if (previous) *previous = nullptr;
  return tqm::Call<Z>(h, [&](Z& o) {
    // The cast from void* checks nothing, so palette has to be a CTqPalette pointer. A null
    // palette is passed to the library as it is.
    CTqPalette* old = o.SwapCurrentPalette(static_cast<CTqPalette*>(palette));
    // Exactly one side ends up with the old palette: the caller through *previous, or the delete
    // below. If there was no old palette, old is null and the delete does nothing.
    if (previous)
      *previous = old;
    else
      delete old;
  });
}
TQM_GET(tqmZOverlayRescaleLandWaterAutoPalette, Z, int, o.RescaleLandWaterAutoPalette())
TQM_API int tqmZOverlayGetColorIndex(void* h, float value, int* index) {
  // The output is tested before the call, because the lambda writes through the pointer without
  // looking at it again.
  if (!index) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<Z>(h, [&](Z& o) { *index = o.GetColorIndex(value); });
}
TQM_API int tqmZOverlayPreRender(void* h) {
  return tqm::Call<Z>(h, [&](Z& o) { o.PreRender(); });
}
TQM_API int tqmZOverlayGetExtremeValues(void* h, double* minimum, double* maximum) {
  if (!minimum || !maximum) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<Z>(h, [&](Z& o) {
    // The library fills locals first, and the caller's variables are written only once it has
    // returned. If it throws, neither *minimum nor *maximum has changed.
    double lo = 0.0, hi = 0.0;
    o.GetExtremeValues(lo, hi);
    *minimum = lo;
    *maximum = hi;
  });
}
// The enum row names its limits, 0 and 2, beside the enum type. Enums cross this interface as
// plain int, which is why the matching getter casts its answer.
TQM_SET(tqmZOverlayUpdatePalette, Z, int, o.UpdatePalette(v))
TQM_GET(tqmZOverlayIsNiceValue, Z, int, o.IsNiceValue())
TQM_GET(tqmZOverlayIsFillFromTop, Z, int, o.IsFillFromTop())
TQM_API int tqmZOverlayEnableNiceValue(void* h, int nice, int fillFromTop) {
  // Both switches are set by one library call, so a caller who wants to change just one should
  // read the other first with the rows above and pass it back.
  return tqm::Call<Z>(h, [&](Z& o) { o.EnableNiceValue(nice, fillFromTop); });
}
TQM_GET(tqmZOverlayIsNiceValueExtendedScale, Z, int, o.IsNiceValueExtendedScale())
TQM_SET(tqmZOverlayEnableNiceValueExtendedScale, Z, int, o.EnableNiceValueExtendedScale(v))
TQM_GET(tqmZOverlayGetShadingColorType, Z, int, static_cast<int>(o.GetShadingColorType()))
TQM_SET_ENUM(tqmZOverlaySetShadingColorType, Z, CTqImage::EDrawColorType, 0, 2, o.SetShadingColorType(v))
TQM_GET(tqmZOverlayGetTransparencyIntensity, Z, float, o.GetTransparencyIntensity())
TQM_SET(tqmZOverlaySetTransparencyIntensity, Z, float, o.SetTransparencyIntensity(v))

// ---- CTqIMapOverlay ----
using M = CTqIMapOverlay;
// Most of these rows are pairs of a getter and a setter over the same setting. The limits in the
// enum rows differ from enum to enum, for example 0 to 4 for the shading type but 0 to 1 for the
// box contour type, so a row copied for a new setting needs its own.
TQM_GET(tqmMapOverlayIsIsolineEnabled, M, int, o.IsIsolineEnabled())
TQM_SET(tqmMapOverlayEnableIsoline, M, int, o.EnableIsoline(v))
TQM_GET(tqmMapOverlayIsElementMeshEnabled, M, int, o.IsElementMeshEnabled())
TQM_SET(tqmMapOverlayEnableElementMesh, M, int, o.EnableElementMesh(v))
TQM_GET(tqmMapOverlayIsBorderEnabled, M, int, o.IsBorderEnabled())
TQM_SET(tqmMapOverlayEnableBorder, M, int, o.EnableBorder(v))
TQM_GET(tqmMapOverlayGetIsolineType, M, int, static_cast<int>(o.GetIsolineType()))
TQM_SET_ENUM(tqmMapOverlaySetIsolineType, M, M::EIsolineType, 0, 2, o.SetIsolineType(v))
TQM_GET(tqmMapOverlayGetShadingType, M, int, static_cast<int>(o.GetShadingType()))
TQM_SET_ENUM(tqmMapOverlaySetShadingType, M, M::EShadingType, 0, 4, o.SetShadingType(v))
TQM_GET(tqmMapOverlayGetBoxContourType, M, int, static_cast<int>(o.GetBoxContourType()))
TQM_SET_ENUM(tqmMapOverlaySetBoxContourType, M, M::EBoxContourType, 0, 1, o.SetBoxContourType(v))
TQM_GET(tqmMapOverlayGetColoringType, M, int, static_cast<int>(o.GetColoringType()))
TQM_SET_ENUM(tqmMapOverlaySetColoringType, M, M::EColoringType, 0, 1, o.SetColoringType(v))
TQM_GET(tqmMapOverlayIsIsolineLabelDrawEnabled, M, int, o.IsIsolineLabelDrawEnabled())
TQM_SET(tqmMapOverlayEnableIsolineLabelDraw, M, int, o.EnableIsolineLabelDraw(v))
TQM_GET(tqmMapOverlayGetIsolineLabelType, M, int, static_cast<int>(o.GetIsolineLabelType()))
TQM_SET_ENUM(tqmMapOverlaySetIsolineLabelType, M, M::EIsolineLabelType, 0, 2, o.SetIsolineLabelType(v))
TQM_GET(tqmMapOverlayIsBoxContourDividerEnabled, M, int, o.IsBoxContourDividerEnabled())
TQM_SET(tqmMapOverlayEnableBoxContourDivider, M, int, o.EnableBoxContourDivider(v))
TQM_GET(tqmMapOverlayIsDeleteValueDraw, M, int, o.IsDeleteValueDraw())
TQM_SET(tqmMapOverlaySetDeleteValueDraw, M, int, o.SetDeleteValueDraw(v))
TQM_GET(tqmMapOverlayIsSmoothEdge, M, int, o.IsSmoothEdge())
TQM_SET(tqmMapOverlaySetSmoothEdge, M, int, o.SetSmoothEdge(v))
TQM_GET(tqmMapOverlayIsRemoveCollidingLabelsEnabled, M, int, o.IsRemoveCollidingLabelsEnabled())
TQM_SET(tqmMapOverlayEnableRemoveCollidingLabels, M, int, o.EnableRemoveCollidingLabels(v))
TQM_GET(tqmMapOverlayIsRemoveAdjacentIdenticalLabelsEnabled, M, int,
        o.IsRemoveAdjacentIdenticalLabelsEnabled())
TQM_SET(tqmMapOverlayEnableRemoveAdjacentIdenticalLabels, M, int, o.EnableRemoveAdjacentIdenticalLabels(v))

namespace {
// The one place that knows the range of M::ELineType for the four line functions below: 0, 1 and 2
// pass, -1 and 3 do not. A new line type has to be admitted here.
bool IsLineType(int type) { return type >= 0 && type <= 2; }
}  // namespace

// Only the line type is tested here; the thickness, in millimetres, goes to the library unchanged.
TQM_API int tqmMapOverlaySetLineThickness(void* h, int type, float thicknessMm) {
  if (!IsLineType(type)) return tqm::Fail(TQM_E_ARGUMENT, "unknown line type");
  return tqm::Call<M>(h, [&](M& o) { o.SetLineThickness(static_cast<M::ELineType>(type), thicknessMm); });
}
TQM_API int tqmMapOverlayGetLineThickness(void* h, int type, float* thicknessMm) {
  // The pointer is tested before the type, so a call that has both wrong is answered with
  // TQM_E_NULL.
  if (!thicknessMm) return tqm::Fail(TQM_E_NULL, "null output");
  if (!IsLineType(type)) return tqm::Fail(TQM_E_ARGUMENT, "unknown line type");
  return tqm::Call<M>(h, [&](M& o) { *thicknessMm = o.GetLineThickness(static_cast<M::ELineType>(type)); });
}
TQM_API int tqmMapOverlaySetLineColor(void* h, int type, uint32_t color) {
  if (!IsLineType(type)) return tqm::Fail(TQM_E_ARGUMENT, "unknown line type");
  // The colour is passed on as the 32-bit number it came as, with no test or reordering of its
  // parts.
  return tqm::Call<M>(h, [&](M& o) { o.SetLineColor(static_cast<M::ELineType>(type), color); });
}
TQM_API int tqmMapOverlayGetLineColor(void* h, int type, uint32_t* color) {
  if (!color) return tqm::Fail(TQM_E_NULL, "null output");
  if (!IsLineType(type)) return tqm::Fail(TQM_E_ARGUMENT, "unknown line type");
  // The cast is valid because IsLineType has already refused numbers outside the enum.
  return tqm::Call<M>(h, [&](M& o) { *color = o.GetLineColor(static_cast<M::ELineType>(type)); });
}
TQM_API int tqmMapOverlaySetIsolineLabelSlots(void* h, int x, int y) {
  return tqm::Call<M>(h, [&](M& o) { o.SetIsolineLabelSlots(x, y); });
}
TQM_API int tqmMapOverlayGetIsolineLabelSlots(void* h, int* x, int* y) {
  // The library takes x and y by reference and writes straight into the caller's variables, so
  // both pointers must be valid before the call. Asking for only one of the two is refused.
  if (!x || !y) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<M>(h, [&](M& o) { o.GetIsolineLabelSlots(*x, *y); });
}
// The resolution is a single value and fits a table row; feathering needs its switch and its size
// in one call and is therefore written out.
TQM_SET(tqmMapOverlaySetBilinearIsolineResolution, M, int, o.SetBilinearIsolineResolution(v))
TQM_API int tqmMapOverlaySetFeathering(void* h, int enable, float sizeMm) {
  return tqm::Call<M>(h, [&](M& o) { o.SetFeathering(enable, sizeMm); });
}
TQM_API int tqmMapOverlayGetFeathering(void* h, int* enable, float* sizeMm) {
  // Both outputs are required, since *enable and *sizeMm are bound to references as soon as the
  // library is called.
  if (!enable || !sizeMm) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<M>(h, [&](M& o) { o.GetFeathering(*enable, *sizeMm); });
}

// ---- CTqIMapData ----
using D = CTqIMapData;
// Written out and not a TQM_GET row because GetDeleteValue answers through a reference parameter,
// while those rows need an expression that yields the value.
TQM_API int tqmMapDataGetDeleteValue(void* h, float* value) {
  if (!value) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<D>(h, [&](D& o) { o.GetDeleteValue(*value); });
}
// GetDataArea stands in a TQM_SET row although it reads: the incoming value is the caller's
// rectangle, which the library is given to work on. It must point to a CTqRectangle, as the cast
// from void* does not check. Map data are no overlays here and have their own delete entry.
TQM_SET(tqmMapDataSetDeleteValue, D, float, o.SetDeleteValue(v))
TQM_SET(tqmMapDataGetDataArea, D, void*, o.GetDataArea(static_cast<CTqRectangle*>(v)))
TQM_SET(tqmMapDataSetQtyItemType, D, int, o.SetQtyItemType(v))
TQM_SET(tqmMapDataSetQtyItemUnit, D, int, o.SetQtyItemUnit(v))
TQM_DELETE(tqmMapDataDelete, D)

// ---- CTqGeoGridOverlay ----
using G = CTqGeoGridOverlay;
// The new grid is an overlay, so it is deleted through tqmOverlayDelete. Its two projections are
// independent settings, and their incoming text goes through tqm::Text before the library sees it.
TQM_NEW(tqmGeoGridOverlayNew, G)
TQM_GET(tqmGeoGridOverlayIsLonLatGridEnabled, G, int, o.IsLonLatGridEnabled())
TQM_SET(tqmGeoGridOverlayEnableLonLatGrid, G, int, o.EnableLonLatGrid(v))
TQM_GET(tqmGeoGridOverlayIsMapProjGridEnabled, G, int, o.IsMapProjGridEnabled())
TQM_SET(tqmGeoGridOverlayEnableMapProjGrid, G, int, o.EnableMapProjGrid(v))
TQM_GET(tqmGeoGridOverlayIsPositiveNorthingEnabled, G, int, o.IsPositiveNorthingEnabled())
TQM_SET(tqmGeoGridOverlayEnablePositiveNorthing, G, int, o.EnablePositiveNorthing(v))
TQM_GET(tqmGeoGridOverlayIsEastingNorthingInThousandsEnabled, G, int, o.IsEastingNorthingInThousandsEnabled())
TQM_SET(tqmGeoGridOverlayEnableEastingNorthingInThousands, G, int, o.EnableEastingNorthingInThousands(v))
TQM_GET(tqmGeoGridOverlayIsRasterInvertEnabled, G, int, o.IsRasterInvertEnabled())
TQM_SET(tqmGeoGridOverlayEnableRasterInvert, G, int, o.EnableRasterInvert(v))
TQM_TEXT_GET(tqmGeoGridOverlayGetReferenceProjection, G, o.GetReferenceProjection())
TQM_SET(tqmGeoGridOverlaySetReferenceProjection, G, const WCHAR*, o.SetReferenceProjection(tqm::Text(v)))
TQM_TEXT_GET(tqmGeoGridOverlayGetDisplayProjection, G, o.GetDisplayProjection())
TQM_SET(tqmGeoGridOverlaySetDisplayProjection, G, const WCHAR*, o.SetDisplayProjection(tqm::Text(v)))
TQM_API int tqmGeoGridOverlaySetGridExtents(void* h, double xPoints, double yPoints, double xSpacing,
                                            double ySpacing) {
  // The order is both point values first, then both spacings. All four are doubles, so the
  // compiler will not notice a swapped pair.
  return tqm::Call<G>(h, [&](G& o) { o.SetGridExtents(xPoints, yPoints, xSpacing, ySpacing); });
}
// The rotation is a single value and needs only a row, while the two origins below are pairs that
// must reach the library together.
TQM_SET(tqmGeoGridOverlaySetNYCRotation, G, double, o.SetNYCRotation(v))
TQM_API int tqmGeoGridOverlaySetGeoOrigin(void* h, double longitude, double latitude) {
  // Longitude comes first, then latitude. Callers used to the opposite order get no error from the
  // types.
  return tqm::Call<G>(h, [&](G& o) { o.SetGeoOrigin(longitude, latitude); });
}
TQM_API int tqmGeoGridOverlaySetOrigin(void* h, double x, double y) {
  // This origin is given as x and y and is set by a different library call than the longitude and
  // latitude above.
  return tqm::Call<G>(h, [&](G& o) { o.SetOrigin(x, y); });
}
