// Mac PICT, version 2: the pixel-map opcodes (BitsRect, BitsRgn, PackBitsRect,
// PackBitsRgn, DirectBitsRect, DirectBitsRgn) drawn into a white picture of
// the picture frame's size (or smaller, see DecodePict). Vector opcodes are
// stepped over by their declared lengths and draw nothing. Big-endian
// throughout; opcodes are 16-bit and every opcode starts on an even offset
// from the version opcode.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/image/ImageDecoders.h"
#include "platform/image/PLTextException.h"

namespace tqimage {

namespace {

constexpr const char* kFormat = "PICT";
// Frames up to this many pixels are drawn at their full size whatever the file holds.
constexpr uint64_t kPictAlwaysPixels = 1u << 20;
// Pixel maps may cover the frame this many times over before the picture is drawn smaller.
constexpr double kOverdraw = 16;

struct SRect {
  int top, left, bottom, right;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// A reader over the picture's bytes; every read checks what remains.
class Reader {
 public:
  Reader(const BYTE* data, size_t size, size_t at) : m_data(data), m_size(size), m_at(at) {}
  size_t At() const { return m_at; }
  size_t Left() const { return m_size - m_at; }
  void Need(size_t n) const {
    if (n > Left()) ThrowTruncated(kFormat);
  }
  void Skip(size_t n) {
    Need(n);
    m_at += n;
  }
  unsigned U8() {
    Need(1);
    return m_data[m_at++];
  }
  unsigned U16() {
    Need(2);
    const unsigned v = (unsigned)m_data[m_at] << 8 | m_data[m_at + 1];
    m_at += 2;
    return v;
  }
  int I16() { return (int16_t)U16(); }
  uint32_t U32() {
    const uint32_t high = U16();
    return high << 16 | U16();
  }
  SRect Rect() {
    SRect r;
    r.top = I16(), r.left = I16(), r.bottom = I16(), r.right = I16();
    return r;
  }
  const BYTE* Bytes(size_t n) {
    Need(n);
    const BYTE* p = m_data + m_at;
    m_at += n;
    return p;
  }
  void AlignEven(size_t origin) {
    if ((m_at - origin) & 1) Skip(1);
  }

 private:
  const BYTE* m_data;
  size_t m_size;
  size_t m_at;
};

// Unpacks one PackBits row of unit-byte items into out (exactly out.size() bytes).
void UnpackBits(const BYTE* p, size_t n, std::vector<BYTE>& out, size_t unit) {
  size_t got = 0;
  const BYTE* end = p + n;
  while (p < end && got < out.size()) {
    const int flag = (int8_t)*p++;
    if (flag >= 0) {
      const size_t bytes = (size_t)(flag + 1) * unit;
      if ((size_t)(end - p) < bytes) ThrowBadData(kFormat, "a packed row ends inside a literal run");
      const size_t take = std::min(bytes, out.size() - got);
      std::memcpy(out.data() + got, p, take);
      got += take, p += bytes;
    } else if (flag != -128) {
      if ((size_t)(end - p) < unit) ThrowBadData(kFormat, "a packed row ends inside a repeat");
      for (int i = 0; i < 1 - flag && got < out.size(); ++i)
        for (size_t k = 0; k < unit && got < out.size(); ++k) out[got++] = p[k];
      p += unit;
    }
  }
  if (got < out.size()) ThrowBadData(kFormat, "a packed row is shorter than the picture");
}

// One pixel map opcode's header: the map's layout, colour table and where it is drawn.
struct SPixMap {
  SRect bounds, source, target;
  int rowBytes = 0, width = 0, height = 0, pixelSize = 1, components = 1;
  unsigned packType = 0;
  size_t stride = 0;  // bytes of an unpacked row
  std::vector<COLORREF> table;
};

SPixMap ReadPixMapHeader(Reader& r, unsigned opcode) {
  SPixMap m;
  const bool direct = opcode == 0x9A || opcode == 0x9B;
  const bool region = opcode & 1;
  if (direct) r.Skip(4);  // base address
  const unsigned rowWord = r.U16();
  const bool isPixMap = direct || (rowWord & 0x8000);
  m.rowBytes = (int)(rowWord & 0x3FFF);
  m.bounds = r.Rect();
  if (isPixMap) {
    r.Skip(2);  // version
    m.packType = r.U16();
    r.Skip(4 + 4 + 4);  // pack size, resolutions
    r.Skip(2);          // pixel type
    m.pixelSize = (int)r.U16();
    m.components = (int)r.U16();
    r.Skip(2 + 4 + 4 + 4);  // component size, plane bytes, table, reserved
  }
  if (!direct) {
    if (isPixMap) {
      r.Skip(4);  // seed
      const unsigned flags = r.U16();
      const unsigned entries = r.U16() + 1u;
      m.table.assign(std::max(256u, entries), RGB(0, 0, 0));
      for (unsigned i = 0; i < entries; ++i) {
        const unsigned value = r.U16();
        const unsigned red = r.U16() >> 8, green = r.U16() >> 8, blue = r.U16() >> 8;
        const unsigned index = (flags & 0x8000) ? i : value;
        if (index < m.table.size()) m.table[index] = RGB(red, green, blue);
      }
    } else {
      m.table = {RGB(255, 255, 255), RGB(0, 0, 0)};  // a bit map: set bits are black
    }
  }
  m.source = r.Rect(), m.target = r.Rect();
  r.Skip(2);  // transfer mode
  if (region) {
    const unsigned length = r.U16();
    if (length < 2) ThrowBadData(kFormat, "bad region size");
    r.Skip(length - 2);
  }

  m.width = m.bounds.Width(), m.height = m.bounds.Height();
  if (m.width <= 0 || m.height <= 0 || m.width > kPLMaxSide || m.height > kPLMaxSide)
    ThrowBadData(kFormat, "bad pixel map size");
  const int pixelSize = m.pixelSize;
  if (!(pixelSize == 1 || pixelSize == 2 || pixelSize == 4 || pixelSize == 8 || pixelSize == 16 ||
        pixelSize == 32))
    throw PLTextException(PL_ERRFORMAT_UNKNOWN,
                          "PICT pixel maps of " + std::to_string(pixelSize) + " bits are not supported.");
  if (direct != (pixelSize >= 16)) ThrowBadData(kFormat, "pixel size does not fit the opcode");
  if ((int64_t)m.rowBytes * 8 < (int64_t)m.width * pixelSize) ThrowBadData(kFormat, "rows are too short");
  if (pixelSize == 32 && (m.components < 3 || m.components > 4)) ThrowBadData(kFormat, "bad component count");
  if (m.packType == 0) m.packType = pixelSize == 16 ? 3 : (pixelSize == 32 ? 4 : 0);  // the defaults
  if (m.rowBytes < 8) m.packType = 1;
  m.stride = (size_t)m.rowBytes;
  if (pixelSize == 32 && m.packType == 2) m.stride = (size_t)m.width * 4;
  if (pixelSize == 32 && m.packType == 4) m.stride = (size_t)m.width * (size_t)m.components;
  // Packed rows hold at least a byte per 128 unpacked bytes: a size beyond
  // that cannot be in the file, and is refused before anything is allocated.
  if ((uint64_t)m.stride * (uint64_t)m.height > (uint64_t)r.Left() * 128 + 1024) ThrowTruncated(kFormat);
  return m;
}

bool StoredUnpacked(const SPixMap& m) { return m.rowBytes < 8 || m.packType == 1; }
bool StoredWithoutAlpha(const SPixMap& m) { return m.pixelSize == 32 && m.packType == 2; }

// The bytes the file stores for the next row of a pixel map (packed rows give their count first).
const BYTE* StoredRow(Reader& r, const SPixMap& m, size_t& count) {
  if (StoredUnpacked(m))
    count = (size_t)m.rowBytes;
  else if (StoredWithoutAlpha(m))
    count = (size_t)m.width * 3;
  else
    count = m.rowBytes > 250 ? r.U16() : r.U8();
  return r.Bytes(count);
}

void SkipRows(Reader& r, const SPixMap& m) {
  size_t count;
  for (int y = 0; y < m.height; ++y) StoredRow(r, m, count);
}

// The pixel rows of one pixel map, unpacked into rows of stride bytes: as
// stored for indexed and 16-bit maps, XRGB for 32-bit maps, and one plane per
// component for component-packed 32-bit maps (packType 4).
std::vector<BYTE> ReadRows(Reader& r, const SPixMap& m) {
  std::vector<BYTE> rows(m.stride * (size_t)m.height);
  std::vector<BYTE> row(m.stride);
  for (int y = 0; y < m.height; ++y) {
    size_t count;
    const BYTE* p = StoredRow(r, m, count);
    if (StoredUnpacked(m)) {
      std::memcpy(row.data(), p, std::min(m.stride, count));
    } else if (StoredWithoutAlpha(m)) {  // red, green, blue without alpha or packing
      for (int x = 0; x < m.width; ++x)
        row[4 * x] = 0, row[4 * x + 1] = p[3 * x], row[4 * x + 2] = p[3 * x + 1],
                row[4 * x + 3] = p[3 * x + 2];
    } else {
      UnpackBits(p, count, row, m.pixelSize == 16 && m.packType == 3 ? 2 : 1);
    }
    std::memcpy(rows.data() + (size_t)y * m.stride, row.data(), m.stride);
  }
  return rows;
}

// The bitmap a picture is drawn on: the frame's pixels, or fewer of them in
// the frame's shape. A bitmap pixel shows the frame pixel under its centre.
struct SCanvas {
  PLBmp& bmp;
  SRect frame;
  LONG width, height;

  static int At(int origin, int frameSide, LONG side, LONG i) {
    return origin + (int)(((int64_t)2 * i + 1) * frameSide / (2 * (int64_t)side));
  }
  int PictureX(LONG x) const { return At(frame.left, frame.Width(), width, x); }
  int PictureY(LONG y) const { return At(frame.top, frame.Height(), height, y); }
  // The first bitmap column (row) whose picture coordinate is at least v.
  static LONG First(int origin, int frameSide, LONG side, int64_t v) {
    LONG lo = 0, hi = side;
    while (lo < hi) {
      const LONG mid = lo + (hi - lo) / 2;
      if (At(origin, frameSide, side, mid) < v)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  LONG FirstX(int64_t v) const { return First(frame.left, frame.Width(), width, v); }
  LONG FirstY(int64_t v) const { return First(frame.top, frame.Height(), height, v); }
};

// Draws a pixel map's source rectangle into its destination rectangle
// (nearest pixel) on the canvas.
void DrawPixMap(const SPixMap& m, const std::vector<BYTE>& rows, SCanvas& canvas) {
  const int width = m.width, height = m.height, pixelSize = m.pixelSize;
  auto colourAt = [&](int x, int y) -> COLORREF {
    const BYTE* row = rows.data() + (size_t)y * m.stride;
    switch (pixelSize) {
      case 32:
        if (m.packType == 4) {
          const int planes = m.components >= 4 ? 1 : 0;  // alpha plane first
          return RGB(row[(planes + 0) * width + x], row[(planes + 1) * width + x],
                     row[(planes + 2) * width + x]);
        }
        return RGB(row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
      case 16: {
        const unsigned v = (unsigned)row[2 * x] << 8 | row[2 * x + 1];
        auto expand = [](unsigned c) { return (BYTE)(c << 3 | c >> 2); };
        return RGB(expand(v >> 10 & 31), expand(v >> 5 & 31), expand(v & 31));
      }
      default: {
        const int bit = x * pixelSize;
        const unsigned index = (row[bit / 8] >> (8 - pixelSize - bit % 8)) & ((1u << pixelSize) - 1);
        return index < m.table.size() ? m.table[index] : RGB(0, 0, 0);
      }
    }
  };

  // Destination in picture coordinates; source within the pixel map.
  const SRect &source = m.source, &target = m.target;
  const int tw = target.Width(), th = target.Height(), sw = source.Width(), sh = source.Height();
  if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return;
  // The canvas columns inside the destination, with the pixel map column each shows.
  std::vector<std::pair<LONG, int>> columns;
  for (LONG x = canvas.FirstX(target.left), end = canvas.FirstX(target.right); x < end; ++x) {
    const int64_t sx = source.left + (int64_t)(canvas.PictureX(x) - target.left) * sw / tw - m.bounds.left;
    if (sx >= 0 && sx < width) columns.emplace_back(x, (int)sx);
  }
  if (columns.empty()) return;
  for (LONG y = canvas.FirstY(target.top), end = canvas.FirstY(target.bottom); y < end; ++y) {
    const int64_t sy = source.top + (int64_t)(canvas.PictureY(y) - target.top) * sh / th - m.bounds.top;
    if (sy < 0 || sy >= height) continue;
    BYTE* line = canvas.bmp.GetLine(y);
    for (const auto& [x, sx] : columns) {
      const COLORREF c = colourAt(sx, (int)sy);
      line[3 * x] = GetBValue(c), line[3 * x + 1] = GetGValue(c), line[3 * x + 2] = GetRValue(c);
    }
  }
}

// Steps over an opcode that draws nothing here, by the length the format gives it.
void SkipOpcode(Reader& r, unsigned op) {
  auto skipCounted16 = [&] { r.Skip(r.U16()); };
  auto skipCounted32 = [&] { r.Skip(r.U32()); };
  static const BYTE kFixed[] = {// 0x00 .. 0x2F
                                0, 0, 8, 2, 1, 2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4, 8, 2, 0, 0, 0, 2, 2, 0,
                                0, 0, 6, 6, 0, 6, 0, 6, 8, 4, 6, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (op == 0x0001) {  // clip region: its size includes the size word
    const unsigned length = r.U16();
    if (length < 2) ThrowBadData(kFormat, "bad region size");
    r.Skip(length - 2);
  } else if (op == 0x0012 || op == 0x0013 || op == 0x0014) {  // colour patterns
    const unsigned type = r.U16();
    r.Skip(8);
    if (type == 1) {  // a pixel pattern: a pixel map with its data
      throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT pixel patterns are not supported.");
    }
  } else if (op >= 0x0024 && op <= 0x0027) {
    skipCounted16();
  } else if (op == 0x0028) {
    r.Skip(4);
    r.Skip(r.U8());
  } else if (op == 0x0029 || op == 0x002A) {
    r.Skip(1);
    r.Skip(r.U8());
  } else if (op == 0x002B) {
    r.Skip(2);
    r.Skip(r.U8());
  } else if (op >= 0x002C && op <= 0x002F) {
    skipCounted16();
  } else if (op < 0x0030) {
    r.Skip(kFixed[op]);
  } else if (op <= 0x008F) {
    // Shapes in families of sixteen: eight forms with their own data, then
    // eight "same" forms without. Polygons and regions give their size first.
    const unsigned family = op & 0xF0;
    if (op & 0x08) {
      if (family == 0x60) r.Skip(4);  // same arc: its angles
    } else if (family == 0x70 || family == 0x80) {
      const unsigned length = r.U16();
      if (length < 2) ThrowBadData(kFormat, "bad shape size");
      r.Skip(length - 2);
    } else {
      r.Skip(family == 0x60 ? 12 : 8);
    }
  } else if (op >= 0x0092 && op <= 0x0097) {
    skipCounted16();
  } else if (op >= 0x009C && op <= 0x009F) {
    skipCounted16();
  } else if (op == 0x00A0) {
    r.Skip(2);
  } else if (op == 0x00A1) {
    r.Skip(2);
    skipCounted16();
  } else if (op >= 0x00A2 && op <= 0x00AF) {
    skipCounted16();
  } else if (op >= 0x00B0 && op <= 0x00CF) {
  } else if (op >= 0x00D0 && op <= 0x00FE) {
    skipCounted32();
  } else if (op >= 0x0100 && op <= 0x7FFF) {
    r.Skip((op >> 8) * 2);
  } else if (op >= 0x8000 && op <= 0x80FF) {
  } else {
    skipCounted32();
  }
}

}  // namespace

size_t PictStart(const BYTE* data, size_t size) {
  // The picture follows a 512-byte file header, or starts at once in memory.
  for (size_t at : {(size_t)512, (size_t)0}) {
    if (size >= at + 14 && data[at + 10] == 0x00 && data[at + 11] == 0x11 && data[at + 12] == 0x02 &&
        data[at + 13] == 0xFF)
      return at;
  }
  for (size_t at : {(size_t)512, (size_t)0}) {
    if (size >= at + 12 && data[at + 10] == 0x11 && data[at + 11] == 0x01) return at;  // version 1
  }
  return (size_t)-1;
}

bool LooksLikePict(const BYTE* data, size_t size) { return PictStart(data, size) != (size_t)-1; }

// Walks the opcodes from the version opcode to the end of the picture; pixel
// maps go to pixMap(reader, opcode), which reads them whole.
template <typename PixMap>
void ReadOpcodes(Reader& r, PixMap pixMap) {
  const size_t origin = r.At() - 2;  // opcodes align on the version opcode's offset
  for (;;) {
    r.AlignEven(origin);
    const unsigned op = r.U16();
    if (op == 0x00FF) break;
    if (op == 0x0090 || op == 0x0091 || op == 0x0098 || op == 0x0099 || op == 0x009A || op == 0x009B)
      pixMap(r, op);
    else if (op == 0x0C00)
      r.Skip(24);  // the version 2 header
    else
      SkipOpcode(r, op);
  }
}

void DecodePict(const BYTE* data, size_t size, PLBmp& bmp) {
  const size_t start = PictStart(data, size);
  if (start == (size_t)-1) ThrowBadData(kFormat, "bad header");
  Reader r(data, size, start);
  r.Skip(2);  // picture size (of old 16-bit pictures)
  const SRect frame = r.Rect();
  if (r.U8() != 0x00 || r.U8() != 0x11)
    throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT version 1 is not supported.");
  if (r.U8() != 0x02 || r.U8() != 0xFF)
    throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT version 1 is not supported.");
  const int width = frame.Width(), height = frame.Height();
  if (width <= 0 || height <= 0 || width > kPLMaxSide || height > kPLMaxSide)
    ThrowBadData(kFormat, "bad picture size");
  // Only pixel maps draw here, so a picture shows no more detail than the pixels its maps
  // hold, all of which the file's bytes must carry. A frame of more pixels than that and a
  // megapixel is drawn smaller in its own shape: a few bytes cannot make a huge bitmap.
  // Drawing costs the frame pixels each map covers: maps drawn over one another many times
  // over make it smaller still, so drawing takes at most kOverdraw passes over the bitmap.
  const Reader body = r;
  uint64_t mapPixels = 0;
  double covered = 0;
  ReadOpcodes(r, [&](Reader& in, unsigned op) {
    const SPixMap m = ReadPixMapHeader(in, op);
    mapPixels += (uint64_t)m.width * (uint64_t)m.height;
    const double w = std::min(m.target.right, frame.right) - std::max(m.target.left, frame.left);
    const double h = std::min(m.target.bottom, frame.bottom) - std::max(m.target.top, frame.top);
    if (w > 0 && h > 0) covered += w * h;
    SkipRows(in, m);
  });
  const double framePixels = (double)width * (double)height;
  double pixels =
      std::min<double>(framePixels, std::min(kPLMaxPixels, std::max(kPictAlwaysPixels, mapPixels)));
  if (covered > kOverdraw * framePixels) pixels = pixels * kOverdraw * framePixels / covered;
  LONG bitmapWidth = width, bitmapHeight = height;
  if (pixels < framePixels) {
    const double scale = std::sqrt(pixels / framePixels);
    bitmapWidth = std::max<LONG>(1, (LONG)(width * scale));
    bitmapHeight = std::max<LONG>(1, (LONG)(height * scale));
  }
  bmp.Create(bitmapWidth, bitmapHeight, 24);
  if (bitmapWidth != width || bitmapHeight != height) bmp.SetFrameSize(width, height);
  for (LONG y = 0; y < bitmapHeight; ++y) std::memset(bmp.GetLine(y), 0xFF, (size_t)bitmapWidth * 3);
  SCanvas canvas{bmp, frame, bitmapWidth, bitmapHeight};
  r = body;
  ReadOpcodes(r, [&](Reader& in, unsigned op) {
    const SPixMap m = ReadPixMapHeader(in, op);
    DrawPixMap(m, ReadRows(in, m), canvas);
  });
}

}  // namespace tqimage
