// Arrays mapped on large pages go back to the system whole.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>

#include "TqChart/foundation/TqLargePages.h"
#include "TqChart/foundation/TqTriNode.h"

namespace {

// The process's mapped address space in KiB, from /proc/self/status.
long MappedKiB() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "VmSize:", 7) == 0) kib = std::strtol(line + 7, nullptr, 10);
  std::fclose(status);
  return kib;
}

// How far the mapped space grew over 16 rounds of make and give back.
long GrowthKiB(const std::function<void()>& round) {
  round();  // whatever the first round sets up once
  const long before = MappedKiB();
  for (int i = 0; i < 16; ++i) round();
  return MappedKiB() - before;
}

}  // namespace

// A host that makes and deletes a mesh every time step maps and gives back
// its arrays each time: sizes a little past whole large pages, mapped, written
// at both ends and given back 16 times, leave the process no larger (a
// large page left behind each round would add some 32 MiB). So too the
// node arrays, which go on large pages from 4 MiB on.
TEST(TqLargePages, RoomGivenBackLeavesNothingMapped) {
  constexpr size_t kLarge = size_t(2) << 20;
  ASSERT_GT(MappedKiB(), 0);
  for (const size_t bytes : {kLarge + 1, kLarge + 4097, 3 * kLarge / 2, 2 * kLarge + 100, 3 * kLarge}) {
    SCOPED_TRACE(testing::Message() << bytes << " bytes");
    const long growth = GrowthKiB([bytes] {
      auto* room = static_cast<char*>(TqMapLargePages(bytes));
      ASSERT_NE(room, nullptr);
      room[0] = 1;
      room[bytes - 1] = 1;
      TqUnmapLargePages(room, bytes);
    });
    EXPECT_LT(growth, 8 * 1024);
  }
  for (const size_t nodes :
       {size_t(4 << 20) / sizeof(CTqTriNode) + 1, size_t(5 << 20) / sizeof(CTqTriNode)}) {
    SCOPED_TRACE(testing::Message() << nodes << " nodes");
    const long growth = GrowthKiB([nodes] {
      auto* array = new CTqTriNode[nodes];
      array[nodes - 1].z = 1;
      delete[] array;
    });
    EXPECT_LT(growth, 8 * 1024);
  }
}
