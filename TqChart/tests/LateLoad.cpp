// A host that loads the chart library late, as a managed runtime or an
// interpreter does: the test runs it with the loader's spare static
// thread-storage room set to nothing, which a library asking for that room
// cannot be loaded into.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s library\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  return dlclose(library) == 0 ? 0 : 1;
}
