// Plot contexts: the drawing targets of the shading renderers. A renderer
// draws into GetDC(), calls Flush with the real target once, and deletes the
// context. A vector context draws straight into the target; a raster context
// draws into an off-screen bitmap that Flush puts on the target.
#pragma once

#include <functional>

#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/mapbase/TqImage.h"
#include "platform/gdi/DC.h"

class CTqZOverlay;

class CTqPlotContext {
 public:
  virtual ~CTqPlotContext();
  virtual CDC* GetDC() = 0;
  virtual void Flush(CDC* target) = 0;
  virtual bool IsRasterType() const = 0;
  // The target pixel at which the context's (0, 0) lies.
  virtual POINT GetOrigin() const = 0;

  // The origin written into *origin, for callers that pass a POINT.
  void GetOrigin(POINT* origin) const { *origin = GetOrigin(); }
};

// Draws into the target in the advanced graphics mode for its whole life.
class CTqVectorContext : public CTqPlotContext {
 public:
  explicit CTqVectorContext(CDC* dc);
  CTqVectorContext(const CTqVectorContext& other) = default;
  CTqVectorContext& operator=(const CTqVectorContext& other) = default;
  // Gives the target its graphics mode back.
  ~CTqVectorContext() override;

  CDC* GetDC() override { return m_pDC; }
  void Flush(CDC*) override {}
  bool IsRasterType() const override { return false; }
  using CTqPlotContext::GetOrigin;
  POINT GetOrigin() const override { return POINT{0, 0}; }

 protected:
  CDC* m_pDC;  // not owned
  int m_savedGraphicsMode;
};

// Draws into an off-screen 24-bit bitmap over the visible part of an area, at
// the overlay's printer scaling; Flush puts it on the target by the image's
// draw colour type. A pixel (px, py) of the chart is drawn at
// ((px - origin x) / s, (py - origin y) / s), s the printer scaling.
//
// An area larger than one bitmap (a poster at printer resolution) goes in
// tiles of at most 32,767 pixels a side and a bounded pixel count: the
// context starts on the first, and after each Flush NextTile moves to the
// next, with its own origin, until all are drawn (TqDrawThroughContext).
class CTqRasterContext : public CTqPlotContext {
 public:
  CTqRasterContext(CDC* dc, CTqZOverlay* overlay, CTqImage::EDrawColorType colourType, float transparency,
                   const CTqRectangle& area);
  CTqRasterContext(const CTqRasterContext&) = delete;
  CTqRasterContext& operator=(const CTqRasterContext&) = delete;
  ~CTqRasterContext() override;

  CDC* GetDC() override { return &m_memoryDC; }
  // Draws the bitmap (stretched over its pixel rectangle when scaled), then releases it.
  void Flush(CDC* target) override;
  bool IsRasterType() const override { return true; }
  using CTqPlotContext::GetOrigin;
  POINT GetOrigin() const override {
    return POINT{m_left + m_tileX * m_printerScaling, m_top + m_tileY * m_printerScaling};
  }
  // After Flush: makes the next tile's bitmap; false when every tile is drawn.
  bool NextTile();

 protected:
  CTqImage m_image;
  CDC m_memoryDC;
  CGdiObject* m_pReplacedBitmap;  // selected back before the bitmap goes
  int m_left;
  int m_right;
  int m_top;
  int m_bottom;
  int m_savedGraphicsMode;
  int m_printerScaling;

 private:
  // Puts the replaced bitmap back into the memory DC and restores its mode.
  void _Deselect();
  // Makes the current tile's white bitmap and selects it into the memory DC.
  bool _MakeTile();
  bool m_selected = false;
  CDC* m_pTarget = nullptr;       // the DC given at construction, not owned
  int m_width = 0, m_height = 0;  // the whole raster's pixels
  int m_tileX = 0, m_tileY = 0;   // the current tile's corner in the raster
  int m_tileWidth = 0, m_tileHeight = 0;
  bool m_finished = true;  // every tile flushed (or nothing to draw)
};

// Draws through a context: draw(its DC, its origin), then Flush(dc), once for
// a vector context and once per tile for a raster one.
void TqDrawThroughContext(CTqPlotContext& context, CDC* dc, const std::function<void(CDC*, POINT)>& draw);
