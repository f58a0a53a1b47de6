// CTq2DCurveGridOverlayEx: a curvilinear grid overlay that can draw its cells
// as finite volumes.
//
// In finite-volume mode (on after construction) every Draw rebuilds a set of
// quadrangles, one per cell over its corner nodes, whose nodes carry the mean
// of the valid cells around them and whose centre carries the cell value; the
// shaded contour, isolines and labels then work on these cell quadrangles,
// and the mesh and border take their standard forms. With the mode off it
// draws as its base.
#pragma once

#include <list>

#include "TqChart/grids/Tq2DCurveGridOverlay.h"
#include "TqChart/mapbase/TqQuadElements.h"

class CTq2DCurveGridOverlayEx : public CTq2DCurveGridOverlay {
 public:
  CTq2DCurveGridOverlayEx();
  CTq2DCurveGridOverlayEx(const CTq2DCurveGridOverlayEx& other) = default;
  CTq2DCurveGridOverlayEx& operator=(const CTq2DCurveGridOverlayEx& other) = default;

  ~CTq2DCurveGridOverlayEx() override;
  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  // A new CTqIso2DCurveGridOverlayEx on this overlay, owned by the caller.
  CTqIsolineOverlay* CreateIsolineOverlay() override;
  void DrawShadedContour(CDC* dc) override;
  void DrawIsolines(CDC* dc) override;
  void DrawMesh(CDC* dc) override;
  void DrawBorder(CDC* dc) override;
  using CTq2DCurveGridOverlay::CreateIsolineLabels;
  // Labels placed on the cell quadrangles (finite-volume mode).
  virtual void CreateIsolineLabels(CDC* dc, std::list<CTqIsolineLabel*>& labels);

  bool IsFiniteVolumeRendering() const { return m_finiteVolume; }
  // Off empties the element set; it is rebuilt at the next Draw after the mode is on again.
  void SetFiniteVolumeRendering(bool on);

 private:
  // The cell quadrangles to draw: finite nodes, visible, and (smooth edge
  // off) a value at the centre.
  template <class Visit>
  void _ForEachCell(Visit visit);

  CTqQuadElements m_elements;
  bool m_finiteVolume;
};
