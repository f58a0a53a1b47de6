// A host program for the tests: registers a resource table for its own
// executable with dialog 422 in the languages given as hexadecimal LANGIDs on
// the command line (none: no table), then prints the language index that the
// library takes on its first query.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "TqLanguage/TqLanguage.h"
#include "platform/core/Resources.h"

int main(int argc, char** argv) {
  static const unsigned char kDialog[4] = {1, 0, 0, 0};
  std::vector<TqBinaryResource> resources;
  for (int i = 1; i < argc; ++i)
    resources.push_back({5, nullptr, 422, nullptr, static_cast<LANGID>(std::strtoul(argv[i], nullptr, 16)),
                         kDialog, sizeof kDialog});
  const TqResourceTable table{nullptr, 0, resources.data(), resources.size()};
  if (!resources.empty()) TqRegisterResourceTable(GetModuleHandleA(nullptr), &table);
  std::printf("%d\n", fnGetLanguage());
  return 0;
}
