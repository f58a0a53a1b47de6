// CTqSegmentPresentation: how a line, and the fill of a polygon, is drawn.
#pragma once

#include "TqChart/foundation/TqPresentation.h"

class CTqSegmentPresentation : public CTqPresentation {
  DECLARE_DYNAMIC(CTqSegmentPresentation)

 public:
  enum ELinePolyStyle : int {
    E_LINE_POLY_TRANSPARENT = 0,
    E_LINE_POLY_WHITE_FILLED = 1,
    E_LINE_POLY_COLOR_FILLED = 2,
    // Hatches on a transparent background.
    E_LINE_POLY_BACKSLASH_HATCHED_T = 3,
    E_LINE_POLY_FORWARDSLASH_HATCHED_T = 4,
    E_LINE_POLY_CROSS_HATCHED_T = 5,
    E_LINE_POLY_PLUS_HATCHED_T = 6,
    E_LINE_POLY_HORIZONTAL_HATCHED_T = 7,
    E_LINE_POLY_VERTICAL_HATCHED_T = 8,
    // The same hatches on an opaque background.
    E_LINE_POLY_BACKSLASH_HATCHED_O = 9,
    E_LINE_POLY_FORWARDSLASH_HATCHED_O = 10,
    E_LINE_POLY_CROSS_HATCHED_O = 11,
    E_LINE_POLY_PLUS_HATCHED_O = 12,
    E_LINE_POLY_HORIZONTAL_HATCHED_O = 13,
    E_LINE_POLY_VERTICAL_HATCHED_O = 14
  };

  CTqSegmentPresentation();
  // The thickness in millimetres follows from the pixels.
  CTqSegmentPresentation(int thicknessPixels, int style, const CString& title, const CString& registryKey,
                         COLORREF color, int displayOn);
  // The thickness in pixels follows from the millimetres.
  CTqSegmentPresentation(float thicknessMm, int style, const CString& title, const CString& registryKey,
                         COLORREF color, int displayOn);
  explicit CTqSegmentPresentation(const CTqSegmentPresentation* other);
  ~CTqSegmentPresentation() override;
  void ReadObjectDefFromPset(void* node) override;
  void WriteObjectDefToPset(void* builder) override;
  void SafeCopyFrom(CTqPresentation* other) override;

  int GetThickness() const { return thickness; }
  int SetThickness(int px);
  float GetThicknessIn_mm() const { return thicknessInMm; }
  float SetThicknessIn_mm(float mm);
  int GetStyle() const { return style; }
  // Style 4 fills the area below a curve.
  int SetStyle(int newStyle);
  int IsFilledBelowCurve() const { return filledBelowCurve; }
  ELinePolyStyle GetPolygonStyle() const { return polygonStyle; }
  ELinePolyStyle SetPolygonStyle(ELinePolyStyle newStyle);
  // Everything but the user data.
  void CopyFrom(const CTqSegmentPresentation* other);

  static const CString ID_LINE_OBJECT;
  static const CString ID_LINE_THICKNESS;
  static const CString ID_LINE_STYLE;
  static const CString ID_POLYGON_STYLE;

  int thickness;  // pixels
  float thicknessInMm;
  int style;  // the line style the overlays turn into pens
  int filledBelowCurve;
  ELinePolyStyle polygonStyle;

 protected:
  // The line keywords after the base ones; the shape polygon section shares them.
  void _writeLineKeywords(void* builder) const;
  void _readLineKeywords(void* section);
};
