// The machine's state printed beside every figure: the load average and the core count. On a
// shared machine, a multi-thread figure taken with the load above half the cores is no measurement.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tqbench {

inline void AddMachineContext() {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) < 0) load[0] = load[1] = load[2] = -1;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  benchmark::AddCustomContext("load_average", text);
  benchmark::AddCustomContext("cores", std::to_string(sysconf(_SC_NPROCESSORS_ONLN)));
}

}  // namespace tqbench
