// CTqQuadElements: a curvilinear grid of cell values as mesh elements.
//
// Every grid node becomes a mesh node carrying the mean of the valid values of
// the cells around it, and every cell a quadrangle over its four corner nodes
// whose mass centre carries the cell's own value (its position is left
// uncomputed). The quadrangles point into the node vector of the same object,
// so the nodes never move while elements refer to them; a copy rebinds its
// quadrangles to its own nodes.
#pragma once

#include <vector>

#include "TqChart/foundation/TqTriNode.h"
#include "TqChart/mapbase/TqQuadrangle.h"

class CTq2DCurveGridData;

class CTqQuadElements {
 public:
  CTqQuadElements();
  CTqQuadElements(const CTqQuadElements& other);
  CTqQuadElements& operator=(const CTqQuadElements& other);

  virtual ~CTqQuadElements();
  // Also sets the process-wide element delete value to the grid's. femDelete
  // selects the finite-element treatment of missing corners.
  virtual void CreateFromCurvilinearGrid(CTq2DCurveGridData* grid, bool femDelete);
  virtual void Empty();

  std::vector<CTqQuadrangle>* GetElements() { return &m_elements; }
  std::vector<CTqTriNode>* GetNodes() { return &m_nodes; }

 private:
  void _rebindTo(const CTqQuadElements& source);

  std::vector<CTqTriNode> m_nodes;
  std::vector<CTqQuadrangle> m_elements;  // corners point into m_nodes
};
