// The pixel-processing operations of CTqImage: grey scale, threshold, sigmoid
// contrast, median-cut quantisation, rippled glass and sprites.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "TqChart/mapbase/TqImage.h"

namespace {

// Grey value of a 24-bit pixel (double arithmetic, low 8 bits kept).
BYTE _PixelGrey(BYTE red, BYTE green, BYTE blue) {
  // The weights add up to 1 and the 0.5 rounds to nearest: pure green of 255 gives 149.685 + 0.5,
  // hence 150.
  return BYTE(int(0.587 * green + 0.114 * blue + 0.299 * red + 0.5) & 0xFF);
}

// Grey value of a colour-table entry (integer arithmetic).
BYTE _EntryGrey(const RGBQUAD& c) {
  // The division drops the fraction, so pure green of 255 gives 149685 / 1000 = 149, one less than
  // _PixelGrey.
  return BYTE((587 * c.rgbGreen + 299 * c.rgbRed + 114 * c.rgbBlue) / 1000);
}

// The median-cut working state is process-wide, one quantisation at a time.
std::mutex g_quantiserLock;
// Holds the distinct 15-bit colours found in the image. A box in g_boxes is an inclusive index
// range, lower to upper, into this list, so entries may be reordered only within one box.
WORD g_colourList[32768];
CTqImage::icube_t g_boxes[256];
int g_longestDimension = 0;  // 0 red, 1 green, 2 blue

// Components of a 15-bit colour (blue in the high bits, red in the low bits).
inline int _Red(WORD c) { return (c & 31) * 8; }
inline int _Green(WORD c) { return ((c >> 5) & 31) * 8; }
inline int _Blue(WORD c) { return ((c >> 10) & 31) * 8; }
inline int _Component(WORD c, int dimension) {
  return dimension == 0 ? _Red(c) : dimension == 1 ? _Green(c) : _Blue(c);
}

}  // namespace

double CTqImage::Si(double k, double v) { return 1.0 / (std::exp((128.0 - v) * k) + 1.0); }

// Runs change over the colour table and writes the result back through a palette, so the pixel
// indices stay as they are. The callback is a plain function pointer, which is why the callers'
// lambdas capture nothing and get their parameter through context. Returns 0 without bitmap info
// or palette, otherwise the result of ImportPalette.
int CTqImage::_MapColorTable(void (*change)(RGBQUAD& c, const void* context), const void* context) {
  BITMAPINFO* info = GetBitmapInfo();
  if (!info) return 0;
  const int colours = GetColorCount();
  for (int i = 0; i < colours; ++i) change(info->bmiColors[i], context);
  CPalette palette;
  int ok = 0;
  if (GetPalette(&palette)) {
    PALETTEENTRY entries[256];
    for (int i = 0; i < colours; ++i) {
      const RGBQUAD& c = info->bmiColors[i];
      entries[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
    }
    palette.SetPaletteEntries(0, colours, entries);
    ok = ImportPalette(&palette);
  }
  free(info);
  return ok;
}

int CTqImage::ConvertToGrayScale() {
  BYTE* bits = GetBits();
  if (!bits) return 0;
  const int colours = GetColorCount();
  if (colours == 2) return 1;  // black and white already
  if (colours > 0) {
    return _MapColorTable([](RGBQUAD& c, const void*) { c.rgbRed = c.rgbGreen = c.rgbBlue = _EntryGrey(c); },
                          nullptr);
  }
  const int width = GetWidth(), height = GetHeight(), scan = GetScanLineWidth();
  for (int y = 0; y < height; ++y) {
    BYTE* p = bits + (size_t)y * scan;
    // Pixel bytes lie blue, green, red. The grey value is computed from all three before the first
    // is overwritten.
    for (int x = 0; x < width; ++x, p += 3) p[0] = p[1] = p[2] = _PixelGrey(p[2], p[1], p[0]);
  }
  return 1;
}

// A grey equal to level counts as white, so a level of 0 or less turns everything white and one
// above 255 everything black.
int CTqImage::Threshold(int level) {
  BYTE* bits = GetBits();
  if (!bits) return 0;
  const int colours = GetColorCount();
  if (colours == 2) return 0;
  if (colours > 0) {
    return _MapColorTable(
        [](RGBQUAD& c, const void* context) {
          c.rgbRed = c.rgbGreen = c.rgbBlue = _EntryGrey(c) >= *static_cast<const int*>(context) ? 255 : 0;
        },
        &level);
  }
  const int width = GetWidth(), height = GetHeight(), scan = GetScanLineWidth();
  for (int y = 0; y < height; ++y) {
    BYTE* p = bits + (size_t)y * scan;
    for (int x = 0; x < width; ++x, p += 3)
      p[0] = p[1] = p[2] = _PixelGrey(p[2], p[1], p[0]) >= level ? 255 : 0;
  }
  return 1;
}

int CTqImage::SigMoidContrast(int strength) {
  BYTE* bits = GetBits();
  if (!bits || strength < 0 || strength > 1000) return 0;
  const int colours = GetColorCount();
  if (colours == 2) return 0;
  // With k = 0 the curve would be flat and s255 - s0 zero, giving 0 / 0 in the table. The tiny k
  // makes the curve practically straight, so strength 0 leaves the values unchanged.
  const double k = strength == 0 ? 1e-8 : strength / 1000.0;
  BYTE table[256];
  const double s0 = Si(k, 0), s255 = Si(k, 255);
  // Stretches the curve so that 0 stays 0 and 255 stays 255. At strength 20, k is 0.02 and 64 maps
  // to 43 while 192 maps to 212.
  for (int v = 0; v < 256; ++v) table[v] = BYTE(int(255 * (Si(k, v) - s0) / (s255 - s0) + 0.5));
  if (colours > 0) {
    return _MapColorTable(
        [](RGBQUAD& c, const void* context) {
          const BYTE* t = static_cast<const BYTE*>(context);
          c.rgbRed = t[c.rgbRed];
          c.rgbGreen = t[c.rgbGreen];
          c.rgbBlue = t[c.rgbBlue];
        },
        table);
  }
  const int width = GetWidth(), height = GetHeight(), scan = GetScanLineWidth();
  for (int y = 0; y < height; ++y) {
    BYTE* p = bits + (size_t)y * scan;
    for (int x = 0; x < 3 * width; ++x) p[x] = table[p[x]];
  }
  return 1;
}

// ---- Median-cut quantisation ----

int CTqImage::MedianCutQuantization(int colours) {
  BYTE* bits = GetBits();
  if (!bits || colours < 2 || colours > 256 || GetColorCount() != 0 || GetBPP() != 24) return 0;
  const int width = GetWidth(), height = GetHeight(), scan = GetScanLineWidth();

  // Held until return, because MedianCut, Shrink and InvMap hand the colour list and the boxes to
  // each other through globals.
  std::lock_guard<std::mutex> lock(g_quantiserLock);
  std::vector<WORD> histogram(32768, 0);
  for (int y = 0; y < height; ++y) {
    const BYTE* p = bits + (size_t)y * scan;
    for (int x = 0; x < width; ++x, p += 3) {
      // Keeps the top five bits of each channel. Red 200, green 100, blue 50 become 25, 12 and 6,
      // so the index is 6 * 1024 + 12 * 32 + 25 = 6553, which reads back as 200, 96, 48.
      WORD& counter = histogram[((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3)];
      // Saturate: a counter that wrapped to 0 would drop its colour from the palette.
      if (counter < 0xFFFF) ++counter;
    }
  }
  BYTE colourMap[256][3];
  const WORD n = MedianCut(histogram.data(), colourMap, colours);

  LOGPALETTE* palette = static_cast<LOGPALETTE*>(calloc(1, sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY)));
  if (!palette) return 0;
  palette->palVersion = 0x300;
  palette->palNumEntries = n;
  for (int i = 0; i < n; ++i) {
    palette->palPalEntry[i] = PALETTEENTRY{colourMap[i][0], colourMap[i][1], colourMap[i][2], PC_NOCOLLAPSE};
  }
  BYTE* targetBits = nullptr;
  HBITMAP bitmap = CreatePaletteBitmap(palette, &targetBits, width, height);
  if (!bitmap) {
    free(palette);
    return 0;
  }
  // Remapping reads the old pixels and this image's own width and height, so it has to finish
  // before DeleteContents.
  Remap24BitTO8Bit(palette, bits, targetBits);
  free(palette);
  DeleteContents();
  Attach(bitmap);
  return 1;
}

// Recomputes the tight colour bounds of a box from its list entries, regardless of how often each
// colour occurs. The box must hold at least one entry, or the inverted start values would remain.
void CTqImage::Shrink(icube_t* box) {
  int rmin = 255, rmax = 0, gmin = 255, gmax = 0, bmin = 255, bmax = 0;
  for (int i = box->lower; i <= box->upper; ++i) {
    const WORD c = g_colourList[i];
    rmin = std::min(rmin, _Red(c));
    rmax = std::max(rmax, _Red(c));
    gmin = std::min(gmin, _Green(c));
    gmax = std::max(gmax, _Green(c));
    bmin = std::min(bmin, _Blue(c));
    bmax = std::max(bmax, _Blue(c));
  }
  box->rmin = BYTE(rmin);
  box->rmax = BYTE(rmax);
  box->gmin = BYTE(gmin);
  box->gmax = BYTE(gmax);
  box->bmin = BYTE(bmin);
  box->bmax = BYTE(bmax);
}

// Starts with one box around all used colours and keeps cutting a box near its median pixel until
// there are enough. Returns the number of boxes, which is below the requested one when the image
// has fewer distinct 15-bit colours.
WORD CTqImage::MedianCut(WORD* histogram, BYTE colourMap[][3], int boxes) {
  int listLength = 0;
  DWORD total = 0;
  for (int c = 0; c < 32768; ++c) {
    if (histogram[c]) {
      g_colourList[listLength++] = WORD(c);
      total += histogram[c];
    }
  }
  if (listLength == 0) return 0;
  icube_t& first = g_boxes[0];
  first.lower = 0;
  first.upper = WORD(listLength - 1);
  first.count = total;
  first.level = 0;
  Shrink(&first);
  int boxCount = 1;

  while (boxCount < boxes) {
    int chosen = -1;
    for (int b = 0; b < boxCount; ++b) {
      // Takes the box with the fewest cuts behind it, the earliest on a tie, so cutting goes level
      // by level. A box with a single colour cannot be cut; when only such boxes remain, the loop
      // ends early.
      if (g_boxes[b].lower != g_boxes[b].upper && (chosen < 0 || g_boxes[b].level < g_boxes[chosen].level)) {
        chosen = b;
      }
    }
    if (chosen < 0) break;
    icube_t& box = g_boxes[chosen];

    // Equal ranges go to blue before green before red.
    const BYTE rr = BYTE(box.rmax - box.rmin), gr = BYTE(box.gmax - box.gmin), br = BYTE(box.bmax - box.bmin);
    if (rr >= gr && rr >= br) g_longestDimension = 0;
    if (gr >= rr && gr >= br) g_longestDimension = 1;
    if (br >= rr && br >= gr) g_longestDimension = 2;
    const int dimension = g_longestDimension;
    // Only this box's slice of the list is reordered, so the index ranges of the other boxes stay
    // valid.
    std::sort(g_colourList + box.lower, g_colourList + box.upper + 1,
              [dimension](WORD a, WORD b) { return _Component(a, dimension) < _Component(b, dimension); });

    // k ends on the first entry of the upper part. Two or more colours mean a count of at least 2,
    // so the lower part gets an entry, and k < box.upper leaves one for the upper part. Counts 5,
    // 1, 1, 1 are cut after the first (5 against 3), counts 1, 1, 1, 5 after the third (3 against
    // 5).
    int k = box.lower;
    DWORD sum = 0;
    while (k < box.upper && sum < box.count / 2) sum += histogram[g_colourList[k++]];

    icube_t upper = box;
    upper.lower = WORD(k);
    upper.count = box.count - sum;
    upper.level = box.level + 1;
    box.upper = WORD(k - 1);
    box.count = sum;
    box.level = box.level + 1;
    Shrink(&box);
    Shrink(&upper);
    g_boxes[boxCount++] = upper;
  }
  InvMap(histogram, colourMap, WORD(boxCount));
  return WORD(boxCount);
}

// Gives each box the average of its colours weighted by pixel count, fraction dropped: red 8 seen
// three times and red 16 once give 40 / 4 = 10. MedianCut makes no empty box, so the division by
// count is defined. Row b of colourMap belongs to box b.
void CTqImage::InvMap(WORD* histogram, BYTE colourMap[][3], WORD boxes) {
  for (int b = 0; b < boxes; ++b) {
    const icube_t& box = g_boxes[b];
    float red = 0, green = 0, blue = 0;
    for (int i = box.lower; i <= box.upper; ++i) {
      const WORD c = g_colourList[i];
      red += float(_Red(c)) * histogram[c];
      green += float(_Green(c)) * histogram[c];
      blue += float(_Blue(c)) * histogram[c];
    }
    colourMap[b][0] = BYTE(int(red / box.count));
    colourMap[b][1] = BYTE(int(green / box.count));
    colourMap[b][2] = BYTE(int(blue / box.count));
  }
}

// The colour table repeats the palette in the same order, so an index found in the palette is also
// the right pixel value. On success *bits points to memory that belongs to the bitmap.
HBITMAP CTqImage::CreatePaletteBitmap(LOGPALETTE* palette, BYTE** bits, int width, int height) {
  BITMAPINFO* info = static_cast<BITMAPINFO*>(calloc(1, sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)));
  if (!info) return nullptr;
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  h.biClrUsed = palette->palNumEntries;
  for (int i = 0; i < palette->palNumEntries; ++i) {
    const PALETTEENTRY& e = palette->palPalEntry[i];
    info->bmiColors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
  }
  void* memory = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &memory, nullptr, 0);
  free(info);
  *bits = static_cast<BYTE*>(memory);
  return bitmap;
}

// Compares each pixel with every palette entry by squared distance. Red 200, green 100, blue 50
// against the entry 200, 96, 48 scores 0 + 16 + 4 = 20. On equal distances the lowest index wins.
int CTqImage::Remap24BitTO8Bit(LOGPALETTE* palette, BYTE* sourceBits, BYTE* targetBits) {
  int squares[256];
  for (int i = 0; i < 256; ++i) squares[i] = i * i;
  const int width = GetWidth(), height = GetHeight();
  const int sourceScan = WidthToScanWidth(3 * width), targetScan = WidthToScanWidth(width);
  const int n = palette->palNumEntries;
  for (int y = 0; y < height; ++y) {
    const BYTE* s = sourceBits + (size_t)y * sourceScan;
    BYTE* t = targetBits + (size_t)y * targetScan;
    for (int x = 0; x < width; ++x, s += 3) {
      int best = 0, bestDistance = INT32_MAX;
      for (int i = 0; i < n; ++i) {
        const PALETTEENTRY& e = palette->palPalEntry[i];
        const int d = squares[std::abs(e.peRed - s[2])] + squares[std::abs(e.peGreen - s[1])] +
                      squares[std::abs(e.peBlue - s[0])];
        if (d < bestDistance) {
          bestDistance = d;
          best = i;
        }
      }
      t[x] = BYTE(best);
    }
  }
  return 1;
}

// ---- Rippled glass ----

namespace {

// Refraction factor of a ray through a water surface of slope s (index 1.3,
// 1.69 = 1.3^2). The refracted root (1.69 - q) s / (1.69 - s^2) is evaluated in
// the equal form 0.69 s / (1.69 + q): it has no pole at s^2 = 1.69 and no
// cancellation near it, and always lies between 0 and s, so the other root is
// never needed.
double _RefractionFactor(double s) {
  const double q = std::sqrt(1.69 + 0.69 * s * s);
  return 0.69 * s / (1.69 + q);
}

}  // namespace

int CTqImage::RippleGlass(double amplitude, double wavelength, double phase) {
  BYTE* bits = GetBits();
  if (!bits || GetBPP() != 24) return 0;
  const int width = GetWidth(), height = GetHeight(), scan = GetScanLineWidth();
  // The bilinear sample needs two columns and two rows.
  if (width < 2 || height < 2) return 0;
  // All memory is obtained before the first pixel is written, so running out leaves the image
  // unchanged. The copy of the pixels is needed because rows are overwritten while later pixels
  // still sample them.
  std::vector<double> dx, fx, dy, fy;
  std::vector<BYTE> source;
  try {
    dx.resize(width);
    fx.resize(width);
    dy.resize(height);
    fy.resize(height);
    source.assign(bits, bits + (size_t)scan * height);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const double a = 10 * amplitude, w = 2 * M_PI / wavelength, p = M_PI * phase;
  for (int x = 0; x < width; ++x) {
    dx[x] = a * std::sin(w * x + p);
    // a * w * cos is the derivative of the wave in dx, that is, the slope of the surface at this
    // column.
    fx[x] = _RefractionFactor(a * w * std::cos(w * x + p));
  }
  for (int y = 0; y < height; ++y) {
    dy[y] = a * std::sin(w * y + p);
    fy[y] = _RefractionFactor(a * w * std::cos(w * y + p));
  }
  for (int y = 0; y < height; ++y) {
    BYTE* target = bits + (size_t)y * scan;
    for (int x = 0; x < width; ++x) {
      const double depth = 115 + dx[x] + dy[y];
      // The sideways shift is depth times factor, so a flat spot shifts nothing. A NaN becomes 0
      // here, because std::max keeps its first argument when the comparison is false.
      double u = std::max(0.0, x + depth * fx[x]);
      double v = std::max(0.0, y + depth * fy[y]);
      // u must stay below width - 1 so that column x0 + 1 exists: at width 10, a u of 9 or more
      // becomes 8.
      if (!(u < width - 1)) u = width - 2;  // also catches a non-finite sample point
      if (!(v < height - 1)) v = height - 2;
      const int x0 = int(u), y0 = int(v);
      const double fa = u - x0, fb = v - y0;
      const BYTE* p00 = &source[(size_t)y0 * scan + 3 * x0];
      const BYTE* p01 = p00 + scan;
      for (int ch = 0; ch < 3; ++ch) {
        const double value = (1 - fa) * (1 - fb) * p00[ch] + fa * (1 - fb) * p00[ch + 3] +
                             (1 - fa) * fb * p01[ch] + fa * fb * p01[ch + 3] + 0.5;
        target[3 * x + ch] = BYTE(int(value));
      }
    }
  }
  return 1;
}

// ---- Sprites ----

int CTqImage::InitMultiDivide() {
  if (m_pMultiTable && m_pDivideTable) return 1;
  BYTE* multi = new (std::nothrow) BYTE[256 * 256];
  BYTE* divide = new (std::nothrow) BYTE[256 * 256];
  if (!multi || !divide) {
    delete[] multi;
    delete[] divide;
    return 0;
  }
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // Both tables drop the fraction: multi for 128 and 100 holds 12800 / 255 = 50, divide for 50
      // and 100 holds 12750 / 100 = 127. The b > a test caps quotients at 255 and keeps b = 0 from
      // becoming a divisor.
      multi[a * 256 + b] = BYTE(a * b / 255);
      divide[a * 256 + b] = b > a ? BYTE(255 * a / b) : 255;
    }
  }
  delete[] m_pMultiTable;
  delete[] m_pDivideTable;
  m_pMultiTable = multi;
  m_pDivideTable = divide;
  return 1;
}

namespace {

// The overlap of a sprite placed at (x, y) with an image, in image columns and storage rows.
struct SpriteArea {
  int x0, x1, y0, y1;  // exclusive ends
};

// A sprite 50 wide at x = -10 on an image 100 wide covers columns 0 to 39, so x0 is 0 and x1 is
// 40. Without any overlap the result is false and area is not written.
bool _SpriteArea(int x, int y, int spriteWidth, int spriteHeight, int width, int height, SpriteArea& area) {
  if (!(x < width && x + spriteWidth > 0 && y < height && y + spriteHeight > 0)) return false;
  area = {std::max(x, 0), std::min(x + spriteWidth, width), std::max(y, 0),
          std::min(y + spriteHeight, height)};
  return true;
}

}  // namespace

int CTqImage::PasteTransparentSprite(CTqImage* sprite, int x, int y, BYTE alpha) {
  if (!sprite || !GetBits() || !sprite->GetBits()) return 0;
  if (GetColorCount() != 0 || sprite->GetColorCount() != 0 || GetBPP() != 24 || sprite->GetBPP() != 24)
    return 0;
  SpriteArea area;
  if (!_SpriteArea(x, y, sprite->GetWidth(), sprite->GetHeight(), GetWidth(), GetHeight(), area)) return 0;
  if (!InitMultiDivide()) return 0;
  // The weight is the same for the whole sprite, so one table row per side serves all pixels. With
  // alpha 128, sprite 200 and image 100 give 100 + 49 = 149. The two weights add up to 255, so the
  // sum fits a byte.
  const BYTE* ms = m_pMultiTable + 256 * alpha;          // row of the sprite's weight
  const BYTE* mi = m_pMultiTable + 256 * (255 - alpha);  // row of the image's weight
  const int scan = GetScanLineWidth(), spriteScan = sprite->GetScanLineWidth();
  BYTE* bits = GetBits();
  const BYTE* spriteBits = sprite->GetBits();
  for (int row = area.y0; row < area.y1; ++row) {
    BYTE* t = bits + (size_t)row * scan + 3 * area.x0;
    const BYTE* s = spriteBits + (size_t)(row - y) * spriteScan + 3 * (area.x0 - x);
    for (int k = 0; k < 3 * (area.x1 - area.x0); ++k) t[k] = BYTE(ms[s[k]] + mi[t[k]]);
  }
  return 1;
}

int CTqImage::PasteMaskedSprite(CTqImage* sprite, int x, int y, CTqImage* mask, COLORREF key) {
  if (!sprite || !GetBits() || !sprite->GetBits()) return 0;
  if (GetColorCount() != 0 || sprite->GetColorCount() != 0 || GetBPP() != 24 || sprite->GetBPP() != 24)
    return 0;
  const int spriteWidth = sprite->GetWidth(), spriteHeight = sprite->GetHeight();
  // The mask's pixel values serve directly as weights, without a look at its colour table, and are
  // read at the sprite's coordinates, hence the demand for the same size.
  if (mask && (!mask->GetBits() || mask->GetWidth() != spriteWidth || mask->GetHeight() != spriteHeight ||
               mask->GetColorCount() != 256)) {
    return 0;
  }
  SpriteArea area;
  if (!_SpriteArea(x, y, spriteWidth, spriteHeight, GetWidth(), GetHeight(), area)) return 0;
  if (!InitMultiDivide()) return 0;
  const int scan = GetScanLineWidth(), spriteScan = sprite->GetScanLineWidth();
  const int maskScan = mask ? mask->GetScanLineWidth() : 0;
  BYTE* bits = GetBits();
  const BYTE* spriteBits = sprite->GetBits();
  const BYTE* maskBits = mask ? mask->GetBits() : nullptr;
  for (int row = area.y0; row < area.y1; ++row) {
    BYTE* t = bits + (size_t)row * scan;
    const BYTE* s = spriteBits + (size_t)(row - y) * spriteScan;
    const BYTE* m = maskBits ? maskBits + (size_t)(row - y) * maskScan : nullptr;
    for (int col = area.x0; col < area.x1; ++col) {
      BYTE* tp = t + 3 * col;
      const BYTE* sp = s + 3 * (col - x);
      if (!m) {
        // Without a mask, a pixel is left out only if all three channels equal key. With a mask,
        // key is ignored.
        if (sp[0] != GetBValue(key) || sp[1] != GetGValue(key) || sp[2] != GetRValue(key)) {
          tp[0] = sp[0];
          tp[1] = sp[1];
          tp[2] = sp[2];
        }
        continue;
      }
      const int alpha = m[col - x];
      for (int ch = 0; ch < 3; ++ch) {
        // Weight 255 copies the sprite and 0 keeps the image. Weight 51 with sprite 200 and image
        // 100 gives 80 + 40 = 120.
        tp[ch] = BYTE(m_pMultiTable[256 * tp[ch] + 255 - alpha] + m_pMultiTable[256 * sp[ch] + alpha]);
      }
    }
  }
  return 1;
}
