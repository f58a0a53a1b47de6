// A chart with a fixed linear mapping for the mesh overlay tests, and the
// three-class palette they colour with.
#pragma once

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/frame/tests/TqLinearChart.h"

namespace tqmesh {

// World x scaled by sx from xLeft, world y scaled by sy downwards from yTop.
using LinearChart = tqtest::LinearChart;

const COLORREF kClass[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
const COLORREF kDelete = RGB(255, 255, 0);
const COLORREF kCanvas = RGB(200, 200, 200);

// Classes up to 10, 20 and 30.
inline CTqPalette* ThreeClassPalette() {
  auto* p = new CTqPalette;
  p->SetColorCount(3);
  for (int i = 0; i < 3; ++i) {
    (*p)[i] = kClass[i];
    p->GetValues()[i] = 10.0f * (i + 1);
  }
  p->SetPaletteType(CTqPalette::LandWaterFixed);
  p->SetLandValue(1000);
  p->SetLandAbove(1);
  p->SetDeleteColor(kDelete);
  return p;
}

}  // namespace tqmesh
