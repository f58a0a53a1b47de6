// CTqTextLegendOverlay: one line of text pinned to a side of the plot area,
// written horizontally or turned by 90 degrees. CTqTextLegendOverlayStyle keeps
// whether such a legend is shown and its place in the drawing order in a
// section of a parameter file.
#pragma once

#include "TqChart/foundation/TqTextLegendOverlayStyle.h"
#include "TqChart/frame/TqAttachedOverlay.h"

class CTqTextLegendOverlay : public CTqAttachedOverlay {
 public:
  explicit CTqTextLegendOverlay(ERectanglePosition position = E_RECT_BELOW);
  CTqTextLegendOverlay(const CTqTextLegendOverlay& other);
  CTqTextLegendOverlay& operator=(const CTqTextLegendOverlay& other);
  ~CTqTextLegendOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  int GetOverlayWidth(CDC* dc) override;
  int GetOverlayHeight(CDC* dc) override;
  void Resize() override;

  virtual void DrawHorizontal(CDC* dc);
  virtual void DrawVertical(CDC* dc);

  // Neither resizes the legend; call Resize afterwards.
  void SetString(const CString& text) { m_text = text; }
  CString GetString() const { return m_text; }
  void SetDrawVertical(int vertical) { m_vertical = vertical; }
  int GetDrawVertical() const { return m_vertical; }

 private:
  CSize _TextExtent(CDC* dc);

  int m_vertical = 0;
  CString m_text = "Default text";
};
