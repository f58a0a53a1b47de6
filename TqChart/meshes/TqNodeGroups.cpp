#include "TqChart/meshes/TqNodeGroups.h"

#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <unordered_map>

#include "TqChart/foundation/TqLargePages.h"
#include "TqChart/mapbase/TqVertexElement.h"

namespace {

constexpr double kShare = kTqNodeCopyShare;
// The squares the plane is cut into to find nodes near each other: the
// nodes whose reach lies at or above 2^(8 c) and below 2^(8 c + 8) make
// class c, whose squares are 2^(8 c + 12) wide, so that a node's reach
// meets at most two squares a way at its class and every class above, and
// seldom more than its own.
constexpr int kClassBits = 8;
constexpr int kSquareBits = 12;
// A square holding more nodes than this is searched from west to east.
constexpr size_t kCrowd = 16;
// Squares go by tiles of 2^kTileBits a side (see key in Build).
constexpr int kTileBits = 6;
constexpr uint64_t kTileMask = (uint64_t(1) << kTileBits) - 1;
// Where the squares start, in shares of a side (see below in Build).
constexpr double kSquareShift = 0.3819660112501051;

uint64_t Mix(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k;
}

struct SEntry {
  uint64_t square;
  int32_t node;
};

// Zeroed working memory for up to `count` values, straight from the system
// and back to it when done: the search runs once with a mesh and must leave
// no larger heap behind. Pages only count once written.
template <class T>
class CPages {
 public:
  // `whole`: nearly every page will be written, and all are mapped at once.
  explicit CPages(size_t count, bool whole = false) : m_bytes(std::max<size_t>(count * sizeof(T), 1)) {
    // Some megabytes go on large pages: far fewer faults on first touch.
    void* at = m_bytes >= (size_t(2) << 20) ? TqMapLargePages(m_bytes) : nullptr;
    m_large = at != nullptr;
    if (m_large && whole) madvise(at, m_bytes, MADV_POPULATE_WRITE);
    if (!m_large)
      at = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (whole ? MAP_POPULATE : 0), -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    m_data = static_cast<T*>(at);
  }
  ~CPages() { Release(); }
  CPages(const CPages&) = delete;
  CPages& operator=(const CPages&) = delete;
  // Gives the memory back before the end of the scope; nothing is read from it after.
  void Release() {
    if (!m_data) return;
    if (m_large)
      TqUnmapLargePages(m_data, m_bytes);
    else
      munmap(m_data, m_bytes);
    m_data = nullptr;
  }
  T* data() const { return m_data; }
  T& operator[](size_t i) const { return m_data[i]; }

 private:
  size_t m_bytes;
  bool m_large;
  T* m_data;
};

}  // namespace

void CTqNodeGroups::Clear() {
  m_nodes = nullptr;
  m_count = 0;
  m_elements = nullptr;
  m_elementCount = 0;
  m_group.clear();
  m_group.shrink_to_fit();
  m_start.clear();
  m_start.shrink_to_fit();
  m_members.clear();
  m_members.shrink_to_fit();
}

void CTqNodeGroups::Build(const CTqTriNode* nodes, int count, CTqVertexElement* const* elements,
                          int elementCount) {
  Clear();
  m_nodes = nodes;
  m_count = std::max(count, 0);
  m_elements = elements;
  m_elementCount = std::max(elementCount, 0);
  if (!nodes || count < 2 || !elements || elementCount <= 0) return;
  auto finite = [](const CTqTriNode& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
  for (int i = 0; i < count; ++i)
    if (finite(nodes[i])) {
      x0 = std::min(x0, nodes[i].x);
      x1 = std::max(x1, nodes[i].x);
      y0 = std::min(y0, nodes[i].y);
      y1 = std::max(y1, nodes[i].y);
    }
  const double extent = std::max(x1 - x0, y1 - y0);
  // A mesh across more than 2^1020 groups nothing: a node's offset from the
  // corner plus its reach (at most the extent) must stay a number.
  if (!(extent >= 0 && extent < 0x1p1020)) return;
  // The node's number, or -1 for a corner outside the nodes.
  auto index = [&](const CTqTriNode* node) {
    const uintptr_t offset = uintptr_t(node) - uintptr_t(nodes);
    const uintptr_t at = offset / sizeof(CTqTriNode);
    return offset % sizeof(CTqTriNode) == 0 && at < uintptr_t(count) ? int32_t(at) : int32_t(-1);
  };
  // The corners of element e as node numbers (-1 outside the nodes); its
  // corner count, 0 where it has not 2 to 4.
  auto cornersOf = [&](int e, int32_t(&c)[4]) {
    const CTqVertexElement* element = elements[e];
    const int m = element ? element->VertexCount() : 0;
    if (m < 2 || m > 4) return 0;
    for (int k = 0; k < m; ++k) c[k] = index(&element->Vertex(k));
    return m;
  };
  // Per neighbouring corners k and k + 1 of a quadrangle: whether they are one corner.
  auto oneCorners = [&](const int32_t(&c)[4], int m, bool(&one)[4]) {
    std::fill(one, one + 4, false);
    if (m == 4 && (c[0] | c[1] | c[2] | c[3]) >= 0)
      for (int k = 0; k < 4; ++k)
        one[k] =
            TqOneCorner(nodes[c[k]], nodes[c[(k + 1) & 3]], nodes[c[(k + 2) & 3]], nodes[c[(k + 3) & 3]]);
  };
  // An element's own frame: its real sides (a node named twice, or two
  // neighbouring corners of a quadrangle that are one corner, counted once)
  // and its extent across each, the largest offset of a corner from the
  // side's line, all in shares of the element's box, so that no coordinate's
  // size overflows them. Only where every corner is a node with finite
  // coordinates and the element has an area. A turn, stretch, shear or move
  // of the mesh changes no offset across a side as a share of that extent.
  struct SFrame {
    double width, height;
    int sides;
    double ex[4], ey[4], across[4];
  };
  auto frameOf = [&](const int32_t(&c)[4], int m, const bool(&one)[4], SFrame& f) {
    double bx0 = HUGE_VAL, bx1 = -HUGE_VAL, by0 = HUGE_VAL, by1 = -HUGE_VAL;
    for (int k = 0; k < m; ++k) {
      bx0 = std::min(bx0, nodes[c[k]].x);
      bx1 = std::max(bx1, nodes[c[k]].x);
      by0 = std::min(by0, nodes[c[k]].y);
      by1 = std::max(by1, nodes[c[k]].y);
    }
    f.width = bx1 - bx0;
    f.height = by1 - by0;
    if (!(f.width > 0 && f.height > 0) || !std::isfinite(f.width) || !std::isfinite(f.height)) return false;
    double u[4], v[4];
    for (int k = 0; k < m; ++k) {
      u[k] = (nodes[c[k]].x - bx0) / f.width;
      v[k] = (nodes[c[k]].y - by0) / f.height;
    }
    f.sides = 0;
    for (int k = 0; k < m; ++k) {
      const int l = (k + 1) % m;
      if (c[k] == c[l] || one[k]) continue;
      const double ex = u[l] - u[k], ey = v[l] - v[k];
      double across = 0;
      for (int o = 0; o < m; ++o)
        across = std::max(across, std::fabs(ex * (v[o] - v[k]) - ey * (u[o] - u[k])));
      if (!(across > 0)) return false;
      f.ex[f.sides] = ex;
      f.ey[f.sides] = ey;
      f.across[f.sides++] = across;
    }
    return f.sides >= 3;
  };
  // How far an offset (dx, dy) takes a node in an element's frame: the
  // largest of its offsets across the sides, each as a share of the
  // element's extent across that side.
  auto offsetIn = [](const SFrame& f, double dx, double dy) {
    const double u = dx / f.width, v = dy / f.height;
    double most = 0;
    for (int k = 0; k < f.sides; ++k)
      most = std::max(most, std::fabs(f.ex[k] * v - f.ey[k] * u) / f.across[k]);
    return most;
  };
  // The sides of element e: take(j, k, dx, dy) for two corners j, k (node
  // numbers) and how far along x and along y offsets within one share
  // (kShare of 1) in the element's frame reach. For an element with a
  // frame, one call per corner (j = k): the box of the offsets within one
  // share across two sides that are not parallel (d = a e1 + b e2, |a| and
  // |b| bounded by the extent across the other side over e1 x e2), the
  // least over such pairs, which every offset within one share across all
  // the sides lies in. For an element of no area, or with corners outside
  // the nodes, each two corners and the distance between them, measured in
  // the element's box, the larger share taken on both axes. An element
  // with a corner whose coordinates are not finite is left out, as the
  // drawing leaves it out.
  auto sides = [&](int e, auto&& take) {
    int32_t c[4];
    bool one[4];
    const int m = cornersOf(e, c);
    if (m == 0) return;
    bool inside = true;
    for (int k = 0; k < m; ++k)
      if (c[k] < 0)
        inside = false;
      else if (!finite(nodes[c[k]]))
        return;
    oneCorners(c, m, one);
    // Two corners at one point that are not one corner: no frame, and the
    // distance of nothing between them below keeps them alone.
    bool touching = false;
    for (int j = 0; j < m && inside; ++j)
      for (int k = j + 1; k < m; ++k)
        touching |= c[j] != c[k] && nodes[c[j]].x == nodes[c[k]].x && nodes[c[j]].y == nodes[c[k]].y &&
                    !(m == 4 && ((k == j + 1 && one[j]) || (k == j + 3 && one[k])));
    // A triangle of some area: that box is its own (its widest side spans
    // it along each axis), found without its frame.
    if (inside && !touching && m == 3) {
      const CTqTriNode &a = nodes[c[0]], &b = nodes[c[1]], &d = nodes[c[2]];
      const double x0 = std::min({a.x, b.x, d.x}), y0 = std::min({a.y, b.y, d.y});
      const double width = std::max({a.x, b.x, d.x}) - x0, height = std::max({a.y, b.y, d.y}) - y0;
      if (width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height)) {
        const double au = (a.x - x0) / width, av = (a.y - y0) / height, bu = (b.x - x0) / width,
                     bv = (b.y - y0) / height, du = (d.x - x0) / width, dv = (d.y - y0) / height;
        if ((bu - au) * (dv - av) - (bv - av) * (du - au) != 0) {
          for (int k = 0; k < 3; ++k) take(c[k], c[k], width, height);
          return;
        }
      }
    }
    SFrame f;
    if (inside && !touching && m >= 3 && frameOf(c, m, one, f)) {
      double bx = HUGE_VAL, by = HUGE_VAL;
      for (int k = 0; k < f.sides; ++k)
        for (int l = k + 1; l < f.sides; ++l) {
          const double cross = std::fabs(f.ex[k] * f.ey[l] - f.ey[k] * f.ex[l]);
          if (!(cross > 0)) continue;
          bx = std::min(bx, (f.across[l] * std::fabs(f.ex[k]) + f.across[k] * std::fabs(f.ex[l])) / cross);
          by = std::min(by, (f.across[l] * std::fabs(f.ey[k]) + f.across[k] * std::fabs(f.ey[l])) / cross);
        }
      bx *= f.width;
      by *= f.height;
      if (!(bx > 0 && by > 0) || !std::isfinite(bx) || !std::isfinite(by)) return;
      for (int k = 0; k < m; ++k) take(c[k], c[k], bx, by);
      return;
    }
    double bx0 = HUGE_VAL, bx1 = -HUGE_VAL, by0 = HUGE_VAL, by1 = -HUGE_VAL;
    for (int k = 0; k < m; ++k) {
      if (c[k] < 0) continue;
      bx0 = std::min(bx0, nodes[c[k]].x);
      bx1 = std::max(bx1, nodes[c[k]].x);
      by0 = std::min(by0, nodes[c[k]].y);
      by1 = std::max(by1, nodes[c[k]].y);
    }
    const double width = bx1 - bx0, height = by1 - by0;
    for (int j = 0; j < m; ++j)
      for (int k = j + 1; k < m; ++k) {
        // A corner outside the nodes, or a node the element names twice
        // (a triangle written with four corners): no side.
        if ((c[j] | c[k]) < 0 || c[j] == c[k]) continue;
        const CTqTriNode &p = nodes[c[j]], &q = nodes[c[k]];
        // Two neighbouring corners of a quadrangle that are one corner: a
        // triangle written with four corners, its corner given again as a
        // node of its own (element-wise, at its point or a rounding off):
        // no side.
        if (m == 4 && ((k == j + 1 && one[j]) || (k == j + 3 && one[k]))) continue;
        // Along an axis the element has no extent on, its corners differ by nothing.
        const double share = std::max(width > 0 ? std::fabs(p.x - q.x) / width : 0.0,
                                      height > 0 ? std::fabs(p.y - q.y) / height : 0.0);
        const double dx = share * width, dy = share * height;
        if (dx >= 0 && dy >= 0 && std::isfinite(dx) && std::isfinite(dy)) take(c[j], c[k], dx, dy);
      }
  };
  // The elements lie apart in memory, and their corners all over the nodes
  // where the mesh comes in a file's order: each element fetched some way
  // ahead, its corners half that way.
  auto ahead = [&](int e) {
    if (e + 16 < elementCount) __builtin_prefetch(elements[e + 16]);
    if (e + 8 < elementCount)
      if (const CTqVertexElement* next = elements[e + 8])
        for (int k = 0, m = std::min(next->VertexCount(), 4); k < m; ++k)
          __builtin_prefetch(&next->Vertex(k));
  };
  // Over all elements, shared out among threads on a large mesh: `shared`
  // says so to take.
  auto everySide = [&](auto&& take) {
    if (elementCount >= (1 << 15) && omp_get_max_threads() > 1) {
#pragma omp parallel for schedule(static)
      for (int e = 0; e < elementCount; ++e) {
        ahead(e);
        sides(e, [&](int32_t j, int32_t k, double dx, double dy) { take(j, k, dx, dy, std::true_type{}); });
      }
    } else {
      for (int e = 0; e < elementCount; ++e) {
        ahead(e);
        sides(e, [&](int32_t j, int32_t k, double dx, double dy) { take(j, k, dx, dy, std::false_type{}); });
      }
    }
  };
  // A node's reach along x (along y) is the share of its shortest distance
  // along x (along y) to another corner of its elements. A node stands
  // alone where it has none: where it lies in no element, its coordinates
  // or all its distances are not finite, or another corner of its own
  // elements lies at its place (the share of the distance is 0). The search
  // below runs over places: nodes with a reach, each place at the point of
  // its first node, with the least reaches among its nodes and numbered in
  // the order of their first nodes. Copies at one point (bit for bit, but
  // for the sign of a zero) join first of all, at no distance. Where the
  // nodes outnumber the elements (element-wise, every element with nodes of
  // its own) most nodes are such copies: they are found first, by their
  // coordinates, and each place's reaches then. Else each node with a reach
  // is a place of its own.
  const bool copiesFirst = count > elementCount;
  // Per node: its place, -1 when alone; in the end its group.
  TqResizeLargePages(m_group, size_t(count));
  int32_t* const placeOf = m_group.data();
  CPages<int32_t> firstOf{size_t(count)};  // per place: its first node
  CPages<int32_t> copies{size_t(count)};   // per place: its nodes
  int places = 0;
  // The shortest distances, kept as the complement of the double's bits:
  // the bits order as the numbers do (none being negative), so the
  // complement rises as the distance falls, and the zeroed pages stand for
  // no corner yet. Raised by compare and swap where the elements are shared
  // out among threads. Then the reach, the share, in its place. Along x
  // and along y side by side: place i's at 2 i and 2 i + 1.
  std::unique_ptr<CPages<uint64_t>> reaches;
  auto raise = [](uint64_t& to, uint64_t bits, auto shared) {
    if constexpr (decltype(shared)::value) {
      std::atomic_ref<uint64_t> at(to);
      uint64_t now = at.load(std::memory_order_relaxed);
      while (bits > now && !at.compare_exchange_weak(now, bits, std::memory_order_relaxed)) {
      }
    } else {
      to = std::max(to, bits);
    }
  };
  constexpr int kAhead = 16;
  if (copiesFirst) {
    // Each node's sides first, as flags: kReaching for a finite side whose
    // share is more than 0, kTouching for one whose share is 0.
    constexpr int32_t kReaching = 1, kTouching = 2;
    everySide([&](int32_t j, int32_t k, double dx, double dy, auto shared) {
      const double r = kShare * std::max(dx, dy);
      const int32_t flag = !(r > 0) ? kTouching : std::isfinite(r) ? kReaching : 0;
      if (!flag) return;
      for (const int32_t n : {j, k}) {
        if constexpr (decltype(shared)::value) {
          std::atomic_ref<int32_t> at(placeOf[n]);
          if ((at.load(std::memory_order_relaxed) & flag) == 0) at.fetch_or(flag, std::memory_order_relaxed);
        } else {
          placeOf[n] |= flag;
        }
      }
    });
    // Open addressing, at most three quarters full: a slot holds a
    // place's number + 1, 0 when free, and a tag of its point's hash, so
    // that a slot of another point is passed over without reading that
    // point (which lies anywhere among the nodes). Element-wise, the places
    // are a few of the nodes: the table starts at a quarter of them and
    // doubles as the places come, so that it writes little fresh memory.
    struct SSlot {
      int32_t place;
      uint32_t tag;
    };
    size_t slots = size_t(count) / 4 + 64;
    auto table = std::make_unique<CPages<SSlot>>(slots);
    auto hashOf = [&](int i) {
      // + 0.0: a zero of either sign is one point.
      const double x = nodes[i].x + 0.0, y = nodes[i].y + 0.0;
      return Mix(std::bit_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ std::bit_cast<uint64_t>(y));
    };
    // The high half of the hash picks the slot (its share of the slots), the low half is the tag.
    auto slotOf = [&](uint64_t h) { return size_t(((h >> 32) * uint64_t(slots)) >> 32); };
    // The slots of nodes one after another lie all over the table: each
    // hash found some nodes ahead and its slot's line fetched in the meantime.
    constexpr int kHashAhead = 32;
    uint64_t ahead[kHashAhead];
    for (int i = 0; i < std::min(count, kHashAhead); ++i) ahead[i] = hashOf(i);
    // Twice the slots, the places so far in them.
    auto grow = [&] {
      slots *= 2;
      auto more = std::make_unique<CPages<SSlot>>(slots);
      for (int32_t q = 0; q < places; ++q) {
        const uint64_t h = hashOf(firstOf[size_t(q)]);
        size_t s = slotOf(h);
        while ((*more)[s].place != 0) s = s + 1 < slots ? s + 1 : 0;
        (*more)[s] = {q + 1, uint32_t(h)};
      }
      table = std::move(more);
    };
    for (int i = 0; i < count; ++i) {
      const uint64_t h = ahead[i % kHashAhead];
      if (i + kHashAhead < count) {
        const uint64_t next = hashOf(i + kHashAhead);
        __builtin_prefetch(&(*table)[slotOf(next)], 1);
        ahead[i % kHashAhead] = next;
      }
      // Halfway there, the slot's line has come: where it holds a place of
      // the same tag (a copy's place, mostly), that place's point, read to
      // compare, is fetched in turn.
      if (i + kHashAhead / 2 < count) {
        const uint64_t later = ahead[(i + kHashAhead / 2) % kHashAhead];
        const SSlot& slot = (*table)[slotOf(later)];
        if (slot.place > 0 && slot.tag == uint32_t(later))
          __builtin_prefetch(&nodes[firstOf[size_t(slot.place - 1)]]);
      }
      const CTqTriNode& p = nodes[i];
      if (placeOf[i] != kReaching || !finite(p)) {
        placeOf[i] = -1;
        continue;
      }
      for (size_t s = slotOf(h);; s = s + 1 < slots ? s + 1 : 0) {
        const SSlot slot = (*table)[s];
        if (slot.place == 0) {
          (*table)[s] = {places + 1, uint32_t(h)};
          firstOf[size_t(places)] = i;
          copies[size_t(places)] = 1;
          placeOf[i] = places++;
          if (size_t(places) * 4 > slots * 3) grow();
          break;
        }
        if (slot.tag != uint32_t(h)) continue;
        const int32_t held = slot.place - 1;
        const CTqTriNode& q = nodes[firstOf[size_t(held)]];
        if (q.x == p.x && q.y == p.y) {
          ++copies[size_t(held)];
          placeOf[i] = held;
          break;
        }
      }
    }
    table.reset();
    // Each place's shortest distances from one of its nodes.
    reaches = std::make_unique<CPages<uint64_t>>(2 * size_t(places));
    uint64_t* const nearest = reaches->data();
    everySide([&](int32_t j, int32_t k, double dx, double dy, auto shared) {
      const uint64_t bits = ~std::bit_cast<uint64_t>(dx), bitsY = ~std::bit_cast<uint64_t>(dy);
      for (const int32_t n : {j, k})
        if (placeOf[n] >= 0) {
          raise(nearest[2 * size_t(placeOf[n])], bits, shared);
          raise(nearest[2 * size_t(placeOf[n]) + 1], bitsY, shared);
        }
    });
    for (size_t i = 0; i < 2 * size_t(places); ++i)
      if (const double r = kShare * std::bit_cast<double>(~nearest[i]); std::isfinite(r))
        nearest[i] = std::bit_cast<uint64_t>(r);
      else
        nearest[i] = 0;  // no side: a reach of nothing
  } else {
    // Each node's shortest distances; a place's reaches are kept where its
    // node kept those, which comes before or is the place's node, its
    // distances read by then.
    reaches = std::make_unique<CPages<uint64_t>>(2 * size_t(count), true);
    uint64_t* const nearest = reaches->data();
    everySide([&](int32_t j, int32_t k, double dx, double dy, auto shared) {
      const uint64_t bits = ~std::bit_cast<uint64_t>(dx), bitsY = ~std::bit_cast<uint64_t>(dy);
      raise(nearest[2 * size_t(j)], bits, shared);
      raise(nearest[2 * size_t(j) + 1], bitsY, shared);
      raise(nearest[2 * size_t(k)], bits, shared);
      raise(nearest[2 * size_t(k) + 1], bitsY, shared);
    });
    for (int i = 0; i < count; ++i) {
      const double shortest = std::bit_cast<double>(~nearest[2 * size_t(i)]),
                   shortestY = std::bit_cast<double>(~nearest[2 * size_t(i) + 1]);
      const bool reaching = finite(nodes[i]) && std::isfinite(shortest) && std::isfinite(shortestY);
      const double r = reaching ? kShare * shortest : 0.0, rY = reaching ? kShare * shortestY : 0.0;
      if (!(std::max(r, rY) > 0)) {
        placeOf[i] = -1;
        continue;
      }
      firstOf[size_t(places)] = i;
      copies[size_t(places)] = 1;
      nearest[2 * size_t(places)] = std::bit_cast<uint64_t>(r);
      nearest[2 * size_t(places) + 1] = std::bit_cast<uint64_t>(rY);
      placeOf[i] = places++;
    }
  }
  // No two nodes at one place yet: nothing kept.
  auto alone = [this] {
    m_group.clear();
    m_group.shrink_to_fit();
    m_start.clear();
    m_start.shrink_to_fit();
  };
  if (places == 0) return alone();
  uint64_t* const reachBits = reaches->data();
  // Place i's point and reach along x, along y, and the larger, by which
  // the squares below find the places near it.
  auto at = [&](int32_t i) -> const CTqTriNode& { return nodes[firstOf[size_t(i)]]; };
  auto reachX = [reachBits](int32_t i) { return std::bit_cast<double>(reachBits[2 * size_t(i)]); };
  auto reachY = [reachBits](int32_t i) { return std::bit_cast<double>(reachBits[2 * size_t(i) + 1]); };
  auto reach = [&](int32_t i) { return std::max(reachX(i), reachY(i)); };
  // Each place's class (see kClassBits), no finer than one of squares of
  // 2^-59 of the extent, so that a square's number along an axis stays
  // below 2^61, nor than one of squares of 2^-1016, whose 1 / side is still
  // a number: the extent of a mesh at the least numbers can be smaller.
  auto floorDiv = [](int v, int d) { return v >= 0 ? v / d : -((d - 1 - v) / d); };
  constexpr int kFinestClass = -(1016 + kSquareBits) / kClassBits;
  const int finest =
      std::max(extent > 0 ? -floorDiv(-(std::ilogb(extent) - 59 - kSquareBits), kClassBits) : kFinestClass,
               kFinestClass);
  // The classes held, from the lowest possible.
  constexpr int kClassFloor = -1100 / kClassBits, kClassCeiling = 1100 / kClassBits;
  auto classOf = [&](double r) {
    // A reach of nothing (a node whose sides have no length along either
    // axis) takes the finest class.
    if (!(r > 0)) return finest;
    // The exponent of r, read from its bits where r is a normal number.
    const int exponent = int(std::bit_cast<uint64_t>(r) >> 52) - 1023;
    return std::clamp(floorDiv(exponent > -1023 ? exponent : std::ilogb(r), kClassBits), finest,
                      kClassCeiling);
  };
  // 1 / the side of class c's squares.
  auto unitOf = [](int c) { return std::ldexp(1.0, -(kClassBits * c + kSquareBits)); };
  // Square (a, b) of class c, as a key: a hash of its tile of 64 x 64
  // squares above the square's place in the tile (its low 12 bits), so that
  // places near each other, one after another in a mesh made row by row,
  // meet the same lines of the filter below. Squares that fall together
  // cost a look, never a pair: pairs are taken by their places' distance.
  auto key = [](int c, int64_t a, int64_t b) {
    const uint64_t tile =
        Mix(uint64_t(a >> kTileBits) * 0x9E3779B97F4A7C15ULL ^
            uint64_t(b >> kTileBits) * 0xC2B2AE3D27D4EB4FULL ^ uint64_t(int64_t(c)) * 0x165667B19E3779F9ULL);
    return (tile << (2 * kTileBits)) | (uint64_t(a) & kTileMask) << kTileBits | (uint64_t(b) & kTileMask);
  };
  // The whole number at or below v (|v| < 2^62), without a call.
  auto floorOf = [](double v) {
    const auto t = int64_t(v);
    return t - int64_t(double(t) > v);
  };
  // The square along an axis at v, an offset from the corner in sides of
  // the squares: they start a share of a side off the corner that no round
  // number of sides is near, so that the nodes of a regular grid do not lie
  // on their bounds (where every reach would leave its square).
  auto below = [&](double v) { return floorOf(v + kSquareShift); };
  // Filters of squares, side by side in one line: held by a place once, and
  // wanted: held again (by another place, or a hash that fell together) or
  // met by another place's reach. Only places in wanted squares, and the
  // places meeting them, are sorted.
  const size_t bits = std::bit_ceil(std::max<size_t>(size_t(places) * 16, 4096));
  CPages<uint64_t> filter{bits / 32, true};  // word 2 w: once, 2 w + 1: wanted, of slots 64 w on
  auto slot = [bits](uint64_t h) { return size_t(h) & (bits - 1); };
  auto once = [&](size_t h) { return (filter[(h >> 6) * 2] >> (h & 63) & 1) != 0; };
  auto wanted = [&](size_t h) { return (filter[(h >> 6) * 2 + 1] >> (h & 63) & 1) != 0; };
  auto want = [&](size_t h) { filter[(h >> 6) * 2 + 1] |= uint64_t(1) << (h & 63); };
  // The places whose reach leaves their own square.
  CPages<int32_t> leaving{size_t(places)};
  size_t leavers = 0;
  // The classes held, and 1 / the side of their squares.
  std::vector<bool> present(size_t(kClassCeiling - kClassFloor) + 1, false);
  std::vector<double> units(present.size());
  int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
  int unitClass = std::numeric_limits<int>::min();
  double unit = 0;
  // The filter is read and written some squares after each is found, its
  // line fetched in the meantime: the squares of places one after another
  // lie all over it.
  size_t late[kAhead] = {};
  auto hold = [&](size_t h) {
    uint64_t* pair = &filter[(h >> 6) * 2];
    const uint64_t bit = uint64_t(1) << (h & 63);
    pair[1] |= pair[0] & bit;
    pair[0] |= bit;
  };
  for (int32_t i = 0; i < places; ++i) {
    const double r = reach(i);
    const int c = classOf(r);
    if (c != unitClass) {
      unitClass = c;
      unit = unitOf(c);
      present[size_t(c - kClassFloor)] = true;
      units[size_t(c - kClassFloor)] = unit;
      lowest = std::min(lowest, c);
      highest = std::max(highest, c);
    }
    const double u = at(i).x - x0, v = at(i).y - y0;
    const uint64_t square = key(c, below(u * unit), below(v * unit));
    const size_t h = slot(square);
    __builtin_prefetch(&filter[(h >> 6) * 2], 1);
    size_t& later = late[size_t(i) % kAhead];
    if (i >= kAhead) hold(later);
    later = h;
    if (below((u - r) * unit) != below((u + r) * unit) || below((v - r) * unit) != below((v + r) * unit))
      leaving[leavers++] = i;
  }
  for (int32_t n = std::max(places - kAhead, 0); n < places; ++n) hold(late[size_t(n) % kAhead]);
  // The squares of other places that place i's reach meets: those of its
  // class but its own, and of every class above present.
  auto around = [&](int32_t i, auto&& take) {
    const double r = reach(i), u = at(i).x - x0, v = at(i).y - y0;
    const int ci = classOf(r);
    for (int c = ci; c <= highest; ++c) {
      if (!present[size_t(c - kClassFloor)]) continue;
      const double unit = units[size_t(c - kClassFloor)];
      const int64_t a0 = below((u - r) * unit), a1 = below((u + r) * unit), b0 = below((v - r) * unit),
                    b1 = below((v + r) * unit);
      if (c == ci && a0 == a1 && b0 == b1) continue;  // its own square alone
      const int64_t a = below(u * unit), b = below(v * unit);
      for (int64_t j = a0; j <= a1; ++j)
        for (int64_t k = b0; k <= b1; ++k)
          if (c != ci || j != a || k != b) take(key(c, j, k));
    }
  };
  // Only a place whose reach leaves its square, or of a class below the
  // highest, meets other squares: the squares it meets, kept where a place
  // holds them.
  std::unique_ptr<CPages<SEntry>> meeting = std::make_unique<CPages<SEntry>>(leavers * 3 + 1);
  size_t meetingRoom = leavers * 3 + 1, meetings = 0;
  // Only squares a place holds are kept, each looked up in the filter some
  // squares after it was met, its line fetched in the meantime.
  auto keep = [&](const SEntry& entry) {
    const size_t h = slot(entry.square);
    if (!once(h)) return;
    want(h);
    if (meetings == meetingRoom) {
      auto more = std::make_unique<CPages<SEntry>>(meetingRoom * 2);
      std::copy(meeting->data(), meeting->data() + meetings, more->data());
      meeting = std::move(more);
      meetingRoom *= 2;
    }
    (*meeting)[meetings++] = entry;
  };
  constexpr size_t kPending = kAhead;
  SEntry pending[kPending];
  size_t seen = 0;
  auto meet = [&](int32_t i) {
    around(i, [&](uint64_t square) {
      __builtin_prefetch(&filter[(slot(square) >> 6) * 2], 1);
      SEntry& at = pending[seen++ % kPending];
      if (seen > kPending) keep(at);
      at = {square, i};
    });
  };
  if (lowest == highest) {
    for (size_t n = 0; n < leavers; ++n) meet(leaving[n]);
  } else {
    for (int32_t i = 0, n = 0; i < places; ++i) {
      const bool leaves = size_t(n) < leavers && leaving[size_t(n)] == i;
      n += leaves;
      if (leaves || classOf(reach(i)) < highest) meet(i);
    }
  }
  for (size_t n = seen > kPending ? seen - kPending : 0; n < seen; ++n) keep(pending[n % kPending]);
  SEntry* const met = meeting->data();
  const size_t asked = meetings;
  // Room for every place's own square and the squares met, of which the
  // few candidates take the first pages.
  CPages<SEntry> room(size_t(places) + asked);
  SEntry* const entries = room.data();
  size_t held = 0;
  // Each place's own square, found again rather than kept (8 bytes a place).
  auto own = [&](int32_t i) {
    const double unit = units[size_t(classOf(reach(i)) - kClassFloor)];
    return key(classOf(reach(i)), below((at(i).x - x0) * unit), below((at(i).y - y0) * unit));
  };
  uint64_t squares[kAhead];
  for (int32_t i = 0, n = 0; i < places; ++i) {
    // The filter's lines of the squares some places ahead fetched in the meantime.
    for (; n < places && n < i + kAhead; ++n) {
      squares[size_t(n) % kAhead] = own(n);
      __builtin_prefetch(&filter[(slot(squares[size_t(n) % kAhead]) >> 6) * 2 + 1]);
    }
    const uint64_t square = squares[size_t(i) % kAhead];
    if (wanted(slot(square))) entries[held++] = {square, i};
  }
  std::copy(met, met + asked, entries + held);
  held += asked;
  std::sort(entries, entries + held, [](const SEntry& a, const SEntry& b) {
    return std::tie(a.square, a.node) < std::tie(b.square, b.node);
  });

  // Pairs of places within reach of each other along both axes (how far
  // into it, `apart`, is taken below).
  struct SPair {
    double apart;
    int32_t a, b;
  };
  std::vector<SPair> near;
  for (size_t first = 0; first < held;) {
    size_t end = first + 1;
    while (end < held && entries[end].square == entries[first].square) ++end;
    // A crowded square from west to east: a place's partners follow it within its reach.
    const bool crowded = end - first > kCrowd;
    if (crowded)
      std::sort(entries + first, entries + end, [&](const SEntry& a, const SEntry& b) {
        return std::tie(at(a.node).x, a.node) < std::tie(at(b.node).x, b.node);
      });
    for (size_t e = first; e < end; ++e) {
      const int32_t i = entries[e].node;
      const CTqTriNode& p = at(i);
      const double rx = reachX(i), ry = reachY(i);
      for (size_t f = e + 1; f < end && (!crowded || at(entries[f].node).x - p.x <= rx); ++f) {
        const int32_t j = entries[f].node;
        const CTqTriNode& q = at(j);
        const double withinX = std::min(rx, reachX(j)), withinY = std::min(ry, reachY(j));
        const double dx = std::fabs(p.x - q.x), dy = std::fabs(p.y - q.y);
        if (i == j || !(dx <= withinX && dy <= withinY)) continue;
        near.push_back({0.0, std::min(i, j), std::max(i, j)});
      }
    }
    first = end;
  }
  // The reaches above bound, along x and along y, the offsets each node's
  // elements allow; which of them are one place is decided in the elements'
  // own frames, which no turn, stretch, shear or move changes: a pair
  // stays where the other node lies within kShare of every element at
  // either node, across each of its sides, of the element's extent across
  // that side. A pair found in several squares is taken once.
  std::sort(near.begin(), near.end(),
            [](const SPair& a, const SPair& b) { return std::tie(a.a, a.b) < std::tie(b.a, b.b); });
  near.erase(std::unique(near.begin(), near.end(),
                         [](const SPair& a, const SPair& b) { return a.a == b.a && a.b == b.b; }),
             near.end());
  std::vector<int32_t> pairStart, pairAt;
  // The pairs of each place: pairAt[pairStart[i]] .. before pairAt[pairStart[i + 1]].
  auto pairsOfPlaces = [&] {
    pairStart.assign(size_t(places) + 1, 0);
    pairAt.resize(2 * near.size());
    for (const SPair& pair : near) ++pairStart[size_t(pair.a) + 1], ++pairStart[size_t(pair.b) + 1];
    for (int32_t i = 0; i < places; ++i) pairStart[size_t(i) + 1] += pairStart[size_t(i)];
    std::vector<int32_t> fill(pairStart.begin(), pairStart.end() - 1);
    for (size_t n = 0; n < near.size(); ++n) {
      pairAt[size_t(fill[size_t(near[n].a)]++)] = int32_t(n);
      pairAt[size_t(fill[size_t(near[n].b)]++)] = int32_t(n);
    }
  };
  if (!near.empty()) {
    pairsOfPlaces();
    // The largest share per pair, as the bits of a double (none negative:
    // the bits order as the numbers do).
    std::vector<uint64_t> most(near.size(), 0);
    auto inFrame = [&](int e) {
      int32_t c[4];
      const int m = cornersOf(e, c);
      if (m < 3) return;
      for (int k = 0; k < m; ++k)
        if (c[k] < 0 || !finite(nodes[c[k]])) return;
      bool paired = false;
      for (int k = 0; k < m && !paired; ++k)
        paired =
            placeOf[c[k]] >= 0 && pairStart[size_t(placeOf[c[k]]) + 1] > pairStart[size_t(placeOf[c[k]])];
      if (!paired) return;
      bool one[4];
      oneCorners(c, m, one);
      SFrame f;
      if (!frameOf(c, m, one, f)) return;
      for (int k = 0; k < m; ++k) {
        const int32_t n = c[k], place = placeOf[n];
        if (place < 0) continue;
        for (int32_t t = pairStart[size_t(place)]; t < pairStart[size_t(place) + 1]; ++t) {
          const SPair& pair = near[size_t(pairAt[size_t(t)])];
          const CTqTriNode& other = at(pair.a == place ? pair.b : pair.a);
          const double share = offsetIn(f, other.x - nodes[n].x, other.y - nodes[n].y);
          // Not a number (an offset beyond the numbers): apart.
          const uint64_t bits = std::bit_cast<uint64_t>(share >= 0 ? share : HUGE_VAL);
          std::atomic_ref<uint64_t> held(most[size_t(pairAt[size_t(t)])]);
          uint64_t now = held.load(std::memory_order_relaxed);
          while (bits > now && !held.compare_exchange_weak(now, bits, std::memory_order_relaxed)) {
          }
        }
      }
    };
    if (elementCount >= (1 << 15) && omp_get_max_threads() > 1) {
#pragma omp parallel for schedule(static)
      for (int e = 0; e < elementCount; ++e) inFrame(e);
    } else {
      for (int e = 0; e < elementCount; ++e) inFrame(e);
    }
    size_t kept = 0;
    for (size_t n = 0; n < near.size(); ++n)
      if (std::bit_cast<double>(most[n]) <= kShare) near[kept++] = near[n];
    near.resize(kept);
    pairsOfPlaces();
  }
  // How far apart the places of each pair lie, in the spread of the mesh's
  // nodes (the distance by the inverse of their covariance), which an affine
  // map of the mesh leaves as it was; along x and y in shares of the
  // mesh's extent where the nodes lie on one line.
  if (near.size() > 1) {
    double n = 0, su = 0, sv = 0, suu = 0, suv = 0, svv = 0;
    for (int i = 0; i < count; ++i)
      if (finite(nodes[i])) {
        const double u = (nodes[i].x - x0) / extent, v = (nodes[i].y - y0) / extent;
        n += 1, su += u, sv += v, suu += u * u, suv += u * v, svv += v * v;
      }
    const double mu = su / n, mv = sv / n;
    const double cuu = suu / n - mu * mu, cuv = suv / n - mu * mv, cvv = svv / n - mv * mv;
    const double det = cuu * cvv - cuv * cuv;
    bool spread = det > 1e-6 * std::max(cuu * cvv, 1e-300);
    // A spread long and thin (its covariance within a millionth of singular:
    // a mesh stretched some 1:2,000 or more along a slanted direction, or
    // its nodes on one line): the sums of squares above lose its width in
    // rounding (a mesh stretched 1:1,000 and squeezed 1:10,000 between two
    // turns was taken for one on a line, and its pairs ordered along the
    // axes), so it is taken again from the nodes' offsets from their mean,
    // its width from what they leave across its long axis (a along the axis
    // of the larger spread, b along the other). The distance is then
    // |R'^-1 d|^2 of the spread's square root R, R'R the sums of squares
    // of the offsets; the nodes lie on one line where its width is within
    // rounding of nothing.
    const bool thin = !spread, swap = cvv > cuu;
    double r11 = 0, r12 = 0, r22 = 0;
    if (thin) {
      auto offsets = [&](int i, double& a, double& b) {
        const double u = (nodes[i].x - x0) / extent - mu, v = (nodes[i].y - y0) / extent - mv;
        a = swap ? v : u;
        b = swap ? u : v;
      };
      double saa = 0, sab = 0, sww = 0;
      for (int i = 0; i < count; ++i)
        if (finite(nodes[i])) {
          double a, b;
          offsets(i, a, b);
          saa += a * a, sab += a * b;
        }
      const double slope = saa > 0 ? sab / saa : 0.0;
      for (int i = 0; i < count; ++i)
        if (finite(nodes[i])) {
          double a, b;
          offsets(i, a, b);
          sww += (b - slope * a) * (b - slope * a);
        }
      r11 = std::sqrt(saa), r12 = slope * r11, r22 = std::sqrt(sww);
      spread = r11 > 0 && r22 > 1e-10 * r11;
    }
    const double spanX = x1 - x0, spanY = y1 - y0;
    for (SPair& pair : near) {
      const double dx = at(pair.b).x - at(pair.a).x, dy = at(pair.b).y - at(pair.a).y;
      const double du = dx / extent, dv = dy / extent;
      if (!spread) {
        pair.apart = std::max(dx != 0 ? std::fabs(dx) / spanX : 0.0, dy != 0 ? std::fabs(dy) / spanY : 0.0);
      } else if (!thin) {
        pair.apart = (cvv * du * du - 2 * cuv * du * dv + cuu * dv * dv) / det;
      } else {
        const double along = (swap ? dv : du) / r11, across = ((swap ? du : dv) - r12 * along) / r22;
        pair.apart = along * along + across * across;
      }
    }
  }
  // The squares are done with: their memory goes back before the places join.
  filter.Release();
  leaving.Release();
  room.Release();
  meeting.reset();
  // Union-find over the places: each place's parent, no larger than the place.
  std::vector<int32_t> parent;
  if (!near.empty()) {
    parent.resize(size_t(places));
    for (int32_t i = 0; i < places; ++i) parent[size_t(i)] = i;
    auto root = [&](int32_t i) {
      while (parent[size_t(i)] != i) {
        parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        i = parent[size_t(i)];
      }
      return i;
    };
    // Places nearer each other (in the spread of the mesh's nodes) join
    // before those farther apart, and only
    // where each node of the two lies within the reach of every other: every
    // place of the one paired with every place of the other. A place never
    // takes in a node that one of its own nodes keeps apart, so that copies
    // of one node whose reaches differ (one of them a corner of a sliver)
    // join, and two corners of one element never do.
    std::vector<SPair> order(near);
    std::sort(order.begin(), order.end(), [](const SPair& a, const SPair& b) {
      return std::tie(a.apart, a.a, a.b) < std::tie(b.apart, b.a, b.b);
    });
    // Per root: its places, a list through `after` (-1 at its end), its
    // last place and how many.
    std::unordered_map<int32_t, std::pair<int32_t, int32_t>> lists;  // root: last, count
    std::vector<int32_t> after;
    auto listOf = [&](int32_t r) {
      const auto it = lists.find(r);
      return it != lists.end() ? it->second : std::pair<int32_t, int32_t>{r, 1};
    };
    for (const SPair& pair : order) {
      const int32_t ra = root(pair.a), rb = root(pair.b);
      if (ra == rb) continue;
      const auto la = listOf(ra), lb = listOf(rb);
      // The pairs from the smaller place's nodes into the other.
      const int32_t from = la.second <= lb.second ? ra : rb, into = from == ra ? rb : ra;
      int64_t pairs = 0;
      for (int32_t i = from; i >= 0; i = after.empty() ? -1 : after[size_t(i)])
        for (int32_t t = pairStart[size_t(i)]; t < pairStart[size_t(i) + 1]; ++t) {
          const SPair& other = near[size_t(pairAt[size_t(t)])];
          pairs += root(other.a == i ? other.b : other.a) == into;
        }
      if (pairs != int64_t(la.second) * lb.second) continue;
      if (after.empty()) after.assign(size_t(places), -1);
      const int32_t low = std::min(ra, rb), high = std::max(ra, rb);
      const auto ll = listOf(low), lh = listOf(high);
      parent[size_t(high)] = low;
      after[size_t(ll.first)] = high;
      lists.erase(high);
      lists[low] = {lh.first, ll.second + lh.second};
    }
    // Each place's root, from the first place on (a parent comes first).
    for (int32_t i = 0; i < places; ++i) parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
  }
  // Only the places' roots and node counts are read from here on.
  reaches.reset();
  firstOf.Release();
  auto rootOf = [&](int32_t i) { return parent.empty() ? i : parent[size_t(i)]; };

  // The nodes of each root's places; then groups of more than one node
  // numbered by their smallest node (their root's first node), in place of
  // the nodes' counts.
  for (int32_t i = 0; i < places; ++i)
    if (const int32_t r = rootOf(i); r != i) copies[size_t(r)] += copies[size_t(i)];
  int32_t members = 0, groups = 0;
  for (int32_t i = 0; i < places; ++i)
    if (rootOf(i) == i && copies[size_t(i)] > 1) {
      m_start.push_back(members);
      members += copies[size_t(i)];
      copies[size_t(i)] = groups++;
    } else if (rootOf(i) == i) {
      copies[size_t(i)] = -1;
    }
  if (groups == 0) return alone();
  m_start.push_back(members);
  // Members ascending: the nodes in order, each after those of its group before it.
  TqResizeLargePages(m_members, size_t(members));
  std::vector<int32_t> next(m_start.begin(), m_start.end() - 1);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t p = placeOf[size_t(i)];
    const int32_t g = p < 0 ? -1 : copies[size_t(rootOf(p))];
    m_group[size_t(i)] = g;
    if (g >= 0) m_members[size_t(next[size_t(g)]++)] = i;
  }
}

void CTqNodeGroups::Representatives(int64_t& a, int64_t& b, bool alike) const {
  if (m_group.empty()) return;
  const int32_t ga = m_group[size_t(a)], gb = m_group[size_t(b)];
  if (ga < 0 && gb < 0) return;
  const int32_t alone[2] = {int32_t(a), int32_t(b)};
  const int32_t* pa = ga < 0 ? alone : m_members.data() + m_start[size_t(ga)];
  const int32_t* pb = gb < 0 ? alone + 1 : m_members.data() + m_start[size_t(gb)];
  const int32_t na = ga < 0 ? 1 : m_start[size_t(ga) + 1] - m_start[size_t(ga)];
  const int32_t nb = gb < 0 ? 1 : m_start[size_t(gb) + 1] - m_start[size_t(gb)];
  // Whether member m of a place counts for the node given there.
  const double za = m_nodes[a].z, zb = m_nodes[b].z;
  auto counts = [&](int32_t m, int64_t given, double z) {
    if (!alike || m == given) return true;
    const double v = m_nodes[m].z;
    return v == z || (std::isnan(v) && std::isnan(z));
  };
  auto firstOf = [&](const int32_t* p, int32_t n, int64_t given, double z) {
    for (int32_t i = 0; i < n; ++i)
      if (counts(p[i], given, z)) return int64_t(p[i]);
    return given;
  };
  const int64_t givenA = a, givenB = b;
  a = firstOf(pa, na, givenA, za);
  b = firstOf(pb, nb, givenB, zb);
  if (int64_t(na) * nb > 16) return;
  // The closest pair, ties to the smaller numbers: the same for a, b as for b, a.
  auto key = [](int64_t x, int64_t y) {
    return std::make_tuple(std::llabs(x - y), std::min(x, y), std::max(x, y));
  };
  auto best = key(a, b);
  for (int32_t i = 0; i < na; ++i) {
    if (!counts(pa[i], givenA, za)) continue;
    for (int32_t j = 0; j < nb; ++j)
      if (counts(pb[j], givenB, zb))
        if (const auto k = key(pa[i], pb[j]); k < best) {
          best = k;
          a = pa[i];
          b = pb[j];
        }
  }
}
