// CTqArray1D<T>: a one-dimensional array with a free lower bound.
// Element i (lowerBound <= i < upperBound) is data[i - lowerBound]; no bounds checks.
#pragma once

#include "TqChart/foundation/TqArrayBase.h"

template <class T>
class CTqArray1D final : public CTqArrayBase<T>, public CTqArrayType {
 public:
  CTqArray1D() = default;
  // Nothing gives the one-dimensional array a copy; one would release the storage twice.
  CTqArray1D(const CTqArray1D&) = delete;
  CTqArray1D& operator=(const CTqArray1D&) = delete;

  void Free() override {
    CTqArrayBase<T>::Free();
    _setBounds(0, 0);
  }
  int GetDimensionCount() override { return 1; }
  // Fresh storage for n elements indexed from `lower`; n = 0 succeeds without
  // storage. On failure (external, negative n, no storage) the array is empty
  // with zero bounds.
  virtual bool Create(int n, int lower) {
    if (this->data) Free();
    if (this->external || !this->_alloc(n)) {
      Free();
      return false;
    }
    _setBounds(lower, n);
    return true;
  }

  T& operator[](int i) { return this->data[i - lowerBound]; }
  const T& operator[](int i) const { return this->data[i - lowerBound]; }
};
