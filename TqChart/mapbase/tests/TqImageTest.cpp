/*
 * Exercises CTqImage by comparing pixels, header fields and return codes with values worked out by
 * hand or made by a second route. Paint builds an image with known colours by writing its
 * bottom-up rows directly. Canvas supplies a memory DC over a second image, so that drawing can be
 * read back pixel by pixel. The file helpers write and read scratch pictures whose names come from
 * TempPath, and tests remove those files at their end. Refused calls are also tried on an image
 * that already holds pixels, to show that it keeps them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqImage.h"
#include "TqImageFixtures.h"
#include "platform/core/Resources.h"
#include "platform/emf/MetaFileDC.h"
#include "platform/image/PLTextException.h"

namespace {

// The folder is created on each call, which "mkdir -p" accepts when it already exists. The process
// id in the name keeps test processes that share the folder from overwriting each other's files.
std::string TempPath(const char* name) {
  const char* dir = getenv("TQ_TEST_TMP");
  // A variable that is set but empty counts as unset.
  std::string folder = dir && *dir ? dir : "/tmp";
  std::string command = "mkdir -p '" + folder + "'";
  if (system(command.c_str()) != 0) return "/tmp/" + std::string(name);
  return folder + "/tqimage_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened gives an empty vector, so callers check the size before indexing.
std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// Reads four bytes, lowest first; at + 3 must lie inside the vector. The top byte is widened to
// DWORD before its shift, because a byte of 128 or more shifted by 24 would not fit a signed int.
DWORD Le32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (DWORD(b[at + 3]) << 24);
}

// A 24-bit image with pixel (x, y from the top) set to colour(x, y).
template <class F>
void Paint(CTqImage& image, int width, int height, F colour) {
  // A failed ASSERT returns from Paint only; the calling test goes on.
  ASSERT_EQ(image.CreateNewBitmap(width, height, 24, 0), 1);
  BYTE* bits = image.GetBits();
  for (int y = 0; y < height; ++y) {
    // Rows are stored bottom-up: with height 4, y = 0 is written at the fourth scan line and y = 3
    // at the first.
    BYTE* row = bits + (size_t)(height - 1 - y) * image.GetScanLineWidth();
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
}

// A memory DC drawing into a 24-bit target image filled with one colour.
struct Canvas {
  // Declared before dc and therefore destroyed after it, so the DC does not outlive the bitmap it
  // draws into.
  CTqImage target;
  CDC dc;
  // The bitmap that target displaced; the DC gets it back before either is destroyed.
  CBitmap* old = nullptr;
  Canvas(int width, int height, COLORREF background) {
    target.CreateNewBitmap(width, height, 24, 0);
    target.Init(GetRValue(background), GetGValue(background), GetBValue(background));
    dc.CreateCompatibleDC(nullptr);
    old = dc.SelectObject(static_cast<CBitmap*>(&target));
  }
  // The destructor body runs before the members are destroyed, so the image is deselected while
  // both it and the DC still exist.
  ~Canvas() { dc.SelectObject(old); }
  COLORREF At(int x, int y) { return dc.GetPixel(x, y); }
};

// Each channel must be within the tolerance by itself. The BYTE values are promoted to int, so a
// difference may be negative before abs.
bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST(TqImage, CreateNewBitmapRejectsBadArguments) {
  // Each row spoils one argument and keeps the other two acceptable, so a refusal can be traced to
  // that argument.
  const struct {
    int width, height, bits;
  } bad[] = {{0, 10, 24}, {10, 10, 16}, {10, -1, 8}, {10, 10, 32}, {-3, 4, 1}};
  CTqImage image;
  // A valid image comes first, so that the loop can show its size and depth surviving each
  // refusal.
  ASSERT_EQ(image.CreateNewBitmap(5, 4, 8, 0), 1);
  for (const auto& b : bad) {
    EXPECT_EQ(image.CreateNewBitmap(b.width, b.height, b.bits, 0), 0)
        << b.width << "x" << b.height << "x" << b.bits;
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetBPP(), 8);
  }
  // An image that never had a bitmap answers with null or 0, and saving it fails.
  CTqImage empty;
  EXPECT_EQ(empty.GetBits(), nullptr);
  EXPECT_EQ(empty.GetColorAt(0, 0), 0u);
  EXPECT_EQ(empty.GetBitmapInfo(), nullptr);
  EXPECT_EQ(empty.SaveFile(TempPath("empty.bmp").c_str()), 0);
}

TEST(TqImage, LayoutAndFillPattern) {
  CTqImage image;
  ASSERT_EQ(image.CreateNewBitmap(10, 3, 24, 1), 1);
  // 10 pixels take 30 bytes, rounded up to a multiple of four.
  EXPECT_EQ(image.GetScanLineWidth(), 32);
  EXPECT_EQ(image.GetColorCount(), 0);
  // Column 2, row 1 from the top: blue 2*1, green 2+1, red 4+1; stored bottom-up.
  const BYTE* pixel = image.GetBits() + 1 * 32 + 3 * 2;
  EXPECT_EQ(pixel[0], 2);
  EXPECT_EQ(pixel[1], 3);
  EXPECT_EQ(pixel[2], 5);
  // A COLORREF has red in its lowest byte, so blue 2, green 3, red 5 reads as 0x020305.
  EXPECT_EQ(image.GetColorAt(2, 1), 0x020305u);
  // Just left of, right of and below the image. The answer 0 is also black, so it cannot by itself
  // tell a caller that the position was outside.
  EXPECT_EQ(image.GetColorAt(-1, 0), 0u);
  EXPECT_EQ(image.GetColorAt(10, 0), 0u);
  EXPECT_EQ(image.GetColorAt(0, 3), 0u);

  // The 8-bit row follows the same sum as the 4-bit one: 3 * 3 + 2 * 2 = 13, which is the grey
  // level itself. With 16 colours, index 10 becomes 10 * 17 = 170.
  const struct {
    int bits, colours, scan;
    int x, y;
    COLORREF colour;
  } depths[] = {
      {1, 2, 4, 14, 0, 0xFFFFFF},             // x / 14 odd: white
      {1, 2, 4, 13, 13, 0},                   // both even: black
      {4, 16, 12, 3, 1, RGB(170, 170, 170)},  // (9 + 1) mod 16 = 10 -> grey 170
      {8, 256, 20, 3, 2, RGB(13, 13, 13)},
  };
  for (const auto& d : depths) {
    CTqImage im;
    ASSERT_EQ(im.CreateNewBitmap(20, 20, d.bits, 1), 1);
    EXPECT_EQ(im.GetColorCount(), d.colours);
    // 20 pixels need 3, 10 and 20 bytes at 1, 4 and 8 bits; padding to four bytes makes that 4, 12
    // and 20.
    EXPECT_EQ(im.GetScanLineWidth(), d.scan) << d.bits;
    EXPECT_EQ(im.GetColorAt(d.x, d.y), d.colour) << d.bits;
  }

  // Every 24-bit pixel, past several wraps of each remainder: blue x*y,
  // green x+y, red x*x+y*y, each mod 255.
  CTqImage large;
  // Big enough for x * x + y * y to reach 578002 and x + y to reach 998, so even the slowest
  // remainder wraps three times.
  const int width = 700, height = 300;
  ASSERT_EQ(large.CreateNewBitmap(width, height, 24, 1), 1);
  for (int y = 0; y < height; ++y) {
    const BYTE* row = large.GetBits() + size_t(height - 1 - y) * large.GetScanLineWidth();
    for (int x = 0; x < width; ++x)
      ASSERT_TRUE(row[3 * x] == x * y % 255 && row[3 * x + 1] == (x + y) % 255 &&
                  row[3 * x + 2] == (x * x + y * y) % 255)
          << x << ", " << y;
  }
}

TEST(TqImage, InitAndCopy) {
  CTqImage image;
  // The pattern fill leaves varied pixels, so the uniform colour checked below must come from
  // Init.
  ASSERT_EQ(image.CreateNewBitmap(7, 5, 24, 1), 1);
  image.Init(10, 20, 30);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) ASSERT_EQ(image.GetColorAt(x, y), RGB(10, 20, 30));
  }
  image.SetTransparency(0.25f);
  CTqImage copy;
  ASSERT_EQ(image.Copy(&copy), 1);
  EXPECT_EQ(copy.GetWidth(), 7);
  EXPECT_EQ(copy.GetColorAt(6, 4), RGB(10, 20, 30));
  // The copy has pixel memory of its own.
  EXPECT_NE(copy.GetBits(), image.GetBits());
  EXPECT_FLOAT_EQ(copy.GetTransparency(), 0.5f);  // Copy leaves the properties
  copy.CopyProperties(image);
  EXPECT_FLOAT_EQ(copy.GetTransparency(), 0.25f);
  // A null destination and an empty source are both refused with 0.
  EXPECT_EQ(image.Copy(nullptr), 0);
  CTqImage empty;
  EXPECT_EQ(empty.Copy(&copy), 0);
}

// A filled image has the pixels of CreateNewBitmap(…, 24, 1) then Init, at
// sizes with and without row padding, one large enough for the threads, and
// on a block a freed image of the same size leaves behind with other pixels.
TEST(TqImage, CreateFilledBitmapEqualsCreateThenInit) {
  struct Case {
    int width, height;
  } cases[] = {{1, 1}, {7, 5}, {8, 3}, {1500, 1200}, {1500, 1200}, {2600, 2300}};
  // Steps by 40 per case, so the two 1500 x 1200 cases differ in red and pixels left over from the
  // first cannot pass for the second.
  BYTE shade = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    shade = BYTE(shade + 40);
    // Local to the loop body: both images release their memory before the next case allocates.
    CTqImage expected, filled;
    ASSERT_EQ(expected.CreateNewBitmap(c.width, c.height, 24, 1), 1);
    expected.Init(shade, 20, 255);
    ASSERT_EQ(filled.CreateFilledBitmap(c.width, c.height, shade, 20, 255), 1);
    ASSERT_EQ(filled.GetBPP(), 24);
    ASSERT_EQ(filled.GetWidth(), c.width);
    ASSERT_EQ(filled.GetHeight(), c.height);
    const int scan = expected.GetScanLineWidth();
    ASSERT_EQ(filled.GetScanLineWidth(), scan);
    // Compares 3 * width bytes per row and leaves out the padding, whose content is not part of
    // the promise: at width 7, 21 of 24 bytes.
    for (int y = 0; y < c.height; ++y)
      ASSERT_EQ(std::memcmp(filled.GetBits() + size_t(y) * scan, expected.GetBits() + size_t(y) * scan,
                            3 * size_t(c.width)),
                0)
          << "row " << y;
  }
  CTqImage image;
  ASSERT_EQ(image.CreateFilledBitmap(3, 2, 1, 2, 3), 1);
  EXPECT_EQ(image.CreateFilledBitmap(0, 2, 4, 5, 6), 0);
  EXPECT_EQ(image.GetWidth(), 3) << "a refused size leaves the image as it was";
  EXPECT_EQ(image.GetColorAt(2, 1), RGB(1, 2, 3));
}

TEST(TqImage, BmpRoundTripAtEveryDepth) {
  for (int bits : {1, 4, 8, 24}) {
    SCOPED_TRACE(bits);
    CTqImage image;
    ASSERT_EQ(image.CreateNewBitmap(30, 17, bits, 1), 1);
    const std::string path = TempPath("roundtrip.bmp");
    ASSERT_EQ(image.SaveFile(path.c_str()), 1);
    const std::vector<unsigned char> file = ReadAll(path);
    // Four bytes for each of 2^bits colours: 8, 64 and 1024 bytes at 1, 4 and 8 bits.
    const DWORD table = bits == 24 ? 0 : 4u << bits;
    const DWORD pixels = DWORD(image.GetScanLineWidth()) * 17;
    // 54 is the 14-byte file header plus the 40-byte info header. At 1 bit the file has 54 + 8 + 4
    // * 17 = 130 bytes. This must stop the test on a mismatch, since the lines below index into
    // the file.
    ASSERT_EQ(file.size(), 54 + table + pixels);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Le32(file, 2), file.size());
    EXPECT_EQ(Le32(file, 10), 54 + table);
    EXPECT_EQ(Le32(file, 14), 40u);

    CTqImage loaded;
    ASSERT_EQ(loaded.LoadFile(path.c_str()), 1);
    // Loading converts every depth to 24 bits, so the images are compared by colour and not by raw
    // bytes.
    EXPECT_EQ(loaded.GetBPP(), 24);
    ASSERT_EQ(loaded.GetWidth(), 30);
    ASSERT_EQ(loaded.GetHeight(), 17);
    for (int y = 0; y < 17; ++y) {
      for (int x = 0; x < 30; ++x)
        ASSERT_EQ(loaded.GetColorAt(x, y), image.GetColorAt(x, y)) << x << "," << y;
    }
    remove(path.c_str());
  }
}

TEST(TqImage, SaveFileToUnwritablePathFails) {
  // A regular file stands where the path needs a folder, so the open fails even for a user with
  // full permissions.
  const std::string file = TempPath("plain");
  WriteAll(file, {1});
  CTqImage image;
  image.CreateNewBitmap(2, 2, 24, 1);
  EXPECT_EQ(image.SaveFile((file + "/below.bmp").c_str()), 0);
  remove(file.c_str());
}

TEST(TqImage, LoadFileNamesAndFailures) {
  CTqImage image;
  ASSERT_EQ(image.CreateNewBitmap(3, 3, 24, 1), 1);
  // A file that cannot be read returns 0, whereas one that opens but holds no picture throws, as
  // the junk file below does. Both leave the image as it was.
  EXPECT_EQ(image.LoadFile(TempPath("missing.png").c_str()), 0);
  EXPECT_EQ(image.GetWidth(), 3);

  const std::string junk = TempPath("junk.png");
  WriteAll(junk, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', 0, 1, 2, 3, 4});
  EXPECT_THROW(image.LoadFile(junk.c_str()), PLTextException);
  EXPECT_EQ(image.GetWidth(), 3);  // unchanged
  remove(junk.c_str());

  const std::string path = TempPath("map.png");
  CTqImage source;
  Paint(source, 4, 2, [](int x, int) { return x < 2 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
  ASSERT_TRUE(TqSaveBitmapAsPng(source, path.c_str()));
  ASSERT_EQ(image.LoadFile(path.c_str()), 1);
  EXPECT_EQ(image.GetFileName(1), CString(path.c_str()));
  // Argument 1 gives the full path and 0 the part after the last slash.
  EXPECT_EQ(image.GetFileName(0), CString(path.substr(path.rfind('/') + 1).c_str()));
  EXPECT_EQ(image.GetColorAt(3, 1), RGB(0, 0, 255));
  remove(path.c_str());

  std::vector<BYTE> gif(std::begin(kGif4x2), std::end(kGif4x2));
  ASSERT_EQ(image.LoadFromMemory(gif.data(), (int)gif.size()), 1);
  // Loading from memory clears the name left by the LoadFile above.
  EXPECT_EQ(image.GetFileName(1), CString(""));
}

TEST(TqImage, DecodesEveryOfferedFormat) {
  // Hand-made pictures of the simple formats: 2 x 1, red then blue.
  const std::vector<BYTE> ppm = {'P', '6',  '\n', '2', ' ', '1', '\n', '2', '5',
                                 '5', '\n', 255,  0,   0,   0,   0,    255};
  const std::vector<BYTE> pgm = {'P', '5', ' ', '2', ' ', '1', ' ', '2', '5', '5', '\n', 0, 200};
  std::vector<BYTE> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20};
  tga.insert(tga.end(), {0, 0, 255, 255, 0, 0});  // BGR red, BGR blue
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    int x, y;
    COLORREF colour;
    // Zero for the lossless samples; JPEG is lossy and may be off by a few levels per channel.
    int tolerance;
  } cases[] = {
      {"ppm", ppm, 1, 0, RGB(0, 0, 255), 0},
      {"pgm", pgm, 1, 0, RGB(200, 200, 200), 0},
      {"tga", tga, 0, 0, RGB(255, 0, 0), 0},
      {"gif", {std::begin(kGif4x2), std::end(kGif4x2)}, 3, 1, RGB(0, 0, 255), 0},
      {"tiff", {std::begin(kTiff4x2), std::end(kTiff4x2)}, 2, 0, RGB(0, 255, 0), 0},
      {"tiff bottom", {std::begin(kTiff4x2), std::end(kTiff4x2)}, 2, 1, RGB(255, 255, 255), 0},
      {"jpeg", {std::begin(kJpeg8x8), std::end(kJpeg8x8)}, 5, 6, RGB(200, 100, 50), 3},
  };
  for (const auto& c : cases) {
    CTqImage image;
    // A writable copy, as the table of cases is const.
    std::vector<BYTE> bytes = c.bytes;
    ASSERT_EQ(image.LoadFromMemory(bytes.data(), (int)bytes.size()), 1) << c.name;
    EXPECT_EQ(image.GetBPP(), 24) << c.name;
    EXPECT_TRUE(Near(image.GetColorAt(c.x, c.y), c.colour, c.tolerance))
        << c.name << ": " << std::hex << image.GetColorAt(c.x, c.y);
  }
}

TEST(TqImage, TallPictureLoadsWholeOrNotAtAll) {
  // A 1 x 70000 bottom-up 24-bit BMP: a 16-bit row count would convert 4464 rows.
  const LONG height = 70000;
  // One 3-byte pixel per row is padded to 4 bytes, giving 54 + 280000 bytes.
  std::vector<unsigned char> file(54 + 4 * (size_t)height, 0);
  file[0] = 'B';
  file[1] = 'M';
  // The counterpart of Le32: stores the lowest byte first.
  auto put32 = [&file](size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) file[at + i] = BYTE(v >> (8 * i));
  };
  put32(2, (DWORD)file.size());
  put32(10, 54);
  put32(14, 40);
  put32(18, 1);
  // A positive height marks the rows as stored bottom-up.
  put32(22, height);
  file[26] = 1;
  file[28] = 24;
  for (LONG r = 0; r < height; ++r) file[54 + 4 * r] = BYTE(r);  // blue = row number's low byte
  const std::string path = TempPath("tall.bmp");
  WriteAll(path, file);
  CTqImage image;
  // Ends as 1 for loaded, 0 for reported unreadable or -1 for refused by exception; only 0 fails
  // the test.
  int result = 0;
  try {
    result = image.LoadFile(path.c_str());
  } catch (const PLTextException&) {
    result = -1;  // refused by the decoder: also not a silent truncation
  }
  if (result == 1) {
    EXPECT_EQ(image.GetHeight(), height);
    // The top row is the last one stored: 69999 mod 256 = 111. Row 4463 has the same low byte, so
    // the height check above is what detects a cut at 16 bits; this one detects a reversed row
    // order.
    EXPECT_EQ(image.GetColorAt(0, 0), RGB(0, 0, BYTE(height - 1)));
  }
  EXPECT_NE(result, 0) << "a readable picture was reported unreadable";
  remove(path.c_str());
}

TEST(TqImage, DrawModesOnPixelProbes) {
  // 4 x 4: white left half, red right half.
  CTqImage image;
  Paint(image, 4, 4, [](int x, int) { return x < 2 ? RGB(255, 255, 255) : RGB(255, 0, 0); });
  // With the GDI switch on, the draw colour type would be ignored, as the end of this test shows.
  image.EnableGdi(0);
  const COLORREF blue = RGB(0, 0, 255);
  // White is the default transparent colour, so "key" and "blend" leave the blue background on the
  // left. The default transparency of 0.5 mixes red and blue in equal parts, about 128 each.
  const struct {
    const char* name;
    CTqImage::EDrawColorType type;
    COLORREF left, right;
  } cases[] = {
      {"copy", CTqImage::CopyColors, RGB(255, 255, 255), RGB(255, 0, 0)},
      {"key", CTqImage::CopyColorsWithTransparancy, blue, RGB(255, 0, 0)},
      {"blend", CTqImage::blendColors, blue, RGB(128, 0, 128)},
  };
  for (const auto& c : cases) {
    Canvas canvas(10, 10, blue);
    image.SetDrawColorType(c.type);
    // A size of 0 x 0 draws at the image's own size: x from 3 to 6 and y from 2 to 5. The probes
    // are two opposite corners and the pixels just beyond the left and right edges.
    EXPECT_EQ(image.Draw(&canvas.dc, 3, 2, 0, 0), 1) << c.name;
    EXPECT_TRUE(Near(canvas.At(3, 2), c.left, 2)) << c.name << std::hex << " " << canvas.At(3, 2);
    EXPECT_TRUE(Near(canvas.At(6, 5), c.right, 2)) << c.name << std::hex << " " << canvas.At(6, 5);
    EXPECT_EQ(canvas.At(2, 2), blue) << c.name;  // outside the image
    EXPECT_EQ(canvas.At(7, 2), blue) << c.name;
  }

  // Stretched: the 4 x 4 image over 8 x 8 pixels; a source area of the right half only.
  Canvas stretched(10, 10, blue);
  image.SetDrawColorType(CTqImage::CopyColors);
  image.Draw(&stretched.dc, 0, 0, 8, 8);
  // At double size, target column 1 shows source column 0 and column 6 shows source column 3;
  // column 8 is the first one outside.
  EXPECT_EQ(stretched.At(1, 7), RGB(255, 255, 255));
  EXPECT_EQ(stretched.At(6, 7), RGB(255, 0, 0));
  EXPECT_EQ(stretched.At(8, 0), blue);
  Canvas area(10, 10, blue);
  // The last four arguments choose the source area: from (2, 0), 2 wide and 4 high, stretched over
  // 4 x 4 pixels.
  image.DrawArea(&area.dc, 0, 0, 4, 4, 2, 0, 2, 4);
  EXPECT_EQ(area.At(0, 0), RGB(255, 0, 0));

  // Opacity 0.75 gives three parts red to one part blue.
  Canvas blended(10, 10, blue);
  image.SetDrawColorType(CTqImage::blendColors);
  image.SetTransparency(0.25f);
  image.Draw(&blended.dc, 0, 0, 0, 0);
  // 255 * 0.75 = 191 for red and 255 * 0.25 = 64 for blue.
  EXPECT_TRUE(Near(blended.At(3, 0), RGB(191, 0, 64), 2)) << std::hex << blended.At(3, 0);

  // An unknown draw colour type draws nothing.
  Canvas none(10, 10, blue);
  image.SetDrawColorType(static_cast<CTqImage::EDrawColorType>(3));
  EXPECT_EQ(image.Draw(&none.dc, 0, 0, 0, 0), 0);
  EXPECT_EQ(none.At(3, 0), blue);

  // The GDI switch copies whatever the type.
  Canvas gdi(10, 10, blue);
  // The type is still the unknown one set above, so a successful draw shows that the switch takes
  // precedence over it.
  image.EnableGdi(1);
  EXPECT_EQ(image.Draw(&gdi.dc, 0, 0, 0, 0), 1);
  EXPECT_EQ(gdi.At(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(gdi.At(3, 3), RGB(255, 0, 0));
}

TEST(TqImage, MetafileTargetsTakeTheGdiPath) {
  CTqImage image;
  Paint(image, 4, 4, [](int, int) { return RGB(1, 2, 3); });
  // With the switch off and a type that draws nothing, a result of 1 can come only from the
  // metafile being recognised as the target.
  image.EnableGdi(0);
  image.SetDrawColorType(static_cast<CTqImage::EDrawColorType>(3));  // no drawing method of its own
  CMetaFileDC meta;
  ASSERT_TRUE(meta.Create(nullptr));
  EXPECT_EQ(image.DrawArea(&meta, 0, 0, 4, 4, 0, 0, 0, 0), 1);
  // Close ends the recording and hands over the handle, which then has to be deleted here.
  HENHMETAFILE emf = meta.Close();
  EXPECT_NE(emf, nullptr);
  DeleteEnhMetaFile(emf);
}

TEST(TqImage, TransparencySettingIsBounded) {
  CTqImage image;
  EXPECT_FLOAT_EQ(image.GetTransparency(), 0.5f);
  // Values outside 0 to 1 are ignored, not clamped: 1.5 leaves 0.5 in place and does not become 1.
  for (float bad : {1.5f, -0.1f}) {
    image.SetTransparency(bad);
    EXPECT_FLOAT_EQ(image.GetTransparency(), 0.5f);
  }
  image.SetTransparency(0.25f);
  EXPECT_FLOAT_EQ(image.GetTransparency(), 0.25f);
  EXPECT_EQ(image.GetTransparentColor(), 0xFFFFFFu);
  EXPECT_EQ(image.GetDrawColorType(), CTqImage::CopyColors);
  EXPECT_EQ(image.GetStretchMode(), COLORONCOLOR);
}

TEST(TqImage, PalettesAndColourTables) {
  CTqImage image;
  ASSERT_EQ(image.CreateNewBitmap(4, 4, 4, 1), 1);
  // The caller owns the returned table and releases it with free, as with the block from
  // GetBitmapInfo below.
  RGBQUAD* table = image.GetRgbColors(nullptr);
  ASSERT_NE(table, nullptr);
  // Grey levels are spaced by 17, so entry 15 is 15 * 17 = 255.
  EXPECT_EQ(table[15].rgbRed, 255);
  EXPECT_EQ(table[1].rgbGreen, 17);
  free(table);

  CPalette palette;
  ASSERT_EQ(image.GetPalette(&palette), 1);
  EXPECT_EQ(palette.GetEntryCount(), 16);
  PALETTEENTRY red{255, 0, 0, 0};
  // Entry 3 was the grey 51; making it red shows that ImportPalette really changes the image's
  // table.
  palette.SetPaletteEntries(3, 1, &red);
  ASSERT_EQ(image.ImportPalette(&palette), 1);
  BITMAPINFO* info = image.GetBitmapInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->bmiHeader.biBitCount, 4);
  EXPECT_EQ(info->bmiColors[3].rgbRed, 255);
  EXPECT_EQ(info->bmiColors[3].rgbBlue, 0);
  // Starts at a value no palette has, so the checks show that the call sets it, on failure too.
  int count = -1;
  CPalette made;
  EXPECT_EQ(CTqImage::CreateDIBPalette(info, &count, &made), 1);
  EXPECT_EQ(count, 16);
  // Changes only this block's header: a 24-bit description has no colour table, so no palette is
  // made and the count becomes 0.
  info->bmiHeader.biBitCount = 24;
  EXPECT_EQ(CTqImage::CreateDIBPalette(info, &count, &made), 0);
  EXPECT_EQ(count, 0);
  free(info);
  EXPECT_EQ(image.ImportPalette(nullptr), 0);
  // Two null pointers count as success here, unlike the null palette refused by ImportPalette.
  EXPECT_EQ(CTqImage::PalToDib(nullptr, nullptr), 1);

  CTqImage rgb;
  rgb.CreateNewBitmap(2, 2, 24, 1);
  EXPECT_EQ(rgb.GetRgbColors(nullptr), nullptr);
  CPalette halftone;
  // A 24-bit image has no table of its own, yet still supplies a palette.
  EXPECT_EQ(rgb.GetPalette(&halftone), 1);
  EXPECT_GT(halftone.GetEntryCount(), 16);
}

TEST(TqImage, LoadResourceReadsAPackedDib) {
  // An 8-bit 2 x 2 packed DIB: entry 5 red, pixels (bottom row) 5, 0 and (top row) 0, 5.
  std::vector<unsigned char> packed(40 + 1024 + 8, 0);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 2;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 8;
  memcpy(packed.data(), &h, sizeof(h));
  // Entries are stored blue, green, red, so the red byte of entry 5 is at 40 + 20 + 2 = 62.
  packed[40 + 4 * 5 + 2] = 255;
  packed[40 + 1024] = 5;
  packed[40 + 1024 + 4 + 1] = 5;
  // Static, like the table below, because registration leaves pointers to this data with the
  // module. It is filled by assignment, so a repeated run starts from fresh bytes.
  static std::vector<unsigned char> data;
  data = packed;
  static TqBinaryResource resources[1];
  resources[0] = {2, nullptr, 0, "MAPBASE_TEST_BMP", 0, data.data(), (DWORD)data.size()};
  static const TqResourceTable table = {nullptr, 0, resources, 1};
  HINSTANCE module = TqThisModule();
  // Kept so that the module's own table can be put back at the end for whatever runs later in the
  // process.
  const TqResourceTable* previous = TqGetModuleResourceTable(module);
  TqRegisterResourceTable(module, &table);

  CTqImage image;
  char name[] = "MAPBASE_TEST_BMP";
  char missing[] = "NO_SUCH_BMP";
  // A null module and an unknown name both give 0.
  EXPECT_EQ(image.LoadResource(nullptr, name, nullptr), 0);
  EXPECT_EQ(image.LoadResource(module, missing, nullptr), 0);
  CPalette palette;
  ASSERT_EQ(image.LoadResource(module, name, &palette), 1);
  EXPECT_EQ(palette.GetEntryCount(), 256);
  // The resource keeps its 8 bits, whereas LoadFile converts to 24.
  EXPECT_EQ(image.GetBPP(), 8);
  // The red pixels lie on a diagonal, so an image flipped in either direction would fail these
  // probes.
  EXPECT_EQ(image.GetColorAt(0, 1), RGB(255, 0, 0));
  EXPECT_EQ(image.GetColorAt(1, 1), 0u);
  EXPECT_EQ(image.GetColorAt(1, 0), RGB(255, 0, 0));
  TqRegisterResourceTable(module, previous);
}

}  // namespace
