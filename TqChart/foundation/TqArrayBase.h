// The array templates' common part: CTqArrayBase<T> and CTqArrayType.
//
// Bulk storage for grid values, geometry, mesh nodes and search grids: one
// contiguous block per array, the first index running fastest. The table of
// virtual operations begins with Free (there is no virtual destructor), so a
// holder can free, reallocate or swap storage without knowing the dimension
// count; holders delete arrays through their exact type.
//
// Elements of class type are default-constructed and destroyed with the
// storage; numbers, booleans and pointers are left uninitialised. Storage that
// belongs to someone else (`external`) is never released by the array.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

template <class T>
class CTqArrayBase {
 public:
  // Releases the storage unless external; data null and count 0 either way.
  virtual void Free() { _release(); }
  // Room for n elements. The current count keeps storage and contents; any
  // other count discards them. Fails on external storage or when storage is not
  // obtained, leaving the array empty.
  virtual bool Alloc(int n) {
    if (external) {
      data = nullptr;
      count = 0;
      return false;
    }
    if (n == count) return true;
    return _alloc(n);
  }
  virtual int GetDimensionCount() = 0;
  // Exchanges only the data pointers of two arrays of equal count.
  virtual bool SwapData(CTqArrayBase<T>* other) {
    if (!other || other->count != count) return false;
    std::swap(data, other->data);
    return true;
  }

  // Lets the array view storage that belongs to the caller: its own storage is
  // released first, and the attached block is never released by the array.
  void AttachExternal(T* block, int n) {
    _release();
    data = block;
    count = block ? n : 0;
    external = true;
  }

  T* data = nullptr;
  int count = 0;  // at most 2^31 - 1 elements
  bool external = false;

 protected:
  CTqArrayBase() = default;
  CTqArrayBase(const CTqArrayBase&) = delete;
  CTqArrayBase& operator=(const CTqArrayBase&) = delete;
  ~CTqArrayBase() {
    if (!external) delete[] data;
  }

  // Like Alloc without its keep-the-count shortcut; external storage is left unchanged.
  bool _alloc(int n) {
    if (external) return false;
    _release();
    if (n < 0) return false;
    if (n == 0) return true;
    if (static_cast<size_t>(n) > static_cast<size_t>(-1) / sizeof(T)) return false;
    data = new (std::nothrow) T[static_cast<size_t>(n)];
    if (!data) return false;
    count = n;
    return true;
  }

  void _release() {
    if (!external) delete[] data;
    data = nullptr;
    count = 0;
  }
};

// The index bounds of one dimension.
class CTqArrayType {
 public:
  int lowerBound = 0;  // the first index
  int upperBound = 0;  // one past the last index
  int size = 0;

 protected:
  void _setBounds(int lower, int n) {
    lowerBound = lower;
    upperBound = lower + n;
    size = n;
  }
};
