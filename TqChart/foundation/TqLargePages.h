// Large arrays written once and then read all over (a mesh's look-up
// tables, a trace's working copy of the mesh): large pages, asked for
// before the pages are first written, spare most of the page faults and
// address-translation misses. A hint: without large pages the arrays work
// all the same.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Asks for large pages for the whole large pages within [room, room + bytes),
// storage not yet written (a fresh block from the heap).
inline void TqAdviseLargePages(void* room, size_t bytes) {
  constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(room) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(room) + bytes) & ~(kLargePage - 1);
  if (room && last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Room for n elements in v, its whole pages on large pages where the system has them.
template <class T>
void TqReserveLargePages(std::vector<T>& v, size_t n) {
  v.reserve(n);
  TqAdviseLargePages(v.data(), v.capacity() * sizeof(T));
}

// Fresh zeroed room of `bytes` (rounded up to whole small pages) from the
// system, starting on a large-page bound, its whole large pages on large
// pages where the system has them; null when it cannot be mapped. The rest
// beyond the last whole large page stays on small pages: a large page is
// cleared whole at its first write, and a first write to fresh memory is
// most of what a fresh process pays for it. Given back with TqUnmapLargePages.
inline size_t TqLargePagesRoom(size_t bytes) {
  const size_t small = size_t(sysconf(_SC_PAGESIZE));
  return (bytes + small - 1) / small * small;
}

inline void* TqMapLargePages(size_t bytes) {
  constexpr size_t kLargePage = size_t(2) << 20;
  const size_t size = TqLargePagesRoom(bytes);
  if (size < bytes || size > SIZE_MAX - kLargePage) return nullptr;
  // Mapped one large page longer and trimmed to the bounds.
  void* at = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  char* raw = static_cast<char*>(at);
  char* base =
      reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kLargePage - 1) & ~(kLargePage - 1));
  if (base > raw) munmap(raw, size_t(base - raw));
  munmap(base + size, size_t(raw + kLargePage - base));
  if (const size_t whole = size / kLargePage * kLargePage) madvise(base, whole, MADV_HUGEPAGE);
  return base;
}

// Gives back room of `bytes` from TqMapLargePages.
inline void TqUnmapLargePages(void* room, size_t bytes) {
  if (room) munmap(room, TqLargePagesRoom(bytes));
}

// v sized to n elements (value-initialised) on large pages where the system has them.
template <class T>
void TqResizeLargePages(std::vector<T>& v, size_t n) {
  TqReserveLargePages(v, n);
  v.resize(n);
}
