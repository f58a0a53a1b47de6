/*
 * Gives renderers one way to draw either straight into a DC or through off-screen bitmaps. The
 * raster context cuts the requested area to the view, sizes its raster from the pixel rectangle
 * and the printer scaling, and walks over it tile by tile. For a tile, _MakeTile selects a white
 * bitmap into the memory DC, the renderer draws, Flush copies it to the target and releases it,
 * and NextTile moves on. TqDrawThroughContext runs that cycle for both kinds of context.
 */
#include "TqChart/mapbase/TqPlotContext.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "TqChart/mapbase/TqRasterBands.h"
#include "TqChart/mapbase/TqZOverlay.h"
#include "platform/gdi/TqDrawFailure.h"

namespace {
// Pixels a tile shares with the next ones (see _MakeTile).
constexpr int kTileOverlap = 128;
}  // namespace

CTqPlotContext::~CTqPlotContext() = default;

CTqVectorContext::CTqVectorContext(CDC* dc) : m_pDC(dc), m_savedGraphicsMode(GM_COMPATIBLE) {
  if (m_pDC) m_savedGraphicsMode = m_pDC->SetGraphicsMode(GM_ADVANCED);
}

CTqVectorContext::~CTqVectorContext() {
  if (m_pDC) m_pDC->SetGraphicsMode(m_savedGraphicsMode);
}

CTqRasterContext::CTqRasterContext(CDC* dc, CTqZOverlay* overlay, CTqImage::EDrawColorType colourType,
                                   float transparency, const CTqRectangle& area)
    : m_pReplacedBitmap(nullptr),
      m_left(0),
      m_right(0),
      m_top(0),
      m_bottom(0),
      m_savedGraphicsMode(GM_COMPATIBLE),
      m_printerScaling(1) {
  CTqRectangle view;
  overlay->GetView(&view);
  const double x0 = std::max(area.x0, view.x0), y0 = std::max(area.y0, view.y0);
  const double x1 = std::min(area.x1, view.x1), y1 = std::min(area.y1, view.y1);
  // An area outside the view leaves nothing to draw (and pixels at the ends of the int range).
  if (!(x0 <= x1 && y0 <= y1)) return;
  overlay->GetPixels(x0, y0, &m_left, &m_bottom);
  overlay->GetPixels(x1, y1, &m_right, &m_top);
  m_printerScaling = std::max(overlay->GetPrinterScaling(), 1);
  // Both end pixels count, hence the + 1: left 100 and right 899 at scaling 4 give 800 / 4 = 200
  // raster pixels. The 64-bit type keeps the difference of two extreme ints from overflowing.
  const long long wide = (static_cast<long long>(m_right) - m_left + 1) / m_printerScaling;
  const long long high = (static_cast<long long>(m_bottom) - m_top + 1) / m_printerScaling;
  if (wide <= 0 || high <= 0 || wide > INT_MAX || high > INT_MAX) return;
  m_width = static_cast<int>(wide), m_height = static_cast<int>(high);
  m_image.SetDrawColorType(colourType);
  m_image.SetTransparency(transparency);
  m_pTarget = dc;
  // A memory DC draws on at most kTqMaxMemoryDCSide pixels a side, the overlap included.
  const int side = kTqMaxMemoryDCSide - kTileOverlap;
  // Columns are rounded up and the width is then shared out evenly, which avoids a narrow last
  // tile. With a side of 1000, a raster 2500 wide gets 3 columns of 834 pixels.
  const int columns = (m_width + side - 1) / side;
  m_tileWidth = (m_width + columns - 1) / columns;
  // At least one row, so that NextTile always moves down.
  m_tileHeight = std::clamp(TqRasterBandRows(m_tileWidth), 1, side);
  m_finished = false;
  _MakeTile();
}

bool CTqRasterContext::_MakeTile() {
  // Unless blended, each tile reaches 128 pixels into the next ones, drawn
  // over them later, so that no seam shows where a reader smooths the tiles' edges.
  const int overlap = m_image.GetTransparency() > 0.0f ? 0 : kTileOverlap;
  // The last tiles are cut at the raster's edge. For a raster 2500 wide in tiles of 834 with the
  // overlap of 128, the bitmaps are 962, 962 and 832 wide.
  const int width = std::min(m_tileWidth + overlap, m_width - m_tileX),
            height = std::min(m_tileHeight + overlap, m_height - m_tileY);
  auto fail = [&](const std::string& reason) {
    if (m_pTarget && m_pTarget->m_hDC) TqSetDrawFailure(m_pTarget->m_hDC, reason);
    m_image.DeleteContents();
    return false;
  };
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width > kTqMaxMemoryDCSide || height > kTqMaxMemoryDCSide)
    return fail("a raster tile of " + size + " is larger than a memory DC takes");
  if (!m_image.CreateFilledBitmap(width, height, 255, 255, 255))
    return fail("no memory for a raster tile of " + size);
  // The memory DC is created for the first tile and used again for the later ones.
  if (!m_memoryDC.GetSafeHdc() && !m_memoryDC.CreateCompatibleDC(m_pTarget))
    return fail("no memory DC for a raster tile");
  m_pReplacedBitmap = m_memoryDC.SelectObject(static_cast<CBitmap*>(&m_image));
  if (!m_pReplacedBitmap) return fail("a memory DC took no raster tile of " + size);
  m_selected = true;
  m_savedGraphicsMode = m_memoryDC.SetGraphicsMode(GM_ADVANCED);
  return true;
}

// Goes along a row of tiles, then down to the next row. Call Flush first, as it takes the old
// bitmap out of the memory DC before _MakeTile builds another in the same m_image. False also
// comes back when a bitmap cannot be made; m_finished then stays false and the destructor reports
// a partial drawing.
bool CTqRasterContext::NextTile() {
  if (m_finished) return false;
  m_tileX += m_tileWidth;
  if (m_tileX >= m_width) {
    m_tileX = 0;
    m_tileY += m_tileHeight;
  }
  if (m_tileY >= m_height) {
    m_finished = true;
    return false;
  }
  return _MakeTile();
}

// Does nothing when no tile is selected, so both Flush and the destructor can call it.
void CTqRasterContext::_Deselect() {
  if (!m_selected) return;
  m_memoryDC.SelectObject(static_cast<CBitmap*>(m_pReplacedBitmap));
  m_memoryDC.SetGraphicsMode(m_savedGraphicsMode);
  m_selected = false;
}

CTqRasterContext::~CTqRasterContext() {
  _Deselect();
  // A renderer that flushed the first tile only leaves the others blank: the page says so.
  if (!m_finished && (m_tileWidth < m_width || m_tileHeight < m_height) && m_pTarget && m_pTarget->m_hDC)
    TqSetDrawFailure(m_pTarget->m_hDC, "a raster layer of " + std::to_string(m_width) + " x " +
                                           std::to_string(m_height) + " pixels was drawn in part only");
}

void CTqRasterContext::Flush(CDC* target) {
  // No bitmap means an empty area, a tile that could not be made or one already flushed.
  if (!m_image.GetSafeHandle()) return;
  const int width = m_image.GetWidth(), height = m_image.GetHeight();
  int ok = 1;
  if (m_printerScaling == 1) {
    ok = m_image.Draw(target, m_left + m_tileX, m_top + m_tileY, 0, 0);
  } else {
    // The tile's share of the stretched rectangle, its edges on whole pixels.
    const int64_t spanX = m_right - m_left, spanY = m_bottom - m_top;
    // Both edges use the same formula, so without overlap one tile ends exactly where the next
    // begins. With m_left 100, a span of 799 and 200 raster pixels, the tile from 50 to 100 covers
    // 299 to 499. The products are 64-bit because raster pixels times device pixels can exceed an
    // int.
    const int x0 = m_left + int(m_tileX * spanX / m_width),
              x1 = m_left + int((m_tileX + width) * spanX / m_width);
    const int y0 = m_top + int(m_tileY * spanY / m_height),
              y1 = m_top + int((m_tileY + height) * spanY / m_height);
    // A tile that shrinks to no device pixel is skipped and does not count as a failure.
    if (x1 > x0 && y1 > y0) ok = m_image.Draw(target, x0, y0, x1 - x0, y1 - y0);
  }
  if (!ok && target && target->m_hDC)
    TqSetDrawFailure(target->m_hDC, "the device took no raster tile of " + std::to_string(width) + " x " +
                                        std::to_string(height) + " pixels");
  // The bitmap leaves the memory DC before it is deleted.
  _Deselect();
  m_image.DeleteContents();
  // A raster of one tile is done here, so a renderer that flushes once and never calls NextTile
  // raises no partial drawing report.
  if (m_tileWidth >= m_width && m_tileHeight >= m_height) m_finished = true;
}

void TqDrawThroughContext(CTqPlotContext& context, CDC* dc, const std::function<void(CDC*, POINT)>& draw) {
  // Null for a vector context, whose loop body therefore runs once.
  auto* raster = dynamic_cast<CTqRasterContext*>(&context);
  do {
    // The origin is asked for again on each pass, since it moves with the tile.
    draw(context.GetDC(), context.GetOrigin());
    context.Flush(dc);
  } while (raster && raster->NextTile());
}
