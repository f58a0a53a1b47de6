// CTqWorldImageOverlay: a geo-referenced picture (scanned map, aerial photo,
// a picture with its world file) drawn into a chart, cut to the view and
// optionally rotated about its lower-left corner. The overlay does not own
// the image; the chart draws the overlay only while it has one.
#pragma once

#include "TqChart/frame/TqOverlay.h"
#include "TqChart/mapbase/TqWorldImage.h"

class CTqWorldImageOverlay : public CTqOverlay {
 public:
  CTqWorldImageOverlay();
  CTqWorldImageOverlay(const CTqWorldImageOverlay& other);
  CTqWorldImageOverlay& operator=(const CTqWorldImageOverlay& other);
  ~CTqWorldImageOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;

  // Returns the previous image; the data are valid exactly while an image is set.
  virtual CTqWorldImage* SetImage(CTqWorldImage* image);
  virtual CTqWorldImage* GetImage() const;
  // The part of the image's bitmap (pixels, rows from the top) that covers a
  // world rectangle; all zero without an image.
  virtual CRect WorldToImage(const CTqRectangle& area) const;

 protected:
  CTqWorldImage* m_image = nullptr;  // not owned

 private:
  // Widens a source side that rounded to no pixel to the one pixel under the area.
  void _AtLeastOnePixel(const CTqRectangle& area, CRect& source) const;
};
