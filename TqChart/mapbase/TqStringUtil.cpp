/*
 * Writes unit abbreviations from the qty functions into labels, cuts them off again and builds
 * tooltip texts, keeping nothing between calls.
 */
#include "TqStringUtil.h"

#include <algorithm>

#include "platform/core/TqTextCodec.h"
#include "suite/qty/qty.h"

void CTqStringUtil::AppendUnitToText(CString& text, LONG unit) {
  CString part;
  part.Format(" [%s]", qtyGetUnitAbbreviation((int)unit));
  part.Replace("^2", "\xB2");
  part.Replace("^3", "\xB3");
  part.Replace("deg ", "\xB0");
  // A text in UTF-8 (beyond ASCII) gets the characters in UTF-8, so that it
  // stays valid UTF-8 and is drawn as such.
  const std::string_view whole(text.GetString(), (size_t)text.GetLength());
  // Plain ASCII is valid UTF-8 too, so it is told apart first: its suffix keeps the single
  // Windows-1252 bytes set above.
  const bool beyondAscii =
      std::any_of(whole.begin(), whole.end(), [](char c) { return (unsigned char)c >= 0x80; });
  if (beyondAscii && TqIsUtf8(whole))
    part = CString(TqConvertText(std::string_view(part.GetString(), (size_t)part.GetLength()),
                                 ETqEncoding::Windows1252, ETqEncoding::Utf8));
  text += part;
}

CString CTqStringUtil::GetUnitAbbrev(LONG unit) { return CString(qtyGetUnitAbbreviation((int)unit)); }

// Each pass cuts at the earlier of the last "[" and the last "]", so the text shrinks and the loop
// ends: "Depth [m] [ft]" becomes "Depth [m] ", then "Depth ", and is trimmed at the end.
void CTqStringUtil::StripUnitsFromText(CString& text) {
  for (;;) {
    const int open = text.ReverseFind('['), close = text.ReverseFind(']');
    if (open < 0 || close < 0) break;
    text = text.Left(std::min(open, close));
  }
  text.TrimRight();
}

CString CTqStringUtil::GetToolTipText(LONG item) {
  LONG unit = 0;
  if (!qtyGetItemUserUnit((int)item, &unit)) return CString();
  CString text;
  text.Format("%s:  [%s]", qtyGetItemTypeKey((int)item), qtyGetUnitKey((int)unit));
  return text;
}
