// The vertex sequence of isoline polylines and the block memory under it.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "TqChart/foundation/TqBlockArena.h"
#include "TqChart/mapbase/TqIsolineVertices.h"

namespace {

std::vector<CTqPoint> Points(const CTqIsolineVertices& v) {
  return std::vector<CTqPoint>(v.begin(), v.end());
}

// Appending and prepending many points, as chaining does, keeps them in
// order; in an arena and on the heap alike.
TEST(IsolineVertices, GrowsAtBothEndsInOrder) {
  for (const bool inArena : {false, true}) {
    SCOPED_TRACE(inArena ? "arena" : "heap");
    CTqBlockArena arena;
    CTqIsolineVertices v(inArena ? &arena : nullptr);
    std::deque<CTqPoint> expected;
    for (int i = 0; i < 1000; ++i) {
      const CTqPoint p(i, -i);
      if (i % 3 == 0) {
        v.push_front(p);
        expected.push_front(p);
      } else {
        v.push_back(p);
        expected.push_back(p);
      }
      if (i % 7 == 0) {
        v.pop_back();
        expected.pop_back();
      }
    }
    ASSERT_EQ(v.size(), expected.size());
    EXPECT_EQ(Points(v), std::vector<CTqPoint>(expected.begin(), expected.end()));
    EXPECT_EQ(v.front(), expected.front());
    EXPECT_EQ(v.back(), expected.back());
  }
}

// A copy keeps its points on the heap: it outlives the arena of its source.
TEST(IsolineVertices, CopyOutlivesTheArena) {
  std::unique_ptr<CTqIsolineVertices> copy;
  {
    CTqBlockArena arena;
    CTqIsolineVertices v(&arena);
    for (int i = 0; i < 100; ++i) v.emplace_back(i, 2 * i);
    copy = std::make_unique<CTqIsolineVertices>(v);
    CTqIsolineVertices assigned;
    assigned = v;
    EXPECT_EQ(Points(assigned), Points(v));
  }
  ASSERT_EQ(copy->size(), 100u);
  EXPECT_EQ(copy->back(), CTqPoint(99, 198));
  copy->push_back(CTqPoint(-1, -1));  // grows on the heap
  EXPECT_EQ(copy->size(), 101u);
}

// Released huge blocks are kept and handed out again, so a repeated large
// result finds its pages in use; an arena's blocks serve again after Recycle.
// The bound (an eighth of the memory, at most 1 GiB) leaves room for these.
TEST(IsolineVertices, BlocksAreReused) {
  void* block = CTqHugeBlocks::Acquire();
  const size_t kept = CTqHugeBlocks::Kept();
  CTqHugeBlocks::Release(block);
  if (CTqHugeBlocks::Kept() == kept + 1) {
    EXPECT_EQ(CTqHugeBlocks::Acquire(), block);
    CTqHugeBlocks::Release(block);
  }

  // Blocks of other sizes from 64 KiB up come back by their exact size;
  // a block of another size is never handed out for them.
  for (const size_t bytes : {CTqHugeBlocks::kSmallest, size_t(163840), size_t(1) << 20, CTqHugeBlocks::kSize}) {
    SCOPED_TRACE(bytes);
    auto* sized = static_cast<unsigned char*>(CTqHugeBlocks::AcquireSized(bytes));
    sized[0] = sized[bytes - 1] = 1;  // the whole size is usable
    CTqHugeBlocks::ReleaseSized(sized, bytes);
    void* other = CTqHugeBlocks::AcquireSized(bytes + 64);
    EXPECT_NE(other, sized);
    void* again = CTqHugeBlocks::AcquireSized(bytes);
    EXPECT_EQ(again, sized);
    CTqHugeBlocks::ReleaseSized(again, bytes);
    CTqHugeBlocks::ReleaseSized(other, bytes + 64);
  }

  CTqBlockArena arena;
  void* first = arena.Allocate(1000, 8);
  for (int i = 0; i < 10000; ++i) arena.Allocate(1000, 8);  // past a huge block
  arena.Recycle();
  EXPECT_EQ(arena.Allocate(1000, 8), first);
}

}  // namespace
