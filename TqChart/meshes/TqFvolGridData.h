// CTqFvolGridData: a finite-volume (cell-centred) result on a flexible mesh.
//
// Each element (cell) carries one value in its mass-centre node; the node
// values are derived from the cell values by one of five weighting rules, so
// that the finite-element contouring of the base class can shade and contour
// the field. Besides the node/element array builders the class builds regular
// grids of quadrangles in a local, possibly rotated frame, optionally leaving
// out cells by a threshold test and reporting the nodes of the grid's outer
// border. ReadDynamicItem (TqFvolGridDataRead.cpp) takes one item at one time
// step of a 2-D or layered ".grdu" file.
//
// Hosts call the operations through the table of virtual operations, so their
// order is part of the interface.
#pragma once

#include <vector>

#include "TqChart/meshes/TqFemGridData.h"

class CTqFvolGridData : public CTqFemGridData {
 public:
  // How a node value is weighted together from the valid cells around the node.
  enum EInterpolationType : int {
    E_AREA = 0,              // element area / number of its nodes
    E_EQUAL = 1,             // plain mean
    E_DISTANCE = 2,          // distance node - cell centre
    E_SQUARED_DISTANCE = 3,  // squared distance node - cell centre
    E_PSEUDO_LAPLACE = 4     // pseudo-Laplacian weights in [0, 2], inverse distance as fall-back
  };
  // Which regular-grid cells are left out: cell value v against threshold t.
  // "Near" is v == t or a relative difference of at most 1e-6; NaN is near to all.
  enum EOperator : int { E_LT = 0, E_LTE, E_GT, E_GTE, E_EQ, E_NEQ, E_UNUSED };
  // A node on the outer border of a regular grid: grid column, grid row, node index (0-based).
  struct SBoundaryNode {
    int j;
    int k;
    int index;
  };

  CTqFvolGridData();
  // Copies keep the cell values and the settings.
  CTqFvolGridData(const CTqFvolGridData& other);
  CTqFvolGridData& operator=(const CTqFvolGridData& other);

  ~CTqFvolGridData() override;
  // One item (from 1; for layered files the first item after the node z) at
  // one time step (from 0). 1 when read; 0 otherwise, with the mesh unchanged.
  int ReadDynamicItem(const char* path, int item, int timeStep) override;
  // Value extremes over the valid cells; -0.5 .. 0.5 without any, widened by 0.5 when flat.
  void ZMinMax() override;
  CTqArray1D<CTqVertexElement*>* SwapElements(CTqArray1D<CTqVertexElement*>* elements) override;
  CTqArray1D<CTqTriNode>* SwapNodes(CTqArray1D<CTqTriNode>* nodes) override;
  // Meshes with given node values, built as by the base class.
  void CreateNodesAndElements(int nNodes, int nElements, float* const x, float* const y, float* const z,
                              int* const nodesPerElement, int* const connectivity) override;
  void CreateNodesAndElements(int nNodes, int nElements, double* const x, double* const y, float* const z,
                              int* const nodesPerElement, int* const connectivity) override;
  // false: derive the node values from the cell values, then refresh; true: only refresh
  // the element data, areas, search grid and extremes.
  void UpdateDerivedData(bool refreshOnly) override;

  // Regular grids: cell (j, k) is centred on the local point (j dx, k dy) of the frame with its
  // origin at (lon0, lat0) turned by orientation; dx and dy are in the qty unit axisUnit.
  // z holds jnum x knum values, x fastest (index k * jnum + j).
  virtual void CreateNodesAndElements(const CString& projection, double lon0, double lat0, double orientation,
                                      long jnum, long knum, long axisUnit, double dx, double dy,
                                      float* const z, float excludeThreshold, EOperator op,
                                      std::vector<int>& elementToCell, std::vector<SBoundaryNode>& bottom,
                                      std::vector<SBoundaryNode>& right, std::vector<SBoundaryNode>& top,
                                      std::vector<SBoundaryNode>& left);
  virtual void CreateNodesAndElements(const CString& projection, double lon0, double lat0, double orientation,
                                      long jnum, long knum, long axisUnit, double dx, double dy,
                                      float* const z, float excludeThreshold, EOperator op);
  virtual void CreateNodesAndElements(const CString& projection, double lon0, double lat0, double orientation,
                                      long jnum, long knum, long axisUnit, double dx, double dy, float z);
  virtual void CreateNodesAndElements(const CString& projection, double lon0, double lat0, double orientation,
                                      long jnum, long knum, long axisUnit, double dx, double dy,
                                      float* const z);
  // One value per element; 1-based connectivity, element after element, 3 or 4 nodes each.
  virtual void CreateNodesAndElements(int nNodes, int nElements, float* const x, float* const y,
                                      int* const nodesPerElement, int* const connectivity,
                                      float* const elementValues);
  virtual void CreateNodesAndElements(int nNodes, int nElements, double* const x, double* const y,
                                      int* const nodesPerElement, int* const connectivity,
                                      float* const elementValues);
  // One value per element in element order.
  virtual void SetElementValues(float* const values);

  void Set3DHorizontalSlice(int byLayer, int layer, float depth) {
    m_sliceByLayer = byLayer;
    m_sliceLayer = layer;
    m_sliceDepth = depth;
  }
  void Get3DHorizontalSlice(int& byLayer, int& layer, float& depth) const {
    byLayer = m_sliceByLayer;
    layer = m_sliceLayer;
    depth = m_sliceDepth;
  }
  void SetInterpolationType(EInterpolationType type) { m_interpolationType = type; }
  EInterpolationType GetInterpolationType() const { return m_interpolationType; }

 protected:
  // true: the cell is left out.
  bool _exclude_element(float value, float threshold, EOperator op) const;
  // Smallest and largest node id; both -1 without nodes.
  void _getIDMinMax(int& minimum, int& maximum) const;
  int _read_dynamic_item_2d(GrdHeader* header, xfioFile* file, const int32_t* block, int item, int timeStep);
  int _read_dynamic_item_3d(GrdHeader* header, xfioFile* file, const int32_t* block, int item, int timeStep);
  // Takes over the mesh of other (a freshly read one) and gives it this object's old mesh.
  void _swapMesh(CTqFvolGridData& other);

  template <class T>
  void _createCells(int nNodes, int nElements, const T* x, const T* y, const int* nodesPerElement,
                    const int* connectivity, const float* elementValues);
  // Node values from the cell values; true where it found the node groups
  // of the nodes as they lie.
  bool _deriveNodeValues();
  void _refresh();
  // Each cell's value from the node values: the mean of its corners with a
  // value, the delete value where none has one.
  void _cellsFromWetCorners();

  EInterpolationType m_interpolationType;
  int m_sliceByLayer;
  int m_sliceLayer;
  float m_sliceDepth;
};
