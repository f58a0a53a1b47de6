#include "TqChart/foundation/TqTriNode.h"

#include "TqChart/foundation/TqTolerance.h"

CTqTriNode::CTqTriNode(const CTqTriNode& other) { _copy(other); }

CTqTriNode& CTqTriNode::operator=(const CTqTriNode& other) {
  if (this != &other) _copy(other);
  return *this;
}

CTqTriNode::~CTqTriNode() = default;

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

bool CTqTriNode::operator<(const CTqTriNode& other) const {
  if (!TqNearlyEqual(x, other.x)) return x < other.x;
  if (!TqNearlyEqual(y, other.y)) return y < other.y;
  return false;
}
