#include "TqBitmapBrush.h"

#include <cstring>

#include "platform/core/Resources.h"
#include "platform/gdi/DC.h"

namespace {

// A packed 1-bit DIB of 8 x 8 pixels: colour 0 black, colour 1 white; rows
// bottom-up, each padded to 4 bytes.
struct SPatternDib {
  BITMAPINFOHEADER header;
  RGBQUAD colours[2];
  BYTE bits[8 * 4];
};

// rows: top to bottom, a set bit is white.
constexpr SPatternDib MakePattern(const BYTE (&rows)[8]) {
  SPatternDib dib{};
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
const SPatternDib kPatterns[5] = {MakePattern(kRows[0]), MakePattern(kRows[1]), MakePattern(kRows[2]),
                                  MakePattern(kRows[3]), MakePattern(kRows[4])};

const TqResourceTable* PatternTable() {
  static const TqBinaryResource resources[5] = {
      {2, nullptr, 2481, nullptr, 0, &kPatterns[0], sizeof(SPatternDib)},
      {2, nullptr, 2482, nullptr, 0, &kPatterns[1], sizeof(SPatternDib)},
      {2, nullptr, 2483, nullptr, 0, &kPatterns[2], sizeof(SPatternDib)},
      {2, nullptr, 2484, nullptr, 0, &kPatterns[3], sizeof(SPatternDib)},
      {2, nullptr, 2485, nullptr, 0, &kPatterns[4], sizeof(SPatternDib)},
  };
  static const TqResourceTable table{nullptr, 0, resources, 5};
  return &table;
}

// A monochrome bitmap of a packed 1-bit 8 x 8 DIB resource; FALSE when the
// resource is missing or is not such a DIB.
BOOL LoadPatternBitmap(CBitmap& bitmap, UINT id) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_BITMAP);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(id), RT_BITMAP);
  if (!resource || SizeofResource(module, resource) < sizeof(SPatternDib)) return FALSE;
  const auto* dib = static_cast<const SPatternDib*>(LockResource(LoadResource(module, resource)));
  if (!dib || dib->header.biWidth != 8 || dib->header.biHeight != 8 || dib->header.biBitCount != 1)
    return FALSE;
  // Device bitmaps are top-down with rows padded to 2 bytes.
  BYTE rows[8 * 2] = {};
  for (int row = 0; row < 8; ++row) rows[row * 2] = dib->bits[(7 - row) * 4];
  return bitmap.CreateBitmap(8, 8, 1, 1, rows);
}

}  // namespace

void CTqBitmapBrush::RegisterPatternResources() {
  static const bool registered = [] {
    const HINSTANCE module = TqThisModule();
    if (!TqGetModuleResourceTable(module)) TqRegisterResourceTable(module, PatternTable());
    return true;
  }();
  (void)registered;
}

CTqBitmapBrush::CTqBitmapBrush() = default;

CTqBitmapBrush::CTqBitmapBrush(CDC* dc) : m_dc(dc) {
  if (!dc) return;
  RegisterPatternResources();
  m_brush = new CBrush();
  if (LoadPatternBitmap(m_pattern, kCheckerboard))
    m_brush->CreatePatternBrush(&m_pattern);
  else
    m_brush->CreateSolidBrush(RGB(255, 255, 255));  // no pattern: the mask pen leaves the destination
  m_pen = new CPen(PS_NULL, 0, RGB(0, 0, 0));
  m_previousBrush = dc->SelectObject(m_brush);
  m_previousPen = dc->SelectObject(m_pen);
  m_previousBkMode = dc->SetBkMode(TRANSPARENT);
  m_previousRop = dc->SetROP2(R2_MASKPEN);
}

CTqBitmapBrush::~CTqBitmapBrush() {
  if (!m_dc) return;
  m_dc->SelectObject(m_previousBrush);
  m_dc->SelectObject(m_previousPen);
  if (m_previousBkMode != -1) m_dc->SetBkMode(m_previousBkMode);
  if (m_previousRop != -1) m_dc->SetROP2(m_previousRop);
  delete m_brush;
  delete m_pen;
}
