// libFuzzer target: the picture decoder on arbitrary bytes taken as a Mac PICT
// file. A picture either decodes or raises the decoder's exception; whatever
// decodes is read to its last pixel and, as a host does, loaded as a picture
// and drawn into a small image (the target's size from the input's last byte;
// the whole picture, then a part or a mirror of it by the byte before), and
// its bitmap handle taken.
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
  const int part = size > 1 ? data[size - 2] % 3 : 0;
  if (part == 1)
    picture->Render(dc.GetSafeHdc(), 1, 2, side / 2, side, width / 3, height / 2, width / 2, -height / 3,
                    nullptr);
  if (part == 2) picture->Render(dc.GetSafeHdc(), side, 0, -side, side, width, 0, -width, height, nullptr);
  OLE_HANDLE handle = 0;
  picture->get_Handle(&handle);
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
