// CTqFileLegendOverlay: the names of files added by the host, in a small font
// at one side of the plot area; one name per line, or turned by 90 degrees and
// set side by side along a vertical edge.
#pragma once

#include <list>

#include "TqChart/frame/TqAttachedOverlay.h"

class CTqFileLegendOverlay : public CTqAttachedOverlay {
 public:
  explicit CTqFileLegendOverlay(ERectanglePosition position = E_RECT_RIGHT_OF);
  CTqFileLegendOverlay(const CTqFileLegendOverlay&) = delete;
  CTqFileLegendOverlay& operator=(const CTqFileLegendOverlay&) = delete;
  ~CTqFileLegendOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  int GetOverlayWidth(CDC* dc) override;
  int GetOverlayHeight(CDC* dc) override;
  void Resize() override;

  virtual void DrawHorizontal(CDC* dc);
  virtual void DrawVertical(CDC* dc);

  // Both resize the legend.
  void AddFileName(const CString& name);
  void RemoveAllFileNames();
  // Takes effect at the next Resize.
  void SetDrawVertical(int vertical) { m_vertical = vertical; }
  int GetDrawVertical() const { return m_vertical; }

 private:
  // The length of the longest name, and the band the names need across.
  int _OverlayHeight(CDC* dc);
  int _OverlayWidth(CDC* dc);

  int m_vertical = 1;
  std::list<CString> m_names;
};
