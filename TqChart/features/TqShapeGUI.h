// CTqShapeGUI: a shape record that draws itself through a shape overlay.
//
// Each kind prepares the device context once for all records of its kind
// (ModifyDC, which also fills the kind's class-wide drawing settings) and then
// draws every record with those settings; the styles record that ModifyDC
// returns puts the device context back.
#pragma once

#include "TqChart/features/TqShape.h"
#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

class CDC;
class CTqPresentation;
class CTqShapeOverlay;

class CTqShapeGUI : public CTqShape {
 public:
  // The device-context settings a ModifyDC changed, so that they can be put back.
  class CStyles {
   public:
    virtual ~CStyles();
    virtual void Apply(CDC* dc, CTqShapeOverlay* overlay) = 0;
    virtual void Restore(CDC* dc, CTqShapeOverlay* overlay) = 0;
  };

  CTqShapeGUI() = default;
  CTqShapeGUI(const CTqShapeGUI& other) = default;
  CTqShapeGUI& operator=(const CTqShapeGUI& other) = default;
  ~CTqShapeGUI() override;
  virtual void Draw(CDC* dc, CTqShapeOverlay* overlay) = 0;
  // A new styles record of this kind, applied; the caller restores and deletes it.
  virtual CStyles* ModifyDC(CDC* dc, CTqShapeOverlay* overlay) = 0;
  // The overlay's style of this kind.
  virtual CTqPresentation* GetStyle(CTqShapeOverlay* overlay) = 0;
  virtual CTqPresentation* GetTempStyle() = 0;
  // The display flag of GetStyle(overlay).
  virtual int IsVisible(CTqShapeOverlay* overlay);

  // A drawable record for a shapefile shape type, or null.
  static CTqShapeGUI* CreateShape(int shapeType);

  // The label: the string attribute, an integer as "%d", a double as "%lg"; empty without attribute.
  CString GetLabelText();
};

// The label colour of a shape style: its text colour, or its own colour while its text colour style is 0.
template <class Style>
COLORREF TqShapeLabelColor(const Style* style) {
  return style->GetTextColorStyle() ? style->GetTextColor() : style->GetColor();
}
