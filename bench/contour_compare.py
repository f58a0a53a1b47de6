#!/usr/bin/python3
"""Isolines against contourpy on the same fields, in one run.

Runs bench/isoline_bench (which writes its 1000 x 1000 fields and levels to a
temporary folder), then contourpy's `serial` algorithm on the same values and
levels, and prints the time of collecting plus chaining the isolines for both
(the best single run of each) and their ratio. Installs python3-contourpy (Debian) when it is missing; the
tests do not need it.

usage: bench/contour_compare.py [path/to/isoline_bench] [--repeat N]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import debian_python

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BENCH = os.path.join(HERE, "..", "build", "bench", "bin", "isoline_bench")
FIELDS = {"paraboloid": "BM_IsolinesParaboloid", "noisy": "BM_IsolinesNoisy", "noise": "BM_IsolinesNoise"}
NODES = 1000


def ensure_contourpy():
    debian_python.ensure(["contourpy", "numpy"], ["python3-contourpy", "python3-numpy"], __file__, sys.argv[1:])


def run_ours(bench, folder, repeat):
    env = dict(os.environ, TQ_ISOLINE_FIELDS=folder)
    out = subprocess.run([bench, "--benchmark_filter=BM_Isolines", "--benchmark_format=json",
                          "--benchmark_repetitions=%d" % repeat],
                         check=True, env=env, stdout=subprocess.PIPE).stdout
    results = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name, threads = b["run_name"].split("/")[0], int(b["run_name"].split("/")[1])
        key = (name, threads)
        row = results.setdefault(key, {"collect_chain_ms": [], "release_ms": [], "polylines": 0})
        # The best single run, as for contourpy.
        row["collect_chain_ms"].append(b["collect_chain_best_ms"])
        row["release_ms"].append(b["release_ms"])
        row["polylines"] = int(b["polylines"])
    return results


def run_contourpy(folder, name, repeat):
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
        generator = contour_generator(x, y, z, name="serial")
        found = [generator.lines(level) for level in levels]
        times.append((time.perf_counter() - t0) * 1000.0)
        lines = sum(len(f[0]) if isinstance(f, tuple) else len(f) for f in found)
    return times, lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bench", nargs="?", default=DEFAULT_BENCH)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    ensure_contourpy()
    folder = tempfile.mkdtemp(prefix="contour_compare_")
    try:
        ours = run_ours(args.bench, folder, args.repeat)
        print("%-11s %7s %12s %12s %12s %8s %11s" % ("field", "threads", "ours ms", "contourpy ms",
                                                     "ours/cpy", "lines", "release/build"))
        for name, bench in FIELDS.items():
            theirs, their_lines = run_contourpy(folder, name, args.repeat)
            best_theirs = min(theirs)
            for threads in (1, 8):
                row = ours.get((bench, threads))
                if not row:
                    continue
                best = min(row["collect_chain_ms"])
                release = min(row["release_ms"])
                print("%-11s %7d %12.1f %12.1f %12.2f %8d %11.3f" % (
                    name, threads, best, best_theirs, best / best_theirs, row["polylines"], release / best))
            print("%-11s contourpy lines: %d" % ("", their_lines))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
