// The chart library's own resources: its string table (the English texts a
// language library may translate), the five 8 x 8 pattern bitmaps and the zoom cursor.
#pragma once

#include "platform/core/Resources.h"

// A pattern bitmap resource: a packed 1-bit DIB of 8 x 8 pixels, colour 0
// black and colour 1 white, rows bottom-up, each padded to 4 bytes.
struct STqPatternDib {
  BITMAPINFOHEADER header;
  RGBQUAD colours[2];
  BYTE bits[8 * 4];
};

// Gives the chart's module its table unless the module already has one.
// Called at start-up and before the first resource load; repeated calls do nothing.
void TqChartRegisterResources();
