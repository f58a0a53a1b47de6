// The relation check's run: every seed's cases in a child process of its
// own, and the table of what failed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tqmeta {

// A seed to run, with the transformations to run (all when none is) and
// the kind of mesh it makes (its own when empty).
struct SSeed {
  SSeed() = default;
  SSeed(uint64_t seed, std::set<std::string> only, std::string kind = {})
      : seed(seed), only(std::move(only)), kind(std::move(kind)) {}
  uint64_t seed = 0;
  std::set<std::string> only;
  std::string kind;
};

struct SOptions {
  uint64_t first = 1, count = 200;
  double seconds = 0;
  int show = 5;
  bool draw = true;
  std::string out;
  std::set<std::string> only;  // the transformations to run (all when empty)
  std::string kind;            // the kind of mesh every seed makes (its own when empty)
  // Seeds run after the others.
  std::vector<SSeed> also;
};

// Each seed runs in a child process of its own, which tells the parent what
// it found, a line a message, tab between the fields:
//   K kind | T transformation (a case begins) | R road relation (a failure) |
//   F text (a failure in full, newlines as \x1f) | C failed compared (the case ends) | E (the seed ends)
// A case that ends the process (a crash, or a sanitizer's report) is a
// failure of its seed and transformation.
void Say(std::FILE* to, const std::string& line);

// One seed's cases: its mesh, each transformation of it (those in s.only,
// all where it is empty) and the relations, told to the parent through to.
void RunSeed(const SSeed& s, const SOptions& o, std::FILE* to);

// Runs the seeds o asks for and prints the table; 1 where a case failed.
int Run(const SOptions& o);

// Adds the fixed seeds of the tests (--ci) to o.
void AddCiSeeds(SOptions& o);

}  // namespace tqmeta
