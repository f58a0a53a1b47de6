/*
 * Measures and draws a wrapped heading above rows of samples and texts. Symbols and texts are two
 * parallel lists, filled, copied and cleared together, and Draw walks them in step. Sizes derive
 * from the extent of the digit 3 in the selected font. Resize and Draw shrink the font by the same
 * factor, so the reserved rectangle matches what is drawn.
 */
#include "TqSymbolLegendOverlay.h"

#include <algorithm>

#include "TqLegendScopes.h"

namespace {

constexpr double kFontScale = 0.9;
constexpr float kPointSizeMm = 0.8f;

}  // namespace

// The point appears twice, at a quarter and at three quarters of the box width: for a box from 0
// to 36, q is 9 and the points lie at 9 and 27. Without a presentation the sample stays blank, but
// the legend still writes the text.
void CTqSymbolLegendOverlay::CPointSymbol::DrawSymbol(CTqAttachedOverlay* owner,
                                                      CTqAttachedOverlay::CLocalPlotContext* context,
                                                      const CRect& box) {
  if (!owner || !context || !m_presentation) return;
  const int q = (box.right - box.left) / 4;
  const int ymid = (box.top + box.bottom) / 2;
  CTqOverlay::SPointStyle* style = owner->SelectPointStyle(context->dc, m_presentation);
  const auto type = m_presentation->GetPointType();
  owner->DrawPoint(context, box.left + q, ymid, kPointSizeMm, type);
  owner->DrawPoint(context, box.right - q, ymid, kPointSizeMm, type);
  owner->RestorePointStyle(context->dc, style);
}

void CTqSymbolLegendOverlay::CLineSymbol::DrawSymbol(CTqAttachedOverlay* owner,
                                                     CTqAttachedOverlay::CLocalPlotContext* context,
                                                     const CRect& box) {
  if (!owner || !context || !m_presentation) return;
  const int ymid = (box.top + box.bottom) / 2;
  CTqOverlay::SLineStyle* style = owner->SelectLineStyle(context->dc, m_presentation);
  owner->DrawLine(context, box.left, ymid, box.right, ymid);
  owner->RestoreLineStyle(context->dc, style);
}

void CTqSymbolLegendOverlay::CEMFSymbol::DrawSymbol(CTqAttachedOverlay* owner,
                                                    CTqAttachedOverlay::CLocalPlotContext* context,
                                                    const CRect& box) {
  if (!owner || !context || !m_metafile) return;
  owner->DrawEnhancedMetafile(context, box, m_metafile);
}

CTqSymbolLegendOverlay::CTqSymbolLegendOverlay() = default;

CTqSymbolLegendOverlay::CTqSymbolLegendOverlay(const CString& title, ERectanglePosition position)
    : CTqHeadingOverlay(title, position) {}

CTqSymbolLegendOverlay::CTqSymbolLegendOverlay(const CTqSymbolLegendOverlay& other)
    : CTqHeadingOverlay(other), m_texts(other.m_texts) {
  for (const CSymbol* symbol : other.m_symbols) m_symbols.push_back(_CopyOf(symbol));
}

CTqSymbolLegendOverlay& CTqSymbolLegendOverlay::operator=(const CTqSymbolLegendOverlay& other) {
  // Without this test Empty would delete the very entries that are about to be copied.
  if (this == &other) return *this;
  CTqHeadingOverlay::operator=(other);
  Empty();
  for (const CSymbol* symbol : other.m_symbols) m_symbols.push_back(_CopyOf(symbol));
  m_texts = other.m_texts;
  return *this;
}

CTqSymbolLegendOverlay::~CTqSymbolLegendOverlay() { Empty(); }

// The kind is found by trying the classes in turn, so a new kind of symbol needs a branch here.
// Even an unknown one yields an entry, which keeps the symbols in step with the texts.
CTqSymbolLegendOverlay::CSymbol* CTqSymbolLegendOverlay::_CopyOf(const CSymbol* symbol) {
  if (auto* point = dynamic_cast<const CPointSymbol*>(symbol)) return new CPointSymbol(*point);
  if (auto* line = dynamic_cast<const CLineSymbol*>(symbol)) return new CLineSymbol(*line);
  if (auto* metafile = dynamic_cast<const CEMFSymbol*>(symbol)) return new CEMFSymbol(*metafile);
  return new CLineSymbol(nullptr);  // an entry of an unknown kind draws nothing
}

CString CTqSymbolLegendOverlay::GetOverlayType() { return "Symbol Legend Overlay"; }

void CTqSymbolLegendOverlay::AddSymbol(CTqPointPresentation* presentation, const CString& text) {
  m_symbols.push_back(new CPointSymbol(presentation));
  m_texts.push_back(text);
}

void CTqSymbolLegendOverlay::AddSymbol(CTqSegmentPresentation* presentation, const CString& text) {
  m_symbols.push_back(new CLineSymbol(presentation));
  m_texts.push_back(text);
}

void CTqSymbolLegendOverlay::AddSymbol(CTqEnhancedMetafile* metafile, const CString& text) {
  m_symbols.push_back(new CEMFSymbol(metafile));
  m_texts.push_back(text);
}

void CTqSymbolLegendOverlay::Empty() {
  for (CSymbol* symbol : m_symbols) delete symbol;
  m_symbols.clear();
  m_texts.clear();
}

// Needs the legend's font selected in dc. Each product is cut to a whole number before it is used
// further: a digit height of 20 gives a = 18, b = 21 (from 21.6) and e = 23 (from 23.4). b is the
// height of a heading line and of an entry box, e the step from entry to entry.
CTqSymbolLegendOverlay::SMeasures CTqSymbolLegendOverlay::_Measures(CDC* dc) {
  const CSize extent = dc->GetTextExtent("3", 1);
  SMeasures m{};
  m.cx3 = static_cast<int>(extent.cx);
  m.cy3 = static_cast<int>(extent.cy);
  m.a = static_cast<int>(0.9 * m.cy3);
  m.b = static_cast<int>(1.2 * m.a);
  m.e = static_cast<int>(1.3 * m.a);
  CStringList lines;
  BuildTitle(dc, WidthMinusTitle(dc, extent), GetOverlayTitle(), lines);
  m.headingLines = static_cast<int>(lines.GetCount());
  m.headingHeight = m.headingLines * m.b;
  return m;
}

// With a = 18, b = 21, e = 23 and two heading lines, entry 1 starts at 42 + 23 = 65 and its box is
// (0, 65, 36, 86).
CRect CTqSymbolLegendOverlay::_EntryBox(const SMeasures& m, int j) const {
  const int top = m.headingHeight + j * m.e;
  return CRect(0, top, 2 * m.a, top + m.b);
}

// Adds digit width, sample box and widest text, the layout of Draw, where the text starts at cx3 +
// 2 * a. The 0.9 has to stay equal to the one in _Measures.
int CTqSymbolLegendOverlay::WidthMinusTitle(CDC* dc, const CSize& digitExtent) {
  int widest = 0;
  for (const CString& text : m_texts) widest = std::max(widest, TqTextWidth(dc, text));
  return static_cast<int>(digitExtent.cx) + 2 * static_cast<int>(0.9 * digitExtent.cy) + widest;
}

int CTqSymbolLegendOverlay::GetOverlayWidth(CDC* dc) {
  if (m_symbols.empty()) return 0;
  CTqSelectedFontScope selected(this, dc);
  const int body = WidthMinusTitle(dc, dc->GetTextExtent("3", 1));
  CStringList lines;
  BuildTitle(dc, body, GetOverlayTitle(), lines);
  int width = body;
  // The heading is wrapped to the body width; a line that still comes out wider widens the legend.
  for (POSITION p = lines.GetHeadPosition(); p;)
    width = std::max(width, WidthOfRawString(dc, lines.GetNext(p)));
  return width;
}

int CTqSymbolLegendOverlay::GetOverlayHeight(CDC* dc) {
  if (m_symbols.empty()) return 0;
  CTqSelectedFontScope selected(this, dc);
  const SMeasures m = _Measures(dc);
  // Two heading lines and three entries with a = 18 give 42 + 1.8 + 69 = 112.8, cut to 112.
  return static_cast<int>(m.b * m.headingLines + 0.1 * m.a + static_cast<double>(m.e) * m_symbols.size());
}

void CTqSymbolLegendOverlay::Resize() {
  CDC* dc = GetDC();
  if (!dc) return;
  {
    CTqScaledFontScope font(this, kFontScale);
    CSize size(GetOverlayWidth(dc), GetOverlayHeight(dc));
    DPtoLOMETRIC(dc, size);
    SetAttachedRectangle(size);
  }
  ReleaseDC(dc);
}

int CTqSymbolLegendOverlay::IsVisible(CDC* dc) {
  CTqScaledFontScope font(this, kFontScale);
  return CTqHeadingOverlay::IsVisible(dc);
}

void CTqSymbolLegendOverlay::Draw(CDC* dc) {
  // IsVisible opens a scaled font scope of its own, so it is asked before the one below and the
  // two do not nest.
  if (!dc || m_symbols.empty() || !IsVisible(dc)) return;
  CTqScaledFontScope font(this, kFontScale);
  CTqDCStateScope state(dc);
  CTqSelectedFontScope selected(this, dc);
  const SMeasures m = _Measures(dc);
  CLocalPlotContext context = _ContextOf(dc);
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  dc->SetTextColor(0);
  dc->SetBkMode(TRANSPARENT);
  CStringList lines;
  BuildTitle(dc, WidthMinusTitle(dc, dc->GetTextExtent("3", 1)), GetOverlayTitle(), lines);
  int y = 0;
  for (POSITION p = lines.GetHeadPosition(); p; y += m.b) DrawTextA(&context, 0, y, lines.GetNext(p));
  int j = 0;
  auto text = m_texts.begin();
  for (CSymbol* symbol : m_symbols) {
    const CRect box = _EntryBox(m, j);
    symbol->DrawSymbol(this, &context, box);
    // Set again for each entry, so that the text position does not depend on what drawing the
    // sample left in the DC.
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    DrawTextA(&context, m.cx3 + 2 * m.a, box.top, *text++);
    ++j;
  }
}
