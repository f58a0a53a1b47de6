/*
 * Holds the geometry shared by mesh elements whose corners are nodes they do not own. The nodes
 * are put in first; UpdateDerivedData then fills the cached centre, box, value range and delete
 * count that the queries read, so a query made before it works on zeros or on old figures. Point
 * and overlap tests reject by box first and go on to exact edge tests after that. Pixel ranges
 * come from the same box. Allocation and deletion are routed here too, since an element may live
 * on the heap or in a block.
 */
#include "TqChart/mapbase/TqVertexElement.h"

#include <algorithm>

#include "TqChart/foundation/TqPolygon.h"
#include "TqChart/foundation/TqSegment.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqElementBlock.h"

double CTqVertexElement::s_deleteValue = -1e-35;

// The node slots start null, and the box and value range at zero. The slots must be filled before
// UpdateDerivedData runs, because its steps dereference the vertices without a check. Five slots
// leave room for a centre node behind four vertices.
CTqVertexElement::CTqVertexElement(int noVertices)
    : m_nodes{nullptr, nullptr, nullptr, nullptr, nullptr},
      m_noVertices(noVertices),
      m_xMin(0.0),
      m_xMax(0.0),
      m_yMin(0.0),
      m_yMax(0.0),
      m_zMin(0.0),
      m_zMax(0.0),
      m_idNo(0),
      m_noDeleteValues(0),
      m_hasCenterNode(false) {}

CTqVertexElement::~CTqVertexElement() = default;

// An operator new in the class hides the global ones, so the nothrow form needs its own overload
// below, and placement new of an element has to be written as ::new.
void* CTqVertexElement::operator new(size_t bytes) { return ::operator new(bytes); }

void* CTqVertexElement::operator new(size_t bytes, const std::nothrow_t&) noexcept {
  return ::operator new(bytes, std::nothrow);
}

void CTqVertexElement::operator delete(void* room) noexcept { ::operator delete(room); }

void CTqVertexElement::operator delete(void* room, const std::nothrow_t&) noexcept {
  ::operator delete(room);
}

// A destroying delete runs in place of the usual destructor call, so it has to call the destructor
// itself; that call is virtual and takes down the whole subclass object.
void CTqVertexElement::operator delete(CTqVertexElement* element, std::destroying_delete_t) {
  // Read before the destructor runs: afterwards the member no longer exists.
  const bool inBlock = element->m_inBlock.value;
  element->~CTqVertexElement();
  if (inBlock)
    CTqElementBlock::Release(element);
  else
    ::operator delete(element);
}

int CTqVertexElement::GetNoDeleteValues() const { return m_noDeleteValues; }

CTqTriNode** CTqVertexElement::GetRawData() { return m_nodes; }

int CTqVertexElement::GetNoVertices() const { return m_noVertices; }

// The result is either the shared centre node or a member of this element; in the second case the
// pointer is valid no longer than the element is.
CTqTriNode* CTqVertexElement::GetMassCenter() {
  return m_hasCenterNode ? m_nodes[m_noVertices] : &m_massCenter;
}

CTqTriNode* CTqVertexElement::GetClosestNode(double x, double y) {
  CTqTriNode* best = nullptr;
  double bestDistance = 0.0;
  for (int k = 0; k < m_noVertices; ++k) {
    const double dx = m_nodes[k]->x - x;
    const double dy = m_nodes[k]->y - y;
    // Squared distances order the vertices as true distances would, so no root is taken.
    const double d = dx * dx + dy * dy;
    if (!best || d < bestDistance) {
      best = m_nodes[k];
      bestDistance = d;
    }
  }
  return best;
}

// The array must hold five entries. The steps are virtual, and the mass centre comes before the
// coefficients, so a subclass computing coefficients finds the centre already renewed when both
// are flagged.
void CTqVertexElement::UpdateDerivedData(bool* flags) {
  if (flags[0]) _CalculateDeleteValueMask();
  if (flags[1]) _CalculateMassCenter();
  if (flags[2]) _CalculateCoefficients();
  if (flags[3]) _CalculateTranscribedBox();
  if (flags[4]) _CountNoDeleteValues();
}

void CTqVertexElement::UpdateDerivedData(bool massCentre, bool coefficients, bool box, bool deleteCount) {
  bool flags[5] = {true, massCentre, coefficients, box, deleteCount};
  UpdateDerivedData(flags);
}

void CTqVertexElement::UpdateDerivedData() {
  bool flags[5] = {true, true, true, true, true};
  UpdateDerivedData(flags);
}

bool CTqVertexElement::IsInside(double x, double y) const {
  if (!IsInsideTranscribedBox(x, y)) return false;
  // On one side of every edge, or on an edge: a point on the side of a
  // clockwise element is as much inside as on the side of a counter-clockwise one.
  bool left = true, right = true;
  // The test assumes a convex ring. For corners (0,0), (4,0), (0,4) and the point (1,1) the
  // crosses are 4, 8 and 4: none is negative, so left survives and the point is inside. The loop
  // ends early once both sides are ruled out.
  for (int k = 0; k < m_noVertices && (left || right); ++k) {
    const CTqTriNode& a = *m_nodes[k];
    const CTqTriNode& b = *m_nodes[(k + 1) % m_noVertices];
    const double cross = EdgeCross(a.x, a.y, b.x, b.y, x, y);
    left = left && cross >= 0.0;
    right = right && cross <= 0.0;
  }
  return left || right;
}

bool CTqVertexElement::IsInsideTranscribedBox(double x, double y) const {
  return m_xMin <= x && x <= m_xMax && m_yMin <= y && y <= m_yMax;
}

bool CTqVertexElement::IsVisible(const CTqRectangle& view) const {
  // Negates the four ways in which box and view can lie apart, which needs a view with x0 below x1
  // and y0 below y1.
  return !(m_xMin >= view.x1 || view.x0 >= m_xMax || m_yMin >= view.y1 || view.y0 >= m_yMax);
}

bool CTqVertexElement::IsOverlapping(const CTqVertexElement& other) const {
  if (m_xMin > other.m_xMax || other.m_xMin > m_xMax || m_yMin > other.m_yMax || other.m_yMin > m_yMax) {
    return false;
  }
  CTqPoint crossing;
  for (int k = 0; k < m_noVertices; ++k) {
    const CTqSegment mine(m_nodes[k], m_nodes[(k + 1) % m_noVertices]);
    for (int l = 0; l < other.m_noVertices; ++l) {
      const CTqSegment theirs(other.m_nodes[l], other.m_nodes[(l + 1) % other.m_noVertices]);
      if (mine.IntersectXY(theirs, crossing) != CTqSegment::E_INTERSECT_NONE) return true;
    }
  }
  // With no edges crossing, the elements are either apart or one lies wholly in the other, so a
  // single vertex of each settles it.
  return IsInside(other.m_nodes[0]->x, other.m_nodes[0]->y) || other.IsInside(m_nodes[0]->x, m_nodes[0]->y);
}

bool CTqVertexElement::IsMemberOf(const CTqTriNode* node) const {
  for (int k = 0; k < m_noVertices; ++k) {
    if (m_nodes[k] == node) return true;
  }
  return false;
}

// Column k stands for the world x of view.x0 + k * width / (nx - 1), so the outer columns lie on
// the view's edges. Adding 0.5 before truncation rounds to the nearest pixel: with a view of 0 to
// 100, 101 columns and a box from 9.7 to 20.2, the columns are 10 to 20. The range is not clipped
// to the image, so a box reaching past the view can give negative indices or indices beyond the
// last pixel.
bool CTqVertexElement::PixelRange(const CTqRectangle& view, int nx, int ny, SRect& range) const {
  const double width = view.x1 - view.x0;
  const double height = view.y0 - view.y1;  // rows run downwards from view.y1
  const double left = (m_xMin - view.x0) * (nx - 1) / width + 0.5;
  const double right = (m_xMax - view.x0) * (nx - 1) / width + 0.5;
  const double bottom = (m_yMin - view.y1) * (ny - 1) / height + 0.5;
  const double top = (m_yMax - view.y1) * (ny - 1) / height + 0.5;
  if (!(left <= right) || !(top <= bottom)) return false;  // also a box that is not a number
  // Far outside the image an index would leave the int range.
  auto index = [](double v) { return int(std::clamp(v, -1073741824.0, 1073741824.0)); };
  range.left = index(left);
  range.right = index(right);
  range.bottom = index(bottom);
  range.top = index(top);
  return range.right >= range.left && range.bottom >= range.top;
}

bool CTqVertexElement::CalculateIndexTable(const CTqRectangle& view, int nx, int ny, SRect& range,
                                           std::vector<double>& xs, std::vector<double>& ys) const {
  if (!PixelRange(view, nx, ny, range)) return false;
  const double width = view.x1 - view.x0;
  const double height = view.y0 - view.y1;
  xs.resize(range.right - range.left + 1);
  for (size_t k = 0; k < xs.size(); ++k) xs[k] = (range.left + int(k)) * width / (nx - 1) + view.x0;
  ys.resize(range.bottom - range.top + 1);
  // Starts at the bottom row, which has the largest index, and counts down, so that world y
  // ascends with j.
  for (size_t j = 0; j < ys.size(); ++j) ys[j] = (range.bottom - int(j)) * height / (ny - 1) + view.y1;
  return true;
}

bool CTqVertexElement::HasZIntersections(const float* levels, int n) const {
  for (int k = 0; k < n; ++k) {
    if (m_zMin <= levels[k] && levels[k] <= m_zMax) return true;
  }
  return false;
}

// The base element counts as one uncut polygon: its own ring, shaded by the centre's value, with
// the caller's set of cut nodes left untouched. The vertices array must have room for
// GetNoVertices pointers.
int CTqVertexElement::XDeleteGetNoPolygons() const { return 1; }

int CTqVertexElement::XDeleteGetNoVertices(int) const { return m_noVertices; }

double CTqVertexElement::XDeleteGetVertices(int, const CTqTriNode** vertices, std::set<CTqTriNode>&) const {
  for (int k = 0; k < m_noVertices; ++k) vertices[k] = m_nodes[k];
  return _centre().z;
}

// From here on GetMassCenter and _centre answer with this node, which must outlive its use here.
void CTqVertexElement::SetCenterNode(CTqTriNode* node) {
  m_nodes[m_noVertices] = node;
  m_hasCenterNode = true;
}

void CTqVertexElement::_CalculateMassCenter() {
  double x = 0.0, y = 0.0, z = 0.0;
  for (int k = 0; k < m_noVertices; ++k) {
    x += m_nodes[k]->x;
    y += m_nodes[k]->y;
    z += m_nodes[k]->z;
  }
  // Written to the element's own centre even when a centre node is set, so the shared node is
  // never changed from here.
  m_massCenter.x = x / m_noVertices;
  m_massCenter.y = y / m_noVertices;
  m_massCenter.z = z / m_noVertices;
}

// Empty step for a subclass to override; UpdateDerivedData calls it through the virtual table.
void CTqVertexElement::_CalculateCoefficients() {}

void CTqVertexElement::_CalculateTranscribedBox() {
  // Seeding from the first vertex rather than from zero keeps the origin out of the box.
  const CTqTriNode& first = *m_nodes[0];
  m_xMin = m_xMax = first.x;
  m_yMin = m_yMax = first.y;
  m_zMin = m_zMax = first.z;
  for (int k = 1; k < m_noVertices; ++k) {
    const CTqTriNode& n = *m_nodes[k];
    m_xMin = std::min(m_xMin, n.x);
    m_xMax = std::max(m_xMax, n.x);
    m_yMin = std::min(m_yMin, n.y);
    m_yMax = std::max(m_yMax, n.y);
    m_zMin = std::min(m_zMin, n.z);
    m_zMax = std::max(m_zMax, n.z);
  }
}

void CTqVertexElement::_CalculateDeleteValueMask() {}

void CTqVertexElement::_CountNoDeleteValues() {
  m_noDeleteValues = 0;
  for (int k = 0; k < m_noVertices; ++k) {
    if (TqIsDeleteValue(m_nodes[k]->z, s_deleteValue)) ++m_noDeleteValues;
  }
}

CTqRectangle CTqVertexElement::GetTranscribedBox() const {
  return CTqRectangle(m_xMin, m_yMin, m_xMax, m_yMax);
}

double CTqVertexElement::GetDeleteValue() { return s_deleteValue; }

// No element is recounted here: delete counts taken with the old value stay as they are until the
// count step runs again. The returned value lets a caller put the old one back.
double CTqVertexElement::SetDeleteValue(double value) {
  const double previous = s_deleteValue;
  s_deleteValue = value;
  return previous;
}

// The cast selects the double overload; without it the function would call itself.
double CTqVertexElement::SetDeleteValue(float value) { return SetDeleteValue(static_cast<double>(value)); }

// Declared with the polygon; defined here because it reads the element's interface.
CTqPolygon::CTqPolygon(CTqVertexElement* e) : CTqPolygon() {
  // Copies x and y in ring order, so the polygon keeps no tie to the nodes; a centre node is left
  // out.
  CTqTriNode** nodes = e->GetRawData();
  for (int k = 0; k < e->GetNoVertices(); ++k) AddPoint(CTqPoint(nodes[k]->x, nodes[k]->y));
}
