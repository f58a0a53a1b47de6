// Decoders written here for the simple formats: Windows bitmaps, TGA, PCX,
// the portable grey and pixel maps, layered-editor files (their merged
// picture) and the TIFF preview of EPS files.

#include <cstring>
#include <string>
#include <vector>

#include "platform/image/ImageDecoders.h"
#include "platform/image/PLTextException.h"

namespace tqimage {

// Throws without exception, so callers use it as a plain statement after a failed check and carry
// on below as if the check had passed. The format name only goes into the message text.
void ThrowTruncated(const char* format) {
  throw PLTextException(PL_ERREND_OF_FILE, std::string(format) + " data end before the picture is complete.");
}

// Used where the bytes are present but contradict the format, with its own error code to keep that
// apart from data that simply end too soon.
void ThrowBadData(const char* format, const char* what) {
  throw PLTextException(PL_ERRBAD_DATA, std::string(format) + " data are corrupt: " + what + ".");
}

// Spreads count greys evenly from black to white, so a sample can serve directly as its palette
// index. With count 4 the entries are 0, 85, 170 and 255. A count of 1 gives black and avoids
// dividing by zero.
void SetGreyPalette(PLBmp& bmp, int count) {
  for (int i = 0; i < count; ++i) {
    const BYTE v = (BYTE)(count > 1 ? i * 255 / (count - 1) : 0);
    bmp.SetPaletteEntry(i, v, v, v);
  }
  bmp.SetUsedColors((DWORD)count);
}

namespace {

// Reads byte by byte, so p needs no alignment. There is no bounds check here or in the other byte
// readers: the caller must have made sure the bytes exist.
WORD Le16(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }
// The top byte is widened to DWORD before the shift, because shifting it by 24 as an int could
// reach the sign bit.
DWORD Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((DWORD)p[3] << 24); }

// Takes red, green, blue but stores blue first, the byte order of 24-bit DIB rows.
void Put24(BYTE* p, BYTE r, BYTE g, BYTE b) {
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

// Extracts a channel selected by a bit mask and scales it to 0..255.
struct MaskChannel {
  DWORD mask = 0;
  int shift = 0;
  // Largest value the channel holds once shifted down. Zero marks an absent mask, for which Get
  // returns 0.
  DWORD max = 0;
  explicit MaskChannel(DWORD m) : mask(m) {
    // Without this return an empty mask would never end the search for its lowest set bit.
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    max = mask >> shift;
  }
  // Scales so that a full channel becomes 255. Mask 0x07E0 gives shift 5 and max 63, so v = 0x0400
  // yields 32 * 255 / 63 = 129.
  BYTE Get(DWORD v) const { return max ? (BYTE)(((v & mask) >> shift) * 255 / max) : 0; }
};

// ---- Windows bitmap ----

void DecodeBmpRle(const BYTE* p, const BYTE* end, int bits, PLBmp& bmp) {
  const LONG w = bmp.GetWidth(), h = bmp.GetHeight();
  LONG x = 0, y = 0;  // y counts from the bottom row, as RLE data are stored
  auto put = [&](BYTE index) {
    // Pixels beyond the right edge or above the top row are dropped, while x still advances. A run
    // that is too long therefore neither writes outside the bitmap nor wraps into the next row.
    if (x < w && y < h) bmp.GetBits()[(size_t)y * bmp.GetBytesPerLine() + x] = index;
    ++x;
  };
  while (true) {
    if (end - p < 2) ThrowTruncated("BMP");
    const BYTE n = p[0], c = p[1];
    p += 2;
    if (n) {
      // In 4-bit data c holds two indexes that alternate, high half first: n = 3 with c = 0x5A
      // gives 5, 10, 5.
      for (int i = 0; i < n; ++i) put(bits == 8 ? c : (BYTE)(i & 1 ? c & 0x0F : c >> 4));
      continue;
    }
    if (c == 0) {
      x = 0;
      // y == h is let through, so the end marker that may follow the last row's end-of-line code
      // can still be read.
      if (++y > h) return;
    } else if (c == 1) {
      return;
    } else if (c == 2) {
      if (end - p < 2) ThrowTruncated("BMP");
      // A delta code moves the position right and up by two unsigned bytes and writes nothing to
      // the pixels it passes over.
      x += p[0];
      y += p[1];
      p += 2;
      if (y > h) return;
    } else {
      // Here c is at least 3 and counts literal pixels. Literal data are padded to an even length:
      // five 4-bit pixels take 3 bytes and occupy 4, and skipping only 3 would misread all later
      // codes.
      const size_t bytes = bits == 8 ? c : (c + 1) / 2;
      const size_t padded = bytes + (bytes & 1);
      if ((size_t)(end - p) < padded) ThrowTruncated("BMP");
      for (int i = 0; i < c; ++i) put(bits == 8 ? p[i] : (BYTE)(i & 1 ? p[i / 2] & 0x0F : p[i / 2] >> 4));
      p += padded;
    }
  }
}

}  // namespace

// Checks the header, sets up masks and palette, then decodes into an 8-bit bitmap for depths up to
// 8 and a 24-bit one otherwise. Errors leave as PLTextException, and by then bmp may be created
// and partly filled.
void DecodeBmp(const BYTE* data, size_t size, PLBmp& bmp) {
  if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') ThrowTruncated("BMP");
  const DWORD offBits = Le32(data + 10);
  const DWORD headerSize = Le32(data + 14);
  // A header of 12 bytes is covered by the size check above; any longer one must lie wholly inside
  // the data, which makes the field reads below stay in range.
  if (headerSize != 12 && (headerSize < 40 || headerSize > size - 14)) ThrowBadData("BMP", "bad header size");
  const BYTE* h = data + 14;
  LONG width, height;
  WORD bits;
  DWORD compression = BI_RGB, colorsUsed = 0;
  if (headerSize == 12) {
    width = Le16(h + 4);
    // The 16-bit height is read as signed, so a negative value means top-down rows here just as in
    // the longer headers.
    height = (SHORT)Le16(h + 6);
    bits = Le16(h + 10);
  } else {
    width = (LONG)Le32(h + 4);
    height = (LONG)Le32(h + 8);
    bits = Le16(h + 14);
    compression = Le32(h + 16);
    colorsUsed = Le32(h + 32);
  }
  const bool topDown = height < 0;
  // INT32_MIN has no positive counterpart, so it is turned into 0 and rejected by the size check
  // that follows.
  if (topDown) height = height == INT32_MIN ? 0 : -height;
  if (width <= 0 || height <= 0) ThrowBadData("BMP", "bad picture size");
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  // Run-length data must have the matching bit depth and run bottom-up, since DecodeBmpRle counts
  // rows from the bottom.
  if ((compression == BI_RLE8 && bits != 8) || (compression == BI_RLE4 && bits != 4) ||
      (compression == BI_BITFIELDS && bits != 16 && bits != 32) || compression > BI_BITFIELDS ||
      (rle && topDown))
    throw PLTextException(PL_ERRFORMAT_UNKNOWN, "BMP compression " + std::to_string(compression) + " with " +
                                                    std::to_string(bits) + " bits is not supported.");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    ThrowBadData("BMP", "bad bit depth");

  // Masks follow a 40-byte header; larger headers hold them inside.
  DWORD masks[3] = {0, 0, 0};
  // Start of the colour table, right behind the header. It moves on by 12 bytes when the three
  // masks stand between the two.
  size_t tableAt = 14 + headerSize;
  if (compression == BI_BITFIELDS) {
    const size_t at = headerSize == 40 ? tableAt : 14 + 40;
    if (size < at + 12) ThrowTruncated("BMP");
    for (int i = 0; i < 3; ++i) masks[i] = Le32(data + at + 4 * i);
    if (headerSize == 40) tableAt += 12;
  } else if (bits == 16) {
    // Without explicit masks, 16-bit pixels hold five bits per channel and the top bit is ignored.
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }

  const bool palette = bits <= 8;
  bmp.Create(width, height, palette ? 8 : 24);
  if (palette) {
    // Zero or an oversized count means the full table: a 4-bit picture claiming 0 or 20 colours
    // reads 16 entries.
    const DWORD entries = colorsUsed && colorsUsed < (1u << bits) ? colorsUsed : (1u << bits);
    // The 12-byte header goes with three-byte entries; the others have a fourth byte, which is
    // skipped.
    const size_t entryBytes = headerSize == 12 ? 3 : 4;
    if (tableAt > size || (size - tableAt) / entryBytes < entries) ThrowTruncated("BMP");
    for (DWORD i = 0; i < entries; ++i) {
      const BYTE* q = data + tableAt + i * entryBytes;
      bmp.SetPaletteEntry((int)i, q[2], q[1], q[0]);
    }
    bmp.SetUsedColors(entries);
  }
  // Must come before pixels is formed, because the row check below relies on end - pixels not
  // being negative.
  if (offBits > size) ThrowTruncated("BMP");
  const BYTE* pixels = data + offBits;
  const BYTE* end = data + size;
  if (rle) {
    DecodeBmpRle(pixels, end, bits, bmp);
    return;
  }
  const size_t stride = (size_t)TqDibRowBytes(width, bits);
  // Dividing the remaining bytes by the row size avoids a product that could overflow. Once this
  // passes, the loops need no further bounds checks.
  if ((size_t)(end - pixels) / stride < (size_t)height) ThrowTruncated("BMP");
  const MaskChannel r(masks[0]), g(masks[1]), b(masks[2]);
  for (LONG row = 0; row < height; ++row) {
    const BYTE* src = pixels + (size_t)row * stride;
    // GetLine counts from the top, so a bottom-up file's first row goes to line height - 1.
    BYTE* dst = bmp.GetLine(topDown ? row : height - 1 - row);
    for (LONG x = 0; x < width; ++x) {
      switch (bits) {
        case 1:
          // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
          dst[x] = (src[x / 8] >> (7 - x % 8)) & 1;
          break;
        case 4:
          dst[x] = x & 1 ? src[x / 2] & 0x0F : src[x / 2] >> 4;
          break;
        case 8:
          dst[x] = src[x];
          break;
        case 16: {
          const DWORD v = Le16(src + 2 * x);
          Put24(dst + 3 * x, r.Get(v), g.Get(v), b.Get(v));
          break;
        }
        case 24:
          std::memcpy(dst + 3 * x, src + 3 * x, 3);
          break;
        case 32: {
          const DWORD v = Le32(src + 4 * x);
          Put24(dst + 3 * x, r.Get(v), g.Get(v), b.Get(v));
          break;
        }
      }
    }
  }
}

// ---- TGA ----

bool LooksLikeTga(const BYTE* d, size_t size) {
  if (size < 18) return false;
  const BYTE mapType = d[1], type = d[2], mapBits = d[7], depth = d[16];
  if (mapType > 1) return false;
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
  const bool mapped = type == 1 || type == 9;
  // A mapped picture needs a colour map and one-byte indexes. Other types may carry a map as well;
  // DecodeTga then just steps over it.
  if (mapped && (mapType != 1 || depth != 8)) return false;
  if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
  if ((type == 3 || type == 11) && depth != 8) return false;
  if ((type == 2 || type == 10) && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  return Le16(d + 12) > 0 && Le16(d + 14) > 0;
}

namespace {
void TgaColor(const BYTE* p, int bits, BYTE& r, BYTE& g, BYTE& b) {
  if (bits == 15 || bits == 16) {
    const WORD v = Le16(p);
    // Five bits are stretched to the full range: 31 becomes 255 and 16 becomes 131.
    r = (BYTE)(((v >> 10) & 31) * 255 / 31);
    g = (BYTE)(((v >> 5) & 31) * 255 / 31);
    b = (BYTE)((v & 31) * 255 / 31);
  } else {
    b = p[0], g = p[1], r = p[2];
  }
}
}  // namespace

void DecodeTga(const BYTE* d, size_t size, PLBmp& bmp) {
  if (!LooksLikeTga(d, size)) ThrowBadData("TGA", "bad header");
  const BYTE idLength = d[0], mapType = d[1], type = d[2], mapBits = d[7], depth = d[16], descriptor = d[17];
  const WORD mapFirst = Le16(d + 3), mapLength = Le16(d + 5);
  const LONG width = Le16(d + 12), height = Le16(d + 14);
  const bool mapped = type == 1 || type == 9, grey = type == 3 || type == 11, rle = type >= 9;
  // Pixels come after the fixed header, the identification field and the colour map, the last two
  // of variable length.
  size_t at = 18 + idLength;
  const size_t mapEntryBytes = (mapBits + 7) / 8;
  const BYTE* map = d + at;
  if (mapType == 1) at += mapEntryBytes * mapLength;
  // Also covers the palette reads below, since at already includes the whole map.
  if (at > size) ThrowTruncated("TGA");

  bmp.Create(width, height, mapped || grey ? 8 : 24);
  if (grey) SetGreyPalette(bmp, 256);
  if (mapped) {
    for (int i = 0; i < 256; ++i) {
      BYTE r = 0, g = 0, b = 0;
      // The file stores only entries mapFirst onwards; indexes outside that range become black.
      // With mapFirst 16, index 20 takes stored entry 4.
      if (i >= mapFirst && i - mapFirst < mapLength)
        TgaColor(map + (i - mapFirst) * mapEntryBytes, mapBits, r, g, b);
      bmp.SetPaletteEntry(i, r, g, b);
    }
  }
  // Rounds up to whole bytes, so 15-bit pixels take 2.
  const size_t pixelBytes = (depth + 7) / 8;
  const bool topOrigin = descriptor & 0x20, rightOrigin = descriptor & 0x10;
  const BYTE* p = d + at;
  const BYTE* end = d + size;
  // Run state lives outside the row loop, so a run may continue from one row into the next.
  size_t runLeft = 0;
  bool runRepeat = false;
  for (LONG row = 0; row < height; ++row) {
    BYTE* line = bmp.GetLine(topOrigin ? row : height - 1 - row);
    for (LONG col = 0; col < width; ++col) {
      const BYTE* px;
      if (rle) {
        if (runLeft == 0) {
          if (p >= end) ThrowTruncated("TGA");
          runRepeat = *p & 0x80;
          // The low seven bits hold the count less one: 0x83 repeats the next pixel 4 times, 0x03
          // introduces 4 separate pixels.
          runLeft = (*p & 0x7F) + 1;
          ++p;
          if ((size_t)(end - p) < pixelBytes) ThrowTruncated("TGA");
          px = p;
          // A repeated pixel is stepped over once, at the start of its run; the run's later pixels
          // look back at it. Literal pixels are stepped over one at a time further down.
          if (runRepeat) p += pixelBytes;
        } else if (runRepeat) {
          px = p - pixelBytes;
        } else {
          if ((size_t)(end - p) < pixelBytes) ThrowTruncated("TGA");
          px = p;
        }
        if (!runRepeat) p += pixelBytes;
        --runLeft;
      } else {
        if ((size_t)(end - p) < pixelBytes) ThrowTruncated("TGA");
        px = p;
        p += pixelBytes;
      }
      // Pixels stored from the right are mirrored by position while the data are still read
      // forwards.
      const LONG x = rightOrigin ? width - 1 - col : col;
      if (mapped || grey) {
        line[x] = px[0];
      } else {
        BYTE r, g, b;
        TgaColor(px, depth, r, g, b);
        Put24(line + 3 * x, r, g, b);
      }
    }
  }
}

// ---- PCX ----

void DecodePcx(const BYTE* d, size_t size, PLBmp& bmp) {
  if (size < 128 || d[0] != 0x0A || d[2] != 1) ThrowBadData("PCX", "bad header");
  const int bits = d[3], planes = d[65];
  // The header gives inclusive corners, hence the + 1: 0 to 639 is 640 pixels wide.
  const LONG width = (LONG)Le16(d + 8) - Le16(d + 4) + 1, height = (LONG)Le16(d + 10) - Le16(d + 6) + 1;
  const size_t bytesPerLine = Le16(d + 66);
  const bool mono = bits == 1 && planes == 1, ega = bits == 1 && planes == 4,
             indexed = bits == 8 && planes == 1, rgb = bits == 8 && (planes == 3 || planes == 4);
  if (!mono && !ega && !indexed && !rgb)
    throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PCX with " + std::to_string(bits) + " bits in " +
                                                    std::to_string(planes) + " planes is not supported.");
  // Besides rejecting bad sizes, this ensures that reading any x below width stays inside its own
  // plane of scan. A one-bit row 10 pixels wide needs at least 2 bytes.
  if (width <= 0 || height <= 0 || bytesPerLine * 8 < (size_t)width * bits)
    ThrowBadData("PCX", "bad picture size");
  bmp.Create(width, height, rgb ? 24 : 8);
  if (mono) {
    bmp.SetPaletteEntry(0, 0, 0, 0);
    bmp.SetPaletteEntry(1, 255, 255, 255);
    bmp.SetUsedColors(2);
  } else if (ega) {
    for (int i = 0; i < 16; ++i) bmp.SetPaletteEntry(i, d[16 + 3 * i], d[17 + 3 * i], d[18 + 3 * i]);
    bmp.SetUsedColors(16);
  }
  // One scan line holds all planes of a row, one after the other, bytesPerLine apart.
  const size_t lineBytes = bytesPerLine * planes;
  std::vector<BYTE> scan(lineBytes);
  const BYTE* p = d + 128;
  const BYTE* end = d + size;
  for (LONG y = 0; y < height; ++y) {
    // Runs may cross plane boundaries but never a scan line.
    for (size_t i = 0; i < lineBytes;) {
      if (p >= end) ThrowTruncated("PCX");
      BYTE c = *p++;
      size_t count = 1;
      // Two set top bits mark a run with its length in the low six: 0xC5 0x20 gives five bytes of
      // 0x20. Values from 0xC0 up can thus only be stored as runs. A length of 0 uses up both
      // bytes and writes nothing.
      if ((c & 0xC0) == 0xC0) {
        count = c & 0x3F;
        if (p >= end) ThrowTruncated("PCX");
        c = *p++;
      }
      // Whatever is left of a run at the end of the scan line is dropped.
      for (; count && i < lineBytes; --count) scan[i++] = c;
    }
    BYTE* line = bmp.GetLine(y);
    for (LONG x = 0; x < width; ++x) {
      if (rgb) {
        // A fourth plane has been unpacked with the rest but is not used.
        Put24(line + 3 * x, scan[x], scan[bytesPerLine + x], scan[2 * bytesPerLine + x]);
      } else if (indexed) {
        line[x] = scan[x];
      } else {
        BYTE index = 0;
        // Each plane supplies one bit of the index, plane 0 the lowest. Set bits in planes 0 and 2
        // give index 5. With a single plane the index is just 0 or 1.
        for (int plane = 0; plane < planes; ++plane)
          index |= (BYTE)(((scan[plane * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << plane);
        line[x] = index;
      }
    }
  }
  if (indexed) {
    // A 256-colour palette follows the pixels behind the marker 12. Version 5
    // files always have one, so its absence means the file was cut short;
    // older files without one are grey.
    if ((size_t)(end - p) >= 769 && d[size - 769] == 0x0C) {
      // Located from the end of the data rather than from p, so extra bytes between pixels and
      // palette do no harm.
      const BYTE* pal = d + size - 768;
      for (int i = 0; i < 256; ++i) bmp.SetPaletteEntry(i, pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]);
      bmp.SetUsedColors(256);
    } else if (d[1] == 5) {
      ThrowTruncated("PCX");
    } else {
      SetGreyPalette(bmp, 256);
    }
  }
}

// ---- PGM / PPM ----

namespace {
// A cursor over the text of the header and, in the ASCII variants, of the samples. DecodePnm moves
// p itself when the samples are binary.
struct PnmReader {
  const BYTE* p;
  const BYTE* end;
  // Comments run from # to the end of the line and may stand before any number. The line break
  // itself is skipped on the next pass.
  void SkipSpace() {
    while (p < end) {
      if (*p == '#') {
        while (p < end && *p != '\n') ++p;
      } else if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') {
        ++p;
      } else {
        break;
      }
    }
  }
  DWORD Number(DWORD limit) {
    SkipSpace();
    if (p >= end) ThrowTruncated("PNM");
    if (*p < '0' || *p > '9') ThrowBadData("PNM", "a number was expected");
    uint64_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
      v = v * 10 + (*p++ - '0');
      // Tested after each digit, so v cannot overflow however many digits follow.
      if (v > limit) ThrowBadData("PNM", "number out of range");
    }
    return (DWORD)v;
  }
};
}  // namespace

// The header is read in a fixed order: width, height, maximum value. Both variants then share one
// loop that scales samples to 0..255.
void DecodePnm(const BYTE* d, size_t size, PLBmp& bmp) {
  if (size < 2 || d[0] != 'P' || (d[1] != '2' && d[1] != '3' && d[1] != '5' && d[1] != '6'))
    ThrowBadData("PNM", "bad signature");
  const bool ascii = d[1] == '2' || d[1] == '3', colour = d[1] == '3' || d[1] == '6';
  PnmReader in{d + 2, d + size};
  const LONG width = (LONG)in.Number(0x7FFFFFFF), height = (LONG)in.Number(0x7FFFFFFF);
  const DWORD maxValue = in.Number(65535);
  if (maxValue == 0) ThrowBadData("PNM", "maximum value 0");
  bmp.Create(width, height, colour ? 24 : 8);
  if (!colour) SetGreyPalette(bmp, 256);
  if (!ascii) {
    // Exactly one white-space character separates the header from binary samples.
    if (in.p >= in.end) ThrowTruncated("PNM");
    ++in.p;
  }
  const int channels = colour ? 3 : 1, sampleBytes = maxValue > 255 ? 2 : 1;
  // Binary samples are checked as a whole here because the loop reads them unchecked; ASCII
  // samples are checked one by one in Number.
  if (!ascii && (size_t)(in.end - in.p) / ((size_t)width * channels * sampleBytes) < (size_t)height)
    ThrowTruncated("PNM");
  for (LONG y = 0; y < height; ++y) {
    BYTE* line = bmp.GetLine(y);
    for (LONG x = 0; x < width; ++x) {
      BYTE v[3];
      for (int c = 0; c < channels; ++c) {
        DWORD s;
        if (ascii) {
          s = in.Number(65535);
        } else if (sampleBytes == 2) {
          // Two-byte samples have the high byte first.
          s = (DWORD)(in.p[0] << 8 | in.p[1]);
          in.p += 2;
        } else {
          s = *in.p++;
        }
        // Keeps the scaled value within a byte, as a sample may exceed the maximum the header
        // declares.
        if (s > maxValue) s = maxValue;
        // Adding half the maximum rounds to nearest: sample 7 of 15 gives (1785 + 7) / 15 = 119.
        v[c] = (BYTE)((s * 255 + maxValue / 2) / maxValue);
      }
      if (colour)
        Put24(line + 3 * x, v[0], v[1], v[2]);
      else
        line[x] = v[0];
    }
  }
}

// ---- PSD: the merged picture that follows the layers ----

namespace {
DWORD Be32(const BYTE* p) { return ((DWORD)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
WORD Be16(const BYTE* p) { return (WORD)((p[0] << 8) | p[1]); }

// Skips a section that starts with its 32-bit big-endian length.
size_t SkipSection(const BYTE* d, size_t size, size_t at) {
  // Needs at <= size, or the unsigned difference would wrap. The returned position keeps to that
  // rule, so calls can be chained.
  if (size - at < 4) ThrowTruncated("PSD");
  const DWORD length = Be32(d + at);
  // Compared with what remains instead of adding to at, so a huge length cannot overflow the sum.
  if (length > size - at - 4) ThrowTruncated("PSD");
  return at + 4 + length;
}
}  // namespace

// Steps over three sections to reach the merged picture, then unpacks one plane row at a time into
// a buffer and spreads it into the bitmap.
void DecodePsd(const BYTE* d, size_t size, PLBmp& bmp) {
  if (size < 26 || std::memcmp(d, "8BPS", 4) != 0 || Be16(d + 4) != 1) ThrowBadData("PSD", "bad header");
  const int channels = Be16(d + 12), depth = Be16(d + 22), mode = Be16(d + 24);
  const DWORD height = Be32(d + 14), width = Be32(d + 18);
  const bool grey = mode == 1, indexed = mode == 2, rgb = mode == 3;
  // More channels than the colour mode needs are accepted; only the first one or three are drawn.
  if (depth != 8 || !(grey || indexed || rgb) || channels < (rgb ? 3 : 1) || channels > 56)
    throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PSD with " + std::to_string(depth) +
                                                    " bits in colour mode " + std::to_string(mode) +
                                                    " is not supported.");
  if (width == 0 || height == 0 || width > (DWORD)kPLMaxSide || height > (DWORD)kPLMaxSide)
    ThrowBadData("PSD", "bad picture size");
  size_t at = 26;
  const size_t paletteAt = at + 4;
  // Taken before the section is skipped. SkipSection then confirms that the whole section is
  // present, which is what makes the later palette reads stay in range.
  const DWORD paletteBytes = size - at >= 4 ? Be32(d + at) : 0;
  at = SkipSection(d, size, at);  // colour mode data (the palette of indexed pictures)
  at = SkipSection(d, size, at);  // image resources
  at = SkipSection(d, size, at);  // layers and masks
  if (size - at < 2) ThrowTruncated("PSD");
  const WORD compression = Be16(d + at);
  at += 2;
  if (compression > 1) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PSD compression is not supported.");
  bmp.Create((LONG)width, (LONG)height, rgb ? 24 : 8);
  if (grey) SetGreyPalette(bmp, 256);
  if (indexed) {
    // The table holds 256 reds, then 256 greens, then 256 blues, not triplets.
    if (paletteBytes < 768) ThrowBadData("PSD", "no colour table");
    for (int i = 0; i < 256; ++i)
      bmp.SetPaletteEntry(i, d[paletteAt + i], d[paletteAt + 256 + i], d[paletteAt + 512 + i]);
  }
  // Planes one after the other; with run-length coding, all rows' byte counts come first.
  const int planes = rgb ? 3 : 1;
  // Counts cover every channel, including those not drawn, so all of them must be skipped to find
  // the first row's data.
  const size_t rows = (size_t)channels * height;
  const BYTE* counts = d + at;
  if (compression == 1) {
    if ((size - at) / 2 < rows) ThrowTruncated("PSD");
    at += 2 * rows;
  }
  std::vector<BYTE> line(width);
  for (int plane = 0; plane < planes; ++plane) {
    for (DWORD y = 0; y < height; ++y) {
      if (compression == 0) {
        if (size - at < width) ThrowTruncated("PSD");
        std::memcpy(line.data(), d + at, width);
        at += width;
      } else {
        // Counts run plane by plane: in a picture 100 rows high, row 5 of plane 1 has count number
        // 105, at byte 210.
        const size_t bytes = Be16(counts + 2 * ((size_t)plane * height + y));
        if (size - at < bytes) ThrowTruncated("PSD");
        const BYTE* p = d + at;
        const BYTE* end = p + bytes;
        // Moves on by the declared length whatever the row really uses, so surplus bytes do not
        // shift the next row.
        at += bytes;
        for (size_t x = 0; x < width;) {
          if (p >= end) ThrowBadData("PSD", "a row is shorter than the picture");
          // Signed control byte: 2 copies the next 3 bytes, -2 repeats the next byte 3 times, and
          // -128 does nothing.
          const int n = (signed char)*p++;
          if (n >= 0) {
            if (end - p < n + 1) ThrowTruncated("PSD");
            for (int i = 0; i <= n && x < width; ++i) line[x++] = p[i];
            p += n + 1;
          } else if (n != -128) {
            if (p >= end) ThrowTruncated("PSD");
            for (int i = 0; i < 1 - n && x < width; ++i) line[x++] = *p;
            ++p;
          }
        }
      }
      BYTE* dst = bmp.GetLine((LONG)y);
      if (rgb) {
        // Turns plane order into blue-first pixels: plane 0 (red) goes to offset 2, plane 2 (blue)
        // to offset 0.
        for (DWORD x = 0; x < width; ++x) dst[3 * x + 2 - plane] = line[x];
      } else {
        std::memcpy(dst, line.data(), width);
      }
    }
  }
}

// ---- EPS with a TIFF preview ----

void DecodeEpsPreview(const BYTE* d, size_t size, PLBmp& bmp) {
  if (size < 30) ThrowTruncated("EPS");
  // Only the preview's position and length are taken from the header; the PostScript itself is not
  // interpreted.
  const DWORD tiffAt = Le32(d + 20), tiffBytes = Le32(d + 24);
  if (tiffAt == 0 || tiffBytes == 0)
    throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "The EPS file has no TIFF preview.");
  // The offset is tested first, so that size - tiffAt cannot wrap.
  if (tiffAt > size || tiffBytes > size - tiffAt) ThrowTruncated("EPS");
  // The decoder gets just the preview's slice, so offsets inside it count from the preview's own
  // start.
  DecodeTiff(d + tiffAt, tiffBytes, bmp);
}

}  // namespace tqimage
