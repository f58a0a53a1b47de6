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

struct SOptions {
  uint64_t first = 1, count = 200;
  double seconds = 0;
  int show = 5;
  bool draw = true;
  std::string out;
  std::set<std::string> only;  // the transformations to run (all when empty)
  // Seeds run after the others, each with the transformations named (all when none is).
  std::vector<std::pair<uint64_t, std::set<std::string>>> also;
};

// Each seed runs in a child process of its own, which tells the parent what
// it found, a line a message, tab between the fields:
//   K kind | T transformation (a case begins) | R road relation (a failure) |
//   F text (a failure in full, newlines as \x1f) | C failed compared (the case ends) | E (the seed ends)
// A case that ends the process (a crash, or a sanitizer's report) is a
// failure of its seed and transformation.
void Say(std::FILE* to, const std::string& line);

// One seed's cases: its mesh, each transformation of it (those in only, all
// where only is empty) and the relations, told to the parent through to.
void RunSeed(uint64_t seed, const SOptions& o, const std::set<std::string>& only, std::FILE* to);

// Runs the seeds o asks for and prints the table; 1 where a case failed.
int Run(const SOptions& o);

// Adds the fixed seeds of the tests (--ci) to o.
void AddCiSeeds(SOptions& o);

}  // namespace tqmeta
