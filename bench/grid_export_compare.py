#!/usr/bin/python3
"""The isoline export whole beside gdal_contour on the same grids, in one run.

Runs BM_GridExportWhole of bench/grid_export_bench (one thread: reading the
grid file, the chart, the export class and WriteGridIsolines step by step,
1000 x 1000 nodes of 10 m in UTM zone 32, the noise at 11 levels and an
integer DEM at 99, a smoother integer DEM of few lines at 79), which also leaves each grid as a raster with header and
projection; the rasters are made GeoTIFFs (not timed), and gdal_contour
(gdal-bin from Debian, installed when missing; the tests do not need it)
writes the isolines of the same levels as a shapefile, alternating with our
bench, --rounds times. Prints the best and the median of each and the
ratios the export is held to: writing (shapefile set and XYZ file) over
contouring (at most 2 on the noise), and our export whole over gdal_contour
(at most 0.2 on the noise, at most 1 on the DEM); beside them the writers of
before (the shapefile library's own file, object and number calls, a printf
per vertex), timed once per round by the bench, and the floor of writing
(the same bytes saved from memory as the export saves them). Both write to
the same temporary folder.

Then the export as a user runs it, a process of its own: grid_export_process
(the page's program: reading the grid file, the chart, the class,
CreateIsolines, ConnectIsolines, WriteShapeFile, WriteXYZFile) on the same
grid files, alternating with gdal_contour on the GeoTIFF, both pinned to one
core, each timed whole from outside, --rounds times; the best of each and
their ratio (at most 1 on the DEMs), with the steps the process reports.
--beside PROGRAM times another build of the program in the same rounds (say,
the one before a change), with its ratio to gdal_contour.

The bench is built optimized, in build/bench:
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF
  cmake --build build/bench --target grid_export_bench grid_export_process

usage: bench/grid_export_compare.py [path/to/grid_export_bench] [--rounds N] [--fields noise,dem,smooth]
                                    [--beside path/to/another/grid_export_process]
"""
import argparse
import glob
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
DEFAULT_BENCH = os.path.join(HERE, "..", "build", "bench", "bin", "grid_export_bench")
FIELDS = [("noise", 0), ("dem", 1), ("smooth", 2)]
# The palette of each field in BM_GridExportWhole: classes and top value.
PALETTES = {0: (12, 1.0), 1: (100, 400.0), 2: (80, 400.0)}


def ours(bench, folder, fields):
    """The bench's counters per field."""
    env = dict(os.environ, TQ_BENCH_EXPORT_DIR=folder)
    wanted = "BM_GridExportWhole/(%s)/" % "|".join(str(field) for _, field in fields)
    out = subprocess.run([bench, "--benchmark_filter=" + wanted, "--benchmark_format=json"],
                         env=env, check=True, stdout=subprocess.PIPE, text=True).stdout
    found = {}
    for run in json.loads(out)["benchmarks"]:
        field = int(run["name"].split("/")[1])
        found[field] = run
    return found


def one_core():
    """The core both processes are pinned to: the last this script may run on."""
    return max(os.sched_getaffinity(0))


def pinned(core):
    return lambda: os.sched_setaffinity(0, {core})


def gdal(folder, name, core=None):
    """gdal_contour's wall milliseconds on the field's GeoTIFF, at the bench's levels."""
    tif = os.path.join(folder, name + ".tif")
    if not os.path.exists(tif):
        subprocess.run(["gdal_translate", "-q", "-of", "GTiff", os.path.join(folder, name + ".bil"), tif],
                       check=True)
    with open(os.path.join(folder, name + ".levels")) as f:
        levels = [l.strip() for l in f if l.strip()]
    out = os.path.join(folder, name + "-gdal.shp")
    for old in glob.glob(os.path.join(folder, name + "-gdal.*")):
        os.remove(old)
    t0 = time.perf_counter()
    subprocess.run(["gdal_contour", "-q", "-f", "ESRI Shapefile", "-a", "level", "-fl"] + levels + [tif, out],
                   check=True, preexec_fn=pinned(core) if core is not None else None)
    return (time.perf_counter() - t0) * 1000.0


def process(program, folder, name, field, core):
    """The export as a process of its own on the field's grid file: its wall milliseconds from
    outside and the steps it reports (read, class, create, connect, shp, xyz; polylines)."""
    classes, top = PALETTES[field]
    args = [program, os.path.join(folder, name + ".grd2"), os.path.join(folder, name + "-process.shp"),
            os.path.join(folder, name + "-process.xyz"), str(classes), repr(top)]
    env = dict(os.environ, TQCHART_NO_REGISTRY="1")
    t0 = time.perf_counter()
    out = subprocess.run(args, check=True, stdout=subprocess.PIPE, text=True, env=env,
                         preexec_fn=pinned(core)).stdout
    ms = (time.perf_counter() - t0) * 1000.0
    return ms, [float(v) for v in out.split()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench", nargs="?", default=DEFAULT_BENCH)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--process", default=None, help="grid_export_process (default: beside the bench)")
    parser.add_argument("--beside", default=None, help="another build of grid_export_process to time too")
    parser.add_argument("--fields", default=",".join(name for name, _ in FIELDS),
                        help="the fields to run, of " + ", ".join(name for name, _ in FIELDS))
    args = parser.parse_args()
    fields = [(name, field) for name, field in FIELDS if name in args.fields.split(",")]
    program = args.process or os.path.join(os.path.dirname(os.path.abspath(args.bench)), "grid_export_process")
    debian_python.ensure_commands(["gdal_contour", "gdal_translate"], ["gdal-bin"], __file__)
    folder = tempfile.mkdtemp(prefix="tq-grid-export-")
    counters = {field: [] for _, field in fields}
    peer = {field: [] for _, field in fields}
    alone = {field: [] for _, field in fields}
    alone_peer = {field: [] for _, field in fields}
    other = {field: [] for _, field in fields}
    reported = {field: [] for _, field in fields}
    load_before = os.getloadavg()[0]
    try:
        for _ in range(max(args.rounds, 1)):
            for field, run in ours(args.bench, folder, fields).items():
                counters[field].append(run)
            for name, field in fields:
                peer[field].append(gdal(folder, name))
        # The export as a process beside gdal_contour, both on one core.
        core = one_core()
        for _ in range(max(args.rounds, 1)):
            for name, field in fields:
                wall, steps = process(program, folder, name, field, core)
                alone[field].append(wall)
                reported[field].append(steps)
                alone_peer[field].append(gdal(folder, name, core))
                if args.beside:
                    other[field].append(process(args.beside, folder, name, field, core)[0])
        load_after = os.getloadavg()[0]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("load average %.1f before, %.1f after the processes, %.1f now, on %d cores" % (
        load_before, load_after, os.getloadavg()[0], os.cpu_count()))
    keys = ["read_ms", "contour_ms", "shp_ms", "xyz_ms", "write_ms", "floor_ms", "whole_ms", "before_shp_ms",
            "before_xyz_ms"]
    for name, field in fields:
        runs = counters[field]
        best = {k: min(r[k] for r in runs) for k in keys}
        first = runs[0]
        g = peer[field]
        print("\n%s: %d levels, %d polylines, %d vertices; shapefile %.1f MB, XYZ %.1f MB" % (
            name, first["levels"], first["polylines"], first["vertices"], first["shp_mb"], first["xyz_mb"]))
        for k in keys:
            print("  ours %-14s best %9.1f ms  median %9.1f ms" % (k, best[k], statistics.median(r[k] for r in runs)))
        print("  gdal_contour        best %9.1f ms  median %9.1f ms" % (min(g), statistics.median(g)))
        print("  writing over contouring: %.2f (before: %.2f)" % (
            best["write_ms"] / best["contour_ms"], (best["before_shp_ms"] + best["before_xyz_ms"]) / best["contour_ms"]))
        print("  writing over its floor (the same bytes saved from memory): %.2f; contouring and floor over "
              "contouring: %.2f" % (best["write_ms"] / best["floor_ms"],
                                   (best["contour_ms"] + best["floor_ms"]) / best["contour_ms"]))
        print("  export whole over gdal_contour: %.3f (best over best), %.3f (median over median)" % (
            best["whole_ms"] / min(g), statistics.median(r["whole_ms"] for r in runs) / statistics.median(g)))
        steps = [min(r[i] for r in reported[field]) for i in range(6)]
        print("  as a process on one core: ours best %.1f ms (median %.1f; steps best: read and chart %.1f, "
              "class %.1f, CreateIsolines %.1f, ConnectIsolines %.1f, shapefile %.1f, XYZ %.1f; %d polylines), "
              "gdal_contour best %.1f ms (median %.1f)" % (
                  min(alone[field]), statistics.median(alone[field]), *steps, int(reported[field][0][6]),
                  min(alone_peer[field]), statistics.median(alone_peer[field])))
        print("  the process whole over gdal_contour's: %.3f (best over best), %.3f (median over median)" % (
            min(alone[field]) / min(alone_peer[field]),
            statistics.median(alone[field]) / statistics.median(alone_peer[field])))
        if other[field]:
            print("  %s beside it: best %.1f ms (median %.1f), over gdal_contour's: %.3f (best over best)" % (
                args.beside, min(other[field]), statistics.median(other[field]),
                min(other[field]) / min(alone_peer[field])))


if __name__ == "__main__":
    sys.exit(main())
