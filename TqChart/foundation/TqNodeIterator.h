// CTqNodeIterator: abstract access to the nodes of a mesh.
//
// Callers walk i from FirstNodeIndex() to LastNodeIndex() inclusive; without a
// mesh both indices are -1 and GetNode returns null. Iterators are destroyed
// through the virtual destructor.
#pragma once

class CTqTriNode;

class CTqNodeIterator {
 public:
  CTqNodeIterator() = default;
  CTqNodeIterator(const CTqNodeIterator&) = default;
  CTqNodeIterator& operator=(const CTqNodeIterator&) = default;
  virtual ~CTqNodeIterator();
  virtual int FirstNodeIndex() const = 0;
  virtual int LastNodeIndex() const = 0;
  virtual CTqTriNode* GetNode(int i) const = 0;
};
