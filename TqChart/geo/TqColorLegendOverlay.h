// CTqColorLegendOverlay: the legend of a value palette, attached to one side of
// the chart. Below its heading it shows one box per palette colour with the
// value interval the colour stands for (or the palette as a continuous ramp
// with tick labels), then optional rows for land and for undefined values.
// It sizes itself in device pixels from the chart font scaled by 0.9.
#pragma once

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/frame/TqHeadingOverlay.h"

class CTqColorLegendOverlay : public CTqHeadingOverlay {
 public:
  CTqColorLegendOverlay();
  // The palette is not owned and its title is not applied (SetPalette does that).
  CTqColorLegendOverlay(CTqPalette* palette, const CString& title, ERectanglePosition position);
  CTqColorLegendOverlay(const CTqColorLegendOverlay& other);
  CTqColorLegendOverlay& operator=(const CTqColorLegendOverlay& other);
  ~CTqColorLegendOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  int GetOverlayWidth(CDC* dc) override;
  int GetOverlayHeight(CDC* dc) override;
  void Resize() override;
  int IsVisible(CDC* dc) override;

  virtual void DrawLeftAligned(CDC* dc);
  virtual void DrawRightAligned(CDC* dc);
  // Stores the palette, takes its title as the heading and, when shown, resizes
  // and re-applies the chart's view. Returns the previous palette.
  virtual CTqPalette* SetPalette(CTqPalette* palette);
  virtual CTqPalette* GetPalette() { return m_pPalette; }
  // The printf format of every value of the legend.
  virtual CString GetAnnotationKey();

  void SetRightTextAlignment(int on) { m_rightTextAlignment = on; }
  void SetDisplayAsColorRamp(int on) { m_displayAsColorRamp = on; }
  void SetDrawDeleteValue(int on) { m_drawDeleteValue = on; }
  int GetDrawDeleteValue() const { return m_drawDeleteValue; }
  void SetTextColor(COLORREF colour) { m_textColor = colour; }
  COLORREF GetTextColor() const { return m_textColor; }
  void SetBoxFrameColor(COLORREF colour) { m_boxFrameColor = colour; }
  COLORREF GetBoxFrameColor() const { return m_boxFrameColor; }
  // An empty text restores the string-table text.
  void OverrideLandText(const CString& text) { m_landText = text; }
  void OverrideUndefinedValueText(const CString& text) { m_undefinedValueText = text; }
  CString GetLandText();
  CString GetUndefinedValueText();

 protected:
  // Width of the body without the heading, for the extent of "3".
  virtual int WidthMinusTitle(CDC* dc, const CSize& digitExtent);

  // The measures of one run, from the extent of "3" in the selected font.
  struct SMeasures {
    int cx3, cy3, a, b, x0, headingLines, headingHeight;
  };
  SMeasures _Measures(CDC* dc);
  void _HeadingLines(CDC* dc, int width, CStringList& lines);
  // Palette rows that can be shown: the colour count, 0 without a palette.
  int _ColorCount() const;
  int _RowY(const SMeasures& m, int row) const;
  void _DrawBox(CLocalPlotContext* context, const SMeasures& m, int row, COLORREF colour);
  // Heading, land and undefined-value rows common to every form.
  void _DrawHeading(CLocalPlotContext* context, const SMeasures& m);
  void _DrawExtraRows(CLocalPlotContext* context, const SMeasures& m, int firstRow);

  CTqPalette* m_pPalette = nullptr;  // not owned
  int m_rightTextAlignment = 1;
  int m_displayAsColorRamp = 0;
  int m_drawDeleteValue = 1;
  CString m_landText;
  CString m_undefinedValueText;
  COLORREF m_textColor = 0;
  COLORREF m_boxFrameColor = 0;

 private:
  void _DrawRightAlignedInterval(CDC* dc);
  void _DrawRightAlignedRamp(CDC* dc);
  void _WidthOfTextColumns(CDC* dc, int& first, int& second);
};
