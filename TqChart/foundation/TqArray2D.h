// CTqArray2D<T>: a two-dimensional array with free lower bounds.
//
// Element (i, j), i in the first dimension and j in the second, is
// data[(j - lowerBound2) * size + (i - lowerBound)]: the first index runs
// fastest, so a grid created with size1 = nx and size2 = ny stores each row
// of constant j contiguously. No bounds checks.
#pragma once

#include <climits>

#include "TqChart/foundation/TqArrayBase.h"

template <class T>
class CTqArray2D final : public CTqArrayBase<T>, public CTqArrayType {
 public:
  CTqArray2D() = default;
  CTqArray2D(const CTqArray2D& source) : CTqArrayBase<T>() { Copy(source); }
  CTqArray2D& operator=(const CTqArray2D& source) {
    if (this != &source) Copy(source);
    return *this;
  }

  void Free() override {
    CTqArrayBase<T>::Free();
    _setBounds(0, 0);
    _setBounds2(0, 0);
  }
  int GetDimensionCount() override { return 2; }
  // Fresh storage for size1 * size2 elements; a product of 0 succeeds without
  // storage. On failure (external, negative size, a product beyond the int
  // range, no storage) the array is empty with zero bounds.
  virtual bool Create(int size1, int size2, int lower1, int lower2) {
    if (this->data) Free();
    const long long n = static_cast<long long>(size1) * size2;
    if (this->external || size1 < 0 || size2 < 0 || n > INT_MAX || !this->_alloc(static_cast<int>(n))) {
      Free();
      return false;
    }
    _setBounds(lower1, size1);
    _setBounds2(lower2, size2);
    return true;
  }

  // Copies elements and bounds. An external array shares the source's storage
  // instead of copying it.
  bool Copy(const CTqArray2D<T>& source) {
    if (&source == this) return true;
    if (this->external) {
      this->data = source.data;
      this->count = source.count;
    } else if (source.data) {
      if (!this->_alloc(source.count)) {
        Free();
        return false;
      }
      std::copy_n(source.data, source.count, this->data);
    } else {
      this->_release();
    }
    lowerBound = source.lowerBound;
    upperBound = source.upperBound;
    size = source.size;
    lowerBound2 = source.lowerBound2;
    upperBound2 = source.upperBound2;
    size2 = source.size2;
    return true;
  }

  T& operator()(int i, int j) { return this->data[(j - lowerBound2) * size + (i - lowerBound)]; }
  const T& operator()(int i, int j) const { return this->data[(j - lowerBound2) * size + (i - lowerBound)]; }

  int lowerBound2 = 0;
  int upperBound2 = 0;
  int size2 = 0;

 private:
  void _setBounds2(int lower, int n) {
    lowerBound2 = lower;
    upperBound2 = lower + n;
    size2 = n;
  }
};
