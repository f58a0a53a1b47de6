// Large arrays written once and then read all over (a mesh's look-up
// tables, a trace's working copy of the mesh): large pages, asked for
// before the pages are first written, spare most of the page faults and
// address-translation misses. A hint: without large pages the arrays work
// all the same.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Room for n elements in v, its whole pages on large pages where the system has them.
template <class T>
void TqReserveLargePages(std::vector<T>& v, size_t n) {
  constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
  v.reserve(n);
  const uintptr_t first = (reinterpret_cast<uintptr_t>(v.data()) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t last = reinterpret_cast<uintptr_t>(v.data() + v.capacity()) & ~(kLargePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// v sized to n elements (value-initialised) on large pages where the system has them.
template <class T>
void TqResizeLargePages(std::vector<T>& v, size_t n) {
  TqReserveLargePages(v, n);
  v.resize(n);
}
