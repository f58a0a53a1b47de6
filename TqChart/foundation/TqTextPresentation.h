// CTqTextPresentation: how a text is drawn.
//
// The justification and background style mean what the chart's text styles
// make of them (justification 1 to 3 bottom-left, -centre, -right; background
// 1 opaque, 2 transparent); this class only stores them.
#pragma once

#include "TqChart/foundation/TqPresentation.h"

class CTqTextPresentation : public CTqPresentation {
  DECLARE_DYNAMIC(CTqTextPresentation)

 public:
  enum ETextJustType : int {};
  enum ETextBkStyle : int {};

  CTqTextPresentation();
  CTqTextPresentation(ETextJustType justType, ETextBkStyle bkStyle, const CString& title,
                      const CString& registryKey, COLORREF color, int displayOn);
  explicit CTqTextPresentation(const CTqTextPresentation* other);
  ~CTqTextPresentation() override;
  void ReadObjectDefFromPset(void* node) override;
  void WriteObjectDefToPset(void* builder) override;
  void SafeCopyFrom(CTqPresentation* other) override;

  ETextJustType GetTextJustType() const { return justType; }
  ETextJustType SetTextJustType(ETextJustType type);
  ETextBkStyle GetTextBkStyle() const { return bkStyle; }
  ETextBkStyle SetTextBkStyle(ETextBkStyle style);
  void CopyFrom(const CTqTextPresentation* other);

  static const CString ID_TEXT_OBJECT;
  static const CString ID_TEXT_JUST_TYPE;
  static const CString ID_TEXT_BK_STYLE;

  ETextJustType justType;
  ETextBkStyle bkStyle;
};
