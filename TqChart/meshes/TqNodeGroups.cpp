#include "TqChart/meshes/TqNodeGroups.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <tuple>

namespace {

// How near nodes group, and the squares the plane is cut into to find them,
// in extents of the mesh.
constexpr double kReach = 1e-6;
constexpr double kSquare = 16 * kReach;
// A square holding more nodes than this (a mesh whose nodes lie closer
// together than twice the reach) makes one group: the names of its sides then fall
// together, which costs a level its chaining by names, never its polylines.
constexpr size_t kCrowd = 64;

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
  explicit CPages(size_t count) : m_bytes(std::max<size_t>(count * sizeof(T), 1)) {
    void* at =
        mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    m_data = static_cast<T*>(at);
  }
  ~CPages() { munmap(m_data, m_bytes); }
  CPages(const CPages&) = delete;
  CPages& operator=(const CPages&) = delete;
  T* data() const { return m_data; }
  T& operator[](size_t i) const { return m_data[i]; }

 private:
  size_t m_bytes;
  T* m_data;
};

}  // namespace

void CTqNodeGroups::Clear() {
  m_nodes = nullptr;
  m_count = 0;
  m_group.clear();
  m_group.shrink_to_fit();
  m_start.clear();
  m_start.shrink_to_fit();
  m_members.clear();
  m_members.shrink_to_fit();
}

void CTqNodeGroups::Build(const CTqTriNode* nodes, int count) {
  Clear();
  m_nodes = nodes;
  m_count = std::max(count, 0);
  if (!nodes || count < 2) return;
  auto finite = [](const CTqTriNode& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
  for (int i = 0; i < count; ++i)
    if (finite(nodes[i])) {
      x0 = std::min(x0, nodes[i].x);
      x1 = std::max(x1, nodes[i].x);
      y0 = std::min(y0, nodes[i].y);
      y1 = std::max(y1, nodes[i].y);
    }
  if (x0 > x1) return;
  // The reach from the extent, never from the coordinates' size: the same
  // nodes group wherever the mesh lies. Squares counted from the box's
  // corner, under 2^16 each way. An extent beyond the doubles (or so small
  // that the square is not a normal number) makes one square, whose nodes
  // all group when the reach is infinite.
  const double extent = std::max(x1 - x0, y1 - y0), reach = kReach * extent, square = kSquare * extent;
  const bool one = !(square >= std::numeric_limits<double>::min() && std::isfinite(square));
  const double unit = one ? 0.0 : 1.0 / square, margin = one ? 0.0 : 1.01 * reach * unit;
  // The whole number at or below v (|v| < 2^62), without a call.
  auto below = [](double v) {
    const auto t = int64_t(v);
    return int32_t(t - int64_t(double(t) > v));
  };
  // The squares of node i: its own, and those its reach enters (few nodes lie so near a border).
  auto squares = [&](int i, auto&& take) {
    const double u = (nodes[i].x - x0) * unit, v = (nodes[i].y - y0) * unit;
    const int32_t j = below(u), k = below(v);
    auto key = [](int32_t a, int32_t b) { return uint64_t(uint32_t(a)) << 32 | uint32_t(b); };
    take(key(j, k));
    const double fu = u - j, fv = v - k;
    if ((fu >= margin) & (fu <= 1 - margin) & (fv >= margin) & (fv <= 1 - margin)) return;
    const int32_t j0 = below(u - margin), j1 = below(u + margin), k0 = below(v - margin),
                  k1 = below(v + margin);
    for (int32_t a = j0; a <= j1; ++a)
      for (int32_t b = k0; b <= k1; ++b)
        if (a != j || b != k) take(key(a, b));
  };
  // A filter of squares seen once and seen again: only nodes in squares
  // seen again (another node, or a hash that fell together) are sorted.
  const size_t bits = std::bit_ceil(std::max<size_t>(size_t(count) * 8, 4096));
  CPages<uint64_t> once(bits / 64), twice(bits / 64);
  for (int i = 0; i < count; ++i) {
    if (!finite(nodes[i])) continue;
    squares(i, [&](uint64_t square) {
      const size_t h = size_t(Mix(square)) & (bits - 1);
      const uint64_t bit = uint64_t(1) << (h & 63);
      twice[h >> 6] |= once[h >> 6] & bit;
      once[h >> 6] |= bit;
    });
  }
  // Room for every square of every node, of which the few candidates take the first pages.
  CPages<SEntry> room(size_t(count) * 4);
  SEntry* const entries = room.data();
  size_t held = 0;
  for (int i = 0; i < count; ++i) {
    if (!finite(nodes[i])) continue;
    squares(i, [&](uint64_t square) {
      const size_t h = size_t(Mix(square)) & (bits - 1);
      if (twice[h >> 6] >> (h & 63) & 1) entries[held++] = {square, int32_t(i)};
    });
  }
  std::sort(entries, entries + held, [](const SEntry& a, const SEntry& b) {
    return std::tie(a.square, a.node) < std::tie(b.square, b.node);
  });

  // Union-find over the nodes met in pairs: parent in m_group, -1 for a node met in none.
  auto root = [&](int32_t i) {
    while (m_group[size_t(i)] != i) {
      m_group[size_t(i)] = m_group[size_t(m_group[size_t(i)])];
      i = m_group[size_t(i)];
    }
    return i;
  };
  auto join = [&](int32_t a, int32_t b) {
    if (m_group.empty()) m_group.assign(size_t(count), -1);
    for (int32_t n : {a, b})
      if (m_group[size_t(n)] < 0) m_group[size_t(n)] = n;
    const int32_t ra = root(a), rb = root(b);
    if (ra != rb) m_group[size_t(std::max(ra, rb))] = std::min(ra, rb);
  };
  for (size_t first = 0; first < held;) {
    size_t end = first + 1;
    while (end < held && entries[end].square == entries[first].square) ++end;
    if (end - first > kCrowd) {
      for (size_t e = first + 1; e < end; ++e) join(entries[first].node, entries[e].node);
    } else {
      for (size_t e = first + 1; e < end; ++e)
        for (size_t f = first; f < e; ++f) {
          const CTqTriNode &p = nodes[entries[e].node], &q = nodes[entries[f].node];
          if (std::fabs(p.x - q.x) <= reach && std::fabs(p.y - q.y) <= reach)
            join(entries[e].node, entries[f].node);
        }
    }
    first = end;
  }
  if (m_group.empty()) return;

  // Groups numbered by their smallest node, members ascending.
  std::vector<std::pair<int32_t, int32_t>> met;  // root, node
  for (int32_t i = 0; i < count; ++i)
    if (m_group[size_t(i)] >= 0) met.emplace_back(root(i), i);
  std::sort(met.begin(), met.end());
  for (size_t m = 0; m < met.size(); ++m) {
    if (m == 0 || met[m].first != met[m - 1].first) m_start.push_back(int32_t(m_members.size()));
    m_members.push_back(met[m].second);
  }
  m_start.push_back(int32_t(m_members.size()));
  for (size_t g = 0; g + 1 < m_start.size(); ++g)
    for (int32_t m = m_start[g]; m < m_start[g + 1]; ++m) m_group[size_t(m_members[size_t(m)])] = int32_t(g);
}

void CTqNodeGroups::Representatives(int64_t& a, int64_t& b) const {
  if (m_group.empty()) return;
  const int32_t ga = m_group[size_t(a)], gb = m_group[size_t(b)];
  if (ga < 0 && gb < 0) return;
  const int32_t alone[2] = {int32_t(a), int32_t(b)};
  const int32_t* pa = ga < 0 ? alone : m_members.data() + m_start[size_t(ga)];
  const int32_t* pb = gb < 0 ? alone + 1 : m_members.data() + m_start[size_t(gb)];
  const int32_t na = ga < 0 ? 1 : m_start[size_t(ga) + 1] - m_start[size_t(ga)];
  const int32_t nb = gb < 0 ? 1 : m_start[size_t(gb) + 1] - m_start[size_t(gb)];
  a = pa[0];
  b = pb[0];
  if (int64_t(na) * nb > 16) return;
  // The closest pair, ties to the smaller numbers: the same for a, b as for b, a.
  auto key = [](int64_t x, int64_t y) {
    return std::make_tuple(std::llabs(x - y), std::min(x, y), std::max(x, y));
  };
  auto best = key(a, b);
  for (int32_t i = 0; i < na; ++i)
    for (int32_t j = 0; j < nb; ++j)
      if (const auto k = key(pa[i], pb[j]); k < best) {
        best = k;
        a = pa[i];
        b = pb[j];
      }
}
