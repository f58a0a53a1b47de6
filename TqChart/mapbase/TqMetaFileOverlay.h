// CTqMetaFileOverlay: shows an enhanced metafile as a chart layer, played into
// the pixels of its world rectangle under the overlay's coordinate system.
#pragma once

#include "TqChart/frame/TqOverlay.h"
#include "TqChart/mapbase/TqMetaFile.h"

class CTqMetaFileOverlay : public CTqOverlay {
 public:
  CTqMetaFileOverlay();
  CTqMetaFileOverlay(const CTqMetaFileOverlay& other) = default;
  CTqMetaFileOverlay& operator=(const CTqMetaFileOverlay& other) = default;
  ~CTqMetaFileOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;

  // Not owned; the data-valid flag follows whether one is set. Returns the one held before.
  virtual CTqMetaFile* SetMetaFile(CTqMetaFile* metafile);
  virtual CTqMetaFile* GetMetaFileA();
  virtual CRect WorldToImage(const CTqRectangle& r);

 protected:
  CTqMetaFile* m_pMetaFile;
};
