// libFuzzer target: metafile bytes loaded, played onto an image DC and drawn
// by the decoders' hook. Seeds: metafiles our recording DC writes.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/emf/EnhMetaFile.h"
#include "platform/image/PLAnyPicDecoder.h"

namespace {

// A 64 x 48 memory DC on a 24-bit DIB section.
struct ImageDC {
  // Created by its initializer, before the constructor body needs it for the bitmap.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  ImageDC() {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, 48, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~ImageDC() {
    // The order matters: the bitmap has to leave the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Every kind of record the player knows, recorded by our own DC.
void WriteSeeds(const std::string& dir) {
  // The description is two strings, each ended by a null; the literal's own null closes the list.
  HDC meta = CreateEnhMetaFileA(nullptr, (dir + "/scene.emf").c_str(), nullptr, "fuzz\0seed\0");
  HPEN pen = CreatePen(PS_DASH, 1, RGB(255, 0, 0));
  const LOGBRUSH lb{BS_SOLID, RGB(0, 0, 255), 0};
  const DWORD dashes[2] = {4, 2};
  HPEN geometric = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &lb, 2, dashes);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
  HBRUSH solid = CreateSolidBrush(RGB(200, 100, 0));
  SelectObject(meta, pen);
  SelectObject(meta, hatch);
  Rectangle(meta, 1, 1, 30, 20);
  Ellipse(meta, 5, 5, 40, 30);
  Arc(meta, 0, 0, 20, 20, 20, 10, 0, 10);
  Pie(meta, 10, 10, 30, 30, 30, 20, 10, 20);
  Chord(meta, 10, 10, 30, 30, 30, 20, 10, 20);
  SelectObject(meta, geometric);
  // Seven points suit all three calls below: a polyline, two Bézier curves (a start and three more
  // points for each curve, 1 + 2 * 3) and polygons of 3 + 4 points.
  const POINT pts[7] = {{0, 0}, {10, 30}, {20, 5}, {30, 25}, {40, 0}, {50, 30}, {60, 10}};
  Polyline(meta, pts, 7);
  PolyBezier(meta, pts, 7);
  const INT counts[2] = {3, 4};
  SelectObject(meta, solid);
  PolyPolygon(meta, pts, counts, 2);
  MoveToEx(meta, 3, 3, nullptr);
  LineTo(meta, 50, 40);
  // The restore after the text undoes the mapping, clip, transform and font, so the later records
  // are placed in plain units again.
  SaveDC(meta);
  SetMapMode(meta, MM_ANISOTROPIC);
  SetWindowExtEx(meta, 10, 10, nullptr);
  SetViewportExtEx(meta, 20, 15, nullptr);
  IntersectClipRect(meta, 0, 0, 20, 20);
  // World transforms are accepted only in advanced mode. The matrix is a pure rotation, as 0.8² +
  // 0.6² = 1, plus a shift by (5, 5).
  SetGraphicsMode(meta, GM_ADVANCED);
  const XFORM turn{0.8f, 0.6f, -0.6f, 0.8f, 5, 5};
  SetWorldTransform(meta, &turn);
  LOGFONTA font{};
  font.lfHeight = -12;
  // In tenths of a degree, so the text rises at 30 degrees.
  font.lfEscapement = 300;
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "DejaVu Sans");
  HFONT f = CreateFontIndirectA(&font);
  SelectObject(meta, f);
  SetTextColor(meta, RGB(10, 20, 30));
  SetBkMode(meta, OPAQUE);
  const INT dx[3] = {5, 6, 7};
  const RECT clip{0, 0, 30, 10};
  ExtTextOutA(meta, 2, 2, ETO_OPAQUE | ETO_CLIPPED, &clip, "Abc", 3, dx);
  RestoreDC(meta, -1);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Two pixels take 6 bytes and each row is padded to 8, hence 16 bytes.
  const BYTE bits[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  StretchDIBits(meta, 40, 20, 10, 10, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  SetPixel(meta, 1, 1, RGB(1, 2, 3));
  const RECT fill{50, 30, 60, 40};
  FillRect(meta, &fill, solid);
  HENHMETAFILE done = CloseEnhMetaFile(meta);
  // Frees the handle only; the file stays as the seed.
  DeleteEnhMetaFile(done);
  for (HGDIOBJ o : {(HGDIOBJ)pen, (HGDIOBJ)geometric, (HGDIOBJ)hatch, (HGDIOBJ)solid, (HGDIOBJ)f})
    DeleteObject(o);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Runs once before the first input, and writes seeds only when the variable names a directory.
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(size), data);
  if (metafile) {
    // A fresh target for each input, so a result does not depend on the inputs before it.
    ImageDC target;
    const RECT area{2, 3, 60, 45};
    PlayEnhMetaFile(target.dc, metafile, &area);
    // Right and bottom lie before left and top, which plays the picture flipped both ways.
    const RECT mirrored{60, 45, 2, 3};
    PlayEnhMetaFile(target.dc, metafile, &mirrored);
    DeleteEnhMetaFile(metafile);
  }
  std::vector<unsigned char> rows;
  LONG width = 0, height = 0;
  std::string error;
  // Runs even when loading failed above, as the decoders hand over raw bytes. The limit of 96 * 96
  // = 9216 pixels keeps an input whose header asks for a huge picture quick to draw.
  TqRasterizeEnhMetaFile(data, size, rows, width, height, error, 96 * 96);
  return 0;
}
