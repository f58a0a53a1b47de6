#!/usr/bin/python3
"""A mesh made from arrays and its first isolines, each in a fresh process,
beside matplotlib's Triangulation and tricontour on the same mesh.

`mesh_process make` writes a graded coast mesh (50 m at the shore to 25 km
offshore, in UTM metres; about --triangles triangles) and 19 levels into a
temporary folder. Then, --rounds times, the roads take turns, each a fresh
process pinned to one core (the last this script may run on):
  - ours, shared nodes: `mesh_process run <folder> shared`, which reads the
    arrays (not counted), makes the mesh (CreateNodesAndElements) and
    collects and chains the isolines of the 19 levels over the data area
    (the isoline overlay: CreateIsolines, ConnectIsolines);
  - ours, element-wise: the same triangles, each with three nodes of its own;
  - matplotlib: reads the same arrays (not counted), Triangulation (x, y,
    triangles) and Axes.tricontour of the same levels on an Agg figure (the
    contour set made, nothing drawn).
Each step is timed inside its process; the process is also timed whole from
outside (interpreter start and imports included on matplotlib's side).
Prints the best and the median of each and the ratios the goal holds them
to: our mesh and first isolines over matplotlib's Triangulation and
tricontour, at most 1 with shared nodes, at most 2 element-wise.
--beside PROGRAM times another build of mesh_process (say, the one before a
change) in the same rounds.

Installs python3-matplotlib (Debian) when it is missing; the tests do not
need it. The program is built optimized, in build/bench:
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF
  cmake --build build/bench --target mesh_process

usage: bench/mesh_process_compare.py [path/to/mesh_process] [--rounds N] [--triangles N]
                                     [--beside path/to/another/mesh_process]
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

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PROGRAM = os.path.join(HERE, "..", "build", "bench", "bin", "mesh_process")

TRICONTOUR = r"""
import json, os, sys, time
import numpy as np, matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt, matplotlib.tri as mt
folder = sys.argv[1]
xy = np.fromfile(os.path.join(folder, "nodes.xy"), dtype="<f8").reshape(2, -1)
t = np.fromfile(os.path.join(folder, "triangles.i32"), dtype="<i4").reshape(-1, 3)
z = np.fromfile(os.path.join(folder, "z.f32"), dtype="<f4").astype(np.float64)
levels = [float(np.float32(l)) for l in open(os.path.join(folder, "levels")) if l.strip()]
x, y = xy[0].copy(), xy[1].copy()
fig, ax = plt.subplots()
c0, t0 = time.process_time(), time.perf_counter()
triangulation = mt.Triangulation(x, y, t)
t1 = time.perf_counter()
contours = ax.tricontour(triangulation, z, levels=levels)
c2, t2 = time.process_time(), time.perf_counter()
lines = sum(len(segs) for segs in contours.allsegs)
vertices = sum(len(s) for segs in contours.allsegs for s in segs)
peak = [float(l.split()[1]) / 1024.0 for l in open("/proc/self/status") if l.startswith("VmHWM:")][0]
print(json.dumps({"triangulation_ms": (t1 - t0) * 1000.0, "tricontour_ms": (t2 - t1) * 1000.0,
                  "cpu_ms": (c2 - c0) * 1000.0,
                  "polylines": lines, "vertices": vertices, "peak_mib": peak}))
"""


def one_core():
    """The core every process is pinned to: the last this script may run on."""
    return max(os.sched_getaffinity(0))


def timed(command, core):
    """The command's JSON line and its wall milliseconds from outside, pinned to `core`."""
    env = dict(os.environ, TQCHART_NO_REGISTRY="1", OMP_NUM_THREADS="1")
    t0 = time.perf_counter()
    out = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True, env=env,
                         preexec_fn=lambda: os.sched_setaffinity(0, {core})).stdout
    wall = (time.perf_counter() - t0) * 1000.0
    result = json.loads(out.strip().splitlines()[-1])
    result["wall_ms"] = wall
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", nargs="?", default=DEFAULT_PROGRAM)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--triangles", type=float, default=1070700)
    parser.add_argument("--beside", default=None, help="another build of mesh_process to time too")
    args = parser.parse_args()
    debian_python.ensure(["matplotlib", "numpy"], ["python3-matplotlib", "python3-numpy"], __file__, sys.argv[1:])
    folder = tempfile.mkdtemp(prefix="tq-mesh-process-")
    core = one_core()
    roads = {
        "ours, shared nodes": [args.program, "run", folder, "shared"],
        "ours, element-wise": [args.program, "run", folder, "elementwise"],
        "matplotlib": [sys.executable, "-c", TRICONTOUR, folder],
    }
    if args.beside:
        roads["beside, shared nodes"] = [args.beside, "run", folder, "shared"]
        roads["beside, element-wise"] = [args.beside, "run", folder, "elementwise"]
    runs = {name: [] for name in roads}
    load_before = os.getloadavg()[0]
    try:
        made = json.loads(subprocess.run([args.program, "make", folder, str(int(args.triangles))], check=True,
                                         stdout=subprocess.PIPE, text=True).stdout)
        names = list(roads)
        for r in range(max(args.rounds, 1)):
            for name in (names if r % 2 == 0 else names[::-1]):
                runs[name].append(timed(roads[name], core))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("graded coast mesh: %d nodes, %d triangles (%d rows, coast %.0f km, %.0f km offshore), 19 levels; "
          "each road a fresh process pinned to core %d, %d rounds alternating; load average %.1f before, "
          "%.1f after, on %d cores" % (made["nodes"], made["triangles"], made["rows"], made["coast_km"],
                                      made["offshore_km"], core, args.rounds, load_before, os.getloadavg()[0],
                                      os.cpu_count()))
    mpl = runs["matplotlib"]
    theirs = [r["triangulation_ms"] + r["tricontour_ms"] for r in mpl]
    theirs_cpu = [r["cpu_ms"] for r in mpl]
    print("%-22s %8s %8s %8s %8s %8s %8s %8s %9s %8s %9s" % (
        "road", "make ms", "isolines", "whole", "median", "CPU", "process", "peak MiB", "whole/mpl", "CPU/mpl",
        "polylines"))
    for name, results in runs.items():
        if name == "matplotlib":
            whole, cpu = theirs, theirs_cpu
            make = [r["triangulation_ms"] for r in results]
            lines = [r["tricontour_ms"] for r in results]
        else:
            whole = [r["create_ms"] + r["isolines_ms"] for r in results]
            # A build from before the CPU times were reported gives none.
            cpu = [r.get("create_cpu_ms", float("nan")) + r.get("isolines_cpu_ms", 0.0) for r in results]
            make = [r["create_ms"] for r in results]
            lines = [r["isolines_ms"] for r in results]
        goal = "" if name == "matplotlib" else " (goal %s)" % ("2" if "element" in name else "1")
        print("%-22s %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %9.2f %8.2f %9d%s" % (
            name, min(make), min(lines), min(whole), statistics.median(whole), min(cpu),
            min(r["wall_ms"] for r in results), min(r["peak_mib"] for r in results), min(whole) / min(theirs),
            min(cpu) / min(theirs_cpu), results[0]["polylines"], goal))
    print("make: CreateNodesAndElements (ours), Triangulation (matplotlib); isolines: CreateIsolines and "
          "ConnectIsolines (ours), Axes.tricontour (matplotlib); whole: both, best and median of the wall time; "
          "CPU: their best CPU time (user and system); process: the process's best wall time from outside "
          "(interpreter and imports included for matplotlib); whole/mpl and CPU/mpl: best over matplotlib's best")


if __name__ == "__main__":
    sys.exit(main())
