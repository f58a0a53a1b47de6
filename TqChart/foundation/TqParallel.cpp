#include "TqChart/foundation/TqParallel.h"

#include <omp.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/TqNumericLocale.h"

namespace {

// A caller's loop. Pool threads hold it through a shared pointer: one that
// joins late finds every item taken and leaves without touching the body.
struct SLoop {
  const std::function<void(int, int)>* body = nullptr;  // valid while an item is unfinished
  int count = 0;
  std::atomic<int> next{0};
  std::atomic<int> workers{0};  // threads that joined, the caller among them
  std::atomic<int> finished{0};
  std::atomic<bool> failed{false};
  std::mutex lock;  // error, and the wait for the last item
  std::condition_variable allDone;
  std::exception_ptr error;
};

// Runs the items of the loop this thread can claim.
void RunItems(SLoop& loop) {
  const int worker = loop.workers.fetch_add(1, std::memory_order_relaxed);
  for (;;) {
    const int i = loop.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= loop.count) return;
    if (!loop.failed.load(std::memory_order_relaxed)) {
      try {
        (*loop.body)(i, worker);
      } catch (...) {
        std::lock_guard<std::mutex> guard(loop.lock);
        if (!loop.error) loop.error = std::current_exception();
        loop.failed.store(true, std::memory_order_relaxed);
      }
    }
    if (loop.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == loop.count) {
      std::lock_guard<std::mutex> guard(loop.lock);
      loop.allDone.notify_all();
    }
  }
}

thread_local bool t_inLoop = false;
std::atomic<int> g_forced{0};

// Threads that sleep on a condition variable between loops. Never destroyed:
// its threads may still sleep when the process exits.
class CPool {
 public:
  // Serves one caller at a time; false when another caller holds it.
  bool TryServe() { return m_serve.try_lock(); }
  void EndServe() { m_serve.unlock(); }

  // Asks `helpers` pool threads to join the loop.
  void Offer(const std::shared_ptr<SLoop>& loop, int helpers) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      while (int(m_threads) < helpers) {
        std::thread(&CPool::_Work, this).detach();
        ++m_threads;
      }
      m_loop = loop;
      m_joins = helpers;
      ++m_generation;
    }
    if (helpers >= int(m_threads))
      m_wake.notify_all();
    else
      for (int i = 0; i < helpers; ++i) m_wake.notify_one();
  }
  // No more threads join; those that did leave on their own.
  void Withdraw() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_loop.reset();
    m_joins = 0;
  }

 private:
  void _Work() {
    t_inLoop = true;
    uint64_t seen = 0;
    for (;;) {
      std::shared_ptr<SLoop> loop;
      {
        std::unique_lock<std::mutex> guard(m_lock);
        m_wake.wait(guard, [&] { return m_loop && m_generation != seen && m_joins > 0; });
        seen = m_generation;
        --m_joins;
        loop = m_loop;
      }
      RunItems(*loop);
    }
  }

  std::mutex m_serve;
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::shared_ptr<SLoop> m_loop;
  int m_joins = 0;
  uint64_t m_generation = 0;
  size_t m_threads = 0;
};

CPool& Pool() {
  static CPool* pool = new CPool;
  return *pool;
}

}  // namespace

int TqParallelCores() {
  static const int cores = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return std::max(int(std::thread::hardware_concurrency()), 1);
  }();
  return cores;
}

namespace {

// Runnable threads of this process, the caller among them. OpenMP team
// threads keep spinning a while after their region and show as running,
// though they are this process's own and take the next region's work.
int OwnRunnable() {
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return 1;
  int running = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char path[300], stat[512];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", entry->d_name);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (n <= 0) continue;
    stat[n] = 0;
    // The state follows the name, which ends at the last ')'.
    const char* end = std::strrchr(stat, ')');
    if (end && end[1] == ' ' && end[2] == 'R') ++running;
  }
  closedir(dir);
  return std::max(running, 1);
}

}  // namespace

int TqBusyCores() {
  // The fourth field: runnable threads / all threads, this process's among the runnable.
  FILE* file = std::fopen("/proc/loadavg", "r");
  if (!file) return 0;
  double a = 0, b = 0, c = 0;
  int running = 0, all = 0;
  const CTqCNumericScope cNumbers;  // the loads have a decimal point whatever the host's locale
  const int read = std::fscanf(file, "%lf %lf %lf %d/%d", &a, &b, &c, &running, &all);
  std::fclose(file);
  // Reading this process's threads costs some 10 us a thread: not when only the caller runs.
  if (read != 5 || running <= 1) return 0;
  return std::max(running - OwnRunnable(), 0);
}

void TqForceThreadsForTesting(int threads) { g_forced = std::max(threads, 0); }

namespace {

// TqBusyCores as read at most kBusyAge ago: reading /proc costs some 10 us
// a thread of this process, too much for every draw, while other work
// rarely changes faster than that.
constexpr int64_t kBusyAge = 50'000'000;  // nanoseconds
std::atomic<int64_t> g_busyRead{INT64_MIN};
std::atomic<int> g_busy{0};

int RecentBusyCores() {
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  const int64_t read = g_busyRead.load(std::memory_order_acquire);
  if (read != INT64_MIN && now - read >= 0 && now - read < kBusyAge)
    return g_busy.load(std::memory_order_relaxed);
  const int busy = TqBusyCores();
  g_busy.store(busy, std::memory_order_relaxed);
  g_busyRead.store(now, std::memory_order_release);
  return busy;
}

}  // namespace

int TqThreadsFor(size_t work, size_t grain) {
  if (t_inLoop || omp_in_parallel()) return 1;
  const int wanted = omp_get_max_threads();
  if (const int forced = g_forced.load()) return std::max(std::min(forced, wanted), 1);
  if (wanted <= 1) return 1;
  const size_t shares = grain ? work / grain : work;
  if (shares < 2) return 1;
  const int idle = TqParallelCores() - RecentBusyCores();
  return int(std::clamp<size_t>(std::min<size_t>(shares, size_t(std::max(idle, 1))), 1, size_t(wanted)));
}

void TqParallelFor(int count, int threads, const std::function<void(int)>& body) {
  TqParallelFor(count, threads, std::function<void(int, int)>([&body](int i, int) { body(i); }));
}

void TqParallelFor(int count, int threads, const std::function<void(int, int)>& body) {
  if (count <= 0) return;
  threads = std::min(threads, count);
  CPool& pool = Pool();
  if (threads <= 1 || t_inLoop || omp_in_parallel() || !pool.TryServe()) {
    for (int i = 0; i < count; ++i) body(i, 0);
    return;
  }
  auto loop = std::make_shared<SLoop>();
  loop->body = &body;
  loop->count = count;
  pool.Offer(loop, threads - 1);
  t_inLoop = true;
  RunItems(*loop);
  t_inLoop = false;
  pool.Withdraw();
  pool.EndServe();
  // Items still running on pool threads: a short spin (they usually end
  // together), then sleep.
  for (int spin = 0; spin < 100 && loop->finished.load(std::memory_order_acquire) < count; ++spin)
    std::this_thread::yield();
  if (loop->finished.load(std::memory_order_acquire) < count) {
    std::unique_lock<std::mutex> guard(loop->lock);
    loop->allDone.wait(guard, [&] { return loop->finished.load(std::memory_order_acquire) >= count; });
  }
  if (loop->error) std::rethrow_exception(loop->error);
}
