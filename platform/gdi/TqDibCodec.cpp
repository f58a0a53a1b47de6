#include "platform/gdi/TqDibCodec.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

bool TqDibBitCountSupported(int bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
         bitCount == 32;
}

static uint32_t _FromQuad(const RGBQUAD& q) {
  return ((uint32_t)q.rgbRed << 16) | ((uint32_t)q.rgbGreen << 8) | q.rgbBlue;
}

void TqDecodeDibRow(const BYTE* row, int bitCount, const RGBQUAD* table, int tableSize, int count,
                    uint32_t* out) {
  auto lookup = [&](int index) -> uint32_t { return index < tableSize ? _FromQuad(table[index]) : 0; };
  switch (bitCount) {
    case 1:
      for (int x = 0; x < count; ++x) out[x] = lookup((row[x >> 3] >> (7 - (x & 7))) & 1);
      break;
    case 4:
      for (int x = 0; x < count; ++x) out[x] = lookup((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
      break;
    case 8:
      for (int x = 0; x < count; ++x) out[x] = lookup(row[x]);
      break;
    case 16:  // 5-5-5, BI_RGB
      for (int x = 0; x < count; ++x) {
        unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        out[x] = (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
      }
      break;
    case 24:
      for (int x = 0; x < count; ++x)
        out[x] = ((uint32_t)row[3 * x + 2] << 16) | ((uint32_t)row[3 * x + 1] << 8) | row[3 * x];
      break;
    case 32:
      for (int x = 0; x < count; ++x) {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        out[x] = v & 0x00FFFFFF;
      }
      break;
    default:
      std::memset(out, 0, sizeof(uint32_t) * count);
  }
}

TqDibEncoder::TqDibEncoder(int bitCount, const RGBQUAD* table, int tableSize)
    : m_bitCount(bitCount), m_table(table, table + (table ? tableSize : 0)) {}

BYTE TqDibEncoder::_Nearest(uint32_t rgb) {
  if (rgb == m_lastRgb) return m_lastIndex;
  int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  long best = -1;
  BYTE bestIndex = 0;
  for (size_t i = 0; i < m_table.size(); ++i) {
    long dr = r - m_table[i].rgbRed, dg = g - m_table[i].rgbGreen, db = b - m_table[i].rgbBlue;
    long d = dr * dr + dg * dg + db * db;
    if (best < 0 || d < best) {
      best = d;
      bestIndex = (BYTE)i;
      if (d == 0) break;
    }
  }
  m_lastRgb = rgb;
  m_lastIndex = bestIndex;
  return bestIndex;
}

void TqDibEncoder::Encode(const uint32_t* pixels, int count, BYTE* row) {
  switch (m_bitCount) {
    case 1:
      for (int x = 0; x < count; ++x) {
        BYTE bit = (BYTE)(0x80 >> (x & 7));
        if (_Nearest(pixels[x] & 0xFFFFFF) & 1)
          row[x >> 3] |= bit;
        else
          row[x >> 3] &= (BYTE)~bit;
      }
      break;
    case 4:
      for (int x = 0; x < count; ++x) {
        BYTE v = _Nearest(pixels[x] & 0xFFFFFF) & 0x0F;
        BYTE& b = row[x >> 1];
        b = (x & 1) ? (BYTE)((b & 0xF0) | v) : (BYTE)((b & 0x0F) | (v << 4));
      }
      break;
    case 8:
      for (int x = 0; x < count; ++x) row[x] = _Nearest(pixels[x] & 0xFFFFFF);
      break;
    case 16:
      for (int x = 0; x < count; ++x) {
        uint32_t p = pixels[x];
        unsigned v = (((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) | ((p >> 3) & 31);
        row[2 * x] = (BYTE)v;
        row[2 * x + 1] = (BYTE)(v >> 8);
      }
      break;
    case 24:
      for (int x = 0; x < count; ++x) {
        row[3 * x] = (BYTE)pixels[x];
        row[3 * x + 1] = (BYTE)(pixels[x] >> 8);
        row[3 * x + 2] = (BYTE)(pixels[x] >> 16);
      }
      break;
    case 32:
      for (int x = 0; x < count; ++x) {
        uint32_t v = pixels[x] & 0x00FFFFFF;
        std::memcpy(row + 4 * x, &v, 4);
      }
      break;
    default:
      break;
  }
}

int TqDibColorCount(const BITMAPINFOHEADER& h) {
  if (h.biBitCount > 8) return (int)(h.biClrUsed > 256 ? 0 : h.biClrUsed);
  int full = 1 << h.biBitCount;
  if (h.biClrUsed == 0 || (int)h.biClrUsed > full) return full;
  return (int)h.biClrUsed;
}

namespace {
constexpr size_t kHugePage = size_t(1) << 21;
size_t _HugeRounded(size_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }

// Freed mappings kept for the next block of their size: a chart draws images
// of one size again and again, and a fresh mapping costs page faults, the
// kernel's clearing of every page and the unmapping (giving the pages back
// lazily costs about as much: every change to a mapping flushes address
// translations). At most kKeptBlocks blocks and kKeptBytes bytes stay
// mapped; the oldest is unmapped first, and one whenever a block of a size
// not kept is asked for, so sizes no longer drawn do not stay.
constexpr int kKeptBlocks = 4;
constexpr size_t kKeptBytes = size_t(64) << 20;
struct SKeptBlocks {
  std::mutex lock;
  BYTE* block[kKeptBlocks] = {};
  size_t bytes[kKeptBlocks] = {};  // mapped, rounded to huge pages
  int count = 0;                   // oldest first
  size_t total = 0;

  BYTE* Take(size_t rounded) {
    BYTE* stale = nullptr;
    size_t staleBytes = 0;
    {
      std::lock_guard<std::mutex> guard(lock);
      for (int i = count - 1; i >= 0; --i) {
        if (bytes[i] != rounded) continue;
        BYTE* found = block[i];
        _Remove(i);
        return found;
      }
      if (count > 0) {
        stale = block[0], staleBytes = bytes[0];
        _Remove(0);
      }
    }
    if (stale) munmap(stale, staleBytes);
    return nullptr;
  }
  // rounded <= kKeptBytes.
  void Keep(BYTE* b, size_t rounded) {
    BYTE* unmap[kKeptBlocks] = {};
    size_t unmapBytes[kKeptBlocks] = {};
    int n = 0;
    {
      std::lock_guard<std::mutex> guard(lock);
      while (count == kKeptBlocks || total + rounded > kKeptBytes) {
        unmap[n] = block[0], unmapBytes[n++] = bytes[0];
        _Remove(0);
      }
      block[count] = b;
      bytes[count++] = rounded;
      total += rounded;
    }
    for (int i = 0; i < n; ++i) munmap(unmap[i], unmapBytes[i]);
  }

 private:
  void _Remove(int i) {
    total -= bytes[i];
    for (int k = i; k + 1 < count; ++k) block[k] = block[k + 1], bytes[k] = bytes[k + 1];
    --count;
  }
};
SKeptBlocks& Kept() {
  static SKeptBlocks* kept = new SKeptBlocks;  // never destroyed: blocks may be freed at exit
  return *kept;
}
}  // namespace

BYTE* TqAllocPixels(size_t n, bool* zeroed) {
  if (zeroed) *zeroed = false;
  if (n < 2 * kHugePage) return static_cast<BYTE*>(std::malloc(n ? n : 1));
  const size_t rounded = _HugeRounded(n);
  if (BYTE* kept = Kept().Take(rounded)) return kept;
  // Map one huge page more than needed and unmap what lies before and after
  // the aligned block.
  void* map = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(map);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(map, aligned - start);
  munmap(reinterpret_cast<void*>(aligned + rounded), start + kHugePage - aligned);
  BYTE* block = reinterpret_cast<BYTE*>(aligned);
  madvise(block, rounded, MADV_HUGEPAGE);  // a hint: without huge pages the block works all the same
  if (zeroed) *zeroed = true;              // a fresh mapping reads as zeros
  return block;
}

void TqFreePixels(BYTE* block, size_t n) {
  if (!block) return;
  if (n < 2 * kHugePage) {
    std::free(block);
    return;
  }
  const size_t rounded = _HugeRounded(n);
  if (rounded > kKeptBytes)
    munmap(block, rounded);
  else
    Kept().Keep(block, rounded);
}

void TqZeroBytes(BYTE* bytes, size_t n) {
  const size_t block = size_t(1) << 16;
  const long blocks = long((n + block - 1) / block);
#pragma omp parallel for schedule(dynamic) if (n >= kTqParallelBytes)
  for (long i = 0; i < blocks; ++i) {
    const size_t start = size_t(i) * block;
    std::memset(bytes + start, 0, std::min(block, n - start));
  }
}
