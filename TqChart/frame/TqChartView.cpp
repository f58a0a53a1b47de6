#include "TqChart.h"

#include "TqCoordinateSystem.h"
#include "TqOverlay.h"

// ---- Data area and view: stored as given ----

void CTqChart::SetDataArea(double x0, double y0, double x1, double y1, double) {
  m_dataArea.Set(x0, y0, x1, y1);
}
void CTqChart::SetDataArea(double x0, double y0, double x1, double y1, int) {
  m_dataArea.Set(x0, y0, x1, y1);
}
void CTqChart::SetDataArea(const CTqRectangle* area, int updateView) {
  if (area) SetDataArea(area->x0, area->y0, area->x1, area->y1, updateView);
}
void CTqChart::UpdateDataArea(double x0, double y0, double x1, double y1) { m_dataArea.Set(x0, y0, x1, y1); }
void CTqChart::UpdateDataArea(const CTqRectangle* area) {
  if (area) UpdateDataArea(area->x0, area->y0, area->x1, area->y1);
}
void CTqChart::GetDataArea(CTqRectangle* area) const {
  if (area) area->Set(m_dataArea.x0, m_dataArea.y0, m_dataArea.x1, m_dataArea.y1);
}
void CTqChart::SetView(double x0, double y0, double x1, double y1, int) { m_view.Set(x0, y0, x1, y1); }
void CTqChart::SetView(const CTqRectangle* view, int addToHistory) {
  if (view) SetView(view->x0, view->y0, view->x1, view->y1, addToHistory);
}
void CTqChart::GetView(CTqRectangle* view) const {
  if (view) view->Set(m_view.x0, m_view.y0, m_view.x1, m_view.y1);
}
int CTqChart::IsPreviousView() const { return 0; }
void CTqChart::GetPreviousView(CTqRectangle*) {}
int CTqChart::IsNextView() const { return 0; }
void CTqChart::GetNextView(CTqRectangle*) {}
void CTqChart::SetDataAreaWC(CTqRectangle* area) { UpdateDataArea(area); }
void CTqChart::GetDataAreaWC(CTqRectangle* area) const { GetDataArea(area); }
void CTqChart::SetViewWC(CTqRectangle* view) { SetView(view, 0); }
void CTqChart::GetViewWC(CTqRectangle* view) const { GetView(view); }

CTqRectangle CTqChart::UpdateClipRegion(const CTqRectangle& view) {
  const CTqRectangle previous = m_view;
  m_view.Set(view.x0, view.y0, view.x1, view.y1);
  return previous;
}

double CTqChart::GetAspectRatio() const { return 1.0; }

// Mapping, sizing, fonts, titles and units. Until they are built they leave
// their outputs untouched and return 0.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
void CTqChart::SetTitle(const char* title) {}
void CTqChart::SetTitle(const CString& title) {}
CString CTqChart::GetTitle() { return CString(); }
void CTqChart::SetDrawUnits(int drawUnits) {}
int CTqChart::GetHorizontalAxisType() const { return 0; }
int CTqChart::GetVerticalAxisType() const { return 0; }
void CTqChart::SetUnitStr(int axis, const CString& unit) {}
CString CTqChart::GetUnitStr(int axis) { return CString(); }
void CTqChart::SetAxisLabel(int axis, const CString& label) {}
CString CTqChart::GetAxisLabel(int axis) { return CString(); }
void CTqChart::SetAxisUnitConvFactor(int axis, double factor) {}
void CTqChart::SetAxisCellConvFactor(int axis, double factor) {}
double CTqChart::GetAxisLengthConvFactor(int axis) const { return -1.0; }
double CTqChart::GetAxisCellConvFactor(int axis) const { return -1.0; }
void CTqChart::SetStartTime(const CTqDateTime* start) {}
void CTqChart::GetStartTime(CTqDateTime& start) const {}
void CTqChart::SetDateDrawing(int dateDrawing) {}
void CTqChart::SetDrawTitle(int drawTitle) {}
int CTqChart::GetDrawTitle() const { return 0; }
void CTqChart::SetDrawGrid(int drawGrid) {}
int CTqChart::GetDrawGrid() const { return 0; }
void CTqChart::GetWorldCoords(double px, double py, double* x, double* y) const {}
void CTqChart::GetWorldCoords(int px, int py, double* x, double* y) const {}
void CTqChart::GetPixels(double x, double y, double* px, double* py) const {}
void CTqChart::GetPixels(double x, double y, long* px, long* py) const {}
void CTqChart::GetPixels(double x, double y, int* px, int* py) const {}
double CTqChart::WorldToPixels(double d, int vertical) const { return 0.0; }
double CTqChart::PixelsToWorld(double d, int vertical) const { return 0.0; }
void CTqChart::WorldCoordsToCell(double& x, double& y) const {}
void CTqChart::CellToWorldCoords(double& x, double& y) const {}
void CTqChart::SizeAndDraw(CDC* dc, const CRect& window, const CRect& draw, int print) {}
int CTqChart::DrawFrame(CDC* dc, const CRect& outer, const CRect& inner) { return 0; }
void CTqChart::OnSize(CDC* dc, unsigned int type, int cx, int cy) {}
void CTqChart::OnSizeCore(CDC* dc, unsigned int type, int cx, int cy) {}
void CTqChart::SelectCurrentFontIntoDC(CDC* dc) {}
void CTqChart::SelectCurrentFontOutOfDC(CDC* dc) {}
int CTqChart::HiMetric2DevPoints(CDC* dc, int hiMetric) const { return 0; }
int CTqChart::LogicalInch2PhysicalInch(CDC* dc, int logical) const { return 0; }
float CTqChart::PhysicalInch2LogicalInch(CDC* dc, float physical, int vertical) const { return 0.0f; }
void CTqChart::SetAttachedRectangle(const CSize& size, CTqChartDef::ERectanglePosition position) {}
CSize CTqChart::GetAttachedRectangle(CTqChartDef::ERectanglePosition position) { return CSize(0, 0); }
CRect CTqChart::GetPrimaryRectangle() { return CRect(0, 0, 0, 0); }
#pragma GCC diagnostic pop
