/*
 * Writes and reads the label settings under keyword names passed in by the owner, so that
 * different presentations can share the code. Opening, finding and closing the section is left to
 * the caller.
 */
#include "TqChart/foundation/TqShapeTextSettings.h"

#include "suite/pset2004/pset2004.h"

namespace {
// The low byte of a colour parameter, as the base colour keywords are read.
BYTE ColorByte(void* keyword, int n) {
  // The mask keeps a component within 0 to 255; a stored 300 is read as 44.
  return static_cast<BYTE>(psetGetInt(psetParamByNum(keyword, n)) & 0xFF);
}
}  // namespace

void CTqShapeTextSettings::Write(void* builder, const SKeys& keys) const {
  psetAddKeyword(builder, keys.drawText);
  psetAddBool(builder, drawText);
  psetAddKeyword(builder, keys.colorStyle);
  psetAddInt(builder, colorStyle);
  psetAddKeyword(builder, keys.color);
  // Red, green and blue are separate parameters that Read fetches by position, counting from 1, so
  // their order must not change.
  psetAddInt(builder, GetRValue(color));
  psetAddInt(builder, GetGValue(color));
  psetAddInt(builder, GetBValue(color));
  psetAddKeyword(builder, keys.bkMode);
  psetAddInt(builder, bkMode);
}

void CTqShapeTextSettings::Read(void* section, const SKeys& keys) {
  if (void* keyword = psetKeywordByNameNum(section, keys.drawText, 1))
    drawText = psetGetBool(psetParamByNum(keyword, 1));
  if (void* keyword = psetKeywordByNameNum(section, keys.colorStyle, 1))
    colorStyle = psetGetInt(psetParamByNum(keyword, 1));
  if (void* keyword = psetKeywordByNameNum(section, keys.color, 1))
    color = RGB(ColorByte(keyword, 1), ColorByte(keyword, 2), ColorByte(keyword, 3));
  if (void* keyword = psetKeywordByNameNum(section, keys.bkMode, 1))
    bkMode = psetGetInt(psetParamByNum(keyword, 1));
}
