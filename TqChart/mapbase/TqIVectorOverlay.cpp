/*
 * Stores the drawing options of a vector layer and picks the scale in force from two stored ones.
 * Setters drop unknown types silently and getters answer 0 for them, so a caller sees no error.
 */
#include "TqChart/mapbase/TqIVectorOverlay.h"

CTqIVectorOverlay::CTqIVectorOverlay()
    : m_normalThickness(0.15f),
      m_exceedThickness(0.5f),
      m_lineColor(0),
      m_automaticScaling(1),
      m_automaticScale(1.0),
      m_userScale(-1.0),
      m_drawEnabled(1),
      m_limitVectorLength(0),
      m_limitLength(10.0) {}

CTqIVectorOverlay::~CTqIVectorOverlay() = default;

LONG CTqIVectorOverlay::GetQtyItem() { return 999; }

void CTqIVectorOverlay::SetLineThickness(EVectorType type, float millimetres) {
  if (type == NormalVector) {
    m_normalThickness = millimetres;
  } else if (type == ExceedVector) {
    m_exceedThickness = millimetres;
  }
}

float CTqIVectorOverlay::GetLineThickness(EVectorType type) const {
  if (type == NormalVector) return m_normalThickness;
  if (type == ExceedVector) return m_exceedThickness;
  return 0.0f;
}

void CTqIVectorOverlay::SetScale(EScaleType type, double scale) {
  if (type == AutomaticScale) {
    m_automaticScale = scale;
    // The user scale starts at -1, so a first automatic scale of 2.5 fills it too; a later 4.0
    // then changes the automatic scale alone.
    if (m_userScale < 0) m_userScale = scale;
  } else if (type == UserScale && scale > 0) {
    m_userScale = scale;
  }
}

double CTqIVectorOverlay::GetScale(EScaleType type) const {
  if (type == AutomaticScale) return m_automaticScale;
  if (type == UserScale) return m_userScale;
  return 0.0;
}

double CTqIVectorOverlay::GetScale() const { return m_automaticScaling ? m_automaticScale : m_userScale; }
