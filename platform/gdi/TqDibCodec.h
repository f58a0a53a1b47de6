// Conversion between DIB rows (1, 4, 8, 16, 24, 32 bits per pixel, Windows
// byte order) and 32-bit 0x00RRGGBB pixels as Cairo's RGB24 format holds them,
// and a zero fill for large pixel blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/WinTypes.h"

bool TqDibBitCountSupported(int bitCount);
// Decodes `count` pixels of a row; table: colour table for 1, 4 and 8 bits.
void TqDecodeDibRow(const BYTE* row, int bitCount, const RGBQUAD* table, int tableSize, int count,
                    uint32_t* out);

// Encodes pixels into a row; for 1, 4 and 8 bits each pixel takes the
// nearest colour-table entry (squared RGB distance; first wins on ties).
class TqDibEncoder {
 public:
  TqDibEncoder(int bitCount, const RGBQUAD* table, int tableSize);
  void Encode(const uint32_t* pixels, int count, BYTE* row);

 private:
  BYTE _Nearest(uint32_t rgb);
  int m_bitCount;
  std::vector<RGBQUAD> m_table;
  uint32_t m_lastRgb = 0xFFFFFFFF;
  BYTE m_lastIndex = 0;
};

// A DIB's pixel rows as stored (bottom row first unless topDown), read by
// image row y counted from the top.
struct TqDibRows {
  const BYTE* bits;
  LONG stride;  // bytes per stored row
  int bitCount;
  const RGBQUAD* colors;  // colour table for 1, 4 and 8 bits
  int colorCount;
  LONG width, height;
  bool topDown;
  const BYTE* Row(LONG y) const { return bits + (size_t)stride * (size_t)(topDown ? y : height - 1 - y); }
};

// A bitmap-info's colour table size: biClrUsed, or 2^bits for indexed formats.
int TqDibColorCount(const BITMAPINFOHEADER& h);

// Pixel blocks of at least this many bytes are worth sharing among threads;
// smaller ones stay in the caches, where one thread writes them about as fast
// as a team (whose threads then spin a while after the loop).
constexpr size_t kTqParallelBytes = size_t(16) << 20;

// Allocates a pixel block of n bytes (uninitialised; null when out of
// memory), freed with TqFreePixels(block, n). Blocks of a few megabytes and
// more are mappings on huge-page boundaries that ask the kernel for huge
// pages: drawing walks such images a few pixels per row over many rows, each
// row on another 4 KiB page, and huge pages spare most of those address
// translations. A few freed mappings (64 MiB in all at most) stay mapped
// and are handed out again for a block of the same size. *zeroed (if given)
// tells whether the block is known to read as zeros (a fresh mapping).
BYTE* TqAllocPixels(size_t n, bool* zeroed = nullptr);
void TqFreePixels(BYTE* block, size_t n);

// Sets n bytes to zero; blocks of kTqParallelBytes and more are shared among
// the OpenMP threads.
void TqZeroBytes(BYTE* bytes, size_t n);
