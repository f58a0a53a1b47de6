/*
 * Draws the records of a shape data object, with an option to fill those whose attribute matches a
 * given text in red. Draw sets up the coordinate system and hands over to DrawShapes, which lets
 * the first record prepare the device context for all of them. That record also decides whether
 * anything is visible, so the data should hold a single kind. The overlay keeps only a pointer to
 * the data.
 */
#include "TqChart/features/TqShapeOverlay.h"

#include <memory>

#include "TqChart/mapbase/TqActiveSystemScope.h"
#include "platform/core/TqNumericLocale.h"
#include "platform/gdi/DC.h"

namespace {
constexpr float kDefaultSizeMm = 0.5f;
constexpr float kDefaultThicknessMm = 0.12f;
}  // namespace

CTqShapeOverlay::CTqShapeOverlay() : CTqShapeOverlay(kDefaultThicknessMm, kDefaultSizeMm, 0) {}

// The one size serves as both line thickness and point size.
CTqShapeOverlay::CTqShapeOverlay(float size, COLORREF color) : CTqShapeOverlay(size, size, color) {}

CTqShapeOverlay::CTqShapeOverlay(float thicknessMm, float pointSizeMm, COLORREF color)
    : m_polygonStyle(thicknessMm, 0, "Shape Polygons", "", color, 1, 1, 0, color, 1),
      m_polylineStyle(thicknessMm, 0, "Shape Polylines", "", color, 1, 1, 0, color, 1),
      m_pointStyle(E_SQUARE, pointSizeMm, CTqPointPresentation::E_POINT_WHITE_FILLED, "Shape Points", "",
                   color, 1, 1, 0, color, 1) {
  m_polygonStyle.SetPolygonStyle(CTqSegmentPresentation::E_LINE_POLY_WHITE_FILLED);
}

CTqShapeOverlay::~CTqShapeOverlay() = default;

CString CTqShapeOverlay::GetOverlayType() { return "Shape Overlay"; }

CTqShapeGUIData* CTqShapeOverlay::SetShapeData(CTqShapeGUIData* data) {
  CTqShapeGUIData* previous = m_shapeData;
  m_shapeData = data;
  SetDataValid(data != nullptr);
  return previous;
}

CTqShapeGUIData* CTqShapeOverlay::GetShapeData() { return m_shapeData; }

void CTqShapeOverlay::ColourActiveShapes(const CString& text, int on) {
  m_colourActive = on;
  m_activeText = text;
}

// Switches the highlighting while the text set earlier stays in force.
void CTqShapeOverlay::ColourActiveShapes(int on) { m_colourActive = on; }

CTqPresentation* CTqShapeOverlay::GetActiveStyle() {
  CTqShapeGUI* front = m_shapeData ? m_shapeData->GetFront() : nullptr;
  return front ? front->GetStyle(this) : nullptr;
}

// Returns false for a record without attribute, so it cannot match even an empty active text.
bool CTqShapeOverlay::HighlightText(CTqShape& shape, CString& text) {
  switch (shape.GetAttribType()) {
    case FTString:
      text = shape.GetAttribString();
      text.TrimRight(' ');
      // A blank text is matched as one space: "AB  " becomes "AB", but "   " becomes " ".
      if (text.IsEmpty()) text = " ";
      return true;
    case FTInteger:
      text.Format("%d", shape.GetAttribInteger());
      return true;
    case FTDouble: {
      // Hosts compare the text with their own, such as "12.000000".
      const CTqCNumericScope cNumbers;
      text.Format("%f", shape.GetAttribDouble());
      return true;
    }
    default:
      return false;
  }
}

void CTqShapeOverlay::Draw(CDC* dc) {
  PreRender();
  const CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  DrawShapes(dc);
}

void CTqShapeOverlay::DrawShapes(CDC* dc) {
  CTqShapeGUI* front = m_shapeData ? m_shapeData->GetFront() : nullptr;
  if (!front || !front->IsVisible(this)) return;
  // ModifyDC returns a new object, which the pointer deletes; Restore still has to be called
  // explicitly at the end.
  std::unique_ptr<CTqShapeGUI::CStyles> styles(front->ModifyDC(dc, this));
  const int previousMode = dc->SetGraphicsMode(GM_ADVANCED);
  for (CTqShape* shape : m_shapeData->GetData()) {
    auto* record = dynamic_cast<CTqShapeGUI*>(shape);
    if (!record) continue;  // a plain record handed in by a host draws nothing
    if (!m_colourActive) {
      record->Draw(dc, this);
      continue;
    }
    CString text;
    // The comparison is exact, so case counts.
    const bool match = HighlightText(*record, text) && text == m_activeText;
    CBrush brush;
    if (match) {
      brush.CreateSolidBrush(RGB(255, 0, 0));
    } else {
      // A record that does not match gets a hollow brush, which leaves its interior unfilled.
      LOGBRUSH hollow{BS_HOLLOW, 0, 0};
      brush.CreateBrushIndirect(&hollow);
    }
    CBrush* previous = dc->SelectObject(&brush);
    record->Draw(dc, this);
    // The old brush goes back first, because a GDI object must not be deleted while it is selected
    // in a device context.
    dc->SelectObject(previous);
    brush.DeleteObject();
  }
  // Settings are undone in reverse order: the graphics mode first, then what ModifyDC changed.
  dc->SetGraphicsMode(previousMode);
  styles->Restore(dc, this);
}
