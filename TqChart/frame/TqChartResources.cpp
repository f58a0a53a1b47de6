/*
 * Builds the chart library's resources as constant data in memory and hands them to the resource
 * layer as one table. The pattern bitmaps and the zoom cursor are computed at compile time from
 * small row tables and pixel formulas, in the byte layout that Windows gives such resources.
 * kTable joins the string list and the binary list, and TqChartRegisterResources attaches it to
 * this module. The table holds pointers into the arrays here, so these must stay static. Strings
 * and bitmaps sit in separate lists, which is why ids such as 2481 can occur in both.
 */
#include "TqChart/frame/TqChartResources.h"

namespace {

// The English texts; a language resource library gives the same ids translated.
const TqStringResource kStrings[] = {
    {2450, "**-**-**"},
    {2451, "%Y-%m-%d"},
    {2452, "%m-%d"},
    {2453, "**:**"},
    {2454, "%H:%M"},
    {2455, "%H:%M:%S"},
    {2456, "Arial"},
    {2457, "Undefined Value"},
    {2458, "Land"},
    {2459, "Below "},
    {2460, "Untitled"},
    {2461, "Lon/Lat Lines"},
    {2462, "Projection Lines"},
    {2463, "%0.lf %0.lf E"},
    {2464, "  %.0lf%s %.0lf' W"},
    {2465, "  %.0lf%s %.0lf' E"},
    {2466, "  %.0lf%s %.0lf' S"},
    {2467, "  %.0lf%s %.0lf' N"},
    {2468, "Water Depth"},
    {2469, "(Grid spacing %g %s)"},
    {2470, "(Units in %s)"},
    {2471, "<Empty>"},
    {2472, "Points"},
    {2473, "Lines"},
    {2474, "Error, not all items in file are fixed in space"},
    {2475, "s"},
    {2477, "N"},
    {2478, "Scale 1:%d"},
    {2479, "Scale not available"},
    {2480, "Above "},
    {2481, "Error! Couldn't open registry key \"%s\""},
    {2484, "\"Invalid Date\""},
};

// rows: top to bottom, a set bit is white.
constexpr STqPatternDib MakePattern(const BYTE (&rows)[8]) {
  // Value-initialisation does part of the work: colours[0] stays black and the three padding bytes
  // of each row stay zero.
  STqPatternDib dib{};
  dib.header.biSize = sizeof(BITMAPINFOHEADER);
  dib.header.biWidth = 8;
  dib.header.biHeight = 8;
  dib.header.biPlanes = 1;
  dib.header.biBitCount = 1;
  dib.header.biSizeImage = sizeof dib.bits;
  dib.colours[1] = RGBQUAD{255, 255, 255, 0};
  // A row takes 4 bytes and the DIB is stored bottom-up, so the top row 0 goes to bits[28] and the
  // bottom row 7 to bits[0].
  for (int row = 0; row < 8; ++row) dib.bits[(7 - row) * 4] = rows[row];
  return dib;
}

// The order must match the ids in kResources, which pairs kPatterns[0] with 2481 and so on up to
// 2485.
constexpr BYTE kRows[5][8] = {
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},  // 2481: checkerboard
    {0xAA, 0x00, 0x22, 0x00, 0xAA, 0x00, 0x22, 0x00},  // 2482
    {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00},  // 2483
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},  // 2484
    {0xEE, 0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55},  // 2485
};
const STqPatternDib kPatterns[5] = {MakePattern(kRows[0]), MakePattern(kRows[1]), MakePattern(kRows[2]),
                                    MakePattern(kRows[3]), MakePattern(kRows[4])};

// The zoom cursor 2486: a magnifying glass with a plus, 32 x 32, hot spot at
// the centre of the lens (12, 12). A cursor image is its hot spot followed by
// a 1-bit DIB of twice the height: the XOR mask, then the AND mask, each
// bottom-up. Black is AND 0 XOR 0, white AND 0 XOR 1, transparent AND 1 XOR 0.
struct STqCursorImage {
  // The fields must follow one another without gaps, since the struct is handed out as raw bytes:
  // 4 + 40 + 8 + 128 + 128 = 308 bytes. kZoomCursorGroup repeats this size as its low and high
  // byte, 0x34 and 0x01.
  WORD hotX, hotY;
  BITMAPINFOHEADER header;
  RGBQUAD colours[2];
  BYTE xorBits[32 * 4];
  BYTE andBits[32 * 4];
};

constexpr STqCursorImage MakeZoomCursor() {
  STqCursorImage image{};
  image.hotX = 12;
  image.hotY = 12;
  image.header.biSize = sizeof(BITMAPINFOHEADER);
  image.header.biWidth = 32;
  image.header.biHeight = 64;
  image.header.biPlanes = 1;
  image.header.biBitCount = 1;
  image.header.biSizeImage = sizeof image.xorBits + sizeof image.andBits;
  image.colours[1] = RGBQUAD{255, 255, 255, 0};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Squared distance from the lens centre avoids a square root: 49 to 81 is the rim, radius 7
      // to 9, and below 49 is the glass.
      const int dx = x - 12, dy = y - 12, d2 = dx * dx + dy * dy;
      const bool plus = (dx == 0 && dy >= -4 && dy <= 4) || (dy == 0 && dx >= -4 && dx <= 4);
      // The handle is a diagonal three pixels wide, running down and right from the rim.
      const bool handle = x >= 18 && x <= 28 && x - y >= -1 && x - y <= 1;
      // Black is decided first, so the plus wins over the white glass. Pixel (12, 12) has d2 = 0
      // and lies on the plus, so both masks stay 0. Pixel (14, 14) has d2 = 8 and is off the plus,
      // so it sets its XOR bit. Pixel (0, 0) has d2 = 288 and sets its AND bit, 0x80 at byte 124.
      const bool black = (d2 >= 49 && d2 <= 81) || handle || (d2 < 49 && plus);
      const bool white = !black && d2 < 49;
      const int at = (31 - y) * 4 + x / 8;
      const BYTE bit = BYTE(0x80 >> (x % 8));
      if (white) image.xorBits[at] |= bit;
      if (!black && !white) image.andBits[at] |= bit;
    }
  }
  return image;
}
constexpr STqCursorImage kZoomCursor = MakeZoomCursor();

// Cursor directory: reserved, type 2 (cursor), one entry of width 32, height
// 64, 1 plane, 1 bit, the image's byte count and its id, little-endian.
constexpr BYTE kZoomCursorGroup[20] = {0,
                                       0,
                                       2,
                                       0,
                                       1,
                                       0,
                                       32,
                                       0,
                                       64,
                                       0,
                                       1,
                                       0,
                                       1,
                                       0,
                                       BYTE(sizeof(STqCursorImage)),
                                       BYTE(sizeof(STqCursorImage) >> 8),
                                       0,
                                       0,
                                       BYTE(2486 & 0xFF),
                                       BYTE(2486 >> 8)};

// The two cursor entries belong together: the group's last two bytes name the id of the RT_CURSOR
// image, so a new id has to be changed in both places.
const TqBinaryResource kResources[7] = {
    {2, nullptr, 2481, nullptr, 0, &kPatterns[0], sizeof(STqPatternDib)},
    {2, nullptr, 2482, nullptr, 0, &kPatterns[1], sizeof(STqPatternDib)},
    {2, nullptr, 2483, nullptr, 0, &kPatterns[2], sizeof(STqPatternDib)},
    {2, nullptr, 2484, nullptr, 0, &kPatterns[3], sizeof(STqPatternDib)},
    {2, nullptr, 2485, nullptr, 0, &kPatterns[4], sizeof(STqPatternDib)},
    {12, nullptr, 2486, nullptr, 0, kZoomCursorGroup, sizeof kZoomCursorGroup},  // RT_GROUP_CURSOR
    {1, nullptr, 2486, nullptr, 0, &kZoomCursor, sizeof kZoomCursor},            // RT_CURSOR
};

const TqResourceTable kTable{kStrings, sizeof kStrings / sizeof kStrings[0], kResources,
                             sizeof kResources / sizeof kResources[0]};

}  // namespace

// The static initialiser runs the lambda on the first call only, and the language makes concurrent
// first calls wait for it. A table already attached to the module is kept.
void TqChartRegisterResources() {
  static const bool registered = [] {
    const HINSTANCE module = TqThisModule();
    if (!TqGetModuleResourceTable(module)) TqRegisterResourceTable(module, &kTable);
    return true;
  }();
  (void)registered;
}
