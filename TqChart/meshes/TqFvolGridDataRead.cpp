// Reading one item at one time step of a ".grdu" mesh data file into a
// finite-volume mesh: a 2-D file gives the cells directly, a layered file is
// cut into one layer or a depth first.
//
// The new mesh is read into a scratch object and taken over only when the
// whole read succeeded, so a failed read keeps the mesh held before. Every
// data-file call is checked, and the value buffers are sized from the counts
// the file states only after these are checked against the mesh.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "TqChart/meshes/TqFvolGridData.h"
#include "TqChart/meshes/TqGrduArrays.h"
#include "TqChart/meshes/TqGrduVolume2Layer.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/xfio/xfio.h"

namespace {

// Number of time steps of the file's axis; 0 for an unknown axis or a failed call.
int TimeStepCount(const GrdHeader* header) {
  int steps = 0;
  int rc = 1;
  switch (grdGetTimeAxisType(header)) {
    case 1:
      rc = grdGetEqTimeAxis(header, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
      break;
    case 2:
      rc = grdGetNeqTimeAxis(header, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
      break;
    case 3:
      rc =
          grdGetEqCalendarAxis(header, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
      break;
    case 4:
      rc = grdGetNeqCalendarAxis(header, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &steps,
                                 nullptr);
      break;
    default:
      break;
  }
  return rc == 0 ? std::max(steps, 0) : 0;
}

// Reads dynamic item `item` at `step` into values, which must hold exactly `expected` floats.
bool ReadDynamic(GrdHeader* header, xfioFile* file, int step, int item, int expected,
                 std::vector<float>& values) {
  GrdItem* info = grdItemD(header, item);
  if (!info || grdGetItemElements(info) != expected) return false;
  if (grdSetItemReadType(info, XFIO_FLOAT) != 0) return false;
  values.assign(static_cast<size_t>(expected), 0.0f);
  double time = 0.0;
  return grdFindBlockDynamic(header, file) == 0 && grdFindItemDynamic(header, file, step, item) == 0 &&
         grdReadItemTimeStep(header, file, &time, values.data()) == 0;
}

// Takes the dynamic item's quantity and sets its unit conversion; false when either call fails.
bool TakeQuantity(GrdHeader* header, int item, bool convert, LONG& itemType, LONG& unit) {
  GrdItem* info = grdItemD(header, item);
  if (!info) return false;
  if (grdSetItemUnitConversion(info, convert ? XFIO_CONVERT_USER_UNIT : XFIO_CONVERT_NONE, 0) != 0)
    return false;
  int32_t t = 0, u = 0;
  if (grdGetItemInfo(info, &t, nullptr, nullptr, &u, nullptr, nullptr) != 0) return false;
  itemType = t;
  unit = u;
  return true;
}

}  // namespace

int CTqFvolGridData::ReadDynamicItem(const char* path, int item, int timeStep) {
  if (!path) return 0;
  GrdHeader* header = nullptr;
  xfioFile* file = nullptr;
  if (grdFileRead(path, &header, &file) != 0 || !header || !file) {
    if (file) grdFileClose(header, &file);
    if (header) grdHeaderDestroy(&header);
    return 0;
  }
  // The read goes into a scratch mesh with this object's settings.
  CTqFvolGridData fresh;
  fresh.m_interpolationType = m_interpolationType;
  fresh.m_sliceByLayer = m_sliceByLayer;
  fresh.m_sliceLayer = m_sliceLayer;
  fresh.m_sliceDepth = m_sliceDepth;
  fresh.m_projection = m_projection;
  fresh.m_UBGConversion = m_UBGConversion;

  int result = 0;
  const int items = grdGetNoOfItems(header);
  const int steps = TimeStepCount(header);
  const GrdCustomBlock* block = nullptr;
  const int32_t* values = nullptr;
  int count = 0;
  if (item >= 1 && item <= items && timeStep >= 0 && timeStep < steps) {
    if (grdGetGeoInfoType(header) == 1) {
      const char* projection = nullptr;
      double x0 = 0, y0 = 0, orientation = 0;
      if (grdGetGeoInfoUTMProj(header, &projection, &x0, &y0, &orientation) == 0 && projection)
        fresh.m_projection = projection;
    }
    fresh.m_elementDeleteValue = static_cast<double>(grdGetDeleteValFloat(header));
    if (grdGetCustomBlockRef(header, &block) == 0 && block &&
        grdGetCustomBlock(block, nullptr, nullptr, &count, &values, nullptr) == 0 && values && count >= 3) {
      if (values[2] == 2)
        result = fresh._read_dynamic_item_2d(header, file, values, item, timeStep);
      else if (values[2] == 3)
        result = count >= 5 && item < items
                     ? fresh._read_dynamic_item_3d(header, file, values, item, timeStep)
                     : 0;
      else
        result = 1;  // another dimension: no mesh
    }
  }
  if (file) grdFileClose(header, &file);
  if (header) grdHeaderDestroy(&header);
  if (!result) {
    // The file was opened: a failed read leaves no mesh.
    fresh.m_projection = m_projection;
    fresh.m_qtyItemType = m_qtyItemType;
    fresh.m_qtyItemUnit = m_qtyItemUnit;
    fresh.m_elementDeleteValue = m_elementDeleteValue;
    _swapMesh(fresh);
    return 0;
  }

  _swapMesh(fresh);
  CTqVertexElement::SetDeleteValue(m_elementDeleteValue);
  _setGeoOriginFromExtremes();
  return 1;
}

int CTqFvolGridData::_read_dynamic_item_2d(GrdHeader* header, xfioFile* file, const int32_t* block, int item,
                                           int timeStep) {
  tqgrdu::SGrduArrays a;
  if (!TakeQuantity(header, item, GetUBGConversion(), m_qtyItemType, m_qtyItemUnit)) return 0;
  if (!tqgrdu::ReadGrduArrays(header, file, block, 2, false, false, a)) return 0;
  if (!a.HasCoordinates()) return 1;
  std::vector<float> cells;
  if (!ReadDynamic(header, file, timeStep, item, a.elements, cells)) return 0;
  if (a.coordinateType == XFIO_FLOAT)
    CreateNodesAndElements(a.nodes, a.elements, a.xf.data(), a.yf.data(), a.nodesPerElement.data(),
                           a.connectivity.data(), cells.data());
  else
    CreateNodesAndElements(a.nodes, a.elements, a.xd.data(), a.yd.data(), a.nodesPerElement.data(),
                           a.connectivity.data(), cells.data());
  return 1;
}

int CTqFvolGridData::_read_dynamic_item_3d(GrdHeader* header, xfioFile* file, const int32_t* block, int item,
                                           int timeStep) {
  // Dynamic item 1 holds the node z of every time step.
  const int dataItem = item + 1;
  tqgrdu::SGrduArrays a;
  if (!TakeQuantity(header, dataItem, GetUBGConversion(), m_qtyItemType, m_qtyItemUnit)) return 0;
  if (!tqgrdu::ReadGrduArrays(header, file, block, 3, false, false, a)) return 0;
  if (!a.HasCoordinates()) return 1;
  if (!m_sliceByLayer) {
    std::vector<float> z;
    if (!ReadDynamic(header, file, timeStep, 1, a.nodes, z)) return 0;
    a.values.swap(z);
  }
  std::vector<float> cells;
  if (!ReadDynamic(header, file, timeStep, dataItem, a.elements, cells)) return 0;

  CTqGrduVolume2Layer volume(block[3] == block[4]);
  volume.SetDeleteValue(static_cast<float>(m_elementDeleteValue));
  if (a.coordinateType == XFIO_FLOAT)
    volume.SetNodesAndElements(a.nodes, a.elements, a.xf.data(), a.yf.data(), a.values.data(),
                               a.nodesPerElement.data(), a.connectivity.data());
  else
    volume.SetNodesAndElements(a.nodes, a.elements, a.xd.data(), a.yd.data(), a.values.data(),
                               a.nodesPerElement.data(), a.connectivity.data());
  volume.AddItem(cells.data());
  if (m_sliceByLayer)
    volume.ExtractLayer(m_sliceLayer);
  else
    volume.ExtractDepth(m_sliceDepth);
  float* sliceValues = volume.GetLayerItem(0);
  const int nNodes = volume.GetLayerNodeCount(), nElements = volume.GetLayerElementCount();
  std::vector<float> none;
  if (!sliceValues) {
    none.assign(static_cast<size_t>(nElements), static_cast<float>(m_elementDeleteValue));
    sliceValues = none.data();
  }
  CreateNodesAndElements(nNodes, nElements, volume.GetLayerNodeX(), volume.GetLayerNodeY(),
                         volume.GetLayerElementNode(), volume.GetLayerElementNodeID(), sliceValues);
  return 1;
}

void CTqFvolGridData::_swapMesh(CTqFvolGridData& other) {
  std::swap(m_nodes, other.m_nodes);
  std::swap(m_elements, other.m_elements);
  std::swap(m_borderList, other.m_borderList);
  std::swap(m_borderDue, other.m_borderDue);
  std::swap(m_areas, other.m_areas);
  std::swap(m_totalArea, other.m_totalArea);
  std::swap(m_xMax, other.m_xMax);
  std::swap(m_xMin, other.m_xMin);
  std::swap(m_yMax, other.m_yMax);
  std::swap(m_yMin, other.m_yMin);
  std::swap(m_zMax, other.m_zMax);
  std::swap(m_zMin, other.m_zMin);
  std::swap(m_elementDeleteValue, other.m_elementDeleteValue);
  std::swap(m_projection, other.m_projection);
  std::swap(m_qtyItemType, other.m_qtyItemType);
  std::swap(m_qtyItemUnit, other.m_qtyItemUnit);
  // The search grid has no cheap swap (a copy of a wide grid is slow): it is built anew.
  UpdateElementSearch();
  other.m_elementSearch.Deallocate();
  other._ClearLocator();
}
