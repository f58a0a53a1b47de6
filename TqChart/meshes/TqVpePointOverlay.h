// CTqVpePointOverlay: draws one CTqVpePoint as a symbol in its colour and pen.
// The point stays the host's; the accessors need a point to be set.
#pragma once

#include "TqChart/frame/TqOverlay.h"
#include "TqChart/meshes/TqVpePoint.h"

class CTqDatumConverter;

class CTqVpePointOverlay : public CTqOverlay {
 public:
  CTqVpePointOverlay() = default;
  CTqVpePointOverlay(const CTqVpePointOverlay& other) = default;
  CTqVpePointOverlay& operator=(const CTqVpePointOverlay& other) = default;
  ~CTqVpePointOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  // Converts the point's position in place; nothing without a point.
  virtual void ConvertGeometry(const CTqDatumConverter* converter);

  void SetData(CTqVpePoint* point) { m_point = point; }
  CTqVpePoint* GetData() const { return m_point; }

  CString GetName() const { return m_point->m_name; }
  double GetX() const { return m_point->m_x; }
  double GetY() const { return m_point->m_y; }
  void SetX(double x) { m_point->m_x = x; }
  void SetY(double y) { m_point->m_y = y; }
  COLORREF GetColor() const { return m_point->m_color; }
  float GetThickness() const { return m_point->m_thickness; }
  int GetPenStyle() const { return m_point->m_penStyle; }
  int GetSize() const { return m_point->m_size; }
  EPointType GetPointType() const { return m_point->m_pointType; }
  CTqPointPresentation::EPointStyle GetPointStyle() const { return m_point->m_pointStyle; }
  int GetClip() const { return m_point->m_clip; }
  int GetIfDisplayText() const { return m_point->m_displayText; }
  CString GetProjection() const { return m_point->m_projection; }
  void SetProjection(const CString& projection) { m_point->m_projection = projection; }
  // The point's name without its folder and extension: the label a host may show.
  CString GetLabel() const;

 private:
  CTqVpePoint* m_point = nullptr;  // not owned
};
