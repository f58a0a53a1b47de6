#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PictBytes.h"
#include "platform/image/PLAnyPicDecoder.h"

// clang-format off
#include <png.h>
#include <zlib.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <gif_lib.h>
// clang-format on

namespace fs = std::filesystem;

namespace {

fs::path TempDir() {
  const char* root = std::getenv("TQ_TEST_TMP");
  fs::path dir = fs::path(root && *root ? root : "/tmp") / ("image-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

// The fixture picture: 5 x 3 pixels (an odd width, so rows are padded), pixel
// (x, y) from the top-left has colour kColours[(x + 2y) % 4].
constexpr int kW = 5, kH = 3;
const COLORREF kColours[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
int IndexAt(int x, int y) { return (x + 2 * y) % 4; }
COLORREF ColourAt(int x, int y) { return kColours[IndexAt(x, y)]; }

void Le16(Bytes& b, unsigned v) {
  b.push_back((unsigned char)v);
  b.push_back((unsigned char)(v >> 8));
}
void Le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(v >> (8 * i)));
}

Bytes MakePng() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kW;
  image.height = kH;
  image.format = PNG_FORMAT_RGB;
  Bytes rgb;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const COLORREF c = ColourAt(x, y);
      rgb.insert(rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr));
  out.resize(size);
  return out;
}

// 16 x 16: left half red, right half blue (JPEG is lossy: big flat areas).
Bytes MakeJpeg() {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = 16;
  c.image_height = 16;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  Bytes row(16 * 3);
  for (int x = 0; x < 16; ++x) {
    row[3 * x] = x < 8 ? 255 : 0;
    row[3 * x + 1] = 0;
    row[3 * x + 2] = x < 8 ? 0 : 255;
  }
  while (c.next_scanline < 16) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(mem, mem + size);
  free(mem);
  return out;
}

Bytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes MakeTiff() {
  const fs::path path = TempDir() / "fixture.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
  for (int y = 0; y < kH; ++y) {
    Bytes row;
    for (int x = 0; x < kW; ++x) {
      const COLORREF c = ColourAt(x, y);
      row.insert(row.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
    TIFFWriteScanline(t, row.data(), (uint32_t)y, 0);
  }
  TIFFClose(t);
  return ReadFile(path);
}

int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  Bytes* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

Bytes MakeGif(bool interlaced) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &err);
  GifColorType colours[4];
  for (int i = 0; i < 4; ++i)
    colours[i] = {GetRValue(kColours[i]), GetGValue(kColours[i]), GetBValue(kColours[i])};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(gif, kW, kH, 2, 0, map);
  EGifPutImageDesc(gif, 0, 0, kW, kH, interlaced, nullptr);
  // An interlaced picture stores rows in four passes: 0, 4, 2 and 1 mod 8 (here 0, 2, 1).
  const int order[kH] = {0, interlaced ? 2 : 1, interlaced ? 1 : 2};
  for (int i = 0; i < kH; ++i) {
    GifPixelType row[kW];
    for (int x = 0; x < kW; ++x) row[x] = (GifPixelType)IndexAt(x, order[i]);
    EGifPutLine(gif, row, kW);
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// An 8-bit bitmap with a colour table, bottom-up rows.
Bytes MakeBmp8() {
  const uint32_t stride = 8, table = 4 * 4, pixels = stride * kH;
  Bytes b = {'B', 'M'};
  Le32(b, 54 + table + pixels);
  Le32(b, 0);
  Le32(b, 54 + table);
  Le32(b, 40);
  Le32(b, kW);
  Le32(b, kH);
  Le16(b, 1);
  Le16(b, 8);
  Le32(b, BI_RGB);
  Le32(b, pixels);
  Le32(b, 0), Le32(b, 0), Le32(b, 4), Le32(b, 0);
  for (COLORREF c : kColours) b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
  for (int y = kH - 1; y >= 0; --y)
    for (uint32_t x = 0; x < stride; ++x) b.push_back(x < kW ? (unsigned char)IndexAt((int)x, y) : 0);
  return b;
}

// A 24-bit bitmap stored top-down (negative height).
Bytes MakeBmp24TopDown() {
  const uint32_t stride = 16, pixels = stride * kH;
  Bytes b = {'B', 'M'};
  Le32(b, 54 + pixels);
  Le32(b, 0);
  Le32(b, 54);
  Le32(b, 40);
  Le32(b, kW);
  Le32(b, (uint32_t)-kH);
  Le16(b, 1);
  Le16(b, 24);
  Le32(b, BI_RGB);
  Le32(b, pixels);
  Le32(b, 0), Le32(b, 0), Le32(b, 0), Le32(b, 0);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const COLORREF c = ColourAt(x, y);
      b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
    }
    b.push_back(0);
  }
  return b;
}

// Run-length coded 8-bit bitmap: each row as single-pixel runs, then end of line.
Bytes MakeBmpRle8() {
  Bytes body;
  for (int y = kH - 1; y >= 0; --y) {
    for (int x = 0; x < kW; ++x) body.insert(body.end(), {1, (unsigned char)IndexAt(x, y)});
    body.insert(body.end(), {0, 0});
  }
  body.insert(body.end(), {0, 1});
  Bytes b = {'B', 'M'};
  Le32(b, (uint32_t)(54 + 16 + body.size()));
  Le32(b, 0);
  Le32(b, 54 + 16);
  Le32(b, 40);
  Le32(b, kW);
  Le32(b, kH);
  Le16(b, 1);
  Le16(b, 8);
  Le32(b, BI_RLE8);
  Le32(b, (uint32_t)body.size());
  Le32(b, 0), Le32(b, 0), Le32(b, 4), Le32(b, 0);
  for (COLORREF c : kColours) b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes TgaHeader(unsigned char type, unsigned char descriptor) {
  Bytes b = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Le16(b, kW);
  Le16(b, kH);
  b.push_back(24);
  b.push_back(descriptor);
  return b;
}

// Uncompressed, bottom-left origin.
Bytes MakeTga() {
  Bytes b = TgaHeader(2, 0);
  for (int y = kH - 1; y >= 0; --y)
    for (int x = 0; x < kW; ++x) {
      const COLORREF c = ColourAt(x, y);
      b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
    }
  return b;
}

// Run-length coded, top-left origin, one raw packet per pixel.
Bytes MakeTgaRle() {
  Bytes b = TgaHeader(10, 0x20);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const COLORREF c = ColourAt(x, y);
      b.insert(b.end(), {0x00, GetBValue(c), GetGValue(c), GetRValue(c)});
    }
  return b;
}

Bytes MakeTgaRun() {
  // A 5 x 3 picture of one colour as three run packets of 5.
  Bytes b = TgaHeader(10, 0x20);
  for (int y = 0; y < kH; ++y) b.insert(b.end(), {0x84, 10, 20, 30});
  return b;
}

Bytes MakePcx() {
  Bytes b(128, 0);
  b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = 8;
  b[8] = kW - 1, b[10] = kH - 1;
  b[65] = 1;
  b[66] = 6;  // bytes per line, even
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < 6; ++x) {
      const unsigned char v = x < kW ? (unsigned char)IndexAt(x, y) : 0;
      b.insert(b.end(), {0xC1, v});  // a run of one: exercises the run form
    }
  }
  b.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    const COLORREF c = i < 4 ? kColours[i] : 0;
    b.insert(b.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
  }
  return b;
}

Bytes MakePpm() {
  std::string s = "P6\n# fixture\n5 3\n255\n";
  Bytes b(s.begin(), s.end());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const COLORREF c = ColourAt(x, y);
      b.insert(b.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
  return b;
}

// Grey values 0, 25 (scaled to 255 by maxval 100 below), as text.
Bytes MakePgmAscii() {
  std::string s = "P2 5 3 100\n";
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) s += std::to_string(IndexAt(x, y) * 25) + " ";
  return Bytes(s.begin(), s.end());
}
COLORREF GreyAt(int x, int y) {
  const BYTE v = (BYTE)((IndexAt(x, y) * 25 * 255 + 50) / 100);
  return RGB(v, v, v);
}

// A layered-editor file: empty sections, then the merged RGB picture as three
// planes, raw (compression 0) or run-length coded (1).
Bytes MakePsd(bool rle) {
  Bytes b = {'8', 'B', 'P', 'S'};
  Be16(b, 1);
  b.insert(b.end(), 6, 0);
  Be16(b, 3);
  Be32(b, kH);
  Be32(b, kW);
  Be16(b, 8);
  Be16(b, 3);
  Be32(b, 0), Be32(b, 0), Be32(b, 0);  // colour mode data, resources, layers
  Be16(b, rle ? 1 : 0);
  std::vector<Bytes> rows;
  for (int plane = 0; plane < 3; ++plane)
    for (int y = 0; y < kH; ++y) {
      Bytes row;
      for (int x = 0; x < kW; ++x) {
        const COLORREF c = ColourAt(x, y);
        row.push_back(plane == 0 ? GetRValue(c) : plane == 1 ? GetGValue(c) : GetBValue(c));
      }
      if (rle) {
        // One literal run of the first pixel, then the rest as a literal run.
        Bytes coded = {0, row[0], (unsigned char)(kW - 2)};
        coded.insert(coded.end(), row.begin() + 1, row.end());
        row = coded;
      }
      rows.push_back(row);
    }
  if (rle)
    for (const Bytes& r : rows) Be16(b, (unsigned)r.size());
  for (const Bytes& r : rows) b.insert(b.end(), r.begin(), r.end());
  return b;
}

// An EPS file with a binary header whose TIFF preview is the fixture picture.
Bytes MakeEps() {
  const std::string postscript = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 5 3\n";
  const Bytes tiff = MakeTiff();
  Bytes b = {0xC5, 0xD0, 0xD3, 0xC6};
  Le32(b, 30);
  Le32(b, (uint32_t)postscript.size());
  Le32(b, 0), Le32(b, 0);
  Le32(b, (uint32_t)(30 + postscript.size()));
  Le32(b, (uint32_t)tiff.size());
  Le16(b, 0xFFFF);
  b.insert(b.end(), postscript.begin(), postscript.end());
  b.insert(b.end(), tiff.begin(), tiff.end());
  return b;
}

// Mac PICT version 2, big-endian: opcodes on even offsets after the version.
// Header (with the 512-byte file header or without), frame, version, the
// version 2 header opcode and some drawing opcodes the decoder steps over.
Bytes PictStart(bool fileHeader) {
  Bytes b(fileHeader ? 512 : 0, 0);
  Be16(b, 0);
  BeRect(b, 0, 0, kH, kW);
  Be16(b, 0x0011), Be16(b, 0x02FF);
  Be16(b, 0x0C00);
  b.insert(b.end(), 24, 0);
  Be16(b, 0x001E);               // default highlight
  Be16(b, 0x0001), Be16(b, 10);  // clip region: the frame
  BeRect(b, 0, 0, kH, kW);
  Be16(b, 0x0031), BeRect(b, 0, 0, 1, 1);  // a painted rectangle: vector, drawn on nothing
  Be16(b, 0x00A1), Be16(b, 100), Be16(b, 3), b.insert(b.end(), {1, 2, 3}), b.push_back(0);  // long comment
  return b;
}
void PixMapFields(Bytes& b, unsigned packType, unsigned pixelType, unsigned pixelSize, unsigned components) {
  Be16(b, 0), Be16(b, packType), Be32(b, 0), Be32(b, 0x00480000), Be32(b, 0x00480000);
  Be16(b, pixelType), Be16(b, pixelSize), Be16(b, components), Be16(b, pixelSize >= 16 ? 8 : pixelSize);
  Be32(b, 0), Be32(b, 0), Be32(b, 0);
}
void PictEnd(Bytes& b, size_t versionAt) {
  if ((b.size() - versionAt) & 1) b.push_back(0);
  Be16(b, 0x00FF);
}
// PackBitsRect, 8 bits with a colour table, rows of 8 bytes packed as one
// literal run each.
Bytes MakePict8() {
  Bytes b = PictStart(true);
  Be16(b, 0x0098);
  Be16(b, 0x8000 | 8);
  BeRect(b, 0, 0, kH, kW);
  PixMapFields(b, 0, 0, 8, 1);
  Be32(b, 0), Be16(b, 0), Be16(b, 3);
  for (int i = 0; i < 4; ++i)
    Be16(b, i), Be16(b, GetRValue(kColours[i]) * 257), Be16(b, GetGValue(kColours[i]) * 257),
        Be16(b, GetBValue(kColours[i]) * 257);
  BeRect(b, 0, 0, kH, kW), BeRect(b, 0, 0, kH, kW), Be16(b, 0);
  for (int y = 0; y < kH; ++y) {
    b.push_back(9), b.push_back(7);
    for (int x = 0; x < 8; ++x) b.push_back((unsigned char)(x < kW ? IndexAt(x, y) : 0));
  }
  PictEnd(b, 512 + 10);
  return b;
}
// DirectBitsRect, 32 bits packed by component planes (red, green, blue),
// each row one literal run of all planes; no file header.
Bytes MakePict32() {
  Bytes b = PictStart(false);
  Be16(b, 0x009A);
  Be32(b, 0xFF);
  Be16(b, 0x8000 | (4 * kW));
  BeRect(b, 0, 0, kH, kW);
  PixMapFields(b, 4, 16, 32, 3);
  BeRect(b, 0, 0, kH, kW), BeRect(b, 0, 0, kH, kW), Be16(b, 0);
  for (int y = 0; y < kH; ++y) {
    b.push_back(1 + 3 * kW), b.push_back(3 * kW - 1);
    for (int x = 0; x < kW; ++x) b.push_back(GetRValue(ColourAt(x, y)));
    for (int x = 0; x < kW; ++x) b.push_back(GetGValue(ColourAt(x, y)));
    for (int x = 0; x < kW; ++x) b.push_back(GetBValue(ColourAt(x, y)));
  }
  PictEnd(b, 10);
  return b;
}
// DirectBitsRect, 16 bits (x5-5-5) packed by 16-bit units: the first two
// pixels of each row as a repeat when they agree, the rest as literals.
Bytes MakePict16() {
  Bytes b = PictStart(true);
  Be16(b, 0x009A);
  Be32(b, 0xFF);
  Be16(b, 0x8000 | (2 * kW));
  BeRect(b, 0, 0, kH, kW);
  PixMapFields(b, 3, 16, 16, 3);
  BeRect(b, 0, 0, kH, kW), BeRect(b, 0, 0, kH, kW), Be16(b, 0);
  auto word = [](COLORREF c) {
    return (unsigned)(GetRValue(c) >> 3) << 10 | (unsigned)(GetGValue(c) >> 3) << 5 | (GetBValue(c) >> 3);
  };
  for (int y = 0; y < kH; ++y) {
    Bytes row;
    row.push_back(kW - 1);
    for (int x = 0; x < kW; ++x) Be16(row, word(ColourAt(x, y)));
    b.push_back((unsigned char)row.size());
    b.insert(b.end(), row.begin(), row.end());
  }
  PictEnd(b, 512 + 10);
  return b;
}
// BitsRect, a 1-bit bit map of 2-byte rows stored unpacked; set bits are black.
Bytes MakePict1() {
  Bytes b = PictStart(false);
  Be16(b, 0x0090);
  Be16(b, 2);
  BeRect(b, 0, 0, kH, kW);
  BeRect(b, 0, 0, kH, kW), BeRect(b, 0, 0, kH, kW), Be16(b, 0);
  for (int y = 0; y < kH; ++y) {
    unsigned bits = 0;
    for (int x = 0; x < kW; ++x)
      if ((x + y) % 2) bits |= 0x8000u >> x;
    Be16(b, bits);
  }
  PictEnd(b, 10);
  return b;
}
COLORREF CheckerAt(int x, int y) { return (x + y) % 2 ? RGB(0, 0, 0) : RGB(255, 255, 255); }

struct Case {
  const char* name;
  std::function<Bytes()> make;
  PLAnyPicDecoder::EFormat format;
  int tolerance;  // per channel; JPEG is lossy
  std::function<COLORREF(int, int)> expected;
  int width = kW, height = kH;
};

COLORREF JpegAt(int x, int) { return x < 8 ? RGB(255, 0, 0) : RGB(0, 0, 255); }
COLORREF RunAt(int, int) { return RGB(30, 20, 10); }

const Case kCases[] = {
    {"png", MakePng, PLAnyPicDecoder::kPng, 0, ColourAt},
    {"jpeg", MakeJpeg, PLAnyPicDecoder::kJpeg, 40, JpegAt, 16, 16},
    {"tiff", MakeTiff, PLAnyPicDecoder::kTiff, 0, ColourAt},
    {"gif", [] { return MakeGif(false); }, PLAnyPicDecoder::kGif, 0, ColourAt},
    {"gif interlaced", [] { return MakeGif(true); }, PLAnyPicDecoder::kGif, 0, ColourAt},
    {"bmp 8-bit", MakeBmp8, PLAnyPicDecoder::kBmp, 0, ColourAt},
    {"bmp 24-bit top-down", MakeBmp24TopDown, PLAnyPicDecoder::kBmp, 0, ColourAt},
    {"bmp rle8", MakeBmpRle8, PLAnyPicDecoder::kBmp, 0, ColourAt},
    {"tga", MakeTga, PLAnyPicDecoder::kTga, 0, ColourAt},
    {"tga rle top-left", MakeTgaRle, PLAnyPicDecoder::kTga, 0, ColourAt},
    {"tga rle runs", MakeTgaRun, PLAnyPicDecoder::kTga, 0, RunAt},
    {"pcx", MakePcx, PLAnyPicDecoder::kPcx, 0, ColourAt},
    {"ppm", MakePpm, PLAnyPicDecoder::kPnm, 0, ColourAt},
    {"pgm ascii", MakePgmAscii, PLAnyPicDecoder::kPnm, 0, GreyAt},
    {"psd", [] { return MakePsd(false); }, PLAnyPicDecoder::kPsd, 0, ColourAt},
    {"psd rle", [] { return MakePsd(true); }, PLAnyPicDecoder::kPsd, 0, ColourAt},
    {"eps tiff preview", MakeEps, PLAnyPicDecoder::kEps, 0, ColourAt},
    {"pict 8-bit packed", MakePict8, PLAnyPicDecoder::kPict, 0, ColourAt},
    {"pict 32-bit planes", MakePict32, PLAnyPicDecoder::kPict, 0, ColourAt},
    {"pict 16-bit", MakePict16, PLAnyPicDecoder::kPict, 0, ColourAt},
    {"pict 1-bit", MakePict1, PLAnyPicDecoder::kPict, 0, CheckerAt},
};

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST(PLAnyPicDecoder, DecodesEachFormatFromMemory) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.make();
    EXPECT_EQ(PLAnyPicDecoder::DetectFormat(bytes.data(), bytes.size()), c.format);
    PLWinBmp bmp;
    PLAnyPicDecoder decoder;
    ASSERT_NO_THROW(decoder.MakeBmpFromMemory(bytes.data(), (int)bytes.size(), &bmp));
    ASSERT_EQ(bmp.GetWidth(), c.width);
    ASSERT_EQ(bmp.GetHeight(), c.height);
    const BITMAPINFOHEADER& h = bmp.GetBMI()->bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_GT(h.biHeight, 0);  // bottom-up
    EXPECT_TRUE(h.biBitCount == 8 || h.biBitCount == 24);
    EXPECT_EQ(h.biSizeImage, (DWORD)(TqDibRowBytes(c.width, h.biBitCount) * c.height));
    for (int y = 0; y<c.height; y += c.height> 4 ? 5 : 1)
      for (int x = 0; x<c.width; x += c.width> 8 ? 3 : 1)
        EXPECT_TRUE(Near(bmp.GetPixelColor(x, y), c.expected(x, y), c.tolerance))
            << "pixel " << x << "," << y << " is " << std::hex << bmp.GetPixelColor(x, y);
    // The bottom row is stored first.
    if (h.biBitCount == 24) {
      const BYTE* first = bmp.GetBits();
      const COLORREF bottomLeft = c.expected(0, c.height - 1);
      EXPECT_TRUE(Near(RGB(first[2], first[1], first[0]), bottomLeft, c.tolerance));
    }
  }
}

TEST(PLAnyPicDecoder, TruncatedDataThrowAndLeaveNoPicture) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes whole = c.make();
    for (size_t keep : {whole.size() * 2 / 3, (size_t)20}) {
      const Bytes cut(whole.begin(), whole.begin() + (long)keep);
      PLWinBmp bmp;
      PLAnyPicDecoder decoder;
      try {
        decoder.MakeBmpFromMemory(cut.data(), (int)cut.size(), &bmp);
        ADD_FAILURE() << "no exception for " << keep << " of " << whole.size() << " bytes";
      } catch (const PLTextException& e) {
        EXPECT_NE(e.GetCode(), PL_ERROK);
        EXPECT_STRNE((const char*)e, "");
      }
      EXPECT_TRUE(bmp.IsEmpty());
    }
  }
}

// Damaged bytes either decode to some picture or raise the decoder's exception.
TEST(PLAnyPicDecoder, DamagedDataNeverCrash) {
  std::mt19937 random(777);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes whole = c.make();
    for (int round = 0; round < 60; ++round) {
      Bytes bytes = whole;
      for (int i = 0; i < 1 + round % 3; ++i) bytes[random() % bytes.size()] = (unsigned char)random();
      PLWinBmp bmp;
      try {
        PLAnyPicDecoder().MakeBmpFromMemory(bytes.data(), (int)bytes.size(), &bmp);
        EXPECT_GT(bmp.GetWidth(), 0);
      } catch (const PLTextException&) {
        EXPECT_TRUE(bmp.IsEmpty());
      }
    }
  }
}

// 60000 x 60000: within the format libraries' own limits, beyond ours.
// PNG: width and height in IHDR (big-endian), with the chunk's CRC redone.
Bytes HugePng() {
  Bytes png = MakePng();
  const unsigned char side[4] = {0x00, 0x00, 0xEA, 0x60};
  for (int i = 16; i < 24; ++i) png[i] = side[i % 4];
  const uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = (unsigned char)(crc >> (24 - 8 * i));
  return png;
}

// JPEG: height and width in the start-of-frame segment.
Bytes HugeJpeg() {
  Bytes jpeg = MakeJpeg();
  for (size_t i = 2; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = jpeg[i + 7] = 0xEA;
      jpeg[i + 6] = jpeg[i + 8] = 0x60;
      break;
    }
  return jpeg;
}

// The size a header declares is read without decoding (the sanitizer would
// report the allocation of a 60000 x 60000 picture); only PNG and JPEG answer.
TEST(PLAnyPicDecoder, DeclaredSizesOfPngAndJpegHeaders) {
  const Bytes png = MakePng();
  const struct {
    const char* name;
    Bytes bytes;
    bool read;
    uint32_t width, height;
  } cases[] = {
      {"png", png, true, kW, kH},
      {"jpeg", MakeJpeg(), true, 16, 16},
      {"huge png", HugePng(), true, 60000, 60000},
      {"huge jpeg", HugeJpeg(), true, 60000, 60000},
      {"png cut inside its header", Bytes(png.begin(), png.begin() + 20), false, 0, 0},
      {"bmp", MakeBmp8(), false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t width = 0, height = 0;
    ASSERT_EQ(PLAnyPicDecoder::ReadDeclaredSize(c.bytes.data(), c.bytes.size(), width, height), c.read);
    if (!c.read) continue;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

// Headers that declare pictures far beyond the limits are refused before any
// pixel memory is taken (the sanitizer would report a huge allocation).
TEST(PLAnyPicDecoder, HugeDeclaredSizesAreRefused) {
  Bytes bmp = MakeBmp8();
  bmp[18] = 0xFF, bmp[19] = 0xFF, bmp[20] = 0x00;  // width 65535
  bmp[22] = 0xFF, bmp[23] = 0xFF, bmp[24] = 0x00;  // height 65535
  Bytes gif = MakeGif(false);
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
  const std::string pgmText = "P5 100000 100000 255\n";
  const Bytes pgm(pgmText.begin(), pgmText.end());
  Bytes tga = MakeTga();
  tga[12] = tga[13] = tga[14] = tga[15] = 0xFF;
  const Bytes png = HugePng(), jpeg = HugeJpeg();
  struct Huge {
    const char* name;
    Bytes bytes;
  };
  const Huge cases[] = {{"bmp", bmp}, {"gif", gif}, {"pgm", pgm}, {"tga", tga}, {"png", png}, {"jpeg", jpeg}};
  for (const Huge& c : cases) {
    SCOPED_TRACE(c.name);
    PLWinBmp out;
    try {
      PLAnyPicDecoder().MakeBmpFromMemory(c.bytes.data(), (int)c.bytes.size(), &out);
      ADD_FAILURE() << "decoded";
    } catch (const PLTextException& e) {
      EXPECT_EQ(e.GetCode(), PL_ERRNO_MEMORY) << (const char*)e;
    }
  }
}

// A picture shows no more detail than its pixel maps hold: a frame of more
// pixels than both a megapixel and its maps is drawn smaller in its own
// shape and keeps its size as the frame; so is one its maps cover many
// times over. Small files declaring huge frames
// were once decoded, copied and drawn at full size for tens of seconds.
TEST(PLAnyPicDecoder, PictFramesAreDrawnNoLargerThanTheirPixelMapsFill) {
  auto frameOnly = [](int top, int left, int bottom, int right) {
    Bytes b = PictFrame(top, left, bottom, right);
    return PictFinish(b);
  };
  // 1280 x 1000 pixels stretched over a frame twice as wide and high: left
  // half black in the upper half, right half black in the lower.
  auto quarters = [](int x, int y) { return (x < 640) == (y < 500); };
  Bytes stretched = PictFrame(0, 0, 2000, 2560);
  PictBitMap(stretched, 1280, 1000, quarters, 0, 0, 2000, 2560);
  PictFinish(stretched);
  // A megapixel covered forty times by a pixel map of one pixel: drawn on 16/40 of it.
  Bytes overdrawn = PictFrame(0, 0, 1024, 1024);
  for (int i = 0; i < 40; ++i)
    PictBitMap(
        overdrawn, 1, 1, [](int, int) { return false; }, 0, 0, 1024, 1024);
  PictFinish(overdrawn);
  struct Frame {
    const char* name;
    Bytes bytes;
    LONG frameWidth, frameHeight;
    uint64_t mostPixels;  // of the bitmap
  };
  const Frame cases[] = {
      {"a megapixel", frameOnly(0, 0, 1024, 1024), 1024, 1024, 1u << 20},
      {"a row more", frameOnly(0, 0, 1025, 1024), 1024, 1025, 1u << 20},
      {"every coordinate", frameOnly(-32768, -32768, 32767, 32767), 65535, 65535, 1u << 20},
      {"a line", frameOnly(100, -32768, 101, 32767), 65535, 1, 1u << 20},
      {"18175 x 255 in 150 bytes", ImageFixture("pict-150-bytes-18175x255-slow-draw.pct"), 18175, 255,
       1u << 20},
      {"2464 x 16129 in 187 bytes", ImageFixture("pict-187-bytes-2464x16129-slow.pct"), 2464, 16129,
       1u << 20},
      {"a pixel map stretched twice", stretched, 2560, 2000, 1280 * 1000},
      {"a pixel map drawn over and over", overdrawn, 1024, 1024, (1u << 20) * 16 / 40},
  };
  for (const Frame& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    PLWinBmp out;
    ASSERT_NO_THROW(PLAnyPicDecoder().MakeBmpFromMemory(c.bytes.data(), (int)c.bytes.size(), &out));
    EXPECT_EQ(out.GetFrameWidth(), c.frameWidth);
    EXPECT_EQ(out.GetFrameHeight(), c.frameHeight);
    const LONG w = out.GetWidth(), h = out.GetHeight();
    EXPECT_LE((uint64_t)w * (uint64_t)h, c.mostPixels);
    // Its shape kept within a pixel, and as large as allowed within two rows or columns.
    EXPECT_LE(std::abs((int64_t)w * c.frameHeight - (int64_t)h * c.frameWidth),
              std::max<int64_t>(c.frameWidth, c.frameHeight));
    EXPECT_GT((uint64_t)(w + 2) * (uint64_t)(h + 2),
              std::min<uint64_t>(c.mostPixels, (uint64_t)c.frameWidth * c.frameHeight));
    if (w == c.frameWidth && h == c.frameHeight) continue;
    for (LONG y : {(LONG)0, h / 2, h - 1})
      for (LONG x : {(LONG)0, w / 2, w - 1}) {
        const bool black = c.bytes == stretched && quarters(x * 1280 / w, y * 1000 / h);
        EXPECT_EQ(out.GetPixelColor(x, y), black ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x << "," << y;
      }
  }
}

TEST(PLAnyPicDecoder, UnknownContentAndMissingFile) {
  const Bytes junk = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  PLWinBmp bmp;
  PLAnyPicDecoder decoder;
  try {
    decoder.MakeBmpFromMemory(junk.data(), (int)junk.size(), &bmp);
    ADD_FAILURE();
  } catch (const PLTextException& e) {
    EXPECT_EQ(e.GetCode(), PL_ERRUNKNOWN_FILE_TYPE);
    EXPECT_STREQ(e.what(), "Unknown file type.");
  }
  const std::string missing = (TempDir() / "missing.png").string();
  try {
    decoder.MakeBmpFromFile(missing.c_str(), &bmp);
    ADD_FAILURE();
  } catch (const PLTextException& e) {
    EXPECT_EQ(e.GetCode(), PL_ERRFILE_NOT_FOUND);
    EXPECT_EQ(std::string(e.what()), "Opening " + missing + " failed");
  }
}

TEST(PLAnyPicDecoder, FileByContentAndWantedDepth) {
  // The extension says nothing: a GIF named .png is decoded as a GIF.
  const fs::path path = TempDir() / "really-a-gif.png";
  const Bytes gif = MakeGif(false);
  std::ofstream(path, std::ios::binary).write((const char*)gif.data(), (std::streamsize)gif.size());
  PLWinBmp bmp;
  PLAnyPicDecoder decoder;
  decoder.MakeBmpFromFile(path.c_str(), &bmp);
  EXPECT_EQ(bmp.GetBitsPerPixel(), 8);
  EXPECT_EQ(bmp.GetBMI()->bmiHeader.biClrUsed, 4u);
  decoder.MakeBmpFromFile(path.c_str(), &bmp, 24);
  ASSERT_EQ(bmp.GetBitsPerPixel(), 24);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) EXPECT_EQ(bmp.GetPixelColor(x, y), ColourAt(x, y));
}

// Windows metafiles go to their player by the extension ".WMF" or by the
// placeable header; version 1 pictures are refused as unsupported.
TEST(PLAnyPicDecoder, WindowsMetafilesAndOldPicturesAreRecognised) {
  ASSERT_FALSE(TqRasterizeWinMetaFile);
  const unsigned char placeable[] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0};
  EXPECT_EQ(PLAnyPicDecoder::DetectFormat(placeable, sizeof placeable), PLAnyPicDecoder::kWmf);
  const fs::path path = TempDir() / "SYMBOL.WMF";
  std::ofstream(path, std::ios::binary) << "a metafile without placeable header";
  PLWinBmp bmp;
  try {
    PLAnyPicDecoder().MakeBmpFromFile(path.c_str(), &bmp);
    ADD_FAILURE();
  } catch (const PLTextException& e) {
    EXPECT_EQ(e.GetCode(), PL_ERRFORMAT_NOT_SUPPORTED);
  }

  Bytes old(10, 0);
  old[0] = 0, old[1] = 30, old[6] = 0, old[7] = kH, old[8] = 0, old[9] = kW;
  old.insert(old.end(), {0x11, 0x01, 0xA0, 0x00, 0x82, 0xFF});
  EXPECT_EQ(PLAnyPicDecoder::DetectFormat(old.data(), old.size()), PLAnyPicDecoder::kPict);
  try {
    PLAnyPicDecoder().MakeBmpFromMemory(old.data(), (int)old.size(), &bmp);
    ADD_FAILURE();
  } catch (const PLTextException& e) {
    EXPECT_EQ(e.GetCode(), PL_ERRFORMAT_UNKNOWN);
  }
  EXPECT_TRUE(bmp.IsEmpty());
}

TEST(PLAnyPicDecoder, EnhancedMetafileNeedsThePlayer) {
  // An .emf file is handed to the metafile player, which this test does not link.
  ASSERT_FALSE(TqRasterizeEnhMetaFile);
  const fs::path path = TempDir() / "symbol.emf";
  std::ofstream(path, std::ios::binary) << "not really a metafile";
  PLWinBmp bmp;
  try {
    PLAnyPicDecoder().MakeBmpFromFile(path.c_str(), &bmp);
    ADD_FAILURE();
  } catch (const PLTextException& e) {
    EXPECT_EQ(e.GetCode(), PL_ERRFORMAT_NOT_SUPPORTED);
  }
}

}  // namespace
