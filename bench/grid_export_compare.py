#!/usr/bin/python3
"""The isoline export whole beside gdal_contour on the same grids, in one run.

Runs BM_GridExportWhole of bench/grid_export_bench (one thread: reading the
grid file, the chart, the export class and WriteGridIsolines step by step,
1000 x 1000 nodes of 10 m in UTM zone 32, the noise at 11 levels and an
integer DEM at 99), which also leaves each grid as a raster with header and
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

The bench is built optimized, in build/bench:
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF
  cmake --build build/bench --target grid_export_bench

usage: bench/grid_export_compare.py [path/to/grid_export_bench] [--rounds N]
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
FIELDS = [("noise", 0), ("dem", 1)]


def ours(bench, folder):
    """The bench's counters per field."""
    env = dict(os.environ, TQ_BENCH_EXPORT_DIR=folder)
    out = subprocess.run([bench, "--benchmark_filter=BM_GridExportWhole", "--benchmark_format=json"],
                         env=env, check=True, stdout=subprocess.PIPE, text=True).stdout
    found = {}
    for run in json.loads(out)["benchmarks"]:
        field = int(run["name"].split("/")[1])
        found[field] = run
    return found


def gdal(folder, name):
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
                   check=True)
    return (time.perf_counter() - t0) * 1000.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench", nargs="?", default=DEFAULT_BENCH)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    debian_python.ensure_commands(["gdal_contour", "gdal_translate"], ["gdal-bin"], __file__)
    folder = tempfile.mkdtemp(prefix="tq-grid-export-")
    counters = {field: [] for _, field in FIELDS}
    peer = {field: [] for _, field in FIELDS}
    try:
        for _ in range(max(args.rounds, 1)):
            for field, run in ours(args.bench, folder).items():
                counters[field].append(run)
            for name, field in FIELDS:
                peer[field].append(gdal(folder, name))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("load average %.1f on %d cores" % (os.getloadavg()[0], os.cpu_count()))
    keys = ["read_ms", "contour_ms", "shp_ms", "xyz_ms", "write_ms", "floor_ms", "whole_ms", "before_shp_ms",
            "before_xyz_ms"]
    for name, field in FIELDS:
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


if __name__ == "__main__":
    sys.exit(main())
