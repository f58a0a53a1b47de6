/*
 * Keeps a raster picture in one GDI DIB section and loads, fills, saves and draws it. Decoded
 * pictures pass through _LoadDecoded into a fresh 24-bit section, which _NewDib swaps in for the
 * old bitmap once it exists. Size, depth and pixel address are not cached but asked from GDI on
 * each call, so they follow whatever bitmap is attached, and a pointer from GetBits ends with that
 * bitmap. Colour tables are reached by selecting the bitmap into a memory DC, so it must not be
 * selected elsewhere at that time. DrawArea chooses between a plain GDI stretch and the shared
 * GDI+ path.
 */
#include "TqChart/mapbase/TqImage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TqChart/foundation/TqParallel.h"
#include "TqChart/mapbase/TqImageRowDraw.h"
#include "platform/core/PathUtil.h"
#include "platform/core/Resources.h"
#include "platform/core/TqFileReplacement.h"
#include "platform/emf/MetaFileDC.h"
#include "platform/gdi/GdiPlusFlat.h"
#include "platform/gdi/TqDibCodec.h"
#include "platform/image/PLAnyPicDecoder.h"

namespace {

// The header with room for 256 colour entries (and one spare, as BITMAPINFO declares one).
constexpr size_t kBitmapInfoBytes = sizeof(BITMAPINFO) + 256 * sizeof(RGBQUAD);
// BITMAPINFO is a 40-byte header plus one 4-byte entry, so 44 + 256 * 4 = 1068.
static_assert(kBitmapInfoBytes == 1068);

// GetObject fills a whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
// returns the smaller BITMAP size. The size comparison therefore refuses such bitmaps as well as
// failed calls.
bool _GetDibSection(HBITMAP bitmap, DIBSECTION& ds) {
  return bitmap && GetObjectA(bitmap, sizeof(ds), &ds) == (int)sizeof(ds);
}

// The screen DC for palette realisation and pixel conversion, released on scope exit.
class ScreenDC {
 public:
  ScreenDC() : m_dc(::GetDC(nullptr)) {}
  ~ScreenDC() { ::ReleaseDC(nullptr, m_dc); }
  operator HDC() const { return m_dc; }

 private:
  HDC m_dc;
};

}  // namespace

CTqImage::CTqImage()
    : m_pMultiTable(nullptr),
      m_pDivideTable(nullptr),
      m_drawColorType(CopyColors),
      m_transparentColor(0xFFFFFF),
      m_stretchMode(COLORONCOLOR),
      m_opacity(0.5f),
      m_useGdi(0) {
  // Displays below 32 bits per pixel draw through plain GDI blits.
  ScreenDC screen;
  m_useGdi = ::GetDeviceCaps(screen, BITSPIXEL) < 32 ? 1 : 0;
}

CTqImage::~CTqImage() {
  delete[] m_pMultiTable;
  delete[] m_pDivideTable;
  DeleteContents();
}

void CTqImage::DeleteContents() {
  if (m_hObject) DeleteObject();
}

// Builds the new section completely before touching the old one, so a refused size or depth, or a
// failed allocation, returns false with the image as it was.
bool CTqImage::_NewDib(int width, int height, int bitsPerPixel, bool clear) {
  if (width <= 0 || height <= 0) return false;
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24) return false;

  // The zeroed block also sets the header fields not assigned below; an image size of 0 is allowed
  // for BI_RGB.
  BITMAPINFO* info = static_cast<BITMAPINFO*>(calloc(1, kBitmapInfoBytes));
  if (!info) return false;
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  // A positive height makes the section bottom-up, which the row arithmetic in this class relies
  // on.
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = (WORD)bitsPerPixel;
  h.biCompression = BI_RGB;
  // Gives 2, 16 or 256 entries for 1, 4 and 8 bits; with 0 for 24 bits the loop below does not
  // run.
  h.biClrUsed = bitsPerPixel == 24 ? 0 : (1u << bitsPerPixel);
  for (DWORD i = 0; i < h.biClrUsed; ++i) {
    // 1 bit: black and white; 4 and 8 bits: grey ramps.
    const BYTE g = bitsPerPixel == 1 ? (i ? 255 : 0) : bitsPerPixel == 4 ? BYTE(17 * i) : BYTE(i);
    // At 4 bits the factor 17 spreads the 16 entries over the full range: entry 1 is grey 17 and
    // entry 15 is grey 255.
    info->bmiColors[i] = RGBQUAD{g, g, g, 0};
  }
  void* bits = nullptr;
  // Without clear the pixel bytes are undefined, so a caller passing false has to write the pixels
  // before they are read.
  HBITMAP bitmap = clear ? ::CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0)
                         : ::TqCreateDibSectionUncleared(info, &bits);
  free(info);
  if (!bitmap) return false;
  // Attach expects a wrapper without a handle, so the old bitmap has to go first, and it can go
  // now because the new one exists.
  DeleteContents();
  Attach(bitmap);
  return true;
}

int CTqImage::CreateFilledBitmap(int width, int height, BYTE red, BYTE green, BYTE blue) {
  // Clearing is skipped because Init sets the pixels of a 24-bit image straight away.
  if (!_NewDib(width, height, 24, false)) return 0;
  Init(red, green, blue);
  return 1;
}

int CTqImage::CreateNewBitmap(int width, int height, int bitsPerPixel, int fill) {
  if (!_NewDib(width, height, bitsPerPixel, true)) return 0;
  BYTE* bits = GetBits();

  // Bounds the largest x*x + y*y, and with it y*y and x*y, to the int range. A 32768 x 32768 image
  // just passes with 2 * 32767^2 = 2147352578; one pixel more each way gives 2147483648 and takes
  // the general loop.
  if (fill && bitsPerPixel == 24 &&
      int64_t(width - 1) * (width - 1) + int64_t(height - 1) * (height - 1) <= INT32_MAX) {
    // The pattern below by running remainders of x*y, x+y and x*x+y*y, which
    // stay below the int range at this size; rows in parallel from a few
    // million pixels on.
    const int scan = GetScanLineWidth();
    const int threads = TqThreadsFor(size_t(width) * size_t(height), size_t(1) << 20);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int y = 0; y < height; ++y) {
      // The row address and the starting remainders depend on y alone, so rows share no state and
      // threads can take them in any order.
      BYTE* p = bits + (size_t)(height - 1 - y) * scan;  // y counts from the top
      const unsigned step = unsigned(y) % 255;
      // Moving from x to x + 1 adds y to the product, 1 to the sum and 2x + 1 to the square. For y
      // = 2 the square starts at 4, then adds 1 and 3 to give 5 and 8, which are 1 + 4 and 4 + 4.
      unsigned product = 0, sum = step, square = unsigned(y * y) % 255, odd = 1;  // odd: 2x + 1
      for (int x = 0; x < width; ++x, p += 3) {
        p[0] = BYTE(product);
        p[1] = BYTE(sum);
        p[2] = BYTE(square);
        // Both terms are below 255, so their sum is below 510 and one subtraction brings it back
        // into range without a division.
        if ((product += step) >= 255) product -= 255;
        if (++sum == 255) sum = 0;
        if ((square += odd) >= 255) square -= 255;
        if ((odd += 2) >= 255) odd -= 255;
      }
    }
  } else if (fill) {
    BYTE* base = static_cast<BYTE*>(bits);
    const int scan = GetScanLineWidth();
    for (int y = 0; y < height; ++y) {
      BYTE* row = base + (size_t)(height - 1 - y) * scan;  // y counts from the top
      for (int x = 0; x < width; ++x) {
        const unsigned int sq = unsigned(x * x + y * y);
        switch (bitsPerPixel) {
          case 1:
            // Squares of 14 pixels: a bit stays 0 only where both the column square and the row
            // square are even, so three quarters of the pattern is white.
            if ((x / 14) % 2 || (y / 14) % 2) {
              // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of byte 1.
              row[x / 8] |= BYTE(0x80 >> (x % 8));
            } else {
              row[x / 8] &= BYTE(~(0x80 >> (x % 8)));
            }
            break;
          case 4: {
            const BYTE v = BYTE(sq % 16);
            // Two pixels share a byte, the even column in the high half. The other half is masked
            // and kept, so writing one pixel does not wipe its neighbour.
            row[x / 2] = x % 2 ? BYTE((row[x / 2] & 0xF0) | v) : BYTE((row[x / 2] & 0x0F) | (v << 4));
            break;
          }
          case 8:
            row[x] = BYTE(sq % 255);
            break;
          default:
            row[3 * x] = BYTE(unsigned(x * y) % 255);
            row[3 * x + 1] = BYTE(unsigned(x + y) % 255);
            row[3 * x + 2] = BYTE(sq % 255);
            break;
        }
      }
    }
  }
  return 1;
}

// Gives the target a section with the same header, colour table and pixels; drawing settings and
// file name are left to CopyProperties. The target must be a different image, because its bitmap
// is dropped before the pixels are read from this one. If the new section cannot be made, the
// target ends up empty and the result is 0.
int CTqImage::Copy(CTqImage* target) {
  if (!m_hObject || !target) return 0;
  BITMAPINFO* info = GetBitmapInfo();
  if (!info) return 0;
  ScreenDC screen;
  CPalette palette;
  HPALETTE oldPalette = nullptr;
  if (GetPalette(&palette)) oldPalette = ::SelectPalette(screen, palette, FALSE);
  ::RealizePalette(screen);
  target->DeleteContents();
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  int ok = 0;
  if (bitmap) {
    // The section was made from this image's own header, so both have the same row width and the
    // rows, padding included, can be copied as one block.
    memcpy(bits, GetBits(), (size_t)GetScanLineWidth() * GetHeight());
    target->Attach(bitmap);
    ok = 1;
  }
  // The palette object is destroyed at the end of this function, so the DC has to let go of it
  // first.
  if (oldPalette) ::SelectPalette(screen, oldPalette, FALSE);
  free(info);
  return ok;
}

void CTqImage::CopyProperties(const CTqImage& other) {
  m_drawColorType = other.m_drawColorType;
  m_transparentColor = other.m_transparentColor;
  m_fileName = other.m_fileName;
  m_stretchMode = other.m_stretchMode;
  m_opacity = other.m_opacity;
  m_useGdi = other.m_useGdi;
}

// Does nothing for an image without a bitmap or of a depth other than 24 bits.
void CTqImage::Init(BYTE red, BYTE green, BYTE blue) {
  BYTE* bits = GetBits();
  if (!bits || GetBPP() != 24) return;
  const int width = GetWidth(), height = GetHeight(), scan = GetScanLineWidth();
  // One row is filled pixel by pixel and copied into the others. Images that
  // stay in the caches are filled on one thread: more only spin afterwards.
  const size_t rowBytes = 3 * size_t(width);
  for (BYTE* p = bits; p < bits + rowBytes; p += 3) {
    p[0] = blue;
    p[1] = green;
    p[2] = red;
  }
  const int threads = TqThreadsFor(size_t(scan) * size_t(height), kTqParallelBytes);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
  for (int y = 1; y < height; ++y) std::memcpy(bits + (size_t)y * scan, bits, rowBytes);
}

// ---- Loading and saving ----

int CTqImage::_LoadDecoded(const PLBmp& decoded) {
  const LONG width = decoded.GetWidth(), height = decoded.GetHeight();
  // Allocating here replaces the old bitmap, which is why the decoder has to finish first: an
  // exception it throws passes before the image is touched. A shortfall in SetDIBits comes later
  // and returns 0 with the new bitmap already in place.
  if (!CreateNewBitmap(width, height, 24, 1)) return 0;
  ScreenDC screen;
  // The full row count: a picture is loaded whole or reported as failed.
  const int rows =
      ::SetDIBits(screen, *this, 0, (UINT)height, decoded.GetBits(), decoded.GetBMI(), DIB_RGB_COLORS);
  // SetDIBits returns the number of rows it set, so a partial conversion also counts as failure.
  return rows == height ? 1 : 0;
}

int CTqImage::LoadFile(const CString& path) {
  if (_access(path, 0) != 0) return 0;
  PLWinBmp decoded;
  PLAnyPicDecoder decoder;
  decoder.MakeBmpFromFile(path, &decoded, 0);
  if (!_LoadDecoded(decoded)) return 0;
  // Recorded only after the pixels are in, so a failed load keeps the earlier name.
  m_fileName = path;
  return 1;
}

int CTqImage::LoadFromMemory(BYTE* data, int size) {
  PLWinBmp decoded;
  PLAnyPicDecoder decoder;
  decoder.MakeBmpFromMemory(data, size, &decoded, 0);
  if (!_LoadDecoded(decoded)) return 0;
  // A picture from memory has no file, so the name of an earlier one must not linger.
  m_fileName.Empty();
  return 1;
}

// Reads a packed DIB, which is a header, a colour table and pixel rows without a file header. The
// palette made from its colours goes to the caller's object, or to a temporary one when none is
// passed.
int CTqImage::LoadResource(HINSTANCE module, char* name, CPalette* palette) {
  if (!module) return 0;
  HRSRC resource = ::FindResourceA(module, name, RT_BITMAP);
  if (!resource) return 0;
  const DWORD size = ::SizeofResource(module, resource);
  const BYTE* packed = static_cast<const BYTE*>(::LockResource(::LoadResource(module, resource)));
  if (!packed || size < sizeof(BITMAPINFOHEADER)) return 0;
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(packed);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Assumes a full table for the depth: 64 bytes at 4 bits and 1024 at 8 bits, none above that.
  const size_t tableBytes = h.biBitCount <= 8 ? (size_t(1) << h.biBitCount) * sizeof(RGBQUAD) : 0;
  // Bits are rounded up to bytes, then to a multiple of 4: 10 pixels at 24 bits take 30 bytes,
  // stored as 32.
  const size_t scan = WidthToScanWidth(int((size_t(h.biWidth) * h.biBitCount + 7) / 8));
  // A negative height marks a top-down DIB; its size is needed here, not its sign.
  const size_t pixelBytes = scan * (size_t)std::abs(h.biHeight);
  // The resource must hold what its header declares.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biSize + tableBytes + pixelBytes > size) {
    return 0;
  }

  ScreenDC screen;
  CPalette temporary;
  CPalette* used = palette ? palette : &temporary;
  int count = 0;
  // Images above 8 bits have no table to build from, so a halftone palette stands in.
  if (!CreateDIBPalette(const_cast<BITMAPINFO*>(info), &count, used)) {
    used->DeleteObject();
    used->Attach(::CreateHalftonePalette(screen));
  }
  HPALETTE oldPalette = ::SelectPalette(screen, *used, FALSE);
  ::RealizePalette(screen);
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) memcpy(bits, packed + h.biSize + tableBytes, pixelBytes);
  // Deselects the palette before the temporary object is destroyed on return.
  if (oldPalette) ::SelectPalette(screen, oldPalette, FALSE);
  DeleteContents();
  if (bitmap) Attach(bitmap);
  return 1;
}

// Writes through CTqFileReplacement and passes the outcome to Commit, so the result covers both
// the writes and the final step.
int CTqImage::SaveFile(const CString& path) {
  BITMAPINFOHEADER header;
  if (!m_hObject || !GetBitmapInfoHeader(&header)) return 0;
  const int colours = GetColorCount();
  RGBQUAD table[256] = {};
  if (colours > 0 && !GetRgbColors(table)) return 0;
  const DWORD tableBytes = DWORD(colours * sizeof(RGBQUAD));
  const DWORD pixelBytes = DWORD(GetScanLineWidth()) * DWORD(GetHeight());

  CTqFileReplacement save;
  if (!save.Open(path)) return 0;
  FILE* file = save.Stream();
  // The 14-byte file header, little-endian.
  BYTE fileHeader[14] = {'B', 'M'};
  // Pixels start after both headers and the table: at byte 54 for 24 bits and at 14 + 40 + 1024 =
  // 1078 for 8 bits.
  const DWORD offset = 14 + sizeof(BITMAPINFOHEADER) + tableBytes;
  const DWORD fileSize = offset + pixelBytes;
  // Copied bytewise because offset 2 is not aligned for a DWORD. Bytes 6 to 9 are reserved in the
  // format and stay 0.
  memcpy(fileHeader + 2, &fileSize, 4);
  memcpy(fileHeader + 10, &offset, 4);
  // Once one write fails, the && chain skips the rest and ok stays false through to Commit.
  bool ok = fwrite(fileHeader, 1, sizeof(fileHeader), file) == sizeof(fileHeader);
  ok = ok && fwrite(&header, 1, sizeof(header), file) == sizeof(header);
  ok = ok && (tableBytes == 0 || fwrite(table, 1, tableBytes, file) == tableBytes);
  // A bitmap file uses the same bottom-up order and 4-byte row padding as the section, so the
  // pixel memory goes out in one piece.
  ok = ok && fwrite(GetBits(), 1, pixelBytes, file) == pixelBytes;
  return save.Commit(ok) ? 1 : 0;
}

CString CTqImage::GetFileName(int full) const {
  if (full) return m_fileName;
  char name[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(m_fileName, nullptr, nullptr, name, ext);
  return CString(name) + ext;
}

// ---- Geometry and bits ----

int CTqImage::GetWidth(HBITMAP bitmap) const {
  BITMAP bm;
  if (!bitmap) bitmap = (HBITMAP)m_hObject;
  return bitmap && ::GetObjectA(bitmap, sizeof(bm), &bm) ? bm.bmWidth : 0;
}

int CTqImage::GetHeight(HBITMAP bitmap) const {
  BITMAP bm;
  if (!bitmap) bitmap = (HBITMAP)m_hObject;
  return bitmap && ::GetObjectA(bitmap, sizeof(bm), &bm) ? bm.bmHeight : 0;
}

int CTqImage::GetScanLineWidth(HBITMAP bitmap) const {
  BITMAP bm;
  if (!bitmap) bitmap = (HBITMAP)m_hObject;
  if (!bitmap || !::GetObjectA(bitmap, sizeof(bm), &bm)) return 0;
  // Derived from width and depth rather than read from the bitmap, always padded to 4 bytes: 10
  // pixels at 1 bit need 2 bytes and give 4.
  return WidthToScanWidth(int((bm.bmWidth * bm.bmBitsPixel + 7) / 8));
}

// Answers 0 when there is no bitmap or it is not a DIB section, which callers use as the sign that
// no pixels can be reached.
int CTqImage::GetBPP() const {
  DIBSECTION ds;
  return _GetDibSection((HBITMAP)m_hObject, ds) ? ds.dsBm.bmBitsPixel : 0;
}

// The pointer leads into the section's own memory, so it must not be freed and is void once the
// bitmap is replaced or deleted.
BYTE* CTqImage::GetBits() const {
  DIBSECTION ds;
  return _GetDibSection((HBITMAP)m_hObject, ds) ? static_cast<BYTE*>(ds.dsBm.bmBits) : nullptr;
}

int CTqImage::GetColorCount() const {
  switch (GetBPP()) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

BITMAPINFO* CTqImage::GetBitmapInfo() const {
  DIBSECTION ds;
  if (!_GetDibSection((HBITMAP)m_hObject, ds)) return nullptr;
  BITMAPINFO* info = static_cast<BITMAPINFO*>(calloc(1, kBitmapInfoBytes));
  if (!info) return nullptr;
  info->bmiHeader = ds.dsBmih;
  // Images above 8 bits keep the zeroed entries.
  if (ds.dsBmih.biBitCount <= 8) GetRgbColors(info->bmiColors);
  return info;
}

BITMAPINFOHEADER* CTqImage::GetBitmapInfoHeader(BITMAPINFOHEADER* out) const {
  DIBSECTION ds;
  if (!_GetDibSection((HBITMAP)m_hObject, ds)) return nullptr;
  // The caller owns this block only if it passed null; otherwise the result is its own buffer.
  if (!out) out = static_cast<BITMAPINFOHEADER*>(calloc(1, sizeof(BITMAPINFOHEADER)));
  if (out) *out = ds.dsBmih;
  return out;
}

RGBQUAD* CTqImage::GetRgbColors(RGBQUAD* out) const {
  const int colours = GetColorCount();
  if (colours == 0) return nullptr;
  HDC memory = ::CreateCompatibleDC(nullptr);
  if (!memory) return nullptr;
  // Remembers who owns the buffer, so that a failed read frees a block made here but never the
  // caller's.
  const bool allocated = out == nullptr;
  if (allocated) out = static_cast<RGBQUAD*>(calloc(colours, sizeof(RGBQUAD)));
  if (out) {
    // GetDIBColorTable reads the table of the bitmap selected into the DC. GDI lets a bitmap be in
    // one DC at a time, so it is selected out again right after.
    HGDIOBJ old = ::SelectObject(memory, m_hObject);
    const UINT read = ::GetDIBColorTable(memory, 0, colours, out);
    ::SelectObject(memory, old);
    if (read == 0 && allocated) {
      free(out);
      out = nullptr;
    } else if (read == 0) {
      out = nullptr;
    }
  }
  ::DeleteDC(memory);
  return out;
}

COLORREF CTqImage::GetColorAt(int x, int y) {
  const int width = GetWidth(), height = GetHeight();
  const BYTE* bits = GetBits();
  if (!bits || x < 0 || y < 0 || x >= width || y >= height) return 0;
  // Turns a row counted from the top into a stored row: in an image 100 high, y = 0 is stored row
  // 99.
  const BYTE* row = bits + (size_t)(height - 1 - y) * GetScanLineWidth();
  const int bpp = GetBPP();
  if (bpp == 24) return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  // A 1-bit pixel is reported as white or black by its bit alone, without consulting the colour
  // table.
  if (bpp == 1) return (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
  if (bpp != 4 && bpp != 8) return 0;
  // At 4 bits, column 5 is the low half of byte 2 and column 4 its high half.
  const int index = bpp == 8 ? row[x] : (x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
  // Each lookup at 4 or 8 bits allocates and fills a whole info block, so this suits single pixels
  // better than loops over an image.
  BITMAPINFO* info = GetBitmapInfo();
  if (!info) return 0;
  const RGBQUAD c = info->bmiColors[index];
  free(info);
  return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
}

// ---- Palettes ----

int CTqImage::CreateDIBPalette(BITMAPINFO* info, int* count, CPalette* palette) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount > 8) {
    *count = 0;
    // Not an allocation failure: a depth above 8 bits simply has no table, and LoadResource
    // answers this 0 with a halftone palette.
    return 0;
  }
  *count = 1 << h.biBitCount;
  LOGPALETTE* log =
      static_cast<LOGPALETTE*>(calloc(1, sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (size_t)*count));
  if (!log) return 0;
  log->palVersion = 0x300;
  log->palNumEntries = (WORD)*count;
  for (int i = 0; i < *count; ++i) {
    const RGBQUAD& c = info->bmiColors[i];
    // RGBQUAD stores blue first and PALETTEENTRY red first, so the channels are assigned by name.
    log->palPalEntry[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
  }
  // CreatePalette attaches a new handle and needs an empty object; on failure the caller's palette
  // is left empty.
  palette->DeleteObject();
  const BOOL made = palette->CreatePalette(log);
  free(log);
  return made ? 1 : 0;
}

int CTqImage::GetPalette(CPalette* palette) {
  DIBSECTION ds;
  if (!palette || !_GetDibSection((HBITMAP)m_hObject, ds)) return 0;
  palette->DeleteObject();
  const BITMAPINFOHEADER& h = ds.dsBmih;
  // A zero count means the full range of the depth. At 24 bits that is 16777216, which goes to the
  // halftone branch below; the 64-bit constant keeps the shift defined at 32 bits too.
  const unsigned long long colours = h.biClrUsed ? h.biClrUsed : (1ull << h.biBitCount);
  ScreenDC screen;
  if (colours > 256) return palette->CreateHalftonePalette(CDC::FromHandle(screen)) ? 1 : 0;

  RGBQUAD table[256];
  HDC memory = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(memory, m_hObject);
  const UINT read = ::GetDIBColorTable(memory, 0, (UINT)colours, table);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  LOGPALETTE* log = static_cast<LOGPALETTE*>(calloc(1, sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY)));
  if (!log) return 0;
  log->palVersion = 0x300;
  // Only the entries actually read are declared, since the rest of the local table is not
  // initialised.
  log->palNumEntries = (WORD)read;
  for (UINT i = 0; i < read; ++i) {
    log->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  }
  const BOOL made = palette->CreatePalette(log);
  free(log);
  return made ? 1 : 0;
}

// Replaces the image's colour table with the palette's colours. Pixel indices are not remapped, so
// the picture changes colour wherever the two tables differ.
int CTqImage::ImportPalette(CPalette* palette) {
  if (!palette || !palette->m_hObject) return 0;
  HDC memory = ::CreateCompatibleDC(nullptr);
  if (!memory) return 0;
  // SetDIBColorTable in PalToDib works on the bitmap selected into the DC, so the image has to be
  // selected first.
  HGDIOBJ old = ::SelectObject(memory, m_hObject);
  PalToDib(memory, *palette);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  return 1;
}

int CTqImage::PalToDib(HDC dc, HPALETTE palette) {
  if (!palette) return 1;
  // With no buffer the call returns the number of entries, which sizes both arrays.
  const UINT count = ::GetPaletteEntries(palette, 0, 0, nullptr);
  // At least one element is requested, because calloc may return null for zero and that would be
  // taken for lack of memory.
  PALETTEENTRY* entries = static_cast<PALETTEENTRY*>(calloc(count ? count : 1, sizeof(PALETTEENTRY)));
  RGBQUAD* colours = static_cast<RGBQUAD*>(calloc(count ? count : 1, sizeof(RGBQUAD)));
  if (!entries || !colours) {
    free(entries);
    free(colours);
    return 2;
  }
  ::GetPaletteEntries(palette, 0, count, entries);
  for (UINT i = 0; i < count; ++i)
    colours[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  ::SetDIBColorTable(dc, 0, count, colours);
  free(entries);
  free(colours);
  return 0;
}

void CTqImage::SetTransparency(float t) {
  // The opacity is stored, not the transparency: t = 0.25 gives 0.75. Values out of range, and
  // NaN, leave the old setting.
  if (t >= 0.0f && t <= 1.0f) m_opacity = 1.0f - t;
}

// ---- Drawing ----

int CTqImage::Draw(CDC* dc, int x, int y, int width, int height) {
  // Zero source sizes are below 1, so the drawing functions replace them with the full image.
  return DrawArea(dc, x, y, width, height, 0, 0, 0, 0);
}

int CTqImage::DrawArea(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight) {
  if (!dc || !m_hObject) return 0;
  // Metafile DCs and images set to GDI take a plain copy here, so the draw colour type,
  // transparent colour and opacity have no effect on them.
  if (m_useGdi || dc->IsKindOf(RUNTIME_CLASS(CMetaFileDC))) {
    return CopyColorsUsingGdi(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
  }
  switch (m_drawColorType) {
    case CopyColors:
      return CopyColorsPlain(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
    case CopyColorsWithTransparancy:
      return CopyColorsWithTransparency(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
    case blendColors:
      return AlphaBlendColors(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
    default:
      return 0;
  }
}

int CTqImage::CopyColorsPlain(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight) {
  return _DrawWithGdiPlus(dc, CopyColors, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
}

int CTqImage::CopyColorsWithTransparency(CDC* dc, int x, int y, int width, int height, int sourceX,
                                         int sourceY, int sourceWidth, int sourceHeight) {
  return _DrawWithGdiPlus(dc, CopyColorsWithTransparancy, x, y, width, height, sourceX, sourceY, sourceWidth,
                          sourceHeight);
}

int CTqImage::AlphaBlendColors(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                               int sourceWidth, int sourceHeight) {
  return _DrawWithGdiPlus(dc, blendColors, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
}

int CTqImage::_DrawWithGdiPlus(CDC* dc, int mode, int x, int y, int width, int height, int sourceX,
                               int sourceY, int sourceWidth, int sourceHeight) {
  const int imageWidth = GetWidth(), imageHeight = GetHeight();
  const int oldMode = dc->SetStretchBltMode(m_stretchMode);
  BITMAPINFO* info = GetBitmapInfo();
  // The position is used only here; the draws below place the picture at 0, 0 of this graphics
  // object.
  GpGraphics* graphics = TqImageDrawGraphics(dc, x, y);
  if (width < 1) width = imageWidth;
  if (height < 1) height = imageHeight;
  if (sourceWidth < 1) sourceWidth = imageWidth;
  if (sourceHeight < 1) sourceHeight = imageHeight;

  // 0 where the pixels could not reach the device (a source too large for it).
  int drawn = 1;
  if (info && graphics) {
    // The mode acts through these attributes, which both the direct copy and the scaled draw
    // receive, so the two routes share one set of colour rules.
    GpImageAttributes* attributes = TqImageDrawAttributes(mode, m_transparentColor, m_opacity);
    // Unscaled onto a plain image: straight into the target's bytes.
    const bool copied = width == sourceWidth && height == sourceHeight &&
                        TqDrawDibUnscaled(graphics, info, GetBits(), 0, 0, sourceX, sourceY, sourceWidth,
                                          sourceHeight, attributes);
    GpBitmap* bitmap = nullptr;
    // Drawn before the image changes or goes: the bitmap reads the image's own rows.
    if (!copied && TqCreateBitmapOverDib(info, GetBits(), &bitmap) != Ok) drawn = 0;
    if (bitmap) {
      // Sets a resolution at which the source has the target's physical size: 200 source pixels
      // drawn 100 wide on a 96 dpi device give 192 dpi.
      GdipBitmapSetResolution(bitmap, REAL(double(sourceWidth) * dc->GetDeviceCaps(LOGPIXELSX) / width),
                              REAL(double(sourceHeight) * dc->GetDeviceCaps(LOGPIXELSY) / height));
      if (GdipDrawImageRectRect(graphics, bitmap, 0, 0, REAL(width), REAL(height), REAL(sourceX),
                                REAL(sourceY), REAL(sourceWidth), REAL(sourceHeight), UnitPixel, attributes,
                                nullptr, nullptr) != Ok)
        drawn = 0;
      GdipDisposeImage(bitmap);
    }
    if (attributes) GdipDisposeImageAttributes(attributes);
  }
  if (graphics) GdipDeleteGraphics(graphics);
  // Released after the GDI+ bitmap built from it has been disposed of; free accepts null if the
  // block was never made.
  free(info);
  dc->SetStretchBltMode(oldMode);
  return drawn;
}

int CTqImage::CopyColorsUsingGdi(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                                 int sourceWidth, int sourceHeight) {
  if (width < 1) width = GetWidth();
  if (height < 1) height = GetHeight();
  if (sourceWidth < 1) sourceWidth = GetWidth();
  if (sourceHeight < 1) sourceHeight = GetHeight();
  CDC memory;
  if (!memory.CreateCompatibleDC(dc)) return 1;
  // The image selects itself into the memory DC as the source of the stretch, which GDI refuses
  // while the bitmap is selected into another DC.
  CBitmap* old = memory.SelectObject(static_cast<CBitmap*>(this));
  const int oldMode = dc->SetStretchBltMode(m_stretchMode);
  dc->StretchBlt(x, y, width, height, &memory, sourceX, sourceY, sourceWidth, sourceHeight, SRCCOPY);
  dc->SetStretchBltMode(oldMode);
  // The image has to leave the DC before the DC is deleted, or later selections in GetRgbColors
  // and GetPalette would fail.
  memory.SelectObject(old);
  memory.DeleteDC();
  return 1;
}
