/*
 * Makes the inherited readers produce drawable records by overriding CreateShape, and gives access
 * to the first record.
 */
#include "TqChart/features/TqShapeGUIData.h"

CTqShapeGUIData::CTqShapeGUIData() = default;

CTqShapeGUIData::~CTqShapeGUIData() = default;

CTqShape* CTqShapeGUIData::CreateShape(int shapeType) { return CTqShapeGUI::CreateShape(shapeType); }

CTqShapeGUI* CTqShapeGUIData::GetFront() {
  // The cast also gives null when the first record is a plain one.
  return GetShapeCount() > 0 ? dynamic_cast<CTqShapeGUI*>(GetShape(0)) : nullptr;
}

CTqPresentation* CTqShapeGUIData::GetStyle() {
  CTqShapeGUI* front = GetFront();
  return front ? front->GetTempStyle() : nullptr;
}
