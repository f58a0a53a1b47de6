// CTqSimpleRiverOverlay: every branch of a CTqSimpleRiverData as a chain of
// point symbols joined by lines, coloured through the overlay's palette by the
// points' values or drawn in the point style's own colours.
//
// The overlay never owns or deletes its data; the data must outlive its use.
#pragma once

#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/mapbase/TqZOverlay.h"
#include "TqSimpleRiverData.h"

class CTqSimpleRiverOverlay : public CTqZOverlay {
 public:
  enum ESimpleRiverDisplay : int {
    E_FRAME_POINTS = 1,      // palette symbols outlined, and lines drawn, in the point style's colour
    E_FRAMELESS_POINTS = 2,  // palette symbols and lines in the value colour
    E_LABELLED_POINTS = 3,   // framed points labelled with their value
    E_CUSTOM_POINTS = 4,     // the point style's own pen and brush, no palette
  };

  CTqSimpleRiverOverlay();
  CTqSimpleRiverOverlay(const CTqSimpleRiverOverlay&) = delete;
  CTqSimpleRiverOverlay& operator=(const CTqSimpleRiverOverlay&) = delete;

  ~CTqSimpleRiverOverlay() override;
  void Draw(CDC* dc) override;
  CString GetOverlayType() override;

  // Marks the data valid exactly when data is not null; returns the data held before.
  virtual CTqSimpleRiverData* SetSimpleRiverData(CTqSimpleRiverData* data);
  virtual CTqSimpleRiverData* GetSimpleRiverData();
  virtual void SetDisplayType(ESimpleRiverDisplay type);
  virtual ESimpleRiverDisplay GetDisplayType();
  // Display types 1 to 3 need a palette; without one they draw nothing.
  virtual void DrawFramePoints(CDC* dc);
  virtual void DrawFramelessPoints(CDC* dc);
  virtual void DrawFramePointsWithLabels(CDC* dc);
  virtual void DrawCustomPoints(CDC* dc);

  CTqPointPresentation* GetPointStyle() { return &m_pointStyle; }

 private:
  // Walks every branch: at(dc, wrapper) before each symbol, the symbol, then
  // (labelled) its label and the line from the branch's previous point.
  template <class Before>
  void _Walk(CDC* dc, bool labelled, Before before);
  // The palette walk, outlined in the style colour (framed) or the value colour.
  void _DrawPalettePoints(CDC* dc, bool framed, bool labelled);

  CTqSimpleRiverData* m_riverData;  // not owned
  ESimpleRiverDisplay m_displayType;
  CTqPointPresentation m_pointStyle;
};
