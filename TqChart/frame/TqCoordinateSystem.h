// CTqCoordinateSystem: a pixel rectangle of a chart with the horizontal and
// the vertical axis that it owns. The chart maps and draws through its active
// system; the layout, mapping and axis drawing build on what is here.
#pragma once

#include "TqBaseAxis.h"
#include "TqChart/foundation/TqChartDef.h"
#include "TqChart/foundation/TqRectangle.h"
#include "platform/core/WinTypes.h"

class CDC;
class CFont;
class CTqChart;
class CWnd;

class CTqCoordinateSystem : public CTqChartDef {
 public:
  enum EAspectType : int { E_FREE_ASPECT = 0, E_FIXED_ASPECT = 1 };

  explicit CTqCoordinateSystem(float magnification = 1.0f);
  virtual ~CTqCoordinateSystem();
  // Owns its axes.
  CTqCoordinateSystem(const CTqCoordinateSystem&) = delete;
  CTqCoordinateSystem& operator=(const CTqCoordinateSystem&) = delete;

  // Stores the aspect type and ratio; 1.
  virtual int Create(CWnd* wnd, EAspectType aspectType, double aspectRatio);
  virtual void SetParent(CTqChart* parent) { m_parent = parent; }
  virtual CTqChart* GetParent() const { return m_parent; }
  virtual void SetMagnification(float magnification) { m_magnification = magnification; }
  virtual float GetMagnification() const { return m_magnification; }
  virtual EAspectType GetAspectType() const { return m_aspectType; }
  virtual double GetAspectRatio() const { return m_aspectRatio; }
  // Creates the axis of that type on its side (horizontal or vertical); 0 when
  // the side already has one.
  virtual int AddAxis(EAxisType type, double min, double max, EAxisLocation location, const CString& unit,
                      int scientific);
  // The axis whose type equals `type` exactly (horizontal first), or null.
  virtual CTqBaseAxis* GetAxis(int type) const;
  virtual CTqBaseAxis* GetHorizontalAxis() const { return m_horizontalAxis; }
  virtual CTqBaseAxis* GetVerticalAxis() const { return m_verticalAxis; }
  // The world rectangle of the two axes' ranges; 0 without both axes.
  virtual int GetView(CTqRectangle* view) const;
  virtual void CopyFrom(const CTqCoordinateSystem* other);
  virtual void SetDrawAxis(int horizontal, int vertical);
  virtual void SetDrawGrid(int drawGrid) { m_drawGrid = drawGrid; }
  virtual int GetDrawGrid() const { return m_drawGrid; }
  virtual CFont* SetFont(LOGFONTA* font, CDC* dc);
  virtual void AutoSize() {}
  virtual void CalculateDeviceScaleFactor(CDC* dc);
  virtual void GetAllRect(RECT* rect) const { *rect = m_rect; }
  virtual void GetArea(RECT* area) const { *area = m_rect; }
  virtual void SetRect(const RECT& rect) { m_rect = rect; }
  virtual void Draw(CDC* dc);

  int GetDrawHorizontalAxis() const { return m_drawHorizontalAxis; }
  int GetDrawVerticalAxis() const { return m_drawVerticalAxis; }
  int GetScientificLogY() const { return m_scientificLogY; }

 protected:
  CTqChart* m_parent = nullptr;
  CTqBaseAxis* m_horizontalAxis = nullptr;
  CTqBaseAxis* m_verticalAxis = nullptr;
  int m_drawHorizontalAxis = 1;
  int m_drawVerticalAxis = 1;
  int m_scientificLogY = 0;
  float m_magnification;
  LOGFONTA* m_font = nullptr;  // the caller's record, not copied
  RECT m_rect{0, 0, 0, 0};
  EAspectType m_aspectType = E_FREE_ASPECT;
  double m_aspectRatio = 0.0;
  int m_drawGrid = 0;
};
