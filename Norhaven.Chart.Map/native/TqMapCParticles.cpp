// Particle data, their parts, the progress socket, the particle overlays and
// the point and line presentations they hand out.
#include <cstdint>

#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/foundation/TqXMLNode.h"
#include "TqChart/frame/TqProgressSocket.h"
#include "TqChart/particles/TqParticleData.h"
#include "TqChart/particles/TqParticleOverlay.h"
#include "TqMapC.h"

// ---- CTqParticleData ----
using PD = CTqParticleData;
// Particle data are made and deleted by the caller through this pair. The classes reached through
// the data are parts of them and have no delete entry.
TQM_NEW(tqmParticleDataNew, PD)
TQM_DELETE(tqmParticleDataDelete, PD)
TQM_API int tqmParticleDataReadData(void* h, const WCHAR* file, void* socket, int* ok) {
  // As elsewhere in this file, *ok is the library's answer and the return value is the status of
  // the call. On a failed status *ok may not have been written.
  if (!ok) return tqm::Fail(TQM_E_NULL, "null output");
  // The socket must be a CTqProgressSocket, as made by tqmProgressSocketNew, because the cast from
  // void* checks nothing. A null socket is handed to the library as null.
  return tqm::Call<PD>(
      h, [&](PD& o) { *ok = o.ReadData(tqm::Text(file), static_cast<CTqProgressSocket*>(socket)); });
}
// The projection change is a TQM_SET row because it takes one value, but it acts on the data and
// does not just store a setting.
TQM_TEXT_GET(tqmParticleDataGetFileName, PD, o.GetFileName())
TQM_TEXT_GET(tqmParticleDataGetMapProjection, PD, o.GetMapProjection())
TQM_GET(tqmParticleDataIsEmpty, PD, int, o.IsEmpty())
TQM_SET(tqmParticleDataTransformToReferenceMapProjection, PD, const WCHAR*,
        o.TransformToReferenceMapProjection(tqm::Text(v)))
TQM_API int tqmParticleDataTransformToLocalCoordinates(void* h, const WCHAR* projection, double longitude,
                                                       double latitude, double orientation, double dx,
                                                       double dy) {
  // Written out because the library needs all six values in one call. Longitude comes before
  // latitude, and the five doubles are passed on without a test.
  return tqm::Call<PD>(h, [&](PD& o) {
    o.TransformToLocalCoordinates(tqm::Text(projection), longitude, latitude, orientation, dx, dy);
  });
}
TQM_SET(tqmParticleDataSetUBGConversion, PD, int, o.SetUBGConversion(v))
TQM_GET(tqmParticleDataGetParticleClassCount, PD, int, o.GetParticleClassCount())
// The class of number n (1 ..); null when the data have no such class.
TQM_API int tqmParticleDataGetParticleClass(void* h, int n, void** out) {
  // Numbers start at 1 here, unlike the zero-based variable and particle indexes further down.
  // With three classes, 1 to 3 give a class, while 0 and 4 give null and are not reported as an
  // error, so callers must test *out as well as the status.
  if (!out) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<PD>(
      h, [&](PD& o) { *out = n >= 1 && n <= o.GetParticleClassCount() ? o.GetParticleClass(n) : nullptr; });
}
// The particle count is carried as 64 bits, the same width that tqmParticleClassGetParticleAt
// takes for its index.
TQM_GET(tqmParticleDataGetParticleCount, PD, uint64_t, o.GetParticleCount())
TQM_GET(tqmParticleDataGetTimeStepCount, PD, int, o.GetTimeStepCount())
TQM_GET(tqmParticleDataGetTimeStepSize, PD, double, o.GetTimeStepSize())

// ---- CTqParticleClass (parts of the data, never deleted here) ----
using PC = CTqParticleClass;
// These rows work on a class handed out by tqmParticleDataGetParticleClass, so the handle is
// useful only as long as the data that own it.
TQM_GET(tqmParticleClassGetId, PC, int, o.GetClassID())
TQM_SET(tqmParticleClassSetId, PC, int, o.SetClassID(v))
TQM_TEXT_GET(tqmParticleClassGetName, PC, o.GetName())
TQM_SET(tqmParticleClassSetName, PC, const WCHAR*, o.SetName(tqm::Text(v)))
TQM_GET(tqmParticleClassGetVariableCount, PC, int, o.GetVariableCount())
TQM_API int tqmParticleClassSetVariableCount(void* h, int n) {
  // Zero is allowed; only a negative count is refused, before the object is touched.
  if (n < 0) return tqm::Fail(TQM_E_RANGE, "negative variable count");
  return tqm::Call<PC>(h, [&](PC& o) { o.SetVariableCount(n); });
}
TQM_API int tqmParticleClassGetVariable(void* h, int index, void** out) {
  if (!out) return tqm::Fail(TQM_E_NULL, "null output");
  // The lambda returns nothing, so a range failure found inside it is carried out in this
  // variable.
  int status = TQM_OK;
  const int rc = tqm::Call<PC>(h, [&](PC& o) {
    // The test has to sit inside the call because the limit is known only from the object. With
    // three variables, 0 to 2 pass; index 3 sets status and leaves *out as it was.
    if (index < 0 || index >= o.GetVariableCount())
      status = tqm::Fail(TQM_E_RANGE, "variable index out of range");
    else
      *out = o.GetVariable(index);
  });
  // A failure of the call itself goes first, since status then says nothing about the index. If
  // the call went well, status decides: TQM_OK, or TQM_E_RANGE for a bad index.
  return rc != TQM_OK ? rc : status;
}
TQM_API int tqmParticleClassVariableNameToIndex(void* h, const WCHAR* name, int* index) {
  if (!index) return tqm::Fail(TQM_E_NULL, "null output");
  // The library's answer is passed on untested. Callers should check it before use;
  // tqmParticleClassGetVariable accepts only 0 up to the variable count less one.
  return tqm::Call<PC>(h, [&](PC& o) { *index = o.VariableNameToIndex(tqm::Text(name)); });
}
TQM_GET(tqmParticleClassGetParticleCount, PC, uint64_t, o.GetParticleCount())
// The particle at position index of the class's vector.
TQM_API int tqmParticleClassGetParticleAt(void* h, uint64_t index, void** out) {
  // The position is not the particle's id; to look one up by id, use tqmParticleClassFindParticle.
  if (!out) return tqm::Fail(TQM_E_NULL, "null output");
  int status = TQM_OK;
  const int rc = tqm::Call<PC>(h, [&](PC& o) {
    // The index is unsigned, so one comparison is enough, and in an empty class even index 0 is
    // refused. The comparison is made before the index is used on the vector, so a value too large
    // for it is never narrowed.
    if (index >= o.GetParticleVector().size())
      status = tqm::Fail(TQM_E_RANGE, "particle index out of range");
    else
      *out = o.GetParticleVector()[index];
  });
  return rc != TQM_OK ? rc : status;
}
TQM_API int tqmParticleClassFindParticle(void* h, int id, void** out) {
  if (!out) return tqm::Fail(TQM_E_NULL, "null output");
  // Whatever the library finds for this id is handed out as it is, with no range test, because ids
  // need not match positions.
  return tqm::Call<PC>(h, [&](PC& o) { *out = o.FindParticle(id); });
}
// The time step count of the class matters beyond these rows: tqmParticleGetValue takes its upper
// limit for timeStep from the class.
TQM_SET(tqmParticleClassSetTimeStepCount, PC, int, o.SetTimeStepCount(v))
TQM_GET(tqmParticleClassGetCurrentTimeStep, PC, int, o.GetCurrentTimeStep())
TQM_SET(tqmParticleClassSetCurrentTimeStep, PC, int, o.SetCurrentTimeStep(v))

// ---- CTqParticle ----
using PP = CTqParticle;
TQM_GET(tqmParticleGetId, PP, int, o.GetParticleID())
TQM_API int tqmParticleAllocateData(void* h, int timeSteps, int variables) {
  // Zero passes for either size. The sizes should agree with the counts of the particle's class,
  // because tqmParticleGetValue measures its arguments against those counts.
  if (timeSteps < 0 || variables < 0) return tqm::Fail(TQM_E_RANGE, "negative size");
  return tqm::Call<PP>(h, [&](PP& o) { o.AllocateData(timeSteps, variables); });
}
TQM_API int tqmParticleGetValue(void* h, int timeStep, int variable, double* value) {
  if (!value) return tqm::Fail(TQM_E_NULL, "null output");
  // Same pattern as in tqmParticleClassGetVariable: the range verdict leaves the lambda through
  // status and is used only when the call itself succeeded.
  int status = TQM_OK;
  const int rc = tqm::Call<PP>(h, [&](PP& o) {
    // A particle does not bring its own limits here; they are asked of the class it belongs to.
    const CTqParticleClass* owner = o.GetClass();
    // The null test must stay first, since the later parts call through owner; a particle without
    // a class is refused as out of range. With 10 time steps and 2 variables, (9, 1) is read and
    // (10, 0) is refused. The cast to const below picks the reading form of the operator.
    if (!owner || timeStep < 0 || timeStep >= owner->GetTimeStepCount() || variable < 0 ||
        variable >= owner->GetVariableCount())
      status = tqm::Fail(TQM_E_RANGE, "time step or variable out of range");
    else
      *value = static_cast<const PP&>(o)(timeStep, variable);
  });
  return rc != TQM_OK ? rc : status;
}
// Works on a static member of CTqParticle, so it takes no handle and makes no tqm::Call.
TQM_API int tqmParticleGetDeleteValue(double* value) {
  if (!value) return tqm::Fail(TQM_E_NULL, "null output");
  *value = CTqParticle::GetDeleteValue();
  return TQM_OK;
}
TQM_API int tqmParticleSetDeleteValue(double value) {
  // Also static: the new value is not tied to one particle, so a change made for one set of data
  // is seen wherever the class's delete value is read.
  CTqParticle::SetDeleteValue(value);
  return TQM_OK;
}

// ---- CTqParticleVariable ----
using PV = CTqParticleVariable;
// A variable made here is deleted by its maker through the entry below. Those got from
// tqmParticleClassGetVariable belong to a class and should not be passed to it.
TQM_NEW(tqmParticleVariableNew, PV)
TQM_DELETE(tqmParticleVariableDelete, PV)
TQM_API int tqmParticleVariableSetText(void* h, int type, const WCHAR* text) {
  // The limits 0 to 2 are those of PV::ETextType and are repeated in the getter below; both have
  // to change together.
  if (type < 0 || type > 2) return tqm::Fail(TQM_E_ARGUMENT, "unknown text type");
  return tqm::Call<PV>(h, [&](PV& o) { o.SetText(static_cast<PV::ETextType>(type), tqm::Text(text)); });
}
TQM_API int tqmParticleVariableGetText(void* h, int type, char* buffer, int size, int* needed) {
  // Only the type is tested here. The buffer, its size and needed go unchanged to tqm::CopyText,
  // which handles all three.
  if (type < 0 || type > 2) return tqm::Fail(TQM_E_ARGUMENT, "unknown text type");
  return tqm::Call<PV>(
      h, [&](PV& o) { tqm::CopyText(o.GetText(static_cast<PV::ETextType>(type)), buffer, size, needed); });
}
// Item and unit leave as int and enter as int, so the getters cast and the setters do not. The
// user unit can only be read through these rows.
TQM_GET(tqmParticleVariableGetQtyItem, PV, int, static_cast<int>(o.GetQtyItem()))
TQM_SET(tqmParticleVariableSetQtyItem, PV, int, o.SetQtyItem(v))
TQM_GET(tqmParticleVariableGetQtyUnit, PV, int, static_cast<int>(o.GetQtyUnit()))
TQM_SET(tqmParticleVariableSetQtyUnit, PV, int, o.SetQtyUnit(v))
TQM_GET(tqmParticleVariableGetQtyUserUnit, PV, int, static_cast<int>(o.GetQtyUserUnit()))
TQM_GET(tqmParticleVariableGetMin, PV, double, o.GetMin())
TQM_GET(tqmParticleVariableGetMax, PV, double, o.GetMax())
TQM_SET(tqmParticleVariableScanMinMax, PV, double, o.ScanMinMax(v))
TQM_API int tqmParticleVariableCreateUnitConverter(void* h) {
  // Takes nothing and reports nothing but the status of the call.
  return tqm::Call<PV>(h, [&](PV& o) { o.CreateUnitConverter(); });
}
TQM_API int tqmParticleVariableConvert(void* h, double* value) {
  // The pointer is input and output in one: the value is read from it and the converted one is
  // left in its place. A caller who still needs the original must keep a copy.
  if (!value) return tqm::Fail(TQM_E_NULL, "null argument");
  return tqm::Call<PV>(h, [&](PV& o) { o.Convert(*value); });
}

// ---- progress socket ----
namespace {
// What the managed socket receives: one callback per operation, each with the
// managed side's cookie. Iterate's callback answers as CTqProgressSocket's does.
struct SProgressCallbacks {
  // The caller fills this structure across the interface, so the order and signatures of the
  // members are a fixed contract. Moving or inserting one would make the library's reports arrive
  // at the wrong callback.
  void (*notifyStart)(void* cookie);
  void (*notifyStop)(void* cookie);
  void (*notifyNumberOfIterations)(void* cookie, int iterations);
  int (*iterate)(void* cookie, int iteration);
  // The text is lent for the length of the callback only; the receiver must copy it to keep it.
  void (*modifyText)(void* cookie, const char* utf8);
};

// A socket that passes every report of the chart library on to its managed owner.
class CManagedProgressSocket : public CTqProgressSocket {
 public:
  // The structure is copied, so the caller may drop its own after construction. The functions it
  // points to and the cookie must stay valid for as long as the socket is used.
  CManagedProgressSocket(const SProgressCallbacks& callbacks, void* cookie)
      : m_callbacks(callbacks), m_cookie(cookie) {}
  void NotifyStart() override {
    // Any callback may be null, and the report is then dropped; the library's own NotifyStart is
    // not called in its place.
    if (m_callbacks.notifyStart) m_callbacks.notifyStart(m_cookie);
  }
  void NotifyStop() override {
    if (m_callbacks.notifyStop) m_callbacks.notifyStop(m_cookie);
  }
  void NotifyNumberOfIterations(int n) override {
    if (m_callbacks.notifyNumberOfIterations) m_callbacks.notifyNumberOfIterations(m_cookie, n);
  }
  // Unlike the other reports this one has an answer, so a missing callback needs a default: 1 is
  // returned. With a callback, its answer reaches the library unchanged.
  int Iterate(int n) override { return m_callbacks.iterate ? m_callbacks.iterate(m_cookie, n) : 1; }
  void ModifyText(const CString& text) override {
    // ToUtf8 yields a temporary that lives until the end of this statement. That covers the
    // callback, but the pointer is dead as soon as it returns.
    if (m_callbacks.modifyText) m_callbacks.modifyText(m_cookie, text.ToUtf8().c_str());
  }

 private:
  SProgressCallbacks m_callbacks;
  // Never read or freed here, only handed back as the first argument of each callback, so its
  // lifetime is the managed side's business.
  void* m_cookie;
};
}  // namespace

TQM_API int tqmProgressSocketNew(const SProgressCallbacks* callbacks, void* cookie, void** out) {
  // Without callbacks the caller gets the library's plain socket, whose answers are its own and
  // not those of CManagedProgressSocket. The cookie is then unused.
  if (!callbacks) return tqm::Make<CTqProgressSocket>(out);
  return tqm::Make<CManagedProgressSocket>(out, *callbacks, cookie);
}
// Both kinds of socket are deleted through their common base class, so the caller need not
// remember which one it was given.
TQM_DELETE(tqmProgressSocketDelete, CTqProgressSocket)
// The chart library's own answers, for managed sockets that keep them.
using PS = CTqProgressSocket;
TQM_API int tqmProgressSocketBaseNotifyStart(void* h) {
  // The qualified name PS:: switches off virtual dispatch. A plain o.NotifyStart() would land in
  // the override of CManagedProgressSocket and call the managed side, which may be the very caller
  // of this entry, and the two would call each other without end.
  return tqm::Call<PS>(h, [&](PS& o) { o.PS::NotifyStart(); });
}
TQM_API int tqmProgressSocketBaseNotifyStop(void* h) {
  return tqm::Call<PS>(h, [&](PS& o) { o.PS::NotifyStop(); });
}
// The qualified call is needed here for the same reason as in the two functions above.
TQM_SET(tqmProgressSocketBaseNotifyNumberOfIterations, PS, int, o.PS::NotifyNumberOfIterations(v))
TQM_API int tqmProgressSocketBaseIterate(void* h, int iteration, int* answer) {
  if (!answer) return tqm::Fail(TQM_E_NULL, "null output");
  // Gives the library's own answer for this iteration, which a managed socket can return from its
  // iterate callback.
  return tqm::Call<PS>(h, [&](PS& o) { *answer = o.PS::Iterate(iteration); });
}
TQM_SET(tqmProgressSocketBaseModifyText, PS, const WCHAR*, o.PS::ModifyText(tqm::Text(v)))

// ---- CTqXMLNode ----
TQM_NEW(tqmXmlNodeNew, CTqXMLNode)
TQM_DELETE(tqmXmlNodeDelete, CTqXMLNode)

// ---- particle overlays ----
using PO = CTqParticleOverlay;
// Both overlays are made here but deleted through tqmOverlayDelete. The functions on PO that
// follow accept either kind.
TQM_NEW(tqmParticleInstantaneousOverlayNew, CTqParticleInstantaneousOverlay)
TQM_NEW(tqmParticleTrackOverlayNew, CTqParticleTrackOverlay)
TQM_API int tqmParticleOverlaySetData(void* h, void* data, void** previous) {
  // Here previous is required, unlike in tqmZOverlaySwapCurrentPalette: the data held before are
  // not deleted in this function, so without an output their pointer would be lost.
  if (!previous) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<PO>(h, [&](PO& o) { *previous = o.SetData(static_cast<CTqParticleData*>(data)); });
}
TQM_API int tqmParticleOverlaySelectClassByNum(void* h, int n, int* ok) {
  if (!ok) return tqm::Fail(TQM_E_NULL, "null output");
  // The class is chosen by number and the number is not tested here; *ok carries the library's
  // verdict.
  return tqm::Call<PO>(h, [&](PO& o) { *ok = o.SelectClassByNum(n); });
}
TQM_API int tqmParticleOverlayCreateAutoScaledRainbowPalette(void* h) {
  // The call reports no answer of its own, so only the status comes back, whereas the entry of the
  // same kind for CTqZOverlay also returns an int.
  return tqm::Call<PO>(h, [&](PO& o) { o.CreateAutoScaledRainbowPalette(); });
}

using PI = CTqParticleInstantaneousOverlay;
TQM_API int tqmParticleInstantaneousOverlaySetCurrentTimeStep(void* h, int step, int* ok) {
  if (!ok) return tqm::Fail(TQM_E_NULL, "null output");
  // The step is left to the library to judge, and *ok tells whether it was taken. The handle must
  // be an instantaneous overlay; track overlays have their own entry.
  return tqm::Call<PI>(h, [&](PI& o) { *ok = o.SetCurrentTimeStep(step); });
}
// Colour, size and angle each have their own selected variable, so choosing one leaves the calls
// for the others to be made separately.
TQM_GET(tqmParticleInstantaneousOverlayGetParticleStyle, PI, void*, static_cast<void*>(o.GetParticleStyle()))
TQM_SET_ENUM(tqmParticleInstantaneousOverlaySetSizeType, PI, PI::EParticleSizeType, 0, 2, o.SetSizeType(v))
TQM_GET(tqmParticleInstantaneousOverlayGetScaleFactor, PI, double, o.GetScaleFactor())
TQM_SET(tqmParticleInstantaneousOverlaySetScaleFactor, PI, double, o.SetScaleFactor(v))
TQM_GET(tqmParticleInstantaneousOverlayGetSelectedColorVariable, PI, int, o.GetSelectedColorVariable())
TQM_SET(tqmParticleInstantaneousOverlaySelectColorVariable, PI, int, o.SelectColorVariable(v))
TQM_GET(tqmParticleInstantaneousOverlayGetSelectedSizeVariable, PI, int, o.GetSelectedSizeVariable())
TQM_SET(tqmParticleInstantaneousOverlaySelectSizeVariable, PI, int, o.SelectSizeVariable(v))
TQM_GET(tqmParticleInstantaneousOverlayGetSelectedAngleVariable, PI, int, o.GetSelectedAngleVariable())
TQM_SET(tqmParticleInstantaneousOverlaySelectAngleVariable, PI, int, o.SelectAngleVariable(v))

using PT = CTqParticleTrackOverlay;
TQM_API int tqmParticleTrackOverlaySetCurrentTimeStep(void* h, int step, int* ok) {
  if (!ok) return tqm::Fail(TQM_E_NULL, "null output");
  // The same operation as for the instantaneous overlay, but reached through PT, so the two
  // entries cannot be exchanged.
  return tqm::Call<PT>(h, [&](PT& o) { *ok = o.SetCurrentTimeStep(step); });
}
TQM_GET(tqmParticleTrackOverlayGetTrackStyle, PT, void*, static_cast<void*>(o.GetTrackStyle()))
TQM_API int tqmParticleTrackOverlaySetTrackLength(void* h, int length, int tail) {
  // Only the kind of length is tested, 0 to 2 as in PT::ETrackLength; tail is passed on as given.
  if (length < 0 || length > 2) return tqm::Fail(TQM_E_ARGUMENT, "unknown track length");
  return tqm::Call<PT>(h, [&](PT& o) { o.SetTrackLength(static_cast<PT::ETrackLength>(length), tail); });
}
TQM_API int tqmParticleTrackOverlayGetTrackLength(void* h, int* length, int* tail) {
  if (!length || !tail) return tqm::Fail(TQM_E_NULL, "null output");
  return tqm::Call<PT>(h, [&](PT& o) {
    // GetTrackLength writes an ETrackLength through a reference, which cannot bind to the caller's
    // int, so a local takes it and is cast afterwards. The tail is an int already and is written
    // directly.
    PT::ETrackLength l = PT::E_TOTAL;
    o.GetTrackLength(l, *tail);
    *length = static_cast<int>(l);
  });
}

// ---- presentations ----
using PR = CTqPresentation;
// These rows act on the base class and so serve point and segment presentations alike, including
// their deletion.
TQM_TEXT_GET(tqmPresentationGetTitle, PR, o.GetTitle())
TQM_SET(tqmPresentationSetTitle, PR, const WCHAR*, o.SetTitle(tqm::Text(v)))
TQM_GET(tqmPresentationGetColor, PR, uint32_t, o.GetColor())
TQM_SET(tqmPresentationSetColor, PR, uint32_t, o.SetColor(v))
TQM_GET(tqmPresentationGetDisplayOn, PR, int, o.GetDisplayOn())
TQM_SET(tqmPresentationSetDisplayOn, PR, int, o.SetDisplayOn(v))
TQM_DELETE(tqmPresentationDelete, PR)

using PTP = CTqPointPresentation;
namespace {
// Point types start at 1, so 0 is refused along with 12, while point styles in the next function
// start at 0.
bool IsPointType(int t) { return t >= 1 && t <= 11; }
bool IsPointStyle(int s) { return s >= 0 && s <= 3; }
}  // namespace
TQM_NEW(tqmPointPresentationNew, PTP)
// With inMm the size is sizeMm millimetres, else sizePixels pixels.
TQM_API int tqmPointPresentationNewWith(int type, int inMm, float sizeMm, int sizePixels, int style,
                                        const WCHAR* title, const WCHAR* key, uint32_t color, int displayOn,
                                        void** out) {
  // Both numbers are tested before anything is made, so a refused call creates no object.
  if (!IsPointType(type) || !IsPointStyle(style))
    return tqm::Fail(TQM_E_ARGUMENT, "unknown point type or style");
  const auto t = static_cast<CTqChartDef::EPointType>(type);
  const auto s = static_cast<PTP::EPointStyle>(style);
  // The unit is chosen by the argument's type: a float size means millimetres and an int size
  // means pixels. The two returns must not be folded into inMm ? sizeMm : sizePixels, because that
  // expression is always a float, and a size of 5 pixels would become 5 millimetres.
  if (inMm) return tqm::Make<PTP>(out, t, sizeMm, s, tqm::Text(title), tqm::Text(key), color, displayOn);
  return tqm::Make<PTP>(out, t, sizePixels, s, tqm::Text(title), tqm::Text(key), color, displayOn);
}
TQM_GET(tqmPointPresentationGetPointType, PTP, int, static_cast<int>(o.GetPointType()))
TQM_API int tqmPointPresentationSetPointType(void* h, int type) {
  // Uses the same test as tqmPointPresentationNewWith, so a type that can be given at creation can
  // also be set later.
  if (!IsPointType(type)) return tqm::Fail(TQM_E_ARGUMENT, "unknown point type");
  return tqm::Call<PTP>(h, [&](PTP& o) { o.SetPointType(static_cast<CTqChartDef::EPointType>(type)); });
}
TQM_GET(tqmPointPresentationGetPointStyle, PTP, int, static_cast<int>(o.GetPointStyle()))
TQM_API int tqmPointPresentationSetPointStyle(void* h, int style) {
  if (!IsPointStyle(style)) return tqm::Fail(TQM_E_ARGUMENT, "unknown point style");
  return tqm::Call<PTP>(h, [&](PTP& o) { o.SetPointStyle(static_cast<PTP::EPointStyle>(style)); });
}
// Size and size in millimetres are separate library calls with different value types, int and
// float; take care to read back in the unit that was set.
TQM_GET(tqmPointPresentationGetSize, PTP, int, o.GetSize())
TQM_SET(tqmPointPresentationSetSize, PTP, int, o.SetSize(v))
TQM_GET(tqmPointPresentationGetSizeInMm, PTP, float, o.GetSizeIn_mm())
TQM_SET(tqmPointPresentationSetSizeInMm, PTP, float, o.SetSizeIn_mm(v))

using PSG = CTqSegmentPresentation;
namespace {
// Admits the 15 numbers 0 to 14 and is shared by creation and the setter, which keeps the two in
// step with PSG::ELinePolyStyle.
bool IsLinePolyStyle(int s) { return s >= 0 && s <= 14; }
}  // namespace
TQM_NEW(tqmSegmentPresentationNew, PSG)
TQM_API int tqmSegmentPresentationNewWith(int inMm, float thicknessMm, int thicknessPixels, int style,
                                          const WCHAR* title, const WCHAR* key, uint32_t color, int displayOn,
                                          void** out) {
  if (!IsLinePolyStyle(style)) return tqm::Fail(TQM_E_ARGUMENT, "unknown line style");
  // As for points, float or int thickness selects millimetres or pixels, so the two calls have to
  // stay apart. The style is passed as a plain int here, whereas the setter below casts it to the
  // enum.
  if (inMm)
    return tqm::Make<PSG>(out, thicknessMm, style, tqm::Text(title), tqm::Text(key), color, displayOn);
  return tqm::Make<PSG>(out, thicknessPixels, style, tqm::Text(title), tqm::Text(key), color, displayOn);
}
TQM_GET(tqmSegmentPresentationGetPolygonStyle, PSG, int, static_cast<int>(o.GetPolygonStyle()))
TQM_API int tqmSegmentPresentationSetPolygonStyle(void* h, int style) {
  if (!IsLinePolyStyle(style)) return tqm::Fail(TQM_E_ARGUMENT, "unknown line style");
  // The cast relies on the test above; without it any int could be turned into a style.
  return tqm::Call<PSG>(h, [&](PSG& o) { o.SetPolygonStyle(static_cast<PSG::ELinePolyStyle>(style)); });
}
// The int rows and the float rows in millimetres mirror the two ways of giving a thickness in
// tqmSegmentPresentationNewWith.
TQM_GET(tqmSegmentPresentationGetThickness, PSG, int, o.GetThickness())
TQM_SET(tqmSegmentPresentationSetThickness, PSG, int, o.SetThickness(v))
TQM_GET(tqmSegmentPresentationGetThicknessInMm, PSG, float, o.GetThicknessIn_mm())
TQM_SET(tqmSegmentPresentationSetThicknessInMm, PSG, float, o.SetThicknessIn_mm(v))
TQM_GET(tqmSegmentPresentationIsFilledBelowCurve, PSG, int, o.IsFilledBelowCurve())
