// The C layer that the managed wrapper calls: one exported function per
// operation, named tqm<Class><Operation>. Objects are made and freed here
// (tqm<Class>New / tqm<Class>Delete), so both sides never share a heap or a
// class layout; the managed side only holds the pointers as opaque handles.
//
// Every function returns a status code (TQM_OK or one of the errors below)
// and passes results through out arguments; nothing throws across the
// boundary. tqmLastError gives the text of the last failure of the calling
// thread.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "platform/core/AfxString.h"

#define TQM_API extern "C" __attribute__((visibility("default")))

// Status codes (ints, so that a lambda may return a code or a call's result).
constexpr int TQM_OK = 0;
constexpr int TQM_E_NULL = 1;      // a handle or output pointer was null (a disposed or never made object)
constexpr int TQM_E_RANGE = 2;     // an index outside the object's table
constexpr int TQM_E_NOMEM = 3;     // the native side ran out of memory
constexpr int TQM_E_FAILED = 4;    // the chart library threw; tqmLastError holds its message
constexpr int TQM_E_ARGUMENT = 5;  // an argument the operation cannot take (tqmLastError says which)

namespace tqm {

// Records the failure text of this thread and returns code.
int Fail(int code, const std::string& message);

// Runs f, turning exceptions into status codes.
template <class F>
int Guard(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return Fail(TQM_E_NOMEM, "out of memory");
  } catch (const std::exception& e) {
    return Fail(TQM_E_FAILED, e.what());
  } catch (...) {
    return Fail(TQM_E_FAILED, "unknown failure in the chart library");
  }
}

// Runs f on the object behind handle h, seen as a T. Handles of derived
// objects are passed for their bases: every class wrapped here derives from
// its wrapped bases by single, primary inheritance, so the object and each of
// those bases start at the same address.
template <class T, class F>
int Call(void* h, F&& f) {
  if (!h) return Fail(TQM_E_NULL, "null handle");
  return Guard([&]() -> int {
    f(*static_cast<T*>(h));
    return TQM_OK;
  });
}

// Makes a T with args and hands it out through out.
template <class T, class... A>
int Make(void** out, A&&... args) {
  if (!out) return Fail(TQM_E_NULL, "null output");
  *out = nullptr;
  return Guard([&]() -> int {
    *out = new T(std::forward<A>(args)...);
    return TQM_OK;
  });
}

template <class T>
int Delete(void* h) {
  return Guard([&]() -> int {
    delete static_cast<T*>(h);
    return TQM_OK;
  });
}

// Text passed back to the managed side: copied into the caller's buffer of
// size bytes (always terminated); *needed receives the full length + 1 so the
// caller can ask again with a larger buffer.
int CopyText(const CString& text, char* buffer, int size, int* needed);

}  // namespace tqm

// Getter and setter forms shared by most operations.
#define TQM_GET(fn, T, R, expr)                                                                        \
  TQM_API int fn(void* h, R* out) {                                                                    \
    return out ? tqm::Call<T>(h, [&](T& o) { *out = (expr); }) : tqm::Fail(TQM_E_NULL, "null output"); \
  }
#define TQM_SET(fn, T, A, stmt)                  \
  TQM_API int fn(void* h, A v) {                 \
    return tqm::Call<T>(h, [&](T& o) { stmt; }); \
  }
#define TQM_TEXT_GET(fn, T, expr)                                                       \
  TQM_API int fn(void* h, char* buffer, int size, int* needed) {                        \
    return tqm::Call<T>(h, [&](T& o) { tqm::CopyText((expr), buffer, size, needed); }); \
  }
#define TQM_NEW(fn, T) \
  TQM_API int fn(void** out) { return tqm::Make<T>(out); }
#define TQM_DELETE(fn, T) \
  TQM_API int fn(void* h) { return tqm::Delete<T>(h); }

#include "platform/ole/OleAuto.h"

namespace tqm {
// A managed string (UTF-16, null for none) as the chart library's text:
// characters outside Windows-1252 become its replacement character.
inline CString Text(const WCHAR* text) { return TqAnsiFromWide(text); }
}  // namespace tqm

// A setter of an enumeration: values outside lo .. hi are refused before they
// reach the chart library.
#define TQM_SET_ENUM(fn, T, E, lo, hi, stmt)                                                    \
  TQM_API int fn(void* h, int raw) {                                                            \
    if (raw < (lo) || raw > (hi)) return tqm::Fail(TQM_E_ARGUMENT, #fn ": value out of range"); \
    const E v = static_cast<E>(raw);                                                            \
    return tqm::Call<T>(h, [&](T& o) { stmt; });                                                \
  }

namespace tqm {
// Fails unless an array of length entries holds at least needed.
inline int NeedLength(const char* what, long long length, long long needed) {
  if (needed < 0 || length < needed)
    return Fail(TQM_E_ARGUMENT, std::string(what) + ": the array is shorter than the operation reads");
  return TQM_OK;
}
inline int NeedCounts(long long nj, long long nk) {
  if (nj <= 0 || nk <= 0) return Fail(TQM_E_ARGUMENT, "a grid needs at least one cell each way");
  return TQM_OK;
}
}  // namespace tqm

#define TQM_CHECK(expr)            \
  do {                             \
    const int rc_ = (expr);        \
    if (rc_ != TQM_OK) return rc_; \
  } while (0)

// The rotation (radians out, degrees in) and pivot of a turned grid: the
// rotated grid data and the rotated vector data share these members.
#define TQM_ROTATION(prefix, T)                                                   \
  TQM_GET(prefix##GetRotation, T, double, o.GetRotation())                        \
  TQM_API int prefix##SetRotationDegrees(void* h, double degrees) {               \
    int status = TQM_OK;                                                          \
    const int rc = tqm::Call<T>(h, [&](T& o) {                                    \
      if (!o.SetRotation(degrees, true))                                          \
        status = tqm::Fail(TQM_E_ARGUMENT, "the rotation is not a finite angle"); \
    });                                                                           \
    return rc != TQM_OK ? rc : status;                                            \
  }                                                                               \
  TQM_API int prefix##SetPivotPoint(void* h, double x, double y) {                \
    return tqm::Call<T>(h, [&](T& o) { o.SetPivotPoint(x, y); });                 \
  }                                                                               \
  TQM_API int prefix##GetPivotPoint(void* h, double* x, double* y) {              \
    if (!x || !y) return tqm::Fail(TQM_E_NULL, "null output");                    \
    return tqm::Call<T>(h, [&](T& o) { o.GetPivotPoint(*x, *y); });               \
  }
