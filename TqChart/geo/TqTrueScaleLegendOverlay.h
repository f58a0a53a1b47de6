// CTqTrueScaleLegendOverlay: a legend beside the chart that reads
// "Scale 1:%d", the map's true scale from the world height of the view, its
// height on the device in millimetres, the chart's magnification and the
// library's device scaling. OverrideScale fixes the scale for printing: it
// computes the plot size that shows the view at a requested scale, hands the
// matching printer size to the chart and refuses plots larger than the paper.
#pragma once

#include "TqChart/frame/TqAttachedOverlay.h"

class CTqTrueScaleLegendOverlay : public CTqAttachedOverlay {
 public:
  explicit CTqTrueScaleLegendOverlay(ERectanglePosition position = E_RECT_BELOW);
  CTqTrueScaleLegendOverlay(const CTqTrueScaleLegendOverlay& other);
  CTqTrueScaleLegendOverlay& operator=(const CTqTrueScaleLegendOverlay& other);
  ~CTqTrueScaleLegendOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  int GetOverlayWidth(CDC* dc) override;
  int GetOverlayHeight(CDC* dc) override;
  void Resize() override;
  virtual void DrawHorizontal(CDC* dc);
  virtual void DrawVertical(CDC* dc);

  void SetDrawVertical(int on) { m_drawVertical = on; }
  int GetDrawVertical() const { return m_drawVertical; }
  void EnableRoundOff(int on) { m_roundOff = on; }
  int IsRoundOffEnabled() const { return m_roundOff; }
  void SetRoundOffDigit(int digit) { m_roundOffDigit = digit; }
  int GetRoundOffDigit() const { return m_roundOffDigit; }
  void ForceConsistentScale(int on) { m_consistentScale = on; }
  int IsScaleOverridden() const { return m_scaleOverridden; }

  // The scale denominator, or -1 when the chart has none.
  int GetScale(CDC* dc);
  double RoundOffScale(double scale);
  CString ScaleToString(int scale);
  CSize OverrideScale(CDC* dc, int override, int scale, float paperWidth, float paperHeight);
  // 1 when the DC's handle differs from the one seen last (and remembers it), else 0.
  int IsNewDevice(CDC* dc);

  // The default printer of the host (its DC), which OverrideScale sizes the true-scale print
  // for; null when there is none. Not owned.
  static void SetDefaultPrinterDC(CDC* printer);

 protected:
  int m_drawVertical = 0;
  int m_roundOff = 1;
  int m_roundOffDigit = 3;
  int m_consistentScale = 0;
  int m_lastScale = -1;
  int m_scaleOverridden = 0;
  int m_overriddenScale = -1;

 private:
  CSize _TextSize(CDC* dc);
};
