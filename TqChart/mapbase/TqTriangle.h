// CTqTriangle: the three-node mesh element with a linear value plane.
//
// With one or two corners holding the delete value the triangle is cut along
// the line through the midpoints of the deleted corner's edges: one deleted
// corner leaves a quadrangle (owned, built with the cut), two leave the small
// triangle at the valid corner, which carries that corner's value.
#pragma once

#include "TqChart/mapbase/TqQuadrangle.h"

class CTqTriangle : public CTqVertexElement {
 public:
  CTqTriangle();
  CTqTriangle(CTqTriNode* N1, CTqTriNode* N2, CTqTriNode* N3);
  explicit CTqTriangle(CTqTriNode** nodes);
  // The cut data are owned and point into each other.
  CTqTriangle(const CTqTriangle&) = delete;
  CTqTriangle& operator=(const CTqTriangle&) = delete;
  ~CTqTriangle() override;

  double GetValue(double x, double y) const override;
  double GetBoxValue(double x, double y) const override;
  double GetArea() const override;
  int XDeleteGetNoPolygons() const override;
  int XDeleteGetNoVertices(int polygon) const override;
  double XDeleteGetVertices(int polygon, const CTqTriNode** vertices,
                            std::set<CTqTriNode>& cutNodes) const override;

  // The valid part when exactly one corner is deleted, else null.
  CTqQuadrangle* GetQuadrangle() const { return m_pValidQuadrangle; }
  int GetDeleteValueMask() const { return m_deleteValueMask; }

  // The plane z = a x + b y + c through three nodes: a triangle on them
  // without deleted corners has the value a x + b y + c at (x, y).
  static void Plane(const CTqTriNode& n1, const CTqTriNode& n2, const CTqTriNode& n3, double& a, double& b,
                    double& c) {
    const double d = (n2.x - n1.x) * (n3.y - n1.y) - (n3.x - n1.x) * (n2.y - n1.y);
    a = ((n2.z - n1.z) * (n3.y - n1.y) - (n3.z - n1.z) * (n2.y - n1.y)) / d;
    b = ((n3.z - n1.z) * (n2.x - n1.x) - (n2.z - n1.z) * (n3.x - n1.x)) / d;
    c = n1.z - a * n1.x - b * n1.y;
  }

  static int Type;

 protected:
  void _CalculateCoefficients() override;
  void _CalculateDeleteValueMask() override;

 private:
  void _FreeCut();
  void _BuildCut();
  double _Value(double x, double y, bool box) const;

  double m_a;
  double m_b;
  double m_c;
  int m_deleteValueMask;              // 1 node 1, 2 node 2, 4 node 3
  double* m_pCutLine;                 // owned (p, q, r): p x + q y + r >= 0 on the reference node's side
  CTqQuadrangle* m_pValidQuadrangle;  // owned, over the cut nodes
  CTqTriNode* m_pCutNodes;            // owned, two nodes
};
