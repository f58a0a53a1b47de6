// libFuzzer target: the picture decoder on arbitrary bytes taken as a Mac PICT
// file. A picture either decodes or raises the decoder's exception; whatever
// decodes is read to its last pixel and, as a host does, loaded as a picture
// and drawn into a small image (the target's size from the input's last byte).
#include <cstddef>
#include <cstdint>

#include "platform/core/AfxFile.h"
#include "platform/gdi/DC.h"
#include "platform/image/ArchiveStream.h"
#include "platform/image/ImageDecoders.h"
#include "platform/image/OlePicture.h"
#include "platform/image/PLTextException.h"

namespace {

// The picture through the host's loader, drawn whole into a small image.
void DrawSmall(const uint8_t* data, size_t size) {
  CMemFile file(const_cast<BYTE*>(data), (UINT)size);
  CArchive archive(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
  CArchiveStream stream(&archive);
  IPicture* picture = nullptr;
  if (OleLoadPicture(&stream, 0, FALSE, IID_IPicture, (LPVOID*)&picture) != S_OK || !picture) return;
  const int side = 8 + data[size - 1] % 120;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, side, side);
  CBitmap* old = dc.SelectObject(&bitmap);
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  picture->get_Width(&width);
  picture->get_Height(&height);
  picture->Render(dc.GetSafeHdc(), 0, 0, side, side, 0, height, width, -height, nullptr);
  dc.SelectObject(old);
  picture->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PLWinBmp bmp;
  try {
    tqimage::DecodePict(data, size, bmp);
  } catch (const PLTextException&) {
    return 0;
  }
  unsigned sum = 0;
  for (LONG y = 0; y < bmp.GetHeight(); ++y) sum += bmp.GetLine(y)[3 * bmp.GetWidth() - 1];
  DrawSmall(data, size);
  return sum == 0xFFFFFFFF;
}
