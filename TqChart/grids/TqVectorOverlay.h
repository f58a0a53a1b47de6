// CTqVectorOverlay: arrows of a vector field given as two float arrays u and
// v in index space: the arrow of element (j, k) starts at the world point
// (j, k). The x and y components are scaled apart, automatically (the longest
// vector gets a set length, equally long on screen in x and y) or by fixed
// factors; arrows are thinned by intervals and offsets; arrows over a length
// limit are cropped and drawn in a second pass with a heavier pen and a filled
// head; a reference vector with its value explains the scale. The arrays are
// not owned. Mismatched u and v arrays are refused: the data are marked
// invalid and nothing is drawn.
#pragma once

#include "TqChart/frame/TqOverlay.h"

class CTqVectorOverlay : public CTqOverlay {
 public:
  CTqVectorOverlay();
  CTqVectorOverlay(const CTqVectorOverlay& other) = default;
  CTqVectorOverlay& operator=(const CTqVectorOverlay& other) = default;
  ~CTqVectorOverlay() override;

  void Draw(CDC* dc) override;
  // The overlay's data area read as world coordinates of the chart's first system.
  void GetDataArea(CTqRectangle* area) override;
  CString GetOverlayType() override;

  // Takes the index range from u; v must have the same bounds.
  void SetDataXY(CTqArray2D<float>* u, CTqArray2D<float>* v);
  void SetDataXY();
  void SetDeleteValue(float value) { m_deleteValue = value; }
  void SetColor(COLORREF colour) { m_color = colour; }
  void SetThickness(double millimetres) { m_thickness = static_cast<float>(millimetres); }
  // Intervals below 1 are refused (false); the previous ones stay.
  bool SetIntervalJK(LONG j, LONG k);
  void SetOffsetJK(int j, int k);
  // A length of 0 turns the limit off.
  void SetLengthLimit(int on, double length);
  void SetAutoScaleInfo(double lengthX, double lengthY);
  void SetFixedScaleInfo(double scaleX, double scaleY);
  void GetScaleFactors(double* scaleX, double* scaleY) const;
  // World units per pixel in y over those in x.
  double GetAspectRatio();
  void EnableReferenceDraw(int enable);
  void SetReferenceVectorInfo(int draw, const CString& text, double referenceU, double referenceV);
  // A pixel position, stored as world coordinates of the moment.
  void SetReferenceVectorPos(int x, int y);

 protected:
  virtual void PlotReferenceVector(CDC* dc);
  void UpdateAutoScaleFactors();
  // The smallest of ..., 0.1, 0.2, 0.5, 1, 2, 5, ... not below |x|; factor = result / |x| (1 for 0).
  static double GetNiceValue(double x, double& factor);
  void ResizeLegend();

  CTqArray2D<float>* m_u;
  CTqArray2D<float>* m_v;
  int m_jLower;
  int m_jUpper;
  int m_kLower;
  int m_kUpper;
  int m_jInterval;
  int m_kInterval;
  COLORREF m_color;
  float m_thickness;  // mm
  double m_autoLengthX;
  double m_autoLengthY;
  double m_scaleX;
  double m_scaleY;
  int m_autoScale;
  double m_aspectRatio;
  double m_arrowBase;
  double m_arrowHalfWidth;
  int m_lengthLimitOn;
  double m_lengthLimit;
  int m_referenceDraw;
  double m_referenceU;
  double m_referenceV;
  double m_referenceX;
  double m_referenceY;
  CString m_referenceText;
  float m_deleteValue;
  int m_jOffset;
  int m_kOffset;
};
