// CTqVpeMeshOverlay: the finite-element mesh overlay for CTqVpeMeshData, with
// a value range that the host may fix in place of the data's.
#pragma once

#include "TqChart/meshes/TqFemGridOverlay.h"
#include "TqChart/meshes/TqVpeMeshData.h"

class CTqColorLegendOverlay;

class CTqVpeMeshOverlay : public CTqFemGridOverlay {
 public:
  CTqVpeMeshOverlay();
  CTqVpeMeshOverlay(const CTqVpeMeshOverlay& other) = default;
  CTqVpeMeshOverlay& operator=(const CTqVpeMeshOverlay& other) = default;
  ~CTqVpeMeshOverlay() override;

  // The host's range where set (not -1e-155), else the data's.
  double GetZMin() override;
  double GetZMax() override;
  double ZMin() { return GetZMin(); }
  double ZMax() { return GetZMax(); }
  // -1e-155 for a bound gives the data's back.
  void SetMinMax(double minimum, double maximum) {
    m_valueMin = minimum;
    m_valueMax = maximum;
  }
  // The data are read by the base's readers; nothing to reload here.
  int UpdateData(const CString& projection, int unused, int item);
  // Forwarded to the mesh data when they are file-backed mesh data.
  void SetCurrentItem(int item);
  int GetCurrentItem();
  // Stored for the host; the border is drawn with the base's line settings.
  void SetPenStyle(float thickness, int style, COLORREF color);
  void SetColorLegendOverlay(CTqColorLegendOverlay* legend) { m_legend = legend; }
  CTqColorLegendOverlay* GetColorLegendOverlay() const { return m_legend; }

 private:
  CTqVpeMeshData* _vpeData();

  float m_borderThickness;
  int m_borderStyle = 0;
  COLORREF m_borderColor;
  CTqColorLegendOverlay* m_legend = nullptr;  // not owned
  double m_valueMax = -1e-155;
  double m_valueMin = -1e-155;
};
