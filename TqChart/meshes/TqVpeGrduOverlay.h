// CTqVpeGrduOverlay: the finite-volume overlay for CTqVpeGrduData. It reloads
// an item from the data's file, records the value range of what it read and
// brings the mesh into the chart's projection.
#pragma once

#include "TqChart/meshes/TqFvolGridOverlay.h"
#include "TqChart/meshes/TqVpeGrduData.h"

class CTqColorLegendOverlay;

class CTqVpeGrduOverlay : public CTqFvolGridOverlay {
 public:
  CTqVpeGrduOverlay();
  CTqVpeGrduOverlay(const CTqVpeGrduOverlay& other) = default;
  CTqVpeGrduOverlay& operator=(const CTqVpeGrduOverlay& other) = default;
  ~CTqVpeGrduOverlay() override;

  double GetZMin() override;
  double GetZMax() override;
  double ZMin() { return GetZMin(); }
  double ZMax() { return GetZMax(); }

  // Reads the item at time step 0 from the data's file path (never from the
  // overlay's title), keeps its value range for the item and converts the
  // mesh into `projection`. 1 when read; 0, after the message "Cannot read
  // file: %s", when not. The middle argument is not used.
  int UpdateData(const CString& projection, int unused, int item);
  // The range at the current item of the data; an item outside the data's
  // range arrays throws CInvalidArgException. Nothing without data.
  void SetMinMax(double minimum, double maximum);
  void SetCurrentItem(int item);
  int GetCurrentItem();
  // Stored for the host; the border is drawn with the base's line settings.
  void SetPenStyle(float thickness, int style, COLORREF color);
  void SetColorLegendOverlay(CTqColorLegendOverlay* legend) { m_legend = legend; }
  CTqColorLegendOverlay* GetColorLegendOverlay() const { return m_legend; }

 private:
  CTqVpeGrduData* _vpeData();

  float m_borderThickness;
  int m_borderStyle = 0;
  COLORREF m_borderColor;
  CTqColorLegendOverlay* m_legend = nullptr;  // not owned
};
