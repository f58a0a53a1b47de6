// CTqFemGridData: a flexible 2-D mesh of triangles and quadrangles with one
// value per node.
//
// The nodes (CTqTriNode: x, y and the node value as z) and the elements
// (CTqTriangle, CTqQuadrangle, whose corners point into the node array) are
// owned by the mesh. Around them it keeps the x, y and value extremes, the
// element areas and their sum, the border edges and an element search grid,
// all rebuilt whenever the mesh is built or changed.
//
// Missing node values are marked by the mesh's own element delete value
// (1e-35 unless a data file or the host sets another). Elements compare their
// corners with the one process-wide value of CTqVertexElement, so every
// operation of the mesh and of its overlay that works through elements makes
// the mesh's value the process-wide one for its duration
// (CTqElementDeleteValueScope) and gives the previous one back: meshes with
// different delete values can be used and drawn side by side.
//
// Readers (TqFemGridDataRead.cpp) take mesh text files and ".grdu" data files.
// Hosts call the operations through the table of virtual operations, so their
// order is part of the interface.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqArray1D.h"
#include "TqChart/foundation/TqSegment.h"
#include "TqChart/foundation/TqTriNode.h"
#include "TqChart/mapbase/TqDeleteValue.h"
#include "TqChart/mapbase/TqIMapData.h"
#include "TqChart/mapbase/TqVertexElement.h"
#include "TqChart/meshes/TqElementLocator.h"
#include "TqChart/meshes/TqElementSearch.h"
#include "TqChart/meshes/TqMeshWalk.h"
#include "TqChart/meshes/TqNodeGroups.h"

struct GrdHeader;
struct xfioFile;

// Makes a delete value the process-wide element delete value while it lives.
class CTqElementDeleteValueScope {
 public:
  explicit CTqElementDeleteValueScope(double value) : m_previous(CTqVertexElement::SetDeleteValue(value)) {}
  ~CTqElementDeleteValueScope() { CTqVertexElement::SetDeleteValue(m_previous); }
  CTqElementDeleteValueScope(const CTqElementDeleteValueScope&) = delete;
  CTqElementDeleteValueScope& operator=(const CTqElementDeleteValueScope&) = delete;

 private:
  double m_previous;
};

class CTqFemGridData : public CTqIMapData {
 public:
  CTqFemGridData();
  // Copies own their nodes and elements: the copy's elements point into its own nodes.
  CTqFemGridData(const CTqFemGridData& other);
  CTqFemGridData& operator=(const CTqFemGridData& other);

  ~CTqFemGridData() override;
  // ".grdu" (any case) selects the data-file reader, anything else the mesh text reader.
  int ReadBathymetryData(const char* path) override;
  void GetDataArea(CTqRectangle* area) override;
  void ConvertGeometry(const CString& from, const CString& to, EConvertType type, double accuracy) override;
  void ConvertGeometry(const CTqAreaReprojector* reprojector) override;
  void ConvertGeometry(const CTqDatumConverter* converter) override;
  void XYMinMax() override;
  void ZMinMax() override;
  void GetXRange(double& minimum, double& maximum) override;
  void GetYRange(double& minimum, double& maximum) override;
  void GetZRange(double& minimum, double& maximum) override;

  virtual int ReadCodeValueData(const char* path);
  virtual CTqArray1D<CTqVertexElement*>* GetElements();
  // The value extremes go through the pointers that are not null.
  virtual CTqArray1D<CTqTriNode>* GetNodes(double* valueMinimum, double* valueMaximum);
  // Takes ownership of the new array (whose elements point into the current
  // nodes) and hands back the previous one.
  virtual CTqArray1D<CTqVertexElement*>* SwapElements(CTqArray1D<CTqVertexElement*>* elements);
  // Takes ownership of the new array and hands back the previous one; only the
  // extremes are recomputed (no widening of the value range).
  virtual CTqArray1D<CTqTriNode>* SwapNodes(CTqArray1D<CTqTriNode>* nodes);
  // connectivity: 1-based node numbers, element after element; 3 or 4 nodes per
  // element. Negative counts count as 0; an element with another node count or
  // with a corner outside 1 .. nNodes is left out (the others keep their ids),
  // and the number left out is reported through the message box handler.
  virtual void CreateNodesAndElements(int nNodes, int nElements, float* const x, float* const y,
                                      float* const z, int* const nodesPerElement, int* const connectivity);
  virtual void CreateNodesAndElements(int nNodes, int nElements, double* const x, double* const y,
                                      float* const z, int* const nodesPerElement, int* const connectivity);
  // One value per node.
  virtual void SetNodeValues(float* const values);
  // The border edges, found on the first call after the elements change
  // (drawing isolines or shading needs none of them).
  virtual std::list<CTqSegment>* GetBorderList();
  // The argument is not used.
  virtual void UpdateDerivedData(bool all);
  // The border follows the current elements from the next GetBorderList on.
  virtual void UpdateBorder();
  // The search grid follows the current elements and data area from the
  // next GetElementSearch on.
  virtual void UpdateElementSearch();
  // The mean plane length of the distinct element edges; 0 without edges.
  virtual double GetAverageNodeDistance();
  // Appends every element that has node (the object itself) as a corner.
  virtual void FindElements(const CTqTriNode* node, std::vector<CTqVertexElement*>& out);

  // The area of element i, 0 <= i < element count.
  double GetArea(int i) const { return m_areas[static_cast<size_t>(i)]; }
  double GetTotalArea() const { return m_totalArea; }
  // Built on the first call after the elements change (over the data area
  // they had then): contouring and drawing need no search. Safe to call
  // from several threads.
  const CTqElementSearch& GetElementSearch() const;
  // The fine grid beside the search grid, for quick element look-ups. It
  // holds some 80 bytes an element that contouring and drawing never read,
  // so it is built on the first call after the elements change (over the
  // elements' own extent); safe to call from several threads.
  const CTqElementLocator& GetElementLocator() const;
  // The nodes that lie at one place (see CTqNodeGroups), kept with the
  // derived data: found again by UpdateDerivedData (not for new values
  // alone), and on the first call after new nodes came otherwise; empty
  // when every node stands alone. Safe to call from several threads.
  const CTqNodeGroups& GetNodeGroups() const;
  // The triangles in an order of the plane with their neighbours, for
  // tracing isolines (see CTqMeshWalk): built on the first call after the
  // elements or nodes change, kept with the derived data; empty unless the
  // mesh is made of triangles joined side to side. Safe to call from
  // several threads.
  const CTqMeshWalk& GetContourWalk() const;
  // The elements written again: per element whose corners are those of an
  // element before it (the same nodes in the same round, either way and
  // from any corner), its number and that of the last such element before
  // it, sorted; found on the first call after the elements or nodes
  // change, kept with the derived data. Safe to call from several threads.
  const std::vector<std::pair<int32_t, int32_t>>& GetRepeatedElements() const;
  // Whether some element has four corners, as of the last derived data.
  bool HasQuadrangles() const { return m_hasQuadrangles; }
  // Whether some node lies at no finite place (x or y infinite or not a
  // number), found with the x and y extremes (by the making and XYMinMax):
  // where none does, the walks that leave such elements out need not test
  // each element.
  bool HasPlaceNotFinite() const { return m_placeNotFinite; }
  // The value that marks missing node values of this mesh.
  double GetElementDeleteValue() const { return m_elementDeleteValue; }
  // Takes effect for the element data at the next UpdateDerivedData.
  void SetElementDeleteValue(double value) { m_elementDeleteValue = value; }

 protected:
  void _dealloc();
  // Builds from arrays of any coordinate type (see CreateNodesAndElements).
  template <class T>
  void _create(int nNodes, int nElements, const T* x, const T* y, const float* z, const int* nodesPerElement,
               const int* connectivity);
  // Builds the elements over the current nodes; returns the element count.
  void _createElements(int nElements, const int* nodesPerElement, const int* connectivity);
  void _copyFrom(const CTqFemGridData& other);
  // Geo origin at the lower-left extreme and the meridian convergence there.
  void _setGeoOriginFromExtremes();

  // Readers. Each returns 1 when a mesh was read; on failure 0, with the mesh
  // unchanged when the file could not be opened and empty otherwise.
  int _read_bathymetry_mesh(const char* path);
  int _read_codevalue_mesh(const char* path);
  int _read_bathymetry_grdu(const char* path);
  int _read_codevalue_grdu(const char* path);
  int _read_bathymetry_grdu_2d(GrdHeader* header, xfioFile* file, const int32_t* customBlock);
  int _read_bathymetry_grdu_3d(GrdHeader* header, xfioFile* file, const int32_t* customBlock);
  int _read_codevalue_grdu_2d(GrdHeader* header, xfioFile* file, const int32_t* customBlock);
  int _read_codevalue_grdu_3d(GrdHeader* header, xfioFile* file, const int32_t* customBlock);
  // The text reader behind both text forms; codes selects the fifth number as the value.
  int _read_mesh(const char* path, bool codes);
  // The data-file reader behind both forms.
  int _read_grdu(const char* path, bool codes);
  // The smallest and largest of value (i) for i < count, the element delete
  // value and non-finite values left out; false when no value is left.
  template <class Value>
  bool _ValueRange(int count, Value value, double& lo, double& hi) const {
    bool any = false;
    for (int i = 0; i < count; ++i) {
      const double z = value(i);
      if (TqIsDeleteValue(z, m_elementDeleteValue)) continue;
      if (!any) {
        lo = hi = z;
        any = true;
      } else {
        lo = std::min(lo, z);
        hi = std::max(hi, z);
      }
    }
    return any;
  }
  // _ValueRange over the node values.
  bool _NodeValueRange(double& lo, double& hi) const {
    return m_nodes && _ValueRange(
                          m_nodes->count, [this](int i) { return m_nodes->data[i].z; }, lo, hi);
  }
  // The value range as ZMinMax keeps it: -0.5 .. 0.5 without values, a single
  // value widened by 0.5 each way.
  void _SetZRange(bool any, double lo, double hi);

  CTqArray1D<CTqTriNode>* m_nodes;            // owned
  CTqArray1D<CTqVertexElement*>* m_elements;  // owned, with every element
  // Built on demand (see GetElementSearch): m_searchDue says it must be
  // built over m_locatorArea before it is read.
  mutable CTqElementSearch m_elementSearch;
  mutable std::mutex m_searchMutex;
  mutable std::atomic<bool> m_searchDue{false};
  // Built on demand (see GetBorderList) while m_borderDue.
  std::list<CTqSegment> m_borderList;
  std::mutex m_borderMutex;
  bool m_borderDue = false;
  // Finds the border edges now (UpdateBorder's work).
  void _BuildBorder();
  std::vector<double> m_areas;
  double m_totalArea;
  double m_xMax;
  double m_xMin;
  double m_yMax;
  double m_yMin;
  double m_zMax;
  double m_zMin;
  double m_elementDeleteValue;
  bool m_hasQuadrangles = false;  // see HasQuadrangles
  bool m_placeNotFinite = false;  // see HasPlaceNotFinite
  // Built on demand (see GetElementLocator): m_locatorDue says it must be
  // built over the current elements before it is read.
  mutable CTqElementLocator m_elementLocator;
  mutable std::mutex m_locatorMutex;
  mutable std::atomic<bool> m_locatorDue{false};
  // The data area when the elements last changed, the search grid's.
  CTqRectangle m_locatorArea;
  // Drops the locator and any pending build.
  void _ClearLocator();
  // See GetNodeGroups: m_nodeGroupsDue says they must be found before they are read.
  mutable CTqNodeGroups m_nodeGroups;
  mutable std::mutex m_nodeGroupsMutex;
  mutable bool m_nodeGroupsDue = true;
  // See GetContourWalk: m_contourWalkDue says it must be built before it is read.
  mutable CTqMeshWalk m_contourWalk;
  mutable std::mutex m_contourWalkMutex;
  mutable bool m_contourWalkDue = true;
  // See GetRepeatedElements: m_repeatedDue says they must be found before they are read.
  mutable std::vector<std::pair<int32_t, int32_t>> m_repeated;
  mutable std::mutex m_repeatedMutex;
  mutable bool m_repeatedDue = true;
  bool m_samePlaces = false;  // set while the derived data follow new values only
  // UpdateDerivedData after new values at the same node positions: the node groups stay.
  void _UpdateForNewValues();
  // Marks the node groups to be found again (unless only values changed).
  void _NodeGroupsDue();
  // Finds the node groups now when they are due, as the end of UpdateDerivedData.
  void _FindNodeGroupsIfDue();
};
