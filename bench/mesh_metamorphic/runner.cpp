/*
 * Runs seeds in a forked child that writes tab-separated messages into a pipe, while the parent
 * reads them and keeps the tallies. One child works through the seeds in turn; a new one is forked
 * only when a seed ends the process, and starts at the seed after it. The parent alone therefore
 * holds counts that outlive a crash. Each message has to reach the pipe before the work it
 * announces, since the last ones read tell which case was under way.
 */
#include "bench/mesh_metamorphic/runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>

namespace tqmeta {
namespace {

// One row of the table. The first fields are set at the first failure and mean nothing while
// failures is 0, where the table prints dashes.
struct SCell {
  long cases = 0, failures = 0;
  uint64_t firstSeed = 0;
  double firstAt = 0;  // seconds into the run
  long firstCase = 0;  // the how-manieth case of the run
};

}  // namespace

void Say(std::FILE* to, const std::string& line) {
  std::string clean = line;
  // One message must stay one line, so inner newlines travel as \x1f and Run turns them back when
  // it prints an F text.
  std::replace(clean.begin(), clean.end(), '\n', '\x1f');
  std::fprintf(to, "%s\n", clean.c_str());
  // Without the flush, messages still buffered in the child would be lost when a case kills it.
  std::fflush(to);
}

// Returns 2 where a pipe or a child cannot be made, before any table is printed.
int Run(const SOptions& o) {
  std::map<std::pair<std::string, std::string>, SCell> table;  // (kind, transformation)
  std::map<std::pair<std::string, std::string>, long> byRoad;  // (road, relation)
  if (!o.out.empty())
    if (std::FILE* out = std::fopen(o.out.c_str(), "w")) std::fclose(out);
  long shown = 0, failedCases = 0, cases = 0, compared = 0;
  uint64_t last = o.first;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Text still buffered at the fork would be copied into the child; the later prints inside the
  // loop are flushed for the same reason.
  std::fflush(stdout);
  // The seeds in turn: the first ones, or (--seconds) until the time is up, then the others asked for.
  auto done = [&](uint64_t n) {
    // With a time limit, count and also play no part. The child inherits start, so all children
    // share one budget.
    return o.seconds > 0 ? elapsed() >= o.seconds : n >= o.count + o.also.size();
  };
  auto seedAt = [&](uint64_t n) {
    // With count 200 and three seeds in also, n 0 to 199 give first + n, and n 200 to 202 give
    // also[0] to also[2].
    const bool extra = o.seconds <= 0 && n >= o.count;
    return extra ? o.also[size_t(n - o.count)] : SSeed{o.first + n, o.only, o.kind};
  };
  // A child runs the seeds from next on; where one ends it, another goes on after that seed.
  for (uint64_t next = 0; !done(next);) {
    int fds[2];
    if (pipe(fds) != 0) {
      std::perror("pipe");
      return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
      std::perror("fork");
      return 2;
    }
    if (child == 0) {
      close(fds[0]);
      std::FILE* to = fdopen(fds[1], "w");
      for (uint64_t n = next; !done(n); ++n) {
        Say(to, "S\t" + std::to_string(n));
        RunSeed(seedAt(n), o, to);
      }
      std::fclose(to);
      _exit(0);
    }
    // The parent's copy of the write end must go, or fgets would never see the end of the pipe
    // after the child is gone.
    close(fds[1]);
    std::FILE* from = fdopen(fds[0], "r");
    std::string kind = "?", asked, name, line;
    uint64_t seed = 0, at = next;
    bool open = false, ended = true;
    // Closes a case. The untransformed mesh enters the table only when it failed, so passing
    // originals do not swell the case count.
    auto finish = [&](bool caseFailed, long pixels) {
      open = false;
      compared += pixels;
      if (name == "(original)" && !caseFailed) return;
      ++cases;
      SCell& cell = table[{kind, name}];
      ++cell.cases;
      if (!caseFailed) return;
      ++failedCases;
      if (!cell.failures++) cell.firstSeed = seed, cell.firstAt = elapsed(), cell.firstCase = cases;
    };
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, from)) {
      line += buffer;
      // A message longer than the buffer arrives in pieces and is joined until its newline; a last
      // one cut off by a crash is dropped.
      if (line.empty() || line.back() != '\n') continue;
      line.pop_back();
      std::vector<std::string> f;
      for (size_t from = 0;;) {
        const size_t tab = line.find('\t', from);
        f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
      line.clear();
      if (f[0] == "S" && f.size() > 1) {
        at = std::strtoull(f[1].c_str(), nullptr, 10);
        seed = seedAt(at).seed;
        asked = seedAt(at).kind;
        last = seed;
        kind = "?", name.clear(), ended = false;
      }
      if (f[0] == "K" && f.size() > 1) kind = f[1];
      if (f[0] == "T" && f.size() > 1) name = f[1], open = true;
      if (f[0] == "R" && f.size() > 2) ++byRoad[{f[1], f[2]}];
      if (f[0] == "C" && f.size() > 2) finish(f[1] != "0", std::atol(f[2].c_str()));
      if (f[0] == "E") ended = true;
      if (f[0] == "F" && f.size() > 1 && shown++ < o.show) {
        std::string text = f[1];
        std::replace(text.begin(), text.end(), '\x1f', '\n');
        // The case's C message has not been counted yet, hence cases + 1; after a crash, finish
        // has already counted it.
        std::printf("%s\n  (case %ld of the run, after %.1f s)\n", text.c_str(), cases + 1, elapsed());
        std::fflush(stdout);
      }
    }
    std::fclose(from);
    int status = 0;
    waitpid(child, &status, 0);
    // Exit status 0 alone is not enough: a case that calls exit(0) midway leaves ended false and
    // counts as a crash.
    if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
    // The case under way ended the process.
    char how[80];
    if (WIFSIGNALED(status))
      std::snprintf(how, sizeof how, "signal %d", WTERMSIG(status));
    else
      std::snprintf(how, sizeof how, "exit status %d", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    // A crash outside a case goes to the original when no transformation had begun, otherwise to
    // the last one, marked as after it.
    if (!open) name = name.empty() ? "(original)" : name + " (after)";
    ++byRoad[{"process", "crash"}];
    finish(true, 0);
    if (shown++ < o.show) {
      std::printf("FAIL seed %llu: %s mesh, transformation %s: the case ended the process (%s)\n",
                  (unsigned long long)seed, kind.c_str(), name.c_str(), how);
      std::printf("  (case %ld of the run, after %.1f s)\n", cases, elapsed());
      std::printf("  rerun: mesh_metamorphic --seed %llu:1%s%s --only %s\n", (unsigned long long)seed,
                  asked.empty() ? "" : " --kind ", asked.c_str(), name.c_str());
      std::fflush(stdout);
    }
    // Skips the rest of the seed that crashed, so the loop moves on even if the child died before
    // its first message.
    next = at + 1;
  }
  const double seconds = elapsed();
  std::printf("\n%-16s %-14s %7s %9s %11s %9s %8s\n", "mesh", "transformation", "cases", "failures",
              "first seed", "at case", "after s");
  for (const auto& [key, cell] : table) {
    std::printf("%-16s %-14s %7ld %9ld ", key.first.c_str(), key.second.c_str(), cell.cases, cell.failures);
    if (cell.failures)
      std::printf("%11llu %9ld %8.1f\n", (unsigned long long)cell.firstSeed, cell.firstCase, cell.firstAt);
    else
      std::printf("%11s %9s %8s\n", "-", "-", "-");
  }
  if (!byRoad.empty()) {
    std::printf("\n%-14s %-9s %9s\n", "road", "relation", "failures");
    for (const auto& [key, n] : byRoad)
      std::printf("%-14s %-9s %9ld\n", key.first.c_str(), key.second.c_str(), n);
  }
  std::printf(
      "\n%ld transformed cases of seeds %llu..%llu in %.1f s (%.1f a second): %ld failing; %ld pixels "
      "compared\n",
      cases, (unsigned long long)o.first, (unsigned long long)(last), seconds,
      cases / std::max(seconds, 1e-9), failedCases, compared);
  return failedCases ? 1 : 0;
}

}  // namespace tqmeta
