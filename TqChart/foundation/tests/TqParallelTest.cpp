#include "TqChart/foundation/TqParallel.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Every item runs exactly once, however many threads are asked for, also
// when the loop's items start loops of their own (which run inline) and when
// callers on several threads use the pool at once.
TEST(TqParallel, EveryItemRunsOnce) {
  struct Case {
    int count, threads;
  } cases[] = {{0, 4}, {1, 8}, {7, 1}, {3, 8}, {1000, 4}, {64, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " items on " << c.threads << " threads");
    std::vector<std::atomic<int>> runs(size_t(c.count));
    TqParallelFor(c.count, c.threads, [&](int i) { ++runs[size_t(i)]; });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
  }

  std::vector<std::atomic<int>> nested(100);
  TqParallelFor(10, 4, [&](int i) {
    EXPECT_EQ(TqThreadsFor(size_t(1) << 30, 1), 1);  // inside a loop: one thread
    TqParallelFor(10, 4, [&](int j) { ++nested[size_t(i * 10 + j)]; });
  });
  for (const auto& r : nested) EXPECT_EQ(r.load(), 1);

  std::vector<std::atomic<int>> shared(4 * 500);
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&, t] { TqParallelFor(500, 4, [&](int i) { ++shared[size_t(t * 500 + i)]; }); });
  for (std::thread& caller : callers) caller.join();
  for (const auto& r : shared) EXPECT_EQ(r.load(), 1);
}

// The worker an item runs on lies in 0 .. threads - 1 and is never that of
// another item running at the same time, so per-thread scratch is safe.
TEST(TqParallel, WorkersNameTheThreadsAtWork) {
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::vector<std::atomic<int>> busy(static_cast<size_t>(threads));
    std::atomic<int> outside{0}, shared{0}, runs{0};
    TqParallelFor(2000, threads, [&](int, int worker) {
      ++runs;
      if (worker < 0 || worker >= threads) {
        ++outside;
        return;
      }
      if (busy[size_t(worker)].fetch_add(1) != 0) ++shared;
      std::this_thread::yield();  // items overlap
      --busy[size_t(worker)];
    });
    EXPECT_EQ(runs.load(), 2000);
    EXPECT_EQ(outside.load(), 0);
    EXPECT_EQ(shared.load(), 0);
  }
}

// A body's exception reaches the caller, the pool serves the next loop, and
// items after the failure need not run.
TEST(TqParallel, ExceptionReachesTheCaller) {
  std::atomic<int> ran{0};
  EXPECT_THROW(TqParallelFor(200, 4,
                             [&](int i) {
                               ++ran;
                               if (i == 3) throw std::runtime_error("item 3");
                             }),
               std::runtime_error);
  EXPECT_LE(ran.load(), 200);
  std::atomic<int> after{0};
  TqParallelFor(50, 4, [&](int) { ++after; });
  EXPECT_EQ(after.load(), 50);
}

// Work too small to share, or a thread setting of one, gives one thread; the
// answer never exceeds the OpenMP thread setting.
TEST(TqParallel, ThreadsForWork) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(8);
  EXPECT_EQ(TqThreadsFor(1000, 1000), 1);
  EXPECT_EQ(TqThreadsFor(0, 1), 1);
  const int big = TqThreadsFor(size_t(1) << 30, 1);
  EXPECT_GE(big, 1);
  EXPECT_LE(big, 8);
  EXPECT_LE(big, TqParallelCores());
  omp_set_num_threads(1);
  EXPECT_EQ(TqThreadsFor(size_t(1) << 30, 1), 1);
  TqForceThreadsForTesting(3);
  EXPECT_EQ(TqThreadsFor(1, 1000), 1);  // the OpenMP setting still bounds it
  omp_set_num_threads(8);
  EXPECT_EQ(TqThreadsFor(1, 1000), 3);
  TqForceThreadsForTesting(0);
  omp_set_num_threads(saved);
  EXPECT_GE(TqBusyCores(), 0);
}

}  // namespace
