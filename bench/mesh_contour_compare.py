#!/usr/bin/python3
"""Mesh isolines against matplotlib's tricontour on the same mesh, in one run.

Runs bench/mesh_isoline_bench (1000 x 1000 nodes, two triangles per cell, a
smooth and a pure-noise field, 11 levels, one thread), which times the mesh
isoline overlay as it is now and as it was before (unnamed segment ends) side
by side and writes the mesh, the fields and its polylines to a temporary
folder. Then times tricontour's calculation on the same values and levels
(a contour generator over the triangulation, one `create_contour` per level,
the triangulation's neighbours already computed, as the overlay's mesh has
its derived data), and checks that both give the same polylines: per level
the count, the closed count, the vertex counts, each polyline's mean point
and every vertex, within 1e-9. Our engine moves each level by 1e-7 of its
value (a node at a level counts as below it): the check gives tricontour the
levels so moved, so that the vertices can be compared at all; the timing
gives it the levels as they are. Prints min and median over the repetitions,
the ratios, and the process peaks of both (`--peak` of the bench, now and
before; the same contouring in a fresh Python process), with the load
average and core count; beside each peak, the contouring's own memory
(the peak less the resident size just before it), and both as ratios of
matplotlib's.
`--order` sets the order of the elements (cell: cell by cell, the default;
lower-upper: the first triangle of every cell, then the second; random: a
fixed pseudo-random permutation): the bench builds its mesh in that order and
writes its triangles so, and tricontour gets the same triangles in the same
order.
Installs python3-matplotlib (Debian) when it is missing; the tests do not
need it.

Then, per element order, the goal's cases pinned to one core (taskset), the
roads alternating, --rounds processes each (at least 5), the best warm run
of each process counted, freed memory kept for reuse (bench/pinned_runs.py):
contourpy's pure noise (seed 2187, 11 levels k / 12) and the smooth field,
over the data area (the view a chart uses, nodes on its edge) now and on
the segment walk (every element walked, its segments chained: the road such
a view took before), now over a view 1 % wider than the mesh, and
tricontour: min and median, the ratios, the floor (writing the output points
once, into memory a warm run has already touched, and into new memory), and
what the mesh's walk order costs to make and hold. Then views smaller than the
mesh, as a chart zoomed in shows it (the mesh's left half, and a hundredth of
it), now against the segment walk, pinned and alternating the same way. "now"
is the overlay as it is; the segment walk is the road before lines were
traced, measured in the same run.
Without --order, all three orders in turn.

The bench is built optimized, in build/bench:
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF
  cmake --build build/bench

usage: bench/mesh_contour_compare.py [path/to/mesh_isoline_bench] [--repeat N] [--rounds N] [--core C]
                                     [--order cell|lower-upper|random|all] [--pinned-only]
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
DEFAULT_BENCH = os.path.join(HERE, "..", "build", "bench", "bin", "mesh_isoline_bench")
FIELDS = ("smooth", "noise", "random")
# The fields set against tricontour pinned and alternating: contourpy's pure
# noise (numpy's generator, seed 2187, as contourpy.util.data.random makes
# it), 11 levels k / 12, and the smooth field.
PINNED = ("random", "smooth")

TRICONTOUR_RUNS = r"""
import json, os, sys, time, numpy as np, matplotlib.tri as mt
from matplotlib import _tri
folder, name, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
xy = np.fromfile(os.path.join(folder, "nodes.xy"), dtype="<f8").reshape(2, -1)
t = np.fromfile(os.path.join(folder, "triangles.i32"), dtype="<i4").reshape(-1, 3)
z = np.fromfile(os.path.join(folder, name + ".z"), dtype="<f8")
levels = [float(np.float32(l)) for l in open(os.path.join(folder, name + ".levels")) if l.strip()]
cpp = mt.Triangulation(xy[0].copy(), xy[1].copy(), t).get_cpp_triangulation()
_tri.TriContourGenerator(cpp, z).create_contour(levels[0])  # neighbours found and kept
times, cpu = [], []
for _ in range(runs):
    c0 = time.thread_time()
    t0 = time.perf_counter()
    g = _tri.TriContourGenerator(cpp, z)
    found = [g.create_contour(level) for level in levels]
    times.append((time.perf_counter() - t0) * 1000.0)
    cpu.append((time.thread_time() - c0) * 1000.0)
print(json.dumps({"ms": times, "cpu_ms": cpu, "polylines": sum(len(f[0]) for f in found),
                  "vertices": sum(len(s) for f in found for s in f[0])}))
"""


def write_random(folder):
    """contourpy.util.data.random's values for 1000 x 1000 (seed 2187) as floats, and the levels k / 12."""
    import numpy as np
    z = np.random.default_rng(2187).uniform(size=(NODES, NODES))
    z.astype("<f4").tofile(os.path.join(folder, "random.f32"))
    with open(os.path.join(folder, "random.levels"), "w") as f:
        for k in range(1, 12):
            f.write("%.9g\n" % float(np.float32(k / 12.0)))


def run_pinned(bench, folder, order, rounds, core):
    """Per field and road, each process's best warm run, the roads alternating."""
    env = dict(os.environ, TQ_MESH_ISOLINE_FIELDS=folder, TQ_MESH_ISOLINE_ORDER=order)
    runs = str(pinned_runs.RUNS)
    results = {}
    for name in PINNED:
        # The view a chart uses first: the data area, nodes on its edge.
        roads = {
            "now": lambda: pinned_runs.pinned([bench, "--time", name, "now", runs, "data"], core, env),
            "segment walk": lambda: pinned_runs.pinned([bench, "--time", name, "walk", runs, "data"], core, env),
            "now, view 1 % wider": lambda: pinned_runs.pinned([bench, "--time", name, "now", runs, "wider"], core,
                                                              env),
            "tricontour": lambda: pinned_runs.pinned([sys.executable, "-c", TRICONTOUR_RUNS, folder, name, runs],
                                                     core, env),
        }
        results[name] = pinned_runs.alternate(roads, rounds)
    return results


# Views smaller than the mesh, as a chart zoomed in shows it: its left half and a hundredth of it.
VIEWS = (("half", "half view"), ("zoom", "zoomed view"))


def run_views(bench, folder, order, rounds, core):
    """Per field and view smaller than the mesh, now against the segment walk, the roads alternating."""
    env = dict(os.environ, TQ_MESH_ISOLINE_FIELDS=folder, TQ_MESH_ISOLINE_ORDER=order)
    runs = str(pinned_runs.RUNS)
    results = {}
    for name in PINNED:
        roads = {}
        for view, label in VIEWS:
            roads["now, " + label] = (lambda v=view: pinned_runs.pinned(
                [bench, "--time", name, "now", runs, v], core, env))
            roads["segment walk, " + label] = (lambda v=view: pinned_runs.pinned(
                [bench, "--time", name, "walk", runs, v], core, env))
        results[name] = pinned_runs.alternate(roads, rounds)
    return results


def print_views(results):
    print("views smaller than the mesh (the left half; a hundredth, [-0.1, 0.1]^2): now against the segment walk, "
          "pinned and alternating as above")
    print("%-7s %-28s %9s %9s %9s %9s %10s" % ("field", "road", "min ms", "median ms", "min/walk", "med/walk",
                                             "polylines"))
    for name, (warm, info) in results.items():
        for _, label in VIEWS:
            walk = warm["segment walk, " + label]
            for road in ("now, " + label, "segment walk, " + label):
                times = warm[road]
                print("%-7s %-28s %9.1f %9.1f %9.3f %9.3f %10d" % (
                    name, road, min(times), statistics.median(times), min(times) / min(walk),
                    statistics.median(times) / statistics.median(walk), info[road]["polylines"]))


def print_pinned(results, order, core):
    print("pinned to core %d, alternating, %d runs a process, its best warm run counted, freed memory kept for "
          "reuse, elements %s: %s" % (core, pinned_runs.RUNS, order, machine()))
    print("views: now and the segment walk (the road of a data-area view before) over the data area; the last "
          "road's view 1 % wider than the mesh")
    print("%-7s %-22s %9s %9s %9s %9s %9s %10s" % ("field", "road", "min ms", "median ms", "min/tric", "med/tric",
                                                 "goal<=0.5", "polylines"))
    for name, (warm, info) in results.items():
        tmin, tmed = min(warm["tricontour"]), statistics.median(warm["tricontour"])
        for road, times in warm.items():
            ratio = statistics.median(times) / tmed
            print("%-7s %-22s %9.1f %9.1f %9.3f %9.3f %9s %10d" % (
                name, road, min(times), statistics.median(times), min(times) / tmin, ratio,
                ("met" if max(ratio, min(times) / tmin) <= 0.5 else "NOT met") if road == "now" else "",
                info[road]["polylines"]))
        now = info["now"]
        floor = now["warm_floor_ms"]
        print("%-7s floor (writing the %d points once) %.1f ms into memory written before, as a warm run finds it "
              "(%.1f ms into new memory): now min %.1f = %.2f x the floor, tricontour %.2f x; the mesh's walk order: "
              "made in %.0f ms, %.1f MiB" % (
                  name, now["vertices"], floor, now["floor_ms"], min(warm["now"]), min(warm["now"]) / floor,
                  tmin / floor, now["walk_build_ms"], now["walk_mib"]))
        tcpu = min(info["tricontour"]["cpu_all"])
        print("%-7s thread CPU time, min (load-proof): %s" % (name, "; ".join(
            "%s %.0f ms = %.3f of tricontour" % (road, min(info[road]["cpu_all"]), min(info[road]["cpu_all"]) / tcpu)
            for road in warm)))
        print("%-7s per road (ms, warm): %s" % (name, "; ".join(
            "%s: %s" % (road, " ".join("%.0f" % t for t in times)) for road, times in warm.items())))
ORDERS = ("cell", "lower-upper", "random")
NODES = 1000
TOLERANCE = 1e-9


def ensure_matplotlib():
    debian_python.ensure(["matplotlib", "numpy"], ["python3-matplotlib", "python3-numpy"], __file__, sys.argv[1:])


def machine():
    load = os.getloadavg()
    return "load average %.2f %.2f %.2f on %d cores" % (load[0], load[1], load[2], os.cpu_count())


def run_ours(bench, folder, repeat, order):
    env = dict(os.environ, TQ_MESH_ISOLINE_FIELDS=folder, TQ_MESH_ISOLINE_REPEAT=str(repeat),
               TQ_MESH_ISOLINE_ORDER=order)
    out = subprocess.run([bench, "--benchmark_format=json"], check=True, env=env,
                         stdout=subprocess.PIPE).stdout
    results, threads = {}, {}
    for b in json.loads(out)["benchmarks"]:
        name = b["run_name"].split("/")
        (threads if name[0] == "BM_MeshIsolinesThreads" else results)[FIELDS[int(name[1])]] = b
    return results, threads


def load_mesh(folder):
    import numpy as np
    xy = np.fromfile(os.path.join(folder, "nodes.xy"), dtype="<f8").reshape(2, NODES * NODES)
    triangles = np.fromfile(os.path.join(folder, "triangles.i32"), dtype="<i4").reshape(-1, 3)
    return xy[0].copy(), xy[1].copy(), triangles


def load_field(folder, name):
    import numpy
    import numpy as np
    z = np.fromfile(os.path.join(folder, name + ".z"), dtype="<f8")
    with open(os.path.join(folder, name + ".levels")) as f:
        # The levels are floats: the same values as ours, not their nine-digit text.
        levels = [float(numpy.float32(line)) for line in f if line.strip()]
    return z, levels


def run_tricontour(triangulation, z, levels, repeat):
    from matplotlib import _tri
    cpp = triangulation.get_cpp_triangulation()
    # Neighbours and boundaries are computed on first use and kept.
    _tri.TriContourGenerator(cpp, z).create_contour(levels[0])
    times, found = [], None
    for _ in range(repeat):
        t0 = time.perf_counter()
        generator = _tri.TriContourGenerator(cpp, z)
        found = [generator.create_contour(level) for level in levels]
        times.append((time.perf_counter() - t0) * 1000.0)
    return times, found


def moved(level):
    """The level as the isoline engine compares it."""
    return -1e-18 if level == 0.0 else level + level / 1e7


def theirs_as_lines(found):
    """Per level a list of (closed, vertices) with a closed line's repeated first vertex dropped."""
    levels = []
    for segs, kinds in found:
        lines = []
        for seg, kind in zip(segs, kinds):
            closed = len(kind) > 0 and int(kind[-1]) == 79
            lines.append((closed, seg[:-1] if closed else seg))
        levels.append(lines)
    return levels


def ours_as_lines(folder, name, count):
    import numpy as np
    data = open(os.path.join(folder, name + ".lines"), "rb").read()
    levels = [[] for _ in range(count)]
    at = 0
    while at < len(data):
        level, closed, n = np.frombuffer(data, dtype="<i4", count=3, offset=at)
        at += 12
        vertices = np.frombuffer(data, dtype="<f8", count=2 * int(n), offset=at).reshape(-1, 2)
        at += 16 * int(n)
        levels[int(level)].append((bool(closed), vertices))
    return levels


def compare(ours, theirs):
    """The first difference found, or None."""
    import numpy as np
    for k, (a, b) in enumerate(zip(ours, theirs)):
        if len(a) != len(b):
            return "level %d: %d polylines against %d" % (k, len(a), len(b))
        if not a:
            continue

        def keys(lines):
            closed = np.array([c for c, _ in lines], dtype=np.int64)
            counts = np.array([len(v) for _, v in lines], dtype=np.int64)
            means = np.array([v.mean(axis=0) for _, v in lines])
            order = np.lexsort((means[:, 1], means[:, 0], counts, closed))
            # Each polyline's vertices, sorted within the polyline, polylines in key order.
            vertices = np.concatenate([lines[i][1] for i in order])
            owner = np.repeat(np.arange(len(order)), counts[order])
            # Sorted on a coarse grid, so that rounding does not turn two near ties.
            coarse = np.round(vertices / 1e-7)
            vertices = vertices[np.lexsort((vertices[:, 1], vertices[:, 0], coarse[:, 1], coarse[:, 0], owner))]
            return closed[order], counts[order], means[order], vertices, owner

        ca, na, ma, va, owner = keys(a)
        cb, nb, mb, vb, _ = keys(b)
        if ca.sum() != cb.sum():
            return "level %d: %d closed against %d" % (k, ca.sum(), cb.sum())
        if not np.array_equal(ca, cb) or not np.array_equal(na, nb):
            return "level %d: vertex counts differ" % k
        if not np.allclose(ma, mb, rtol=0, atol=TOLERANCE):
            return "level %d: polylines differ (mean points up to %.3g apart)" % (k, np.abs(ma - mb).max())
        # Vertices closer than the coarse grid (a line around a node) may still
        # sort apart by rounding: such polylines are matched vertex by vertex.
        apart = np.abs(va - vb).max(axis=1) > TOLERANCE
        for line in np.unique(owner[apart]):
            pa, pb = va[owner == line], vb[owner == line]
            if nearest(pa, pb) > TOLERANCE or nearest(pb, pa) > TOLERANCE:
                return "level %d: vertices up to %.3g apart" % (k, max(nearest(pa, pb), nearest(pb, pa)))
    return None


def nearest(a, b):
    """The largest distance (per coordinate) from a point of a to the nearest of b."""
    import numpy as np
    worst = 0.0
    for i in range(0, len(a), 1024):
        d = np.abs(a[i:i + 1024, None, :] - b[None, :, :]).max(axis=2)
        worst = max(worst, float(d.min(axis=1).max()))
    return worst


PEAK_SCRIPT = r"""
import os, sys, time, numpy as np, matplotlib.tri as mt
from matplotlib import _tri
folder, name = sys.argv[1], sys.argv[2]
xy = np.fromfile(os.path.join(folder, "nodes.xy"), dtype="<f8").reshape(2, -1)
t = np.fromfile(os.path.join(folder, "triangles.i32"), dtype="<i4").reshape(-1, 3)
z = np.fromfile(os.path.join(folder, name + ".z"), dtype="<f8")
levels = [float(np.float32(l)) for l in open(os.path.join(folder, name + ".levels")) if l.strip()]
tri = mt.Triangulation(xy[0].copy(), xy[1].copy(), t)
cpp = tri.get_cpp_triangulation()
def status(key):
    for line in open("/proc/self/status"):
        if line.startswith(key):
            return float(line.split()[1]) / 1024.0
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
resident = status("VmRSS:")
t0 = time.perf_counter()
g = _tri.TriContourGenerator(cpp, z)
found = [g.create_contour(level) for level in levels]
ms = (time.perf_counter() - t0) * 1000.0
print('{"resident_mib": %.1f, "peak_mib": %.1f, "ms": %.1f}' % (resident, status("VmHWM:"), ms))
"""


def peaks(bench, folder, name, order):
    env = dict(os.environ, TQ_MESH_ISOLINE_ORDER=order, TQ_MESH_ISOLINE_FIELDS=folder)

    def run(command):
        return json.loads(subprocess.run(command, check=True, stdout=subprocess.PIPE, env=env).stdout)
    return (run([bench, "--peak", name]), run([bench, "--peak", name, "walk"]),
            run([sys.executable, "-c", PEAK_SCRIPT, folder, name]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bench", nargs="?", default=DEFAULT_BENCH)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--order", choices=ORDERS + ("all",), default="all",
                        help="the order of the elements (all: each in turn)")
    parser.add_argument("--rounds", type=int, default=5, help="pinned processes per road (at least 5)")
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1, help="the core all pinned runs share")
    parser.add_argument("--pinned-only", action="store_true",
                        help="only the pinned, alternating runs (no unpinned table, polyline check or peaks)")
    args = parser.parse_args()
    args.repeat = max(args.repeat, 3)
    args.rounds = max(args.rounds, 5)
    ensure_matplotlib()
    orders = ORDERS if args.order == "all" else (args.order,)
    for order in orders:
        compare_order(args, order)
        print()


def compare_order(args, order):
    import matplotlib.tri as mt
    args.order = order
    print("mesh_contour_compare: %s (shared machine: other builds run beside it); elements %s" % (
        machine(), args.order))
    folder = tempfile.mkdtemp(prefix="mesh_contour_compare_")
    try:
        write_random(folder)
        if args.pinned_only:
            # The fields and the mesh in the folder, from one short unpinned run.
            subprocess.run([args.bench, "--benchmark_filter=BM_MeshIsolines/[02]/"], check=True,
                           stdout=subprocess.DEVNULL,
                           env=dict(os.environ, TQ_MESH_ISOLINE_FIELDS=folder, TQ_MESH_ISOLINE_ORDER=order,
                                    TQ_MESH_ISOLINE_REPEAT="3", TQ_MESH_ISOLINE_UNNAMED="0"))
            print_pinned(run_pinned(args.bench, folder, args.order, args.rounds, args.core), args.order, args.core)
            print_views(run_views(args.bench, folder, args.order, args.rounds, args.core))
            return
        ours, threads = run_ours(args.bench, folder, args.repeat, args.order)
        print_pinned(run_pinned(args.bench, folder, args.order, args.rounds, args.core), args.order, args.core)
        print_views(run_views(args.bench, folder, args.order, args.rounds, args.core))
        x, y, triangles = load_mesh(folder)
        triangulation = mt.Triangulation(x, y, triangles)
        print("%-7s %-18s %10s %10s %10s %10s" % ("field", "", "min ms", "median ms", "min/tric", "med/tric"))
        for name in FIELDS:
            z, levels = load_field(folder, name)
            times, found = run_tricontour(triangulation, z, levels, args.repeat)
            tmin, tmed = min(times), statistics.median(times)
            row = ours[name]
            for label, best, median in (
                    ("now", row["named_best_ms"], row["named_median_ms"]),
                    ("segment walk", row["walk_best_ms"], row["walk_median_ms"]),
                    ("before (unnamed)", row["unnamed_best_ms"], row["unnamed_median_ms"]),
                    ("tricontour", tmin, tmed)):
                print("%-7s %-18s %10.1f %10.1f %10.3f %10.3f" % (name, label, best, median, best / tmin,
                                                               median / tmed))
            print("%-7s now/segment walk: min %.3f, median %.3f; same polylines as the segment walk: %s, "
                  "as unnamed: %s" % (
                      name, row["named_best_ms"] / row["walk_best_ms"],
                      row["named_median_ms"] / row["walk_median_ms"],
                      "yes" if row["same_as_walk"] == 1 else "NO",
                      "yes" if row["same_as_before"] == 1 else "NO"))
            from matplotlib import _tri
            generator = _tri.TriContourGenerator(triangulation.get_cpp_triangulation(), z)
            same_levels = [generator.create_contour(moved(level)) for level in levels]
            difference = compare(ours_as_lines(folder, name, len(levels)), theirs_as_lines(same_levels))
            print("%-7s polylines %d, vertices %d; against tricontour: %s" % (
                name, row["polylines"], row["vertices"], difference or "same"))
            t = threads.get(name)
            if t:
                print("%-7s threads: one %.1f / %.1f ms, %d threads %.1f / %.1f ms (min / median); %d over one: "
                      "min %.3f, median %.3f%s" % (
                          name, t["one_best_ms"], t["one_median_ms"], int(t["run_name"].split("/")[2]),
                          t["many_best_ms"], t["many_median_ms"], int(t["run_name"].split("/")[2]),
                          t["many_over_one_best"], t["many_over_one_median"],
                          "" if t.get("measured", 1) == 1 else " (not measured: load %.1f)" % t["load"]))
            mine, before, theirs = peaks(args.bench, folder, name, args.order)
            # A first contouring in a fresh process: its memory comes from the system.
            # The contouring's own memory (its increment): the peak during it
            # less the resident size just before, both sides measured alike.
            for label, p in (("now", mine), ("walk", before), ("matplotlib", theirs)):
                print("%-7s fresh process, %-10s peak MiB %6.0f, resident before contouring %6.0f, "
                      "contouring's own %6.0f; %8.1f ms" % (name, label, p["peak_mib"], p["resident_mib"],
                                                            p["peak_mib"] - p["resident_mib"], p["ms"]))
            own = lambda p: max(p["peak_mib"] - p["resident_mib"], 1.0)
            print("%-7s now/matplotlib: process peak %.2f, contouring's own %.2f" % (
                name, mine["peak_mib"] / theirs["peak_mib"], own(mine) / own(theirs)))
        print("mesh_contour_compare: %s" % machine())
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
