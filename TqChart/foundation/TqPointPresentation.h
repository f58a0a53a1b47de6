// CTqPointPresentation: how a point symbol is drawn.
#pragma once

#include "TqChart/foundation/TqPresentation.h"
#include "TqChart/foundation/TqRectangle.h"

class CTqPointPresentation : public CTqPresentation {
  DECLARE_DYNAMIC(CTqPointPresentation)

 public:
  enum EPointStyle : int {
    E_POINT_TRANSPARENT = 0,
    E_POINT_WHITE_FILLED = 1,
    E_POINT_COLOR_FILLED = 2,
    E_POINT_COLOR_FILLED_BLACK_OUTLINE = 3
  };

  CTqPointPresentation();
  // The size in millimetres follows from the pixels.
  CTqPointPresentation(EPointType type, int sizePixels, EPointStyle style, const CString& title,
                       const CString& registryKey, COLORREF color, int displayOn);
  // The size in pixels follows from the millimetres.
  CTqPointPresentation(EPointType type, float sizeMm, EPointStyle style, const CString& title,
                       const CString& registryKey, COLORREF color, int displayOn);
  explicit CTqPointPresentation(const CTqPointPresentation* other);
  ~CTqPointPresentation() override;
  void ReadObjectDefFromPset(void* node) override;
  void WriteObjectDefToPset(void* builder) override;
  void SafeCopyFrom(CTqPresentation* other) override;

  EPointType GetPointType() const { return pointType; }
  EPointType SetPointType(EPointType type);
  EPointStyle GetPointStyle() const { return pointStyle; }
  EPointStyle SetPointStyle(EPointStyle style);
  int GetSize() const { return size; }
  int SetSize(int px);
  float GetSizeIn_mm() const { return sizeInMm; }
  float SetSizeIn_mm(float mm);
  // The size taken as thousandths of the larger side of r, and 2 when that is below 3.
  int GetSizeInPixels(const CTqRectangle& r) const;
  // Point fields, title, key, colour and display flag (not the user data).
  void CopyFrom(const CTqPointPresentation* other);

  static const CString ID_POINT_OBJECT;
  static const CString ID_POINT_TYPE;
  static const CString ID_POINT_SIZE;
  static const CString ID_POINT_STYLE;

  EPointType pointType;
  int size;        // pixels
  float sizeInMm;  // millimetres
  EPointStyle pointStyle;

 protected:
  // The point keywords after the base ones; the flag section shares them.
  void _writePointKeywords(void* builder) const;
  void _readPointKeywords(void* section);
};
