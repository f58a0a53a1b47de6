// CTqBlockArena: memory handed out from large blocks and given back all at
// once, for the many small objects of one result (polyline vertices, contour
// segments) that live and die together. CTqArenaAllocator lets a standard
// container take its nodes from an arena.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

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

  // Takes over a block from std::malloc: it serves later allocations (its
  // pages are already in use) and is freed with the arena.
  void AdoptBlock(void* block, size_t size) {
    m_blocks.push_back(block);
    m_spare.push_back({block, size});
  }

  // Frees every block; all memory handed out becomes invalid.
  void Release() {
    for (void* block : m_blocks) std::free(block);
    m_blocks.clear();
    m_spare.clear();
    m_next = m_end = 0;
    m_blockSize = kFirstBlock;
  }

 private:
  static constexpr size_t kFirstBlock = size_t(64) << 10;
  static constexpr size_t kLargestBlock = size_t(16) << 20;
  static constexpr size_t kHugePage = size_t(2) << 20;

  void* _Grow(size_t bytes, size_t alignment) {
    while (!m_spare.empty()) {
      const SSpare spare = m_spare.back();
      m_spare.pop_back();
      if (spare.size < bytes + alignment) continue;
      m_next = reinterpret_cast<uintptr_t>(spare.block);
      m_end = m_next + spare.size;
      return Allocate(bytes, alignment);
    }
    size_t size = std::max(m_blockSize, bytes + alignment);
    void* block = nullptr;
    if (size >= kLargestBlock) {
      // Large blocks on huge pages where the system allows it: far fewer page faults.
      size = (size + kHugePage - 1) & ~(kHugePage - 1);
      block = std::aligned_alloc(kHugePage, size);
      if (block) madvise(block, size, MADV_HUGEPAGE);
    } else {
      block = std::malloc(size);
    }
    if (!block) throw std::bad_alloc();
    m_blocks.push_back(block);
    m_blockSize = std::min(m_blockSize * 2, kLargestBlock);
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

  struct SSpare {
    void* block;
    size_t size;
  };
  std::vector<void*> m_blocks;  // owned, from std::malloc or std::aligned_alloc
  std::vector<SSpare> m_spare;  // adopted blocks not used yet
  uintptr_t m_next = 0;
  uintptr_t m_end = 0;
  size_t m_blockSize = kFirstBlock;
};

// Allocates from an arena, or from the heap without one. A copy of a
// container starts on the heap, so that it may outlive the arena of its
// source; nothing is freed one by one inside an arena.
template <class T>
class CTqArenaAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::false_type;
  using propagate_on_container_swap = std::false_type;
  using is_always_equal = std::false_type;

  CTqArenaAllocator() noexcept = default;
  explicit CTqArenaAllocator(CTqBlockArena* arena) noexcept : m_arena(arena) {}
  template <class U>
  CTqArenaAllocator(const CTqArenaAllocator<U>& other) noexcept : m_arena(other.m_arena) {}

  T* allocate(size_t n) {
    if (m_arena) return static_cast<T*>(m_arena->Allocate(n * sizeof(T), alignof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (!m_arena) std::allocator<T>().deallocate(p, n);
  }
  CTqArenaAllocator select_on_container_copy_construction() const { return CTqArenaAllocator(); }

  template <class U>
  bool operator==(const CTqArenaAllocator<U>& other) const noexcept {
    return m_arena == other.m_arena;
  }
  template <class U>
  bool operator!=(const CTqArenaAllocator<U>& other) const noexcept {
    return m_arena != other.m_arena;
  }

  CTqBlockArena* m_arena = nullptr;
};
