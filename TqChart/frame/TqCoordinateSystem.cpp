#include "TqCoordinateSystem.h"

#include "TqCustomAxis.h"

CTqCoordinateSystem::CTqCoordinateSystem(float magnification) : m_magnification(magnification) {}

CTqCoordinateSystem::~CTqCoordinateSystem() {
  delete m_horizontalAxis;
  delete m_verticalAxis;
}

int CTqCoordinateSystem::Create(CWnd*, EAspectType aspectType, double aspectRatio) {
  m_aspectType = aspectType;
  m_aspectRatio = aspectRatio;
  return 1;
}

int CTqCoordinateSystem::AddAxis(EAxisType type, double min, double max, EAxisLocation location,
                                 const CString& unit, int scientific) {
  const bool horizontal = CTqBaseAxis::IsHorizontalType(type);
  CTqBaseAxis*& slot = horizontal ? m_horizontalAxis : m_verticalAxis;
  if (slot) return 0;
  if (type == E_AXIS_VALUE_AXIS_CUSTOMX || type == E_AXIS_VALUE_AXIS_CUSTOMY)
    slot = new CTqCustomAxis(type, min, max, location, unit);
  else
    slot = new CTqBaseAxis(type, min, max, location, unit);
  if (type == E_AXIS_VALUE_AXIS_LOGY) m_scientificLogY = scientific;
  return 1;
}

CTqBaseAxis* CTqCoordinateSystem::GetAxis(int type) const {
  if (m_horizontalAxis && m_horizontalAxis->GetAxisType() == type) return m_horizontalAxis;
  if (m_verticalAxis && m_verticalAxis->GetAxisType() == type) return m_verticalAxis;
  return nullptr;
}

int CTqCoordinateSystem::GetView(CTqRectangle* view) const {
  if (!view || !m_horizontalAxis || !m_verticalAxis) return 0;
  view->Set(m_horizontalAxis->GetMin(), m_verticalAxis->GetMin(), m_horizontalAxis->GetMax(),
            m_verticalAxis->GetMax());
  return 1;
}

void CTqCoordinateSystem::CopyFrom(const CTqCoordinateSystem* other) {
  if (!other || other == this) return;
  m_drawHorizontalAxis = other->m_drawHorizontalAxis;
  m_drawVerticalAxis = other->m_drawVerticalAxis;
  m_magnification = other->m_magnification;
  m_font = other->m_font;
  m_rect = other->m_rect;
  m_aspectType = other->m_aspectType;
  m_aspectRatio = other->m_aspectRatio;
  m_drawGrid = other->m_drawGrid;
}

void CTqCoordinateSystem::SetDrawAxis(int horizontal, int vertical) {
  m_drawHorizontalAxis = horizontal;
  m_drawVerticalAxis = vertical;
}

CFont* CTqCoordinateSystem::SetFont(LOGFONTA* font, CDC*) {
  m_font = font;
  return nullptr;
}

void CTqCoordinateSystem::CalculateDeviceScaleFactor(CDC*) {}

void CTqCoordinateSystem::Draw(CDC*) {}
