// A decoded picture as a packed DIB: BITMAPINFOHEADER, colour table, then the
// pixel rows, bottom row first, each padded to 4 bytes.
//
// Decoders produce 8 bits per pixel with a 256-entry colour table (of which
// biClrUsed entries are meaningful) for palette and grey pictures, and 24 bits
// per pixel (blue, green, red) for everything else; 32 bits (blue, green, red,
// alpha) only when a caller asks for it.
#pragma once

#include <memory>

#include "platform/core/WinTypes.h"

class PLBmp {
 public:
  PLBmp() = default;
  virtual ~PLBmp() = default;
  PLBmp(const PLBmp&) = delete;
  PLBmp& operator=(const PLBmp&) = delete;

  // Allocates a zeroed picture; bitsPerPixel is 8, 24 or 32. Refuses (throws
  // PLTextException) dimensions that are not positive or too large to hold.
  void Create(LONG width, LONG height, WORD bitsPerPixel);
  void Clear();

  LONG GetWidth() const;
  LONG GetHeight() const;
  WORD GetBitsPerPixel() const;
  LONG GetBytesPerLine() const;
  bool IsEmpty() const { return !m_block; }

  BITMAPINFO* GetBMI() const { return reinterpret_cast<BITMAPINFO*>(m_block.get()); }
  RGBQUAD* GetPalette() const;  // 256 entries for 8 bits, else null
  void SetPaletteEntry(int index, BYTE red, BYTE green, BYTE blue);
  void SetUsedColors(DWORD count);
  BYTE* GetBits() const;
  // Row y counted from the top of the picture.
  BYTE* GetLine(LONG yFromTop) const;
  // The colour of a pixel (column x, row y from the top) as 0x00BBGGRR.
  COLORREF GetPixelColor(LONG x, LONG yFromTop) const;

  // Converts the picture to 24 or 32 bits per pixel in place.
  void ConvertTo(WORD bitsPerPixel);

  // The picture's own size in pixels. A decoder that draws a picture smaller
  // than it declares (a frame far larger than its data can fill) records the
  // declared size here; otherwise, and after Create or Clear, it is the
  // bitmap's size.
  void SetFrameSize(LONG width, LONG height);
  LONG GetFrameWidth() const { return m_frameWidth > 0 ? m_frameWidth : GetWidth(); }
  LONG GetFrameHeight() const { return m_frameHeight > 0 ? m_frameHeight : GetHeight(); }

 private:
  std::unique_ptr<uint32_t[]> m_block;  // 32-bit units keep the header aligned
  size_t m_blockBytes = 0;
  LONG m_frameWidth = 0, m_frameHeight = 0;  // 0: the bitmap's size
};

// The picture holder the decoders fill; the DIB is ready for SetDIBits.
class PLWinBmp : public PLBmp {};

// Largest picture decoded: the sides of a DIB, and the pixel count, bound what
// may be allocated from sizes declared in a file.
constexpr LONG kPLMaxSide = 65535;
constexpr uint64_t kPLMaxPixels = 1ull << 27;
