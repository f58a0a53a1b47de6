/*
 * Measures a polyline clicked on a map and shows its length in a label beside the mouse. The base
 * class keeps the vertices; this class adds crosses, a projection for the distances and a label
 * drawn directly on the window. The label is not erased by inversion: the pixels under it are
 * saved before it is drawn and put back before it moves or when the run ends. Without a projection
 * a run does not start.
 */
#include "TqTapeMeasureOverlay.h"

#include <algorithm>
#include <cmath>

#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqLegendScopes.h"
#include "platform/gdi/Wnd.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/qty/qty.h"

namespace {

// A unit code for the qty functions, not a factor.
constexpr int kMetre = 1000;
constexpr float kShadowOpacity = 0.6f;

}  // namespace

CTqTapeMeasureOverlay::CTqTapeMeasureOverlay()
    : CTqPolygonSelectionOverlay(1), m_flybyPresentation(0.15f, 0, "", "", 0, 1) {
  m_flybyPresentation.SetPolygonStyle(CTqSegmentPresentation::E_LINE_POLY_WHITE_FILLED);
}

CTqTapeMeasureOverlay::~CTqTapeMeasureOverlay() {
  m_saveUnder.Destroy();
  delete m_projection;
}

CString CTqTapeMeasureOverlay::GetOverlayType() { return "Tape Measure Overlay"; }

void CTqTapeMeasureOverlay::SetMapProjection(const CString& projection) {
  // A short form such as "UTM-32" is stored as its full text: compare like with like.
  auto* made = new CTqMapProjection(projection);
  if (m_projection && m_projection->GetProjectionString() == made->GetProjectionString()) {
    delete made;
    return;
  }
  delete m_projection;
  m_projection = made;
}

void CTqTapeMeasureOverlay::SetSpatialItem(long item) {
  // An item whose unit is not equivalent to metres is ignored, and the previous one stays.
  if (qtyItemUnitEqv(static_cast<int>(item), kMetre)) m_spatialItem = item;
}

int CTqTapeMeasureOverlay::GetUserUnit(CString& abbreviation) const {
  // Preset, so that metres remain when the lookup writes no unit.
  int unit = kMetre;
  qtyGetItemUserUnit(static_cast<int>(m_spatialItem), &unit);
  const char* text = nullptr;
  abbreviation = qtyGetUnitAbbreviation(unit, &text) && text ? CString(text) : CString();
  return unit;
}

// Sums the segments between the vertices counted at the last drawing, so a vertex just added waits
// for the next one. With a local projection the plane distance is used: (0, 0), (3, 4), (3, 10)
// gives 5 + 6 = 11. Otherwise both ends are converted to longitude and latitude and the projection
// supplies the length; a segment for which it reports failure adds nothing.
double CTqTapeMeasureOverlay::GetDistance() const {
  if (!m_vertices || !m_projection) return 0.0;
  const CTqPolygon& v = *m_vertices;
  const int n = std::min(m_drawnCount, static_cast<int>(v.GetCount()));
  const bool local = m_projection->IsLocal();
  double total = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    if (local) {
      total += std::hypot(v[i + 1].x - v[i].x, v[i + 1].y - v[i].y);
      continue;
    }
    double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0, length = 0;
    m_projection->Proj2Geo(v[i].x, v[i].y, &lon1, &lat1);
    m_projection->Proj2Geo(v[i + 1].x, v[i + 1].y, &lon2, &lat2);
    if (m_projection->GetDistance(lon1, lat1, lon2, lat2, &length)) total += length;
  }
  return total;
}

// The angle of the last segment in world coordinates, in degrees counter-clockwise from the x
// axis: 45 for a step of (1, 1), -90 for (0, -1). Two equal points give 0.
double CTqTapeMeasureOverlay::GetDirection() const {
  if (!m_vertices) return 0.0;
  const CTqPolygon& v = *m_vertices;
  const int n = std::min(m_drawnCount, static_cast<int>(v.GetCount()));
  if (n < 2) return 0.0;
  return std::atan2(v[n - 1].y - v[n - 2].y, v[n - 1].x - v[n - 2].x) * 180.0 / M_PI;
}

// Puts the label on the far side of the mouse, away from the last segment; at 135 degrees that is
// left above. Text alignment, signs and save-under alignment in one row describe the same quadrant
// and must be changed together.
CTqTapeMeasureOverlay::SLabelSide CTqTapeMeasureOverlay::_LabelSide() const {
  const double d = GetDirection();
  if (d < -90) return {TA_RIGHT | TA_TOP, -1, +1, CTqSaveUnder::E_ALIGN_LEFT_BELOW};
  if (d < 0) return {TA_LEFT | TA_TOP, +1, +1, CTqSaveUnder::E_ALIGN_RIGHT_BELOW};
  if (d < 90) return {TA_LEFT | TA_BOTTOM, +1, -1, CTqSaveUnder::E_ALIGN_RIGHT_ABOVE};
  return {TA_RIGHT | TA_BOTTOM, -1, -1, CTqSaveUnder::E_ALIGN_LEFT_ABOVE};
}

CString CTqTapeMeasureOverlay::_LabelText() const {
  CString abbreviation;
  const int unit = GetUserUnit(abbreviation);
  double value = GetDistance();
  qtyConvertUnit(kMetre, value, unit, &value);
  CString text;
  text.Format(" %.3lf [%s] ", value, static_cast<const char*>(abbreviation));
  return text;
}

CWnd* CTqTapeMeasureOverlay::GetWnd() { return GetParent() ? GetParent()->GetParentWnd() : nullptr; }

CDC* CTqTapeMeasureOverlay::GetDC() {
  CWnd* window = GetWnd();
  CDC* dc = window ? window->GetDC() : nullptr;
  if (dc) CalculateFontHeight(dc);
  return dc;
}

void CTqTapeMeasureOverlay::ReleaseDC(CDC* dc) {
  CWnd* window = GetWnd();
  if (window && dc) window->ReleaseDC(dc);
}

void CTqTapeMeasureOverlay::DrawDistance(CDC* dc, CPoint point) {
  if (!dc) return;
  const CString text = _LabelText();
  const SLabelSide side = _LabelSide();
  const int previousMode = dc->SetBkMode(TRANSPARENT);
  const UINT previousAlign = dc->SetTextAlign(side.align);
  const int x = static_cast<int>(point.x) + side.sx * m_labelOffsetX;
  const int y = static_cast<int>(point.y) + side.sy * m_labelOffsetY;
  if (m_frame) {
    CSize extent;
    {
      CTqSelectedFontScope font(this, dc);
      extent = dc->GetTextExtent(text);
    }
    // For point (200, 100), offsets (10, 5), a text of 90 by 15 and the side right above, the
    // corners are (210, 95) and (300, 80). The signs can reverse their order, hence min and max
    // below.
    const int x2 = static_cast<int>(point.x) + side.sx * (m_labelOffsetX + static_cast<int>(extent.cx));
    const int y2 = static_cast<int>(point.y) + side.sy * (m_labelOffsetY + static_cast<int>(extent.cy));
    const int left = std::min(x, x2), right = std::max(x, x2);
    const int top = std::min(y, y2), bottom = std::max(y, y2);
    if (m_shadow && right > left && bottom > top) {
      // Drawn before the frame, whose white filling then covers all but the strip that sticks out.
      CTqImage shadow;
      if (shadow.CreateNewBitmap(right - left, bottom - top, 24, 0)) {
        shadow.Init(127, 127, 127);
        shadow.SetDrawColorType(CTqImage::blendColors);
        shadow.SetTransparency(1.0f - kShadowOpacity);
        shadow.Draw(dc, left + m_shadowDistance, top + m_shadowDistance, right - left, bottom - top);
      }
    }
    SLineStyle* style = SelectLineStyle(dc, &m_flybyPresentation);
    DrawRectangle(dc, left, top, right, bottom, 0);
    RestoreLineStyle(dc, style);
  }
  DrawTextA(dc, x, y, text, 0);
  dc->SetTextAlign(previousAlign);
  dc->SetBkMode(previousMode);
}

void CTqTapeMeasureOverlay::SaveUnderCreate(CDC* dc, int width, int height, int offsetX, int offsetY) {
  m_saveUnder.SetOffset(offsetX, offsetY);
  m_saveUnder.Create(dc, width, height);
}

// Left of or above the mouse, the saved box must reach back by the shadow distance. With mouse x
// 200, label offset 10, shadow 4 and width 174, the offset becomes 6 and the box spans 20 to 194;
// the label ends at 190 and its shadow at 194.
void CTqTapeMeasureOverlay::SaveUnderChangeAlign() {
  const SLabelSide side = _LabelSide();
  m_saveUnder.SetAlignment(side.saveUnder);
  // The shadow lies right of and below the box.
  const bool left = side.sx < 0, above = side.sy < 0;
  m_saveUnder.SetOffset(m_labelOffsetX - (left ? m_shadowDistance : 0),
                        m_labelOffsetY - (above ? m_shadowDistance : 0));
}

void CTqTapeMeasureOverlay::SaveUnderCopy(CDC* dc, const CPoint& point) {
  GetView(&m_savedView);
  m_saveUnder.Copy(dc, point);
}

void CTqTapeMeasureOverlay::SaveUnderRestore(CDC* dc) {
  CTqRectangle view;
  GetView(&view);
  // After a zoom or pan the saved pixels are stale and stay where they are.
  if (view == m_savedView) m_saveUnder.Restore(dc);
}

void CTqTapeMeasureOverlay::SaveUnderDestroy() { m_saveUnder.Destroy(); }

void CTqTapeMeasureOverlay::OnInitialize(UINT flags, CPoint point) {
  if (!m_projection) return;  // refused: no vertices, nothing drawn
  CTqPolygonSelectionOverlay::OnInitialize(flags, point);
  CDC* dc = GetDC();
  if (!dc) return;
  CSize wide, letter;
  {
    CTqSelectedFontScope font(this, dc);
    // The buffer keeps this size for the whole run while the number changes, so a long row of
    // letters is measured instead of the current text.
    wide = dc->GetTextExtent("XXXXXXXXXXXXXXXXX");
    letter = dc->GetTextExtent("X");
  }
  m_labelOffsetX = static_cast<int>(letter.cx);
  m_labelOffsetY = static_cast<int>(letter.cy) / 3;
  m_shadowDistance = std::max(m_shadowDistance, static_cast<int>(letter.cy) / 4);
  SaveUnderCreate(dc, m_shadowDistance + static_cast<int>(wide.cx),
                  m_shadowDistance + static_cast<int>(wide.cy), m_labelOffsetX, m_labelOffsetY);
  SaveUnderChangeAlign();
  SaveUnderCopy(dc, point);
  DrawDistance(dc, point);
  ReleaseDC(dc);
}

// The order matters. The vertex moves first, since text and side depend on it; the old pixels go
// back while the old alignment is still set; the new place is saved before the label covers it.
void CTqTapeMeasureOverlay::OnUpdate(UINT flags, CPoint point) {
  if (!m_vertices) return;
  CTqPolygonSelectionOverlay::OnUpdate(flags, point);
  CDC* dc = GetDC();
  if (!dc) return;
  SaveUnderRestore(dc);
  SaveUnderChangeAlign();
  SaveUnderCopy(dc, point);
  DrawDistance(dc, point);
  ReleaseDC(dc);
}

void CTqTapeMeasureOverlay::OnFinalize() {
  CTqPolygonSelectionOverlay::OnFinalize();
  if (CDC* dc = GetDC()) {
    SaveUnderRestore(dc);
    ReleaseDC(dc);
  }
  // Create keeps an existing buffer, so this one is freed to let the next run size its own.
  SaveUnderDestroy();
}

void CTqTapeMeasureOverlay::Draw(CDC* dc) {
  if (!dc || !m_vertices) return;
  // Taken before the base's Draw updates m_drawnCount: just after AddPoint has made three vertices
  // of two, only the two crosses already on screen are repeated, to match the previous drawing.
  const int n = std::min(m_drawnCount, static_cast<int>(m_vertices->GetCount()));
  for (int i = 0; i < n; ++i)
    DrawPoint(dc, (*m_vertices)[i].x, (*m_vertices)[i].y, 6, CTqChartDef::E_PLUS, 1);
  CTqPolygonSelectionOverlay::Draw(dc);
}
