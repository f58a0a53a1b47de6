/*
 * Holds a borrowed mesh pointer and uses it to paint, to find the element under a point and to
 * hand out node iterators. Draw sets up the palette and the delete value, then reaches the
 * painters through switches on shading, box contour and coloring type. A pixel lookup turns into a
 * world lookup, which asks the mesh's search structures first and tests single elements only when
 * those give no final answer. Without a mesh the lookups give null, so SetGridData has to come
 * first.
 */
#include "TqChart/meshes/TqFemGridOverlay.h"

#include <algorithm>
#include <new>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/mapbase/TqActiveSystemScope.h"
#include "TqChart/meshes/TqIsoFemGridOverlay.h"

CTqFemGridOverlay::CTqFemGridOverlay()
    : m_pGridData(nullptr),
      m_drawNodeValues(0),
      m_drawElementNumbers(0),
      m_drawNodeNumbers(0),
      m_visibleSegmentsThreshold(500000) {
  // Draw calls DrawShadedContour only under this shading type, so a new overlay paints a filled
  // contour without the host choosing one.
  SetShadingType(ShadedContour);
}

CTqFemGridOverlay::~CTqFemGridOverlay() = default;

CString CTqFemGridOverlay::GetOverlayType() { return "Finite Element Grid Overlay"; }

double CTqFemGridOverlay::GetZMin() { return _DataZMin(m_pGridData); }

double CTqFemGridOverlay::GetZMax() { return _DataZMax(m_pGridData); }

CTqIsolineOverlay* CTqFemGridOverlay::CreateIsolineOverlay() {
  if (!m_pGridData) return nullptr;
  // A null result has two causes, no mesh or no memory, because the nothrow form returns null
  // where plain new would throw.
  return new (std::nothrow) CTqIsoFemGridOverlay(this);
}

// The old mesh is handed back, not deleted, so the caller can free it once it is detached. Null
// marks the data invalid and returns before any area is read; a mesh marks them valid and then
// passes its data area to _ShowDataArea.
CTqFemGridData* CTqFemGridOverlay::SetGridData(CTqFemGridData* data) {
  CTqFemGridData* previous = m_pGridData;
  m_pGridData = data;
  if (!data) {
    SetDataValid(0);
    return previous;
  }
  SetDataValid(1);
  CTqRectangle area;
  data->GetDataArea(&area);
  _ShowDataArea(area);
  return previous;
}

CTqFemGridData* CTqFemGridOverlay::GetGridData() { return m_pGridData; }

CTqVertexElement* CTqFemGridOverlay::_FindElement(double x, double y, CTqFemGridData* data) {
  CTqArray1D<CTqVertexElement*>* elements = data ? data->GetElements() : nullptr;
  if (!elements || elements->size == 0) return nullptr;
  const CTqElementSearch& search = data->GetElementSearch();
  // Outside the search grid's cells (or on its right or top border) no
  // element is found. Within them, a cell that lists no element holds no
  // element's point, so the fine grid, which gives the same answer (the first
  // element in array order that holds the point) after far fewer reads, need
  // not wait for the cell's list.
  int column = 0, row = 0;
  if (!search.FindCell(x, y, column, row)) return nullptr;
  CTqVertexElement* found = nullptr;
  // True ends the search with whatever found holds, even the null it started with; false sends the
  // point on to the cell's candidate list.
  if (data->GetElementLocator().Find(elements, x, y, found)) return found;
  const std::vector<int>* candidates = search.GetCandidates(x, y);
  if (!candidates) return nullptr;
  for (int i : *candidates) {
    // Candidates are indexes into the element array; one outside 0 to size - 1 is passed over
    // instead of being read.
    if (i < 0 || i >= elements->size) continue;
    CTqVertexElement* e = elements->data[i];
    // The element's bounding box first: most candidates end there.
    const CTqRectangle box = e->GetTranscribedBox();
    // min and max make the test independent of which box corner comes first: with y0 = 10 and y1 =
    // 0 the range is still 0 to 10. The comparisons are strict, so a point on the border, such as
    // y = 10, goes on to IsInside.
    if (x < std::min(box.x0, box.x1) || x > std::max(box.x0, box.x1) || y < std::min(box.y0, box.y1) ||
        y > std::max(box.y0, box.y1))
      continue;
    if (e->IsInside(x, y)) return e;
  }
  return nullptr;
}

CTqVertexElement* CTqFemGridOverlay::FindElement(double x, double y) {
  return m_pGridData ? _FindElement(x, y, m_pGridData) : nullptr;
}

CTqVertexElement* CTqFemGridOverlay::FindElement(const CPoint& pixel) {
  double x = 0.0, y = 0.0;
  GetWorldCoords(static_cast<int>(pixel.x), static_cast<int>(pixel.y), &x, &y);
  return FindElement(x, y);
}

void CTqFemGridOverlay::FindElements(const CTqTriNode* node, std::vector<CTqVertexElement*>& out) {
  if (m_pGridData) m_pGridData->FindElements(node, out);
}

// The value is kept as given, not reduced to 0 or 1, so passing the returned value back restores
// the earlier state exactly.
int CTqFemGridOverlay::EnableDrawNodeValues(int enable) {
  const int previous = m_drawNodeValues;
  m_drawNodeValues = enable;
  return previous;
}

int CTqFemGridOverlay::IsDrawNodeValues() { return m_drawNodeValues; }

int CTqFemGridOverlay::EnableDrawElementNumbers(int enable) {
  const int previous = m_drawElementNumbers;
  m_drawElementNumbers = enable;
  return previous;
}

int CTqFemGridOverlay::EnableDrawNodeNumbers(int enable) {
  const int previous = m_drawNodeNumbers;
  m_drawNodeNumbers = enable;
  return previous;
}

int CTqFemGridOverlay::IsDry(CTqVertexElement*) { return 0; }

CTqNodeIterator* CTqFemGridOverlay::CreateNodeIterator() {
  // The iterator takes the mesh pointer of this moment; a later SetGridData does not reach it, so
  // it must not be used after that mesh is deleted.
  return new (std::nothrow) CTqFemNodeIterator(m_pGridData);
}

void CTqFemGridOverlay::DestroyNodeIterator(CTqNodeIterator* iterator) { delete iterator; }

uint32_t CTqFemGridOverlay::_CountSegments(const CTqRectangle& view,
                                           CTqArray1D<CTqVertexElement*>* elements) {
  // Each visible element adds its vertex count, so an edge shared by two visible elements counts
  // twice: two triangles with a common side give 6, not 5.
  uint32_t count = 0;
  if (!elements) return 0;
  for (int i = 0; i < elements->count; ++i)
    if (elements->data[i]->IsVisible(view))
      count += static_cast<uint32_t>(elements->data[i]->GetNoVertices());
  return count;
}

void CTqFemGridOverlay::DrawBoxContour(CDC* dc) {
  switch (GetBoxContourType()) {
    case BoxContourRasterized:
      DrawBoxContourRasterized(dc, CTqImage::CopyColorsWithTransparancy, 0.0f);
      break;
    case BoxContourVectorized:
      DrawBoxContourVectorized(dc, CTqImage::CopyColorsWithTransparancy, 0.0f);
      break;
  }
}

void CTqFemGridOverlay::DrawBoxContourTransparent(CDC* dc) {
  switch (GetBoxContourType()) {
    case BoxContourRasterized:
      DrawBoxContourRasterized(dc, CTqImage::blendColors, GetTransparencyIntensity());
      break;
    case BoxContourVectorized:
      DrawBoxContourVectorized(dc, CTqImage::blendColors, GetTransparencyIntensity());
      break;
  }
}

void CTqFemGridOverlay::DrawBoxContourRasterized(CDC* dc, CTqImage::EDrawColorType colorType,
                                                 float transparency) {
  switch (GetColoringType()) {
    case DiscreteColoring:
      _DrawBoxContourRasterizedDiscrete(dc, colorType, transparency);
      break;
    case ContinuousColoring:
      _DrawBoxContourRasterizedContinuous(dc, colorType, transparency);
      break;
  }
}

void CTqFemGridOverlay::DrawShadedContour(CDC* dc) {
  switch (GetColoringType()) {
    case DiscreteColoring:
      _DrawShadedContourDiscrete(dc);
      break;
    case ContinuousColoring:
      _DrawShadedContourContinuous(dc);
      break;
  }
}

void CTqFemGridOverlay::Draw(CDC* dc) {
  // Without a palette every value would take colour 0 (black): a host that set
  // none gets the library's auto-scaled rainbow, which a legend can then show.
  if (!GetCurrentPalette() && m_pGridData) CreateAutoScaledRainbowPalette();
  // The mesh's delete value is the elements' for the whole draw.
  const CTqElementDeleteValueScope deleteValue(m_pGridData ? m_pGridData->GetElementDeleteValue()
                                                           : CTqVertexElement::GetDeleteValue());
  // The order decides what covers what: fills first, then isolines, then mesh and border, with
  // node symbols and numbers on top.
  _DrawInView([this, dc] {
    const EShadingType shading = GetShadingType();
    // Node values replace the fills: a nonzero m_drawNodeValues ends the test before
    // _DrawBoxShading is called. The shaded contour follows only when _DrawBoxShading returns
    // false.
    if (!m_drawNodeValues && !_DrawBoxShading(*this, dc, shading) && shading == ShadedContour)
      DrawShadedContour(dc);
    if (IsIsolineEnabled()) DrawIsolines(dc);
    _DrawMeshAndBorder(*this, dc);
    if (m_drawNodeValues || m_drawNodeNumbers) DrawNodes(dc);
  });
}

CTqFemNodeIterator::~CTqFemNodeIterator() = default;

int CTqFemNodeIterator::FirstNodeIndex() const {
  CTqArray1D<CTqTriNode>* nodes = m_pData ? m_pData->GetNodes(nullptr, nullptr) : nullptr;
  return nodes ? nodes->lowerBound : -1;
}

int CTqFemNodeIterator::LastNodeIndex() const {
  CTqArray1D<CTqTriNode>* nodes = m_pData ? m_pData->GetNodes(nullptr, nullptr) : nullptr;
  // Indexes start at the array's own lowerBound: lowerBound 1 and size 5 give 1 to 5. An empty
  // array puts the last index one below the first, so a loop over the range does not run.
  return nodes ? nodes->lowerBound + nodes->size - 1 : -1;
}

CTqTriNode* CTqFemNodeIterator::GetNode(int i) const {
  CTqArray1D<CTqTriNode>* nodes = m_pData ? m_pData->GetNodes(nullptr, nullptr) : nullptr;
  if (!nodes || i < nodes->lowerBound || i >= nodes->upperBound) return nullptr;
  return &(*nodes)[i];
}
