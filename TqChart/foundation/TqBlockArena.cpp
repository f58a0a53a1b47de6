#include "TqChart/foundation/TqBlockArena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <mutex>

namespace {

struct SKept {
  std::mutex lock;
  std::vector<void*> blocks;
  size_t bound = 0;
};

SKept& KeptBlocks() {
  static SKept* kept = [] {
    auto* k = new SKept;  // never destroyed: blocks may come back during exit
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const size_t memory = pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) : 0;
    k->bound = std::min(memory / 8, size_t(512) << 20) / CTqHugeBlocks::kSize;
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
      return block;
    }
  }
  return AllocatePages(kSize);
}

void* CTqHugeBlocks::AllocatePages(size_t bytes) {
  void* block = nullptr;
  if (bytes >= kSize) {
    block = std::aligned_alloc(kSize, (bytes + kSize - 1) & ~(kSize - 1));
    if (block) madvise(block, bytes, MADV_HUGEPAGE);
  } else {
    block = std::malloc(bytes);
  }
  if (!block) throw std::bad_alloc();
  return block;
}

void CTqHugeBlocks::Release(void* block) {
  if (!block) return;
  SKept& kept = KeptBlocks();
  {
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.blocks.size() < kept.bound) {
      kept.blocks.push_back(block);
      return;
    }
  }
  std::free(block);
}

size_t CTqHugeBlocks::Kept() {
  SKept& kept = KeptBlocks();
  std::lock_guard<std::mutex> guard(kept.lock);
  return kept.blocks.size();
}
