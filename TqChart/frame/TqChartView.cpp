// The chart's data area, view and view history, its world-pixel mapping
// through the active coordinate system, angle mappings, the settings it passes
// on to its coordinate systems, and sizing, fonts and drawing into other DCs.
#include <algorithm>
#include <cmath>
#include <memory>

#include "TqChart.h"
#include "TqAttachedOverlay.h"
#include "TqChartPrintingHook.h"
#include "TqCoordinateSystem.h"
#include "TqOverlay.h"
#include "TqPixelMath.h"
#include "platform/core/Resources.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Strict comparisons reject empty and reversed rectangles, and also corners that are NaN, since a
// comparison with NaN is false.
bool IsProperRectangle(double x0, double y0, double x1, double y1) { return x0 < x1 && y0 < y1; }

// (VERTRES|HORZRES x 25.4 / SIZE / LOGPIXELS) in single precision; 0 for a
// device that reports no physical size.
float LogicalToPhysicalFactor(CDC* dc, int vertical) {
  // res x 25.4 / size is the real number of pixels per inch, and dividing by the logical dpi gives
  // the ratio of the two. For example, 1080 pixels on 270 mm are 101.6 per inch, which at 96 dpi
  // gives about 1.058.
  const int res = dc->GetDeviceCaps(vertical ? VERTRES : HORZRES);
  const int size = dc->GetDeviceCaps(vertical ? VERTSIZE : HORZSIZE);
  const int dpi = dc->GetDeviceCaps(vertical ? LOGPIXELSY : LOGPIXELSX);
  if (size == 0 || dpi == 0) return 0.0f;
  return res * 25.4f / size / dpi;
}

}  // namespace

// Returns the one record by reference, so a function stored in it takes effect for all charts of
// the process.
STqChartPrintingHook& TqChartPrintingHook() {
  static STqChartPrintingHook hook;
  return hook;
}

// ---- Data area ----

void CTqChart::SetDataArea(double x0, double y0, double x1, double y1, double margin) {
  // An improper rectangle is ignored and the previous data area stays.
  if (!IsProperRectangle(x0, y0, x1, y1)) return;
  // The margin is a fraction of the larger side and the same distance is added on all four sides.
  // An area of 0..100 by 0..10 with margin 0.05 gets 5 everywhere: -5..105 by -5..15.
  const double m = std::max((x1 - x0) * margin, (y1 - y0) * margin);
  m_dataArea.Set(x0 - m, y0 - m, x1 + m, y1 + m);
}

void CTqChart::SetDataArea(double x0, double y0, double x1, double y1, int combine) {
  if (!IsProperRectangle(x0, y0, x1, y1)) return;
  // Combining grows the area to the union with whatever m_dataArea holds at that moment; it never
  // shrinks it.
  if (combine)
    m_dataArea.Set(std::min(x0, m_dataArea.x0), std::min(y0, m_dataArea.y0), std::max(x1, m_dataArea.x1),
                   std::max(y1, m_dataArea.y1));
  else
    m_dataArea.Set(x0, y0, x1, y1);
}

void CTqChart::SetDataArea(const CTqRectangle* area, int combine) {
  if (area) SetDataArea(area->x0, area->y0, area->x1, area->y1, combine);
}

void CTqChart::UpdateDataArea(double x0, double y0, double x1, double y1) {
  if (!IsProperRectangle(x0, y0, x1, y1)) return;
  // The data area has to be replaced before SetView, which may clip the new view to it. The view
  // is also added to the history.
  m_dataArea.Set(x0, y0, x1, y1);
  const CTqRectangle area(x0, y0, x1, y1);
  SetView(&area, 1);
}

void CTqChart::UpdateDataArea(const CTqRectangle* area) {
  if (area) UpdateDataArea(area->x0, area->y0, area->x1, area->y1);
}

void CTqChart::GetDataArea(CTqRectangle* area) const {
  if (area) *area = m_dataArea;
}

namespace {
// Rectangles in axis units (world coordinates times the axes' length factors)
// to world coordinates and back.
void AxisUnitsToWorld(const CTqCoordinateSystem* system, CTqRectangle& r) {
  // The factor turns world lengths into axis units, so going to world coordinates divides by it:
  // with a factor of 0.001, 5 on the axis is 5000 in the world.
  const double fx = system->GetAxisLengthConvFactor(CTqChartDef::E_AXIS_VALUE_AXIS_X);
  const double fy = system->GetAxisLengthConvFactor(CTqChartDef::E_AXIS_VALUE_AXIS_Y);
  r.x0 /= fx;
  r.x1 /= fx;
  r.y0 /= fy;
  r.y1 /= fy;
}

void WorldToAxisUnits(const CTqCoordinateSystem* system, CTqRectangle& r) {
  const double fx = system->GetAxisLengthConvFactor(CTqChartDef::E_AXIS_VALUE_AXIS_X);
  const double fy = system->GetAxisLengthConvFactor(CTqChartDef::E_AXIS_VALUE_AXIS_Y);
  r.x0 *= fx;
  r.x1 *= fx;
  r.y0 *= fy;
  r.y1 *= fy;
}
}  // namespace

// Converts the caller's rectangle in place, so it holds world coordinates on return.
void CTqChart::SetDataAreaWC(CTqRectangle* area) {
  if (!area || !m_activeCoordinateSystem) return;
  AxisUnitsToWorld(m_activeCoordinateSystem, *area);
  SetDataArea(area, 0);
}

void CTqChart::GetDataAreaWC(CTqRectangle* area) const {
  if (!area || !m_activeCoordinateSystem) return;
  *area = m_dataArea;
  WorldToAxisUnits(m_activeCoordinateSystem, *area);
}

// ---- View ----

void CTqChart::SetView(double x0, double y0, double x1, double y1, int push) {
  // Only a view without width or height is refused. Reversed corners pass this test, unlike in
  // SetDataArea.
  if (x0 == x1 || y0 == y1) return;
  // With a data area of 0..100 in x, a view of 80..150 is cut to 80..100. A view that misses the
  // data area altogether is replaced by the whole of it, so the chart does not show an empty
  // region.
  if (m_viewClipToDataArea) {
    if (m_dataArea.IsOverlapping(CTqRectangle(x0, y0, x1, y1), false))
      m_view.Set(std::max(x0, m_dataArea.x0), std::max(y0, m_dataArea.y0), std::min(x1, m_dataArea.x1),
                 std::min(y1, m_dataArea.y1));
    else
      m_view = m_dataArea;
  } else {
    m_view.Set(x0, y0, x1, y1);
  }
  // The history stores the view after clipping, and does so even when there is no active system.
  if (push) m_viewStack.AddView(m_view);

  CTqCoordinateSystem* active = m_activeCoordinateSystem;
  if (!active) return;
  // The old view must be read before SetMinMax2 overwrites it, because the other systems are moved
  // in relation to it further down.
  CTqRectangle previous;
  const int hadView = active->GetSignedView(&previous);
  active->SetMinMax2(m_view.x0, m_view.x1, m_view.y0, m_view.y1);
  if (active->GetAspectType() == CTqCoordinateSystem::E_FIXED_ASPECT) {
    // Sizing comes first so that the pixel positions measured next belong to the new view.
    active->AutoSize();
    int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    active->GetPixels(m_view.x0, m_view.y0, &px0, &py0);
    active->GetPixels(m_view.x1, m_view.y1, &px1, &py1);
    const double w = std::fabs(static_cast<double>(px1) - px0);
    const double h = std::fabs(static_cast<double>(py1) - py0);
    // Views far wider than high (or higher than wide) cannot keep one scale.
    if (w > 50 * h || h > 50 * w || w == 0 || h == 0)
      active->SetAspectRatio(CTqCoordinateSystem::E_FREE_ASPECT, active->GetAspectRatio());
  }

  // Needs an old view to compare with, so the first view set on a system moves no others.
  if (m_coordinateSystems.size() > 1 && hadView) {
    // The other systems keep their view at the same place relative to the active one's.
    double p0x, p0y, p1x, p1y, n0x, n0y, n1x, n1y;
    // Old and new corners are compared in the values that ConvertXY yields, not in world
    // coordinates, so the proportions are those of the converted axes.
    active->ConvertXY(previous.x0, previous.y0, &p0x, &p0y);
    active->ConvertXY(previous.x1, previous.y1, &p1x, &p1y);
    active->ConvertXY(m_view.x0, m_view.y0, &n0x, &n0y);
    active->ConvertXY(m_view.x1, m_view.y1, &n1x, &n1y);
    // An empty previous range gives no proportion to follow.
    if (p1x != p0x && p1y != p0y) {
      for (CTqCoordinateSystem* other : m_coordinateSystems) {
        if (other == active) continue;
        CTqRectangle own;
        if (!other->GetSignedView(&own)) continue;
        double q0x, q0y, q1x, q1y;
        other->ConvertXY(own.x0, own.y0, &q0x, &q0y);
        other->ConvertXY(own.x1, own.y1, &q1x, &q1y);
        // Maps n from the range p0..p1 to q0..q1 and extrapolates beyond the ends. With p = 0..10
        // and q = 100..200, n = 5 gives 150 and n = 15 gives 250, so panning past the old view
        // works as well as zooming.
        auto follow = [](double n, double p0, double p1, double q0, double q1) {
          return q0 + (n - p0) / (p1 - p0) * (q1 - q0);
        };
        double r0x, r0y, r1x, r1y;
        // The result is in the other system's converted values and has to go back through its own
        // inverse before it can become a range.
        other->InvConvertXY(follow(n0x, p0x, p1x, q0x, q1x), follow(n0y, p0y, p1y, q0y, q1y), &r0x, &r0y);
        other->InvConvertXY(follow(n1x, p0x, p1x, q0x, q1x), follow(n1y, p0y, p1y, q0y, q1y), &r1x, &r1y);
        other->SetMinMax2(r0x, r1x, r0y, r1y);
      }
    }
  }
  // Sizes the active system once more, as its aspect type may have changed since the first call.
  active->AutoSize();
}

void CTqChart::SetView(const CTqRectangle* view, int push) {
  if (view) SetView(view->x0, view->y0, view->x1, view->y1, push);
}

void CTqChart::GetView(CTqRectangle* view) const {
  if (view) *view = m_view;
}

int CTqChart::IsPreviousView() const { return m_viewStack.IsPreviousView(); }

// Fetches an entry of the history without applying it. The caller passes it to SetView, with push
// 0 if it is not to be stored a second time. When there is no earlier view the caller's rectangle
// is left as it was.
void CTqChart::GetPreviousView(CTqRectangle* view) {
  if (!m_viewStack.IsPreviousView()) return;
  const CTqRectangle* previous = m_viewStack.GetPreviousView();
  if (view && previous) *view = *previous;
}

int CTqChart::IsNextView() const { return m_viewStack.IsNextView(); }

void CTqChart::GetNextView(CTqRectangle* view) {
  if (!m_viewStack.IsNextView()) return;
  const CTqRectangle* next = m_viewStack.GetNextView();
  if (view && next) *view = *next;
}

void CTqChart::ClearViewStack() { m_viewStack.Clear(); }

// Like SetDataAreaWC this converts the caller's rectangle in place; the resulting view also goes
// into the history.
void CTqChart::SetViewWC(CTqRectangle* view) {
  if (!view || !m_activeCoordinateSystem) return;
  AxisUnitsToWorld(m_activeCoordinateSystem, *view);
  SetView(view, 1);
}

void CTqChart::GetViewWC(CTqRectangle* view) const {
  if (!view || !m_activeCoordinateSystem) return;
  *view = m_view;
  WorldToAxisUnits(m_activeCoordinateSystem, *view);
}

// Changes m_view alone: no clipping to the data area, no history entry and no update of the
// coordinate systems. The old view is returned so that the caller can put it back with a second
// call. A null view changes nothing and just reads the current one.
CTqRectangle CTqChart::UpdateClipRegion(const CTqRectangle* view) {
  const CTqRectangle previous = m_view;
  if (view) m_view.Set(view->x0, view->y0, view->x1, view->y1);
  return previous;
}

double CTqChart::GetAspectRatio() const {
  return m_activeCoordinateSystem ? m_activeCoordinateSystem->GetAspectRatio() : 0.0;
}

CTqCoordinateSystem::EAspectType CTqChart::GetAspectType() {
  return m_activeCoordinateSystem ? m_activeCoordinateSystem->GetAspectType()
                                  : CTqCoordinateSystem::E_FREE_ASPECT;
}

// ---- Angles ----

double CTqChart::CartesianAngleToCurrentMapping(double degrees) const {
  // The formulas are their own inverses, so they convert in both directions: 30 gives 60 when
  // clockwise from north, and 60 gives 30 again. Results are not brought into 0..360, so 180
  // becomes -90.
  switch (m_angleMapping) {
    case E_NORTH_CLOCKWISE:
    case E_NAUTICAL:
      return 90.0 - degrees;
    case E_SOUTH_CLOCKWISE:
      return 270.0 - degrees;
    default:
      return degrees;
  }
}

double CTqChart::ConvertAngle(double degrees) const {
  return CartesianAngleToCurrentMapping(degrees) * kPi / 180.0;
}

// Converts both ends to radians in place. The clockwise mappings reverse the direction, so the
// ends change places to keep a before b: 10..40 clockwise from north becomes 50..80 degrees.
void CTqChart::ConvertAngleInterval(double& a, double& b) const {
  double first = 0.0, second = 0.0;
  switch (m_angleMapping) {
    case E_CARTESIAN:
      first = a;
      second = b;
      break;
    case E_NORTH_CLOCKWISE:
    case E_NAUTICAL:
      first = 90.0 - b;
      second = 90.0 - a;
      break;
    case E_SOUTH_CLOCKWISE:
      first = 270.0 - b;
      second = 270.0 - a;
      break;
    default:
      break;
  }
  a = first * kPi / 180.0;
  b = second * kPi / 180.0;
}

// ---- Mapping through the active coordinate system ----

void CTqChart::GetWorldCoords(double px, double py, double* x, double* y) const {
  // Without an active system the outputs are not written, in this and the following mappings.
  // Callers must check for a system first or initialise their variables.
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->GetWorldCoords(px, py, x, y);
}
void CTqChart::GetWorldCoords(int px, int py, double* x, double* y) const {
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->GetWorldCoords(px, py, x, y);
}
void CTqChart::GetPixels(double x, double y, double* px, double* py) const {
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->GetPixels(x, y, px, py);
}
void CTqChart::GetPixels(double x, double y, long* px, long* py) const {
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->GetPixels(x, y, px, py);
}
void CTqChart::GetPixels(double x, double y, int* px, int* py) const {
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->GetPixels(x, y, px, py);
}
void CTqChart::WorldCoordsToCell(double& x, double& y) const {
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->WorldCoordsToCell(x, y);
}
void CTqChart::CellToWorldCoords(double& x, double& y) const {
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->CellToWorldCoords(x, y);
}

// Without an active system there is no scale: both lengths are 0.
double CTqChart::WorldToPixels(double d, int vertical) const {
  if (!m_activeCoordinateSystem) return 0.0;
  double ax = 0, ay = 0, bx = 0, by = 0;
  GetPixels(0.0, 0.0, &ax, &ay);
  if (vertical)
    GetPixels(0.0, d, &bx, &by);
  else
    GetPixels(d, 0.0, &bx, &by);
  return vertical ? std::fabs(by - ay) : std::fabs(bx - ax);
}

// The inverse measure, taken from pixel 0. The double overload is used, so fractions of a pixel
// count.
double CTqChart::PixelsToWorld(double d, int vertical) const {
  if (!m_activeCoordinateSystem) return 0.0;
  double ax = 0, ay = 0, bx = 0, by = 0;
  GetWorldCoords(0.0, 0.0, &ax, &ay);
  if (vertical)
    GetWorldCoords(0.0, d, &bx, &by);
  else
    GetWorldCoords(d, 0.0, &bx, &by);
  return vertical ? std::fabs(by - ay) : std::fabs(bx - ax);
}

// ---- Settings passed on to the coordinate systems ----

void CTqChart::SetTitle(const char* title) {
  // Title, draw units, unit texts, unit factors and start time go to all coordinate systems, so
  // they stay the same when another one becomes active. The matching getters ask the active system
  // alone.
  for (CTqCoordinateSystem* system : m_coordinateSystems) system->SetTitle(title);
}
void CTqChart::SetTitle(const CString& title) {
  for (CTqCoordinateSystem* system : m_coordinateSystems) system->SetTitle(title);
}
CString CTqChart::GetTitle() {
  return m_activeCoordinateSystem ? m_activeCoordinateSystem->GetTitle() : CString();
}
void CTqChart::SetDrawUnits(int drawUnits) {
  for (CTqCoordinateSystem* system : m_coordinateSystems) system->SetDrawUnits(drawUnits);
}
int CTqChart::GetHorizontalAxisType() const {
  // 0 stands both for no active system and for a system without such an axis.
  if (!m_activeCoordinateSystem) return 0;
  const CTqBaseAxis* axis = m_activeCoordinateSystem->GetAxisEquivalent(E_AXIS_VALUE_AXIS_X);
  return axis ? axis->GetAxisType() : 0;
}
int CTqChart::GetVerticalAxisType() const {
  if (!m_activeCoordinateSystem) return 0;
  const CTqBaseAxis* axis = m_activeCoordinateSystem->GetAxisEquivalent(E_AXIS_VALUE_AXIS_Y);
  return axis ? axis->GetAxisType() : 0;
}
void CTqChart::SetUnitStr(int axis, const CString& unit) {
  for (CTqCoordinateSystem* system : m_coordinateSystems) system->SetUnitStr(axis, unit);
}
CString CTqChart::GetUnitStr(int axis) {
  return m_activeCoordinateSystem ? m_activeCoordinateSystem->GetUnitStr(axis) : CString();
}
void CTqChart::SetAxisLabel(int axis, const CString& label) {
  // Unlike the unit text, the label is set on the active system alone. The cell factor, date
  // drawing, title drawing and grid behave the same way, so a system activated later has its own
  // values.
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->SetAxisLabel(axis, label);
}
CString CTqChart::GetAxisLabel(int axis) {
  return m_activeCoordinateSystem ? m_activeCoordinateSystem->GetAxisLabel(axis) : CString();
}
void CTqChart::SetAxisUnitConvFactor(int axis, double factor) {
  for (CTqCoordinateSystem* system : m_coordinateSystems) system->SetAxisUnitConvFactor(axis, factor);
}
void CTqChart::SetAxisCellConvFactor(int axis, double factor) {
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->SetAxisCellConvFactor(axis, factor);
}
double CTqChart::GetAxisLengthConvFactor(int axis) const {
  // -1.0 tells the caller that there is no active system, here and for the cell factor.
  return m_activeCoordinateSystem ? m_activeCoordinateSystem->GetAxisLengthConvFactor(axis) : -1.0;
}
double CTqChart::GetAxisCellConvFactor(int axis) const {
  return m_activeCoordinateSystem ? m_activeCoordinateSystem->GetAxisCellConvFactor(axis) : -1.0;
}
void CTqChart::SetStartTime(const CTqDateTime* start) {
  for (CTqCoordinateSystem* system : m_coordinateSystems) system->SetStartTime(start);
}
void CTqChart::GetStartTime(CTqDateTime& start) const {
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->GetStartTime(start);
}
void CTqChart::SetDateDrawing(int dateDrawing) {
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->SetDateDrawing(dateDrawing);
}
void CTqChart::SetDrawTitle(int drawTitle) {
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->SetDrawTitle(drawTitle);
}
int CTqChart::GetDrawTitle() const {
  return m_activeCoordinateSystem ? m_activeCoordinateSystem->GetDrawTitle() : 0;
}
void CTqChart::SetDrawGrid(int drawGrid) {
  if (m_activeCoordinateSystem) m_activeCoordinateSystem->SetDrawGrid(drawGrid);
}
int CTqChart::GetDrawGrid() const {
  return m_activeCoordinateSystem ? m_activeCoordinateSystem->GetDrawGrid() : 0;
}

// ---- Sizing and drawing into other DCs ----

namespace {

// The chart font magnified, created for dc and selected into it for the
// lifetime of the object; ok() is false when the font could not be created.
class CTqSelectedChartFont {
 public:
  // m_ok is set only after the font is selected, so the destructor undoes nothing that did not
  // happen. The DC is kept as a pointer and must outlive this object.
  CTqSelectedChartFont(CDC* dc, const LOGFONTA& font, float magnification) : m_dc(dc) {
    if (!dc) return;
    LOGFONTA scaled = font;
    scaled.lfHeight = TqTruncToInt(scaled.lfHeight * magnification);
    if (!m_font.CreatePointFontIndirect(&scaled, dc)) return;
    m_previous = dc->SelectObject(&m_font);
    m_ok = true;
  }
  ~CTqSelectedChartFont() {
    if (!m_ok) return;
    // The old font must be back in the DC before this one is deleted.
    m_dc->SelectObject(m_previous);
    m_font.DeleteObject();
  }
  bool ok() const { return m_ok; }

 private:
  CDC* m_dc;
  CFont m_font;
  CFont* m_previous = nullptr;
  bool m_ok = false;
};

}  // namespace

// The chart font stays selected during the whole loop, so the systems can measure text on dc while
// they lay themselves out. A null dc, a failed font or an empty size leaves the layout as it was.
void CTqChart::OnSize(CDC* dc, unsigned int, int cx, int cy) {
  if (!m_activeCoordinateSystem) return;
  CTqSelectedChartFont font(dc, m_logFont, m_magnification);
  if (!font.ok()) return;
  if (cx == 0 || cy == 0) return;
  RECT rect{0, 0, cx, cy};
  for (CTqCoordinateSystem* system : m_coordinateSystems) {
    // The device scale comes first so that the sizing after it works with the factor of this DC.
    system->CalculateDeviceScaleFactor(dc);
    system->OnSize(&rect);
  }
}

// Has the same preconditions and order as OnSize, but calls the systems' OnSizeCore.
void CTqChart::OnSizeCore(CDC* dc, unsigned int, int cx, int cy) {
  if (!m_activeCoordinateSystem) return;
  CTqSelectedChartFont font(dc, m_logFont, m_magnification);
  if (!font.ok()) return;
  if (cx == 0 || cy == 0) return;
  RECT rect{0, 0, cx, cy};
  for (CTqCoordinateSystem* system : m_coordinateSystems) {
    system->CalculateDeviceScaleFactor(dc);
    system->OnSizeCore(&rect);
  }
}

// Lays the chart out for another DC, such as a printer's, and draws it if asked. The order is
// device scale, font, font-dependent sizes, attached bands, coordinate systems, drawing; each step
// uses measures of the ones before. The systems keep this layout on return, so the window has to
// be sized again before its next drawing.
void CTqChart::SizeAndDraw(CDC* dc, const CRect& area, const CRect&, int draw) {
  if (!dc) return;
  // Advanced mode allows world transforms on the DC. The previous mode is restored at the end,
  // after the font object has gone out of scope.
  const int previousMode = dc->SetGraphicsMode(GM_ADVANCED);
  if (m_activeCoordinateSystem) {
    for (CTqCoordinateSystem* system : m_coordinateSystems) system->CalculateDeviceScaleFactor(dc);
    CTqSelectedChartFont font(dc, m_logFont, m_magnification);
    if (font.ok()) {
      if (area.Width() != 0 && area.Height() != 0) {
        RescaleAccordingToFont(dc);
        // Text does not scale exactly with the resolution (glyph sizes are whole
        // pixels): bands measured on the window's DC can be too narrow for what
        // the same overlays draw on a printer, so they are measured on this DC.
        m_layoutDC = dc;
        for (CTqOverlay* overlay : m_overlays) {
          auto* attached = dynamic_cast<CTqAttachedOverlay*>(overlay);
          // Hidden overlays and those without valid data are skipped, so their bands are not
          // measured again here.
          if (attached && attached->GetDisplay() && attached->IsDataValid()) attached->Resize();
        }
        m_layoutDC = nullptr;
        // True scale applies to raster printers with a positive print size; on other devices the
        // chart fills the given area.
        const bool trueScale = dc->GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER &&
                               m_trueScalePrintSize.cx > 0 && m_trueScalePrintSize.cy > 0;
        for (CTqCoordinateSystem* system : m_coordinateSystems) {
          RECT rect = area;
          system->OnSize(&rect);
          if (trueScale) {
            // The first OnSize has to come before this, because the scaled rectangle is asked of a
            // system already laid out in the full area. The second call then lays it out again in
            // that rectangle.
            RECT scaled = system->GetNewRectangle(m_trueScalePrintSize);
            system->OnSize(&scaled);
          }
        }
      }
      // Drawing does not depend on the size test: an empty area skips the layout and draws with
      // the one in place.
      if (draw) Draw(dc);
    }
  }
  dc->SetGraphicsMode(previousMode);
}

// Pairs with SelectCurrentFontOutOfDC and does not nest: a second call is ignored while a font is
// selected. If creation fails, m_currentFont stays null and the matching call does nothing.
void CTqChart::SelectCurrentFontIntoDC(CDC* dc) {
  if (m_currentFont || !dc) return;
  LOGFONTA scaled = m_logFont;
  scaled.lfHeight = TqTruncToInt(scaled.lfHeight * m_magnification);
  // The unique_ptr frees the font on the early return; after release the chart owns it until it is
  // deselected.
  auto font = std::make_unique<CFont>();
  if (!font->CreatePointFontIndirect(&scaled, dc)) return;
  m_currentFont = font.release();
  m_oldFont = dc->SelectObject(m_currentFont);
}

// Pass the DC that the font was selected into. With a null DC the font is still deleted, but
// nothing is selected back.
void CTqChart::SelectCurrentFontOutOfDC(CDC* dc) {
  if (!m_currentFont) return;
  if (dc) dc->SelectObject(m_oldFont);
  delete m_currentFont;
  m_currentFont = nullptr;
  m_oldFont = nullptr;
}

void CTqChart::RescaleAccordingToFont(CDC* dc) {
  // SetFont gets a copy, so its argument does not alias the chart's own m_logFont.
  LOGFONTA font = m_logFont;
  SetFont(&font, dc);
}

void CTqChart::SetPrinting(int printing, int scaling) {
  // Printing goes through functions in the shared hook record. While none is installed the call
  // has no effect; otherwise it runs once for each overlay.
  STqChartPrintingHook& hook = TqChartPrintingHook();
  if (!hook.setPrinting) return;
  for (CTqOverlay* overlay : m_overlays) hook.setPrinting(overlay, printing, scaling);
}

void CTqChart::SetPrintingToMetafile(int metafile) {
  STqChartPrintingHook& hook = TqChartPrintingHook();
  if (!hook.setPrintingToMetafile) return;
  for (CTqOverlay* overlay : m_overlays) hook.setPrintingToMetafile(overlay, metafile);
}

// The handle is not kept by the chart but set for the resource loading code as a whole. The caller
// gets the previous one and must set it back.
HINSTANCE CTqChart::SetResourceHandle(HINSTANCE h) {
  const HINSTANCE previous = AfxGetResourceHandle();
  AfxSetResourceHandle(h);
  return previous;
}

// ---- Device measures and bands ----

int CTqChart::HiMetric2DevPoints(CDC* dc, int hiMetric) const {
  return m_activeCoordinateSystem ? m_activeCoordinateSystem->HiMetric2DevPoints(dc, hiMetric) : 0;
}

// Uses the vertical factor and truncates: with 1.058, 72 becomes 76. A missing DC or a device
// without a physical size returns the value unchanged.
int CTqChart::LogicalInch2PhysicalInch(CDC* dc, int logical) const {
  if (!dc) return logical;
  const float factor = LogicalToPhysicalFactor(dc, 1);
  if (factor == 0.0f) return logical;
  return TqTruncToInt(factor * logical);
}

// The inverse direction, so it divides by the factor. The axis can be chosen and the result keeps
// its fraction.
float CTqChart::PhysicalInch2LogicalInch(CDC* dc, float physical, int vertical) const {
  if (!dc) return physical;
  const float factor = LogicalToPhysicalFactor(dc, vertical);
  if (factor == 0.0f) return physical;
  return physical / factor;
}

// The band is reserved in the active system and then in the others with the same size, so that
// their layouts agree. Without an active system it is set in none.
void CTqChart::SetAttachedRectangle(const CSize& size, CTqChartDef::ERectanglePosition position) {
  if (!m_activeCoordinateSystem) return;
  m_activeCoordinateSystem->SetAttachedRectangle(size, position);
  if (m_coordinateSystems.size() < 2) return;
  for (CTqCoordinateSystem* system : m_coordinateSystems)
    if (system != m_activeCoordinateSystem) system->SetAttachedRectangle(size, position);
}

CSize CTqChart::GetAttachedRectangle(CTqChartDef::ERectanglePosition position) {
  return m_activeCoordinateSystem ? m_activeCoordinateSystem->GetAttachedRectangle(position) : CSize(0, 0);
}

// An empty rectangle means there is no active system.
CRect CTqChart::GetPrimaryRectangle() {
  return m_activeCoordinateSystem ? m_activeCoordinateSystem->GetPrimaryRectangle() : CRect(0, 0, 0, 0);
}

// The frame is drawn by the line primitives.
