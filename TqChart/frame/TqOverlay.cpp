/*
 * Gives a chart overlay its drawing, coordinate, font, axis and clipping services by passing the
 * calls on to the parent chart in m_parent. Without a parent, such calls do nothing or return a
 * fixed fallback, so an overlay can exist before SetParent. Its own title, display flag, validity
 * flag, ranges and saved clip box live in the overlay itself. Changes to a DC or font come in
 * pairs: a Select, Set or Scale method hands back or stores the old state, and its counterpart
 * puts it back.
 */
#include "TqOverlay.h"

#include <algorithm>
#include <cmath>

#include "TqChartProcess.h"
#include "TqCoordinateSystem.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

CTqOverlay::CTqOverlay() = default;

CTqOverlay::CTqOverlay(const CString& title) : m_overlayTitle(title) {}

CTqOverlay::~CTqOverlay() = default;

void CTqOverlay::DrawWaterMark(CDC*) {}
void CTqOverlay::SetParent(CTqChart* parent) { m_parent = parent; }
CTqChart* CTqOverlay::GetParent() const { return m_parent; }

int CTqOverlay::SetDisplay(int display) {
  // The old value is handed back so that a caller can switch the display temporarily and restore
  // it.
  const int previous = m_display;
  m_display = display;
  return previous;
}

int CTqOverlay::GetDisplay() const { return m_display; }

// Expands to one forwarding method per entry in the primitive lists below; the last parameter is
// what the method returns while there is no parent.
#define TQ_FORWARD_PRIMITIVE(result, name, params, args, none) \
  result CTqOverlay::name params {                             \
    if (!m_parent) return none;                                \
    return m_parent->name args;                                \
  }
TQ_CHART_PRIMITIVES_LINES(TQ_FORWARD_PRIMITIVE)
TQ_CHART_PRIMITIVES_SYMBOLS(TQ_FORWARD_PRIMITIVE)
TQ_CHART_PRIMITIVES_METAFILE_BOXES(TQ_FORWARD_PRIMITIVE)
#undef TQ_FORWARD_PRIMITIVE

namespace {

// The presentation that draws a flag in one colour: point type 7, one pixel,
// filled with the colour and outlined in black.
CTqPointPresentation FlagPresentation(DWORD colour) {
  // Style 3 is the case in SelectPointStyle that keeps the brush in the given colour and makes the
  // pen black.
  return CTqPointPresentation(CTqChartDef::E_CIRCLE, 1, CTqPointPresentation::EPointStyle(3), "Dummy", "",
                              colour, 0);
}

}  // namespace

int CTqOverlay::DrawFlag(CDC* dc, int x, int y, DWORD colour, float sizeMm,
                         CTqFlagPresentation::EFlagType type, int clip) {
  CTqPointPresentation presentation = FlagPresentation(colour);
  // The overload without a colour draws with whatever pen and brush the DC holds, so the style is
  // selected around that call. The result is kept in a local because the style must be restored
  // before returning.
  SPointStyle* style = SelectPointStyle(dc, &presentation);
  const int result = DrawFlag(dc, x, y, sizeMm, type, clip);
  RestorePointStyle(dc, style);
  return result;
}

int CTqOverlay::DrawFlag(CDC* dc, double x, double y, DWORD colour, float sizeMm,
                         CTqFlagPresentation::EFlagType type, int clip) {
  CTqPointPresentation presentation = FlagPresentation(colour);
  // Same bracket as in the integer version, with the position passed on in double precision.
  SPointStyle* style = SelectPointStyle(dc, &presentation);
  const int result = DrawFlag(dc, x, y, sizeMm, type, clip);
  RestorePointStyle(dc, style);
  return result;
}

int CTqOverlay::DrawFlag(CDC* dc, int x, int y, const CTqFlagPresentation* flag, int) {
  if (!flag) return 0;
  // Takes only size and type from the presentation; pen and brush stay those of the DC, and
  // clipping is on whatever the last argument says.
  return DrawFlag(dc, x, y, flag->GetSizeIn_mm(), flag->GetFlagType(), 1);
}

int CTqOverlay::DrawFlag(CDC* dc, double x, double y, const CTqFlagPresentation* flag, int) {
  if (!flag) return 0;
  return DrawFlag(dc, x, y, flag->GetSizeIn_mm(), flag->GetFlagType(), 1);
}

void CTqOverlay::EnableVerticalTextCentering(int enable) {
  if (m_parent) m_parent->EnableVerticalTextCentering(enable);
}

int CTqOverlay::CalculateFontHeight(CDC* dc) { return m_parent ? m_parent->CalculateFontHeight(dc) : 0; }

CTqRectangle CTqOverlay::GetTextBoundingRect(CDC* dc, double x, double y, const CString& text) {
  return m_parent ? m_parent->GetTextBoundingRect(dc, x, y, text) : CTqRectangle();
}

// Returns a third of the height of the digit 3 in world units: 12 pixels at 0.5 units per pixel
// are 6 units, which gives 2. Without a parent both converted points stay at zero and so does the
// result. The DC must not be null.
double CTqOverlay::GetTextVerticalCenterOffset(CDC* dc) {
  // The extent depends on the selected font, so the chart's font has to be in the DC before
  // measuring.
  SelectCurrentFontIntoDC(dc);
  const CSize extent = dc->GetTextExtent("3", 1);
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  GetWorldCoords(0, 0, &x0, &y0);
  GetWorldCoords(0, static_cast<int>(extent.cy), &x1, &y1);
  SelectCurrentFontOutOfDC(dc);
  return std::fabs(y1 - y0) / 3.0;
}

CTqRectangle CTqOverlay::GetPointBoundingRect(EPointType type) {
  return m_parent ? m_parent->GetPointBoundingRect(type) : CTqRectangle();
}

CTqChart::ETextListVAlignType CTqOverlay::SetTextListVAlignType(CTqChart::ETextListVAlignType type) {
  return m_parent ? m_parent->SetTextListVAlignType(type) : CTqChart::E_TEXTLIST_CENTER;
}

CTqChart::ETextListVAlignType CTqOverlay::GetTextListVAlignType() {
  return m_parent ? m_parent->GetTextListVAlignType() : CTqChart::E_TEXTLIST_CENTER;
}

void CTqOverlay::SetDataArea(double x0, double y0, double x1, double y1, double margin) {
  if (m_parent) m_parent->SetDataArea(x0, y0, x1, y1, margin);
}
// Differs from the overload above only in the type of the last argument: an int is the update
// flag, a double is a margin. Writing 1 or 1.0 therefore picks a different method.
void CTqOverlay::SetDataArea(double x0, double y0, double x1, double y1, int updateView) {
  if (m_parent) m_parent->SetDataArea(x0, y0, x1, y1, updateView);
}
void CTqOverlay::SetDataArea(const CTqRectangle* area, int updateView) {
  if (m_parent) m_parent->SetDataArea(area, updateView);
}
void CTqOverlay::UpdateDataArea(double x0, double y0, double x1, double y1) {
  if (m_parent) m_parent->UpdateDataArea(x0, y0, x1, y1);
}
void CTqOverlay::UpdateDataArea(const CTqRectangle* area) {
  if (m_parent) m_parent->UpdateDataArea(area);
}
// Leaves the rectangle untouched when there is no parent, so the caller should initialise it. The
// view getters below behave alike.
void CTqOverlay::GetDataArea(CTqRectangle* area) {
  if (m_parent) m_parent->GetDataArea(area);
}
void CTqOverlay::SetView(double x0, double y0, double x1, double y1) {
  // The third argument of the chart's SetView is fixed at 1 for overlays.
  if (m_parent) m_parent->SetView(x0, y0, x1, y1, 1);
}
void CTqOverlay::SetView(const CTqRectangle* view) {
  if (m_parent) m_parent->SetView(view, 1);
}
void CTqOverlay::GetView(CTqRectangle* view) {
  if (m_parent) m_parent->GetView(view);
}
void CTqOverlay::GetPreviousView(CTqRectangle* view) {
  if (m_parent) m_parent->GetPreviousView(view);
}
void CTqOverlay::GetNextView(CTqRectangle* view) {
  if (m_parent) m_parent->GetNextView(view);
}
void CTqOverlay::SetTitle(const char* title) {
  if (m_parent) m_parent->SetTitle(title);
}
void CTqOverlay::SetTitle(const CString& title) {
  if (m_parent) m_parent->SetTitle(title);
}
CString CTqOverlay::GetTitle() { return m_parent ? m_parent->GetTitle() : CString(); }
// Names this overlay only, whereas SetTitle changes the title of the whole chart.
void CTqOverlay::SetOverlayTitle(const CString& title) { m_overlayTitle = title; }
CString CTqOverlay::GetOverlayTitle() { return m_overlayTitle; }
CString CTqOverlay::GetOverlayType() { return CString(); }
double CTqOverlay::GetAspectRatioOfChart() { return m_parent ? m_parent->GetAspectRatio() : 1.0; }

int CTqOverlay::IsFixedAspectRatio() {
  // A missing parent and a missing active coordinate system both count as not fixed.
  const CTqCoordinateSystem* system = m_parent ? m_parent->GetActiveCoordinateSystem() : nullptr;
  return system && system->GetAspectType() == CTqCoordinateSystem::E_FIXED_ASPECT ? 1 : 0;
}

// Scales the horizontal component of the direction by the aspect ratio and takes the angle again.
// With a ratio of 2, 45 degrees becomes about 26.6.
double CTqOverlay::UndistortAngle(double degrees) {
  const double ratio = GetAspectRatioOfChart();
  // At ratio 1 the angle passes through unchanged, so 270 stays 270; the atan2 path below returns
  // values between -180 and 180 and would give -90.
  if (ratio == 1.0) return degrees;
  const double theta = degrees * M_PI / 180.0;
  return std::atan2(std::sin(theta), std::cos(theta) * ratio) * 180.0 / M_PI;
}

void CTqOverlay::SetUnitStr(int axis, const CString& unit) {
  if (m_parent) m_parent->SetUnitStr(axis, unit);
}
CString CTqOverlay::GetUnitStr(int axis) { return m_parent ? m_parent->GetUnitStr(axis) : CString(); }
void CTqOverlay::SetAxisLabel(int axis, const CString& label) {
  if (m_parent) m_parent->SetAxisLabel(axis, label);
}
CString CTqOverlay::GetAxisLabel(int axis) { return m_parent ? m_parent->GetAxisLabel(axis) : CString(); }
void CTqOverlay::SetAxisUnitConvFactor(int axis, double factor) {
  if (m_parent) m_parent->SetAxisUnitConvFactor(axis, factor);
}
void CTqOverlay::SetAxisCellConvFactor(int axis, double factor) {
  if (m_parent) m_parent->SetAxisCellConvFactor(axis, factor);
}
double CTqOverlay::GetAxisLengthConvFactor(int axis) {
  // The fallback is -1 and not a neutral 1, so test for it before multiplying by the factor.
  return m_parent ? m_parent->GetAxisLengthConvFactor(axis) : -1.0;
}
double CTqOverlay::GetAxisCellConvFactor(int axis) {
  return m_parent ? m_parent->GetAxisCellConvFactor(axis) : -1.0;
}
void CTqOverlay::SetStartTime(const CTqDateTime* start) {
  if (m_parent) m_parent->SetStartTime(start);
}
void CTqOverlay::GetStartTime(CTqDateTime& start) {
  if (m_parent) m_parent->GetStartTime(start);
}
void CTqOverlay::SetDateDrawing(int dateDrawing) {
  if (m_parent) m_parent->SetDateDrawing(dateDrawing);
}
void CTqOverlay::SetDrawTitle(int drawTitle) {
  if (m_parent) m_parent->SetDrawTitle(drawTitle);
}
int CTqOverlay::GetDrawTitle() { return m_parent ? m_parent->GetDrawTitle() : 0; }
void CTqOverlay::SetDrawGrid(int drawGrid) {
  if (m_parent) m_parent->SetDrawGrid(drawGrid);
}
int CTqOverlay::GetDrawGrid() { return m_parent ? m_parent->GetDrawGrid() : 0; }

CTqChart::EAngleMappingType CTqOverlay::SetAngleMapping(CTqChart::EAngleMappingType mapping) {
  return m_parent ? m_parent->SetAngleMapping(mapping) : CTqChart::E_CARTESIAN;
}
CTqChart::EAngleMappingType CTqOverlay::GetAngleMapping() {
  return m_parent ? m_parent->GetAngleMapping() : CTqChart::E_CARTESIAN;
}

// Without a parent the outputs are not written; the callers in this class start them at zero for
// that reason.
void CTqOverlay::GetWorldCoords(double px, double py, double* x, double* y) const {
  if (m_parent) m_parent->GetWorldCoords(px, py, x, y);
}
void CTqOverlay::GetWorldCoords(int px, int py, double* x, double* y) const {
  if (m_parent) m_parent->GetWorldCoords(px, py, x, y);
}
void CTqOverlay::GetPixels(double x, double y, double* px, double* py) const {
  if (m_parent) m_parent->GetPixels(x, y, px, py);
}
void CTqOverlay::GetPixels(double x, double y, long* px, long* py) const {
  if (m_parent) m_parent->GetPixels(x, y, px, py);
}
void CTqOverlay::GetPixels(double x, double y, int* px, int* py) const {
  if (m_parent) m_parent->GetPixels(x, y, px, py);
}

// Packs a rotation and a move into a 2 by 3 array in a layout of its own: column 0 holds the
// source point, column 1 the target point, column 2 the cosine and sine. It is not an ordinary
// affine matrix, so only code that knows the layout, such as Transform, can apply it.
CTqArray2D<double> CTqOverlay::CreateTransformation(const CTqPoint& to, const CTqPoint& from, double angle) {
  const double a = ConvertAngle(angle);
  CTqArray2D<double> t;
  t.Create(2, 3, 0, 0);
  t(0, 0) = from.x;
  t(0, 1) = to.x;
  t(0, 2) = std::cos(a);
  t(1, 0) = from.y;
  t(1, 1) = to.y;
  t(1, 2) = std::sin(a);
  return t;
}

CTqPoint CTqOverlay::Transform(const CTqPoint& p, const CTqArray2D<double>& t) {
  // Moves the source point to the origin, rotates, then shifts to the target. With source (1,1),
  // target (5,5), cosine 0 and sine 1, the point (2,1) has the offset (1,0), which turns into
  // (0,1) and ends at (5,6).
  const double dx = p.x - t(0, 0), dy = p.y - t(1, 0);
  const double c = t(0, 2), s = t(1, 2);
  return CTqPoint(dx * c - dy * s + t(0, 1), dx * s + dy * c + t(1, 1));
}

// Converts a length by mapping the origin and a point d away from it and taking the difference,
// which cancels the position of the view. The absolute value removes the direction of the axis.
// The length is measured at the world origin, so it holds elsewhere only where the mapping is
// linear.
double CTqOverlay::WorldToPixels(double d, int vertical) const {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  GetPixels(0.0, 0.0, &x0, &y0);
  GetPixels(vertical ? 0.0 : d, vertical ? d : 0.0, &x1, &y1);
  return vertical ? std::fabs(y1 - y0) : std::fabs(x1 - x0);
}

// The reverse of WorldToPixels, measured from pixel (0,0); it gives 0 without a parent.
double CTqOverlay::PixelsToWorld(double d, int vertical) const {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  GetWorldCoords(0.0, 0.0, &x0, &y0);
  GetWorldCoords(vertical ? 0.0 : d, vertical ? d : 0.0, &x1, &y1);
  return vertical ? std::fabs(y1 - y0) : std::fabs(x1 - x0);
}

void CTqOverlay::WorldCoordsToCell(double& x, double& y) const {
  if (m_parent) m_parent->WorldCoordsToCell(x, y);
}
void CTqOverlay::CellToWorldCoords(double& x, double& y) const {
  if (m_parent) m_parent->CellToWorldCoords(x, y);
}
void CTqOverlay::SetCoordinateSystemNumber(int number) { m_coordinateSystemNumber = number; }
int CTqOverlay::GetCoordinateSystemNumber() { return m_coordinateSystemNumber; }
float CTqOverlay::GetMagnification() { return m_parent ? m_parent->GetMagnification() : 1.0f; }

void CTqOverlay::GetSpatialDataUnits(LONG& horizontal, LONG& vertical) {
  // Set before the parent is asked, so that both outputs are defined without one.
  horizontal = vertical = 0;
  if (m_parent) m_parent->GetSpatialDataUnits(horizontal, vertical);
}
void CTqOverlay::GetSpatialDisplayUnits(LONG& horizontal, LONG& vertical) {
  horizontal = vertical = 0;
  if (m_parent) m_parent->GetSpatialDisplayUnits(horizontal, vertical);
}
void CTqOverlay::GetSpatialItems(LONG& horizontal, LONG& vertical) {
  horizontal = vertical = 999;
  if (m_parent) m_parent->GetSpatialItems(horizontal, vertical);
}

void CTqOverlay::SetFont(LOGFONTA* font, CDC* dc) {
  if (m_parent) m_parent->SetFont(font, dc);
}
LOGFONTA* CTqOverlay::GetLogFont() { return m_parent ? m_parent->GetLogFont() : nullptr; }
void CTqOverlay::GetLogFontCopy(LOGFONTA* font) {
  if (m_parent) m_parent->GetLogFontCopy(font);
}
double CTqOverlay::GetFontHeightIn_mm() {
  const LOGFONTA* font = GetLogFont();
  // The height counts as tenths of a point, 720 to the inch: 120 gives 120 * 25.4 / 720, about
  // 4.23 mm. The sign of lfHeight carries over to the result.
  return font ? font->lfHeight * 25.4 / 720.0 : 0.0;
}
void CTqOverlay::SelectCurrentFontIntoDC(CDC* dc) {
  if (m_parent) m_parent->SelectCurrentFontIntoDC(dc);
}
void CTqOverlay::SelectCurrentFontOutOfDC(CDC* dc) {
  if (m_parent) m_parent->SelectCurrentFontOutOfDC(dc);
}
int CTqOverlay::HiMetric2DevPoints(CDC* dc, int hiMetric) const {
  return m_parent ? m_parent->HiMetric2DevPoints(dc, hiMetric) : 0;
}
int CTqOverlay::LogicalInch2PhysicalInch(CDC* dc, int logical) const {
  return m_parent ? m_parent->LogicalInch2PhysicalInch(dc, logical) : 0;
}

CString CTqOverlay::mm2WhiteSpaces(CDC* dc, float mm) {
  // One millimetre is 100 HIMETRIC units, so 2.5 mm is passed as 250; fractions of a unit are cut
  // off.
  return devPoints2WhiteSpaces(dc, HiMetric2DevPoints(dc, static_cast<int>(mm * 100.0f)));
}

CString CTqOverlay::devPoints2WhiteSpaces(CDC* dc, int pixels) {
  // Builds the shortest run of blanks that is wider than the requested pixels, and at least one
  // blank. With blanks 4 pixels wide and a request of 10, widths 4 and 8 are too small and three
  // blanks, 12 pixels, are returned.
  SelectCurrentFontIntoDC(dc);
  CString blanks(" ");
  // A blank measures at least one pixel, so the run ends; the bound guards a DC that measures nothing.
  const int limit = pixels < 0 ? 1 : pixels + 1;
  while (dc->GetTextExtent(blanks).cx <= pixels && blanks.GetLength() < limit) blanks += " ";
  SelectCurrentFontOutOfDC(dc);
  return blanks;
}

CTqOverlay::SFontSize* CTqOverlay::ScaleFont(double factor) {
  // The old size is kept on the heap and belongs to the caller until RescaleFont takes it back.
  // Restoring the saved numbers matters because the scaling truncates: 125 * 0.5 becomes 62, and
  // doubling that would give 124.
  auto* saved = new SFontSize{0, 0};
  if (LOGFONTA* font = GetLogFont()) {
    saved->lfHeight = font->lfHeight;
    saved->lfWidth = font->lfWidth;
    // Writes through the pointer from GetLogFont, so the change reaches other users of that font
    // until it is restored.
    font->lfHeight = static_cast<LONG>(font->lfHeight * factor);
    font->lfWidth = static_cast<LONG>(font->lfWidth * factor);
  }
  return saved;
}

void CTqOverlay::RescaleFont(SFontSize* size) {
  if (!size) return;
  if (LOGFONTA* font = GetLogFont()) {
    font->lfHeight = size->lfHeight;
    font->lfWidth = size->lfWidth;
  }
  // Freed even when there is no font to restore; the pointer must not be used again after this
  // call.
  delete size;
}

int CTqOverlay::IsDataValid() { return m_dataValid; }

int CTqOverlay::SetDataValid(int valid) {
  const int previous = m_dataValid;
  m_dataValid = valid;
  return previous;
}

void CTqOverlay::ComputeLayout() {}

void CTqOverlay::SetVerticalRange(double min, double max) {
  m_verticalRange[0] = min;
  m_verticalRange[1] = max;
}
void CTqOverlay::GetVerticalRange(double* min, double* max) {
  // Either pointer may be null when only one bound is wanted.
  if (min) *min = m_verticalRange[0];
  if (max) *max = m_verticalRange[1];
}
void CTqOverlay::SetHorizontalRange(double min, double max) {
  m_horizontalRange[0] = min;
  m_horizontalRange[1] = max;
}
void CTqOverlay::GetHorizontalRange(double* min, double* max) {
  if (min) *min = m_horizontalRange[0];
  if (max) *max = m_horizontalRange[1];
}

// ---- Pens and brushes from presentations ----

CTqOverlay::SPointStyle* CTqOverlay::SelectPointStyle(CDC* dc, CTqPointPresentation* presentation) {
  // A record is returned in every case, to be handed to RestorePointStyle, which frees it. Null
  // pen and brush in it mean that the DC was left as it was.
  auto* style = new SPointStyle{nullptr, nullptr, nullptr, nullptr};
  if (!dc || !presentation) return style;
  const int width = HiMetric2DevPoints(dc, 20);  // 0.2 mm
  const COLORREF colour = presentation->GetColor();
  int penStyle = PS_SOLID;
  COLORREF penColour = colour;
  LOGBRUSH brush{BS_SOLID, colour, 0};
  // Style 0 draws an outline only, 1 fills with white, 2 fills and outlines in the colour, 3
  // outlines in black and 4 has no outline. Other values select nothing.
  switch (static_cast<int>(presentation->GetPointStyle())) {
    case 0:
      brush.lbStyle = BS_NULL;
      break;
    case 1:
      brush.lbColor = RGB(255, 255, 255);
      break;
    case 2:
      break;
    case 3:
      penColour = RGB(0, 0, 0);
      break;
    case 4:
      penStyle = PS_NULL;
      break;
    default:
      return style;
  }
  style->pen = new CPen();
  style->pen->CreatePen(penStyle, width, penColour);
  style->brush = new CBrush();
  style->brush->CreateBrushIndirect(&brush);
  // The pen and brush must stay alive while selected, which is why they are on the heap and owned
  // by the record.
  style->oldPen = dc->SelectObject(style->pen);
  style->oldBrush = dc->SelectObject(style->brush);
  return style;
}

void CTqOverlay::RestorePointStyle(CDC* dc, SPointStyle* style) {
  if (!style) return;
  if (style->brush) {
    // The old object goes back into the DC first, since GDI objects must not be deleted while
    // selected. An empty record skips both blocks and never touches the DC.
    dc->SelectObject(style->oldBrush);
    delete style->brush;
  }
  if (style->pen) {
    dc->SelectObject(style->oldPen);
    delete style->pen;
  }
  delete style;
}

CTqOverlay::SLineStyle* CTqOverlay::SelectLineStyle(CDC* dc, CTqSegmentPresentation* presentation) {
  // Like the point version, this returns a record even when nothing is selected; RestoreLineStyle
  // frees it.
  auto* style = new SLineStyle{nullptr, nullptr, nullptr, nullptr, 0};
  if (!dc || !presentation) return style;
  const COLORREF colour = presentation->GetColor();
  // A thickness read from a file may be anything: pens stop at a metre, wider than any page, and
  // NaN draws the thinnest line.
  const double hiMetric = presentation->GetThicknessIn_mm() * 100.0;
  // The thickness becomes HIMETRIC units, so 0.5 mm is 50. The self-comparison is false only for
  // NaN, which clamp would let through and which has no valid conversion to int.
  const int width =
      HiMetric2DevPoints(dc, hiMetric == hiMetric ? static_cast<int>(std::clamp(hiMetric, 0.0, 1e5)) : 0);
  const LOGBRUSH solid{BS_SOLID, colour, 0};
  // Creates a patterned pen in style->pen, which must already be allocated. The pattern may have
  // at most four entries, the size of the array. At 10 pixels per millimetre and a pen 4 pixels
  // wide, {500, 180} yields a dash of 50 and a gap of 18 + 4 = 22.
  auto dashes = [&](std::initializer_list<int> hiMetric) {
    // Entries alternate dash and gap; gaps are widened by the pen width so round caps do not close them.
    DWORD lengths[4];
    DWORD count = 0;
    for (int length : hiMetric) {
      lengths[count] = HiMetric2DevPoints(dc, length) + (count % 2 ? width : 0);
      ++count;
    }
    style->pen->CreatePen(PS_GEOMETRIC | PS_USERSTYLE, width, &solid, count, lengths);
  };
  style->pen = new CPen();
  switch (presentation->GetStyle()) {
    case 1:
      dashes({500, 180});
      break;
    case 2:
      dashes({100, 80});
      break;
    case 3:
      dashes({300, 130, 100, 130});
      break;
    default:
      // Styles other than 1 to 3 go to CreatePen as they are, so 0 is PS_SOLID.
      style->pen->CreatePen(presentation->GetStyle(), width, colour);
      break;
  }
  style->oldPen = dc->SelectObject(style->pen);

  const int polygonStyle = presentation->GetPolygonStyle();
  // Polygon styles 3 to 8 walk through this table with transparent gaps, and 9 to 14 repeat it
  // with opaque ones. Style 10 gives (10 - 3) % 6 = 1, HS_FDIAGONAL, opaque. Reordering the
  // entries changes how existing styles look.
  static const int kHatches[] = {HS_BDIAGONAL, HS_FDIAGONAL,  HS_DIAGCROSS,
                                 HS_CROSS,     HS_HORIZONTAL, HS_VERTICAL};
  // The pen is already selected here; the null brush tells RestoreLineStyle that brush and
  // background mode were not changed.
  if (polygonStyle < 0 || polygonStyle > 14) return style;
  style->brush = new CBrush();
  int bkMode = OPAQUE;
  if (polygonStyle == 0) {
    const LOGBRUSH hollow{BS_NULL, 0, 0};
    style->brush->CreateBrushIndirect(&hollow);
  } else if (polygonStyle == 1) {
    style->brush->CreateSolidBrush(RGB(255, 255, 255));
  } else if (polygonStyle == 2) {
    style->brush->CreateSolidBrush(colour);
  } else {
    style->brush->CreateHatchBrush(kHatches[(polygonStyle - 3) % 6], colour);
    if (polygonStyle <= 8) bkMode = TRANSPARENT;
  }
  // The mode decides whether the gaps of a hatch are filled with the background colour or left
  // showing what lies beneath.
  style->oldBkMode = dc->SetBkMode(bkMode);
  style->oldBrush = dc->SelectObject(style->brush);
  return style;
}

void CTqOverlay::RestoreLineStyle(CDC* dc, SLineStyle* style) {
  if (!style) return;
  // Both values are copied because the record is deleted before the background mode is set back.
  const bool hadBrush = style->brush != nullptr;
  const int bkMode = style->oldBkMode;
  if (style->brush) {
    dc->SelectObject(style->oldBrush);
    delete style->brush;
  }
  if (style->pen) {
    dc->SelectObject(style->oldPen);
    delete style->pen;
  }
  delete style;
  if (hadBrush) dc->SetBkMode(bkMode);
}

unsigned int CTqOverlay::SetTextAlignStyle(CDC* dc, CTqTextPresentation* presentation) {
  // Where a justification applies, the previous alignment is returned for RestoreTextAlignStyle.
  // Without a presentation, or with another type, the DC is not touched and the result is 0.
  if (!presentation) return 0;
  switch (presentation->GetTextJustType()) {
    case 1:
      return dc->SetTextAlign(TA_BOTTOM | TA_LEFT);
    case 2:
      return dc->SetTextAlign(TA_BOTTOM | TA_CENTER);
    case 3:
      return dc->SetTextAlign(TA_BOTTOM | TA_RIGHT);
    default:
      return 0;
  }
}

void CTqOverlay::RestoreTextAlignStyle(CDC* dc, unsigned int align) { dc->SetTextAlign(align); }

int CTqOverlay::SetTextBkMode(CDC* dc, CTqTextPresentation* presentation) {
  // Works like SetTextAlignStyle: the previous mode when one is set, otherwise 0 with the DC
  // unchanged.
  if (!presentation) return 0;
  switch (presentation->GetTextBkStyle()) {
    case 1:
      return dc->SetBkMode(OPAQUE);
    case 2:
      return dc->SetBkMode(TRANSPARENT);
    default:
      return 0;
  }
}

void CTqOverlay::RestoreTextBkMode(CDC* dc, int mode) { dc->SetBkMode(mode); }

// ---- Non-virtual ----

int64_t CTqOverlay::GetDrawingIndex() const {
  // The index is -1 without a parent. The cast is needed because GetOverlayIndex takes a non-const
  // pointer; this method itself changes nothing.
  return m_parent ? m_parent->GetOverlayIndex(const_cast<CTqOverlay*>(this)) : -1;
}

void CTqOverlay::CheckFlushCount() {
  if (m_parent) m_parent->CheckFlushCount();
}

int CTqOverlay::GetFrame() const { return m_parent ? m_parent->GetFrame() : 0; }
int CTqOverlay::SetFrame(int frame) { return m_parent ? m_parent->SetFrame(frame) : 0; }
double CTqOverlay::CartesianAngleToCurrentMapping(double degrees) {
  // Without a parent the angle is returned as given.
  return m_parent ? m_parent->CartesianAngleToCurrentMapping(degrees) : degrees;
}
double CTqOverlay::ConvertAngle(double degrees) {
  return m_parent ? m_parent->ConvertAngle(degrees) : degrees;
}
void CTqOverlay::ConvertAngleInterval(double& a, double& b) {
  if (m_parent) m_parent->ConvertAngleInterval(a, b);
}

int CTqOverlay::ClipLine(double* x0, double* y0, double* x1, double* y1) const {
  // Here and in the clip and inside tests below, a missing parent gives 0 and leaves the caller's
  // points and output untouched.
  return m_parent ? m_parent->ClipLine(x0, y0, x1, y1) : 0;
}
int CTqOverlay::ClipLine(double* x0, double* y0, double* x1, double* y1, const CTqRectangle& rect) const {
  return m_parent ? m_parent->ClipLine(x0, y0, x1, y1, rect) : 0;
}
int CTqOverlay::ClipPolygon(const CTqPoint* points, int count, std::vector<CTqPoint>& out) const {
  return m_parent ? m_parent->ClipPolygon(points, count, out) : 0;
}
int CTqOverlay::ClipPolygon(const CTqPoint* points, int count, std::vector<CTqPoint>& out,
                            const CTqRectangle& rect) const {
  return m_parent ? m_parent->ClipPolygon(points, count, out, rect) : 0;
}
int CTqOverlay::ClipToView(int* x0, int* y0, int* x1, int* y1) const {
  return m_parent ? m_parent->ClipToView(x0, y0, x1, y1) : 0;
}
int CTqOverlay::ClipToView(double* x0, double* y0, double* x1, double* y1) const {
  return m_parent ? m_parent->ClipToView(x0, y0, x1, y1) : 0;
}
int CTqOverlay::ClipToView(CTqRectangle& rect) const {
  // Passes the addresses of the rectangle's own fields, so the clipping changes the caller's
  // rectangle in place.
  return m_parent ? m_parent->ClipToView(&rect.x0, &rect.y0, &rect.x1, &rect.y1) : 0;
}
int CTqOverlay::InsideBoundary(const CTqPoint& p, const CTqPoint* const edge) const {
  return m_parent ? m_parent->InsideBoundary(p, edge) : 0;
}
int CTqOverlay::InsideView(double x, double y, const CTqRectangle* rect) const {
  return m_parent ? m_parent->InsideView(x, y, rect) : 0;
}

void CTqOverlay::SetClippingToView(CDC* dc) {
  const CTqCoordinateSystem* system = m_parent ? m_parent->GetActiveCoordinateSystem() : nullptr;
  if (!system) return;
  // The old clip box is saved in a member that holds one level only; a second call before
  // RestoreClipping would overwrite it. It must be read before the intersection narrows it.
  dc->GetClipBox(&m_savedClipBox);
  system->GetArea(&m_clipRect);
  dc->IntersectClipRect(&m_clipRect);
}

void CTqOverlay::RestoreClipping(CDC* dc) {
  // Clipping comes back as the saved bounding rectangle, so SetClippingToView has to have run
  // before. SelectClipRgn works on a copy, which lets the local region be destroyed on return.
  CRgn region;
  region.CreateRectRgn(m_savedClipBox.left, m_savedClipBox.top, m_savedClipBox.right, m_savedClipBox.bottom);
  dc->SelectClipRgn(&region);
}

CTqOverlay::CPartialView CTqOverlay::SetPartialView(CDC* dc, CPartialView::EType type, double f) {
  CPartialView partial;
  partial.type = type;
  if (!m_parent) return partial;
  // The fraction f marks a split point measured from the left or bottom edge. For a view from 0 to
  // 100 and f = 0.3, E_LEFT keeps 0 to 30 and E_RIGHT keeps 30 to 100; E_LOWER and E_UPPER divide
  // the height likewise. The same f thus gives two parts that fit together.
  m_parent->GetView(&partial.shown);
  CTqRectangle& r = partial.shown;
  const double width = r.x1 - r.x0;
  const double height = r.y1 - r.y0;
  switch (type) {
    case CPartialView::E_LEFT:
      r.x1 -= (1.0 - f) * width;
      break;
    case CPartialView::E_RIGHT:
      r.x0 += f * width;
      break;
    case CPartialView::E_UPPER:
      r.y0 += f * height;
      break;
    case CPartialView::E_LOWER:
      r.y1 = r.y0 + f * height;
      break;
  }
  long left = 0, top = 0, right = 0, bottom = 0;
  // The upper left pixel corner pairs the smallest x with the largest y, since world y grows
  // upwards and device y downwards.
  GetPixels(r.x0, r.y1, &left, &top);
  GetPixels(r.x1, r.y0, &right, &bottom);
  // The view returned here must be kept in the record, because RemovePartialView hands it back to
  // the chart.
  partial.previousView = m_parent->UpdateClipRegion(&r);
  dc->IntersectClipRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                        static_cast<int>(bottom));
  return partial;
}

void CTqOverlay::RemovePartialView(CDC* dc, const CPartialView& partial) {
  // Removes the DC's whole clip region, including one set before SetPartialView; clipping that is
  // still wanted must be set again afterwards.
  dc->SelectClipRgn(nullptr);
  if (m_parent) m_parent->UpdateClipRegion(&partial.previousView);
}

// Fills the area with a grey cross hatch and writes two centred lines, the given text above the
// middle and the loaded string below it. The second rectangle is not used.
void CTqOverlay::DrawHatchPattern(CDC* dc, const CRect& area, const CRect&, const CString& text) {
  CBrush hatch;
  hatch.CreateHatchBrush(HS_DIAGCROSS, RGB(128, 128, 128));
  dc->FillRect(&area, &hatch);
  // A temporary chart supplies the default font, so this works without a parent.
  CTqChart chart;
  chart.CreateDefaultFont();
  CFont font;
  font.CreatePointFontIndirect(chart.GetLogFont(), dc);
  CFont* previousFont = dc->SelectObject(&font);
  const CPoint centre = area.CenterPoint();
  // Bottom alignment puts the text above the centre point, and top alignment below puts the second
  // line under it, so both can use the same coordinates.
  const UINT previousAlign = dc->SetTextAlign(TA_BOTTOM | TA_CENTER);
  dc->TextOut(centre.x, centre.y, text);
  dc->SetTextAlign(TA_TOP | TA_CENTER);
  dc->TextOut(centre.x, centre.y, TqChartLoadString(2471, "<Empty>"));
  dc->SetTextAlign(previousAlign);
  // The previous font goes back before the local one is destroyed at the end of the method.
  dc->SelectObject(previousFont);
}
