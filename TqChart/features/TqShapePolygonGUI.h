// CTqShapePolygonGUI and CTqShapePolylineGUI: drawable shape polygons (filled
// and outlined, a label at the centre when it fits) and polylines (a label laid
// along the straightest visible stretch).
#pragma once

#include "TqChart/features/TqShapeGUI.h"
#include "TqChart/foundation/TqPolygon.h"
#include "TqChart/foundation/TqShapePolygonPresentation.h"
#include "TqChart/frame/TqOverlay.h"

// What the polygon and polyline styles records save: the text alignment and
// colour they replaced and the overlay's record of the line style.
struct STqShapeLineDCState {
  UINT textAlign;
  COLORREF textColor;
  CTqOverlay::SLineStyle* lineStyle;
};

class CTqShapePolygonGUI : public CTqShapeGUI, public CTqPolygon {
 public:
  class CPolygonStyles : public CStyles {
   public:
    void Apply(CDC* dc, CTqShapeOverlay* overlay) override;
    void Restore(CDC* dc, CTqShapeOverlay* overlay) override;

   private:
    STqShapeLineDCState m_saved{30, 0, nullptr};
  };

  CTqShapePolygonGUI();
  CTqShapePolygonGUI(const CTqShapePolygonGUI& other);
  CTqShapePolygonGUI& operator=(const CTqShapePolygonGUI& other);
  ~CTqShapePolygonGUI() override;
  void Add(const CTqPoint& p) override;
  long GetPointCount() override { return GetCount(); }
  CTqPoint& GetPoint(int i) override { return (*this)[i]; }
  void Draw(CDC* dc, CTqShapeOverlay* overlay) override;
  CStyles* ModifyDC(CDC* dc, CTqShapeOverlay* overlay) override;
  CTqPresentation* GetStyle(CTqShapeOverlay* overlay) override;
  CTqPresentation* GetTempStyle() override { return &m_tempStyle; }

  // The drawing settings of every shape polygon, from the last ModifyDC.
  static int _bDrawText;
  static int _nPolyBkMode;
  static int _nTextBkMode;
  static double _nVertDisplacement;  // world units

 private:
  CTqShapePolygonPresentation m_tempStyle;
};

class CTqShapePolylineGUI : public CTqShapeGUI, public CTqPolygon {
 public:
  class CPolylineStyles : public CStyles {
   public:
    void Apply(CDC* dc, CTqShapeOverlay* overlay) override;
    void Restore(CDC* dc, CTqShapeOverlay* overlay) override;

   private:
    STqShapeLineDCState m_saved{30, 0, nullptr};
  };

  CTqShapePolylineGUI();
  CTqShapePolylineGUI(const CTqShapePolylineGUI& other);
  CTqShapePolylineGUI& operator=(const CTqShapePolylineGUI& other);
  ~CTqShapePolylineGUI() override;
  void Add(const CTqPoint& p) override;
  long GetPointCount() override { return GetCount(); }
  CTqPoint& GetPoint(int i) override { return (*this)[i]; }
  void Draw(CDC* dc, CTqShapeOverlay* overlay) override;
  CStyles* ModifyDC(CDC* dc, CTqShapeOverlay* overlay) override;
  CTqPresentation* GetStyle(CTqShapeOverlay* overlay) override;
  CTqPresentation* GetTempStyle() override { return &m_tempStyle; }

  // The drawing settings of every shape polyline, from the last ModifyDC.
  static int _bDrawText;
  static int _nTextBkMode;

 private:
  CTqShapePolygonPresentation m_tempStyle;
};
