/*
 * Implements the mesh node: copying, coordinate arithmetic, tolerant comparison and the storage of
 * node arrays. Arithmetic yields new nodes that carry the left operand's id. Array allocation and
 * release choose between heap and mapped pages by the byte count alone, so both must apply the
 * same limit.
 */
#include "TqChart/foundation/TqTriNode.h"

#include "TqChart/foundation/TqLargePages.h"
#include "TqChart/foundation/TqTolerance.h"

CTqTriNode::CTqTriNode(const CTqTriNode& other) { _copy(other); }

CTqTriNode& CTqTriNode::operator=(const CTqTriNode& other) {
  if (this != &other) _copy(other);
  return *this;
}

CTqTriNode::~CTqTriNode() = default;

namespace {

// From this size on, a node array is mapped on large pages.
constexpr size_t kMappedBytes = size_t(4) << 20;

}  // namespace

// Uses the non-throwing form below and turns its null into the exception a plain new[] must raise.
void* CTqTriNode::operator new[](size_t bytes) {
  void* room = operator new[](bytes, std::nothrow);
  if (!room) throw std::bad_alloc();
  return room;
}

void* CTqTriNode::operator new[](size_t bytes, const std::nothrow_t&) noexcept {
  return bytes < kMappedBytes ? ::operator new[](bytes, std::nothrow) : TqMapLargePages(bytes);
}

// The size passed here is the one requested from new[], so it leads back to the same source:
// 4194303 bytes to the heap, 4194304 to the mapping.
void CTqTriNode::operator delete[](void* room, size_t bytes) noexcept {
  if (bytes < kMappedBytes)
    ::operator delete[](room);
  else
    TqUnmapLargePages(room, bytes);
}

void CTqTriNode::_copy(const CTqTriNode& other) {
  x = other.x;
  y = other.y;
  z = other.z;
  id = other.id;
}

void CTqTriNode::GetData(double& outX, double& outY, double& outZ) const {
  outX = x;
  outY = y;
  outZ = z;
}

void CTqTriNode::GetData(double& outX, double& outY, double& outZ, int& outId) const {
  GetData(outX, outY, outZ);
  outId = id;
}

void CTqTriNode::SetData(double newX, double newY, double newZ) {
  x = newX;
  y = newY;
  z = newZ;
}

void CTqTriNode::SetData(double newX, double newY, double newZ, int newId) {
  SetData(newX, newY, newZ);
  id = newId;
}

CTqTriNode CTqTriNode::operator+(const CTqTriNode& other) const {
  return CTqTriNode(x + other.x, y + other.y, z + other.z, id);
}

CTqTriNode CTqTriNode::operator*(double f) const { return CTqTriNode(x * f, y * f, z * f, id); }

CTqTriNode CTqTriNode::operator/(double f) const { return CTqTriNode(x / f, y / f, z / f, id); }

bool CTqTriNode::operator==(const CTqTriNode& other) const {
  return TqNearlyEqual(x, other.x) && TqNearlyEqual(y, other.y) && TqNearlyEqual(z, other.z);
}

bool CTqTriNode::operator!=(const CTqTriNode& other) const { return !(*this == other); }

// With x of 1 and 1 + 1e-13 the first test sees a tie and y decides. Nodes differing only in z are
// equivalent in an ordered set, though operator== tells them apart.
bool CTqTriNode::operator<(const CTqTriNode& other) const {
  if (!TqNearlyEqual(x, other.x)) return x < other.x;
  if (!TqNearlyEqual(y, other.y)) return y < other.y;
  return false;
}
