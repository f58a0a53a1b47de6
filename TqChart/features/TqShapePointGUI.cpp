/*
 * Draws a shape point as a symbol with an optional label beside it. ModifyDC puts the overlay's
 * point style into the device context once for a whole list and copies the drawing settings into
 * static members. Draw reads those statics, so ModifyDC has to come first, and its last call
 * governs every point. The styles record it returns keeps the replaced settings until Restore puts
 * them back.
 */
#include "TqChart/features/TqShapePointGUI.h"

#include "TqChart/features/TqShapeOverlay.h"
#include "TqChart/foundation/TqLoadOrder.h"
#include "platform/gdi/DC.h"

CTqChartDef::EPointType CTqShapePointGUI::_pointType = CTqChartDef::E_CROSS;
float CTqShapePointGUI::_pointSize = 0.5f;
int CTqShapePointGUI::_bDrawText = 1;
CString CTqShapePointGUI::_pointLeadingSpace TQ_INIT_TEXT;
double CTqShapePointGUI::_pointVertDisplacement = 0.0;

void CTqShapePointGUI::CPointStyles::Apply(CDC* dc, CTqShapeOverlay* overlay) {
  CTqShapePointPresentation* style = overlay->GetPointStyle();
  m_pointStyle = overlay->SelectPointStyle(dc, style);
  m_bkMode = dc->SetBkMode(style->GetTextBkMode());
  m_textAlign = dc->SetTextAlign(TA_BASELINE | TA_LEFT);
  m_textColor = dc->SetTextColor(TqShapeLabelColor(style));
}

void CTqShapePointGUI::CPointStyles::Restore(CDC* dc, CTqShapeOverlay* overlay) {
  dc->SetBkMode(m_bkMode);
  dc->SetTextAlign(m_textAlign);
  dc->SetTextColor(m_textColor);
  overlay->RestorePointStyle(dc, m_pointStyle);
  m_pointStyle = nullptr;
}

CTqShapePointGUI::CTqShapePointGUI()
    : m_tempStyle(E_SQUARE, 0.5f, CTqPointPresentation::E_POINT_WHITE_FILLED, "Shape Points", "", 0, 1, 1, 0,
                  0, 1) {}

CTqShapePointGUI::CTqShapePointGUI(const CTqShapePointGUI& other)
    : CTqShapeGUI(other), CTqPoint(other), CTqChartDef(), m_tempStyle(&other.m_tempStyle) {}

CTqShapePointGUI& CTqShapePointGUI::operator=(const CTqShapePointGUI& other) {
  CTqShapeGUI::operator=(other);
  CTqPoint::operator=(other);
  m_tempStyle.CopyFrom(&other.m_tempStyle);
  return *this;
}

CTqShapePointGUI::~CTqShapePointGUI() = default;

// The object itself is its one point, so a second Add overwrites the first.
void CTqShapePointGUI::Add(const CTqPoint& p) {
  x = p.x;
  y = p.y;
}

CTqPoint& CTqShapePointGUI::GetPoint(int) { return *this; }

CTqPresentation* CTqShapePointGUI::GetStyle(CTqShapeOverlay* overlay) { return overlay->GetPointStyle(); }

// The record is allocated here and passes to the caller, who needs it for Restore.
CTqShapeGUI::CStyles* CTqShapePointGUI::ModifyDC(CDC* dc, CTqShapeOverlay* overlay) {
  auto* styles = new CPointStyles;
  styles->Apply(dc, overlay);
  const CTqShapePointPresentation* style = overlay->GetPointStyle();
  // The label's blanks and vertical offset are worked out while the overlay's font is selected.
  overlay->SelectCurrentFontIntoDC(dc);
  _pointType = style->GetPointType();
  _pointSize = style->GetSizeIn_mm();
  _pointLeadingSpace = overlay->mm2WhiteSpaces(dc, _pointSize);
  _pointVertDisplacement = overlay->GetTextVerticalCenterOffset(dc);
  _bDrawText = style->GetDrawText();
  overlay->SelectCurrentFontOutOfDC(dc);
  return styles;
}

void CTqShapePointGUI::Draw(CDC* dc, CTqShapeOverlay* overlay) {
  // Text is aligned on its baseline, so the offset is taken off y to centre it on the symbol: y
  // 100 with offset 2 gives baseline 98.
  if (_bDrawText)
    overlay->DrawTextA(dc, x, y - _pointVertDisplacement, _pointLeadingSpace + GetLabelText(), 1);
  overlay->DrawPoint(dc, x, y, _pointSize, _pointType, 1);
}
