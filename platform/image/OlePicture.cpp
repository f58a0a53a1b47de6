#include "platform/image/OlePicture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/image/PLAnyPicDecoder.h"

// {7BF80980-BF32-101A-8BBB-00AA00300CAB}
const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

namespace {

// {00000000-0000-0000-C000-000000000046}: the same value as IID_IUnknown.
const IID kUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr int kScreenDpi = 96;
// Streams larger than this are not read into memory for a picture.
constexpr ULONGLONG kMaxStreamBytes = 256ull << 20;

LONG PixelsToHimetric(LONG pixels) { return (LONG)std::lround(pixels * 2540.0 / kScreenDpi); }

// The decoded picture is kept as decoded and drawn straight from its rows, so
// drawing a large picture small reads only the pixels it shows; a bitmap
// handle is made from it only when asked for. Its size is the picture's
// frame, which a picture drawn smaller than it declares keeps apart from the
// bitmap's size.
class TqPicture final : public TqComObject<IPicture> {
 public:
  explicit TqPicture(std::unique_ptr<PLWinBmp> decoded)
      : m_decoded(std::move(decoded)),
        m_width(m_decoded->GetFrameWidth()),
        m_height(m_decoded->GetFrameHeight()) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return QueryFor(riid, object, {&IID_IPicture, &kUnknown});
  }

  HRESULT get_Handle(OLE_HANDLE* handle) override {
    if (!handle) return E_POINTER;
    if (!m_bitmap) {
      void* bits = nullptr;
      HBITMAP bitmap = CreateDIBSection(nullptr, m_decoded->GetBMI(), DIB_RGB_COLORS, &bits, nullptr, 0);
      if (bitmap && bits) {
        std::memcpy(bits, m_decoded->GetBits(),
                    (size_t)m_decoded->GetBytesPerLine() * (size_t)m_decoded->GetHeight());
        m_bitmap = bitmap;
      } else if (bitmap) {
        DeleteObject(bitmap);
      }
    }
    *handle = (OLE_HANDLE)m_bitmap;
    return m_bitmap ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT get_hPal(OLE_HANDLE* palette) override {
    if (!palette) return E_POINTER;
    *palette = 0;
    return S_OK;
  }
  HRESULT get_Type(SHORT* type) override {
    if (!type) return E_POINTER;
    *type = PICTYPE_BITMAP;
    return S_OK;
  }
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override {
    if (!width) return E_POINTER;
    *width = PixelsToHimetric(m_width);
    return S_OK;
  }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override {
    if (!height) return E_POINTER;
    *height = PixelsToHimetric(m_height);
    return S_OK;
  }

  HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                 OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT) override {
    if (!dc) return E_INVALIDARG;
    if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) return S_OK;
    // HIMETRIC source (y upwards from the bottom edge) to bitmap rows from the top.
    const LONG bitmapWidth = m_decoded->GetWidth(), bitmapHeight = m_decoded->GetHeight();
    const double kx = (double)bitmapWidth / PixelsToHimetric(m_width);
    const double ky = (double)bitmapHeight / PixelsToHimetric(m_height);
    LONG sx0 = (LONG)std::lround(xSrc * kx), sx1 = (LONG)std::lround((xSrc + cxSrc) * kx);
    LONG sy0 = bitmapHeight - (LONG)std::lround(ySrc * ky),
         sy1 = bitmapHeight - (LONG)std::lround((ySrc + cySrc) * ky);
    // A source running backwards mirrors the picture: the destination turns instead.
    if (sx1 < sx0) {
      std::swap(sx0, sx1);
      x += cx;
      cx = -cx;
    }
    if (sy1 < sy0) {
      std::swap(sy0, sy1);
      y += cy;
      cy = -cy;
    }
    // The rows are stored bottom row first: the source's lowest row counts from the bottom.
    const int ok = StretchDIBits(dc, x, y, cx, cy, sx0, bitmapHeight - sy1, sx1 - sx0, sy1 - sy0,
                                 m_decoded->GetBits(), m_decoded->GetBMI(), DIB_RGB_COLORS, SRCCOPY);
    return ok ? S_OK : E_FAIL;
  }

  HRESULT set_hPal(OLE_HANDLE) override { return E_NOTIMPL; }
  HRESULT get_CurDC(HDC* dc) override {
    if (!dc) return E_POINTER;
    *dc = nullptr;
    return S_OK;
  }
  HRESULT SelectPicture(HDC, HDC*, OLE_HANDLE*) override { return E_NOTIMPL; }
  HRESULT get_KeepOriginalFormat(BOOL* keep) override {
    if (!keep) return E_POINTER;
    *keep = FALSE;
    return S_OK;
  }
  HRESULT put_KeepOriginalFormat(BOOL) override { return S_OK; }
  HRESULT PictureChanged() override { return S_OK; }
  HRESULT SaveAsFile(IStream*, BOOL, LONG*) override { return E_NOTIMPL; }
  HRESULT get_Attributes(DWORD* attributes) override {
    if (!attributes) return E_POINTER;
    *attributes = 0;
    return S_OK;
  }

 private:
  ~TqPicture() override {
    if (m_bitmap) DeleteObject(m_bitmap);
  }

  std::unique_ptr<PLWinBmp> m_decoded;  // 24 bits per pixel
  HBITMAP m_bitmap = nullptr;           // made from m_decoded on the first get_Handle
  LONG m_width, m_height;               // the frame, pixels
};

}  // namespace

HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL, REFIID riid, LPVOID* picture) {
  if (!picture) return E_POINTER;
  *picture = nullptr;
  if (!stream || size < 0) return E_INVALIDARG;
  if (!(riid == IID_IPicture || riid == kUnknown)) return E_NOINTERFACE;

  std::vector<BYTE> bytes;
  const ULONGLONG limit = size ? (ULONGLONG)size : kMaxStreamBytes;
  BYTE chunk[64 * 1024];
  while (bytes.size() < limit) {
    ULONG got = 0;
    const ULONG want = (ULONG)std::min<ULONGLONG>(sizeof chunk, limit - bytes.size());
    const HRESULT hr = stream->Read(chunk, want, &got);
    if (FAILED(hr)) return hr;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < want) break;
  }
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return CTL_E_INVALIDPICTURE;

  auto decoded = std::make_unique<PLWinBmp>();
  try {
    PLAnyPicDecoder().MakeBmpFromMemory(bytes.data(), (int)bytes.size(), decoded.get(), 24);
  } catch (const PLTextException& e) {
    return e.GetCode() == PL_ERRNO_MEMORY ? E_OUTOFMEMORY : CTL_E_INVALIDPICTURE;
  }
  *picture = static_cast<IPicture*>(new TqPicture(std::move(decoded)));
  return S_OK;
}
