#!/usr/bin/python3
"""The isolines of every mesh road on the layouts modellers write, against matplotlib and themselves.

Makes --meshes random meshes (seed --seed): 2 to 8 cells a side of 3 to 300 m, inner nodes moved by up
to a quarter cell, each cell a quadrangle (`quad`), two triangles (`tri`) or either (`mixed`); node
values a smooth field or noise, in float; 1 to 4 levels in float within their range. A fifth of them
have no dry parts; the others lose nodes (`node-patch`, a disc; `node-alone`, one to three nodes apart)
to the delete value, or cells (`cell-patch`, `cell-alone`): those are finite-volume meshes made from
their cell values, whose node values the library derives. Each is placed at the origin, at UTM
(around 500 km E, 6100 km N) or in degrees (around 9 E, 55 N, a metre taken as 1e-5 degree).

Each mesh is written in every layout: its coordinates as they are or rounded to float (`f32`); nodes
shared, or element-wise copies (each element its own nodes), exact or with each copy moved by one
ulp at random (`ulp`); triangles with three corners, or four repeating the third (`rep3`) or the
first (`rep1`), element-wise as a fourth node of their own at that corner; elements in order or
shuffled. bench/mesh_differential (its opening comment gives the roads and the format) contours
each layout on every road: the isoline overlay the finite-element overlay makes (fe: traced where the
library traces, which the per-road table counts; fe-walk: element by element; fe-pos: chained by
position), and the same three of the finite-volume overlay drawn as finite elements (fvfe, ...) and
in cell mode (fvcell, ...). The meshes are small, so the program runs on one thread (OMP_NUM_THREADS 1
unless set). Per level it compares:

- values: the node values and cell centres of the finite-volume mesh each layout makes, by the node
  each copies, against the reference layout's (shared nodes, three corners, in order, the same
  coordinates). Where they differ, that is the difference, and the layout's lines are not compared
  with the reference's or the peer's (on cell mode only, where just the centres of a mesh made from
  node values moved: the centre of a triangle written as a quadrangle);
- layout: each layout against the reference layout on the same road: the same lines, compared as
  bench/isoline_differential compares them (normalised), then without the vertices that lie on the
  straight piece between their neighbours (a line listed through more elements, or through a cell's
  inner sides at another place, is the same line), vertices within 1e-6 of a cell plus 8 ulps of the
  coordinates (copies one ulp apart are one node, and a line through them may move by that much);
- road: fe-walk and fe-pos against fe, fvfe-* against fvfe, fvcell-* against fvcell, the same lines; and
  fvfe against fe where the mesh has no dry cells (the same node values). Drawn as finite elements the
  finite-volume overlay cuts a quadrangle into as many parts as the device needs, the finite-element
  overlay into 6 x 6: where the level crosses a quadrangle with a value at every corner, only the line
  counts are compared, and not where it crosses one on all four sides;
- peer: matplotlib's tricontour on the welded mesh (the reference layout's nodes), its quadrangles
  split from the first corner to the third, the node values those of the reference layout as the
  finite-volume mesh holds them (derived from the cells in `cell` meshes); for fvfe the dry cells
  masked, for fvcell the side triangles of the wet cells (corners k, k + 1 and the cell's centre with
  the cell value), at the level as the library's finders move it (a node at the level counts as below
  it; the program prints it). Line count and total length, within 1e-6 of the length plus 1e-6 of a
  cell a line (interpolation in double from float values on both sides). Not compared:
    * where an element the road contours has a corner without a value: the library contours it up to
      half way to that corner, where tricontour leaves out every triangle with such a corner;
    * the count where the level crosses a quadrangle on all four sides (a saddle): the library
      follows its bilinear surface, which pairs the four crossings by the value at its centre, the
      peer its diagonal;
    * the length where the level crosses any quadrangle: the crossings of its sides are the same, but
      the library's line between them follows the bilinear surface (cut into 6 x 6 parts), the peer's
      two planes;
- crossings: segments of two levels that cross (the peer's never do), on every road;
- dry: segments whose middle lies where the road must draw nothing: in a dry cell (fvfe, fvcell), in
  an element with at most one corner with a value, or in an element's corner without a value cut off
  at the middles of the corner's two sides (fe, fvfe). The peer draws none there;
- form: lines of one vertex, closed lines of two, zero-length segments.

Prints every difference with its case (the mesh, the layout, the road, the level and what differs) up
to --show per category, writes every differing case to --out in the program's format (bench/
mesh_differential reads it as it is), and two tables: per layout and road family our lines and
length beside the peer's over the levels compared, with the cases differing; per road the levels
traced and compared and the cases differing per category. Differences the check knows (KNOWN:
faults known and the Parts' own, each with what it is) are named beside each; --strict names none.
--ci runs a small fixed set (10 meshes, each in its reference layouts and 3 others) and exits 1 on
any difference not named; without matplotlib it compares layouts and roads among themselves only.

The program is built optimized, in build/bench:
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF
  cmake --build build/bench --target mesh_differential

usage: bench/mesh_differential.py [path/to/mesh_differential] [--meshes N] [--seed S] [--roads R,R]
                                  [--show N] [--out FILE] [--ci] [--strict]
"""
import argparse
import collections
import itertools
import math
import os
import random
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import debian_python  # noqa: E402
from isoline_differential import crossings, form_faults, normalised, parse_output, same_lines  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PROGRAM = os.path.join(HERE, "..", "build", "bench", "bin", "mesh_differential")
DELETE = -1e30
CI_MESHES = 10
ROADS = ("fe", "fe-walk", "fe-pos", "fvfe", "fvfe-walk", "fvfe-pos", "fvcell", "fvcell-walk", "fvcell-pos")
SHAPES = ("tri", "quad", "mixed")
DRY = ("none", "node-patch", "node-alone", "cell-patch", "cell-alone")
PLACES = ("origin", "UTM", "degrees")
WRITINGS = ("3", "rep3", "rep1")
NODES = ("shared", "copies", "ulp")
COORDS = ("exact", "f32")


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def dry(v):
    return v <= -1e29 or v != v


class Mesh:
    pass


def make_mesh(index, rng):
    """The mesh of the reference layout: nodes, elements (0-based, counter-clockwise), values."""
    m = Mesh()
    m.id = "m%d" % index
    m.shape = SHAPES[index % 3]
    m.dry = DRY[(index // 3) % 5]
    m.place = PLACES[(index // 15) % 3]
    nx, ny = rng.randint(2, 8), rng.randint(2, 8)
    metres = 10 ** rng.uniform(0.5, 2.5)
    if m.place == "origin":
        x0, y0, m.cell = 0.0, 0.0, metres
    elif m.place == "UTM":
        x0, y0, m.cell = 500000 + rng.uniform(-3000, 3000), 6100000 + rng.uniform(-5000, 5000), metres
    else:
        x0, y0, m.cell = 9 + rng.uniform(-1, 1), 55 + rng.uniform(-1, 1), metres * 1e-5
    m.x, m.y, grid = [], [], []
    for k in range(ny + 1):
        for j in range(nx + 1):
            inner = 0 < j < nx and 0 < k < ny
            u = j + (rng.uniform(-0.25, 0.25) if inner else 0.0)
            v = k + (rng.uniform(-0.25, 0.25) if inner else 0.0)
            m.x.append(x0 + u * m.cell)
            m.y.append(y0 + v * m.cell)
            grid.append((u, v))
    if rng.random() < 0.5:
        m.field = "smooth"
        waves = [(rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(0.3, 1.5), rng.uniform(0, 6)) for _ in range(2)]
        f = lambda u, v: sum(math.sin(w * (a * u + b * v) + p) for a, b, w, p in waves)  # noqa: E731
    else:
        m.field = "noise"
        f = None
    m.z = [f32(f(u, v) if f else rng.random()) for u, v in grid]
    node = lambda j, k: k * (nx + 1) + j  # noqa: E731
    m.elements = []
    for k in range(ny):
        for j in range(nx):
            a, b, c, d = node(j, k), node(j + 1, k), node(j + 1, k + 1), node(j, k + 1)
            # A mixed mesh has both: its first cell a quadrangle, its second two triangles.
            quad = m.shape == "quad" or (m.shape == "mixed" and (k, j) != (0, 1) and
                                         ((k, j) == (0, 0) or rng.random() < 0.5))
            if quad:
                m.elements.append((a, b, c, d))
            elif rng.random() < 0.5:
                m.elements += [(a, b, c), (a, c, d)]
            else:
                m.elements += [(a, b, d), (b, c, d)]
    m.cells = None
    inner = [node(j, k) for k in range(1, ny) for j in range(1, nx)] or [0]
    cx, cy = rng.uniform(0, nx), rng.uniform(0, ny)
    radius = rng.uniform(0.8, 2.0)
    if m.dry == "node-patch":
        for i, (u, v) in enumerate(grid):
            if math.hypot(u - cx, v - cy) < radius:
                m.z[i] = DELETE
    elif m.dry == "node-alone":
        for i in rng.sample(inner, min(len(inner), rng.randint(1, 3))):
            m.z[i] = DELETE
    elif m.dry.startswith("cell"):
        centre = lambda e: (sum(grid[n][0] for n in e) / len(e), sum(grid[n][1] for n in e) / len(e))  # noqa
        m.cells = [f32(sum(m.z[n] for n in e) / len(e)) for e in m.elements]
        if m.dry == "cell-patch":
            for i, e in enumerate(m.elements):
                u, v = centre(e)
                if math.hypot(u - cx, v - cy) < radius:
                    m.cells[i] = DELETE
        else:
            for i in rng.sample(range(len(m.elements)), min(len(m.elements) - 1, rng.randint(1, 3))):
                m.cells[i] = DELETE
    real = [v for v in (m.cells or m.z) if not dry(v)] or [0.0, 1.0]
    lo, hi = min(real), max(real)
    m.levels = sorted(f32(lo + (hi - lo) * rng.uniform(0.05, 0.95)) for _ in range(rng.randint(1, 4)))
    return m


class Layout:
    pass


def ulp_move(v, rng):
    return math.nextafter(v, math.inf if rng.random() < 0.5 else -math.inf)


def write_layout(m, coords, nodes, writing, shuffle, rng):
    """The mesh in one layout: nodes and elements (1-based) as the program reads them."""
    lay = Layout()
    lay.mesh, lay.coords, lay.nodes, lay.writing, lay.shuffle = m, coords, nodes, writing, shuffle
    lay.name = "%s %s %s %s%s" % (m.shape, coords, nodes, writing, " shuffled" if shuffle else "")
    lay.id = "%s/%s/%s/%s/%s" % (m.id, coords, nodes, writing, "s" if shuffle else "o")
    xs = [f32(v) for v in m.x] if coords == "f32" else list(m.x)
    ys = [f32(v) for v in m.y] if coords == "f32" else list(m.y)
    order = list(range(len(m.elements)))
    if shuffle:
        rng.shuffle(order)
    lay.x, lay.y, lay.z, lay.elements = [], [], [], []
    lay.order, lay.base_node = order, []
    lay.cells = [m.cells[i] for i in order] if m.cells else None
    for i in order:
        e = m.elements[i]
        if nodes == "shared":
            corners = [n + 1 for n in e]
        else:
            # Element-wise output gives a triangle written as a quadrangle four nodes of its own too.
            corners = []
            for n in e + ((e[2],) if writing == "rep3" else (e[0],) if writing == "rep1" else ()) * (len(e) == 3):
                x, y = xs[n], ys[n]
                if nodes == "ulp" and rng.random() < 0.5:
                    if rng.random() < 0.5:
                        x = ulp_move(x, rng)
                    else:
                        y = ulp_move(y, rng)
                lay.x.append(x)
                lay.y.append(y)
                lay.z.append(m.z[n])
                lay.base_node.append(n)
                corners.append(len(lay.x))
        if nodes != "shared":
            pass
        elif len(corners) == 3 and writing == "rep3":
            corners.append(corners[2])
        elif len(corners) == 3 and writing == "rep1":
            corners.append(corners[0])
        lay.elements.append(corners)
    if nodes == "shared":
        lay.x, lay.y, lay.z = xs, ys, list(m.z)
        lay.base_node = list(range(len(xs)))
    return lay


def layout_text(lay):
    m = lay.mesh
    out = ["mesh %s %d %d %d %s" % (lay.id, len(lay.x), len(lay.elements), len(m.levels),
                                    "cells" if lay.cells else "nodes"),
           "0", " ".join("%.9g" % v for v in m.levels)]
    out += ["%.17g %.17g %.9g" % (x, y, z) for x, y, z in zip(lay.x, lay.y, lay.z)]
    out += ["%d %s" % (len(e), " ".join(str(c) for c in e)) for e in lay.elements]
    if lay.cells:
        out.append(" ".join("%.9g" % v for v in lay.cells))
    return "\n".join(out) + "\n"


def layouts_of(m, rng, full):
    """Every layout of the mesh (the reference layouts first), or with full false one of each kind."""
    writings = WRITINGS if m.shape != "quad" else ("3",)
    out = []
    for coords in COORDS:
        for nodes, writing, shuffle in itertools.product(NODES, writings, (False, True)):
            out.append(write_layout(m, coords, nodes, writing, shuffle, rng))
    if not full:
        keep = [l for l in out if (l.nodes == "shared" and l.writing == "3" and not l.shuffle)]
        rest = [l for l in out if l not in keep]
        keep += rng.sample(rest, min(len(rest), 3))
        out = keep
    return out


def run_program(program, layouts, roads):
    text = "".join(layout_text(l) for l in layouts)
    fvol = {}
    current = []
    traced = {}  # by road output in order

    def other(parts):
        if parts[0] == "traced":
            traced[len(traced)] = int(parts[1])
        elif parts[0] == "fvol":
            current[:] = [parts[1]]
            fvol[parts[1]] = {}
        elif parts[0] == "values":
            fvol[current[0]]["values"] = [float(v) for v in parts[1:]]
        elif parts[0] == "centres":
            v = [float(t) for t in parts[1:]]
            fvol[current[0]]["centres"] = [(v[3 * i], v[3 * i + 1], v[3 * i + 2]) for i in range(len(v) // 3)]

    # The meshes are small: on one thread, where a loaded machine makes the others' waits cost most.
    env = dict(os.environ, OMP_NUM_THREADS=os.environ.get("OMP_NUM_THREADS", "1"))
    out = subprocess.run([program] + list(roads), input=text.encode(), stdout=subprocess.PIPE, check=True,
                         env=env).stdout
    found = parse_output(out.decode(), other)
    # The roads in the order printed, each followed by its count of levels traced.
    for n, got in enumerate(found.values()):
        got["traced"] = traced.get(n, 0)
    return found, fvol


# Geometry of the checks.

def length_of(lines):
    total = 0.0
    for closed, pts in lines:
        n = len(pts)
        for i in range(n - 1 if not closed else n):
            a, b = pts[i], pts[(i + 1) % n]
            total += math.hypot(b[0] - a[0], b[1] - a[1])
    return total


def inside(p, a, b, c):
    """Whether p lies strictly inside triangle abc (either orientation)."""
    d = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    if d == 0:
        return False
    s = ((b[0] - p[0]) * (c[1] - p[1]) - (b[1] - p[1]) * (c[0] - p[0])) / d
    t = ((c[0] - p[0]) * (a[1] - p[1]) - (c[1] - p[1]) * (a[0] - p[0])) / d
    u = 1 - s - t
    eps = 1e-7
    return s > eps and t > eps and u > eps


def dry_regions(m, xs, ys, values, wet, whole_cells):
    """Triangles where the road must draw nothing: per element with at most one corner with a value the
    element; per corner without a value its corner up to the middles of its two sides; the dry cells
    (wet[i] false) whole when whole_cells."""
    out = []
    for i, e in enumerate(m.elements):
        pts = [(xs[n], ys[n]) for n in e]
        fan = [(pts[0], pts[k], pts[k + 1]) for k in range(1, len(e) - 1)]
        if not wet[i]:
            if whole_cells:
                out += fan
            continue
        missing = [k for k, n in enumerate(e) if dry(values[n])]
        if len(e) - len(missing) <= 1:
            out += fan
            continue
        for k in missing:
            p, q, r = pts[k], pts[(k + 1) % len(e)], pts[k - 1]
            out.append((p, ((p[0] + q[0]) / 2, (p[1] + q[1]) / 2), ((p[0] + r[0]) / 2, (p[1] + r[1]) / 2)))
    return out


def dry_segments(lines, regions):
    if not regions:
        return 0
    count = 0
    for closed, pts in lines:
        n = len(pts)
        for i in range(n - 1 if not closed else n):
            a, b = pts[i], pts[(i + 1) % n]
            mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
            count += any(inside(mid, *t) for t in regions)
    return count


def level_crossings(levels, cell):
    """Per level, segments of its lines that cross a segment of another level's."""
    if len(levels) < 2:
        return [0] * len(levels)
    out = []
    for k in range(len(levels)):
        others = [line for j, (_, lines) in enumerate(levels) if j != k for line in lines]
        out.append(crossings([levels[k], (0, others)], cell))
    return out


# The peer.

def tricontour(xs, ys, values, triangles, level):
    import numpy as np
    from matplotlib import _tri
    from matplotlib.tri import Triangulation
    if not triangles:
        return []
    tris = np.array(triangles, dtype=np.int32)
    z = np.array(values, dtype=np.float64)
    missing = z <= -1e29
    mask = missing[tris].any(axis=1)
    if mask.all():
        return []
    z[missing] = 0.0
    tri = Triangulation(np.asarray(xs, dtype=np.float64), np.asarray(ys, dtype=np.float64), tris, mask)
    gen = _tri.TriContourGenerator(tri.get_cpp_triangulation(), z)
    from isoline_differential import tricontour_paths
    return tricontour_paths(*gen.create_contour(level))


def crossed_sides(values, e, level):
    """The sides of element e the level crosses (a value at the level counts as below it)."""
    n = 0
    for k in range(len(e)):
        a, b = values[e[k]], values[e[(k + 1) % len(e)]]
        n += (a > level) != (b > level)
    return n


class Peer:
    """The peer's lines of one mesh at one coordinate rounding, per road family, with what is comparable."""

    def __init__(self, m, xs, ys, data, with_peer):
        self.m, self.xs, self.ys = m, xs, ys
        self.values = data["values"]
        centres = data["centres"]
        self.wet = [not dry(c[2]) for c in centres]
        self.with_peer = with_peer
        self.regions = {
            "fe": dry_regions(m, xs, ys, self.values, [True] * len(m.elements), False),
            "fvfe": dry_regions(m, xs, ys, self.values, self.wet, True),
            "fvcell": [t for i, e in enumerate(m.elements) if not self.wet[i]
                       for t in [((xs[e[0]], ys[e[0]]), (xs[e[k]], ys[e[k]]), (xs[e[k + 1]], ys[e[k + 1]]))
                                 for k in range(1, len(e) - 1)]],
        }
        self.cache = {}
        n = len(xs)
        cells = [(i, e) for i, e in enumerate(m.elements) if self.wet[i]]
        self.tri = {"fe": [], "fvfe": []}
        for i, e in enumerate(m.elements):
            split = [(e[0], e[1], e[2])] + ([(e[0], e[2], e[3])] if len(e) == 4 else [])
            self.tri["fe"] += split
            if self.wet[i]:
                self.tri["fvfe"] += split
        self.cell_x, self.cell_y = list(xs) + [centres[i][0] for i, _ in cells], \
            list(ys) + [centres[i][1] for i, _ in cells]
        self.cell_z = list(self.values) + [centres[i][2] for i, _ in cells]
        self.tri["fvcell"] = [(e[k], e[(k + 1) % len(e)], n + c) for c, (i, e) in enumerate(cells)
                              for k in range(len(e))]
        # Whether an element a road contours has a corner without a value.
        self.half = {
            "fe": any(dry(self.values[v]) for e in m.elements for v in e),
            "fvfe": any(dry(self.values[v]) for i, e in enumerate(m.elements) if self.wet[i] for v in e),
        }
        self.half["fvcell"] = self.half["fvfe"]

    def lines(self, family, k, level):
        """The peer's lines at level k, given as the library's finders move it."""
        key = (family, k)
        if key not in self.cache:
            if family == "fvcell":
                self.cache[key] = tricontour(self.cell_x, self.cell_y, self.cell_z, self.tri[family], level)
            else:
                self.cache[key] = tricontour(self.xs, self.ys, self.values, self.tri[family], level)
        return self.cache[key]

    def quads_crossed(self, k):
        """Of the quadrangles with a value at every corner, those the level crosses, and those it crosses on
        all four sides."""
        level = self.m.levels[k]
        quads = [e for e in self.m.elements if len(e) == 4 and not any(dry(self.values[v]) for v in e)]
        sides = [crossed_sides(self.values, e, level) for e in quads]
        return sum(s > 0 for s in sides), sum(s == 4 for s in sides)

    def comparable(self, family, k):
        """(count comparable, length comparable) at level k."""
        if not self.with_peer or self.half[family]:
            return False, False
        if family == "fvcell":
            return True, True
        level = self.m.levels[k]
        quads = [e for i, e in enumerate(self.m.elements) if len(e) == 4 and (family == "fe" or self.wet[i])]
        sides = [crossed_sides(self.values, e, level) for e in quads]
        return all(s < 4 for s in sides), all(s == 0 for s in sides)


def straightened(forms, tol):
    """Normalised lines without the vertices that lie on the straight segment between their neighbours
    (within tol): a line drawn through more elements, or through the inner sides of a cell at another
    place, lists more vertices along one straight piece."""
    out = []
    for form in forms:
        if form is None:
            out.append(None)
            continue
        closed, pts = form
        pts = list(pts)
        changed = True
        while changed and len(pts) > (3 if closed else 2):
            changed = False
            n = len(pts)
            for i in range(n) if closed else range(1, n - 1):
                a, b, c = pts[i - 1], pts[i], pts[(i + 1) % n]
                dx, dy = c[0] - a[0], c[1] - a[1]
                d = math.hypot(dx, dy)
                if d > 0 and abs(dx * (b[1] - a[1]) - dy * (b[0] - a[0])) / d <= tol and \
                        min(a[0], c[0]) - tol <= b[0] <= max(a[0], c[0]) + tol and \
                        min(a[1], c[1]) - tol <= b[1] <= max(a[1], c[1]) + tol:
                    del pts[i]
                    changed = True
                    break
        out.append((closed, pts))
    return out


def compared(lines, tol):
    return [straightened(forms, tol) for forms in normalised(lines, tol)]


def derived_differences(lay, data, ref, tol):
    """What differs between the finite-volume mesh the layout made and the reference layout's: node values
    (by the node each copies) and cell centres (position and value); empty when nothing does."""
    out = []
    values, theirs = data["values"], ref["values"]
    off = [(abs(values[i] - theirs[n]) if not dry(values[i]) and not dry(theirs[n]) else
            (0.0 if dry(values[i]) == dry(theirs[n]) else math.inf)) for i, n in enumerate(lay.base_node)]
    bad = [d for d in off if d > 1e-6 * (1 + abs(max(theirs)))]
    if bad:
        out.append("node values differ at %d of %d nodes (%d with or without a value where the reference's "
                   "is not; others by up to %.3g)" % (len(bad), len(off), sum(d == math.inf for d in bad),
                                                     max([d for d in bad if d != math.inf] or [0.0])))
    moved, changed = 0, 0
    for j, i in enumerate(lay.order):
        a, b = data["centres"][j], ref["centres"][i]
        moved += max(abs(a[0] - b[0]), abs(a[1] - b[1])) > tol
        changed += (dry(a[2]) != dry(b[2])) or (not dry(a[2]) and abs(a[2] - b[2]) > 1e-6 * (1 + abs(b[2])))
    if moved or changed:
        out.append("cell centres moved at %d and their values changed at %d of %d cells" % (
            moved, changed, len(lay.order)))
    return out


# Differences the check knows, by name: each a predicate on (category, layout, road) and what it is.
KNOWN = collections.OrderedDict([
    ("repeated-corner-centre", "a triangle written as a quadrangle with a corner repeated has the "
                               "quadrangle's centre, the mean of its four corners (the repeated one twice), "
                               "and the node values derived from its cell weigh it as four corners: those "
                               "values and its cell-mode lines (the side triangles meet at that centre, with "
                               "that value where the cell's value is its corners' mean) differ from the "
                               "triangle's"),
])


def known(category, lay, road, same_length):
    """The name of a known difference this is, or None; same_length: whether the lines compared have the
    same length, None where not measured."""
    m = lay.mesh
    repeated = lay.writing != "3" and any(len(e) == 3 for e in m.elements)
    if not repeated:
        return None
    if category == "values":
        return "repeated-corner-centre"
    # Made from node values, the cell's centre and value are compared only through its lines.
    if category == "layout" and family_of(road) == "fvcell" and m.cells is None:
        return "repeated-corner-centre"
    return None


def family_of(road):
    return road.split("-")[0]


def tolerance(m, lay):
    big = max(max(abs(v) for v in m.x), max(abs(v) for v in m.y), 1.0)
    return 1e-6 * m.cell + 8 * big * 2.0 ** -52


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", nargs="?", default=DEFAULT_PROGRAM)
    parser.add_argument("--meshes", type=int, default=150)
    parser.add_argument("--seed", type=int, default=100)
    parser.add_argument("--roads", default=",".join(ROADS))
    parser.add_argument("--show", type=int, default=10)
    parser.add_argument("--out", default="")
    parser.add_argument("--ci", action="store_true")
    parser.add_argument("--strict", action="store_true", help="take no difference as known")
    args = parser.parse_args()
    roads = [r for r in args.roads.split(",") if r]
    if args.ci:
        try:
            import matplotlib  # noqa: F401
            import numpy  # noqa: F401
            with_peer = True
        except ImportError:
            # Debian's interpreter may have them where this one has not.
            system = "/usr/bin/python3"
            if os.path.realpath(sys.executable) != os.path.realpath(system) and subprocess.run(
                    [system, "-c", "import matplotlib, numpy"], stderr=subprocess.DEVNULL).returncode == 0:
                os.execv(system, [system, os.path.abspath(__file__)] + sys.argv[1:])
            with_peer = False
            print("matplotlib not installed: layouts and roads compared among themselves only")
        args.meshes = min(args.meshes, CI_MESHES)
    else:
        debian_python.ensure(["numpy", "matplotlib"], ["python3-numpy", "python3-matplotlib"], __file__,
                             sys.argv[1:])
        with_peer = True
    rng = random.Random(args.seed)
    meshes = [make_mesh(i, rng) for i in range(args.meshes)]
    layouts = [l for m in meshes for l in layouts_of(m, rng, not args.ci)]
    found, fvol = run_program(args.program, layouts, roads)
    load = os.getloadavg()
    print("%d meshes, %d layouts, seed %d; load average %.2f %.2f %.2f on %d cores" % (
        len(meshes), len(layouts), args.seed, load[0], load[1], load[2], os.cpu_count()))

    peers = {}
    reference = {}
    for l in layouts:
        if l.nodes == "shared" and l.writing == "3" and not l.shuffle:
            reference[(l.mesh.id, l.coords)] = l
    differences = collections.defaultdict(list)  # category -> [(size, text, layout)]
    table = collections.OrderedDict()
    road_table = collections.OrderedDict()
    differing = {}  # (layout, category, road) -> whether some difference there is not known
    differing_roads = {}  # (layout, road) -> the same
    named = collections.Counter()
    for lay in layouts:
        m = lay.mesh
        ref = reference[(m.id, lay.coords)]
        if (m.id, lay.coords) not in peers:
            xs = [f32(v) for v in m.x] if lay.coords == "f32" else m.x
            ys = [f32(v) for v in m.y] if lay.coords == "f32" else m.y
            peers[(m.id, lay.coords)] = Peer(m, xs, ys, fvol[ref.id], with_peer)
        peer = peers[(m.id, lay.coords)]
        tol = tolerance(m, lay)
        where = "%s (%s, %s, dry %s, %s, cell %.3g)" % (lay.id, lay.name, m.field, m.dry, m.place, m.cell)

        # Lines follow the node values and cell centres: where the layout gives others than the
        # reference's, that is the difference, and its lines are not compared with the reference's or the
        # peer's.
        derived = derived_differences(lay, fvol[lay.id], fvol[ref.id], tol) if lay is not ref else []
        apart = bool(derived) and (not derived[0].startswith("cell") or m.cells is not None)
        centres_only = bool(derived) and not apart

        def differ(category, road, k, text, lengths=None):
            level = " level %d (%.9g)" % (k, m.levels[k]) if k is not None else ""
            same = None if lengths is None else abs(lengths[0] - lengths[1]) <= 1e-6 * max(lengths) + tol
            name = None if args.strict else known(category, lay, road, same)
            differences[category].append((len(m.elements), "%s %s%s: %s%s" % (
                where, road, level, text, " [%s]" % name if name else ""), lay))
            named[name] += 1
            differing[(lay.id, category, road)] = differing.get((lay.id, category, road), False) or not name
            for r in ((road,) if road != "fvol" else ("fe", "fvfe", "fvcell")):
                differing_roads[(lay.id, r)] = differing_roads.get((lay.id, r), False) or not name

        if derived:
            differ("values", "fvol", None, "; ".join(derived))
        for road in roads:
            got = found.get((lay.id, road))
            if got is None:
                continue
            family = family_of(road)
            # With its own node values or centres the layout is a mesh of its own: a triangle written as
            # a quadrangle has its centre where the quadrangle's lies, which moves cell-mode lines only
            # along the straight pieces the corner values give them (compared), unless the cell holds a
            # value of its own.
            skip = apart or (centres_only and family == "fvcell" and m.cells is not None)
            row = table.setdefault((m.shape, lay.coords, lay.nodes, lay.writing, family), collections.Counter())
            rrow = road_table.setdefault(road, collections.Counter())
            for r in (row, rrow):
                r["cases"] += 1
                r["levels traced"] += got["traced"]
                r["levels"] += len(got["levels"])
            levels = got["levels"]
            faults = sum(form_faults(lines) for _, lines in levels)
            if faults:
                differ("form", road, None, "%d lines" % faults)
            per_level_crossings = level_crossings(levels, m.cell)
            regions = peer.regions[family]
            for k, (_, lines) in enumerate(levels):
                count, length = len(lines), length_of(lines)
                if per_level_crossings[k]:
                    differ("crossings", road, k, "%d segments cross another level's" % per_level_crossings[k])
                # Where a layout moves its nodes, the dry regions are those of its own coordinates (a ulp).
                d = dry_segments(lines, regions)
                if d:
                    differ("dry", road, k, "%d of %d segments inside dry elements" % (d, sum(
                        len(p) - (0 if c else 1) for c, p in lines)))
                compare_count, compare_length = peer.comparable(family, k) if not skip else (False, False)
                if compare_count:
                    theirs = peer.lines(family, k, levels[k][0])
                    their_count, their_length = len(theirs), length_of(theirs)
                    for r in (row, rrow):
                        r["levels vs peer"] += 1
                        r["ours lines"] += count
                        r["peer lines"] += their_count
                        if compare_length:
                            r["levels vs peer, length"] += 1
                            r["ours length"] += length / m.cell
                            r["peer length"] += their_length / m.cell
                    why = []
                    if count != their_count:
                        why.append("%d lines, peer %d" % (count, their_count))
                    if compare_length and abs(length - their_length) > 1e-6 * their_length + 1e-6 * m.cell * max(
                            count, their_count, 1):
                        why.append("length %.9g, peer %.9g" % (length, their_length))
                    if why:
                        differ("peer", road, k, "; ".join(why))
                if lay is not ref and not skip:
                    other = found.get((ref.id, road))
                    if other:
                        why = same_lines(compared(lines, tol), compared(other["levels"][k][1], tol), tol)
                        if why:
                            theirs = length_of(other["levels"][k][1])
                            differ("layout", road, k, "%s (lengths %.9g, reference %.9g)" % (why, length, theirs),
                                   (length, theirs))
                base = family if road != family else ("fe" if family == "fvfe" and not m.cells else None)
                if base and base != road:
                    other = found.get((lay.id, base))
                    quads = peer.quads_crossed(k) if base == "fe" else (0, 0)
                    if other and quads[1]:
                        # A saddle quadrangle: the two roads cut it into different parts.
                        pass
                    elif other and quads[0]:
                        # Drawn as finite elements, the finite-volume overlay cuts quadrangles into parts as
                        # the device does, the finite-element overlay into 6 x 6: the same crossings of
                        # their sides, other lines between.
                        their = len(other["levels"][k][1])
                        if their != count:
                            differ("road vs " + base, road, k, "%d lines, %s %d" % (count, base, their))
                    elif other:
                        why = same_lines(compared(lines, tol), compared(other["levels"][k][1], tol), tol)
                        if why:
                            differ("road vs " + base, road, k, "%s (lengths %.9g, %s %.9g)" % (
                                why, length, base, length_of(other["levels"][k][1])))
    categories = sorted(differences)
    for (layout_id, category, road), unknown in differing.items():
        shape, coords, nodes, writing = layout_id_parts(layout_id, layouts)
        if road != "fvol":
            road_table[road]["cases differing: " + category] += 1
    for (layout_id, road), unknown in differing_roads.items():
        shape, coords, nodes, writing = layout_id_parts(layout_id, layouts)
        row = table.setdefault((shape, coords, nodes, writing, family_of(road)), collections.Counter())
        row["differing"] += 1
        row["differing, not known"] += unknown
    print_tables(table, road_table, categories)
    total = sum(len(v) for v in differences.values())
    print("%d differences (%s)" % (total, ", ".join("%s %d" % (c, len(differences[c])) for c in categories)))
    for name, what in KNOWN.items():
        print("  %d known as %s: %s" % (named[name], name, what))
    print("  %d not known" % named[None])
    for category in categories:
        shown = sorted(differences[category], key=lambda d: d[0])
        print("%s: %d differences in %d layouts" % (category, len(shown), len({d[2].id for d in shown})))
        for _, text, _ in shown[:args.show]:
            print("  " + text)
    if args.out:
        with open(args.out, "w") as out:
            written = set()
            for category in categories:
                for _, text, lay in sorted(differences[category], key=lambda d: d[0]):
                    out.write("# %s: %s\n" % (category, text))
                    if lay.id not in written:
                        written.add(lay.id)
                        out.write(layout_text(lay))
    return 1 if args.ci and named[None] else 0


def layout_id_parts(layout_id, layouts, _cache={}):
    if not _cache:
        for l in layouts:
            _cache[l.id] = (l.mesh.shape, l.coords, l.nodes, l.writing)
    return _cache[layout_id]


def print_tables(table, road_table, categories):
    """Per layout (shape, nodes, triangles' writing; both roundings of the coordinates) and road family
    our lines and length beside the peer's where compared; per road the same with the levels traced."""
    layouts = collections.OrderedDict()
    for (shape, coords, nodes, writing, family), row in table.items():
        layouts.setdefault((shape, nodes, writing), collections.defaultdict(collections.Counter))[family].update(row)
    families = ("fe", "fvfe", "fvcell")
    print("Per layout, per road family (its three roads): lines and length in cells, ours / the peer's, over the "
          "levels compared with the peer; cases differing (any category) and of those not known")
    print("%-22s" % "layout" + "".join("%-20s%-22s" % (f + " lines", f + " length") for f in families) +
          "%9s %9s" % ("differing", "not known"))
    for (shape, nodes, writing), rows in sorted(layouts.items()):
        text = "%-22s" % ("%s %s %s" % (shape, nodes, writing))
        for f in families:
            r = rows[f]
            text += "%-20s%-22s" % ("%d / %d" % (r["ours lines"], r["peer lines"]),
                                    "%.1f / %.1f" % (r["ours length"], r["peer length"]))
        text += "%9d %9d" % (sum(rows[f]["differing"] for f in families),
                             sum(rows[f]["differing, not known"] for f in families))
        print(text)
    print("Per road: levels contoured, traced, compared with the peer (count; length), lines and length (cells) "
          "ours / the peer's there; cases differing per category")
    print("%-12s %7s %7s %7s %7s %17s %21s" % ("road", "levels", "traced", "vs peer", "length", "lines",
                                             "length") + "".join(" %s" % c for c in categories))
    for road, r in road_table.items():
        print("%-12s %7d %7d %7d %7d %17s %21s" % (
            road, r["levels"], r["levels traced"], r["levels vs peer"], r["levels vs peer, length"],
            "%d / %d" % (r["ours lines"], r["peer lines"]), "%.1f / %.1f" % (r["ours length"], r["peer length"])) +
            "".join(" %*d" % (len(c), r["cases differing: " + c]) for c in categories))


if __name__ == "__main__":
    sys.exit(main())
