#!/usr/bin/python3
"""Isolines against contourpy on the same fields, in one run.

Runs bench/isoline_bench (which writes its 1000 x 1000 fields and levels to a
temporary folder), then contourpy's `serial` algorithm on the same values and
levels, and prints the time of collecting plus chaining the isolines for both
(the least and the median over the repetitions) and their ratios, against
contourpy's list-of-arrays output (`Separate`) and against its fastest form,
one array and offsets per level (`ChunkCombinedOffset`). The engine's own walk
is measured on 1 and 8 threads, and on one thread beside it the engine's
cell-by-cell walk that files every segment for the chaining (its road
before lines were traced); the road a host takes without an isoline
overlay of its own (_FindIntersections and AddLine per cell and level) on one
thread, on pure noise. The machine's load average and core count are printed
with the figures; a multi-thread figure taken with the load above half the
cores is marked as not measured. Installs python3-contourpy (Debian) when it
is missing; the tests do not need it.

First, the goal's case: contourpy's own pure noise
(`contourpy.util.data.random((1000, 1000), mask_fraction=0)`, as floats, 11
levels k / 12) on the road a chart takes (one isoline overlay kept from
drawing to drawing on a chart whose data area is the lattice, over the view
a chart starts with, its data area), on the lattice walk with a new overlay
every run, on the cell-by-cell walk and through contourpy's `serial` in
both output forms, each process pinned to one core (taskset), the roads
alternating, --rounds processes each (at least 5), the best warm run of
each process counted, freed memory kept for reuse (bench/pinned_runs.py):
min and median, the ratios to contourpy's fastest form, the polylines and
points, and the floor (writing the output points once, into memory a warm
run has already touched, and into new memory) with how close each comes to
it. Beside them, each road's first run in a process (cold) and its second
(a chart's second drawing, while the first drawing's lines are still held).

The bench is built optimized, in build/bench:
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF
  cmake --build build/bench

usage: bench/contour_compare.py [path/to/isoline_bench] [--repeat N] [--rounds N] [--core C] [--pinned-only]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import debian_python
import pinned_runs

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BENCH = os.path.join(HERE, "..", "build", "bench", "bin", "isoline_bench")
FIELDS = {"paraboloid": "BM_IsolinesParaboloid", "noisy": "BM_IsolinesNoisy", "noise": "BM_IsolinesNoise"}
# Our rows: (field, benchmark, label).
# "cell walk" is the engine's road before lines were traced (every segment
# filed, then chained), measured in the same run.
ROWS = [("paraboloid", "BM_IsolinesParaboloid", "engine"), ("noisy", "BM_IsolinesNoisy", "engine"),
        ("noise", "BM_IsolinesNoise", "engine"), ("noise", "BM_CellWalkNoise", "cell walk"),
        ("noise", "BM_HostRoadNoise", "host road")]
NODES = 1000
# The pure noise set against the peer pinned and alternating: contourpy's own
# random field, 11 levels k / 12.
RANDOM = "random"
CHART = "ours (chart road)"

CONTOURPY_RUNS = r"""
import json, os, sys, time, numpy as np
from contourpy import contour_generator
folder, line_type, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
z = np.fromfile(os.path.join(folder, "random.f32"), dtype="<f4").reshape(1000, 1000).astype(np.float64)
levels = [float(l) for l in open(os.path.join(folder, "random.levels")) if l.strip()]
x = -1.0 + np.arange(1000) * (2.0 / 999)
times, cpu = [], []
for _ in range(runs):
    c0 = time.thread_time()
    t0 = time.perf_counter()
    g = contour_generator(x, x.copy(), z, name="serial", line_type=line_type)
    found = [g.lines(level) for level in levels]
    times.append((time.perf_counter() - t0) * 1000.0)
    cpu.append((time.thread_time() - c0) * 1000.0)
if line_type == "ChunkCombinedOffset":
    lines = sum(sum(len(o) - 1 for o in f[1] if o is not None) for f in found)
    points = sum(sum(len(p) for p in f[0] if p is not None) for f in found)
else:
    lines = sum(len(f) for f in found)
    points = sum(len(p) for f in found for p in f)
print(json.dumps({"ms": times, "cpu_ms": cpu, "polylines": lines, "points": points}))
"""


def write_random(folder):
    """contourpy.util.data.random((1000, 1000), mask_fraction=0) as floats, and the levels k / 12."""
    from contourpy.util.data import random
    import numpy as np
    _, _, z = random((NODES, NODES), mask_fraction=0)
    z.astype("<f4").tofile(os.path.join(folder, RANDOM + ".f32"))
    with open(os.path.join(folder, RANDOM + ".levels"), "w") as f:
        for k in range(1, 12):
            f.write("%.9g\n" % float(np.float32(k / 12.0)))


def run_pinned(bench, folder, rounds, core):
    """Per road, each process's best warm run, rounds processes each, the roads alternating."""
    env_folder = dict(os.environ, TQ_ISOLINE_FIELDS=folder)
    runs = str(pinned_runs.RUNS)
    roads = {
        CHART: lambda: pinned_runs.pinned([bench, "--time", RANDOM, "chart", runs], core, env_folder),
        "ours, new overlay a run": lambda: pinned_runs.pinned(
            [bench, "--time", RANDOM, "engine", runs], core, env_folder),
        "ours, cell walk": lambda: pinned_runs.pinned([bench, "--time", RANDOM, "cell", runs], core, env_folder),
        "contourpy Separate": lambda: pinned_runs.pinned(
            [sys.executable, "-c", CONTOURPY_RUNS, folder, "Separate", runs], core),
        "contourpy ChunkCombinedOffset": lambda: pinned_runs.pinned(
            [sys.executable, "-c", CONTOURPY_RUNS, folder, "ChunkCombinedOffset", runs], core),
    }
    # Each process's first (cold) and second run as well.
    early = {name: ([], []) for name in roads}

    def keeping(name, road):
        def run():
            result = road()
            early[name][0].append(result["ms"][0])
            early[name][1].append(result["ms"][1])
            return result
        return run

    warm, info = pinned_runs.alternate({name: keeping(name, road) for name, road in roads.items()}, rounds)
    return warm, info, early


def same_as_contourpy(folder, ours):
    """Per level, our polylines and closed ones against contourpy's, which
    gets each level as the engine moves it (a node at a level counts as
    below it): level + level / 1e7, and a level of 0 as -1e-18."""
    import numpy as np
    from contourpy import contour_generator
    z = np.fromfile(os.path.join(folder, RANDOM + ".f32"), dtype="<f4").reshape(NODES, NODES).astype(np.float64)
    x = -1.0 + np.arange(NODES) * (2.0 / (NODES - 1))
    generator = contour_generator(x, x.copy(), z, name="serial", line_type="Separate")
    theirs = []
    with open(os.path.join(folder, RANDOM + ".levels")) as f:
        for level in (float(line) for line in f if line.strip()):
            lines = generator.lines(level + level / 1e7 if level else -1e-18)
            theirs.append([len(lines), sum(1 for p in lines if len(p) > 2 and (p[0] == p[-1]).all())])
    differ = [(i, o, t) for i, (o, t) in enumerate(zip(ours, theirs)) if list(o) != t]
    if not differ and len(ours) == len(theirs):
        return "per level, polylines and closed ones as contourpy's at the levels the engine moves: the same"
    return "per level, polylines and closed ones DIFFER from contourpy's at the moved levels: %s" % differ


def ensure_contourpy():
    debian_python.ensure(["contourpy", "numpy"], ["python3-contourpy", "python3-numpy"], __file__, sys.argv[1:])


def run_ours(bench, folder, repeat):
    env = dict(os.environ, TQ_ISOLINE_FIELDS=folder)
    out = subprocess.run([bench, "--benchmark_filter=BM_Isolines|BM_CellWalk|BM_HostRoad", "--benchmark_format=json",
                          "--benchmark_repetitions=%d" % repeat],
                         check=True, env=env, stdout=subprocess.PIPE).stdout
    results = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name, threads = b["run_name"].split("/")[0], int(b["run_name"].split("/")[1])
        key = (name, threads)
        row = results.setdefault(key, {"collect_chain_ms": [], "release_ms": [], "polylines": 0, "faults": [],
                                       "load": [], "kernel": []})
        # The best single run, as for contourpy.
        row["collect_chain_ms"].append(b["collect_chain_best_ms"])
        row["release_ms"].append(b["release_ms"])
        row["polylines"] = int(b["polylines"])
        row["faults"].append(b.get("page_faults", 0))
        row["load"].append(b.get("load", -1))
        row["kernel"].append(b.get("kernel_share", 0))
    return results


def run_contourpy(folder, name, repeat, line_type):
    import numpy as np
    from contourpy import contour_generator
    z = np.fromfile(os.path.join(folder, name + ".f32"), dtype="<f4").reshape(NODES, NODES)
    with open(os.path.join(folder, name + ".levels")) as f:
        levels = [float(line) for line in f if line.strip()]
    x = -1.0 + np.arange(NODES) * (2.0 / (NODES - 1))
    y = x.copy()
    times, lines = [], 0
    for _ in range(repeat):
        t0 = time.perf_counter()
        generator = contour_generator(x, y, z, name="serial", line_type=line_type)
        found = [generator.lines(level) for level in levels]
        times.append((time.perf_counter() - t0) * 1000.0)
        if line_type == "ChunkCombinedOffset":
            # Per level: ([points or None], [offsets or None]); offsets hold lines + 1 entries.
            lines = sum(sum(len(o) - 1 for o in f[1] if o is not None) for f in found)
        else:
            lines = sum(len(f[0]) if isinstance(f, tuple) else len(f) for f in found)
    return times, lines


def load_text():
    load = os.getloadavg()
    return load, "load average %.2f %.2f %.2f on %d cores (machine shared with other work)" % (
        load[0], load[1], load[2], os.cpu_count())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bench", nargs="?", default=DEFAULT_BENCH)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=5, help="pinned processes per road (at least 5)")
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1, help="the core all pinned runs share")
    parser.add_argument("--pinned-only", action="store_true", help="only the goal's case, pinned and alternating")
    args = parser.parse_args()
    args.rounds = max(args.rounds, 5)
    ensure_contourpy()
    folder = tempfile.mkdtemp(prefix="contour_compare_")
    try:
        write_random(folder)
        print("pinned to core %d, alternating, %d runs a process, its best warm run counted, freed memory "
              "kept for reuse: %s" % (args.core, pinned_runs.RUNS, load_text()[1]))
        warm, info, early = run_pinned(args.bench, folder, args.rounds, args.core)
        fastest = min(statistics.median(warm[n]) for n in warm if n.startswith("contourpy"))
        best = min(min(warm[n]) for n in warm if n.startswith("contourpy"))
        print("%-32s %9s %9s %9s %9s %10s %10s" % ("pure noise (random), 11 levels", "min ms", "median ms",
                                                  "min/peer", "med/peer", "polylines", "points"))
        for name, times in warm.items():
            points = info[name].get("vertices", info[name].get("points", 0))
            print("%-32s %9.1f %9.1f %9.3f %9.3f %10d %10d" % (
                name, min(times), statistics.median(times), min(times) / best, statistics.median(times) / fastest,
                info[name]["polylines"], points))
        print("%-32s %19s %19s %19s" % ("", "first run min/med", "second run min/med", "second / peer's"))
        peer_second = min(statistics.median(early[n][1]) for n in early if n.startswith("contourpy"))
        for name, (first, second) in early.items():
            print("%-32s %9.1f %9.1f %9.1f %9.1f %19.3f" % (
                name, min(first), statistics.median(first), min(second), statistics.median(second),
                statistics.median(second) / peer_second))
        floor = info[CHART]["floor_ms"]
        ours = warm[CHART]
        warm_floor = info[CHART].get("warm_floor_ms", floor)
        print("floor (writing the %d points once): %.1f ms into memory written before, as a warm run finds it "
              "(%.1f ms into new memory); ours min %.1f = %.2f x the floor; peer (fastest form) = %.2f x the floor" % (
                  info[CHART]["vertices"], warm_floor, floor, min(ours), min(ours) / warm_floor,
                  best / warm_floor))
        print("the same polylines, ours (a digest of every vertex's bits): " + ", ".join(
            "%s %s" % (n, info[n].get("digest")) for n in info if n.startswith("ours")))
        if "levels" in info[CHART]:
            print(same_as_contourpy(folder, info[CHART]["levels"]))
        peer_cpu = min(min(info[n]["cpu_all"]) for n in info if n.startswith("contourpy"))
        print("thread CPU time, min (load-proof): " + "; ".join(
            "%s %.0f ms = %.3f of the fastest peer" % (n, min(info[n]["cpu_all"]), min(info[n]["cpu_all"]) / peer_cpu)
            for n in info))
        print("per road (ms, warm): " + "; ".join(
            "%s: %s" % (n, " ".join("%.0f" % t for t in v)) for n, v in warm.items()))
        print("after pinned runs: " + load_text()[1])
        if args.pinned_only:
            return
        print()
        print("before: " + load_text()[1])
        ours = run_ours(args.bench, folder, args.repeat)
        theirs = {}
        for name in FIELDS:
            for form in ("Separate", "ChunkCombinedOffset"):
                theirs[(name, form)] = run_contourpy(folder, name, args.repeat, form)
        cores = os.cpu_count()
        print("%-11s %-9s %7s %15s %15s %15s %13s %13s %9s %8s %7s" % (
            "field", "road", "threads", "ours min/med", "Separate", "ChunkCombOff", "/Separate",
            "/ChunkCombOff", "lines", "faults", "kernel"))
        for name, bench, road in ROWS:
            for threads in (1, 8):
                row = ours.get((bench, threads))
                if not row:
                    continue
                ms = row["collect_chain_ms"]
                sep, comb = theirs[(name, "Separate")][0], theirs[(name, "ChunkCombinedOffset")][0]
                note = ""
                if threads > 1 and max(row["load"]) > cores / 2:
                    note = "  not measured: load %.1f > %d cores / 2" % (max(row["load"]), cores)
                print("%-11s %-9s %7d %7.1f/%7.1f %7.1f/%7.1f %7.1f/%7.1f %6.2f/%6.2f %6.2f/%6.2f %9d %8d %6.1f%%%s" % (
                    name, road, threads, min(ms), statistics.median(ms), min(sep), statistics.median(sep),
                    min(comb), statistics.median(comb), min(ms) / min(sep),
                    statistics.median(ms) / statistics.median(sep), min(ms) / min(comb),
                    statistics.median(ms) / statistics.median(comb), row["polylines"], min(row["faults"]),
                    100 * statistics.median(row["kernel"]), note))
            print("%-11s contourpy lines: %d (Separate), %d (ChunkCombinedOffset)" % (
                "", theirs[(name, "Separate")][1], theirs[(name, "ChunkCombinedOffset")][1]))
        print("after: " + load_text()[1])
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
