// The four label settings that the shape presentations add to a point or a
// line presentation, in their stored order, and their parameter-file keywords.
#pragma once

#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

struct CTqShapeTextSettings {
  // The keyword names of one owner class.
  struct SKeys {
    const CString& drawText;
    const CString& colorStyle;
    const CString& color;
    const CString& bkMode;
  };

  int drawText = 1;    // labels are drawn
  int colorStyle = 0;  // 0: labels in the presentation's colour, else in `color`
  COLORREF color = 0;
  int bkMode = 1;  // GDI background mode of labels: 1 transparent, 2 opaque

  // The four keywords after the others of the section.
  void Write(void* builder, const SKeys& keys) const;
  // Each keyword present sets its value; a missing one leaves it.
  void Read(void* section, const SKeys& keys);
};
