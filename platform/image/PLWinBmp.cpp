/*
 * Keeps a picture in one block holding header, optional colour table and rows, and derives size,
 * depth and addresses from the header in that block. Create must run before pixels are written;
 * until then, and after Clear, the size getters return 0 and the pointers from GetPalette and
 * GetBits are null. Create and ConvertTo replace the block, so pointers obtained earlier become
 * invalid.
 */
#include "platform/image/PLWinBmp.h"

#include <cstring>
#include <string>

#include "platform/image/PLTextException.h"

namespace {
constexpr size_t kHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr size_t kTableBytes = 256 * sizeof(RGBQUAD);

size_t TableBytes(WORD bits) { return bits == 8 ? kTableBytes : 0; }
}  // namespace

void PLBmp::Create(LONG width, LONG height, WORD bitsPerPixel) {
  if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
    throw PLTextException(PL_ERRINTERNAL, "Unsupported bit depth " + std::to_string(bitsPerPixel) + ".");
  if (width <= 0 || height <= 0)
    throw PLTextException(PL_ERRBAD_DATA, "Invalid picture size " + std::to_string(width) + " x " +
                                              std::to_string(height) + ".");
  // Both limits are needed: 20000 x 10000 passes the side limit but its 200,000,000 pixels exceed
  // 1 << 27. The 64-bit product cannot overflow.
  if (width > kPLMaxSide || height > kPLMaxSide || (uint64_t)width * (uint64_t)height > kPLMaxPixels)
    throw PLTextException(PL_ERRNO_MEMORY, "Picture of " + std::to_string(width) + " x " +
                                               std::to_string(height) + " pixels is too large.");
  const size_t rowBytes = (size_t)TqDibRowBytes(width, bitsPerPixel);
  const size_t total = kHeaderBytes + TableBytes(bitsPerPixel) + rowBytes * (size_t)height;
  // Zeroed in one pass: value-initialising the array would clear it unit by unit.
  std::unique_ptr<uint32_t[]> block(new (std::nothrow) uint32_t[(total + 3) / 4]);
  if (!block) throw PLTextException(PL_ERRNO_MEMORY, "Out of memory.");
  std::memset(block.get(), 0, (total + 3) / 4 * sizeof(uint32_t));
  // The old block is released only now, so a throw above leaves the previous picture intact.
  m_block = std::move(block);
  m_blockBytes = total;
  m_frameWidth = m_frameHeight = 0;
  BITMAPINFOHEADER& h = GetBMI()->bmiHeader;
  h.biSize = kHeaderBytes;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bitsPerPixel;
  h.biCompression = BI_RGB;
  h.biSizeImage = (DWORD)(rowBytes * (size_t)height);
  h.biClrUsed = bitsPerPixel == 8 ? 256 : 0;
}

void PLBmp::Clear() {
  m_block.reset();
  m_blockBytes = 0;
  m_frameWidth = m_frameHeight = 0;
}

// Values of zero or less are stored as 0, which makes the frame getters fall back to the bitmap's
// size.
void PLBmp::SetFrameSize(LONG width, LONG height) {
  m_frameWidth = width > 0 ? width : 0;
  m_frameHeight = height > 0 ? height : 0;
}

LONG PLBmp::GetWidth() const { return m_block ? GetBMI()->bmiHeader.biWidth : 0; }
LONG PLBmp::GetHeight() const { return m_block ? GetBMI()->bmiHeader.biHeight : 0; }
WORD PLBmp::GetBitsPerPixel() const { return m_block ? GetBMI()->bmiHeader.biBitCount : 0; }
LONG PLBmp::GetBytesPerLine() const { return m_block ? TqDibRowBytes(GetWidth(), GetBitsPerPixel()) : 0; }

RGBQUAD* PLBmp::GetPalette() const {
  return m_block && GetBitsPerPixel() == 8 ? GetBMI()->bmiColors : nullptr;
}

void PLBmp::SetPaletteEntry(int index, BYTE red, BYTE green, BYTE blue) {
  RGBQUAD* table = GetPalette();
  // RGBQUAD stores blue first, the reverse of the parameter order.
  if (table && index >= 0 && index < 256) table[index] = {blue, green, red, 0};
}

void PLBmp::SetUsedColors(DWORD count) {
  // Only the header's count changes; the table keeps 256 entries, so the pixel offset does not
  // move.
  if (GetPalette()) GetBMI()->bmiHeader.biClrUsed = count == 0 || count > 256 ? 256 : count;
}

BYTE* PLBmp::GetBits() const {
  if (!m_block) return nullptr;
  return reinterpret_cast<BYTE*>(m_block.get()) + kHeaderBytes + TableBytes(GetBitsPerPixel());
}

BYTE* PLBmp::GetLine(LONG yFromTop) const {
  return GetBits() + (size_t)(GetHeight() - 1 - yFromTop) * (size_t)GetBytesPerLine();
}

COLORREF PLBmp::GetPixelColor(LONG x, LONG yFromTop) const {
  // Outside the picture the result is 0, the same value as a black pixel.
  if (!m_block || x < 0 || yFromTop < 0 || x >= GetWidth() || yFromTop >= GetHeight()) return 0;
  const BYTE* line = GetLine(yFromTop);
  if (GetBitsPerPixel() == 8) {
    const RGBQUAD& q = GetPalette()[line[x]];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  const BYTE* p = line + (size_t)x * (GetBitsPerPixel() / 8);
  return RGB(p[2], p[1], p[0]);
}

void PLBmp::ConvertTo(WORD bitsPerPixel) {
  const WORD from = GetBitsPerPixel();
  if (!m_block || from == bitsPerPixel || (bitsPerPixel != 24 && bitsPerPixel != 32)) return;
  PLBmp target;
  target.Create(GetWidth(), GetHeight(), bitsPerPixel);
  const int step = bitsPerPixel / 8;
  for (LONG y = 0; y < GetHeight(); ++y) {
    const BYTE* src = GetLine(y);
    BYTE* dst = target.GetLine(y);
    for (LONG x = 0; x < GetWidth(); ++x, dst += step) {
      // Sources without alpha become opaque; a 32-bit source going to 24 bits loses its alpha.
      BYTE b, g, r, a = 255;
      if (from == 8) {
        const RGBQUAD& q = GetPalette()[src[x]];
        b = q.rgbBlue, g = q.rgbGreen, r = q.rgbRed;
      } else {
        const BYTE* p = src + (size_t)x * (from / 8);
        b = p[0], g = p[1], r = p[2];
        if (from == 32) a = p[3];
      }
      dst[0] = b, dst[1] = g, dst[2] = r;
      if (step == 4) dst[3] = a;
    }
  }
  // The frame size is not taken from target, so a declared size set by SetFrameSize survives the
  // conversion.
  m_block = std::move(target.m_block);
  m_blockBytes = target.m_blockBytes;
}
