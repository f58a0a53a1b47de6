/*
 * Draws an arrow of known value as a key to the arrows of a vector overlay.
 * SynchronizeDisplayStyle copies that overlay's scale and look, Draw picks a round value whose
 * arrow has a handy length and labels it, and Resize reserves the matching space. The lengths are
 * hundredths of a millimetre turned into device pixels, so 400 to 2000 means 4 to 20 mm.
 */
#include "TqChart/geo/TqRefVectorOverlay.h"

#include <cmath>

#include "TqChart/mapbase/TqIVectorOverlay.h"
#include "TqChart/mapbase/TqStringUtil.h"
#include "platform/gdi/DC.h"
#include "suite/qty/qty.h"

namespace {
constexpr double kFontScale = 0.9;
// Marks the absence of a quantity item; the label then gets no unit.
constexpr LONG kNoItem = 999;
}  // namespace

CTqRefVectorOverlay::CTqRefVectorOverlay()
    : CTqAttachedOverlay(CString(), E_RECT_RIGHT_OF),
      m_lineThickness(0.15f),
      m_lineColor(0),
      m_scale(1.0),
      m_forceBlack(0),
      m_qtyItem(kNoItem),
      m_userDefinedLength(0),
      m_userLength(1.0) {}

CTqRefVectorOverlay::CTqRefVectorOverlay(const CTqRefVectorOverlay& other) = default;
CTqRefVectorOverlay& CTqRefVectorOverlay::operator=(const CTqRefVectorOverlay& other) = default;
CTqRefVectorOverlay::~CTqRefVectorOverlay() = default;

CString CTqRefVectorOverlay::GetOverlayType() { return "Reference Vector Overlay"; }

// Takes a copy, so it must be called again after the vector overlay changes.
void CTqRefVectorOverlay::SynchronizeDisplayStyle(CTqIVectorOverlay* vectors) {
  if (!vectors) return;
  m_lineThickness = vectors->GetLineThickness(CTqIVectorOverlay::NormalVector);
  m_lineColor = vectors->GetLineColor();
  m_scale = vectors->GetScale();
  m_qtyItem = vectors->GetQtyItem();
}

int CTqRefVectorOverlay::_ArrowLength(double value) const {
  // Rounds to the nearest pixel: 12.5 becomes 13.
  return static_cast<int>(std::floor(WorldToPixels(value * m_scale, 0) + 0.5));
}

// Finds the largest 1, 2 or 5 times a power of ten whose arrow fits the band; a user-defined
// length is returned without that test. With a band of 40 to 200 pixels and 30 pixels per unit, 2
// gives 60 and 5 gives 150, while 10 gives 300, so the result is 5. Zero means that nothing fits.
double CTqRefVectorOverlay::GetReferenceValue(int shortest, int longest) const {
  if (m_userDefinedLength) return m_userLength;
  // Written as a negation so that a NaN scale is caught too.
  if (!(m_scale > 0) || !std::isfinite(m_scale)) return 0.0;
  static const double kMantissa[3] = {1.0, 2.0, 5.0};
  double best = 0.0;
  auto consider = [&](double v) {
    const int length = _ArrowLength(v);
    if (length >= shortest && length <= longest && v > best) best = v;
    return length;
  };
  // Bounded walks: a scale that maps nothing into the band stops after 40 decades.
  if (_ArrowLength(1.0) <= longest) {
    double decade = 1.0;
    for (int i = 0; i < 40; ++i, decade *= 10.0) {
      int length = 0;
      for (double m : kMantissa) length = consider(m * decade);
      if (length >= longest) break;
    }
  } else {
    double decade = 1.0;
    consider(1.0);
    for (int i = 0; i < 40; ++i, decade /= 10.0) {
      consider(0.5 * decade);
      // Once 0.2 of the decade is short enough, smaller values cannot beat it, so the walk ends.
      // At 1000 pixels per unit and a limit of 200 it stops with 0.2.
      if (consider(0.2 * decade) <= longest) break;
      consider(0.1 * decade);
    }
  }
  return best;
}

void CTqRefVectorOverlay::Draw(CDC* dc) {
  const COLORREF colour = m_forceBlack ? 0 : m_lineColor;
  CTqSegmentPresentation pen(m_lineThickness, 0, CString(), CString(), colour, 1);
  SLineStyle* style = SelectLineStyle(dc, &pen);
  const int oldMode = dc ? dc->SetGraphicsMode(2) : 0;
  SFontSize* font = ScaleFont(kFontScale);
  const UINT oldAlign = dc ? dc->SetTextAlign(TA_LEFT | TA_TOP) : 0;
  const int oldBk = dc ? dc->SetBkMode(TRANSPARENT) : 0;
  if (!(m_scale > 0)) {
    DrawTextA(dc, 0, 0, CString("Illegal scale"));
  } else {
    const int shortest = HiMetric2DevPoints(dc, 400), longest = HiMetric2DevPoints(dc, 2000);
    const double value = GetReferenceValue(shortest, longest);
    // The arrow lies at 2 mm, the middle of the 4 mm strip that ends where the label starts.
    DrawArrow(dc, 0, HiMetric2DevPoints(dc, 200), _ArrowLength(value), HiMetric2DevPoints(dc, 200));
    CString text;
    text.Format("%lg", value);
    if (m_qtyItem != kNoItem) {
      int unit = 0;
      if (qtyGetItemUserUnit(m_qtyItem, &unit)) CTqStringUtil::AppendUnitToText(text, unit);
    }
    DrawTextA(dc, 0, shortest, text);
  }
  // The settings are undone in the reverse order of their making.
  if (dc) {
    dc->SetBkMode(oldBk);
    dc->SetTextAlign(oldAlign);
  }
  RescaleFont(font);
  if (dc) dc->SetGraphicsMode(oldMode);
  RestoreLineStyle(dc, style);
}

// The longest automatic arrow, 20 mm, plus 1 mm.
int CTqRefVectorOverlay::GetOverlayWidth(CDC* dc) { return HiMetric2DevPoints(dc, 2100); }

int CTqRefVectorOverlay::GetOverlayHeight(CDC* dc) {
  int text = 0;
  if (dc) {
    SelectCurrentFontIntoDC(dc);
    // Any single line of text serves to measure the font height.
    text = dc->GetTextExtent(CString("Text")).cy;
    SelectCurrentFontOutOfDC(dc);
  }
  return HiMetric2DevPoints(dc, 400) + text;
}

void CTqRefVectorOverlay::Resize() {
  CDC* dc = GetDC();
  if (!dc) return;
  // The same font factor as in Draw, so that the measured height suits the label drawn later.
  SFontSize* font = ScaleFont(kFontScale);
  CSize size(GetOverlayWidth(dc), GetOverlayHeight(dc));
  RescaleFont(font);
  // Converts the size in place from pixels to tenths of a millimetre before it is handed on.
  DPtoLOMETRIC(dc, size);
  SetAttachedRectangle(size);
  ReleaseDC(dc);
}
