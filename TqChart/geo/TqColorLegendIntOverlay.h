// CTqColorLegendIntOverlay: the colour legend of a class palette, whose colours
// stand for integer classes. Each colour is labelled with its class value, or
// with the first and last class it stands for when classes share a colour.
#pragma once

#include "TqChart/foundation/TqIntPalette.h"
#include "TqColorLegendOverlay.h"

class CTqColorLegendIntOverlay : public CTqColorLegendOverlay {
 public:
  CTqColorLegendIntOverlay();
  CTqColorLegendIntOverlay(CTqIntPalette* palette, const CString& title, ERectanglePosition position);
  CTqColorLegendIntOverlay(const CTqColorLegendIntOverlay& other);
  CTqColorLegendIntOverlay& operator=(const CTqColorLegendIntOverlay& other);
  ~CTqColorLegendIntOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  // Keeps only a class palette: any other palette leaves the legend without
  // one, so that it draws nothing. Returns the previous palette.
  CTqPalette* SetPalette(CTqPalette* palette) override;

  virtual void DrawEveryClass(CDC* dc);
  virtual void DrawClusterOfClasses(CDC* dc);

 protected:
  int WidthMinusTitle(CDC* dc, const CSize& digitExtent) override;

 private:
  CTqIntPalette* _ClassPalette() const;
  // The palette as a class palette with its colours and one class value per colour; null otherwise.
  CTqIntPalette* _DrawablePalette() const;
  CString _ClassText(int k) const;
  int _WidthOfTextColumn(CDC* dc) const;
  void _WidthOfTextColumns(CDC* dc, int& lower, int& upper) const;
  // Heading, boxes and extra rows; calls row(r, k, y) for the text of palette row r.
  template <class RowText>
  void _DrawRows(CDC* dc, RowText row);
};
