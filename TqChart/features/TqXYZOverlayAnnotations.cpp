// The annotations of CTqXYZOverlay: a block of text lines beside each drawn
// point, one line per annotation showing one of the point's values.
#include <cstdio>

#include "TqXYZOverlay.h"
#include "platform/gdi/DC.h"
#include "suite/TqCart/TqMapProjection.h"
#include "suite/qty/qty.h"

namespace {

// Codes for the qty library: the first three are passed as units to qtyGetUnitAbbreviation, while
// kZItem is an item whose unit qtyGetItemUserUnit looks up first.
constexpr int kMetre = 1000;
constexpr int kDegree = 2401;
constexpr int kNoUnit = 0;
constexpr int kZItem = 100079;

// The unit is looked up on each call, so a caller that stores the text, as SetAnnotations does,
// keeps the unit that applied at that moment. If the lookup leaves unit untouched, the text is the
// one for kNoUnit.
CString zUserUnitText() {
  int unit = kNoUnit;
  qtyGetItemUserUnit(kZItem, &unit);
  return qtyGetUnitAbbreviation(unit);
}

// The DC's text settings and the chart's text-list alignment while annotations are drawn.
class CTextScope {
 public:
  // Each old setting is saved as the new one is installed, so scopes can nest as long as they end
  // in reverse order. The overlay and the DC are not owned and must outlive the scope.
  CTextScope(CTqOverlay& overlay, CDC* dc, COLORREF colour, CTqChart::ETextListVAlignType alignment)
      : m_overlay(overlay), m_dc(dc) {
    m_align = dc->SetTextAlign(0);
    m_mode = dc->SetBkMode(TRANSPARENT);
    m_colour = dc->SetTextColor(colour);
    m_listAlign = overlay.SetTextListVAlignType(alignment);
  }
  ~CTextScope() {
    m_overlay.SetTextListVAlignType(m_listAlign);
    m_dc->SetTextAlign(m_align);
    m_dc->SetBkMode(m_mode);
    m_dc->SetTextColor(m_colour);
  }
  // A copy would restore the same settings a second time, possibly over later changes.
  CTextScope(const CTextScope&) = delete;
  CTextScope& operator=(const CTextScope&) = delete;

 private:
  CTqOverlay& m_overlay;
  CDC* m_dc;
  UINT m_align = 0;
  int m_mode = 0;
  COLORREF m_colour = 0;
  CTqChart::ETextListVAlignType m_listAlign = CTqChart::E_TEXTLIST_CENTER;
};

}  // namespace

// Only stores the settings for the next draw. The unit texts are kept whatever showUnits is, so
// units can be switched on later without a new SetAnnotations call.
void CTqXYZOverlay::SetAnnotationParameters(EAnnotationType type, int showUnits, EAnnotationStyle style,
                                            CTqChart::ETextListVAlignType alignment, ULONG colour) {
  m_annotationType = type;
  m_showUnits = showUnits;
  m_annotationStyle = style;
  m_textListAlign = alignment;
  m_annotationColor = colour;
}

void CTqXYZOverlay::GetAnnotationParameters(EAnnotationType& type, int& showUnits, EAnnotationStyle& style,
                                            CTqChart::ETextListVAlignType& alignment, ULONG& colour) const {
  type = m_annotationType;
  showUnits = m_showUnits;
  style = m_annotationStyle;
  alignment = m_textListAlign;
  colour = m_annotationColor;
}

// Prepares one unit text per annotation, at the same index, so that _AnnotationBlock need not look
// units up for each point. The texts follow m_data and m_columnOrder as they are now, so call this
// again after either changes. Passing m_annotations itself recomputes the units without copying
// the list.
void CTqXYZOverlay::SetAnnotations(const std::vector<CAnnotation>& annotations) {
  if (&annotations != &m_annotations) m_annotations = annotations;
  CString projection;
  if (m_data) m_data->GetGeoInfoA(&projection, nullptr, nullptr, nullptr);
  // Without data the coordinates count as projected, so x and y get the metre unit.
  const bool geographical = m_data && CTqMapProjection::IsGeographical(projection);
  // The user's z unit goes to the column that holds the value: variable 3 with E_XYC_VALUE,
  // variable 2 with any other order. The remaining one gets the text for kNoUnit.
  const bool valueInFourth = m_columnOrder == E_XYC_VALUE;
  m_annotationUnits.clear();
  for (const CAnnotation& a : m_annotations) {
    switch (a.m_variable) {
      case 0:
      case 1:
        m_annotationUnits.emplace_back(qtyGetUnitAbbreviation(geographical ? kDegree : kMetre));
        break;
      case 2:
        m_annotationUnits.push_back(valueInFourth ? CString(qtyGetUnitAbbreviation(kNoUnit))
                                                  : zUserUnitText());
        break;
      case 3:
        m_annotationUnits.push_back(valueInFourth ? zUserUnitText()
                                                  : CString(qtyGetUnitAbbreviation(kNoUnit)));
        break;
      default:
        // An unknown variable still takes a slot, or the units after it would shift to the wrong
        // annotations.
        m_annotationUnits.emplace_back();
        break;
    }
  }
}

void CTqXYZOverlay::GetAnnotations(std::vector<CAnnotation>& annotations) const {
  if (&annotations != &m_annotations) annotations = m_annotations;
}

// The prefix of spaces goes before each line because DrawTextList is given the point itself as the
// position; the spaces move the text clear of the symbol or leader.
std::list<CString> CTqXYZOverlay::_AnnotationBlock(const CTqZCPoint& p, const CString& prefix) const {
  std::list<CString> block;
  for (size_t i = 0; i < m_annotations.size(); ++i) {
    const CAnnotation& a = m_annotations[i];
    // Variable 2 and any number outside 0 to 3 show z.
    const double v = a.m_variable == 0 ? p.x : a.m_variable == 1 ? p.y : a.m_variable == 3 ? p.c : p.z;
    // If there are fewer units than annotations, the unit is empty and nothing is read past the
    // end.
    const CString& unit = i < m_annotationUnits.size() ? m_annotationUnits[i] : CString();
    CString text;
    // With label Depth, value 2.5 and unit m, the value form gives "2.500000 [m]" and the label
    // form "Depth = 2.500000 [m]". Any other type leaves only the prefix on the line.
    if (m_annotationType == E_ANNOTATION_VALUE) {
      if (m_showUnits)
        text.Format("%lf [%s]", v, unit.GetString());
      else
        text.Format("%lf", v);
    } else if (m_annotationType == E_ANNOTATION_LABEL_VALUE) {
      if (m_showUnits)
        text.Format("%s = %lf [%s]", a.m_label.GetString(), v, unit.GetString());
      else
        text.Format("%s = %lf", a.m_label.GetString(), v);
    }
    block.push_back(prefix + text);
  }
  return block;
}

void CTqXYZOverlay::DrawAnnotations(CDC* dc, double step) {
  if (!m_data) return;
  SetClippingToView(dc);
  {
    CTextScope text(*this, dc, static_cast<COLORREF>(m_annotationColor), m_textListAlign);
    CalculateFontHeight(dc);
    // The block starts at the right edge of the symbol.
    const double right = GetPointBoundingRect(m_pointStyle.GetPointType()).x1;
    // The right edge is a fraction of the symbol size: a 4 mm symbol with an edge at 0.5 needs 2
    // mm of spaces. A scaled symbol takes the same fraction of its size in pixels.
    const CString prefix = m_fixedSize
                               ? mm2WhiteSpaces(dc, static_cast<float>(m_pointStyle.GetSizeIn_mm() * right))
                               : devPoints2WhiteSpaces(dc, _ScaledSymbolPixels(right));
    const std::vector<CTqZCPoint>& points = *m_data->GetData();
    _Walk(
        step, false, [](size_t) { return true; },
        [&](size_t i) {
          DrawTextList(dc, points[i].x, points[i].y, _AnnotationBlock(points[i], prefix),
                       m_annotationStyle != 0, 1);
        });
  }
  RestoreClipping(dc);
}

void CTqXYZOverlay::DrawAnnotationsEMF(CDC* dc, double step) {
  if (!m_data) return;
  SetClippingToView(dc);
  // Declared outside the inner block so that it outlives its selection into the DC, which ends
  // with RestoreLineStyle.
  CTqSegmentPresentation leader(0.15f, 0, "", "", static_cast<COLORREF>(m_annotationColor), 1);
  SLineStyle* line = SelectLineStyle(dc, &leader);
  {
    CTextScope text(*this, dc, static_cast<COLORREF>(m_annotationColor), m_textListAlign);
    const int h = CalculateFontHeight(dc);
    // The text starts 10 mm from the point and the leader ends at 9 mm, which leaves 1 mm between
    // the bar and the text.
    const CString prefix = mm2WhiteSpaces(dc, 10.0f);
    const int w = HiMetric2DevPoints(dc, 900);  // the 9 mm leader
    // With a zero style the bar is one text line high, however many annotations there are.
    const int lines = m_annotationStyle != 0 ? static_cast<int>(m_annotations.size()) : 1;
    const std::vector<CTqZCPoint>& points = *m_data->GetData();
    _Walk(
        step, true, [](size_t) { return true; },
        [&](size_t i) {
          const CTqZCPoint& p = points[i];
          DrawTextList(dc, p.x, p.y, _AnnotationBlock(p, prefix), m_annotationStyle != 0, 1);
          int px = 0, py = 0;
          GetPixels(p.x, p.y, &px, &py);
          DrawLine(dc, px, py, px + w, py, 1);
          // The bar beside the block; other alignments have no defined extent and get none.
          int top = 0, bottom = 0;
          switch (m_textListAlign) {
            case CTqChart::E_TEXTLIST_TOP:
              // With h = 12, three lines and py = 100, the bar runs from 94 to 130 here, from 82
              // to 118 when centred, and from 106 up to 70 for the bottom alignment.
              top = py - h / 2;
              bottom = top + lines * h;
              break;
            case CTqChart::E_TEXTLIST_CENTER:
              top = py - (lines * h) / 2;
              bottom = top + lines * h;
              break;
            case CTqChart::E_TEXTLIST_BOTTOM:
              top = py + h / 2;
              bottom = top - lines * h;
              break;
            default:
              // Leaves only this point's callback, after its text and leader have been drawn.
              return;
          }
          DrawLine(dc, px + w, top, px + w, bottom, 1);
        });
  }
  RestoreLineStyle(dc, line);
  RestoreClipping(dc);
}
