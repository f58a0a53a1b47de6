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
  STqPatternDib dib{};
  dib.header.biSize = sizeof(BITMAPINFOHEADER);
  dib.header.biWidth = 8;
  dib.header.biHeight = 8;
  dib.header.biPlanes = 1;
  dib.header.biBitCount = 1;
  dib.header.biSizeImage = sizeof dib.bits;
  dib.colours[1] = RGBQUAD{255, 255, 255, 0};
  for (int row = 0; row < 8; ++row) dib.bits[(7 - row) * 4] = rows[row];
  return dib;
}

constexpr BYTE kRows[5][8] = {
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},  // 2481: checkerboard
    {0xAA, 0x00, 0x22, 0x00, 0xAA, 0x00, 0x22, 0x00},  // 2482
    {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00},  // 2483
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},  // 2484
    {0xEE, 0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55},  // 2485
};
const STqPatternDib kPatterns[5] = {MakePattern(kRows[0]), MakePattern(kRows[1]), MakePattern(kRows[2]),
                                    MakePattern(kRows[3]), MakePattern(kRows[4])};

const TqBinaryResource kBitmaps[5] = {
    {2, nullptr, 2481, nullptr, 0, &kPatterns[0], sizeof(STqPatternDib)},
    {2, nullptr, 2482, nullptr, 0, &kPatterns[1], sizeof(STqPatternDib)},
    {2, nullptr, 2483, nullptr, 0, &kPatterns[2], sizeof(STqPatternDib)},
    {2, nullptr, 2484, nullptr, 0, &kPatterns[3], sizeof(STqPatternDib)},
    {2, nullptr, 2485, nullptr, 0, &kPatterns[4], sizeof(STqPatternDib)},
};

const TqResourceTable kTable{kStrings, sizeof kStrings / sizeof kStrings[0], kBitmaps,
                             sizeof kBitmaps / sizeof kBitmaps[0]};

}  // namespace

void TqChartRegisterResources() {
  static const bool registered = [] {
    const HINSTANCE module = TqThisModule();
    if (!TqGetModuleResourceTable(module)) TqRegisterResourceTable(module, &kTable);
    return true;
  }();
  (void)registered;
}
