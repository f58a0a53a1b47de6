// CTqGrduVolume2Layer: 2-D meshes cut out of a layered 3-D flexible mesh.
//
// The 3-D mesh is a 2-D mesh extruded into columns: prisms over triangles and
// hexahedra over quadrangles, each listing its bottom-face nodes and then its
// top-face nodes, the elements of a column following each other from the bed
// upward. The caller hands in the mesh's arrays (kept by pointer, not copied)
// and any number of items (one value per 3-D element); an extraction gives a
// 2-D mesh (nodes, elements by node count and 1-based node numbers) and, per
// item, one value per extracted element: a layer counted from the top, a
// horizontal slice at a depth, the bed, or a vertical section along a
// polyline (x distance along it, y elevation).
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "TqChart/foundation/TqPoint.h"

class CTqGrduVolume2Layer {
 public:
  // One 3-D element: its position in the element list and its node positions (0-based).
  class CElement {
   public:
    // count 1-based node numbers from nodes.
    CElement(int id, const int* nodes, int count);
    CElement(const CElement& other) = default;
    CElement& operator=(const CElement& other) = default;
    virtual ~CElement();

    int GetID() const { return m_id; }
    int GetNodes(int* out) const;
    // The first half of the nodes.
    int GetBottomNodes(int* out) const;
    // The second half of the nodes.
    int GetTopNodes(int* out) const;
    int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }
    const int* GetNodeData() const { return m_nodes.data(); }
    // other has as many nodes and its bottom face is this element's top face.
    bool IsUpstairsNeighbour(const CElement& other) const;

   private:
    int m_id;
    std::vector<int> m_nodes;
  };

  enum EZType { AllNodes = 0, TopFace = 1, BottomFace = 2 };

  // One crossing of a section polyline with a column, at a distance along the polyline.
  class CIntersectPt : public CTqPoint {
   public:
    CIntersectPt(double x, double y, double distance) : CTqPoint(x, y), m_distance(distance) {}
    ~CIntersectPt() override;

    double m_distance;
    int m_beforeTop = -1;  // column before: top and bottom element ids, -1 for none
    int m_beforeBottom = -1;
    int m_afterTop = -1;  // column after
    int m_afterBottom = -1;
  };

  explicit CTqGrduVolume2Layer(bool bSigmaOnly = false);
  CTqGrduVolume2Layer(const CTqGrduVolume2Layer& other) = default;
  CTqGrduVolume2Layer& operator=(const CTqGrduVolume2Layer& other) = default;
  virtual ~CTqGrduVolume2Layer();

  // Keeps the pointers: the caller keeps the arrays alive and unchanged while extracting.
  void SetNodesAndElements(int nNodes, int nElements, float* const x, float* const y, float* const z,
                           int* const nodesPerElement, int* const connectivity);
  void SetNodesAndElements(int nNodes, int nElements, double* const x, double* const y, float* const z,
                           int* const nodesPerElement, int* const connectivity);
  void SetZNodes(float* const z);
  void SetDeleteValue(float value) { m_deleteValue = value; }
  // values: one per 3-D element, kept by pointer.
  void AddItem(float* const values);
  void RemoveItems();
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  // Empties the layer; the items stay.
  void Clear();

  // Layer 1 is the top element of each column.
  void ExtractLayer(int layer);
  void ExtractDepth(float depth);
  // The surface mesh with the bed level of each vertical at its nodes.
  void ExtractBathymetry();
  void ExtractTransect(const std::vector<CTqPoint>& polyline);
  void ExtractTransect(double* const xs, double* const ys, int count);

  int GetLayerNodeCount() const { return static_cast<int>(m_layerX.size()); }
  int GetLayerElementCount() const { return static_cast<int>(m_layerElementNodes.size()); }
  double* GetLayerNodeX() { return m_layerX.data(); }
  double* GetLayerNodeY() { return m_layerY.data(); }
  float* GetLayerNodeZ() { return m_layerZ.data(); }
  int* GetLayerElementNode() { return m_layerElementNodes.data(); }
  int* GetLayerElementNodeID() { return m_layerConnectivity.data(); }
  // Null for an item outside 0 .. item count - 1.
  float* GetLayerItem(int item);

 protected:
  double X(int node) const { return m_xd ? m_xd[node] : static_cast<double>(m_xf[node]); }
  double Y(int node) const { return m_yd ? m_yd[node] : static_cast<double>(m_yf[node]); }
  float Z(int node) const { return m_z[node]; }
  // The mean z of the element's nodes, top face or bottom face.
  float GetZElement(const CElement& element, EZType type) const;
  float GetZElementTopIntersection(const CElement& element, double x, double y) const;
  float GetZElementBottomIntersection(const CElement& element, double x, double y) const;
  // z along the face edge that (x, y) lies on; the delete value when on none.
  float ZInterpolate(double x, double y, const int* nodes, int count) const;

 private:
  // Calls step(column) for every column of the 3-D mesh, bottom element first.
  void _WalkColumns(const std::function<void(const std::vector<CElement>&)>& step) const;
  // Appends the top face of element to the layer, new nodes taking z from zOf(node).
  template <class ZOf>
  void _RegisterTopFace(const CElement& element, std::map<int, int>& numbers, ZOf zOf);
  void _AppendItemValues(int element);
  void _AppendDeleteValues();
  // Whether the element's node numbers lie within the node list.
  bool _ElementIsValid(int offset, int count) const;

  bool m_meshSet;
  bool m_sigmaOnly;
  int m_nodeCount;
  int m_elementCount;
  double* m_xd;  // not owned
  double* m_yd;
  float* m_xf;
  float* m_yf;
  float* m_z;
  int* m_nodesPerElement;
  int* m_connectivity;
  std::vector<double> m_layerX;
  std::vector<double> m_layerY;
  std::vector<float> m_layerZ;
  std::vector<int> m_layerElementNodes;
  std::vector<int> m_layerConnectivity;
  std::vector<std::vector<float>> m_layerItems;
  std::vector<float*> m_items;  // not owned
  float m_deleteValue;
};
