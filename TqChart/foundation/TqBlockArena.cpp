/*
 * Recycles large memory blocks through one process-wide store guarded by a mutex. An acquire call
 * takes the most recently returned block of the wanted size and falls back to AllocatePages when
 * there is none; a release call puts the block back while the byte bound allows and frees it
 * otherwise. Huge blocks and the smaller sizes sit in separate lists but count against the same
 * bound.
 */
#include "TqChart/foundation/TqBlockArena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace {

struct SKept {
  std::mutex lock;
  std::vector<void*> blocks;  // huge ones
  // Other sizes, each with its kept blocks; a handful of sizes recur.
  std::vector<std::pair<size_t, std::vector<void*>>> sized;
  size_t bytes = 0;  // kept in all
  // Stays 0 when the memory size can't be read; then nothing is kept and every release frees.
  size_t bound = 0;  // in bytes
};

SKept& KeptBlocks() {
  static SKept* kept = [] {
    auto* k = new SKept;  // never destroyed: blocks may come back during exit
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const size_t memory = pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) : 0;
    // With 4 GiB of memory the bound is 512 MiB; from 8 GiB up it is 1 GiB.
    k->bound = std::min(memory / 8, size_t(1) << 30);
    return k;
  }();
  return *kept;
}

}  // namespace

void* CTqHugeBlocks::Acquire() {
  SKept& kept = KeptBlocks();
  {
    std::lock_guard<std::mutex> guard(kept.lock);
    if (!kept.blocks.empty()) {
      void* block = kept.blocks.back();
      kept.blocks.pop_back();
      kept.bytes -= kSize;
      return block;
    }
  }
  // Runs after the lock is dropped, so other threads don't wait for the system.
  return AllocatePages(kSize);
}

void* CTqHugeBlocks::AllocatePages(size_t bytes) {
  void* block = nullptr;
  if (bytes >= kSize) {
    // aligned_alloc wants a multiple of the alignment, hence the rounding up: 3 MiB takes 4 MiB.
    block = std::aligned_alloc(kSize, (bytes + kSize - 1) & ~(kSize - 1));
    // Only a hint: the result is ignored, since the block is usable on ordinary pages too.
    if (block) madvise(block, bytes, MADV_HUGEPAGE);
  } else {
    block = std::malloc(bytes);
  }
  if (!block) throw std::bad_alloc();
  return block;
}

// The block must have kSize bytes, because Acquire hands it out again as such and the count
// assumes it.
void CTqHugeBlocks::Release(void* block) {
  if (!block) return;
  SKept& kept = KeptBlocks();
  {
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.bytes + kSize <= kept.bound) {
      kept.blocks.push_back(block);
      kept.bytes += kSize;
      return;
    }
  }
  std::free(block);
}

void* CTqHugeBlocks::AcquireSized(size_t bytes) {
  if (bytes == kSize) return Acquire();
  if (bytes >= kSmallest && bytes < kSize) {
    SKept& kept = KeptBlocks();
    std::lock_guard<std::mutex> guard(kept.lock);
    for (auto& [size, blocks] : kept.sized) {
      // An emptied entry stays in the list, so a size holds its place among the 32 for good.
      if (size != bytes || blocks.empty()) continue;
      void* block = blocks.back();
      blocks.pop_back();
      kept.bytes -= bytes;
      return block;
    }
  }
  return AllocatePages(bytes);
}

void CTqHugeBlocks::ReleaseSized(void* block, size_t bytes) {
  if (!block) return;
  if (bytes == kSize) return Release(block);
  if (bytes >= kSmallest && bytes < kSize) {
    SKept& kept = KeptBlocks();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.bytes + bytes <= kept.bound) {
      auto it = std::find_if(kept.sized.begin(), kept.sized.end(),
                             [&](const auto& entry) { return entry.first == bytes; });
      // Sizes beyond the first few go back: the kept ones are those that recur.
      if (it == kept.sized.end() && kept.sized.size() < 32)
        it = kept.sized.insert(kept.sized.end(), {bytes, {}});
      if (it != kept.sized.end()) {
        it->second.push_back(block);
        kept.bytes += bytes;
        return;
      }
    }
  }
  std::free(block);
}

size_t CTqHugeBlocks::Kept() {
  SKept& kept = KeptBlocks();
  std::lock_guard<std::mutex> guard(kept.lock);
  return kept.blocks.size();
}
