#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "PictBytes.h"
#include "platform/image/ArchiveStream.h"
#include "platform/image/OlePicture.h"

namespace {

// A read-only stream over bytes, counting its own references.
class BytesStream : public IStream {
 public:
  explicit BytesStream(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return --m_refs; }
  HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
    const ULONG n = (ULONG)std::min<size_t>(cb, m_bytes.size() - m_pos);
    if (n) std::memcpy(pv, m_bytes.data() + m_pos, n);
    m_pos += n;
    if (read) *read = n;
    return n == cb ? S_OK : S_FALSE;
  }
  HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Seek(LONGLONG, DWORD, ULONGLONG*) override { return E_NOTIMPL; }
  size_t Position() const { return m_pos; }

 private:
  std::vector<BYTE> m_bytes;
  size_t m_pos = 0;
  ULONG m_refs = 1;
};

// 4 x 2 pixels: top row red, red, blue, blue; bottom row green, green, white, white.
std::vector<BYTE> MakePng() {
  const BYTE rgb[] = {255, 0,   0, 255, 0,   0, 0,   0,   255, 0,   0,   255,
                      0,   255, 0, 0,   255, 0, 255, 255, 255, 255, 255, 255};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 4;
  image.height = 2;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb, 0, nullptr);
  std::vector<BYTE> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rgb, 0, nullptr);
  out.resize(size);
  return out;
}

// A memory DC drawing into a 24-bit picture of w x h pixels.
struct TargetDC {
  TargetDC(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~TargetDC() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

TEST(OlePicture, LoadsSizesAndRendersUpright) {
  std::vector<BYTE> bytes = MakePng();
  bytes.insert(bytes.end(), 16, 0xEE);  // bytes after the picture are not the picture's
  BytesStream stream(bytes);
  IPicture* picture = nullptr;
  ASSERT_EQ(OleLoadPicture(&stream, 0, FALSE, IID_IPicture, (LPVOID*)&picture), S_OK);
  ASSERT_NE(picture, nullptr);

  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  picture->get_Width(&w);
  picture->get_Height(&h);
  EXPECT_EQ(w, 106);  // 4 pixels at 96 per inch, in 0.01 mm
  EXPECT_EQ(h, 53);
  SHORT type = 0;
  picture->get_Type(&type);
  EXPECT_EQ(type, PICTYPE_BITMAP);
  OLE_HANDLE handle = 0;
  picture->get_Handle(&handle);
  BITMAP bm{};
  ASSERT_EQ(GetObjectA((HGDIOBJ)handle, sizeof bm, &bm), (int)sizeof bm);
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 2);

  // The whole picture, upright, stretched ten times into (10, 10, 40, 20).
  {
    TargetDC target(60, 40);
    const HDC dc = target.dc;
    EXPECT_EQ(picture->Render(dc, 10, 10, 40, 20, 0, h, w, -h, nullptr), S_OK);
    struct Probe {
      int x, y;
      COLORREF colour;
    };
    const Probe probes[] = {{15, 15, RGB(255, 0, 0)},     {45, 15, RGB(0, 0, 255)}, {15, 25, RGB(0, 255, 0)},
                            {45, 25, RGB(255, 255, 255)}, {5, 5, RGB(0, 0, 0)},     {55, 35, RGB(0, 0, 0)}};
    for (const Probe& p : probes) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << p.x << "," << p.y;
  }

  // Reference counting: the last release frees the picture and its bitmap.
  IUnknown* unknown = nullptr;
  const IID iidUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  ASSERT_EQ(picture->QueryInterface(iidUnknown, (void**)&unknown), S_OK);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(picture->Release(), 0u);
  EXPECT_EQ(GetObjectType((HGDIOBJ)handle), 0u);
}

TEST(OlePicture, RefusesWhatIsNotAPicture) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    LONG size;
    HRESULT expected;
  };
  std::vector<BYTE> png = MakePng();
  const Case cases[] = {
      {"text", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, 0, CTL_E_INVALIDPICTURE},
      {"empty", {}, 0, CTL_E_INVALIDPICTURE},
      {"cut by the size", png, 20, CTL_E_INVALIDPICTURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BytesStream stream(c.bytes);
    void* picture = reinterpret_cast<void*>(1);
    EXPECT_EQ(OleLoadPicture(&stream, c.size, FALSE, IID_IPicture, &picture), c.expected);
    EXPECT_EQ(picture, nullptr);
  }
  BytesStream stream(png);
  void* picture = nullptr;
  const IID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(OleLoadPicture(&stream, 0, FALSE, other, &picture), E_NOINTERFACE);
  EXPECT_EQ(OleLoadPicture(nullptr, 0, FALSE, IID_IPicture, &picture), E_INVALIDARG);
}

// A picture drawn smaller than its frame (a frame far beyond what its bytes
// fill) reports its frame's size and draws over it: source rectangles are in
// the frame's units whatever the bitmap's size. The small files declaring
// huge frames load and draw at once.
TEST(OlePicture, LargeFramesReportTheirSizeAndDrawFromASmallerBitmap) {
  // 8192 x 512 pixels, black in the right half only: a bit map of 8 x 1 stretched there.
  Bytes halfBlack = PictFrame(0, 0, 512, 8192);
  PictBitMap(
      halfBlack, 8, 1, [](int, int) { return true; }, 0, 4096, 512, 8192);
  PictFinish(halfBlack);
  struct Case {
    const char* name;
    Bytes bytes;
    LONG frameWidth, frameHeight;
  };
  const Case cases[] = {
      {"half black", halfBlack, 8192, 512},
      {"18175 x 255 in 150 bytes", ImageFixture("pict-150-bytes-18175x255-slow-draw.pct"), 18175, 255},
      {"2464 x 16129 in 187 bytes", ImageFixture("pict-187-bytes-2464x16129-slow.pct"), 2464, 16129},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BytesStream stream(c.bytes);
    IPicture* picture = nullptr;
    ASSERT_EQ(OleLoadPicture(&stream, 0, FALSE, IID_IPicture, (LPVOID*)&picture), S_OK);
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    picture->get_Width(&w);
    picture->get_Height(&h);
    EXPECT_EQ(w, std::lround(c.frameWidth * 2540.0 / 96));
    EXPECT_EQ(h, std::lround(c.frameHeight * 2540.0 / 96));
    OLE_HANDLE handle = 0;
    ASSERT_EQ(picture->get_Handle(&handle), S_OK);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA((HGDIOBJ)handle, sizeof bm, &bm), (int)sizeof bm);
    EXPECT_LE((int64_t)bm.bmWidth * bm.bmHeight, 1 << 20);

    TargetDC target(64, 16);
    const HDC dc = target.dc;
    EXPECT_EQ(picture->Render(dc, 0, 0, 64, 16, 0, h, w, -h, nullptr), S_OK);
    if (c.bytes == halfBlack) {
      for (int x = 0; x < 64; x += 3)
        EXPECT_EQ(GetPixel(dc, x, 8), x < 32 ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x;
      // The right half of the frame alone: black throughout.
      EXPECT_EQ(picture->Render(dc, 0, 0, 64, 16, w / 2, h, w - w / 2, -h, nullptr), S_OK);
      for (int x = 0; x < 64; x += 3) EXPECT_EQ(GetPixel(dc, x, 8), RGB(0, 0, 0)) << x;
    }
    picture->Release();
  }
}

// The path a picture takes from a file: file, archive, stream over the archive.
TEST(OlePicture, LoadsThroughAnArchive) {
  std::vector<BYTE> png = MakePng();
  CMemFile file(png.data(), (UINT)png.size());
  CArchive archive(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
  CArchiveStream stream(&archive);
  IPicture* picture = nullptr;
  ASSERT_EQ(OleLoadPicture(&stream, 0, FALSE, IID_IPicture, (LPVOID*)&picture), S_OK);
  OLE_XSIZE_HIMETRIC w = 0;
  picture->get_Width(&w);
  EXPECT_EQ(w, 106);
  picture->Release();
  ULONG written = 1;
  EXPECT_EQ(stream.Write(png.data(), 4, &written), STG_E_ACCESSDENIED);  // a loading archive
  EXPECT_EQ(written, 0u);
}

}  // namespace
