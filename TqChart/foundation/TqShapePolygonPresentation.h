// CTqShapePolygonPresentation: the polygon and polyline presentation of the
// shape layers, with the four settings of the labels the drawable shapes write.
#pragma once

#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/foundation/TqShapeTextSettings.h"
#include "platform/core/AfxString.h"

class CTqShapePolygonPresentation : public CTqSegmentPresentation {
  DECLARE_DYNAMIC(CTqShapePolygonPresentation)

 public:
  CTqShapePolygonPresentation();
  CTqShapePolygonPresentation(float thicknessMm, int lineStyle, const CString& title,
                              const CString& registryKey, COLORREF color, int displayOn, int drawText,
                              int textColorStyle, COLORREF textColor, int textBkMode);
  // The pixel thickness is derived again from the source's millimetres; a null source gives the defaults.
  explicit CTqShapePolygonPresentation(const CTqShapePolygonPresentation* other);
  ~CTqShapePolygonPresentation() override;
  // Without a shape section the plain line section is read and the text settings stay.
  void ReadObjectDefFromPset(void* node) override;
  void WriteObjectDefToPset(void* builder) override;
  void SafeCopyFrom(CTqPresentation* other) override;

  int GetDrawText() const { return m_text.drawText; }
  void SetDrawText(int drawText) { m_text.drawText = drawText; }
  int GetTextColorStyle() const { return m_text.colorStyle; }
  void SetTextColorStyle(int style) { m_text.colorStyle = style; }
  COLORREF GetTextColor() const { return m_text.color; }
  void SetTextColor(COLORREF color) { m_text.color = color; }
  int GetTextBkMode() const { return m_text.bkMode; }
  void SetTextBkMode(int mode) { m_text.bkMode = mode; }

  using CTqSegmentPresentation::CopyFrom;
  void CopyFrom(const CTqShapePolygonPresentation* other);

  static const CString ID_SHAPE_POLYGON_OBJECT;   // "Velmora_Shape_Polygon_Object"
  static const CString ID_POLYGON_DRAW_TEXT;      // "Draw_Text"
  static const CString ID_POLYGON_TXCOLOR;        // "Text_Color"
  static const CString ID_POLYGON_TXCOLOR_STYLE;  // "Text_Color_Style"
  static const CString ID_POLYGON_TXBKMODE;       // "Text_Bk_Mode"

 private:
  CTqShapeTextSettings m_text;
};
