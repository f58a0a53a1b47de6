#include "TqStringUtil.h"

#include <algorithm>

#include "suite/qty/qty.h"

void CTqStringUtil::AppendUnitToText(CString& text, LONG unit) {
  CString part;
  part.Format(" [%s]", qtyGetUnitAbbreviation((int)unit));
  part.Replace("^2", "\xB2");
  part.Replace("^3", "\xB3");
  part.Replace("deg ", "\xB0");
  text += part;
}

CString CTqStringUtil::GetUnitAbbrev(LONG unit) { return CString(qtyGetUnitAbbreviation((int)unit)); }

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
