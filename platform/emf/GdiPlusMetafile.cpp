#include "platform/emf/GdiPlusMetafile.h"

#include <cmath>

GpMetafile::GpMetafile(HENHMETAFILE metafile, bool deleteMetafile)
    : m_original(metafile), m_deleteOriginal(deleteMetafile), m_copy(CopyEnhMetaFileA(metafile, nullptr)) {
  ENHMETAHEADER h{};
  if (!m_copy || !GetEnhMetaFileHeader(m_copy, sizeof h, &h) || h.szlMillimeters.cx <= 0 ||
      h.szlMillimeters.cy <= 0)
    return;
  const double w =
      ((double)h.rclFrame.right - h.rclFrame.left) * h.szlDevice.cx / (100.0 * h.szlMillimeters.cx);
  const double hh =
      ((double)h.rclFrame.bottom - h.rclFrame.top) * h.szlDevice.cy / (100.0 * h.szlMillimeters.cy);
  m_width = w > 0 && w < 1e9 ? (UINT)std::lround(w) : 0;
  m_height = hh > 0 && hh < 1e9 ? (UINT)std::lround(hh) : 0;
}

GpMetafile::~GpMetafile() {
  if (m_copy) DeleteEnhMetaFile(m_copy);
  if (m_deleteOriginal) DeleteEnhMetaFile(m_original);
}

// The metafile is played into the rectangle (0, 0, width, height) of its own
// pixels; the DC's world transform takes those to the destination rectangle
// and through the graphics' transform to device pixels.
GpStatus GpMetafile::DrawTo(GpGraphics& graphics, const REAL dst[4], const REAL src[4],
                            const GpImageAttributes*) {
  HDC dc = graphics.Dc();
  if (!dc || !m_copy || m_width == 0 || m_height == 0) return InvalidParameter;
  if (src[2] == 0 || src[3] == 0) return InvalidParameter;
  if (dst[2] == 0 || dst[3] == 0) return Ok;  // an empty rectangle shows nothing
  TqAffine place;                             // image pixels -> graphics coordinates
  place.xx = dst[2] / src[2];
  place.yy = dst[3] / src[3];
  place.x0 = dst[0] - src[0] * place.xx;
  place.y0 = dst[1] - src[1] * place.yy;
  const XFORM world = place.Then(graphics.ToDevice()).ToXform();

  const int level = SaveDC(dc);
  if (!level) return GenericError;
  // Graphics coordinates land on device pixels: the DC's own mapping is set aside.
  SetMapMode(dc, MM_TEXT);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetGraphicsMode(dc, GM_ADVANCED);
  if (!SetWorldTransform(dc, &world)) {
    RestoreDC(dc, level);
    return InvalidParameter;
  }
  IntersectClipRect(dc, (int)std::floor(src[0]), (int)std::floor(src[1]), (int)std::ceil(src[0] + src[2]),
                    (int)std::ceil(src[1] + src[3]));
  const RECT frame{0, 0, (LONG)m_width, (LONG)m_height};
  const BOOL played = PlayEnhMetaFile(dc, m_copy, &frame);
  RestoreDC(dc, level);
  return played ? Ok : GenericError;
}

GpStatus GdipCreateMetafileFromEmf(HENHMETAFILE emf, BOOL deleteEmf, GpMetafile** metafile) {
  if (!metafile) return InvalidParameter;
  *metafile = nullptr;
  // The caller keeps its handle when the metafile is refused.
  GpMetafile* image = new GpMetafile(emf, false);
  if (!image->IsValid() || image->Width() == 0 || image->Height() == 0) {
    delete image;
    return InvalidParameter;
  }
  image->m_deleteOriginal = deleteEmf != FALSE;
  *metafile = image;
  return Ok;
}
