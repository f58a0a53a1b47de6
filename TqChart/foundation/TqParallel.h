// Parallel loops that never make a result slower than one thread would.
//
// A host shares the machine with other work. The OpenMP team of the whole
// machine is then slower than one thread: threads wait at the end for a team
// mate that another program holds off its core, and waiting threads spin
// where a team mate could have run. Here the caller asks how many threads
// the work is worth (TqThreadsFor: the OpenMP thread setting as the upper
// bound, then no more than the cores not busy with other work, and one
// thread for work too small to share), and TqParallelFor hands the items out
// one at a time to that many threads of a small pool whose idle threads
// sleep instead of spinning.
#pragma once

#include <cstddef>
#include <functional>

// Threads worth using for `work` units of which one thread should get at
// least `grain`: 1 .. omp_get_max_threads(), no more than the cores that
// other runnable threads leave idle (the caller's core counts as free; a
// reading of TqBusyCores is kept for 50 ms), and 1 inside a parallel region
// of either kind.
int TqThreadsFor(size_t work, size_t grain);
// For tests that must run the parts of a loop on several threads whatever
// the machine's load: while `threads` is above 0, TqThreadsFor answers
// min(threads, omp_get_max_threads()) outside parallel loops. 0 restores
// the normal answer.
void TqForceThreadsForTesting(int threads);

// Runs body(i) for every i in [0, count), each once, on up to `threads`
// threads, the calling one among them; items go out in order as threads come
// free. Returns when all are done. The first exception a body throws is
// rethrown here (the items not yet started then do not run). With one
// thread, inside a parallel loop, or while the pool serves another caller,
// the items run on the calling thread in order.
void TqParallelFor(int count, int threads, const std::function<void(int)>& body);
// The same with body(i, worker): worker, 0 .. threads - 1, names the thread
// running the item, so that each thread can keep scratch of its own in a
// slot the caller made per thread (no two items at once share a worker).
void TqParallelFor(int count, int threads, const std::function<void(int, int)>& body);

// The cores the scheduler may run this process on, and how many runnable
// threads of other work it sees now (an estimate: /proc/loadavg's count of
// runnable threads, less this process's own runnable threads).
int TqParallelCores();
int TqBusyCores();
