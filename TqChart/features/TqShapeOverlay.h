// CTqShapeOverlay: draws the records of drawable shape data with one point
// style and two line styles (polygons, polylines), and optionally fills red
// the records whose attribute, written as text, equals a chosen text.
//
// The first record decides for all: its kind's style must be displayed, and
// its ModifyDC prepares the device context for the whole list.
#pragma once

#include "TqChart/features/TqShapeGUIData.h"
#include "TqChart/foundation/TqShapePointPresentation.h"
#include "TqChart/foundation/TqShapePolygonPresentation.h"
#include "TqChart/mapbase/TqZOverlay.h"

class CTqShapeOverlay : public CTqZOverlay {
 public:
  CTqShapeOverlay();
  // Symbol size and line thickness in millimetres; the colour is also the text colour.
  CTqShapeOverlay(float size, COLORREF color);
  CTqShapeOverlay(const CTqShapeOverlay&) = delete;
  CTqShapeOverlay& operator=(const CTqShapeOverlay&) = delete;
  ~CTqShapeOverlay() override;
  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  // Returns the data held before; the overlay never deletes data.
  virtual CTqShapeGUIData* SetShapeData(CTqShapeGUIData* data);
  virtual CTqShapeGUIData* GetShapeData();
  virtual void DrawShapes(CDC* dc);
  virtual void ColourActiveShapes(const CString& text, int on);
  virtual void ColourActiveShapes(int on);

  CTqShapePointPresentation* GetPointStyle() { return &m_pointStyle; }
  CTqShapePolygonPresentation* GetPolygonStyle() { return &m_polygonStyle; }
  CTqShapePolygonPresentation* GetPolylineStyle() { return &m_polylineStyle; }
  // The style that draws the data: that of the first record's kind; null without records.
  CTqPresentation* GetActiveStyle();

  // A record's attribute as the highlight compares it: a string without its
  // trailing blanks (" " when nothing is left), an integer as "%d", a double
  // as "%f"; false for a record without attribute.
  static bool HighlightText(CTqShape& shape, CString& text);

 private:
  CTqShapeOverlay(float thicknessMm, float pointSizeMm, COLORREF color);

  CTqShapeGUIData* m_shapeData = nullptr;  // not owned
  CTqShapePolygonPresentation m_polygonStyle;
  CTqShapePolygonPresentation m_polylineStyle;
  CTqShapePointPresentation m_pointStyle;
  int m_colourActive = 0;
  CString m_activeText;
};
