// libFuzzer target: the picture decoder on arbitrary bytes taken as a Mac PICT
// file. A picture either decodes or raises the decoder's exception; whatever
// decodes is read to its last pixel.
#include <cstddef>
#include <cstdint>

#include "platform/image/ImageDecoders.h"
#include "platform/image/PLTextException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PLWinBmp bmp;
  try {
    tqimage::DecodePict(data, size, bmp);
  } catch (const PLTextException&) {
    return 0;
  }
  unsigned sum = 0;
  for (LONG y = 0; y < bmp.GetHeight(); ++y) sum += bmp.GetLine(y)[3 * bmp.GetWidth() - 1];
  return sum == 0xFFFFFFFF;
}
