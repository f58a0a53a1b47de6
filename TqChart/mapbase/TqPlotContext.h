// Plot contexts: the drawing targets of the shading renderers. A renderer
// draws into GetDC(), calls Flush with the real target once, and deletes the
// context. A vector context draws straight into the target; a raster context
// draws into an off-screen bitmap that Flush puts on the target.
#pragma once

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
  POINT GetOrigin() const override { return POINT{m_left, m_top}; }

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
  bool m_selected = false;
};
