#pragma once

#include <cstddef>
#include <cstdint>

namespace TRK {

// Open-addressing tables of particle ids and numbers, kept at most half full
// and probed linearly.

// The home slot of a key in a table of mask + 1 slots: ids and numbers come in
// runs of neighbours, which the mix spreads over the table.
inline size_t HashHome(uint64_t key, size_t mask) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  return static_cast<size_t>(key) & mask;
}

// The slots of a table with room for count keys: a power of two, at least 16.
inline size_t HashSlotsFor(size_t count) {
  size_t size = 16;
  while (size < 2 * count) size *= 2;
  return size;
}

}  // namespace TRK
