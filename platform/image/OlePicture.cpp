#include "platform/image/OlePicture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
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

class TqPicture final : public TqComObject<IPicture> {
 public:
  TqPicture(HBITMAP bitmap, LONG width, LONG height) : m_bitmap(bitmap), m_width(width), m_height(height) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return QueryFor(riid, object, {&IID_IPicture, &kUnknown});
  }

  HRESULT get_Handle(OLE_HANDLE* handle) override {
    if (!handle) return E_POINTER;
    *handle = (OLE_HANDLE)m_bitmap;
    return S_OK;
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
    // HIMETRIC source (y upwards from the bottom edge) to pixel rows from the top.
    const double kx = (double)m_width / PixelsToHimetric(m_width);
    const double ky = (double)m_height / PixelsToHimetric(m_height);
    LONG sx0 = (LONG)std::lround(xSrc * kx), sx1 = (LONG)std::lround((xSrc + cxSrc) * kx);
    LONG sy0 = m_height - (LONG)std::lround(ySrc * ky),
         sy1 = m_height - (LONG)std::lround((ySrc + cySrc) * ky);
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
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return E_OUTOFMEMORY;
    HGDIOBJ old = SelectObject(memory, m_bitmap);
    const BOOL ok = StretchBlt(dc, x, y, cx, cy, memory, sx0, sy0, sx1 - sx0, sy1 - sy0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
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
  ~TqPicture() override { DeleteObject(m_bitmap); }

  HBITMAP m_bitmap;
  LONG m_width, m_height;  // pixels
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

  PLWinBmp decoded;
  try {
    PLAnyPicDecoder().MakeBmpFromMemory(bytes.data(), (int)bytes.size(), &decoded, 24);
  } catch (const PLTextException& e) {
    return e.GetCode() == PL_ERRNO_MEMORY ? E_OUTOFMEMORY : CTL_E_INVALIDPICTURE;
  }
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, decoded.GetBMI(), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return E_OUTOFMEMORY;
  }
  std::memcpy(bits, decoded.GetBits(), (size_t)decoded.GetBytesPerLine() * (size_t)decoded.GetHeight());
  *picture = static_cast<IPicture*>(new TqPicture(bitmap, decoded.GetWidth(), decoded.GetHeight()));
  return S_OK;
}
