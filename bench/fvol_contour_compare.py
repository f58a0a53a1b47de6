#!/usr/bin/python3
"""Isolines of a finite-volume harbour mesh of quadrangles and triangles with dry cells, against the same
scene on an all-triangle mesh, per output point, in one run.

Runs bench/fvol_isoline_bench (see its opening comment: 870 x 870 lattice cells of 10 m, a coast, a
harbour basin with piers, breakwaters and an island dry; a wave model's water level, 11 levels; the
finite-volume overlay drawn as finite elements without smooth edges, a 1000 x 1000 pixel chart, one
thread): the mixed mesh (the coastal band in triangles, the open water in quadrangles, about 1.03 M
cells) and the all-triangle mesh (every lattice cell in two triangles, about 1.51 M cells), each on the
road the overlay takes now and on the element walk (every element walked, its segments chained).

First, per mesh, what it holds and whether the overlay now gives the walk's polylines (counts, closed
flags, vertices bit for bit) and whether the trace served it (else the elements were walked). Then the
roads pinned with taskset to the given cores, taking turns (the order turned each round), --rounds
processes each (at least 5), RUNS contourings a process, the best warm run of each process counted,
freed memory kept for reuse (bench/pinned_runs.py): min and median milliseconds (and of the thread's
CPU time, which time spent waiting for the core does not inflate), the polylines and
vertices (output points), milliseconds per million output points, and the key figure, the mixed mesh's
milliseconds per output point over the all-triangle mesh's as traced, min and median (goal: at most
1.2); the mixed mesh's element walk beside it for reference. Then the mixed mesh over views smaller than
its data area, as a chart zoomed in shows it (the western half; a hundredth over the open water, where a
cell is some 11 pixels and quadrangles are cut into parts), now against the element walk, pinned and
alternating the same way. Then each mesh's contouring once in a fresh process: its resident memory
before and its peak during the contouring. The load average before and after.

With TQ_FVOL_ISOLINE_CELLS=1 in the environment the cells are drawn as cells instead (each cut into side
triangles around its centre, which holds the cell's value), on both roads.

The bench is built optimized, in build/bench:
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF
  cmake --build build/bench --target fvol_isoline_bench

usage: bench/fvol_contour_compare.py [path/to/fvol_isoline_bench] [--rounds N] [--runs N] [--cores LIST]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

import pinned_runs

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BENCH = os.path.join(HERE, "..", "build", "bench", "bin", "fvol_isoline_bench")
MESHES = ("triangles", "mixed")
# (mesh, road): the goal's pair first, then the walks for reference.
ROADS = (("triangles", "now"), ("mixed", "now"), ("mixed", "walk"), ("triangles", "walk"))
GOAL = 1.2
# Views smaller than the data area: (bench name, label).
VIEWS = (("half", "western half"), ("zoom", "a hundredth"))


def machine():
    load = os.getloadavg()
    return "load average %.2f %.2f %.2f on %d cores" % (load[0], load[1], load[2], os.cpu_count())


def print_checks(bench, cores):
    print("%-20s %9s %9s %11s %9s %7s %10s %7s %9s %10s %9s" % (
        "mesh", "cells", "triangles", "quadrangles", "dry", "cell px", "crossings", "traced", "polylines",
        "vertices", "as walk"))
    for mesh in MESHES:
        c = pinned_runs.pinned([bench, "--check", mesh], cores)
        print_check(mesh, c)
    for view, label in VIEWS:
        print_check("mixed, " + label, pinned_runs.pinned([bench, "--check", "mixed", view], cores))
    print("(crossings: level crossings per element, about, as the trace reckons whether to serve; "
          "as walk: the overlay's polylines against the element walk's)")


def print_check(mesh, c):
    print("%-20s %9d %9d %11d %9d %7.2f %10.2f %7s %9d %10d %9s" % (
        mesh, c["cells"], c["triangles"], c["quadrangles"], c["dry"], max(c["cell_px"]),
        c["crossings_per_element"], "yes" if c["traced"] else "no", c["polylines"], c["vertices"],
        "same" if c["same_as_walk"] else "DIFFERENT"))


def run_pinned(bench, rounds, runs, cores):
    roads = {}
    for mesh, road in ROADS:
        roads["%s %s" % (mesh, road)] = (lambda m=mesh, r=road:
                                         pinned_runs.pinned([bench, "--time", m, r, str(runs)], cores))
    return pinned_runs.alternate(roads, rounds)


def print_pinned(warm, info):
    print("%-16s %9s %9s %9s %10s %12s %12s %10s %10s" % (
        "road", "min ms", "median ms", "polylines", "vertices", "min ms/Mpt", "med ms/Mpt", "cpu min", "cpu med"))
    per_point = {}
    for name, times in warm.items():
        points = info[name]["vertices"] / 1e6
        per_point[name] = (min(times) / points, statistics.median(times) / points)
        cpu = info[name]["cpu_all"]
        print("%-16s %9.1f %9.1f %9d %10d %12.1f %12.1f %10.1f %10.1f" % (
            name, min(times), statistics.median(times), info[name]["polylines"], info[name]["vertices"],
            per_point[name][0], per_point[name][1], min(cpu), statistics.median(cpu)))
    base = per_point["triangles now"]
    for name in ("mixed now", "mixed walk", "triangles walk"):
        ratio = (per_point[name][0] / base[0], per_point[name][1] / base[1])
        goal = ""
        if name == "mixed now":
            goal = "; goal <= %.1f: %s" % (GOAL, "met" if max(ratio) <= GOAL else "NOT met")
        print("%s over triangles now, ms per output point: min %.3f, median %.3f%s" % (name, ratio[0], ratio[1],
                                                                                      goal))
    for name in warm:
        i = info[name]
        print("%-16s floor (writing the %d points once) %.1f ms into memory written before, %.1f ms into new "
              "memory; mesh built in %.0f ms, its walk order made in %.0f ms, %.1f MiB" % (
                  name, i["vertices"], i["warm_floor_ms"], i["floor_ms"], i["build_ms"], i["walk_build_ms"],
                  i["walk_mib"]))
    print("per process, best warm ms: " + "; ".join(
        "%s: %s" % (name, " ".join("%.0f" % t for t in times)) for name, times in warm.items()))


def run_views(bench, rounds, runs, cores):
    roads = {}
    for view, label in VIEWS:
        for road in ("now", "walk"):
            roads["%s, %s" % (road, label)] = (lambda v=view, r=road: pinned_runs.pinned(
                [bench, "--time", "mixed", r, str(runs), v], cores))
    return pinned_runs.alternate(roads, rounds)


def print_views(warm, info):
    print("the mixed mesh over views smaller than its data area: now against the element walk, pinned and "
          "alternating as above")
    print("%-22s %9s %9s %9s %9s %9s %10s" % ("road", "min ms", "median ms", "min/walk", "med/walk", "polylines",
                                            "vertices"))
    for _, label in VIEWS:
        walk = warm["walk, " + label]
        for road in ("now, " + label, "walk, " + label):
            times = warm[road]
            print("%-22s %9.1f %9.1f %9.3f %9.3f %9d %10d" % (
                road, min(times), statistics.median(times), min(times) / min(walk),
                statistics.median(times) / statistics.median(walk), info[road]["polylines"],
                info[road]["vertices"]))


def print_peaks(bench):
    # A fresh process each: the first contouring's memory comes from the system (the walk order of an
    # all-triangle mesh, made on the first contouring and kept with the mesh, included).
    for mesh, road in ROADS:
        p = json.loads(subprocess.run([bench, "--peak", mesh, road], check=True, stdout=subprocess.PIPE).stdout)
        print("%-9s %-4s fresh process: peak MiB %6.0f, resident before contouring %6.0f, contouring's own %6.0f; "
              "%7.1f ms" % (mesh, road, p["peak_mib"], p["resident_mib"], p["peak_mib"] - p["resident_mib"],
                            p["ms"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bench", nargs="?", default=DEFAULT_BENCH)
    parser.add_argument("--rounds", type=int, default=5, help="pinned processes per road (at least 5)")
    parser.add_argument("--runs", type=int, default=5, help="contourings a process (at least 3)")
    parser.add_argument("--cores", default="4,5", help="the cores (taskset list) all pinned runs share")
    args = parser.parse_args()
    args.rounds = max(args.rounds, 5)
    args.runs = max(args.runs, 3)
    if not os.access(args.bench, os.X_OK):
        sys.exit("no bench at %s: build it first (see --help)" % args.bench)
    print("fvol_contour_compare: %s (shared machine: other builds run beside it)" % machine())
    print_checks(args.bench, args.cores)
    print("pinned to cores %s, alternating, %d processes a road, %d runs a process, its best warm run counted, "
          "freed memory kept for reuse" % (args.cores, args.rounds, args.runs))
    print_pinned(*run_pinned(args.bench, args.rounds, args.runs, args.cores))
    print_views(*run_views(args.bench, args.rounds, args.runs, args.cores))
    print_peaks(args.bench)
    print("fvol_contour_compare: %s" % machine())


if __name__ == "__main__":
    main()
