#include "TqBitmapBrush.h"

#include <cstring>

#include "TqChart/frame/TqChartResources.h"
#include "platform/core/Resources.h"
#include "platform/gdi/DC.h"

namespace {

// A monochrome bitmap of a packed 1-bit 8 x 8 DIB resource; FALSE when the
// resource is missing or is not such a DIB.
BOOL LoadPatternBitmap(CBitmap& bitmap, UINT id) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_BITMAP);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(id), RT_BITMAP);
  if (!resource || SizeofResource(module, resource) < sizeof(STqPatternDib)) return FALSE;
  const auto* dib = static_cast<const STqPatternDib*>(LockResource(LoadResource(module, resource)));
  if (!dib || dib->header.biWidth != 8 || dib->header.biHeight != 8 || dib->header.biBitCount != 1)
    return FALSE;
  // Device bitmaps are top-down with rows padded to 2 bytes.
  BYTE rows[8 * 2] = {};
  for (int row = 0; row < 8; ++row) rows[row * 2] = dib->bits[(7 - row) * 4];
  return bitmap.CreateBitmap(8, 8, 1, 1, rows);
}

}  // namespace

CTqBitmapBrush::CTqBitmapBrush() = default;

CTqBitmapBrush::CTqBitmapBrush(CDC* dc) : m_dc(dc) {
  if (!dc) return;
  TqChartRegisterResources();  // the patterns live in the chart's own table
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
