// CTqRefVectorOverlay: a legend beside the chart that explains the arrows of
// a vector overlay: one horizontal arrow of a simple value (1, 2 or 5 times a
// power of ten) at the vector overlay's scale, between 4 and 20 mm long on the
// device, with the value and the unit of the vectors' quantity under it.
#pragma once

#include "TqChart/frame/TqAttachedOverlay.h"

class CTqIVectorOverlay;

class CTqRefVectorOverlay : public CTqAttachedOverlay {
 public:
  CTqRefVectorOverlay();
  CTqRefVectorOverlay(const CTqRefVectorOverlay& other);
  CTqRefVectorOverlay& operator=(const CTqRefVectorOverlay& other);
  ~CTqRefVectorOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  int GetOverlayWidth(CDC* dc) override;
  int GetOverlayHeight(CDC* dc) override;
  void Resize() override;

  void SetLineThickness(float millimetres) { m_lineThickness = millimetres; }
  float GetLineThickness() const { return m_lineThickness; }
  void SetLineColor(COLORREF colour) { m_lineColor = colour; }
  COLORREF GetLineColor() const { return m_lineColor; }
  void SetForceBlack(int on) { m_forceBlack = on; }
  int GetForceBlack() const { return m_forceBlack; }
  void SetScale(double scale) { m_scale = scale; }
  double GetScale() const { return m_scale; }
  void SetQtyItem(LONG item) { m_qtyItem = item; }
  LONG GetQtyItem() const { return m_qtyItem; }
  void EnableUserDefinedLength(int on) { m_userDefinedLength = on; }
  int IsUserDefinedLengthEnabled() const { return m_userDefinedLength; }
  void SetUserDefinedLength(double length) { m_userLength = length; }
  double GetUserDefinedLength() const { return m_userLength; }
  // Takes the look and scale of the vector overlay; null changes nothing.
  void SynchronizeDisplayStyle(CTqIVectorOverlay* vectors);

  // The value shown: the user length, or the largest simple value whose arrow
  // is between the shortest and longest device length; 0 when none fits.
  double GetReferenceValue(int shortest, int longest) const;

 protected:
  int _ArrowLength(double value) const;

  float m_lineThickness;
  COLORREF m_lineColor;
  double m_scale;
  int m_forceBlack;
  LONG m_qtyItem;
  int m_userDefinedLength;
  double m_userLength;
};
