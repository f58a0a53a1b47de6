// CTqVpeGrd2Overlay: the curvilinear grid overlay for CTqVpeGrd2Data. It
// reloads the current item from the data's file, converts the grid into the
// chart's projection, keeps a colour range per item, writes a display name
// into the view and draws the grid's border with a pen of its own.
#pragma once

#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/grids/TqVpeGrd2Data.h"

class CTqColorLegendOverlay;

class CTqVpeGrd2Overlay : public CTq2DCurveGridOverlay {
 public:
  CTqVpeGrd2Overlay();
  CTqVpeGrd2Overlay(const CTqVpeGrd2Overlay& other) = default;
  CTqVpeGrd2Overlay& operator=(const CTqVpeGrd2Overlay& other) = default;
  ~CTqVpeGrd2Overlay() override;

  void Draw(CDC* dc) override;
  // The item's range where set, else the grid's; never throws, also when the
  // data were given no item names.
  double GetZMin() override;
  double GetZMax() override;
  // Along the nodes, or through the border segments' midpoints for the shaded contour.
  void DrawBorder(CDC* dc) override;

  // Reads the item at time step 0 from the data's file path (never from the
  // overlay's title) and converts the grid into `projection`. 1 when read;
  // 0, after the message "Cannot read file: %s", when not. The middle
  // argument is not used.
  int UpdateData(const CString& projection, int unused, int item);
  // Fixes the colour range of the current item (an item outside the data's
  // range arrays throws CInvalidArgException) and hands it to the grid.
  void SetMinMax(double minimum, double maximum);
  void SetCurrentItem(int item);
  int GetCurrentItem();
  void SetPenStyle(float thickness, int style, COLORREF color);
  void SetDisplayName(const CString& name) { m_displayName = name; }
  CString GetDisplayName() const { return m_displayName; }
  void SetDisplayNameFlag(int flag) { m_displayNameFlag = flag; }
  int GetDisplayNameFlag() const { return m_displayNameFlag; }
  void SetColorLegendOverlay(CTqColorLegendOverlay* legend) { m_legend = legend; }
  CTqColorLegendOverlay* GetColorLegendOverlay() const { return m_legend; }

 private:
  CTqVpeGrd2Data* _vpeData();

  float m_borderThickness;
  int m_borderStyle = 0;
  COLORREF m_borderColor;
  int m_displayNameFlag = 0;
  CString m_displayName;
  double m_previousMax = -1e-155;
  double m_previousMin = -1e-155;
  CTqColorLegendOverlay* m_legend = nullptr;  // not owned
};
