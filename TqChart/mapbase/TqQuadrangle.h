// CTqQuadrangle: the four-node mesh element with bilinear values.
//
// Local coordinates put N1 at (0, 0), N2 at (1, 0), N3 at (1, 1) and N4 at
// (0, 1); world points are mapped back by inverting the bilinear map. Corners
// holding the delete value are cut away either grid-style (the quarter of the
// local square at the corner, for cell-centred structured data) or
// finite-element style (along the line through the midpoints of the corner's
// edges). The delete mask has bit 1 << (s + 2t) per missing corner (1 N1, 2 N2,
// 4 N4, 8 N3), plus 16 in finite-element style.
#pragma once

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/mapbase/TqVertexElement.h"

class CTqQuadrangle : public CTqVertexElement {
 public:
  explicit CTqQuadrangle(bool femDelete = false);
  CTqQuadrangle(CTqTriNode* N1, CTqTriNode* N2, CTqTriNode* N3, CTqTriNode* N4, bool femDelete);
  CTqQuadrangle(CTqTriNode** nodes, bool femDelete);
  CTqQuadrangle(const CTqQuadrangle& other) = default;
  CTqQuadrangle& operator=(const CTqQuadrangle& other) = default;
  ~CTqQuadrangle() override;

  double GetValue(double x, double y) const override;
  double GetBoxValue(double x, double y) const override;
  double GetArea() const override;
  int XDeleteGetNoPolygons() const override;
  int XDeleteGetNoVertices(int polygon) const override;
  double XDeleteGetVertices(int polygon, const CTqTriNode** vertices,
                            std::set<CTqTriNode>& cutNodes) const override;

 protected:
  void _CalculateCoefficients() override;
  void _CalculateDeleteValueMask() override;

 public:
  // A new (ns + 1) x (nt + 1) array (columns along s) of the bilinear images of
  // (j / ns, i / nt) with their values; the caller owns it. Null when ns or nt is below 1.
  virtual CTqArray2D<CTqTriNode>* GetSubQuadrangles(int ns, int nt) const;
  virtual void SetNodes(CTqTriNode** nodes);
  // The addresses of four consecutive nodes.
  virtual void SetNodes(CTqTriNode* nodes);
  // Takes effect at the next mask computation.
  virtual void SetFEMDeleteValue(bool femDelete);

  int GetDeleteValueMask() const { return m_deleteValueMask; }
  bool IsParallelogram() const { return m_isParallelogram; }

  static int Type;

 private:
  // The shares of the corners at local (s, t): along s, s0 for N1 and N4
  // and s1 for N2 and N3 out of sTotal, and along t, t0 for N1 and N2 and t1
  // for N4 and N3 out of tTotal; a corner's weight is the product of its two.
  // At a sub-node j / ns, i / nt they are whole numbers (ns - j, j, ns, ...),
  // so that on values of a float's precision the weighted sums come out
  // exact and a value that lies exactly on a number (a level) is that
  // number, not a rounding away from it.
  struct SShares {
    double s0, s1, sTotal, t0, t1, tTotal;
  };
  // World (x, y) to local (s, t) in place; no clipping.
  void _Rectify(double& x, double& y) const;
  // The value at the local point the shares give (s = s1 / sTotal, t =
  // t1 / tTotal) of the quadrangle on nodes N1..N4 with delete mask mask,
  // with the corners weighed by the shares; box selects the cell-mean form.
  static double _LocalValue(const SShares& shares, bool box, const CTqTriNode* const* nodes, int mask);
  double _Value(double x, double y, bool box) const;
  // _Value taken with the corners in one order whatever order the
  // quadrangle was written in, so that the value is the same to the bit
  // from every first corner and either way round: a point on or a rounding
  // beside a cut, whose side of it the rounding of (s, t) tells, falls on
  // the same side. For a quadrangle with a corner cut off in finite-element
  // style, and a triangle's part with values.
  double _ValueInOneOrder(double x, double y, bool box) const;
  friend class CTqTriangle;

  double m_ax0, m_ax1, m_ax2, m_ax3;
  double m_ay0, m_ay1, m_ay2, m_ay3;
  int m_deleteValueMask;
  bool m_isParallelogram;
  bool m_femDelete;
};
