// CTqShapePointGUI: a drawable shape point, a symbol with an optional label
// to its right.
#pragma once

#include "TqChart/features/TqShapeGUI.h"
#include "TqChart/foundation/TqChartDef.h"
#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqShapePointPresentation.h"
#include "TqChart/frame/TqOverlay.h"
#include "platform/core/AfxString.h"

class CTqShapePointGUI : public CTqShapeGUI, public CTqPoint, public CTqChartDef {
 public:
  class CPointStyles : public CStyles {
   public:
    void Apply(CDC* dc, CTqShapeOverlay* overlay) override;
    void Restore(CDC* dc, CTqShapeOverlay* overlay) override;

   private:
    int m_bkMode = 1;
    UINT m_textAlign = 24;
    COLORREF m_textColor = 0;
    CTqOverlay::SPointStyle* m_pointStyle = nullptr;
  };

  CTqShapePointGUI();
  CTqShapePointGUI(const CTqShapePointGUI& other);
  CTqShapePointGUI& operator=(const CTqShapePointGUI& other);
  ~CTqShapePointGUI() override;
  // Replaces x and y.
  void Add(const CTqPoint& p) override;
  long GetPointCount() override { return 1; }
  CTqPoint& GetPoint(int i) override;
  void Draw(CDC* dc, CTqShapeOverlay* overlay) override;
  CStyles* ModifyDC(CDC* dc, CTqShapeOverlay* overlay) override;
  CTqPresentation* GetStyle(CTqShapeOverlay* overlay) override;
  CTqPresentation* GetTempStyle() override { return &m_tempStyle; }

  // The drawing settings of every shape point, from the last ModifyDC.
  static EPointType _pointType;
  static float _pointSize;  // millimetres
  static int _bDrawText;
  // Blanks put before each label so that it clears the symbol.
  static CString _pointLeadingSpace;
  static double _pointVertDisplacement;  // world units

 private:
  CTqShapePointPresentation m_tempStyle;
};
