// CTqIVectorOverlay: the drawing side of the vector-field layers. It holds the
// options every vector layer reads at each drawing pass: whether vectors are
// drawn, the scale from data units to world units (automatic or set by the
// user), the line colour, the thickness of normal and over-long vectors, and
// the limit of vector length.
#pragma once

#include "TqChart/frame/TqOverlay.h"

class CTqIVectorOverlay : public CTqOverlay {
 public:
  enum EScaleType : int { AutomaticScale = 0, UserScale = 1 };
  enum EVectorType : int { NormalVector = 0, ExceedVector = 1 };

  CTqIVectorOverlay();
  CTqIVectorOverlay(const CTqIVectorOverlay& other) = default;
  CTqIVectorOverlay& operator=(const CTqIVectorOverlay& other) = default;
  ~CTqIVectorOverlay() override;

  // The quantity item of the vector values; 999 (not set) in the base.
  virtual LONG GetQtyItem();

  void EnableDraw(int enable) { m_drawEnabled = enable; }
  int IsDrawEnabled() const { return m_drawEnabled; }
  void EnableAutomaticScaling(int enable) { m_automaticScaling = enable; }
  int IsAutomaticScalingEnabled() const { return m_automaticScaling; }
  void SetLineColor(COLORREF colour) { m_lineColor = colour; }
  COLORREF GetLineColor() const { return m_lineColor; }
  // Millimetres; other vector types are ignored (and read as 0).
  void SetLineThickness(EVectorType type, float millimetres);
  float GetLineThickness(EVectorType type) const;
  // An automatic scale also becomes the user scale while none is set; a user
  // scale is taken only when positive.
  void SetScale(EScaleType type, double scale);
  double GetScale(EScaleType type) const;
  // The scale in force: automatic while automatic scaling is on, else the user scale (-1 when unset).
  double GetScale() const;
  void SetLimitVectorLengthOptions(int limit, double length) {
    m_limitVectorLength = limit;
    m_limitLength = length;
  }
  void GetLimitVectorLengthOptions(int& limit, double& length) const {
    limit = m_limitVectorLength;
    length = m_limitLength;
  }

 protected:
  float m_normalThickness;  // mm
  float m_exceedThickness;  // mm
  COLORREF m_lineColor;
  int m_automaticScaling;
  double m_automaticScale;
  double m_userScale;  // below 0: not set
  int m_drawEnabled;
  int m_limitVectorLength;
  double m_limitLength;  // data units
};
