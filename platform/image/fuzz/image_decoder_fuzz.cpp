// libFuzzer target: the any-format picture decoder on bytes in memory, with
// every conversion. Seeds: BMP and PNG files our image DCs save, a metafile
// our recording DC writes, and small files of the other formats.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/emf/EnhMetaFile.h"
#include "platform/gdi/Gdi.h"
#include "platform/image/PLAnyPicDecoder.h"

namespace {

void WriteText(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void WriteSeeds(const std::string& dir) {
  for (int bits : {1, 4, 8, 24, 32}) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The header with a full palette of grey levels for the indexed depths.
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[256];
    } info{};
    info.header = {sizeof(BITMAPINFOHEADER), 7, 5, 1, (WORD)bits, BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) info.colours[i] = RGBQUAD{(BYTE)i, (BYTE)i, (BYTE)(255 - i), 0};
    void* pixels = nullptr;
    HBITMAP bitmap =
        CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 7, 5};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SetPixel(dc, 2, 2, RGB(200, 30, 60));
    SelectObject(dc, old);
    TqSaveBitmapAsBmp(bitmap, (dir + "/b" + std::to_string(bits) + ".bmp").c_str());
    TqSaveBitmapAsPng(bitmap, (dir + "/b" + std::to_string(bits) + ".png").c_str());
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC meta = CreateEnhMetaFileA(nullptr, (dir + "/m.emf").c_str(), nullptr, nullptr);
  Rectangle(meta, 0, 0, 20, 10);
  DeleteEnhMetaFile(CloseEnhMetaFile(meta));
  WriteText(dir + "/g.pgm", std::string("P5 3 2 255\n") + std::string("\x01\x40\x80\xff\x10\x20", 6));
  WriteText(dir + "/c.ppm", std::string("P3\n2 1\n255\n255 0 0 0 0 255\n"));
  // An 8-bit grey TGA of 2 x 1 pixels and a run-length one.
  WriteText(dir + "/t.tga", std::string("\0\0\3\0\0\0\0\0\0\0\0\0\2\0\1\0\x08\0\x10\x20", 20));
  WriteText(dir + "/r.tga", std::string("\0\0\x0b\0\0\0\0\0\0\0\0\0\4\0\1\0\x08\0\x83\x55", 20));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  for (int bits : {0, 32}) {
    PLWinBmp bmp;
    try {
      PLAnyPicDecoder().MakeBmpFromMemory(data, static_cast<int>(size), &bmp, bits);
      if (bmp.GetBits()) {
        // Touch the last byte the picture claims to have.
        volatile unsigned char last =
            bmp.GetBits()[static_cast<size_t>(bmp.GetBytesPerLine()) * bmp.GetHeight() - 1];
        (void)last;
      }
    } catch (const PLTextException&) {
    }
  }
  return 0;
}
