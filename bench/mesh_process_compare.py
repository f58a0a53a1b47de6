#!/usr/bin/python3
"""Meshes made from a host's data and their first isolines, each in a fresh
process, beside matplotlib's Triangulation and tricontour on the same meshes.

Four layouts, each written into a temporary folder (see bench/mesh_process.cpp
for the files):
  - coast: a graded coast mesh (`mesh_process make`: 50 m at the shore to
    25 km offshore, in UTM metres; about --triangles triangles);
  - grid: a triangulated grid of 1001 x 1001 nodes, 100 m apart;
  - delaunay: matplotlib's Delaunay triangulation of 500,000 random points
    over 100 km square;
  - mixed: a grid of 1001 x 701 slightly jittered nodes, 420,000 quadrangles
    and 560,000 triangles (two a cell).
Each with a bathymetry and 19 levels. With --order file (the default) the
nodes and the elements are in an order of their own, as a mesh generator
writes them to a file, not along the rows they were made in; --order made
keeps the rows. Every road reads the same arrays in the same order.

Then, --rounds times, the roads take turns, each a fresh process pinned to
one core (the last this script may run on):
  - ours, shared nodes: `mesh_process run <folder> shared`, which reads the
    arrays (not counted), makes the mesh (CreateNodesAndElements) and
    collects and chains the isolines of the levels over the data area (the
    isoline overlay: CreateIsolines, ConnectIsolines);
  - ours, element-wise: the same elements, each with nodes of its own;
  - ours from text, shared nodes and element-wise: the same, the mesh read
    from a mesh text file (`mesh_process text`) line by line as a host does
    (the reading timed on its own, not counted in the whole);
  - the floor, shared nodes and element-wise: `mesh_process floor`, which
    reads the arrays as the making does and only allocates the storage the
    making leaves (nodes, element pointers, element block, areas) in the
    same blocks, with the same large-page requests, writing each byte once:
    the making over it tells what the making costs beyond its memory;
  - matplotlib: reads the same arrays (not counted), Triangulation (x, y,
    triangles; each quadrangle cut into two triangles) and Axes.tricontour
    of the same levels on an Agg figure (the contour set made, nothing
    drawn).
Before each road the script waits --settle seconds (3 by default): memory a
process gives back is soon taken back by the system, and on some machines
(virtual ones) the first write to a page the system took back costs some
thirty times a write to one just given back. A host that reads its mesh
from a file, or starts on its own, meets such pages; roads run back to
back would not. Each step is timed inside its process; the process is also timed whole from
outside (interpreter start and imports included on matplotlib's side), and
its peak resident memory read at its end. Prints, per layout, the best and
the median of each road and the ratios the goal holds them to: our mesh and
first isolines over matplotlib's Triangulation and tricontour, at most 0.5
with shared nodes, at most 1 element-wise.
--beside PROGRAM times another build of mesh_process (say, the one before a
change) in the same rounds, on the arrays and (unless --no-text) from text,
and prints the median of the per-round ratios of the first isolines, and of
the making and first isolines, over that build's, with a 90 % interval: on a
shared machine a round's load weighs on both alike.

Installs python3-matplotlib (Debian) when it is missing; the tests do not
need it. The program is built optimized, in build/bench:
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF
  cmake --build build/bench --target mesh_process

usage: bench/mesh_process_compare.py [path/to/mesh_process] [--rounds N] [--triangles N]
                                     [--layouts coast,grid,delaunay,mixed] [--order file|made]
                                     [--no-text] [--settle S] [--beside path/to/another/mesh_process]
                                     [--shared-only]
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
LAYOUTS = ["coast", "grid", "delaunay", "mixed"]
EAST, NORTH = 400000.0, 6000000.0

TRICONTOUR = r"""
import json, os, sys, time
import numpy as np, matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt, matplotlib.tri as mt
folder = sys.argv[1]
xy = np.fromfile(os.path.join(folder, "nodes.xy"), dtype="<f8").reshape(2, -1)
counts = np.fromfile(os.path.join(folder, "counts.i32"), dtype="<i4")
corners = np.fromfile(os.path.join(folder, "corners.i32"), dtype="<i4")
z = np.fromfile(os.path.join(folder, "z.f32"), dtype="<f4").astype(np.float64)
levels = [float(np.float32(l)) for l in open(os.path.join(folder, "levels")) if l.strip()]
x, y = xy[0].copy(), xy[1].copy()
first = np.concatenate(([0], np.cumsum(counts)[:-1]))
three, four = first[counts == 3], first[counts == 4]
t = np.concatenate([np.stack([corners[three], corners[three + 1], corners[three + 2]], axis=1),
                    np.stack([corners[four], corners[four + 1], corners[four + 2]], axis=1),
                    np.stack([corners[four], corners[four + 2], corners[four + 3]], axis=1)])
del first, three, four, counts, corners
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


def bathymetry(np, x, y):
    """Depths with shoals and channels of a few km and ripples of some hundred metres."""
    u, v = x - EAST, y - NORTH
    return (-(20.0 + 8.0 * np.sin(u / 7000.0) * np.cos(v / 5300.0) + 3.0 * np.sin(u / 900.0 + v / 1300.0) +
              0.02 * np.hypot(u - 50000.0, v - 50000.0) / 100.0)).astype(np.float32)


def write(np, folder, x, y, z, counts, corners):
    np.concatenate([x, y]).astype("<f8").tofile(os.path.join(folder, "nodes.xy"))
    z.astype("<f4").tofile(os.path.join(folder, "z.f32"))
    counts.astype("<i4").tofile(os.path.join(folder, "counts.i32"))
    corners.astype("<i4").tofile(os.path.join(folder, "corners.i32"))
    lo, hi = float(z.min()), float(z.max())
    with open(os.path.join(folder, "levels"), "w") as f:
        for k in range(1, 20):
            f.write("%.9g\n" % float(np.float32(lo + (hi - lo) * k / 20)))


def cells(np, nx, ny):
    """The corners of the nx x ny cells of a grid of (nx + 1) x (ny + 1) nodes, row by row."""
    j, i = np.meshgrid(np.arange(ny), np.arange(nx), indexing="ij")
    a = (j * (nx + 1) + i).ravel()
    return a, a + 1, a + nx + 2, a + nx + 1


def make_layout(np, program, layout, folder, triangles):
    """Writes the layout's arrays into the folder, in the order they are made."""
    if layout == "coast":
        subprocess.run([program, "make", folder, str(int(triangles))], check=True, stdout=subprocess.DEVNULL)
        return
    rng = np.random.default_rng(20261216)
    if layout == "grid":
        n = 1001
        j, i = np.meshgrid(np.arange(n), np.arange(n), indexing="ij")
        x, y = EAST + 100.0 * i.ravel(), NORTH + 100.0 * j.ravel()
        a, b, c, d = cells(np, n - 1, n - 1)
        t = np.stack([a, b, c, a, c, d], axis=1).reshape(-1, 3)
        counts, corners = np.full(len(t), 3), t.ravel()
    elif layout == "delaunay":
        import matplotlib.tri as mt
        x, y = EAST + rng.uniform(0, 100000.0, 500000), NORTH + rng.uniform(0, 100000.0, 500000)
        t = mt.Triangulation(x, y).triangles
        counts, corners = np.full(len(t), 3), t.ravel()
    else:
        nx, ny, quad_rows = 1000, 700, 420
        j, i = np.meshgrid(np.arange(ny + 1), np.arange(nx + 1), indexing="ij")
        x = EAST + 100.0 * i.ravel() + rng.uniform(-20.0, 20.0, i.size)
        y = NORTH + 100.0 * j.ravel() + rng.uniform(-20.0, 20.0, i.size)
        a, b, c, d = (v.reshape(ny, nx) for v in cells(np, nx, ny))
        quads = np.stack([a[:quad_rows], b[:quad_rows], c[:quad_rows], d[:quad_rows]], axis=-1).reshape(-1)
        tris = np.stack([a[quad_rows:], b[quad_rows:], c[quad_rows:], a[quad_rows:], c[quad_rows:], d[quad_rows:]],
                        axis=-1).reshape(-1)
        counts = np.concatenate([np.full(quad_rows * nx, 4), np.full((ny - quad_rows) * nx * 2, 3)])
        corners = np.concatenate([quads, tris])
    write(np, folder, x, y, bathymetry(np, x, y), counts, corners)


def file_order(np, folder):
    """Puts the folder's nodes and elements in an order of their own (a fixed shuffle)."""
    xy = np.fromfile(os.path.join(folder, "nodes.xy"), dtype="<f8").reshape(2, -1)
    z = np.fromfile(os.path.join(folder, "z.f32"), dtype="<f4")
    counts = np.fromfile(os.path.join(folder, "counts.i32"), dtype="<i4")
    corners = np.fromfile(os.path.join(folder, "corners.i32"), dtype="<i4")
    rng = np.random.default_rng(7)
    order = rng.permutation(z.size)  # new position -> old
    renumber = np.empty(z.size, dtype=np.int32)
    renumber[order] = np.arange(z.size, dtype=np.int32)
    first = np.concatenate(([0], np.cumsum(counts)[:-1]))
    elements = rng.permutation(counts.size)
    taken = np.repeat(first[elements], counts[elements]) + (
        np.arange(int(counts.sum())) - np.repeat(np.cumsum(counts[elements]) - counts[elements], counts[elements]))
    write_levels = open(os.path.join(folder, "levels")).read()
    write(np, folder, xy[0][order], xy[1][order], z[order], counts[elements], renumber[corners[taken]])
    with open(os.path.join(folder, "levels"), "w") as f:
        f.write(write_levels)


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


def report(layout, runs, info):
    mpl = runs["matplotlib"]
    theirs = [r["triangulation_ms"] + r["tricontour_ms"] for r in mpl]
    theirs_cpu = [r["cpu_ms"] for r in mpl]
    print("\n%s: %s" % (layout, info))
    print("%-26s %8s %8s %8s %8s %8s %8s %8s %8s %9s %8s %9s %7s" % (
        "road", "make ms", "isolines", "whole", "median", "CPU", "process", "peak MiB", "held MiB", "whole/mpl",
        "CPU/mpl", "polylines", "read"))
    rows = {}
    for name, results in runs.items():
        if name == "matplotlib":
            whole, cpu = theirs, theirs_cpu
            make = [r["triangulation_ms"] for r in results]
            lines = [r["tricontour_ms"] for r in results]
            read = float("nan")
            held = float("nan")
        else:
            whole = [r["create_ms"] + r["isolines_ms"] for r in results]
            # A build from before the CPU times were reported gives none.
            cpu = [r.get("create_cpu_ms", float("nan")) + r.get("isolines_cpu_ms", 0.0) for r in results]
            make = [r["create_ms"] for r in results]
            lines = [r["isolines_ms"] for r in results]
            read = min(r.get("read_ms", float("nan")) for r in results)
            # What the making held at its peak beyond the mesh it left.
            held = min(r["peak_made_mib"] - r["resident_made_mib"] for r in results)
        goal = "" if name in ("matplotlib",) or name.startswith("floor") else " (goal %s)" % (
            "1" if "element" in name else "0.5")
        # CPU medians of the steps: what the load on a shared machine lengthens least.
        cpu_make = [r.get("create_cpu_ms", r.get("cpu_ms", float("nan"))) for r in results]
        cpu_lines = [r.get("isolines_cpu_ms", float("nan")) for r in results]
        rows[name] = dict(make_cpu=statistics.median(cpu_make), lines_cpu=statistics.median(cpu_lines),
                          make=min(make), make_median=statistics.median(make), lines=min(lines),
                          lines_median=statistics.median(lines), whole=min(whole),
                          whole_median=statistics.median(whole), peak=min(r["peak_mib"] for r in results),
                          held=held, ratio=min(whole) / min(theirs),
                          ratio_median=statistics.median(whole) / statistics.median(theirs))
        print("%-26s %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %8.1f %9.2f %8.2f %9d %7.0f%s" % (
            name, min(make), min(lines), min(whole), statistics.median(whole), min(cpu),
            min(r["wall_ms"] for r in results), rows[name]["peak"], held, rows[name]["ratio"],
            min(cpu) / min(theirs_cpu), results[0]["polylines"], read, goal))
    # The making over its floor, by the best and by the median (goal 1.25).
    for road in [n for n in runs if n.split(",")[0] in ("ours", "beside")]:
        floor = "floor," + road.split(",", 1)[1]
        if floor in rows:
            print("%-26s making over its floor: %.2f best, %.2f median (goal 1.25)" % (
                road, rows[road]["make"] / rows[floor]["make"],
                rows[road]["make_median"] / rows[floor]["make_median"]))
    # The node groups found again alone, after the isolines: their share of the making.
    for road, results in runs.items():
        groups = [r["groups_ms"] / r["create_ms"] for r in results if "groups_ms" in r]
        if groups:
            print("%-26s node groups alone: %.0f ms median, %.2f of the making (median of the rounds)" % (
                road, statistics.median(r["groups_ms"] for r in results if "groups_ms" in r),
                statistics.median(groups)))
    # The making and the first isolines over the build beside's, round by round (the roads of a round
    # run next to each other): the median of those ratios, by wall and by CPU time.
    nan = float("nan")
    for kind in ("shared nodes", "element-wise"):
        ours, beside = runs.get("ours, " + kind), runs.get("beside, " + kind)
        if ours and beside:
            wall = [(o["create_ms"] + o["isolines_ms"]) / (b["create_ms"] + b["isolines_ms"])
                    for o, b in zip(ours, beside)]
            cpu = [(o.get("create_cpu_ms", nan) + o.get("isolines_cpu_ms", nan)) /
                   (b.get("create_cpu_ms", nan) + b.get("isolines_cpu_ms", nan)) for o, b in zip(ours, beside)]
            print("%-26s making and first isolines over the build beside's: median of %d rounds %.2f "
                  "(%.2f to %.2f), by CPU %.2f" % ("ours, " + kind, len(wall), statistics.median(wall),
                                                  min(wall), max(wall), statistics.median(cpu)))
    return rows


def paired(ours, beside, key):
    """The median of the per-round ratios of ours over beside (both timed in each round) and a 90 %
    interval of that median, by resampling the rounds (a fixed seed)."""
    import random
    ratios = [key(a) / key(b) for a, b in zip(ours, beside)]
    draw = random.Random(140)
    medians = sorted(statistics.median(draw.choices(ratios, k=len(ratios))) for _ in range(2000))
    return statistics.median(ratios), medians[100], medians[1899]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", nargs="?", default=DEFAULT_PROGRAM)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--triangles", type=float, default=1070700)
    parser.add_argument("--layouts", default=",".join(LAYOUTS))
    parser.add_argument("--order", choices=["file", "made"], default="file")
    parser.add_argument("--no-text", action="store_true", help="leave out the roads from the text file")
    parser.add_argument("--settle", type=float, default=3.0,
                        help="seconds to wait before each road, so that it meets memory the system has taken back")
    parser.add_argument("--beside", default=None, help="another build of mesh_process to time too")
    parser.add_argument("--shared-only", action="store_true", help="leave out the element-wise roads")
    args = parser.parse_args()
    debian_python.ensure(["matplotlib", "numpy"], ["python3-matplotlib", "python3-numpy"], __file__, sys.argv[1:])
    import numpy as np
    core = max(os.sched_getaffinity(0))
    summary = {}
    pairs = {}  # per layout: (road kind, what, median ratio, interval low, high)
    for layout in args.layouts.split(","):
        if layout not in LAYOUTS:
            parser.error("unknown layout %s" % layout)
        folder = tempfile.mkdtemp(prefix="tq-mesh-process-")
        try:
            make_layout(np, args.program, layout, folder, args.triangles)
            if args.order == "file":
                file_order(np, folder)
            roads = {
                "ours, shared nodes": [args.program, "run", folder, "shared"],
                "floor, shared nodes": [args.program, "floor", folder, "shared"],
                "ours, element-wise": [args.program, "run", folder, "elementwise"],
                "floor, element-wise": [args.program, "floor", folder, "elementwise"],
            }
            if not args.no_text:
                subprocess.run([args.program, "text", folder], check=True)
                roads["ours text, shared nodes"] = [args.program, "run", folder, "shared", "text"]
                roads["ours text, element-wise"] = [args.program, "run", folder, "elementwise", "text"]
            roads["matplotlib"] = [sys.executable, "-c", TRICONTOUR, folder]
            if args.beside:
                roads["beside, shared nodes"] = [args.beside, "run", folder, "shared"]
                roads["beside, element-wise"] = [args.beside, "run", folder, "elementwise"]
                if not args.no_text:
                    roads["beside text, shared nodes"] = [args.beside, "run", folder, "shared", "text"]
                    roads["beside text, element-wise"] = [args.beside, "run", folder, "elementwise", "text"]
            if args.shared_only:
                roads = {name: command for name, command in roads.items() if "element" not in name}
            runs = {name: [] for name in roads}
            load_before = os.getloadavg()[0]
            names = list(roads)
            for r in range(max(args.rounds, 1)):
                for name in (names if r % 2 == 0 else names[::-1]):
                    time.sleep(args.settle)
                    runs[name].append(timed(roads[name], core))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        first = runs[names[0]][0]
        info = ("%d nodes, %d elements, 19 levels, %s order; each road a fresh process pinned to core %d, "
                "%d rounds alternating, %.0f s apart; load average %.1f before, %.1f after, on %d cores" % (
                    first["nodes"], first["elements"], args.order, core, args.rounds, args.settle, load_before,
                    os.getloadavg()[0], os.cpu_count()))
        summary[layout] = report(layout, runs, info)
        # Paired by round: the load a round meets weighs on both builds alike.
        for kind in ("shared nodes", "element-wise"):
            ours, beside = runs.get("ours, " + kind), runs.get("beside, " + kind)
            if ours and beside:
                for what, key in (("first isolines", lambda r: r["isolines_ms"]),
                                  ("making and first isolines", lambda r: r["create_ms"] + r["isolines_ms"])):
                    median, lo, hi = paired(ours, beside, key)
                    pairs.setdefault(layout, []).append((kind, what, median, lo, hi))
                    print("%-26s %s over the build beside, median of %d paired rounds: %.3f [%.3f, %.3f]" % (
                        "ours, " + kind, what, len(ours), median, lo, hi))
    print("\nmake: CreateNodesAndElements (ours), Triangulation (matplotlib); isolines: CreateIsolines and "
          "ConnectIsolines (ours), Axes.tricontour (matplotlib); whole: both, best and median of the wall time; "
          "CPU: their best CPU time (user and system); process: the process's best wall time from outside "
          "(interpreter and imports included for matplotlib); peak MiB: the process's peak resident memory; held "
          "MiB: the making's peak over the resident memory it leaves; "
          "whole/mpl and CPU/mpl: best over matplotlib's best; read: reading the text file (ours from text)")
    print("\nBy the median (ms): first isolines over the build beside, the making over its floor, the whole over "
          "matplotlib's whole")
    print("| layout | road | first isolines | beside | ratio | CPU ratio | making | floor | ratio | CPU ratio | whole "
          "| over matplotlib |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for layout, rows in summary.items():
        for kind in ("shared nodes", "element-wise"):
            ours, beside, floor = (rows.get("%s, %s" % (r, kind)) for r in ("ours", "beside", "floor"))
            if not ours:
                continue
            print("| %s | %s | %.0f | %s | %s | %s | %.0f | %s | %s | %s | %.0f | %.2f |" % (
                layout, kind, ours["lines_median"], "%.0f" % beside["lines_median"] if beside else "-",
                "%.2f" % (ours["lines_median"] / beside["lines_median"]) if beside else "-",
                "%.2f" % (ours["lines_cpu"] / beside["lines_cpu"]) if beside else "-", ours["make_median"],
                "%.0f" % floor["make_median"] if floor else "-",
                "%.2f" % (ours["make_median"] / floor["make_median"]) if floor else "-",
                "%.2f" % (ours["make_cpu"] / floor["make_cpu"]) if floor else "-", ours["whole_median"],
                ours["ratio_median"]))
    if pairs:
        print("\nPaired by round: the median of the per-round ratios over the build beside [90 % interval]")
        print("| layout | road | first isolines | making and first isolines |")
        print("|---|---|---|---|")
        for layout, paired_rows in pairs.items():
            for kind in ("shared nodes", "element-wise"):
                cells = {what: "%.3f [%.3f, %.3f]" % (m, lo, hi) for k, what, m, lo, hi in paired_rows if k == kind}
                if cells:
                    print("| %s | %s | %s | %s |" % (layout, kind, cells["first isolines"],
                                                    cells["making and first isolines"]))
    print("\n| layout | road | making ms | whole ms | peak MiB | held MiB | over matplotlib's whole |")
    print("|---|---|---|---|---|---|---|")
    for layout, rows in summary.items():
        for name, row in rows.items():
            print("| %s | %s | %.0f | %.0f | %.0f | %.1f | %.2f |" % (layout, name, row["make"], row["whole"],
                                                                    row["peak"], row["held"], row["ratio"]))


if __name__ == "__main__":
    sys.exit(main())
