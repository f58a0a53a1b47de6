/*
 * Draws a set of vector arrows in two pens. Arrows within the length limit are drawn at once;
 * longer ones are collected and drawn by Finish, on top of the others, so the pen changes just
 * once. The overlay and DC must outlive the pass, as the destructor still uses them.
 */
#include "TqChart/mapbase/TqVectorArrows.h"

#include "TqChart/frame/TqChart.h"
#include "platform/gdi/DC.h"

CTqSegmentPresentation CTqVectorArrowPass::_pen(CTqIVectorOverlay::EVectorType type) const {
  return CTqSegmentPresentation(m_overlay->GetLineThickness(type), 0, CString(), CString(),
                                m_overlay->GetLineColor(), 1);
}

CTqVectorArrowPass::CTqVectorArrowPass(CTqIVectorOverlay* overlay, CDC* dc)
    : m_overlay(overlay), m_dc(dc), m_normal(_pen(CTqIVectorOverlay::NormalVector)) {
  m_overlay->GetLimitVectorLengthOptions(m_limitOn, m_limit);
  m_style = m_overlay->SelectLineStyle(m_dc, &m_normal);
  if (m_dc) m_oldMode = m_dc->SetGraphicsMode(2);
}

CTqVectorArrowPass::~CTqVectorArrowPass() { Finish(); }

void CTqVectorArrowPass::Add(double x0, double y0, double x1, double y1, double length) {
  // An arrow with an end beyond the view would be cut by the frame: without its head or its tail
  // it shows neither its direction nor its length, and it is left out.
  const double factor = m_limitOn && length > m_limit ? m_limit / length : 1.0;
  // Tests the end as shortened: with length 10 and limit 4 the factor is 0.4, so an arrow from x =
  // 0 to 10 is tested at 4.
  if (!m_overlay->InsideView(x0, y0, nullptr) ||
      !m_overlay->InsideView(x0 + (x1 - x0) * factor, y0 + (y1 - y0) * factor, nullptr))
    return;
  if (m_limitOn && length > m_limit) {
    m_exceeding.emplace_back(x0, y0, x1, y1, m_limit / length);
    return;
  }
  m_overlay->DrawArrow(m_dc, x0, y0, x1, y1, 1);
}

// Runs once, by call or from the destructor; Add belongs before it, while the normal style is
// selected.
void CTqVectorArrowPass::Finish() {
  if (m_finished) return;
  m_finished = true;
  // The normal style is put back before the second is selected, so each restore undoes its own
  // selection.
  m_overlay->RestoreLineStyle(m_dc, m_style);
  CTqSegmentPresentation exceed = _pen(CTqIVectorOverlay::ExceedVector);
  CTqOverlay::SLineStyle* style = m_overlay->SelectLineStyle(m_dc, &exceed);
  for (const CTqLimitVector& a : m_exceeding) m_overlay->DrawArrow(m_dc, a.x0, a.y0, a.x1, a.y1, 1);
  m_overlay->RestoreLineStyle(m_dc, style);
  if (m_dc) m_dc->SetGraphicsMode(m_oldMode);
}
