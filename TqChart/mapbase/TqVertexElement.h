// CTqVertexElement: the abstract mesh element over three or four shared nodes.
//
// The element keeps derived data (mass centre, bounding box, value range,
// delete-value count and the subclass's coefficients and delete mask) that
// reflect its nodes as of the last UpdateDerivedData. Missing node values are
// marked by one process-wide delete value that every element compares against
// exactly; elements with missing corners are cut into the polygons that still
// carry data through the XDelete* operations, which share cut points between
// neighbouring elements through the caller's ordered node set.
#pragma once

#include <new>
#include <set>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/foundation/TqTriNode.h"

class CTqVertexElement {
 public:
  // The pixel index range of an element inside a view.
  struct SRect {
    int left;
    int top;
    int right;
    int bottom;
  };

  // noVertices: 3 or 4, fixed by the subclass.
  explicit CTqVertexElement(int noVertices);
  CTqVertexElement(const CTqVertexElement& other) = default;
  CTqVertexElement& operator=(const CTqVertexElement& other) = default;

  virtual ~CTqVertexElement();
  // Deletes an element wherever it was made: on the heap, or side by side
  // with others in a CTqElementBlock, whose room it gives back.
  static void operator delete(CTqVertexElement* element, std::destroying_delete_t);
  // The heap's own: a new element comes from the heap, and goes back there
  // when its constructor throws.
  static void* operator new(size_t bytes);
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
  static void operator delete(void* room) noexcept;
  static void operator delete(void* room, const std::nothrow_t&) noexcept;
  virtual double GetValue(double x, double y) const = 0;
  virtual double GetBoxValue(double x, double y) const = 0;
  virtual double GetArea() const = 0;
  virtual int GetNoDeleteValues() const;
  // The node pointer array itself: vertices in ring order, then the optional centre node.
  virtual CTqTriNode** GetRawData();
  virtual int GetNoVertices() const;
  // The centre node when one was set, else the computed mass centre.
  virtual CTqTriNode* GetMassCenter();
  // The vertex nearest to (x, y); the earlier vertex on equal distances.
  virtual CTqTriNode* GetClosestNode(double x, double y);
  // flags[0..4]: delete mask, mass centre, coefficients, box, delete count.
  virtual void UpdateDerivedData(bool* flags);
  // The delete mask always; the other four as flagged.
  virtual void UpdateDerivedData(bool massCentre, bool coefficients, bool box, bool deleteCount);
  virtual void UpdateDerivedData();
  // Inside the box and on one side of every edge, whichever way the corners
  // run: on an edge or a corner counts as inside.
  virtual bool IsInside(double x, double y) const;
  virtual bool IsInsideTranscribedBox(double x, double y) const;
  // The box meets the view; touching does not count.
  virtual bool IsVisible(const CTqRectangle& view) const;
  virtual bool IsOverlapping(const CTqVertexElement& other) const;
  // Pointer identity with one of the vertices.
  virtual bool IsMemberOf(const CTqTriNode* node) const;
  // The pixel range of the box in an nx x ny raster of the view (row 0 at
  // view.y1) and the world x of each column and world y of each row, rows
  // ascending in y. False when the range is empty.
  virtual bool CalculateIndexTable(const CTqRectangle& view, int nx, int ny, SRect& range,
                                   std::vector<double>& xs, std::vector<double>& ys) const;
  // The pixel range alone, as CalculateIndexTable finds it.
  bool PixelRange(const CTqRectangle& view, int nx, int ny, SRect& range) const;
  // The side of the line a -> b that (x, y) lies on: true on the left or on the line.
  static bool EdgeSide(const CTqTriNode& a, const CTqTriNode& b, double x, double y) {
    return EdgeSide(a.x, a.y, b.x, b.y, x, y);
  }
  // The same on coordinates (for copies of the corners).
  static bool EdgeSide(double ax, double ay, double bx, double by, double x, double y) {
    return (bx - ax) * (y - ay) - (by - ay) * (x - ax) >= 0.0;
  }
  // Where (x, y) lies from the line a -> b: positive on the left, negative on
  // the right, 0 on it. Taken from the edge's lower end (lower x, then lower
  // y) whichever way it runs and negated for a -> b running down, so that
  // an edge gives one number in both directions: the elements on its two
  // sides (of either orientation) each hold a point near it or on it that
  // the other leaves, and none leaves it to neither.
  static double EdgeCross(double ax, double ay, double bx, double by, double x, double y) {
    const bool down = bx < ax || (bx == ax && by < ay);
    if (down) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    const double cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
    return down ? -cross : cross;
  }
  // Whether (x, y) lies inside the closed polygon of n corners xy[2k],
  // xy[2k + 1] by its edges alone: no EdgeCross on the one side of its edge
  // and another on the other side (0 on an edge belongs to both).
  static bool InsideEdges(const double* xy, int n, double x, double y) {
    bool left = true, right = true;
    for (int k = 0; k < n; ++k) {
      const int l = k + 1 == n ? 0 : k + 1;
      const double cross = EdgeCross(xy[2 * k], xy[2 * k + 1], xy[2 * l], xy[2 * l + 1], x, y);
      left = left && cross >= 0.0;
      right = right && cross <= 0.0;
    }
    return left || right;
  }
  // Some level lies within the closed value range.
  virtual bool HasZIntersections(const float* levels, int n) const;
  virtual int XDeleteGetNoPolygons() const;
  virtual int XDeleteGetNoVertices(int polygon) const;
  // Fills vertices with the polygon's node pointers (cut points go into
  // cutNodes, whose nodes the pointers then address) and returns its shading value.
  virtual double XDeleteGetVertices(int polygon, const CTqTriNode** vertices,
                                    std::set<CTqTriNode>& cutNodes) const;
  // Stores node after the last vertex as the element's centre.
  virtual void SetCenterNode(CTqTriNode* node);

 protected:
  virtual void _CalculateMassCenter();
  virtual void _CalculateCoefficients();
  virtual void _CalculateTranscribedBox();
  virtual void _CalculateDeleteValueMask();
  virtual void _CountNoDeleteValues();

 public:
  int GetIDNo() const { return m_idNo; }
  // The vertices and the box without virtual calls: vertex k of VertexCount.
  int VertexCount() const { return m_noVertices; }
  const CTqTriNode& Vertex(int k) const { return *m_nodes[k]; }
  // The box as plain bounds: loops over many elements make no rectangle objects.
  struct SBox {
    double x0, y0, x1, y1;
  };
  SBox Box() const { return SBox{m_xMin, m_yMin, m_xMax, m_yMax}; }
  void SetIDNo(int id) { m_idNo = id; }
  // (x minimum, y minimum, x maximum, y maximum).
  CTqRectangle GetTranscribedBox() const;
  void GetTranscribedBox(CTqRectangle* out) const { *out = GetTranscribedBox(); }
  double GetZMin() const { return m_zMin; }
  double GetZMax() const { return m_zMax; }

  static double GetDeleteValue();
  // Both store the new shared value (a float widened to double) and return the previous one.
  static double SetDeleteValue(double value);
  static double SetDeleteValue(float value);

 protected:
  // The centre node's data without the non-const accessor.
  const CTqTriNode& _centre() const { return m_hasCenterNode ? *m_nodes[m_noVertices] : m_massCenter; }

  CTqTriNode* m_nodes[5];  // not owned
  int m_noVertices;
  CTqTriNode m_massCenter;
  double m_xMin;
  double m_xMax;
  double m_yMin;
  double m_yMax;
  double m_zMin;
  double m_zMax;
  int m_idNo;
  int m_noDeleteValues;
  bool m_hasCenterNode;

  static double s_deleteValue;

 private:
  friend class CTqElementBlock;
  // Whether the element was made in a block. A copy lies where it is made:
  // copying an element neither takes nor gives this.
  struct SInBlock {
    SInBlock() = default;
    SInBlock(const SInBlock&) {}
    SInBlock& operator=(const SInBlock&) { return *this; }
    bool value = false;
  };
  SInBlock m_inBlock;
};
