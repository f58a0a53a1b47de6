// CTqShapeGUIData: shape data whose reads make drawable records, for the
// shape overlay.
#pragma once

#include "TqChart/features/TqShapeData.h"
#include "TqChart/features/TqShapeGUI.h"

class CTqShapeGUIData : public CTqShapeData {
 public:
  CTqShapeGUIData();
  ~CTqShapeGUIData() override;
  CTqShape* CreateShape(int shapeType) override;
  // The first record; null while there is none.
  virtual CTqShapeGUI* GetFront();
  // The temporary style of the first record; null while there is none.
  virtual CTqPresentation* GetStyle();
};
