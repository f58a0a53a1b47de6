// Isoline-only overlays of meshes: they feed the isoline base
// (CTqIsolineOverlay) with the contour segments of a mesh, which the base
// chains, labels, draws and exports.
//
// CTqIsoFemGridOverlay contours the elements of a finite-element mesh on its
// node values; CTqIsoFvolGridOverlay contours a finite-volume mesh in the
// mode its source overlay had when it was made: on the side triangles of the
// cells (cell mode) or on the elements with dry cells left out.
//
// Both keep the data object of their source (not owned; it must outlive the
// overlay) and a copy of its palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "TqChart/meshes/TqFemGridOverlay.h"

class CTqFvolGridOverlay;
class CTqQuadrangle;
class CTqTriangle;

class CTqIsoFemGridOverlay : public CTqIsolineOverlay {
 public:
  // The source must hold mesh data.
  explicit CTqIsoFemGridOverlay(CTqFemGridOverlay* source);
  CTqIsoFemGridOverlay(const CTqIsoFemGridOverlay& other) = default;
  CTqIsoFemGridOverlay& operator=(const CTqIsoFemGridOverlay& other) = default;

  ~CTqIsoFemGridOverlay() override;
  CString GetOverlayType() override;
  // The data's value range, followed as the data change.
  double GetZMin() override;
  double GetZMax() override;

 protected:
  void ComputeIsolines(const CTqRectangle& rect, const float* levels, int count) override;
  CString GetMapProjection() override;
  // Contours the elements on their node values, leaving out those skip(e)
  // is true for. Elements without a delete-valued corner that are contoured
  // whole (triangles, and quadrangles that subdivide leaves whole) name the
  // ends of their segments by the node pair of the side they lie on, so the
  // base chains them by edges, and so do triangles with one such corner on
  // the side they keep whole, and the parts of quadrangles cut into parts
  // on the quadrangle's sides (ends between two parts name none).
  template <class Skip, class Subdivide>
  void _ContourNodeElements(const CTqRectangle& rect, const float* levels, int count, Skip skip,
                            Subdivide subdivide);
  // The levels as the intersection finders move them.
  static std::vector<double> _AdjustedLevels(const float* levels, int count);
  // Whether the element walk contours element e: some level, as given or
  // as the finders move it (`adjusted`), lies within the range of its
  // values. A level moved into the range of values it was not in crosses
  // the element all the same, and a line through it must not end there.
  static bool _Crossed(const CTqVertexElement* e, const float* levels, const double* adjusted, int count);
  // Whether the cell walk contours cell e, of value `centre`: as _Crossed,
  // over the range of its vertex values and its centre value together, all
  // that its side triangles are cut from, so that whether a level cuts a
  // cell never hangs on the other levels.
  static bool _CellCrossed(const CTqVertexElement* e, double centre, const float* levels,
                           const double* adjusted, int count);
  // Contours what remains of triangle e with one delete-valued corner (the
  // quadrangle that cuts that corner off) at the levels [first, end) as
  // _ContourNamedElement does: an end on the side between its two corners
  // with values names that side as the triangle's side p is named,
  // sides[p]; an end on the cut names none. False where e has no such part.
  bool _ContourTrianglePart(CTqVertexElement* e, const int* sides, const double* adjusted, int first, int end,
                            const CTqRectangle& rect);
  // Contours quadrangle q cut into a x b parts (CTqQuadrangle::
  // GetSubQuadrangles; parts with a delete-valued corner left out) at the
  // levels [first, end) as _ContourNamedElement does: an end on the
  // quadrangle's side p names it sides[p], an end between two parts one of
  // the kPartSides names from `inner` on (the quadrangle's own; -1 or more
  // sides between its parts than that: none).
  void _ContourQuadrangleParts(CTqQuadrangle* q, int a, int b, const int* sides, int inner,
                               const double* adjusted, int first, int end, const CTqRectangle& rect);
  // The names each element has for the sides between its parts: those of 6 x 6 parts.
  static constexpr int kPartSides = 60;
  // Adds the segments of element part `part` at the levels [first, end), with unnamed ends.
  template <class Part>
  void _AddUnnamedCrossings(const Part& part, const float* levels, int first, int end, CIntersections& rec,
                            const CTqRectangle& rect);
  // Runs walk(first, end), which contours the elements at the levels
  // [first, end), over groups of consecutive levels, chaining each group
  // before the next: a large mesh then holds the segments of a few levels at
  // a time, not of all (see _LevelGroups). The polylines are those of one
  // walk over all levels.
  template <class Walk>
  void _WalkByLevelGroups(const float* levels, int count, bool sideTriangles, Walk walk);
  // The groups: as many levels as keep the segments held to about
  // m_heldSegments, reckoned as one for each element whose value range holds
  // a level (for each of its side triangles with sideTriangles); all levels
  // in one when the mesh is small or the levels are not ascending.
  std::vector<std::pair<int, int>> _LevelGroups(const float* levels, int count, bool sideTriangles) const;

  // Traces the isolines of a mesh of triangles and quadrangles joined side
  // to side (nodes at one place taken as one), line by line through the
  // elements (CTqMeshWalk), with the polylines the element walk and the
  // chaining give: elements outside the view, those skip(e) is true for
  // and those without values left out, segments clipped to the view;
  // quadrangles that subdivide (the static subdivision when empty) cuts
  // into parts are not followed. False where it cannot serve every level:
  // it keeps those it traced (m_traced), and the walk does the others.
  bool _TraceMesh(const CTqRectangle& rect, const float* levels, int count,
                  const std::function<bool(CTqVertexElement*)>& skip = {},
                  const std::function<void(CTqQuadrangle*, int&, int&)>& subdivide = {});
  // The side triangles of a finite-volume mesh's cells (corners k and
  // k + 1 and the cell's centre with the cell's value) traced as the cell
  // walk contours them: dry cells, those whose nodes' values hold no level
  // (as given or as moved) and those wholly outside the view left out.
  // False where it cannot serve every level, keeping those it traced (m_traced).
  bool _TraceSideTriangles(const CTqRectangle& rect, const float* levels, int count);
  // For the traces: whether one may serve these levels at all (the mesh
  // held in walk order, enough segments to make it pay).
  bool _TraceWanted(const float* levels, int count) const;
  // For _TraceMesh: false where quadrangles are cut into parts all over;
  // else traceable[l] is cleared for each level l that crosses an element
  // the walk contours in a way the trace cannot follow, and leftOut, when
  // any (else empty), marks by element number those the walk leaves out.
  // viewCuts: some node lies outside rect, so that elements outside it are
  // left out before any test.
  bool _TraceableElements(const CTqRectangle& rect, const float* levels, const double* adjusted, int count,
                          const std::function<bool(CTqVertexElement*)>& skip,
                          const std::function<void(CTqQuadrangle*, int&, int&)>& subdivide, bool deleteValues,
                          bool viewCuts, std::vector<uint8_t>& leftOut,
                          std::vector<unsigned char>& traceable);
  // Keeps the lines of the levels traced (traced[l]) for ConnectIsolines
  // and notes them in m_traced; whether every level was.
  bool _KeepLevels(std::vector<CLineList>& lines, std::vector<std::unique_ptr<CTqBlockArena>>& arenas,
                   const std::vector<unsigned char>& traced);
  // The adjusted levels for a walk: those traced already (m_traced) compare
  // with nothing.
  std::vector<double> _LevelsToWalk(const float* levels, int count) const;
  // Whether the levels cross about as many elements as the mesh has, or
  // more (always for a mesh under kTraceAlways elements): the walk order a
  // trace needs, made once and kept with the mesh, holds about what the
  // segments of one element each would, so a field that crosses fewer (a
  // smooth one) is walked element by element, in less memory.
  bool _ManySegments(const float* levels, int count) const;
  static constexpr int64_t kTraceAlways = 65536;

  CTqFemGridData* m_pGridData;  // not owned
  // Per level of this contouring, 1 where a trace kept its lines; empty
  // where none did (each ComputeIsolines starts so).
  std::vector<unsigned char> m_traced;
  // False: no tracing, every mesh walked element by element.
  bool m_traceLines = true;
  // False: every element is contoured part by part with unnamed ends, which
  // are chained by position (what the named walk must equal).
  bool m_namedSides = true;
  // Segments held at a time, about (40 bytes each, some 230 MiB): beyond
  // that the segments outweigh the polylines made of them, and one more
  // walk (about as costly as chaining 5M segments) is worth the memory.
  size_t m_heldSegments = size_t(6) << 20;
};

class CTqIsoFvolGridOverlay : public CTqIsoFemGridOverlay {
 public:
  explicit CTqIsoFvolGridOverlay(CTqFvolGridOverlay* source);
  CTqIsoFvolGridOverlay(const CTqIsoFvolGridOverlay& other) = default;
  CTqIsoFvolGridOverlay& operator=(const CTqIsoFvolGridOverlay& other) = default;

  ~CTqIsoFvolGridOverlay() override;
  CString GetOverlayType() override;

 protected:
  void ComputeIsolines(const CTqRectangle& rect, const float* levels, int count) override;
  virtual void ComputeIsolinesAsFiniteElement(const CTqRectangle& rect, const float* levels, int count);
  // The isolines ComputeIsolinesAsFiniteElement gives, traced (_TraceMesh):
  // dry cells left out, quadrangles cut into parts as _FiniteElementParts does.
  bool _TraceAsFiniteElement(const CTqRectangle& rect, const float* levels, int count);
  // The a x b parts a quadrangle is contoured in: those of its size on the
  // device, but where a corner holds no value at least those the
  // finite-element isolines cut it into (6 x 6), whose parts with that
  // corner are left out: whole, the delete value would be taken for a value
  // and draw lines round the corner at every level.
  void _FiniteElementParts(CTqQuadrangle* q, int& a, int& b) const;
  // 1 when the cell's value is the delete value.
  virtual int IsDry(CTqVertexElement* element);
  // A triangle over nodes[0..2] (referenced, not copied); null when memory runs out.
  CTqTriangle* CreateTriangle(CTqTriNode* const nodes);

  int m_drawAsFiniteElement;
};
