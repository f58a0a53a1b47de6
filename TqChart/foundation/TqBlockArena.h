// CTqBlockArena: memory handed out from large blocks and given back all at
// once, for the many small objects of one result (polyline vertices, contour
// segments) that live and die together.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

// Blocks of one huge page (2 MiB) kept for reuse: a block handed back stays
// mapped, so that the next large result finds its pages in use instead of
// faulting in and clearing fresh ones. Blocks of other sizes from 64 KiB up
// are kept the same way by their exact size (given back, the allocator would
// unmap them, and unmapping in a process with many threads interrupts them
// all). Up to a bound (an eighth of the physical memory, at most 1 GiB: what
// contouring a large noisy field frees, so that contouring it again takes no
// fresh pages) is kept; beyond it blocks go back to the system. Safe to use
// from several threads.
class CTqHugeBlocks {
 public:
  static constexpr size_t kSize = size_t(2) << 20;
  // Sizes below this come straight from std::malloc and go back to std::free.
  static constexpr size_t kSmallest = size_t(64) << 10;
  // A block of kSize bytes, aligned to kSize; throws std::bad_alloc.
  static void* Acquire();
  // Fresh memory of at least `bytes` from the system, on huge pages when it
  // spans one or more (then aligned to kSize); freed with std::free. Throws
  // std::bad_alloc.
  static void* AllocatePages(size_t bytes);
  static void Release(void* block);
  // A block of `bytes` (a kept one of that size when there is one), given
  // back with ReleaseSized and the same size; throws std::bad_alloc.
  static void* AcquireSized(size_t bytes);
  static void ReleaseSized(void* block, size_t bytes);
  // How many huge blocks are kept for reuse now.
  static size_t Kept();
};

// A standard allocator drawing on the kept blocks, for vectors that grow
// large and are given back as often as they are made; what spans huge pages
// lies on them.
template <class T>
struct CTqPooledAllocator {
  using value_type = T;
  CTqPooledAllocator() = default;
  template <class U>
  CTqPooledAllocator(const CTqPooledAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(CTqHugeBlocks::AcquireSized(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { CTqHugeBlocks::ReleaseSized(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const CTqPooledAllocator<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const CTqPooledAllocator<U>&) const {
    return false;
  }
};

class CTqBlockArena {
 public:
  CTqBlockArena() = default;
  CTqBlockArena(const CTqBlockArena&) = delete;
  CTqBlockArena& operator=(const CTqBlockArena&) = delete;
  CTqBlockArena(CTqBlockArena&& other) noexcept { _Take(other); }
  CTqBlockArena& operator=(CTqBlockArena&& other) noexcept {
    if (this != &other) {
      Release();
      _Take(other);
    }
    return *this;
  }
  ~CTqBlockArena() { Release(); }

  void* Allocate(size_t bytes, size_t alignment) {
    const uintptr_t p = (m_next + alignment - 1) & ~uintptr_t(alignment - 1);
    if (p + bytes > m_end || m_next == 0) return _Grow(bytes, alignment);
    m_next = p + bytes;
    return reinterpret_cast<void*>(p);
  }

  // Constructs a T in the arena. Its destructor is never run: the arena only
  // holds objects whose destructors free nothing but arena memory.
  template <class T, class... Args>
  T* New(Args&&... args) {
    return new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }

  // Takes over a block of `size` bytes from CTqHugeBlocks::AcquireSized: it
  // serves later allocations (its pages are already in use) and is given back
  // with the arena.
  void AdoptBlock(void* block, size_t size) {
    m_blocks.push_back({block, size});
    m_spare.push_back({block, size});
  }

  // Every block serves again from its start; all memory handed out becomes invalid.
  void Recycle() {
    m_spare.clear();
    // Spare blocks are taken from the back: the first block serves first.
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block)
      m_spare.push_back({block->data, block->size});
    m_next = m_end = 0;
  }

  // Gives every block back; all memory handed out becomes invalid.
  void Release() {
    for (const SBlock& block : m_blocks) CTqHugeBlocks::ReleaseSized(block.data, block.size);
    m_blocks.clear();
    m_spare.clear();
    m_next = m_end = 0;
    m_blockSize = kFirstBlock;
  }

 private:
  static constexpr size_t kFirstBlock = size_t(64) << 10;

  [[gnu::noinline]] void* _Grow(size_t bytes, size_t alignment) {
    while (!m_spare.empty()) {
      const SSpare spare = m_spare.back();
      m_spare.pop_back();
      if (spare.size < bytes + alignment) continue;
      m_next = reinterpret_cast<uintptr_t>(spare.block);
      m_end = m_next + spare.size;
      return Allocate(bytes, alignment);
    }
    // Blocks double up to a huge page; from there on they come from the
    // shared huge blocks, and only a request too large for one gets its own.
    const size_t size = std::max(m_blockSize, bytes + alignment);
    void* block = CTqHugeBlocks::AcquireSized(size);
    m_blocks.push_back({block, size});
    m_blockSize = std::min(m_blockSize * 2, CTqHugeBlocks::kSize);
    m_next = reinterpret_cast<uintptr_t>(block);
    m_end = m_next + size;
    return Allocate(bytes, alignment);
  }
  void _Take(CTqBlockArena& other) {
    m_blocks = std::move(other.m_blocks);
    other.m_blocks.clear();
    m_spare = std::move(other.m_spare);
    other.m_spare.clear();
    m_next = std::exchange(other.m_next, 0);
    m_end = std::exchange(other.m_end, 0);
    m_blockSize = std::exchange(other.m_blockSize, kFirstBlock);
  }

  struct SBlock {
    void* data;
    size_t size;  // as given to CTqHugeBlocks::AcquireSized
  };
  struct SSpare {
    void* block;
    size_t size;
  };
  std::vector<SBlock> m_blocks;  // owned
  std::vector<SSpare> m_spare;   // blocks not serving yet
  uintptr_t m_next = 0;
  uintptr_t m_end = 0;
  size_t m_blockSize = kFirstBlock;
};
