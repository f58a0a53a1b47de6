// CTqTriNode: the node of mesh elements and contour cuts.
//
// Comparison is tolerant (relative 1e-12 per coordinate) so that cut points
// computed by neighbouring elements fall together in one ordered set; the
// order uses x and y only.
#pragma once

#include <cstddef>
#include <new>

class CTqTriNode {
 public:
  CTqTriNode() : x(0.0), y(0.0), z(0.0), id(0) {}
  CTqTriNode(double x, double y, double z) : x(x), y(y), z(z), id(0) {}
  CTqTriNode(double x, double y, double z, int id) : x(x), y(y), z(z), id(id) {}
  CTqTriNode(const CTqTriNode& other);
  CTqTriNode& operator=(const CTqTriNode& other);
  virtual ~CTqTriNode();

  // Arrays of nodes of some megabytes (a large mesh's node array) are mapped
  // on large pages where the system has them, smaller ones come from the
  // heap: a large array's first touch then costs a few large-page faults
  // rather than one fault per small page.
  static void* operator new[](size_t bytes);
  static void* operator new[](size_t bytes, const std::nothrow_t&) noexcept;
  static void operator delete[](void* room, size_t bytes) noexcept;

  void GetData(double& x, double& y, double& z) const;
  void GetData(double& x, double& y, double& z, int& id) const;
  void SetData(double x, double y, double z);
  void SetData(double x, double y, double z, int id);
  int GetIDNo() const { return id; }

  // x, y and z combined; the id is the left operand's.
  CTqTriNode operator+(const CTqTriNode& other) const;
  CTqTriNode operator*(double f) const;
  CTqTriNode operator/(double f) const;

  bool operator==(const CTqTriNode& other) const;
  bool operator!=(const CTqTriNode& other) const;
  // By x, then y, each difference counting only beyond the tolerance; z never orders.
  bool operator<(const CTqTriNode& other) const;

  double x;
  double y;
  double z;
  int id;

 protected:
  void _copy(const CTqTriNode& other);
};
