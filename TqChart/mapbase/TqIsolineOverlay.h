// CTqIsolineOverlay: contour segments chained into polylines, one list per level.
//
// A concrete isoline overlay (one per grid and mesh layer kind) walks the
// elements of its layer in ComputeIsolines and hands every contour segment to
// AddLine, naming where it can the element sides its ends lie on: the two
// ends of one side join by that name, whatever their positions, so the lines
// follow the elements' topology at any size of coordinates and cells. The
// segments of a level are filed in a CSegmentSearchGrid, a uniform grid of
// cells over the view, so that the segment continuing a polyline without
// names is found by looking in one cell instead of scanning all segments.
// ConnectIsolines chains the segments, one level per parallel task; the
// result can be drawn, read polyline by polyline, or exported as a shapefile
// set or XYZ text.
#pragma once

#include <shapefil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/foundation/TqBlockArena.h"
#include "TqChart/foundation/TqLineSegment.h"
#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/mapbase/TqIMapOverlay.h"
#include "TqChart/mapbase/TqIsolineVertices.h"

class CTqQuadrangle;

class CTqIsolineOverlay : public CTqIMapOverlay {
 public:
  // What an end point lying on no named edge carries (see AddLine).
  static constexpr int64_t kNoEdge = -1;

  // The two end points of a segment, without the object around them, and the
  // element edges they lie on (kNoEdge when not named). Names are kept in 32
  // bits: a name beyond that range is dropped, its end counts as unnamed.
  struct SSegmentEnds {
    double x0, y0, x1, y1;
    int32_t edge0 = int32_t(kNoEdge), edge1 = int32_t(kNoEdge);
  };
  static int32_t _StoredEdge(int64_t edge) {
    if (edge < 0) return edge >= INT32_MIN ? int32_t(edge) : int32_t(kNoEdge);
    return edge <= INT32_MAX ? int32_t(edge) : int32_t(kNoEdge);
  }
  // Segment ends in blocks that never move once written: appending copies
  // nothing, and the blocks of another list are taken over whole. A slot
  // number (block << kShift, plus the place within the block) finds an entry
  // in one step; blocks may be partly filled. Blocks grow from 10 KiB to one
  // huge page each, so that a large result costs few page faults and a small
  // one little memory.
  class CEndBlocks {
   public:
    CEndBlocks() = default;
    CEndBlocks(const CEndBlocks& other) { _CopyFrom(other); }
    CEndBlocks& operator=(const CEndBlocks& other) {
      if (this != &other) {
        clear();
        _CopyFrom(other);
      }
      return *this;
    }
    ~CEndBlocks() { clear(); }

    void Add(const SSegmentEnds& ends) { Add(ends.x0, ends.y0, ends.x1, ends.y1, ends.edge0, ends.edge1); }
    [[gnu::always_inline]] void Add(double x0, double y0, double x1, double y1, int64_t edge0, int64_t edge1) {
      if (m_blocks.empty() || m_blocks.back().count == m_blocks.back().capacity) _NewBlock();
      SBlock& block = m_blocks.back();
      SSegmentEnds& e = block.data[block.count++];
      _Write(e, x0, y0, x1, y1, _StoredEdge(edge0), _StoredEdge(edge1));
      ++m_size;
      m_named |= (e.edge0 & e.edge1) >= 0;
    }
    // The segments of an element cut at one level, both ends already known
    // to lie within the clip: (x, y)[0] to [1], then [2] to [3] when `two`,
    // with the stored edge names of the four points. A segment that is a
    // point is dropped unless both its ends are named: then it links its
    // two edges, as a line through a node at the level does. Both are
    // written, and the count moves past those kept: a saddle costs no guess.
    [[gnu::always_inline]] void AddCut(const double* x, const double* y, const int* edges, bool two) {
      if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().count < 2) _NewBlock();
      SBlock& block = m_blocks.back();
      SSegmentEnds* e = block.data + block.count;
      double p[8];  // x0 y0 x1 y1 x2 y2 x3 y3
      for (int i = 0; i < 4; ++i) {
        p[2 * i] = _Read(x + i);
        p[2 * i + 1] = _Read(y + i);
      }
      _Write(*e, p[0], p[1], p[2], p[3], edges[0], edges[1]);
      // The first and the second segment is more than a point, or links two edges.
      const size_t first = size_t((p[0] != p[2]) | (p[1] != p[3]) | ((edges[0] | edges[1]) >= 0));
      const size_t second = size_t(two & ((p[4] != p[6]) | (p[5] != p[7]) | ((edges[2] | edges[3]) >= 0)));
      e += first;
      _Write(*e, p[4], p[5], p[6], p[7], edges[2], edges[3]);
      block.count += first + second;
      m_size += first + second;
      // Names of a segment dropped as a point count too (see AnyNamed).
      m_named |= ((edges[0] & edges[1]) >= 0) | (two & ((edges[2] & edges[3]) >= 0));
    }
    void Splice(CEndBlocks& other) {
      m_blocks.insert(m_blocks.end(), other.m_blocks.begin(), other.m_blocks.end());
      m_size += other.m_size;
      m_named |= other.m_named;
      other.m_blocks.clear();
      other.m_size = 0;
      other.m_named = false;
    }
    // Hands the blocks to the arena as memory for what it makes next.
    void GiveTo(CTqBlockArena& arena) {
      for (const SBlock& block : m_blocks) arena.AdoptBlock(block.data, _Bytes(block.capacity));
      m_blocks.clear();
      m_size = 0;
      m_named = false;
    }
    void clear() {
      for (const SBlock& block : m_blocks) CTqHugeBlocks::ReleaseSized(block.data, _Bytes(block.capacity));
      m_blocks.clear();
      m_size = 0;
      m_named = false;
    }
    size_t size() const { return m_size; }
    // Whether an end point names an edge; may also be true when only a
    // segment dropped as a point had one (chaining by names is then tried
    // in vain, not missed).
    bool AnyNamed() const { return m_named; }
    size_t Blocks() const { return m_blocks.size(); }
    const SSegmentEnds& AtSlot(size_t slot) const { return m_blocks[slot >> kShift].data[slot & kSlotMask]; }
    bool empty() const { return m_size == 0; }
    const SSegmentEnds& front() const { return m_blocks.front().data[0]; }
    template <class F>
    void ForEach(F&& f) const {
      ForEachSlot([&](size_t, const SSegmentEnds& ends) { f(ends); });
    }
    // f (slot, entry) in order.
    template <class F>
    void ForEachSlot(F&& f) const {
      for (size_t b = 0; b < m_blocks.size(); ++b)
        for (size_t i = 0; i < m_blocks[b].count; ++i) f((b << kShift) + i, m_blocks[b].data[i]);
    }
    // f (slot, entry) for every `step`-th entry of each block, in order.
    template <class F>
    void ForEachSampled(size_t step, F&& f) const {
      for (size_t b = 0; b < m_blocks.size(); ++b)
        for (size_t i = 0; i < m_blocks[b].count; i += step) f((b << kShift) + i, m_blocks[b].data[i]);
    }
    // The slot after `slot` in order; EndSlot() after the last.
    size_t NextSlot(size_t slot) const {
      size_t b = slot >> kShift;
      if ((slot & kSlotMask) + 1 < m_blocks[b].count) return slot + 1;
      while (++b < m_blocks.size() && m_blocks[b].count == 0) {
      }
      return b << kShift;
    }
    size_t EndSlot() const { return m_blocks.size() << kShift; }

    static constexpr unsigned kShift = 16;

   private:
    static constexpr size_t kSlotMask = (size_t(1) << kShift) - 1;
    static constexpr size_t kLargest = CTqHugeBlocks::kSize / sizeof(SSegmentEnds);
    static_assert(kLargest <= kSlotMask + 1, "a block's places must fit its slot numbers");
    struct SBlock {
      SSegmentEnds* data;
      size_t count;
      size_t capacity;
    };
    // The fields one by one: a record built on the stack and copied as a
    // whole would be read back before its parts reach the cache.
    [[gnu::always_inline]] static void _Write(SSegmentEnds& e, double x0, double y0, double x1, double y1,
                                              int32_t edge0, int32_t edge1) {
      e.x0 = x0;
      e.y0 = y0;
      e.x1 = x1;
      e.y1 = y1;
      e.edge0 = edge0;
      e.edge1 = edge1;
    }
    // One value, read on its own: the points of a cut were just written one
    // by one, and a read spanning two of them would wait until they reach
    // the cache.
    [[gnu::always_inline]] static double _Read(const double* at) {
      double value = *at;
#if defined(__x86_64__) || defined(__i386__)
      asm("" : "+x"(value));
#endif
      return value;
    }
    [[gnu::noinline]] void _NewBlock() {
      // 256, 1024, 4096, 16384 entries, then a huge page each: the many
      // lists of a walk in parts start small.
      const size_t held = m_blocks.size();
      const size_t capacity = held < 4 ? size_t(256) << (2 * held) : kLargest;
      void* data = CTqHugeBlocks::AcquireSized(_Bytes(capacity));
      m_blocks.push_back({static_cast<SSegmentEnds*>(data), 0, capacity});
    }
    // The largest blocks are whole huge blocks.
    static size_t _Bytes(size_t capacity) {
      return capacity == kLargest ? CTqHugeBlocks::kSize : capacity * sizeof(SSegmentEnds);
    }
    void _CopyFrom(const CEndBlocks& other) {
      other.ForEach([&](const SSegmentEnds& ends) { Add(ends); });
    }

    std::vector<SBlock> m_blocks;  // owned, from CTqHugeBlocks::AcquireSized
    size_t m_size = 0;
    bool m_named = false;
  };

  class CLineSegment : public CTqLineSegment {
   public:
    CLineSegment() = default;
    CLineSegment(double x1, double y1, double x2, double y2) : CTqLineSegment(x1, y1, x2, y2) {}
    ~CLineSegment() override;

    bool m_used = false;
  };

  // A closed polyline does not repeat its first vertex at the end. The
  // overlay's own polylines take their vertices from an arena of the overlay;
  // a copy of a polyline keeps its vertices on the heap. The vertices are one
  // run of points rather than a chain of nodes: readers walk them in order.
  class CPolyLine {
   public:
    using VertexList = CTqIsolineVertices;
    CPolyLine() = default;
    explicit CPolyLine(CTqBlockArena* arena) : m_vertices(arena) {}
    CPolyLine(const CPolyLine& other) = default;
    CPolyLine& operator=(const CPolyLine& other) = default;
    virtual ~CPolyLine();
    // The shoelace sum over the ring (the last vertex joined to the first, also
    // when open) is positive.
    bool IsCounterClockwise() const {
      const size_t n = m_vertices.size();
      if (n == 0) return false;
      const CTqIsolineVertices::SPoint* p = m_vertices.data();
      double sum = 0.0;
      for (size_t i = 0; i < n; ++i) {
        const size_t next = i + 1 == n ? 0 : i + 1;
        sum += p[i].x * p[next].y - p[next].x * p[i].y;
      }
      return sum > 0.0;
    }

    bool m_closed = false;
    VertexList m_vertices;
  };

  class CIsoPolyLine : public CPolyLine {
   public:
    using CPolyLine::CPolyLine;
    double m_level = 0.0;
  };
  // The polylines of a level: a list that grows large and goes with every
  // new result, on kept blocks.
  using CLineList = std::vector<CIsoPolyLine*, CTqPooledAllocator<CIsoPolyLine*>>;

  // The segments of one level, filed by the cells their end points lie in.
  class CSegmentSearchGrid {
   public:
    CSegmentSearchGrid();
    // Copies own their segments and cells; a move leaves the source empty.
    CSegmentSearchGrid(const CSegmentSearchGrid& other);
    CSegmentSearchGrid(CSegmentSearchGrid&& other) noexcept;
    CSegmentSearchGrid& operator=(const CSegmentSearchGrid& other);
    CSegmentSearchGrid& operator=(CSegmentSearchGrid&& other) noexcept;
    virtual ~CSegmentSearchGrid();

    // Releases what the grid holds and makes columns x rows empty cells over the area.
    void Create(int columns, int rows, const CTqRectangle& area);
    // Deletes the cells and every segment once.
    void Deallocate();
    // Takes ownership; files the segment in the cells of both end points.
    void AddSegment(CLineSegment* segment);
    // Points outside the area fall into the border cells.
    void GetIndex(const CTqPoint& point, int& column, int& row) const;
    // Finds an unused segment in the point's cell that starts or ends at the
    // point, marks it used and gives its other end.
    bool FindNextPoint(const CTqPoint& point, CTqPoint& next);
    // The first unused segment in the order added, now marked used; null when none.
    CLineSegment* GetFirstUnusedSegment();
    double GetIsoLevel() const { return m_level; }
    void SetIsoLevel(double level) { m_level = level; }

   private:
    friend class CTqIsolineOverlay;
    using Cell = std::vector<CLineSegment*>;
    void _fileInCell(int column, int row, CLineSegment* segment);
    // Files a segment in the cells of its two ends (once when they share one).
    void _fileEnds(CLineSegment* segment);
    void _fileAll();
    void _copy(const CSegmentSearchGrid& other);
    void _take(CSegmentSearchGrid& other);
    // Appends segments that AddLine made (unused, in order).
    void _AddEnds(const SSegmentEnds& ends);
    void _AddEnds(CEndBlocks& ends);
    // Turns the compact segments into segment objects (used when the grid is chained).
    void _Materialize();
    // Working memory of the chaining, kept from level to level on a thread.
    struct SChainScratch;
    // Chains every unused segment into polylines made in the arena.
    void _Chain(CLineList& lines, CTqBlockArena& arena, SChainScratch& scratch);
    void _ChainBySearch(CLineList& lines, CTqBlockArena& arena);
    // FindNextPoint, passing over a segment that would lead back to `back`
    // (when given): the one the line came along, or its twin where two
    // elements share a side at the level.
    bool _FindNextPoint(const CTqPoint& point, const CTqPoint* back, CTqPoint& next);
    bool _ChainByIndex(CLineList& lines, CTqBlockArena& arena, SChainScratch& scratch);
    // byPoints: every end goes by its exact position instead of its edge
    // name, as if each point were an edge of its own.
    bool _ChainByEdges(CLineList& lines, CTqBlockArena& arena, SChainScratch& scratch, bool byPoints);
    // Whether no unnamed end point lies within the point tolerance of one of
    // the listed unnamed end points (nodes 2 slot + end) but that point
    // itself and one exact copy of it. Named ends are not looked at: they
    // join by name alone.
    bool _UnnamedApart(const std::vector<uint32_t>& unnamed, SChainScratch& scratch) const;

    double m_level;
    // Segments as AddLine makes them are kept compact (m_ends) until a caller
    // asks for segment objects; then they move to m_segments. While compact,
    // the grid's cells are implied: each holds its segments in the order
    // added, and they are filed for real (m_filed) on the first search.
    CEndBlocks m_ends;
    bool m_chained;                         // every compact segment is used
    std::vector<CLineSegment*> m_segments;  // owned: in m_arena, or in m_adopted when handed in
    std::vector<CLineSegment*> m_adopted;
    CTqBlockArena m_arena;
    CTqArray2D<Cell*>* m_cells;  // owned, columns x rows, a cell's vector made on first use
    bool m_filed;
    CTqRectangle m_area;
    int m_columns;
    int m_rows;
    double m_cellWidth;
    double m_cellHeight;
    // Used flags are only ever set, so every segment before this index is used:
    // the search for the first unused one resumes here.
    size_t m_firstUnused;
  };

  CTqIsolineOverlay();
  // Copies own their polylines and search grids.
  CTqIsolineOverlay(const CTqIsolineOverlay& other);
  CTqIsolineOverlay& operator=(const CTqIsolineOverlay& other);
  ~CTqIsolineOverlay() override;

  void Draw(CDC* dc) override;
  // Takes the source's chart, ranges, smooth-edge setting and a copy of its palette.
  virtual void Init(CTqIMapOverlay* source);
  virtual void DrawIsoline(CDC* dc, CIsoPolyLine* line, float thicknessMm, COLORREF color);

 protected:
  // Walks the elements touching the view and calls AddLine per segment and level index.
  virtual void ComputeIsolines(const CTqRectangle& view, const float* levels, int count) = 0;
  // The projection text of the layer's data.
  virtual CString GetMapProjection() = 0;

 public:
  // Collects the segments of the levels over the view; ConnectIsolines must follow.
  void CreateIsolines(const CTqRectangle& view, const float* levels, int count);
  void CreateIsolines(const CTqRectangle& view, const std::vector<float>& levels);
  // Over the current view at the palette's class values.
  void CreateIsolines();
  void ConnectIsolines();

  int GetIsoLevelCount() const;
  // -1 for a level outside the lists.
  int GetPolylineCount(int level) const;
  CIsoPolyLine* GetPolyline(int level, int index) const;
  // -1e-35 for null.
  double GetPolylineIsoLevel(CIsoPolyLine* line) const;
  int GetPolylineVertexCount(CIsoPolyLine* line) const;
  // The arrays hold at least the vertex count.
  void GetPolylineVertices(CIsoPolyLine* line, double* const x, double* const y) const;
  void GetPolylineVertices(CIsoPolyLine* line, CTqPoint* const points) const;
  bool IsPolylineClosed(CIsoPolyLine* line) const;
  bool IsPolylineCounterClockwise(CIsoPolyLine* line) const;
  // Used by the next CreateIsolines; each count must be at least 1.
  void SetNumberOfSearchGridCells(int columns, int rows);
  void GetNumberOfSearchGridCells(int& columns, int& rows) const;

  // Shape type arc with the level in the field "Iso Depth", and the ".prj" file.
  // Isolines made while the overlay had no chart (Init(source) gives it the
  // source's) are no result: both path forms then write nothing and report it.
  void WriteShapeFile(const CString& path) const;
  // Appends the records to open handles.
  void WriteShapeFile(SHPHandle shape, DBFHandle table) const;
  // Lines of "x y level flag"; flag 0 ends a polyline.
  void WriteXYZFile(const CString& path) const;
  void WriteXYZFile(FILE* file) const;

 protected:
  // Clips the segment to the rectangle and files it for the level index;
  // 0 when it is dropped, else the clipping result.
  int AddLine(int level, double x1, double y1, double x2, double y2, const CTqRectangle& clip);
  // As above, naming the element edges (numbers >= 0, or kNoEdge) that the
  // two end points lie on. A walk over a partition into elements names them
  // so that chaining joins the ends of one edge, the two elements sharing
  // it, by name alone, wherever the points lie: two ends on different edges
  // are different ends even where they fall on one point. The caller
  // guarantees, per level, that no more than two ends name an edge. A
  // segment that is a point is kept when its ends name two edges: it links
  // them. An end moved by the clipping loses its name; unnamed ends are
  // joined by position, among themselves.
  int AddLine(int level, double x1, double y1, double x2, double y2, const CTqRectangle& clip, int64_t edge1,
              int64_t edge2);
  // Contours cell (j, k) of a lattice of cells `columns` to a row at the
  // levels [first, end): for each level what _FindIntersections and then
  // AddLine with the ends named by _LatticeEdge do, in one
  // pass over the cell. The corners run counter-clockwise from (j, k) as the
  // quadrangle finder takes them; `adjusted` holds the levels as the finders
  // move them (_ContourValueAdjust), in the type the values are compared in
  // (float as the rectangle cell finder compares).
  void _ContourLatticeCell(const double* x, const double* y, const double* z, const double* adjusted,
                           int first, int end, int64_t columns, int j, int k, const CTqRectangle& clip);
  void _ContourLatticeCell(const double* x, const double* y, const float* z, const float* adjusted, int first,
                           int end, int64_t columns, int j, int k, const CTqRectangle& clip);
  // Contours an element of 3 or 4 corners (counter-clockwise, as the
  // intersection finders take them) at the levels [first, end) as
  // _ContourLatticeCell does, with the caller's names for its sides:
  // names[p + 1] for the side from corner p to the next (names[0] is not
  // read). The names must keep the promise of AddLine; the ends of a side
  // shared by two elements are the same point, since the finders walk a
  // side the same way from both.
  void _ContourNamedElement(int corners, const double* x, const double* y, const double* z,
                            const double* adjusted, int first, int end, const int* names,
                            const CTqRectangle& clip);
  // The name of side `edge` (0 bottom, 1 right, 2 top, 3 left, as the
  // intersection finders number them; -1 gives kNoEdge) of cell (j, k) in a
  // lattice of cells `columns` to a row: the two cells sharing a side give it
  // one name.
  static int64_t _LatticeEdge(int64_t columns, int64_t j, int64_t k, int edge) {
    switch (edge) {
      case 0:
        return 2 * (k * (columns + 1) + j);
      case 1:
        return 2 * (k * (columns + 1) + j + 1) + 1;
      case 2:
        return 2 * ((k + 1) * (columns + 1) + j);
      case 3:
        return 2 * (k * (columns + 1) + j) + 1;
      default:
        return kNoEdge;
    }
  }
  // A lattice of cells `columns` to a row and `rows` high: node (j, k) lies at
  // (xs[j], ys[k]) with value values[k * stride + j]; cell (j, k) has the
  // corners (j, k), (j + 1, k), (j + 1, k + 1), (j, k + 1), counter-clockwise
  // as the finders take them. With hasDelete, a cell with a corner that is a
  // delete value (TqIsDeleteValue) is left out. A lattice laid on the map
  // turned (a turned grid) gives the map of its node numbers instead of the
  // axes: with `mapped`, node (j, k) lies at (map[0] + j map[1] + k map[2],
  // map[3] + j map[4] + k map[5]), each cell the quadrangle of its nodes, and
  // xs and ys are not read. Its lines are traced in the node numbers, where a
  // crossing lies at the same share of its side as on the map, and each
  // vertex is mapped.
  template <typename V>
  struct SLattice {
    int columns = 0, rows = 0;
    const double* xs = nullptr;
    const double* ys = nullptr;
    bool mapped = false;
    double map[6] = {0, 1, 0, 0, 0, 1};
    const V* values = nullptr;
    size_t stride = 0;
    bool hasDelete = false;
    V deleteValue = V(0);
  };
  // Contours every cell of the lattice at the levels [0, count) and chains
  // the levels, with the polylines that _ContourLatticeCell on every cell,
  // row after row, and then ConnectIsolines would give; `adjusted` as there
  // (the values are compared in its type). Where it can, each line is traced
  // through the cells as the walk meets it, level by level, without storing
  // a segment; a lattice where that cannot promise the same polylines (a
  // value that is not finite, segments already added) is walked cell by
  // cell instead, and so is a level with a line cut by the clip. A lattice
  // that may be traced is kept, with a copy of its values, and traced by
  // ConnectIsolines once it has given back the earlier polylines (anything
  // added to the overlay before then has it traced first). No segments may
  // be added to these levels afterwards.
  void _ContourLattice(const SLattice<double>& lattice, const double* adjusted, int count,
                       const CTqRectangle& clip);
  void _ContourLattice(const SLattice<float>& lattice, const float* adjusted, int count,
                       const CTqRectangle& clip);
  void _ContourLattice(const SLattice<float>& lattice, const double* adjusted, int count,
                       const CTqRectangle& clip);
  // As above, taking over `values` (the lattice's values, lattice.values
  // pointing into it) instead of copying them when the lines are traced.
  void _ContourLattice(const SLattice<float>& lattice, std::vector<float>&& values, const float* adjusted,
                       int count, const CTqRectangle& clip);
  // Whether the levels [0, count) may be traced rather than walked (their
  // polylines made without segments): the overlay has a chart, and no
  // segments nor polylines were made for them since CreateIsolines.
  bool _TraceAllowed(int count) const;
  // Keeps the traced polylines of the levels [0, lines.size()), lines[k]
  // made in arenas[k], for ConnectIsolines, as _ConnectLevels keeps its own;
  // with `kept`, only those of the levels k with kept[k].
  void _KeepTraced(std::vector<CLineList>& lines, std::vector<std::unique_ptr<CTqBlockArena>>& arenas,
                   const std::vector<unsigned char>* kept = nullptr);
  // 1 x 1 for a quadrangle varying along one direction only and without
  // delete values, otherwise 6 x 6.
  void _FindElementSubDimensionStatic(CTqQuadrangle* quadrangle, int& columns, int& rows) const;
  void _dealloc();
  // Runs walk (first, last) over consecutive parts of [0, count), on the
  // threads the work is worth (TqThreadsFor). What AddLine receives within a
  // part is kept apart and filed part after part, so every level gets its
  // segments in the order of one walk over [0, count). ComputeIsolines may
  // walk its elements this way. `itemWork` is the number of elements an item
  // stands for (a lattice row: its cells): work too small to share runs on
  // the calling thread.
  void _WalkInParts(int count, const std::function<void(int first, int last)>& walk, size_t itemWork = 1);
  // Drops the segments the level was given since CreateIsolines made its
  // grid (none chained yet), so that a walk may give them again.
  void _DropSegments(int level);
  // Chains the levels [first, end) now, as ConnectIsolines would, and gives
  // their segments back; ConnectIsolines keeps the polylines so made. A
  // ComputeIsolines that walks a few levels at a time and chains them before
  // the next holds the segments of those levels only. No segments may be
  // added to these levels afterwards.
  void _ConnectLevels(int first, int end);
  // As _ConnectLevels, and then each line that passes a point twice (two
  // pieces of the level that meet only there, which the chaining joined
  // elsewhere) is given as lines that pass it once: the part between the two
  // passes is a closed line of its own, and the rest runs on through the
  // point, or ends there where running on would cross that closed line.
  void _ConnectLevelsPassingPointsOnce(int first, int end);

 private:
  void _deletePolylines();
  void _copy(const CTqIsolineOverlay& other);
  // AddLine with edge names for a level within the lists, inlined into the
  // walks of the overlay itself; `inside` when both points are known to lie
  // well inside the clip, partLists as _PartLists gives them.
  int _File(int level, double x1, double y1, double x2, double y2, const CTqRectangle& clip, int64_t edge1,
            int64_t edge2, bool inside, CEndBlocks* partLists);
  // The segment lists of the part of a walk this thread runs for this
  // overlay (see _WalkInParts), else null.
  CEndBlocks* _PartLists() const;
  // The list that takes level's segments as they are: the part's own when
  // partLists are given, else the grid's compact one while it has no
  // segment objects and is not chained; null when the grid must file them.
  CEndBlocks* _CompactList(int level, CEndBlocks* partLists) {
    if (partLists) return partLists + level;
    CSegmentSearchGrid& grid = m_searchGrids[size_t(level)];
    return grid.m_segments.empty() && !grid.m_chained ? &grid.m_ends : nullptr;
  }
  template <typename T>
  void _ContourCell(const double* x, const double* y, const T* z, const T* adjusted, int first, int end,
                    int64_t columns, int j, int k, const CTqRectangle& clip);
  template <typename V, typename T>
  void _ContourLatticeAny(const SLattice<V>& lattice, const T* adjusted, int count, const CTqRectangle& clip,
                          std::vector<V>* owned = nullptr);
  // Traced, or else walked cell by cell, now.
  template <typename V, typename T>
  void _ContourLatticeNow(const SLattice<V>& lattice, const T* adjusted, int count, const CTqRectangle& clip);
  // Whether the lattice's lines may be traced, from what is known before tracing.
  template <typename V>
  bool _TraceMayServe(const SLattice<V>& lattice, int count) const;
  // A lattice whose lines are traced by ConnectIsolines, after it has given
  // back the earlier polylines: the new ones then take their memory, and an
  // overlay drawn again never holds two results. It owns its values.
  struct SHeldLattice {
    virtual ~SHeldLattice() = default;
    virtual std::unique_ptr<SHeldLattice> Clone() const = 0;
    virtual void Contour(CTqIsolineOverlay& overlay) const = 0;
    // Whether its values are a copy, whose room may serve the next.
    virtual bool Copied() const = 0;
  };
  template <typename V, typename T>
  struct SHeldLatticeOf;
  // Contours the held lattice now, when there is one: before anything else
  // is added to the levels, so that it comes first as it was handed in.
  void _ContourHeldLattice() {
    if (m_heldLattice) [[unlikely]]
      _ContourHeldLatticeNow();
  }
  void _ContourHeldLatticeNow();
  // The traced road of _ContourLattice: true when every level was traced;
  // else traced[l] tells the levels traced and kept (none where the lattice
  // cannot be traced), the others to be walked cell by cell.
  template <typename V, typename T>
  bool _TraceLattice(const SLattice<V>& lattice, const T* adjusted, int count, const CTqRectangle& clip,
                     std::vector<unsigned char>& traced);
  template <int corners, typename T, class Names>
  void _ContourCorners(const double* x, const double* y, const T* z, const T* adjusted, int first, int end,
                       const CTqRectangle& clip, Names&& nameSides);
  // A closed line as a polygon, an open one as a polyline; the first vertex
  // marked (circle closed, square open) and an arrow showing the direction.
  void _drawPolyline(CDC* dc, CIsoPolyLine* line);
  // Metres per coordinate unit of the layer's projection, 1 when it has none.
  double _unitFactor() const;

  // Chains the listed levels into lines[k], made in arenas[k] (new arenas).
  void _ChainLevels(const std::vector<int>& levels, std::vector<CLineList>& lines,
                    std::vector<std::unique_ptr<CTqBlockArena>>& arenas);
  // Deletes the polylines of the lists that no arena holds.
  static void _DeleteLines(std::vector<CLineList>& lines,
                           std::vector<std::unique_ptr<CTqBlockArena>>& arenas);

  std::vector<CLineList> m_polylines;  // owned
  // The arenas holding the polylines of ConnectIsolines, one per level; null
  // (or none) for a level whose polylines are heap objects (copies).
  std::vector<std::unique_ptr<CTqBlockArena>> m_polylineArenas;
  // Levels chained by _ConnectLevels since CreateIsolines (m_early[k]), with
  // their polylines and arenas as above, waiting for ConnectIsolines.
  std::vector<bool> m_early;
  std::vector<CLineList> m_earlyLines;
  std::vector<std::unique_ptr<CTqBlockArena>> m_earlyArenas;
  std::vector<CSegmentSearchGrid> m_searchGrids;
  std::unique_ptr<SHeldLattice> m_heldLattice;
  // The last lattice held with a copy of its values: its room serves the next copy.
  std::unique_ptr<SHeldLattice> m_spareLattice;
  int m_searchGridColumns;
  int m_searchGridRows;
  // The last CreateIsolines asked for levels while the overlay had no chart: the
  // clipping dropped every segment, so the empty result says nothing of the
  // data, and the exports refuse it.
  bool m_madeWithoutChart = false;
};
