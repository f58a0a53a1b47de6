// One seed's cases: its mesh, each transformation and the relations.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bench/mesh_metamorphic/picture_rules.h"
#include "bench/mesh_metamorphic/pictures.h"
#include "bench/mesh_metamorphic/relations.h"
#include "bench/mesh_metamorphic/runner.h"

namespace tqmeta {

void RunSeed(const SSeed& s, const SOptions& o, std::FILE* to) {
  const uint64_t seed = s.seed;
  const std::set<std::string>& only = s.only;
  const SCase c = MakeCase(seed, s.kind);
  Say(to, "K\t" + c.kind);
  std::FILE* out = o.out.empty() ? nullptr : std::fopen(o.out.c_str(), "a");
  Say(to, "T\t(original)");
  const SRun original = Contour(c.mesh);
  float lo = HUGE_VALF, hi = -HUGE_VALF;
  for (double v : original.nodeValues)
    if (!DryValue(v)) lo = std::min(lo, float(v)), hi = std::max(hi, float(v));
  const double range = hi > lo ? hi - lo : 1;
  const CTqRectangle view = c.ownView ? c.view : tqroads::View(c.mesh);
  std::map<std::string, SPicture> pictures;
  // The classes end at the levels; on a flat field the flat's level (the
  // first) lies inside a class, its values the level or a rounding off it.
  std::vector<float> bounds(c.mesh.levels);
  if (c.field == "flat" && !bounds.empty()) bounds[0] -= 0.02f * float(range);
  if (o.draw) pictures = Pictures(c.mesh, view, bounds);
  Say(to, "C\t0\t0");
  Rng rng(seed * 31 + 7);
  for (const char* name : kTransformations) {
    if (std::strcmp(name, "cells") == 0 && (c.mesh.cells || c.dry == "wet")) continue;
    // Split or added elements change the cells a mesh of cell values derives
    // its node values from; on a flat field at a level, whose lines hug the
    // flat, an element added there moves them.
    if ((c.mesh.cells || c.field == "flat") &&
        (std::strcmp(name, "zero-area") == 0 || std::strcmp(name, "collinear") == 0 ||
         std::strcmp(name, "repeated") == 0))
      continue;
    // The transformations draw in turn from one sequence: one left out still draws.
    if (!only.empty() && !only.count(name)) {
      Transform(c, name, rng);
      continue;
    }
    Say(to, std::string("T\t") + name);
    STransformed t = Transform(c, name, rng);
    std::vector<SFailure> failures;
    long compared = 0;
    const SRun reference = t.hasReference ? Contour(t.reference) : SRun();
    const SRun& before = t.hasReference ? reference : original;
    const SRun other = Contour(t.mesh);
    // Rounding: a few ulps of the transformed coordinates, taken back.
    double big = 1;
    for (size_t i = 0; i < t.mesh.x.size(); ++i)
      if (std::isfinite(t.mesh.x[i]) && std::isfinite(t.mesh.y[i]))
        big = std::max({big, std::fabs(t.mesh.x[i]), std::fabs(t.mesh.y[i])});
    const SAffine back = t.affine.Inverse();
    const double spread = 64 * big * 0x1.0p-52;
    const STolerance tol{1e-6 * c.extentX + spread * (std::fabs(back.a) + std::fabs(back.b)) + t.slackX,
                         1e-6 * c.extentY + spread * (std::fabs(back.d) + std::fabs(back.e)) + t.slackY};
    CompareValues(before, other, t, range, failures);
    CompareRoads(before, other, t, tol, c.field == "flat", failures);
    if (o.draw && !t.valuesOnly) {
      const CTqRectangle moved = Moved(view, t.affine);
      const auto referencePictures =
          t.hasReference ? Pictures(t.reference, view, bounds) : decltype(pictures)();
      const auto& was = t.hasReference ? referencePictures : pictures;
      const auto drawn = Pictures(t.mesh, moved, bounds);
      for (const auto& [road, picture] : was) {
        const SPicture& now = drawn.at(road);
        if (!now.painting.empty()) failures.push_back({road, "painting", now.painting});
        if ((t.repeatedCorner || t.cellsDiffer) && (road == "fvcell-drawn" || t.mesh.cells)) continue;
        std::string what = ComparePixels(picture.pixels, view, now.pixels, moved, back, compared);
        if (!what.empty()) failures.push_back({road, "shading", what});
        // Written otherwise in place: every pixel alike.
        if ((std::strcmp(name, "shuffle") == 0 || std::strcmp(name, "orient") == 0) && !t.hasReference) {
          what = ComparePixelsExactly(picture.pixels, picture.rounding, now.pixels, now.rounding, view,
                                      compared);
          if (!what.empty()) failures.push_back({road, "shading in place", what});
          what = ComparePixelsExactly(picture.box, picture.boxRounding, now.box, now.boxRounding, view,
                                      compared);
          if (!what.empty()) failures.push_back({road, "box contour in place", what});
        }
        // The overlays cut a quadrangle by its size in pixels: alike only where
        // no turn moves them. On a flat at the level the parts of the cut
        // quadrangles each hold the level or a rounding off it.
        if ((!t.affine.AxisParallel() && road != "fvcell-drawn") || c.field == "flat" || t.drawnTwice)
          continue;
        what = CompareSegments(picture.segments, now.segments, back, tol);
        if (!what.empty()) failures.push_back({road, "drawing", what});
      }
    }
    for (const SFailure& f : failures) Say(to, "R\t" + f.road + "\t" + f.relation);
    if (!failures.empty()) {
      char text[400];
      std::snprintf(text, sizeof text,
                    "FAIL seed %llu: %s mesh, %s field, %s, %zu nodes, %zu elements, levels",
                    (unsigned long long)seed, c.kind.c_str(), c.field.c_str(), c.dry.c_str(), c.mesh.x.size(),
                    c.mesh.corners.size());
      std::string full = text;
      for (float l : c.mesh.levels) {
        std::snprintf(text, sizeof text, " %.9g", double(l));
        full += text;
      }
      full += "\n  transformation " + std::string(name) + ": " + t.detail + "\n";
      for (const SFailure& f : failures) full += "  " + f.road + " " + f.relation + ": " + f.what + "\n";
      std::snprintf(text, sizeof text, "  rerun: mesh_metamorphic --seed %llu:1%s%s --only %s",
                    (unsigned long long)seed, s.kind.empty() ? "" : " --kind ", s.kind.c_str(), name);
      Say(to, "F\t" + full + text);
      if (out) {
        SMesh a = t.hasReference ? t.reference : c.mesh, b = t.mesh;
        char id[80];
        std::snprintf(id, sizeof id, "s%llu-%s%s", (unsigned long long)seed,
                      t.hasReference ? "reference-" : "original", t.hasReference ? name : "");
        a.id = id;
        std::snprintf(id, sizeof id, "s%llu-%s", (unsigned long long)seed, name);
        b.id = id;
        tqroads::Write(out, a);
        tqroads::Write(out, b);
      }
    }
    Say(to, "C\t" + std::to_string(failures.empty() ? 0 : 1) + "\t" + std::to_string(compared));
  }
  if (out) std::fclose(out);
  Say(to, "E");
}

}  // namespace tqmeta
