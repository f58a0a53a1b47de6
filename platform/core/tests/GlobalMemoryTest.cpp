/*
 * Checks the GlobalAlloc family on one 64-byte block, and on the sizes and handles it has to
 * refuse.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/GlobalMemory.h"

TEST(GlobalMemory, ZeroInitialisedBlockLocksAndFrees) {
  HGLOBAL block = GlobalAlloc(GHND, 64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 64u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(bytes[i], 0) << i;
  std::memset(bytes, 0xAB, 64);
  EXPECT_EQ(GlobalLock(block), bytes);  // locks nest and give the same bytes
  // Two locks are held here, so the first unlock still leaves one and returns true; the second
  // drops the last and returns false.
  EXPECT_TRUE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block));  // not locked any more
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, RefusesEmptyAndForeignBlocks) {
  EXPECT_EQ(GlobalAlloc(GHND, 0), nullptr);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
  int notABlock[16] = {};
  EXPECT_EQ(GlobalLock(notABlock), nullptr);
  // GlobalFree returns null on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(notABlock), (HGLOBAL)notABlock);
}
