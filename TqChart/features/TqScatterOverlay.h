// CTqScatterOverlay: the points of a CTqScatterData as symbols coloured by
// their value through the overlay's palette, optionally labelled with the
// value or the point's text.
//
// The overlay never owns or deletes its data; the data must outlive its use.
#pragma once

#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/mapbase/TqZOverlay.h"
#include "TqScatterData.h"

class CTqScatterOverlay : public CTqZOverlay {
 public:
  enum EScatterDisplay : int {
    E_FRAME_POINTS = 1,      // palette symbols outlined in the point style's colour
    E_FRAMELESS_POINTS = 2,  // palette symbols outlined in their own colour
    E_LABELLED_POINTS = 3,   // framed points with the point's text, else its value
    E_CUSTOM_POINTS = 4,     // the point style's own pen and brush, no palette
  };

  CTqScatterOverlay();
  CTqScatterOverlay(const CTqScatterOverlay&) = default;
  CTqScatterOverlay& operator=(const CTqScatterOverlay&) = default;

  ~CTqScatterOverlay() override;
  void Draw(CDC* dc) override;
  CString GetOverlayType() override;

  // Marks the data valid exactly when data is not null; returns the data held before.
  virtual CTqScatterData* SetScatterData(CTqScatterData* data);
  virtual CTqScatterData* GetScatterData();
  virtual void SetDisplayType(EScatterDisplay type);
  virtual EScatterDisplay GetDisplayType();
  virtual void DrawFramePoints(CDC* dc);
  virtual void DrawFramelessPoints(CDC* dc);
  virtual void DrawFramePointsWithLabels(CDC* dc);
  virtual void DrawFramePointsWithText(CDC* dc);
  virtual void DrawCustomPoints(CDC* dc);

  CTqPointPresentation* GetPointStyle() { return &m_pointStyle; }

 private:
  // Palette-coloured symbols, framed in the point style's colour or in their
  // own, and when labelled, beside each one that lies in the view the label
  // that label(wrapper) gives.
  template <class Label>
  void _DrawPalettePoints(CDC* dc, bool framed, bool labelled, Label label);

  CTqScatterData* m_scatterData;  // not owned
  EScatterDisplay m_displayType;
  CTqPointPresentation m_pointStyle;
};
