// The colour of a value in continuous colouring, shared by the overlays that
// shade pixel by pixel.
#pragma once

#include <vector>

class CTqZOverlay;

// The two classes around value blended from the class colour tables (n + 2
// entries each: the classes, land, delete) into bgr. False, bgr untouched,
// where the value or a blend weight is not finite; the caller then draws the
// delete colour.
bool TqBlendColorForValue(const CTqZOverlay& overlay, float value, const std::vector<unsigned char>& blue,
                          const std::vector<unsigned char>& green, const std::vector<unsigned char>& red,
                          unsigned char bgr[3]);
