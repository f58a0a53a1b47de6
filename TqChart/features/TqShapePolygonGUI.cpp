/*
 * Draws shape polygons with a label at their centre and shape polylines with a label along the
 * line. For either kind, ModifyDC selects the overlay's line style, saves what it replaced in a
 * styles record and copies the label settings into statics. Draw works from those statics and from
 * the text alignment left in the device context, so it relies on a preceding ModifyDC of its own
 * kind. Restore ends the pass with the same record.
 */
#include "TqChart/features/TqShapePolygonGUI.h"

#include <cmath>

#include "TqChart/features/TqShapeOverlay.h"
#include "TqChart/frame/TqTextAngle.h"
#include "platform/gdi/DC.h"

// The statics are shared by all objects of a class, so ModifyDC has to run again before a list
// with another style is drawn. Polygons and polylines have separate sets and do not overwrite each
// other's.
int CTqShapePolygonGUI::_bDrawText = 1;
int CTqShapePolygonGUI::_nPolyBkMode = 1;
int CTqShapePolygonGUI::_nTextBkMode = 1;
double CTqShapePolygonGUI::_nVertDisplacement = 0.0;
int CTqShapePolylineGUI::_bDrawText = 1;
int CTqShapePolylineGUI::_nTextBkMode = 1;

namespace {

// The gap value of the polyline primitive, which no vertex has.
constexpr double kNoGap = -1e-255;

// Both kinds share this and differ just in style and alignment. The replaced values go into saved,
// which RestoreLineStyle needs unchanged.
void ApplyLineStyle(CDC* dc, CTqShapeOverlay* overlay, CTqShapePolygonPresentation* style, UINT align,
                    STqShapeLineDCState& saved) {
  saved.lineStyle = overlay->SelectLineStyle(dc, style);
  saved.textAlign = dc->SetTextAlign(align);
  saved.textColor = dc->SetTextColor(TqShapeLabelColor(style));
}

void RestoreLineStyle(CDC* dc, CTqShapeOverlay* overlay, STqShapeLineDCState& saved) {
  dc->SetTextAlign(saved.textAlign);
  dc->SetTextColor(saved.textColor);
  overlay->RestoreLineStyle(dc, saved.lineStyle);
  // The overlay has taken its record back, so the pointer is dropped.
  saved.lineStyle = nullptr;
}

// The temporary style's line: 0.12 mm, solid, black, displayed, labels on.
constexpr float kTempThicknessMm = 0.12f;

// The half width and half height in world units of a text in the overlay's font.
void LabelHalfSize(CDC* dc, CTqShapeOverlay* overlay, const CString& text, double& halfWidth,
                   double& halfHeight) {
  overlay->SelectCurrentFontIntoDC(dc);
  const CSize extent = dc->GetTextExtent(text);
  overlay->SelectCurrentFontOutOfDC(dc);
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  // Converting the origin as well as the extent and subtracting cancels the view's offset, and
  // fabs removes the sign where an axis runs the other way. An extent of 80 by 20 at 0.5 world
  // units per step gives halves of 20 and 5.
  overlay->GetWorldCoords(0, 0, &x0, &y0);
  overlay->GetWorldCoords(static_cast<int>(extent.cx), static_cast<int>(extent.cy), &x1, &y1);
  halfWidth = std::fabs(x1 - x0) / 2.0;
  halfHeight = std::fabs(y1 - y0) / 2.0;
}

// The alignment with the text's two ends changed round (left and right; a centred text stays centred).
UINT MirroredAlignment(UINT align) {
  // TA_CENTER contains the bit of TA_RIGHT, and TA_LEFT is zero, so the horizontal part has to be
  // masked out and compared as a whole. The vertical bits stay: TA_BOTTOM with TA_LEFT becomes
  // TA_BOTTOM with TA_RIGHT.
  switch (align & (TA_LEFT | TA_RIGHT | TA_CENTER)) {
    case TA_RIGHT:
      return (align & ~UINT(TA_RIGHT | TA_CENTER)) | TA_LEFT;
    case TA_LEFT:
      return (align & ~UINT(TA_RIGHT | TA_CENTER)) | TA_RIGHT;
    default:
      return align;
  }
}

}  // namespace

// ---- Polygons ----

void CTqShapePolygonGUI::CPolygonStyles::Apply(CDC* dc, CTqShapeOverlay* overlay) {
  ApplyLineStyle(dc, overlay, overlay->GetPolygonStyle(), TA_BASELINE | TA_CENTER, m_saved);
}

void CTqShapePolygonGUI::CPolygonStyles::Restore(CDC* dc, CTqShapeOverlay* overlay) {
  RestoreLineStyle(dc, overlay, m_saved);
}

CTqShapePolygonGUI::CTqShapePolygonGUI()
    : m_tempStyle(kTempThicknessMm, 0, "Shape Polygons", "", 0, 1, 1, 0, 0, 1) {
  m_tempStyle.SetPolygonStyle(CTqSegmentPresentation::E_LINE_POLY_WHITE_FILLED);
}

CTqShapePolygonGUI::CTqShapePolygonGUI(const CTqShapePolygonGUI& other)
    : CTqShapeGUI(other), CTqPolygon(other), m_tempStyle(&other.m_tempStyle) {}

CTqShapePolygonGUI& CTqShapePolygonGUI::operator=(const CTqShapePolygonGUI& other) {
  CTqShapeGUI::operator=(other);
  CTqPolygon::operator=(other);
  m_tempStyle.CopyFrom(&other.m_tempStyle);
  return *this;
}

CTqShapePolygonGUI::~CTqShapePolygonGUI() = default;

void CTqShapePolygonGUI::Add(const CTqPoint& p) { AddPoint(p); }

CTqPresentation* CTqShapePolygonGUI::GetStyle(CTqShapeOverlay* overlay) { return overlay->GetPolygonStyle(); }

CTqShapeGUI::CStyles* CTqShapePolygonGUI::ModifyDC(CDC* dc, CTqShapeOverlay* overlay) {
  auto* styles = new CPolygonStyles;
  styles->Apply(dc, overlay);
  const CTqShapePolygonPresentation* style = overlay->GetPolygonStyle();
  // Read after Apply, so this is the mode in force once the line style is selected.
  _nPolyBkMode = dc->GetBkMode();
  _nTextBkMode = style->GetTextBkMode();
  _nVertDisplacement = overlay->GetTextVerticalCenterOffset(dc);
  _bDrawText = style->GetDrawText();
  return styles;
}

void CTqShapePolygonGUI::Draw(CDC* dc, CTqShapeOverlay* overlay) {
  // The label of the previous polygon may have left the text's background mode set, so the
  // polygon's own mode is set again each time.
  dc->SetBkMode(_nPolyBkMode);
  if (!overlay->DrawPolygon(dc, static_cast<CTqPolygon*>(this), 1) || !_bDrawText) return;
  const CString label = GetLabelText();
  if (label.IsEmpty()) return;  // nothing to write
  dc->SetBkMode(_nTextBkMode);
  const CTqPoint anchor = GetMassCenter();
  double halfWidth = 0.0, halfHeight = 0.0;
  LabelHalfSize(dc, overlay, label, halfWidth, halfHeight);
  const double baseline = anchor.y - _nVertDisplacement;
  CTqRectangle box;
  // With the centre at (100, 50), halves of 20 and 5 and a displacement of 2, the baseline is 48
  // and the box runs from (80, 43) to (120, 53).
  box.Set(anchor.x - halfWidth, baseline - halfHeight, anchor.x + halfWidth, baseline + halfHeight);
  // Only a label that fits inside the polygon's bounding rectangle is written.
  if (GetTranscribingRect().IsInside(box)) overlay->DrawTextA(dc, anchor.x, baseline, label, 1);
}

// ---- Polylines ----

void CTqShapePolylineGUI::CPolylineStyles::Apply(CDC* dc, CTqShapeOverlay* overlay) {
  // Bottom left alignment makes the label start at the found position and stand on the line, where
  // a polygon's label is centred on its anchor.
  ApplyLineStyle(dc, overlay, overlay->GetPolylineStyle(), TA_BOTTOM | TA_LEFT, m_saved);
}

void CTqShapePolylineGUI::CPolylineStyles::Restore(CDC* dc, CTqShapeOverlay* overlay) {
  RestoreLineStyle(dc, overlay, m_saved);
}

CTqShapePolylineGUI::CTqShapePolylineGUI()
    : m_tempStyle(kTempThicknessMm, 0, "Shape Polylines", "", 0, 1, 1, 0, 0, 1) {}

CTqShapePolylineGUI::CTqShapePolylineGUI(const CTqShapePolylineGUI& other)
    : CTqShapeGUI(other), CTqPolygon(other), m_tempStyle(&other.m_tempStyle) {}

CTqShapePolylineGUI& CTqShapePolylineGUI::operator=(const CTqShapePolylineGUI& other) {
  CTqShapeGUI::operator=(other);
  CTqPolygon::operator=(other);
  m_tempStyle.CopyFrom(&other.m_tempStyle);
  return *this;
}

CTqShapePolylineGUI::~CTqShapePolylineGUI() = default;

void CTqShapePolylineGUI::Add(const CTqPoint& p) { AddPoint(p); }

CTqPresentation* CTqShapePolylineGUI::GetStyle(CTqShapeOverlay* overlay) {
  return overlay->GetPolylineStyle();
}

CTqShapeGUI::CStyles* CTqShapePolylineGUI::ModifyDC(CDC* dc, CTqShapeOverlay* overlay) {
  auto* styles = new CPolylineStyles;
  styles->Apply(dc, overlay);
  const CTqShapePolygonPresentation* style = overlay->GetPolylineStyle();
  _nTextBkMode = style->GetTextBkMode();
  _bDrawText = style->GetDrawText();
  return styles;
}

void CTqShapePolylineGUI::Draw(CDC* dc, CTqShapeOverlay* overlay) {
  if (_bDrawText) {
    const CString label = GetLabelText();
    if (!label.IsEmpty()) {
      dc->SetBkMode(_nTextBkMode);
      double halfWidth = 0.0, halfHeight = 0.0;
      LabelHalfSize(dc, overlay, label, halfWidth, halfHeight);
      CTqRectangle view;
      // The search for a place gets the current view and the label's full width, twice the half
      // width.
      overlay->GetView(&view);
      CTqPoint position;
      double angle = 0.0;
      // Coordinates that overflow give no finite place or direction; such a label is left out.
      if (FindVisiblePosition(2.0 * halfWidth, view, position, angle) && std::isfinite(angle) &&
          std::isfinite(position.x) && std::isfinite(position.y)) {
        // A stretch that runs leftwards gets its text turned round to read
        // upright; the text's other end then goes at the position, so that
        // it still runs along the stretch.
        const double upright = TqUprightTextAngle(angle);
        // The remainder brings the difference into -180 to 180, so whole turns do not count. An
        // angle of 170 made upright as 350 differs by 180 and is turned; 350 given back as -10
        // differs by 0 and is not.
        const bool turned = std::fabs(std::remainder(angle - upright, 360.0)) > 90.0;
        const UINT align = dc->GetTextAlign();
        if (turned) dc->SetTextAlign(MirroredAlignment(align));
        overlay->DrawTextAngled(dc, position.x, position.y, upright, label, 1);
        // The alignment goes back at once, because the next polyline reads it from the device
        // context and would otherwise start from the mirrored one.
        if (turned) dc->SetTextAlign(align);
      }
    }
  }
  // The line is drawn with or without a label, and after it, so it lies on top where the two meet.
  overlay->DrawPolyLine(dc, GetData(), static_cast<int>(GetCount()), kNoGap);
}
