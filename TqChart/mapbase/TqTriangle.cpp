#include "TqChart/mapbase/TqTriangle.h"

#include <cmath>

#include "TqChart/mapbase/TqDeleteValue.h"

int CTqTriangle::Type = 21;

CTqTriangle::CTqTriangle()
    : CTqVertexElement(3),
      m_a(0.0),
      m_b(0.0),
      m_c(0.0),
      m_deleteValueMask(0),
      m_pCutLine(nullptr),
      m_pValidQuadrangle(nullptr),
      m_pCutNodes(nullptr) {}

CTqTriangle::CTqTriangle(CTqTriNode* N1, CTqTriNode* N2, CTqTriNode* N3) : CTqTriangle() {
  m_nodes[0] = N1;
  m_nodes[1] = N2;
  m_nodes[2] = N3;
  UpdateDerivedData();
}

CTqTriangle::CTqTriangle(CTqTriNode** nodes) : CTqTriangle(nodes[0], nodes[1], nodes[2]) {}

CTqTriangle::~CTqTriangle() { _FreeCut(); }

void CTqTriangle::_FreeCut() {
  delete m_pValidQuadrangle;  // before the nodes it points to
  m_pValidQuadrangle = nullptr;
  delete[] m_pCutLine;
  m_pCutLine = nullptr;
  delete[] m_pCutNodes;
  m_pCutNodes = nullptr;
}

void CTqTriangle::_CalculateDeleteValueMask() {
  const double del = s_deleteValue;
  m_deleteValueMask = (TqIsDeleteValue(m_nodes[0]->z, del) ? 1 : 0) |
                      (TqIsDeleteValue(m_nodes[1]->z, del) ? 2 : 0) |
                      (TqIsDeleteValue(m_nodes[2]->z, del) ? 4 : 0);
}

void CTqTriangle::_CalculateCoefficients() {
  Plane(*m_nodes[0], *m_nodes[1], *m_nodes[2], m_a, m_b, m_c);
  if (m_deleteValueMask != 0) {
    _FreeCut();
    _BuildCut();
  }
}

void CTqTriangle::_BuildCut() {
  CTqTriNode *n1 = m_nodes[0], *n2 = m_nodes[1], *n3 = m_nodes[2];
  // Per mask: the edges of cut nodes A and B with the node whose z each
  // takes, the remaining corners of the valid quadrangle, and the reference node.
  struct Cut {
    CTqTriNode *a0, *a1, *az, *b0, *b1, *bz, *q1, *q2, *r;
  };
  Cut cut;
  switch (m_deleteValueMask) {
    case 1:
      cut = {n1, n2, n2, n1, n3, n3, n2, n3, n1};
      break;
    case 2:
      cut = {n2, n3, n3, n1, n2, n1, n3, n1, n2};
      break;
    case 4:
      cut = {n1, n3, n1, n2, n3, n2, n1, n2, n3};
      break;
    case 3:
      cut = {n1, n3, n1, n2, n3, n2, nullptr, nullptr, n3};
      break;
    case 5:
      cut = {n2, n3, n3, n1, n2, n1, nullptr, nullptr, n2};
      break;
    case 6:
      cut = {n1, n2, n2, n1, n3, n3, nullptr, nullptr, n1};
      break;
    default:  // 7: nothing carries data
      return;
  }
  m_pCutNodes = new CTqTriNode[2];
  CTqTriNode& A = m_pCutNodes[0];
  CTqTriNode& B = m_pCutNodes[1];
  A.SetData((cut.a0->x + cut.a1->x) / 2, (cut.a0->y + cut.a1->y) / 2, cut.az->z);
  B.SetData((cut.b0->x + cut.b1->x) / 2, (cut.b0->y + cut.b1->y) / 2, cut.bz->z);
  if (cut.q1) m_pValidQuadrangle = new CTqQuadrangle(&A, cut.q1, cut.q2, &B, false);

  // The line through the two from the lower (by y, then x), so that the
  // same cut nodes give the same line however the triangle is written, and a
  // point on it or a rounding beside it falls on the same side.
  const bool swap = B.y < A.y || (B.y == A.y && B.x < A.x);
  const CTqTriNode& from = swap ? B : A;
  const CTqTriNode& to = swap ? A : B;
  double p, q, r;
  if (from.y != to.y) {
    p = 1.0;
    q = -(from.x - to.x) / (from.y - to.y);
    r = -from.x - q * from.y;
  } else {
    p = 0.0;
    q = 1.0;
    r = -from.y;
  }
  if (p * cut.r->x + q * cut.r->y + r < 0.0) {
    p = -p;
    q = -q;
    r = -r;
  }
  m_pCutLine = new double[3]{p, q, r};
}

double CTqTriangle::_Value(double x, double y, bool box) const {
  const double del = s_deleteValue;
  const int mask = m_deleteValueMask;
  if (mask == 0) return box ? (m_nodes[0]->z + m_nodes[1]->z + m_nodes[2]->z) / 3 : m_a * x + m_b * y + m_c;
  if (!m_pCutLine) return del;  // mask 7, or the cut not built yet
  const bool referenceSide = m_pCutLine[0] * x + m_pCutLine[1] * y + m_pCutLine[2] >= 0.0;
  switch (mask) {
    case 1:
    case 2:
    case 4:
      if (referenceSide || !m_pValidQuadrangle) return del;
      // The part's corners follow this triangle's: taken in one order, the
      // value is alike however the triangle is written.
      return m_pValidQuadrangle->_ValueInOneOrder(x, y, box);
    case 3:
      return referenceSide ? m_nodes[2]->z : del;
    case 5:
      return referenceSide ? m_nodes[1]->z : del;
    case 6:
      return referenceSide ? m_nodes[0]->z : del;
    default:
      return del;
  }
}

double CTqTriangle::GetValue(double x, double y) const { return _Value(x, y, false); }

double CTqTriangle::GetBoxValue(double x, double y) const { return _Value(x, y, true); }

double CTqTriangle::GetArea() const {
  const CTqTriNode &n1 = *m_nodes[0], &n2 = *m_nodes[1], &n3 = *m_nodes[2];
  return std::fabs((n3.y - n1.y) * n2.x + (n2.y - n3.y) * n1.x + (n1.y - n2.y) * n3.x) / 2.0;
}

int CTqTriangle::XDeleteGetNoPolygons() const { return 1; }

int CTqTriangle::XDeleteGetNoVertices(int) const {
  switch (m_deleteValueMask) {
    case 1:
    case 2:
    case 4:
      return 4;
    case 7:
      return 0;
    default:
      return 3;
  }
}

double CTqTriangle::XDeleteGetVertices(int, const CTqTriNode** vertices,
                                       std::set<CTqTriNode>& cutNodes) const {
  const int mask = m_deleteValueMask;
  if (mask == 0) {
    for (int k = 0; k < 3; ++k) vertices[k] = m_nodes[k];
    return _centre().z;
  }
  if (mask == 7 || !m_pCutNodes) return s_deleteValue;
  const CTqTriNode* a = &*cutNodes.insert(m_pCutNodes[0]).first;
  const CTqTriNode* b = &*cutNodes.insert(m_pCutNodes[1]).first;
  CTqTriNode *n1 = m_nodes[0], *n2 = m_nodes[1], *n3 = m_nodes[2];
  switch (mask) {
    case 1:
    case 2:
    case 4: {
      CTqTriNode* valid[3][2] = {{n2, n3}, {n3, n1}, {n1, n2}};
      const int row = mask == 1 ? 0 : mask == 2 ? 1 : 2;
      vertices[0] = a;
      vertices[1] = valid[row][0];
      vertices[2] = valid[row][1];
      vertices[3] = b;
      return m_pValidQuadrangle->GetMassCenter()->z;
    }
    default: {  // 3, 5, 6: the small triangle at the valid corner
      const CTqTriNode* corner = mask == 3 ? n3 : mask == 5 ? n2 : n1;
      vertices[0] = a;
      vertices[1] = b;
      vertices[2] = corner;
      return corner->z;
    }
  }
}
