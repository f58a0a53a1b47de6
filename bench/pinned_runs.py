"""Runs of one job on its roads (ours and a peer's), pinned and alternating,
shared by the comparison scripts.

Each road runs in its own processes, all pinned to one core (taskset), the
roads taking turns. A process runs the job RUNS times and its best warm run
(every run after the first) counts: the first run of a process pays for the
memory it touches for the first time. Every process gets WARM_ENV, which
makes the C library keep freed memory for the next run instead of giving it
back to the system, so that no side pays page faults in a warm run: each
road is timed at its fastest.
"""
import json
import os
import subprocess

RUNS = 3
# glibc keeps what is freed (no trimming, no separate mappings for large
# blocks): a warm run reuses the pages of the run before.
WARM_ENV = {"GLIBC_TUNABLES": "glibc.malloc.trim_threshold=4294967295:glibc.malloc.mmap_threshold=4294967295:"
                              "glibc.malloc.top_pad=268435456"}


def pinned(command, core, env=None):
    """The command's one line of JSON, run on `core` with WARM_ENV."""
    env = dict(env or os.environ, **WARM_ENV)
    return json.loads(subprocess.run(["taskset", "-c", str(core)] + command, check=True, env=env,
                                     stdout=subprocess.PIPE).stdout)


def alternate(roads, rounds):
    """roads: name -> function giving a run's JSON ("ms", "cpu_ms" lists of
    RUNS runs). Returns, per road, each process's best warm milliseconds,
    and its last JSON with "cpu_all": each process's best warm CPU time."""
    names = list(roads)
    warm = {name: [] for name in names}
    info = {}
    for r in range(rounds):
        for name in (names if r % 2 == 0 else names[::-1]):
            result = roads[name]()
            warm[name].append(min(result["ms"][1:]))
            result["cpu_all"] = info.get(name, {}).get("cpu_all", []) + [min(result["cpu_ms"][1:])]
            info[name] = result
    return warm, info
