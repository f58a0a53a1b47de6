#!/usr/bin/python3
"""The isolines of every road against contourpy, matplotlib and themselves, on random small grids and meshes.

Makes --cases random cases (3200 unless given; seed --seed): 2 to 12 nodes a side, cells of 0.01 to 100 m
(log-uniform), nodes near (500000, 6100000) in UTM metres, 1 to 4 levels, and values of one of five kinds: noise; noise
with half the nodes a few float steps from a level; ties (nodes exactly at a level and plateaus of equal
values); coarse values (quarters, the levels among them); and a smooth field (a tilted wave). A third of
the cases lose 10 to 20 per cent of their nodes to the delete value. Each case also has a random
diagonal per cell, which splits it into the two triangles of the mesh roads.

bench/isoline_differential (its opening comment gives the roads and the format) contours each case on
every road, once at the UTM placement and once with the same nodes moved to the origin. Then:

- against contourpy (`serial`, corner_mask=False, masked where a corner is missing, as the library
  leaves out a cell with a delete value): the traced lattice, the export class facing north and turned
  (on the nodes as the class placed them), and the uneven grid (one raster sample per node), each at the
  level the road compares with (printed by the program: moved as the library moves a level, in float on
  the rectangle roads), so that a node at the level counts as below it on both sides;
- against matplotlib's tricontour (Debian's python3-matplotlib) on the same triangles: the mesh and the
  finite-volume overlays, in the cases without a missing value (the mesh roads contour an element with
  a missing corner up to half way to it, where tricontour leaves it out);
- invariance, on every road: the lines at the origin equal the lines at UTM moved back by the placement
  (the export class maps through UTM zone 32 from (9 E, 0 N) there, so node (0, 0) lies at (500000, 0):
  northings of 0 against 6.1e6);
- faults of form on every road: a line of one vertex, a closed line of two, a zero-length segment.

Lines are compared level by level after normalising: each run of consecutive vertices within a given
distance of one another becomes one, their mean (and a closed line's repeated first vertex goes), for
distances of 0, an eighth of the tolerance and the tolerance, and two lines are the same under any one of
them; a line that collapses to one point is no line; a closed line is equal under any start and either
direction, an open one in either direction; vertices equal within float interpolation (4e-6 of a cell
plus 1e-8 m). The rotated and curvilinear grids resample or subdivide their cells, so they are held to
invariance and form only. The uneven and rotated grids sample their values at world positions: with cells
of a few centimetres at UTM, a sample meant for a node can move by a float step, so a value a step from a
level may cross it at one placement only.

With --dems N (120 unless given; 0 for none), integer DEMs follow the random cases: 6 to 16 nodes a side,
cells of 1 to 100 m, facing north or turned, of six kinds (terraces, peaks, pits, ridges, integer noise,
terraces with holes), each contoured at integer, half and fifth steps from its least to its greatest value.
Their lines are not compared with contourpy's, which cuts each cell from its corners, but counted with
them on the same nodes: crossings between the lines of two levels, vertices listed twice in one level and,
of those, in one line, and closed lines of no area, on every road that draws them (curve and the contourpy
roads).

Prints per road the cases compared, the cases whose lines differ (any level), the lines of form faults,
and up to --show smallest differing cases (written in full to --out as cases the program reads, with
what differs). Installs python3-contourpy and python3-matplotlib (Debian) when missing; the tests do
not need them.

The program is built optimized, in build/bench:
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF
  cmake --build build/bench --target isoline_differential

usage: bench/isoline_differential.py [path/to/isoline_differential] [--cases N] [--seed S] [--roads R,R]
                                     [--show N] [--out FILE] [--dems N]
"""
import argparse
import collections
import math
import os
import random
import subprocess
import sys

import debian_python

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PROGRAM = os.path.join(HERE, "..", "build", "bench", "bin", "isoline_differential")
DELETE = -1e30
ROADS = ("lattice", "north", "turned", "uneven", "rotated", "curve", "mesh", "fvol")
CONTOURPY_ROADS = ("lattice", "north", "turned", "uneven")
TRI_ROADS = ("mesh", "fvol")
KINDS = ("noise", "near", "ties", "coarse", "smooth")


def f32(v):
    import numpy as np
    return float(np.float32(v))


def ulp_steps(v, k):
    import numpy as np
    x = np.float32(v)
    step = np.float32(np.inf if k > 0 else -np.inf)
    for _ in range(abs(k)):
        x = np.nextafter(x, step)
    return float(x)


class Case:
    pass


def make_case(index, rng):
    c = Case()
    c.id = "c%d" % index
    c.columns, c.rows = rng.randint(2, 12), rng.randint(2, 12)
    c.cell = 10 ** rng.uniform(-2, 2)
    c.east = 500000 + rng.uniform(-3000, 3000)
    c.north = 6100000 + rng.uniform(-5000, 5000)
    c.latitude = 55 + rng.uniform(-0.05, 0.05)
    c.angle = rng.choice([30.0, rng.uniform(-180, 180)])
    c.kind = KINDS[index % len(KINDS)]
    n = c.columns * c.rows
    if c.kind == "coarse":
        c.levels = sorted(rng.sample([0.25, 0.5, 0.75], rng.randint(1, 3)))
        values = [rng.choice([0.0, 0.25, 0.5, 0.75, 1.0]) for _ in range(n)]
    else:
        c.levels = sorted(f32(rng.uniform(0.2, 0.8)) for _ in range(rng.randint(1, 4)))
        if c.kind == "smooth":
            a, b, w = rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(0.2, 1.5)
            values = [0.5 + 0.4 * math.sin(w * (a * (i % c.columns) + b * (i // c.columns))) for i in range(n)]
        else:
            values = [rng.random() for _ in range(n)]
        if c.kind == "near":
            for i in range(n):
                if rng.random() < 0.5:
                    values[i] = ulp_steps(rng.choice(c.levels), rng.randint(-3, 3))
        elif c.kind == "ties":
            for i in range(n):
                r = rng.random()
                if r < 0.3:
                    values[i] = rng.choice(c.levels)
                elif r < 0.5 and i:
                    values[i] = values[i - 1]
                elif r < 0.6 and i >= c.columns:
                    values[i] = values[i - c.columns]
    values = [f32(v) for v in values]
    if rng.random() < 1 / 3:
        for i in rng.sample(range(n), max(1, int(n * rng.uniform(0.1, 0.2)))):
            values[i] = DELETE
    c.values = values
    c.diagonals = [rng.randint(0, 1) for _ in range((c.columns - 1) * (c.rows - 1))]
    return c


DEM_KINDS = ("terrace", "peak", "pit", "ridge", "noise", "holes")
DEM_ROADS = ("curve",) + CONTOURPY_ROADS


def make_dem(index, rng):
    """An integer DEM of kind DEM_KINDS[index % 6], with its levels at one of three steps."""
    c = Case()
    c.id = "d%d" % index
    c.columns, c.rows = rng.randint(6, 16), rng.randint(6, 16)
    c.cell = 10 ** rng.uniform(0, 2)
    c.east = 500000 + rng.uniform(-3000, 3000)
    c.north = 6100000 + rng.uniform(-5000, 5000)
    c.latitude = 55 + rng.uniform(-0.05, 0.05)
    c.angle = rng.choice([0.0, rng.uniform(-180, 180)])
    c.kind = DEM_KINDS[index % len(DEM_KINDS)]
    cj, ck = rng.uniform(0, c.columns - 1), rng.uniform(0, c.rows - 1)
    height, width = rng.randint(2, 6), rng.uniform(1.5, 4)
    a, b = rng.uniform(-1, 1), rng.uniform(-1, 1)
    values = []
    for k in range(c.rows):
        for j in range(c.columns):
            r2 = ((j - cj) ** 2 + (k - ck) ** 2) / width ** 2
            if c.kind in ("terrace", "holes"):
                v = math.floor((a * j + b * k) / rng.choice([1.0, 1.0, 1.5]) + 3)
            elif c.kind == "peak":
                v = round(height * math.exp(-r2))
            elif c.kind == "pit":
                v = height - round(height * math.exp(-r2))
            elif c.kind == "ridge":
                d = (a * (j - cj) + b * (k - ck)) / max(math.hypot(a, b), 1e-9)
                v = round(height * math.exp(-d * d / width ** 2))
            else:
                v = rng.randint(0, 3)
            values.append(float(max(-2, min(8, v))))
    if c.kind == "holes":
        for i in rng.sample(range(len(values)), max(1, len(values) // 8)):
            values[i] = DELETE
    c.values = values
    real = [v for v in values if v != DELETE] or [0.0]
    step = (1.0, 0.5, 0.2)[(index // len(DEM_KINDS)) % 3]
    lo, hi = min(real), max(real)
    c.levels = [f32(round(lo + i * step, 6)) for i in range(int(round((hi - lo) / step)) + 1)] or [f32(lo)]
    c.diagonals = [0] * ((c.columns - 1) * (c.rows - 1))
    return c


def segments_of(levels):
    """Per level its segments, in coordinates relative to the first vertex found."""
    out = []
    for _, lines in levels:
        segs = []
        for closed, pts in lines:
            n = len(pts)
            for i in range(n - 1 if not closed else n):
                segs.append((pts[i], pts[(i + 1) % n]))
        out.append(segs)
    return out


def crossings(levels, cell):
    """Pairs of segments of two levels that cross (each passing strictly through the other)."""
    segs = segments_of(levels)
    buckets = collections.defaultdict(list)
    origin = next((s[0] for ls in segs for s in ls), (0.0, 0.0))
    for l, ls in enumerate(segs):
        for (a, b) in ls:
            a, b = (a[0] - origin[0], a[1] - origin[1]), (b[0] - origin[0], b[1] - origin[1])
            for gx in range(int(math.floor(min(a[0], b[0]) / cell)), int(math.floor(max(a[0], b[0]) / cell)) + 1):
                for gy in range(int(math.floor(min(a[1], b[1]) / cell)),
                                int(math.floor(max(a[1], b[1]) / cell)) + 1):
                    buckets[(gx, gy)].append((l, a, b))

    def side(p, q, r):
        v = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
        return (v > 0) - (v < 0)

    found = set()
    for bucket in buckets.values():
        for i in range(len(bucket)):
            li, a, b = bucket[i]
            for j in range(i + 1, len(bucket)):
                lj, c, d = bucket[j]
                if li == lj:
                    continue
                if side(a, b, c) * side(a, b, d) < 0 and side(c, d, a) * side(c, d, b) < 0:
                    found.add((min((a, b), (c, d)), max((a, b), (c, d))))
    return len(found)


def twice_listed(levels):
    """Vertices that a level lists more than once (a closed line's repeated first vertex aside)."""
    count = 0
    for _, lines in levels:
        seen = collections.Counter()
        for closed, pts in lines:
            if closed and len(pts) > 1 and pts[0] == pts[-1]:
                pts = pts[:-1]
            seen.update(pts)
        count += sum(n - 1 for n in seen.values() if n > 1)
    return count


def twice_in_a_line(levels):
    """Vertices that one line lists more than once (a closed line's repeated first vertex aside)."""
    count = 0
    for _, lines in levels:
        for closed, pts in lines:
            if closed and len(pts) > 1 and pts[0] == pts[-1]:
                pts = pts[:-1]
            count += sum(n - 1 for n in collections.Counter(pts).values() if n > 1)
    return count


def no_area_rings(levels, cell):
    """Closed lines whose area is below a millionth of a cell's (each a line there and back)."""
    count = 0
    for _, lines in levels:
        for closed, pts in lines:
            if not closed or len(pts) < 2:
                continue
            x0, y0 = pts[0]
            area = sum((pts[i][0] - x0) * (pts[(i + 1) % len(pts)][1] - y0) -
                       (pts[(i + 1) % len(pts)][0] - x0) * (pts[i][1] - y0) for i in range(len(pts)))
            count += abs(area) < 2e-6 * cell * cell
    return count


def dem_nodes(c, road, got, origin):
    """The nodes as the road placed them, for contourpy."""
    if got["nodes"]:
        half = len(got["nodes"]) // 2
        return got["nodes"][:half], got["nodes"][half:]
    east, north = (0.0, 0.0) if origin else (c.east, c.north)
    turn = math.radians(c.angle) if road == "curve" else 0.0
    cs, sn = math.cos(turn), math.sin(turn)
    x = [east + (i % c.columns) * c.cell * cs - (i // c.columns) * c.cell * sn for i in range(c.columns * c.rows)]
    y = [north + (i % c.columns) * c.cell * sn + (i // c.columns) * c.cell * cs for i in range(c.columns * c.rows)]
    return x, y


def dem_report(dems, roads, program):
    found = run_program(program, dems, roads)
    steps = {1.0: "integer", 0.5: "half", 0.2: "fifth"}
    for road in roads:
        rows = collections.OrderedDict()
        for c in dems:
            step = steps[(1.0, 0.5, 0.2)[(int(c.id[1:]) // len(DEM_KINDS)) % 3]]
            for placement, key in (("UTM", c.id), ("origin", c.id + "o")):
                got = found.get((key, road))
                if got is None:
                    continue
                row = rows.setdefault((step, placement), collections.Counter())
                row["grids"] += 1
                x, y = dem_nodes(c, road, got, placement == "origin")
                theirs = [(level, contourpy_lines(x, y, c, level)) for level in c.levels]
                for name, ls in (("ours", got["levels"]), ("contourpy", theirs)):
                    n = crossings(ls, c.cell)
                    row[name + " crossings"] += n
                    row[name + " grids crossing"] += n > 0
                    row[name + " vertices twice"] += twice_listed(ls)
                    row[name + " vertices twice in a line"] += twice_in_a_line(ls)
                    row[name + " rings of no area"] += no_area_rings(ls, c.cell)
        for (step, placement), row in rows.items():
            print("%-8s DEMs, %s steps at %s: %s" % (road, step, placement,
                                                    "; ".join("%s %d" % (k, v) for k, v in row.items())))


def case_text(c, origin):
    east, north, latitude = (0.0, 0.0, 0.0) if origin else (c.east, c.north, c.latitude)
    lines = ["case %s%s %d %d %d" % (c.id, "o" if origin else "", c.columns, c.rows, len(c.levels)),
             "%.17g %.17g %.17g %.17g %.17g" % (east, north, c.cell, latitude, c.angle),
             " ".join("%.9g" % v for v in c.levels),
             " ".join("%.9g" % v for v in c.values),
             " ".join(str(d) for d in c.diagonals)]
    return "\n".join(lines) + "\n"


def run_program(program, cases, roads):
    text = "".join(case_text(c, False) + case_text(c, True) for c in cases)
    out = subprocess.run([program] + list(roads), input=text.encode(), stdout=subprocess.PIPE, check=True).stdout
    return parse_output(out.decode())


def parse_output(text, others=None):
    """The roads' polylines the programs print: (case id, road) -> {"levels": [(adjusted, [(closed,
    [(x, y)])])], "nodes": [...]}. Lines of other kinds go to others(parts), when given."""
    found = {}
    current = None
    for line in text.splitlines():
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "road":
            current = {"levels": [], "nodes": None}
            found[(parts[1], parts[2])] = current
        elif parts[0] == "nodes":
            current["nodes"] = [float(v) for v in parts[1:]]
        elif parts[0] == "level":
            current["levels"].append((float(parts[2]), []))
        elif parts[0] == "line":
            n = int(parts[2])
            v = [float(t) for t in parts[3:3 + 2 * n]]
            current["levels"][-1][1].append((parts[1] == "1", [(v[2 * i], v[2 * i + 1]) for i in range(n)]))
        elif others:
            others(parts)
    return found


def form_faults(lines):
    """Lines of one vertex, closed lines of two, and lines with a zero-length segment."""
    faults = 0
    for closed, pts in lines:
        n = len(pts)
        zero = any(pts[i] == pts[i + 1] for i in range(n - 1)) or (closed and n > 1 and pts[0] == pts[-1])
        if n < 2 or (closed and n < 3) or zero:
            faults += 1
    return faults


def normalise(closed, pts, tol):
    """Each run of consecutive vertices within tol of the one before becomes its mean (the same whichever
    way the line runs); None for what is then no line."""
    runs = []
    for p in pts:
        if runs and near(p, runs[-1][-1], tol):
            runs[-1].append(p)
        else:
            runs.append([p])
    if len(runs) > 1 and near(runs[0][0], runs[-1][-1], tol):
        runs[0] = runs.pop() + runs[0]
        closed = True
    out = [(sum(p[0] for p in r) / len(r), sum(p[1] for p in r) / len(r)) for r in runs]
    if len(out) < 2:
        return None
    return closed, out


def near(a, b, tol):
    return abs(a[0] - b[0]) <= tol and abs(a[1] - b[1]) <= tol


def same_line(a, b, tol):
    (ca, pa), (cb, pb) = a, b
    if ca != cb or len(pa) != len(pb):
        return False
    n = len(pa)
    if not ca:
        return all(near(pa[i], pb[i], tol) for i in range(n)) or all(near(pa[i], pb[n - 1 - i], tol)
                                                                   for i in range(n))
    for s in range(n):
        if not near(pa[0], pb[s], tol):
            continue
        if all(near(pa[i], pb[(s + i) % n], tol) for i in range(n)):
            return True
        if all(near(pa[i], pb[(s - i) % n], tol) for i in range(n)):
            return True
    return False


# The distances, as fractions of the tolerance, within which consecutive vertices are taken as one: none
# but equal ones, an eighth, the whole. A pair of vertices near one of these limits may fall together on one
# side only, so two lines are the same if they are under any one of them.
COLLAPSE = (0.0, 1 / 8, 1.0)


def normalised(lines, tol):
    """Per line its forms under COLLAPSE, None where it is no line."""
    return [[normalise(c, p, tol * f) for f in COLLAPSE] for c, p in lines]


def same_lines(ours, theirs, tol):
    """Whether two lists of normalised lines match one to one; else a short account. A line that is no line
    under the widest collapse is left out."""
    ours = [l for l in ours if l[-1] is not None]
    left = [l for l in theirs if l[-1] is not None]
    count = len(left)
    unmatched = []
    for line in ours:
        for i, other in enumerate(left):
            if any(a is not None and b is not None and same_line(a, b, tol) for a, b in zip(line, other)):
                del left[i]
                break
        else:
            unmatched.append(line)
    if not unmatched and not left:
        return None
    describe = lambda ls: ", ".join("%s%d" % ("closed " if l[0][0] else "open ", len(l[0][1])) for l in ls[:6])
    return "ours %d lines, reference %d; ours unmatched: [%s]; reference unmatched: [%s]" % (
        len(ours), count, describe(unmatched), describe(left))


def contourpy_lines(x, y, c, level):
    import numpy as np
    from contourpy import contour_generator
    z = np.array(c.values, dtype=np.float64).reshape(c.rows, c.columns)
    z = np.ma.masked_where(z == DELETE, z)
    gen = contour_generator(np.asarray(x).reshape(c.rows, c.columns), np.asarray(y).reshape(c.rows, c.columns), z,
                            name="serial", corner_mask=False, line_type="Separate")
    out = []
    for p in gen.lines(level):
        pts = [(float(a), float(b)) for a, b in p]
        out.append((len(pts) > 2 and pts[0] == pts[-1], pts))
    return out


def triangles(c):
    t = []
    for k in range(c.rows - 1):
        for j in range(c.columns - 1):
            a = k * c.columns + j
            b, cc, d = a + 1, a + c.columns + 1, a + c.columns
            if c.diagonals[k * (c.columns - 1) + j] == 0:
                t += [(a, b, cc), (a, cc, d)]
            else:
                t += [(a, b, d), (b, cc, d)]
    return t


def tricontour_lines(x, y, c, level):
    import numpy as np
    from matplotlib import _tri
    from matplotlib.tri import Triangulation
    tris = np.array(triangles(c), dtype=np.int32)
    z = np.array(c.values, dtype=np.float64)
    missing = z == DELETE
    mask = missing[tris].any(axis=1)
    z[missing] = 0.0
    tri = Triangulation(np.asarray(x), np.asarray(y), tris, mask)
    gen = _tri.TriContourGenerator(tri.get_cpp_triangulation(), z)
    return tricontour_paths(*gen.create_contour(level))


def tricontour_paths(segs, kinds):
    """The lines of matplotlib's tricontour paths, as (closed, [(x, y)])."""
    out = []
    for seg, kind in zip(segs, kinds):
        # One path may hold several lines: each starts at a move (1); a close (79) ends a ring.
        start = 0
        for i in range(1, len(seg) + 1):
            if i == len(seg) or kind[i] == 1:
                pts = [(float(a), float(b)) for a, b in seg[start:i]]
                closed = kind[i - 1] == 79 or (len(pts) > 2 and pts[0] == pts[-1])
                out.append((closed, pts))
                start = i
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", nargs="?", default=DEFAULT_PROGRAM)
    parser.add_argument("--cases", type=int, default=3200)
    parser.add_argument("--seed", type=int, default=100)
    parser.add_argument("--roads", default=",".join(ROADS))
    parser.add_argument("--show", type=int, default=5)
    parser.add_argument("--out", default="")
    parser.add_argument("--dems", type=int, default=120)
    args = parser.parse_args()
    debian_python.ensure(["contourpy", "numpy", "matplotlib"],
                         ["python3-contourpy", "python3-numpy", "python3-matplotlib"], __file__, sys.argv[1:])
    roads = [r for r in args.roads.split(",") if r]
    rng = random.Random(args.seed)
    cases = [make_case(i, rng) for i in range(args.cases)]
    found = run_program(args.program, cases, roads)
    load = os.getloadavg()
    print("%d cases (%s), seed %d; load average %.2f %.2f %.2f on %d cores" % (
        len(cases), ", ".join("%d %s" % (sum(1 for c in cases if c.kind == k), k) for k in KINDS), args.seed,
        load[0], load[1], load[2], os.cpu_count()))
    report = collections.OrderedDict()
    examples = collections.defaultdict(list)
    kinds = collections.defaultdict(collections.Counter)
    for road in roads:
        row = report.setdefault(road, collections.Counter())
        row["cases differing (any)"] = 0
        for c in cases:
            tol = 4e-6 * c.cell + 1e-8
            utm, origin = found.get((c.id, road)), found.get((c.id + "o", road))
            if utm is None:
                continue
            row["cases"] += 1
            differs = []
            faults = sum(form_faults(lines) for _, lines in utm["levels"])
            faults += sum(form_faults(lines) for _, lines in origin["levels"]) if origin else 0
            if faults:
                row["form faults (lines)"] += faults
                row["cases with form faults"] += 1
                differs.append("form: %d lines" % faults)
            reference = None
            if road in CONTOURPY_ROADS:
                if utm["nodes"]:
                    half = len(utm["nodes"]) // 2
                    x, y = utm["nodes"][:half], utm["nodes"][half:]
                else:
                    x = [c.east + (i % c.columns) * c.cell for i in range(c.columns * c.rows)]
                    y = [c.north + (i // c.columns) * c.cell for i in range(c.columns * c.rows)]
                reference = ("contourpy", lambda level: contourpy_lines(x, y, c, level))
            elif road in TRI_ROADS and DELETE not in c.values:
                x = [c.east + (i % c.columns) * c.cell for i in range(c.columns * c.rows)]
                y = [c.north + (i // c.columns) * c.cell for i in range(c.columns * c.rows)]
                reference = ("tricontour", lambda level: tricontour_lines(x, y, c, level))
            if reference:
                row["cases compared with " + reference[0]] += 1
                for k, (level, lines) in enumerate(utm["levels"]):
                    why = same_lines(normalised(lines, tol), normalised(reference[1](level), tol), tol)
                    if why:
                        differs.append("level %d (%.9g) vs %s: %s" % (k, level, reference[0], why))
                if any(d.startswith("level") for d in differs):
                    row["cases differing from " + reference[0]] += 1
            if origin:
                moved = False
                dx, dy = c.east, c.north
                if utm["nodes"]:
                    # The export class: node (0, 0) where the projection put it at each placement.
                    half = len(utm["nodes"]) // 2
                    dx, dy = utm["nodes"][0] - origin["nodes"][0], utm["nodes"][half] - origin["nodes"][half]
                for k, ((_, a), (_, b)) in enumerate(zip(utm["levels"], origin["levels"])):
                    back = [(cl, [(px - dx, py - dy) for px, py in p]) for cl, p in a]
                    why = same_lines(normalised(back, tol), normalised(b, tol), tol)
                    if why:
                        moved = True
                        differs.append("level %d at the origin vs at UTM: %s" % (k, why))
                if moved:
                    row["cases differing from the origin"] += 1
            if differs:
                row["cases differing (any)"] += 1
                kinds[road][c.kind] += 1
                examples[road].append((c.columns * c.rows, c, differs))
    for road, row in report.items():
        print("%-8s %s" % (road, "; ".join("%s %d" % (k, v) for k, v in row.items())))
        print("%-8s differing by kind: %s" % ("", ", ".join("%s %d" % (k, kinds[road][k]) for k in KINDS)))
    out = open(args.out, "w") if args.out else None
    for road in roads:
        shown = sorted(examples[road], key=lambda e: e[0])
        for size, c, differs in shown[:args.show]:
            print("  %s %s: %d x %d, cell %.4g m, %s, angle %.3g: %s" % (
                road, c.id, c.columns, c.rows, c.cell, c.kind, c.angle, " | ".join(differs[:3])))
        if out:
            for size, c, differs in shown:
                out.write("# %s: %s\n" % (road, " | ".join(differs)))
                out.write(case_text(c, False))
    if out:
        out.close()
    if args.dems > 0:
        dem_rng = random.Random(args.seed + 1)
        dem_report([make_dem(i, dem_rng) for i in range(args.dems)], [r for r in roads if r in DEM_ROADS],
                   args.program)


if __name__ == "__main__":
    main()
