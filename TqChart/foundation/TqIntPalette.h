// CTqIntPalette: a palette for integer-coded data.
//
// Besides the classes it keeps the integer codes they stand for, ascending.
// With fewer classes than codes a class stands for several codes, dealt out
// by position (floating distribution) or by equal integer ranges.
#pragma once

#include "TqChart/foundation/TqPalette.h"

class CTqIntPalette : public CTqPalette {
 public:
  CTqIntPalette();
  CTqIntPalette(const CTqIntPalette& other);
  CTqIntPalette& operator=(const CTqIntPalette& other);
  ~CTqIntPalette() override;

  // Replaces the codes; class values become the midpoints between consecutive codes.
  void SetAssociatedValues(const int* v, int n);
  // Replaces the codes; class values become the midpoints between the classes' code ranges.
  // The third argument has no effect.
  void SetAssociatedValues(const int* v, int n, int extra);
  int* GetAssociatedValues(int& n) {
    n = associatedCount;
    return associatedValues;
  }
  void EnableFloatingDistribution(int enable) { floatingDistribution = enable; }
  int IsFloatingDistribution() const { return floatingDistribution; }
  // 1 when a class stands for several codes.
  int IsClusterType() const { return count < associatedCount ? 1 : 0; }

  // Position of the first and last code of class i in the codes; -1 without classes or codes.
  int GetLowerValueIndex(int i) const;
  int GetUpperValueIndex(int i) const;
  // The first and last code of class i; 0 without classes or codes.
  int GetLowerValue(int i) const;
  int GetUpperValue(int i) const;

  int* associatedValues;  // owned
  int associatedCount;
  int floatingDistribution;

 private:
  void _setCodes(const int* v, int n);
  // The class value of the last class, above the one before it.
  void _setLastValue(double upper);
};
