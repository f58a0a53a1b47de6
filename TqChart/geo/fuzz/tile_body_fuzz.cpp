// libFuzzer target: a tile service's answer. The bytes are the downloaded
// body; the background overlay decodes it (PNG and JPEG only), geo-references
// it to a request's bounds, reprojects it into UTM zone 32 (interpolation
// from the last byte) and draws it into a small image DC, as a drawing does.
// Seeds: PNG and JPEG pictures our own image writer makes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TqChart/geo/TqBackgroundOverlay.h"
#include "TqChart/mapbase/TqImageReprojector.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Gdi.h"

namespace {

class CBodyOverlay : public CTqBackgroundOverlay {
 public:
  using CTqBackgroundOverlay::DecodeImage;
  const std::list<CTqDatumConverter>& Chain() const { return m_tileToReference; }
};

void WriteSeeds(const std::string& dir) {
  CTqImage image;
  if (!image.CreateNewBitmap(48, 32, 24, 1)) return;
  TqSaveBitmapAsPng((HBITMAP)image.GetSafeHandle(), (dir + "/tile.png").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CBodyOverlay* overlay = [] {
    auto* o = new CBodyOverlay;
    o->SetReferenceProjection("UTM-32");
    return o;
  }();
  const std::vector<BYTE> body(data, data + size);
  CString why;
  CTqWorldImage* image = overlay->DecodeImage(body, CTqRectangle(8.0, 54.0, 10.0, 56.0), 0.1, why);
  if (!image) return 0;
  CTqImageReprojector reprojector;
  reprojector.SetInterpolationType(size && (data[size - 1] & 1) ? CTqImageReprojector::E_BILINEAR
                                                                : CTqImageReprojector::E_NEAREST_NEIGHBOUR);
  reprojector.SetTargetImageSize(CTqImageReprojector::E_SIZE_WIDTH_HEIGHT, 64, 48);
  reprojector.SetTargetImageScale(CTqImageReprojector::E_SCALE_RECTANGLE,
                                  CTqRectangle(420000, 5980000, 580000, 6210000));
  CTqWorldImage drawn;
  if (reprojector.Reproject(*image, drawn, overlay->Chain())) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 64, 48);
    CBitmap* old = dc.SelectObject(&bitmap);
    drawn.Draw(&dc, 0, 0, 0, 0);
    dc.SelectObject(old);
  }
  delete image;
  return 0;
}
