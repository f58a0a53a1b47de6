// CTqIsolineVertices: the vertices of an isoline polyline, in order.
//
// The points lie in one block that grows at both ends, so that chaining can
// prepend and append and readers walk a contiguous run. The block comes from
// an arena (the overlay's own polylines, released all at once with it) or
// from the heap (copies, which may outlive the arena of their source). The
// sequence offers what a list of points offers its readers: size, front and
// back, iteration in order yielding CTqPoint values.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <new>

#include "TqChart/foundation/TqBlockArena.h"
#include "TqChart/foundation/TqPoint.h"

class CTqIsolineVertices {
 public:
  struct SPoint {
    double x, y;
  };

  // The vertices of a line as they come out, from the points its segments
  // give in order (`closed` when they form a ring, a ring not repeating its
  // first point), in room for at least three points: a point equal to the one
  // before it (a segment that is a point) is dropped, and for a ring the
  // last points while equal to the first. An open line whose two ends are
  // one point closes, and a ring of two points opens into a line there and
  // back (A B A), so that no ring has fewer than three vertices. False when
  // what is left is no line (a single point): the caller drops it.
  static bool DropRepeats(SPoint* points, size_t& n, bool& closed) {
    if (n == 0) return false;
    // Mostly none: found by reading before anything moves.
    size_t m = 1;
    while (m < n && ((points[m].x != points[m - 1].x) | (points[m].y != points[m - 1].y))) ++m;
    for (size_t i = m; i < n; ++i) {
      points[m] = points[i];
      m += size_t((points[i].x != points[m - 1].x) | (points[i].y != points[m - 1].y));
    }
    n = m;
    return CloseEnds(points, n, closed);
  }
  // What DropRepeats does at the ends, for points without a repeat in a row.
  static bool CloseEnds(SPoint* points, size_t& n, bool& closed) {
    size_t m = n;
    const bool meet = m > 1 && points[0].x == points[m - 1].x && points[0].y == points[m - 1].y;
    if (closed) {
      m -= size_t(meet);
      if (m == 2) {
        points[2] = points[0];
        m = 3;
        closed = false;
      }
    } else if (meet && m > 3) {
      --m;
      closed = true;
    }
    n = m;
    return m > 1;
  }

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = CTqPoint;
    using difference_type = std::ptrdiff_t;
    using pointer = const SPoint*;
    using reference = CTqPoint;

    const_iterator() = default;
    explicit const_iterator(const SPoint* p) : m_p(p) {}
    CTqPoint operator*() const { return CTqPoint(m_p->x, m_p->y); }
    const SPoint* operator->() const { return m_p; }
    CTqPoint operator[](difference_type n) const { return *(*this + n); }
    const_iterator& operator++() {
      ++m_p;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(m_p++); }
    const_iterator& operator--() {
      --m_p;
      return *this;
    }
    const_iterator operator--(int) { return const_iterator(m_p--); }
    const_iterator& operator+=(difference_type n) {
      m_p += n;
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      m_p -= n;
      return *this;
    }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) { return a.m_p - b.m_p; }
    friend bool operator==(const_iterator a, const_iterator b) { return a.m_p == b.m_p; }
    friend bool operator!=(const_iterator a, const_iterator b) { return a.m_p != b.m_p; }
    friend bool operator<(const_iterator a, const_iterator b) { return a.m_p < b.m_p; }
    friend bool operator>(const_iterator a, const_iterator b) { return a.m_p > b.m_p; }
    friend bool operator<=(const_iterator a, const_iterator b) { return a.m_p <= b.m_p; }
    friend bool operator>=(const_iterator a, const_iterator b) { return a.m_p >= b.m_p; }

   private:
    const SPoint* m_p = nullptr;
  };
  using iterator = const_iterator;
  using value_type = CTqPoint;
  using size_type = size_t;

  CTqIsolineVertices() = default;
  explicit CTqIsolineVertices(CTqBlockArena* arena) : m_arena(arena) {}
  // A copy keeps its points on the heap.
  CTqIsolineVertices(const CTqIsolineVertices& other) { _Assign(other); }
  CTqIsolineVertices& operator=(const CTqIsolineVertices& other) {
    if (this != &other) _Assign(other);
    return *this;
  }
  ~CTqIsolineVertices() {
    if (!m_arena) std::free(m_data);
  }

  size_t size() const { return m_end - m_begin; }
  bool empty() const { return m_end == m_begin; }
  CTqPoint front() const { return CTqPoint(m_data[m_begin].x, m_data[m_begin].y); }
  CTqPoint back() const { return CTqPoint(m_data[m_end - 1].x, m_data[m_end - 1].y); }
  const_iterator begin() const { return const_iterator(m_data + m_begin); }
  const_iterator end() const { return const_iterator(m_data + m_end); }
  // The points as one run.
  const SPoint* data() const { return m_data + m_begin; }

  void push_back(const CTqPoint& p) { emplace_back(p.x, p.y); }
  void emplace_back(double x, double y) {
    if (m_end == m_capacity) _Grow(0, 1);
    m_data[m_end++] = {x, y};
  }
  void push_front(const CTqPoint& p) {
    if (m_begin == 0) _Grow(1, 0);
    m_data[--m_begin] = {p.x, p.y};
  }
  void pop_back() { --m_end; }
  // Takes points begin .. end - 1 of data (capacity points, from the arena
  // this sequence was made with) as the vertices; the earlier ones are dropped.
  void Adopt(SPoint* data, size_t begin, size_t end, size_t capacity) {
    if (!m_arena) std::free(m_data);
    m_data = data;
    m_begin = begin;
    m_end = end;
    m_capacity = capacity;
  }

  // The vertices as they come out, in place (see DropRepeats); false when
  // no line is left.
  bool KeepAsLine(bool& closed) {
    if (size() == 0) return false;
    if (m_capacity - m_begin < 3) _Grow(0, 3);
    size_t n = size();
    const bool line = DropRepeats(m_data + m_begin, n, closed);
    m_end = m_begin + n;
    return line;
  }

 private:
  // Room for n more points at the back, to be written through the pointer
  // returned; they count as vertices at once.
  SPoint* _Append(size_t n) {
    if (m_capacity - m_end < n) _Grow(0, n);
    SPoint* at = m_data + m_end;
    m_end += n;
    return at;
  }
  void _Assign(const CTqIsolineVertices& other) {
    // Copies start on the heap: they may outlive the arena of their source.
    if (m_arena) {
      m_arena = nullptr;
      m_data = nullptr;
      m_capacity = 0;
    }
    m_begin = m_end = 0;
    SPoint* to = _Append(other.size());
    for (size_t i = 0; i < other.size(); ++i) to[i] = other.m_data[other.m_begin + i];
  }
  // At least `front` free places before the points and `back` after them.
  void _Grow(size_t front, size_t back) {
    const size_t n = size();
    size_t capacity = m_capacity < 4 ? 8 : 2 * m_capacity;
    while (capacity < n + front + back + 2) capacity *= 2;
    // Prepending is rarer than appending: a quarter of the slack goes in front.
    const size_t slack = capacity - n - front - back;
    const size_t begin = front + (front ? slack / 2 : slack / 4);
    auto* data = static_cast<SPoint*>(m_arena ? m_arena->Allocate(capacity * sizeof(SPoint), alignof(SPoint))
                                              : std::malloc(capacity * sizeof(SPoint)));
    if (!data) throw std::bad_alloc();
    for (size_t i = 0; i < n; ++i) data[begin + i] = m_data[m_begin + i];
    if (!m_arena) std::free(m_data);
    m_data = data;
    m_capacity = capacity;
    m_begin = begin;
    m_end = begin + n;
  }

  SPoint* m_data = nullptr;  // from m_arena, or owned (std::malloc) without one
  size_t m_begin = 0, m_end = 0, m_capacity = 0;
  CTqBlockArena* m_arena = nullptr;
};
