// Rectangles, coordinate systems and palettes.
#include "TqChart/foundation/TqPalette.h"
#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqMapC.h"

// ---- CTqRectangle ----
TQM_NEW(tqmRectangleNew, CTqRectangle)
TQM_DELETE(tqmRectangleDelete, CTqRectangle)

// The corners x0, y0, x1, y1 in that order, read and written as they are
// (Set would order them, and the host sets one corner at a time).
TQM_API int tqmRectangleGet(void* h, double* corners) {
  // No length comes with corners, so the caller must provide room for four doubles; the only test
  // possible here is for null.
  if (!corners) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<CTqRectangle>(h, [&](CTqRectangle& r) {
    corners[0] = r.x0;
    corners[1] = r.y0;
    corners[2] = r.x1;
    corners[3] = r.y1;
  });
}
// Stores the four numbers without ordering or checking them, so x0 = 5 with x1 = 2 stays that way,
// and tqmRectangleGet then returns 5 in slot 0 and 2 in slot 2.
TQM_API int tqmRectangleSet(void* h, double x0, double y0, double x1, double y1) {
  return tqm::Call<CTqRectangle>(h, [&](CTqRectangle& r) {
    r.x0 = x0;
    r.y0 = y0;
    r.x1 = x1;
    r.y1 = y1;
  });
}
TQM_GET(tqmRectangleGetWidth, CTqRectangle, double, o.GetWidth())
TQM_GET(tqmRectangleGetHeight, CTqRectangle, double, o.GetHeight())
TQM_GET(tqmRectangleGetArea, CTqRectangle, double, o.GetArea())
TQM_SET(tqmRectangleGrow, CTqRectangle, double, o.Grow(v))

// ---- CTqCoordinateSystem ----
TQM_API int tqmCoordinateSystemNew(void** out) { return tqm::Make<CTqCoordinateSystem>(out, 1.0f); }
TQM_DELETE(tqmCoordinateSystemDelete, CTqCoordinateSystem)
TQM_API int tqmCoordinateSystemSetDrawAxis(void* h, int horizontal, int vertical) {
  // Two flags go into one library call, which the single-value TQM_SET form used by the
  // neighbouring setters can't carry, so the function is written out.
  return tqm::Call<CTqCoordinateSystem>(h,
                                        [&](CTqCoordinateSystem& o) { o.SetDrawAxis(horizontal, vertical); });
}
TQM_SET(tqmCoordinateSystemEnableBorder, CTqCoordinateSystem, int, o.EnableBorder(v))
TQM_API int tqmCoordinateSystemSetAspectRatio(void* h, int type, double ratio) {
  // The number must be tested before the cast below, since static_cast turns an int into an
  // EAspectType without complaint. Only 0 and 1 pass; 2 gives TQM_E_ARGUMENT and leaves the
  // coordinate system as it was.
  if (type != 0 && type != 1) return tqm::Fail(TQM_E_ARGUMENT, "unknown aspect type");
  return tqm::Call<CTqCoordinateSystem>(h, [&](CTqCoordinateSystem& o) {
    o.SetAspectRatio(static_cast<CTqCoordinateSystem::EAspectType>(type), ratio);
  });
}
TQM_GET(tqmCoordinateSystemGetAspectType, CTqCoordinateSystem, int, static_cast<int>(o.GetAspectType()))
TQM_GET(tqmCoordinateSystemGetAspectRatio, CTqCoordinateSystem, double, o.GetAspectRatio())
TQM_SET(tqmCoordinateSystemLockAspectRatio, CTqCoordinateSystem, int, o.LockAspectRatio(v))

// ---- CTqPalette ----
TQM_NEW(tqmPaletteNew, CTqPalette)
TQM_DELETE(tqmPaletteDelete, CTqPalette)
TQM_API int tqmPaletteClone(void* h, void** out) {
  // Must come first, because the next statement already writes through out.
  if (!out) return tqm::Fail(TQM_E_NULL, "null output");
  *out = nullptr;
  // The copy is made with CTqPalette's copy constructor and belongs to the caller, to be released
  // with tqmPaletteDelete. As *out was set to null beforehand, a call that fails before this
  // assignment leaves null there, not an old handle.
  return tqm::Call<CTqPalette>(h, [&](CTqPalette& o) { *out = new CTqPalette(o); });
}
TQM_TEXT_GET(tqmPaletteGetTitle, CTqPalette, o.GetTitle())
TQM_SET(tqmPaletteSetTitle, CTqPalette, const WCHAR*, o.SetTitle(tqm::Text(v)))
TQM_GET(tqmPaletteGetColorCount, CTqPalette, int, o.GetColorCount())
TQM_API int tqmPaletteSetColorCount(void* h, int count) {
  // Zero is let through to the palette; only negative counts stop here.
  if (count < 0) return tqm::Fail(TQM_E_RANGE, "negative colour count");
  return tqm::Call<CTqPalette>(h, [&](CTqPalette& o) { o.SetColorCount(count); });
}

namespace {
// Runs f on entry index of the palette, or reports the index as out of range.
template <class F>
int AtIndex(void* h, int index, F&& f) {
  // Two results are kept apart: rc tells whether tqm::Call could do its work on the handle, status
  // whether the index fitted. The lambda returns nothing, so a range failure has to leave it
  // through this captured variable.
  int status = TQM_OK;
  const int rc = tqm::Call<CTqPalette>(h, [&](CTqPalette& o) {
    // The limit is the palette's count at the moment of the call, so an index that was good before
    // tqmPaletteSetColorCount may be refused after it. With 5 colours, 0 to 4 reach f, while -1
    // and 5 do not.
    if (index < 0 || index >= o.GetColorCount())
      status = tqm::Fail(TQM_E_RANGE, "palette index out of range");
    else
      f(o);
  });
  // A failure of the call itself comes first; status counts only when the call went through.
  return rc != TQM_OK ? rc : status;
}
}  // namespace

TQM_API int tqmPaletteGetColor(void* h, int index, uint32_t* color) {
  if (!color) return tqm::Fail(TQM_E_NULL, "null output");
  // On a refused index this lambda isn't run, so *color keeps what the caller had in it.
  return AtIndex(h, index, [&](CTqPalette& o) { *color = o.GetRgbData()[index]; });
}
TQM_API int tqmPaletteSetColor(void* h, int index, uint32_t color) {
  // The mask keeps the low 24 bits and drops the top byte: 0xFF112233 is stored as 0x112233, and
  // tqmPaletteGetColor then returns that, not the number passed in.
  return AtIndex(h, index, [&](CTqPalette& o) { o.GetRgbData()[index] = color & 0xFFFFFFu; });
}
TQM_API int tqmPaletteGetValue(void* h, int index, float* value) {
  if (!value) return tqm::Fail(TQM_E_NULL, "null output");
  return AtIndex(h, index, [&](CTqPalette& o) { *value = o.GetValues()[index]; });
}
TQM_API int tqmPaletteSetValue(void* h, int index, float value) {
  // The value is written straight into the palette's array. Nothing here compares it with the
  // neighbouring entries or sorts them, so keeping the values in order is up to the caller.
  return AtIndex(h, index, [&](CTqPalette& o) { o.GetValues()[index] = value; });
}
TQM_GET(tqmPaletteGetPaletteType, CTqPalette, int, static_cast<int>(o.GetPaletteType()))
TQM_API int tqmPaletteSetPaletteType(void* h, int type) {
  // The valid numbers run from 0 to 4. The test stands before the cast because the cast would
  // accept other numbers as well.
  if (type < 0 || type > 4) return tqm::Fail(TQM_E_ARGUMENT, "unknown palette type");
  return tqm::Call<CTqPalette>(
      h, [&](CTqPalette& o) { o.SetPaletteType(static_cast<CTqPalette::EPaletteType>(type)); });
}
TQM_GET(tqmPaletteIsNiceAutoScaleValues, CTqPalette, int, o.IsNiceAutoScaleValues())
TQM_SET(tqmPaletteEnableNiceAutoScaleValues, CTqPalette, int, o.EnableNiceAutoScaleValues(v))
TQM_GET(tqmPaletteGetLandColor, CTqPalette, uint32_t, o.GetLandColor())
TQM_SET(tqmPaletteSetLandColor, CTqPalette, uint32_t, o.SetLandColor(v))
TQM_GET(tqmPaletteGetLandValue, CTqPalette, float, o.GetLandValue())
TQM_SET(tqmPaletteSetLandValue, CTqPalette, float, o.SetLandValue(v))
TQM_GET(tqmPaletteGetLandAbove, CTqPalette, int, o.GetLandAbove())
TQM_SET(tqmPaletteSetLandAbove, CTqPalette, int, o.SetLandAbove(v))
TQM_GET(tqmPaletteGetDeleteColor, CTqPalette, uint32_t, o.GetDeleteColor())
TQM_SET(tqmPaletteSetDeleteColor, CTqPalette, uint32_t, o.SetDeleteColor(v))
TQM_GET(tqmPaletteIsLocked, CTqPalette, int, o.IsLocked())
TQM_SET(tqmPaletteLockPalette, CTqPalette, int, o.LockPalette(v))
TQM_GET(tqmPaletteIsTopmostValueShown, CTqPalette, int, o.IsTopmostValueShown())
TQM_SET(tqmPaletteShowTopmostValue, CTqPalette, int, o.ShowTopmostValue(v))
TQM_GET(tqmPaletteIsAutoScaled, CTqPalette, int, o.IsAutoScaled())
TQM_GET(tqmPaletteIsLandIncluded, CTqPalette, int, o.IsLandIncluded())
TQM_API int tqmPaletteIsLandValue(void* h, float value, int* out) {
  if (!out) return tqm::Fail(TQM_E_NULL, "null output");
  // The answer goes to *out, while the return value only tells whether the question could be
  // asked.
  return tqm::Call<CTqPalette>(h, [&](CTqPalette& o) { *out = o.IsLandValue(value); });
}
TQM_API int tqmPaletteGenerateValuesIfAutoScaled(void* h, double max, double min) {
  // The order is max, then min. Both are doubles, so the compiler won't notice if a caller swaps
  // them.
  return tqm::Call<CTqPalette>(h, [&](CTqPalette& o) { o.GenerateValuesIfAutoScaled(max, min); });
}
TQM_API int tqmPaletteDeleteContents(void* h) {
  return tqm::Call<CTqPalette>(h, [&](CTqPalette& o) { o.DeleteContents(); });
}
// node: a parameter-file section handle; *read receives whether a palette was read.
TQM_API int tqmPaletteReadFromPset(void* h, void* node, int* read) {
  if (!read) return tqm::Fail(TQM_E_NULL, "null output");
  // A section without a palette isn't an error of the call: the function can return TQM_OK with
  // *read at 0, so the caller must look at both.
  return tqm::Call<CTqPalette>(h, [&](CTqPalette& o) { *read = o.ReadPaletteFromPset(node); });
}
TQM_API int tqmPaletteWriteToPset(void* h, void* builder) {
  return tqm::Call<CTqPalette>(h, [&](CTqPalette& o) { o.WritePaletteToPset(builder); });
}
