// GDI+ metafile images: an enhanced metafile drawn by GdipDrawImageRect and
// GdipDrawImageRectRect into a rectangle under the graphics' transform.
#pragma once

#include "platform/emf/EnhMetaFile.h"
#include "platform/gdi/GdiPlusFlat.h"

class GpMetafile : public GpImage {
 public:
  // Draws a private copy of metafile; deleteMetafile: metafile is deleted
  // with this image.
  GpMetafile(HENHMETAFILE metafile, bool deleteMetafile);
  ~GpMetafile() override;
  GpMetafile(const GpMetafile&) = delete;
  GpMetafile& operator=(const GpMetafile&) = delete;

  bool IsValid() const { return m_copy != nullptr; }
  // The frame's size in pixels of the metafile's reference device.
  UINT Width() const override { return m_width; }
  UINT Height() const override { return m_height; }
  GpStatus DrawTo(GpGraphics& graphics, const REAL dst[4], const REAL src[4],
                  const GpImageAttributes* attributes) override;

 private:
  friend GpStatus GdipCreateMetafileFromEmf(HENHMETAFILE, BOOL, GpMetafile**);
  HENHMETAFILE m_original;
  bool m_deleteOriginal;
  HENHMETAFILE m_copy;
  UINT m_width = 0, m_height = 0;
};

// The handle stays the caller's unless deleteEmf is TRUE.
GpStatus GdipCreateMetafileFromEmf(HENHMETAFILE emf, BOOL deleteEmf, GpMetafile** metafile);
