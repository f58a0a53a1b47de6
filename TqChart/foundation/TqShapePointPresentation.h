// CTqShapePointPresentation: the point presentation of the shape layers, with
// the four settings of the labels the drawable points write.
#pragma once

#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqShapeTextSettings.h"
#include "platform/core/AfxString.h"

class CTqShapePointPresentation : public CTqPointPresentation {
  DECLARE_DYNAMIC(CTqShapePointPresentation)

 public:
  CTqShapePointPresentation();
  CTqShapePointPresentation(EPointType type, float sizeMm, EPointStyle style, const CString& title,
                            const CString& registryKey, COLORREF color, int displayOn, int drawText,
                            int textColorStyle, COLORREF textColor, int textBkMode);
  // The pixel size is derived again from the source's millimetres; a null source gives the defaults.
  explicit CTqShapePointPresentation(const CTqShapePointPresentation* other);
  ~CTqShapePointPresentation() override;
  // Without a shape section the plain point section is read and the text settings stay.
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

  using CTqPointPresentation::CopyFrom;
  void CopyFrom(const CTqShapePointPresentation* other);

  static const CString ID_SHAPE_POINT_OBJECT;   // "Velmora_Shape_Point_Object"
  static const CString ID_POINT_DRAW_TEXT;      // "Draw_Text"
  static const CString ID_POINT_TXCOLOR;        // "Text_Color"
  static const CString ID_POINT_TXCOLOR_STYLE;  // "Text_Color_Style"
  static const CString ID_POINT_TXBKMODE;       // "Text_Bk_Mode"

 private:
  CTqShapeTextSettings m_text;
};
