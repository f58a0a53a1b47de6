/*
 * Draws images onto a device context through flat GDI+ style calls, and copies 24-bit images
 * straight into a bitmap where no blending or scaling is needed. A graphics keeps a world
 * transform and a page unit, which ToDevice folds into one affine. Drawing goes from
 * GdipDrawImageRectRect to the image's DrawTo, which clamps the source and cuts it into tiles;
 * _DrawTile then decodes, recolours and premultiplies each tile and hands it to the device.
 * TqDrawDibUnscaled takes the short way instead: TqUnscaledRowCopy::Prepare decides whether it
 * applies and which rows show, and CopyRow then writes them.
 */
#include "platform/gdi/GdiPlusFlat.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/TqCairoDevice.h"
#include "platform/gdi/TqDibCodec.h"

// ---- Graphics ----

TqAffine GpGraphics::ToDevice() const {
  double perUnit = 1;  // device pixels per page unit
  // The horizontal resolution serves both axes. Without a DC, 96 is assumed.
  int dpi = m_dc ? m_dc->GetDeviceCaps(LOGPIXELSX) : 96;
  switch (m_pageUnit) {
    case UnitPoint:
      // At 300 dpi a point is 300 / 72 = 4.17 pixels, so 72 points span 300 pixels.
      perUnit = dpi / 72.0;
      break;
    case UnitInch:
      perUnit = dpi;
      break;
    case UnitDocument:
      perUnit = dpi / 300.0;
      break;
    case UnitMillimeter:
      perUnit = dpi / 25.4;
      break;
    case UnitDisplay:  // pixels on displays, 1/100 inch on printers
      perUnit = (m_dc && m_dc->GetKind() == TqDevice::ePrinter) ? dpi / 100.0 : 1;
      break;
    // UnitPixel ends here and keeps the factor 1.
    default:
      break;
  }
  TqAffine page;
  page.xx = page.yy = perUnit * m_pageScale;
  // A DC in the advanced graphics mode turns what is drawn through it by its
  // world transform, images included.
  if (m_dc && m_dc->State().graphicsMode == GM_ADVANCED)
    return m_world.Then(page).Then(TqAffine::FromXform(m_dc->State().world));
  // World first, then page: a world translation is in page units, so a shift of 10 with UnitInch
  // at 96 dpi moves the drawing 960 pixels.
  return m_world.Then(page);
}

// The caller owns the new graphics and ends it with GdipDeleteGraphics, which leaves the DC itself
// alone.
GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
  if (!hdc || !graphics) return InvalidParameter;
  *graphics = new GpGraphics(hdc);
  return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  delete graphics;
  return Ok;
}

GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit) {
  // UnitWorld is the low end of the range test and passes it, so it is refused separately.
  if (!graphics || unit < UnitWorld || unit > UnitMillimeter || unit == UnitWorld) return InvalidParameter;
  graphics->m_pageUnit = unit;
  return Ok;
}

GpStatus GdipGetPageUnit(GpGraphics* graphics, GpUnit* unit) {
  if (!graphics || !unit) return InvalidParameter;
  *unit = graphics->m_pageUnit;
  return Ok;
}

// Append: the new transform applies after the current one; prepend: before it.
static GpStatus _Compose(GpGraphics* graphics, const TqAffine& t, GpMatrixOrder order) {
  // Tested here for the translate and rotate calls, which pass their graphics on unchecked.
  if (!graphics) return InvalidParameter;
  // a.Then(b) applies a first. With a 90 degree rotation set and a translation by (10, 0) added,
  // the origin lands on (10, 0) when appended, but on (0, 10) when prepended, since the shift is
  // then rotated too.
  graphics->m_world = order == MatrixOrderAppend ? graphics->m_world.Then(t) : t.Then(graphics->m_world);
  return Ok;
}

GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, GpMatrixOrder order) {
  TqAffine t;
  t.x0 = dx, t.y0 = dy;
  return _Compose(graphics, t, order);
}

GpStatus GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, GpMatrixOrder order) {
  // An angle of 0 gives exactly 1 and 0, so the exact tests on xy and yx made when drawing still
  // hold after it.
  double a = angle * 3.14159265358979323846 / 180.0;
  TqAffine r;
  r.xx = std::cos(a), r.xy = -std::sin(a);
  r.yx = std::sin(a), r.yy = std::cos(a);
  return _Compose(graphics, r, order);
}

GpStatus GdipResetWorldTransform(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  graphics->m_world = TqAffine();
  return Ok;
}

// ---- Bitmaps ----

GpBitmap::GpBitmap(UINT width, UINT height)
    : m_width(width), m_height(height), m_pixels((size_t)width * height) {}
GpBitmap::~GpBitmap() = default;

namespace {

// Whether a DIB can be a bitmap: Ok, or why not.
GpStatus _CheckDib(const BITMAPINFO* info, const void* bits, GpBitmap** bitmap) {
  if (!info || !bits || !bitmap) return InvalidParameter;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A negative height is valid and means rows stored top-down; a negative width has no such
  // meaning and is refused.
  if (h.biCompression != BI_RGB || !TqDibBitCountSupported(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0)
    return InvalidParameter;
  // The product is taken in 64 bits so it cannot wrap. The limit is 2^28 pixels, 1 GiB as a 32-bit
  // copy: 16,384 x 16,384 just passes. It also binds bitmaps that only read a DIB.
  if ((int64_t)h.biWidth * std::abs(h.biHeight) > (int64_t)1 << 28) return OutOfMemory;
  return Ok;
}

// Row y (top-down) of a DIB as 0xAARRGGBB: DIB pixels are opaque.
void _DecodeOpaqueRow(const BITMAPINFO* info, const BYTE* bits, LONG y, ARGB* out) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const LONG height = std::abs(h.biHeight);
  // With biHeight 100 the rows are stored bottom-up, so row 0 is stored row 99; with -100 it is
  // stored row 0.
  const BYTE* row =
      bits + (size_t)TqDibRowBytes(h.biWidth, h.biBitCount) * (h.biHeight < 0 ? y : height - 1 - y);
  TqDecodeDibRow(row, h.biBitCount, info->bmiColors, TqDibColorCount(h), h.biWidth, out);
  // Sets alpha whatever the decoder left in the top byte, so the fourth byte of a 32-bit DIB never
  // acts as transparency.
  for (LONG x = 0; x < h.biWidth; ++x) out[x] |= 0xFF000000u;
}

}  // namespace

// Decodes every row now, so the bits may go once this returns. The output pointer is written only
// on success; the caller frees the bitmap with GdipDisposeImage.
GpStatus GdipCreateBitmapFromGdiDib(const BITMAPINFO* info, void* bits, GpBitmap** bitmap) {
  if (const GpStatus status = _CheckDib(info, bits, bitmap); status != Ok) return status;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const LONG height = std::abs(h.biHeight);
  auto* bm = new GpBitmap((UINT)h.biWidth, (UINT)height);
  for (LONG y = 0; y < height; ++y)
    _DecodeOpaqueRow(info, (const BYTE*)bits, y, bm->Pixels() + (size_t)y * h.biWidth);
  *bitmap = bm;
  return Ok;
}

GpStatus TqCreateBitmapOverDib(const BITMAPINFO* info, const void* bits, GpBitmap** bitmap) {
  if (const GpStatus status = _CheckDib(info, bits, bitmap); status != Ok) return status;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Height 0 keeps the pixel vector empty; the real height is set afterwards, so Height() and
  // DrawTo see the full size.
  auto* bm = new GpBitmap((UINT)h.biWidth, 0);
  bm->m_height = (UINT)std::abs(h.biHeight);
  const BYTE* header = (const BYTE*)info;
  // Header and colour table are copied as one block because _DecodeOpaqueRow reads them back
  // through a BITMAPINFO pointer. The caller's header may therefore go, unlike its bits.
  bm->m_dibInfo.assign(header, header + sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * TqDibColorCount(h));
  // A non-null m_dibBits is what makes _Row decode from the DIB instead of reading m_pixels.
  bm->m_dibBits = (const BYTE*)bits;
  *bitmap = bm;
  return Ok;
}

const ARGB* GpBitmap::_Row(int y, std::vector<ARGB>& row) const {
  // The caller keeps y within the height. A held bitmap returns a pointer into its own pixels and
  // leaves the buffer alone; a DIB row lasts only until the buffer is used again.
  if (!m_dibBits) return m_pixels.data() + (size_t)y * m_width;
  row.resize(m_width);
  _DecodeOpaqueRow((const BITMAPINFO*)m_dibInfo.data(), m_dibBits, y, row.data());
  return row.data();
}

GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, REAL xdpi, REAL ydpi) {
  // Written as !(x > 0) so that NaN is refused along with zero and negative values.
  if (!bitmap || !(xdpi > 0) || !(ydpi > 0)) return InvalidParameter;
  bitmap->m_dpiX = xdpi, bitmap->m_dpiY = ydpi;
  return Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
  if (!image || !width) return InvalidParameter;
  *width = image->Width();
  return Ok;
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
  if (!image || !height) return InvalidParameter;
  *height = image->Height();
  return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
  if (!image) return InvalidParameter;
  // The virtual destructor lets one call free every kind of image.
  delete image;
  return Ok;
}

// ---- Image attributes ----

ARGB GpImageAttributes::Apply(ARGB p) const {
  // The key is tested on the original colour, before the matrix can change it, and ignores the
  // pixel's alpha. A match becomes 0, fully transparent, and skips the matrix.
  if (m_keyEnabled) {
    auto within = [&](int shift) {
      unsigned v = (p >> shift) & 0xFF;
      // Both ends count. With low 0x000000 and high 0x101010, 0x0A0A0A matches, but 0x0A0A20 does
      // not, its blue being above 0x10.
      return v >= ((m_keyLow >> shift) & 0xFF) && v <= ((m_keyHigh >> shift) & 0xFF);
    };
    if (within(16) && within(8) && within(0)) return 0;
  }
  if (!m_matrixEnabled) return p;
  // The constant 1 makes the matrix's fifth row an offset added to each channel.
  double in[5] = {((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0,
                  (p >> 24) / 255.0, 1};
  unsigned out[4];
  for (int c = 0; c < 4; ++c) {
    double v = 0;
    for (int r = 0; r < 5; ++r) v += in[r] * m_matrix.m[r][c];
    // Clamped before rounding, so each result fits its byte. With only m[3][3] changed from the
    // identity, to 0.5, an alpha of 255 gives 127.5, rounded to 128.
    out[c] = (unsigned)std::lround(std::clamp(v, 0.0, 1.0) * 255);
  }
  return (out[3] << 24) | (out[0] << 16) | (out[1] << 8) | out[2];
}

// New attributes have key and matrix off, so Apply returns pixels unchanged until one is set.
GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes) {
  if (!attributes) return InvalidParameter;
  *attributes = new GpImageAttributes;
  return Ok;
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes) {
  if (!attributes) return InvalidParameter;
  delete attributes;
  return Ok;
}

GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                         ARGB low, ARGB high) {
  // Both accepted types write the same fields, so a later call with either replaces the earlier
  // setting.
  if (!attributes || (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap))
    return InvalidParameter;
  attributes->m_keyEnabled = enable != FALSE;
  attributes->m_keyLow = low, attributes->m_keyHigh = high;
  return Ok;
}

GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                           const ColorMatrix* matrix, const ColorMatrix*,
                                           ColorMatrixFlags flags) {
  if (!attributes || (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap))
    return InvalidParameter;
  // Switching the matrix off needs neither a matrix nor default flags. The gray matrix is not
  // read.
  if (enable && (!matrix || flags != ColorMatrixFlagsDefault))
    return enable && !matrix ? InvalidParameter : NotImplemented;
  attributes->m_matrixEnabled = enable != FALSE;
  // Switching off without a matrix keeps the old one, which is harmless because Apply and DrawTo
  // test m_matrixEnabled first.
  if (matrix) attributes->m_matrix = *matrix;
  return Ok;
}

// ---- Drawing ----

namespace {

// A Cairo image surface holds at most 32,767 pixels a side, and a PDF page
// pads an image by a pixel or so around it: a larger source goes in tiles of
// at most 16,384 pixels a side and kTilePixels pixels, so that the copy each
// needs stays bounded too.
constexpr int kMaxTileSide = 16384;
// Added on top of the tile size: 16,384 + 128 still fits a Cairo surface.
constexpr int kTileOverlap = 128;
// 2^26 pixels come to 256 MiB at four bytes each.
constexpr int64_t kTilePixels = int64_t(1) << 26;

}  // namespace

void TqTileSpans(int width, int height, int& tileWidth, int& tileHeight) {
  // Columns are rounded up and the width shared evenly, which avoids a sliver at the end: 20,000
  // pixels make two columns of 10,000, each at most 67,108,864 / 10,000 = 6,710 rows high. Both
  // spans are at least 1, even for an empty source, so loops stepping by them advance.
  const int columns = std::max(1, (width + kMaxTileSide - 1) / kMaxTileSide);
  tileWidth = std::max(1, (width + columns - 1) / columns);
  tileHeight = int(std::clamp<int64_t>(kTilePixels / tileWidth, 1, kMaxTileSide));
  tileHeight = std::min(tileHeight, std::max(height, 1));
}

GpStatus GpBitmap::_DrawTile(GpGraphics& graphics, const REAL dst[4], const REAL src[4], int sx, int sy,
                             int ex, int ey, const GpImageAttributes* attributes) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ex - sx, ey - sy);
  // Cairo reports failure through the surface's status, not a null pointer, and the failed surface
  // is still released.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return OutOfMemory;
  }
  // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards, or
  // it may work from stale contents.
  cairo_surface_flush(s);
  BYTE* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  std::vector<ARGB> decoded;
  for (int y = sy; y < ey; ++y) {
    auto* row = (uint32_t*)(data + (size_t)stride * (y - sy));
    const ARGB* source = _Row(y, decoded);
    for (int x = sx; x < ex; ++x) {
      ARGB p = source[x];
      if (attributes) p = attributes->Apply(p);
      unsigned a = p >> 24;
      // Opaque pixels premultiply to themselves, transparent ones to 0.
      if (a == 255 || a == 0) {
        row[x - sx] = a ? p : 0;
        continue;
      }
      // Adding 127 rounds to nearest: 200 at alpha 128 gives 25,727 / 255 = 100. A channel of 255
      // gives exactly the alpha, so none exceeds it, as premultiplied data requires.
      auto pre = [a](unsigned v) { return (v * a + 127) / 255; };
      row[x - sx] = (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
    }
  }
  cairo_surface_mark_dirty(s);
  // Surface pixel -> graphics coordinates -> device.
  TqAffine place;
  place.xx = dst[2] / src[2];
  place.yy = dst[3] / src[3];
  // Measured from the unclamped source origin, so neither clamping nor tiling shifts the picture.
  // With source 0..100 drawn to 10..210 the scale is 2, and a tile starting at 50 lands at 10 + 50
  // * 2 = 110.
  place.x0 = dst[0] + (sx - src[0]) * place.xx;
  place.y0 = dst[1] + (sy - src[1]) * place.yy;
  TqAffine toDevice = place.Then(graphics.ToDevice());
  // Stays an error when there is no DC, or when a device other than a Cairo one would need
  // rotation or shear.
  GpStatus status = GenericError;
  if (auto* device = dynamic_cast<TqCairoDevice*>(graphics.Dc())) {
    status = device->DrawImageSurface(s, toDevice) ? Ok : GenericError;
  } else if (graphics.Dc() && toDevice.xy == 0 && toDevice.yx == 0) {
    // Other devices (a metafile) take the pixels as a DIB, without alpha.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = ex - sx;
    // Negative because the surface's rows run top-down.
    info.bmiHeader.biHeight = -(ey - sy);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    double x0 = 0, y0 = 0, x1 = ex - sx, y1 = ey - sy;
    toDevice.Apply(x0, y0);
    toDevice.Apply(x1, y1);
    HDC dc = graphics.Dc();
    POINT corners[2] = {{(LONG)std::lround(x0), (LONG)std::lround(y0)},
                        {(LONG)std::lround(x1), (LONG)std::lround(y1)}};
    // StretchDIBits takes logical coordinates, while the corners are device pixels so far. Sizes
    // come from the converted corners, so tiles cut without overlap share the same edge.
    dc->DPtoLP(corners, 2);
    status = dc->StretchDIBits(corners[0].x, corners[0].y, corners[1].x - corners[0].x,
                               corners[1].y - corners[0].y, 0, 0, ex - sx, ey - sy, data, &info,
                               DIB_RGB_COLORS, SRCCOPY)
                 ? Ok
                 : GenericError;
  }
  cairo_surface_destroy(s);
  return status;
}

GpStatus GpBitmap::DrawTo(GpGraphics& graphics, const REAL dst[4], const REAL src[4],
                          const GpImageAttributes* attributes) {
  // The source rectangle, clamped to the bitmap, as premultiplied ARGB surfaces.
  int sx = (int)std::floor(std::max<REAL>(0, src[0])), sy = (int)std::floor(std::max<REAL>(0, src[1]));
  // Start rounds down and end rounds up, so partly covered pixels are included: x 2.5 with width 3
  // takes columns 2 to 5.
  int ex = (int)std::ceil(std::min<REAL>((REAL)m_width, src[0] + src[2]));
  int ey = (int)std::ceil(std::min<REAL>((REAL)m_height, src[1] + src[3]));
  // Nothing to draw counts as success. This also keeps _DrawTile from dividing by a zero source
  // size.
  if (ex <= sx || ey <= sy || src[2] <= 0 || src[3] <= 0) return Ok;
  int tileWidth = 0, tileHeight = 0;
  TqTileSpans(ex - sx, ey - sy, tileWidth, tileHeight);
  // A reader smooths each image's edges, and two edges meeting inside one of
  // its pixels let the page show through as a seam. Where the pixels stay as
  // opaque as they are, each tile reaches kTileOverlap pixels into the next
  // ones, drawn after it and over them: no seam where a reader's pixel spans
  // up to that many of the picture's.
  const bool keepsAlpha = !attributes || !attributes->m_matrixEnabled || attributes->m_matrix.m[3][3] >= 1;
  // Translucent tiles must not overlap: at half opacity a strip drawn twice would come out 75
  // percent opaque and show as a band.
  const int overlap = keepsAlpha ? kTileOverlap : 0;
  for (int ty = sy; ty < ey; ty += tileHeight) {
    for (int tx = sx; tx < ex; tx += tileWidth) {
      // A source 20,000 wide gives tiles [0, 10128) and [10000, 20000), the last cut at the
      // source's edge.
      const GpStatus status = _DrawTile(graphics, dst, src, tx, ty, std::min(ex, tx + tileWidth + overlap),
                                        std::min(ey, ty + tileHeight + overlap), attributes);
      // Tiles drawn before a failure stay on the device.
      if (status != Ok) return status;
    }
  }
  return Ok;
}

GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth,
                               REAL dstheight, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                               GpUnit srcUnit, const GpImageAttributes* attributes, DrawImageAbort, void*) {
  if (!graphics || !image) return InvalidParameter;
  if (srcUnit != UnitPixel) return NotImplemented;
  // Both rectangles travel as x, y, width, height, not as corners.
  const REAL dst[4] = {dstx, dsty, dstwidth, dstheight}, src[4] = {srcx, srcy, srcwidth, srcheight};
  return image->DrawTo(*graphics, dst, src, attributes);
}

GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height) {
  if (!graphics || !image) return InvalidParameter;
  // The whole image is the source and the size is in graphics coordinates; the bitmap's resolution
  // plays no part.
  return GdipDrawImageRectRect(graphics, image, x, y, width, height, 0, 0, (REAL)image->Width(),
                               (REAL)image->Height(), UnitPixel, nullptr, nullptr, nullptr);
}

bool TqDrawDibUnscaled(GpGraphics* graphics, const BITMAPINFO* info, const void* bits, int dstX, int dstY,
                       int srcX, int srcY, int width, int height, const GpImageAttributes* attributes) {
  if (!graphics || !info || !bits || width <= 0 || height <= 0) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biCompression != BI_RGB || h.biBitCount != 24 || h.biWidth <= 0 || h.biHeight == 0) return false;
  const LONG sourceHeight = std::abs(h.biHeight);
  // The source must lie wholly inside the DIB, where DrawTo would clamp it. The sums are 64-bit so
  // large offsets cannot wrap.
  if (srcX < 0 || srcY < 0 || (int64_t)srcX + width > h.biWidth || (int64_t)srcY + height > sourceHeight)
    return false;
  TqUnscaledRowCopy copy;
  if (!copy.Prepare(graphics, dstX, dstY, width, height, attributes)) return false;
  const LONG sourceStride = TqDibRowBytes(h.biWidth, 24);
  const int first = copy.FirstRow(), end = copy.EndRow();
  // Threads pay off only above a byte count, taken over full source rows. Each row writes its own
  // target row, so the order in which they finish does not matter.
  const bool parallel = size_t(sourceStride) * size_t(std::max(0, end - first)) >= kTqParallelBytes;
#pragma omp parallel for schedule(dynamic, 8) if (parallel)
  for (int row = first; row < end; ++row) {
    const LONG sy = srcY + row;
    copy.CopyRow(row, (const BYTE*)bits +
                          (size_t)sourceStride * (h.biHeight < 0 ? sy : sourceHeight - 1 - sy) +
                          3 * size_t(srcX));
  }
  return true;
}

bool TqUnscaledRowCopy::Prepare(GpGraphics* graphics, int dstX, int dstY, int width, int height,
                                const GpImageAttributes* attributes) {
  // Cleared first, so a refused or repeated Prepare leaves an empty row range and CopyRow does
  // nothing.
  m_target.reset();
  m_firstRow = m_endRow = 0;
  if (!graphics || width <= 0 || height <= 0) return false;
  if (attributes && attributes->m_matrixEnabled) return false;
  auto* device = dynamic_cast<TqImageDevice*>(graphics->Dc());
  if (!device) return false;
  const std::shared_ptr<TqBitmapObject>& target = device->State().bitmap;
  if (!target || target->m_bitCount != 24 || !target->m_bits) return false;
  // Only a whole-pixel translation maps image pixels one to one onto device pixels.
  const TqAffine toDevice = graphics->ToDevice();
  // Exact tests on purpose: UnitPoint at 96 dpi scales by 1.33 and is left to the general path.
  if (toDevice.xx != 1 || toDevice.yy != 1 || toDevice.xy != 0 || toDevice.yx != 0) return false;
  const double ox = dstX + toDevice.x0, oy = dstY + toDevice.y0;
  if (ox != std::floor(ox) || oy != std::floor(oy) || std::fabs(ox) > 1e9 || std::fabs(oy) > 1e9)
    return false;
  // The device rectangle covered, cut by the bitmap and by every clip rectangle.
  RECT r{(LONG)ox, (LONG)oy, (LONG)(ox + width), (LONG)(oy + height)};
  auto cut = [&r](const RECT& b) {
    r.left = std::max(r.left, b.left), r.top = std::max(r.top, b.top);
    r.right = std::min(r.right, b.right), r.bottom = std::min(r.bottom, b.bottom);
  };
  cut(RECT{0, 0, target->m_width, target->m_height});
  for (const auto& region : device->State().clip) {
    // A clip that is not a single rectangle per region cannot be expressed by cutting r, so the
    // copy is refused.
    if (!region->m_isRect || region->m_polygons.size() > 1) return false;
    // An empty region clips everything away. Prepare still succeeds, with no rows to copy.
    cut(region->m_polygons.empty() ? RECT{0, 0, 0, 0} : region->Box());
  }
  // Shared ownership keeps the bitmap's object alive for as long as this copy holds it.
  m_target = target;
  m_x = (LONG)ox;
  m_y = (LONG)oy;
  m_visible = r;
  if (r.right > r.left && r.bottom > r.top) {
    // An image 20 rows high drawn at y -5 on a bitmap 10 high shows device rows 0 to 9, which are
    // image rows 5 to 14.
    m_firstRow = int(r.top - m_y);
    m_endRow = int(r.bottom - m_y);
  }
  m_keyed = attributes && attributes->m_keyEnabled;
  const ARGB low = m_keyed ? attributes->m_keyLow : 0, high = m_keyed ? attributes->m_keyHigh : 0;
  for (int i = 0; i < 3; ++i) {
    m_low[i] = BYTE(low >> (8 * i));
    m_high[i] = BYTE(high >> (8 * i));
  }
  // One key colour (the usual case) is matched as a whole 24-bit value.
  m_oneKey = m_keyed && (low & 0xFFFFFF) == (high & 0xFFFFFF);
  m_key = low & 0xFFFFFF;
  return true;
}

void TqUnscaledRowCopy::CopyRow(int row, const BYTE* pixels) const {
  // Comes before m_target is used: without a successful Prepare the range is empty and the pointer
  // null.
  if (row < m_firstRow || row >= m_endRow || !pixels) return;
  const LONG y = m_y + row;
  const TqBitmapObject& target = *m_target;
  // The pixels begin at the image's left edge, so columns cut off there are skipped.
  const BYTE* from = pixels + 3 * size_t(m_visible.left - m_x);
  BYTE* to = target.m_bits + (size_t)target.m_stride * (target.m_topDown ? y : target.m_height - 1 - y) +
             3 * size_t(m_visible.left);
  const size_t columns = size_t(m_visible.right - m_visible.left);
  if (!m_keyed) {
    std::memcpy(to, from, 3 * columns);
  } else if (m_oneKey) {
    // Runs of pixels other than the key colour, each copied in one go. Where
    // SSE2 serves, the key pixels are found sixteen at a time (48 bytes in
    // three loads, whose key patterns start at the key's first, second and
    // third byte), else and in the row's tail one by one.
    auto isKey = [&](size_t x) {
      const BYTE* p = from + 3 * x;
      return (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) == m_key;
    };
    size_t x = 0, start = 0;  // start: the first pixel of the current run
    // Copies the run before key pixel `end` and starts the next one after it. Keys at 3 and 4 copy
    // pixels 0 to 2, then nothing, and the next run starts at 5. Calls must come in ascending
    // order.
    auto endRun = [&](size_t end) {
      if (end > start) std::memcpy(to + 3 * start, from + 3 * start, 3 * (end - start));
      start = end + 1;
    };
#if defined(__SSE2__)
    alignas(16) BYTE keyBytes[48];
    // 48 bytes is the shortest length holding both whole pixels and whole 16-byte registers.
    for (int i = 0; i < 48; ++i) keyBytes[i] = BYTE(m_key >> (8 * (i % 3)));
    const __m128i* keys = reinterpret_cast<const __m128i*>(keyBytes);
    const __m128i k0 = _mm_load_si128(keys), k1 = _mm_load_si128(keys + 1), k2 = _mm_load_si128(keys + 2);
    // The bound keeps all three loads inside the visible row. A run may cross blocks, since
    // `start` carries over.
    for (; x + 16 <= columns; x += 16) {
      const __m128i* p = reinterpret_cast<const __m128i*>(from + 3 * x);
      // Bit i: byte i of the 48 is the key's byte in its place.
      auto equal = [&](int i, __m128i k) {
        // Widened to 64 bits before the shift, which reaches 32 for the third load.
        return uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + i), k)))) << (16 * i);
      };
      const uint64_t m = equal(0, k0) | equal(1, k1) | equal(2, k2);
      // Bit 3k: the three bytes of pixel x + k are the key's.
      uint64_t keyed = m & (m >> 1) & (m >> 2) & 0x249249249249ull;
      // Takes the lowest bit first, giving endRun its ascending order: bit 6 is pixel x + 2.
      for (; keyed; keyed &= keyed - 1) endRun(x + size_t(__builtin_ctzll(keyed)) / 3);
    }
#endif
    for (; x < columns; ++x)
      if (isKey(x)) endRun(x);
    // Copies what follows the last key pixel, or the whole row if there was none.
    endRun(columns);
  } else {
    for (size_t x = 0; x < columns; ++x, from += 3, to += 3) {
      // The same inclusive test per channel as GpImageAttributes::Apply, so both paths drop the
      // same pixels.
      const bool isKey = from[0] >= m_low[0] && from[0] <= m_high[0] && from[1] >= m_low[1] &&
                         from[1] <= m_high[1] && from[2] >= m_low[2] && from[2] <= m_high[2];
      if (!isKey) to[0] = from[0], to[1] = from[1], to[2] = from[2];
    }
  }
}
