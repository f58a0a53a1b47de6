/*
 * Ties the classes of a palette to integer codes and derives the class values from them. Setting
 * the codes first replaces the owned array, then fills the inherited values with boundaries
 * between neighbouring classes. The classes must therefore exist before the codes are set, or only
 * the codes are stored. The range queries work from the codes and the class count at the time of
 * the call.
 */
#include "TqChart/foundation/TqIntPalette.h"

#include <algorithm>
#include <cmath>
#include <new>

CTqIntPalette::CTqIntPalette() : associatedValues(nullptr), associatedCount(0), floatingDistribution(0) {}

CTqIntPalette::CTqIntPalette(const CTqIntPalette& other)
    : CTqPalette(other), associatedValues(nullptr), associatedCount(0), floatingDistribution(0) {
  // The pointer must already be null here, because _setCodes deletes the old array before it
  // copies.
  _setCodes(other.associatedValues, other.associatedCount);
  floatingDistribution = other.floatingDistribution;
}

CTqIntPalette& CTqIntPalette::operator=(const CTqIntPalette& other) {
  if (this == &other) return *this;
  _copy(other);
  _setCodes(other.associatedValues, other.associatedCount);
  floatingDistribution = other.floatingDistribution;
  return *this;
}

CTqIntPalette::~CTqIntPalette() { delete[] associatedValues; }

// The old array is freed first, so v must not point into associatedValues. A null v, an n of zero
// or less, or a failed allocation leaves no codes and a count of 0.
void CTqIntPalette::_setCodes(const int* v, int n) {
  delete[] associatedValues;
  associatedValues = nullptr;
  associatedCount = 0;
  if (!v || n <= 0) return;
  associatedValues = new (std::nothrow) int[n];
  if (!associatedValues) return;
  std::copy_n(v, n, associatedValues);
  associatedCount = n;
}

// Mirrors the previous boundary about upper, so the value before it must be set already: 3.5 below
// a last code of 5 gives 6.5.
void CTqIntPalette::_setLastValue(double upper) {
  // One class has no neighbour to mirror: its limit lies half a code above its last code.
  values[count - 1] =
      count >= 2 ? static_cast<float>(2.0 * upper - values[count - 2]) : static_cast<float>(upper + 0.5);
}

// Codes 1, 2, 5 with three classes give the values 1.5, 3.5 and 6.5.
void CTqIntPalette::SetAssociatedValues(const int* v, int n) {
  _setCodes(v, n);
  if (!values || count <= 0 || associatedCount == 0) return;
  const int* codes = associatedValues;
  const int last = associatedCount - 1;
  // Midpoints while both codes exist; classes beyond the codes keep their values.
  for (int i = 0; i + 1 < count && i + 1 <= last; ++i) values[i] = (codes[i] + codes[i + 1]) / 2.0f;
  _setLastValue(codes[last]);
}

// The ranges depend on floatingDistribution, so choose it before this call; switching it later
// does not recompute the values. Codes 1 to 6 in three equal ranges give 2.5, 4.5 and 7.5.
void CTqIntPalette::SetAssociatedValues(const int* v, int n, int /*extra*/) {
  _setCodes(v, n);
  if (!values || count <= 0 || associatedCount == 0) return;
  for (int i = 0; i + 1 < count; ++i) values[i] = (GetLowerValue(i + 1) + GetUpperValue(i)) / 2.0f;
  _setLastValue(GetUpperValue(count - 1));
}

// Five codes in two classes make 2.5 codes per class, so the classes start at positions 0 and 2.
int CTqIntPalette::GetLowerValueIndex(int i) const {
  if (count <= 0 || associatedCount <= 0) return -1;
  const double perClass = static_cast<double>(associatedCount) / count;
  const int index = static_cast<int>(std::trunc(i * perClass));
  return std::clamp(index, 0, associatedCount - 1);
}

int CTqIntPalette::GetUpperValueIndex(int i) const {
  if (count <= 0 || associatedCount <= 0) return -1;
  const double perClass = static_cast<double>(associatedCount) / count;
  // One position before the start of the next class: with five codes in two classes the ends are 1
  // and 4.
  const int index = static_cast<int>(std::trunc(perClass * (i + 1))) - 1;
  // With more classes than codes the first classes would point before the first code.
  return std::clamp(index, 0, associatedCount - 1);
}

int CTqIntPalette::GetLowerValue(int i) const {
  if (count <= 0 || associatedCount <= 0) return 0;
  if (floatingDistribution) return associatedValues[GetLowerValueIndex(i)];
  const int first = associatedValues[0];
  const int last = associatedValues[associatedCount - 1];
  // For consecutive codes this rounds the class width up: codes 1 to 5 in two classes give a width
  // of 3, so the classes start at 1 and 4. Where the codes have gaps, the result need not be one
  // of them.
  const int per = (last - first + 1) / count + (associatedCount % count != 0 ? 1 : 0);
  return first + i * per;
}

int CTqIntPalette::GetUpperValue(int i) const {
  if (count <= 0 || associatedCount <= 0) return 0;
  if (floatingDistribution) return associatedValues[GetUpperValueIndex(i)];
  const int first = associatedValues[0];
  const int last = associatedValues[associatedCount - 1];
  const int per = (last - first + 1) / count + (associatedCount % count != 0 ? 1 : 0);
  const int lower = first + i * per;
  // The rounded-up width can carry the last class past the codes: with 1 to 5 in two classes it
  // would end at 6, so it is cut to 5.
  if (i == count - 1 && lower < last) return last;
  return first + (i + 1) * per - 1;
}
