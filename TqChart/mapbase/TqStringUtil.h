// Text operations for units in labels. Texts are UTF-8, or Windows-1252 where not valid UTF-8.
#pragma once

#include "platform/core/AfxString.h"

class CTqStringUtil {
 public:
  // Appends " [abbreviation]" with "^2", "^3" and "deg " shown as the characters for superscript two,
  // superscript three and the degree sign.
  static void AppendUnitToText(CString& text, LONG unit);
  static CString GetUnitAbbrev(LONG unit);
  // Removes bracketed units from the end of a label: "Depth [m]" becomes "Depth".
  static void StripUnitsFromText(CString& text);
  // "item type key:  [unit key]" for an item with a user unit, else empty.
  static CString GetToolTipText(LONG item);
};
