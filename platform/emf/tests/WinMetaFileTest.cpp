#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/emf/WinMetaFile.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Le16(Bytes& b, unsigned v) {
  b.push_back((unsigned char)v);
  b.push_back((unsigned char)(v >> 8));
}
void Le32(Bytes& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}

// A Windows metafile made record by record: parameters are 16-bit words.
class WmfBuilder {
 public:
  WmfBuilder& Record(unsigned function, const std::vector<int>& words) {
    Le32(m_records, (uint32_t)(3 + words.size()));
    Le16(m_records, function);
    for (int w : words) Le16(m_records, (unsigned)w);
    return *this;
  }
  WmfBuilder& Colour(unsigned function, const std::vector<int>& before, COLORREF c,
                     const std::vector<int>& after) {
    std::vector<int> words = before;
    words.push_back((int)(c & 0xFFFF));
    words.push_back((int)(c >> 16));
    words.insert(words.end(), after.begin(), after.end());
    return Record(function, words);
  }
  // objects: the size of the object table; placeable: bounding box in units of `inch` per inch.
  Bytes Build(unsigned objects, bool placeable, int right = 0, int bottom = 0, unsigned inch = 0) {
    Bytes b;
    if (placeable) {
      Le32(b, 0x9AC6CDD7u);
      Le16(b, 0);
      Le16(b, 0), Le16(b, 0), Le16(b, (unsigned)right), Le16(b, (unsigned)bottom);
      Le16(b, inch);
      Le32(b, 0);
      Le16(b, 0);  // checksum, not checked
    }
    Bytes records = m_records;
    Le32(records, 3), Le16(records, 0);  // end of file
    Le16(b, 1), Le16(b, 9), Le16(b, 0x0300);
    Le32(b, (uint32_t)(9 + records.size() / 2));
    Le16(b, objects);
    Le32(b, 0);
    Le16(b, 0);
    b.insert(b.end(), records.begin(), records.end());
    return b;
  }

 private:
  Bytes m_records;
};

struct Picture {
  std::vector<unsigned char> rows;
  LONG width = 0, height = 0;
  std::string error;
  bool ok = false;
  explicit Picture(const Bytes& bytes) {
    ok = TqRasterizeWinMetaFile(bytes.data(), bytes.size(), rows, width, height, error);
  }
  COLORREF At(int x, int y) const {  // y from the top; rows are stored bottom-up
    const unsigned char* p = rows.data() + (size_t)(height - 1 - y) * TqDibRowBytes(width, 24) + 3 * x;
    return RGB(p[2], p[1], p[0]);
  }
};

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 160, 0), kBlue = RGB(0, 0, 255),
               kWhite = RGB(255, 255, 255);

// Shapes filled with the brushes of object slots. A palette takes a slot of
// its own, and a deleted slot is the next one taken.
Bytes ShapesMetafile(bool placeable) {
  WmfBuilder w;
  w.Record(0x020B, {0, 0});                             // window origin
  w.Record(0x020C, {750, 1500});                        // window extent: y, x
  w.Colour(0x02FC, {0}, kRed, {0});                     // slot 0: red brush
  w.Record(0x00F7, {0x300, 1, 0, 0});                   // slot 1: palette
  w.Colour(0x02FC, {0}, kBlue, {0});                    // slot 2: blue brush
  w.Colour(0x02FA, {PS_NULL, 0, 0}, RGB(0, 0, 0), {});  // slot 3: no outline
  w.Record(0x012D, {3});
  w.Record(0x012D, {0});
  w.Record(0x041B, {750, 750, 0, 0});  // rectangle: bottom, right, top, left
  w.Record(0x01F0, {1});               // the palette goes; its slot is reused
  w.Colour(0x02FC, {0}, kGreen, {0});  // slot 1: green brush
  w.Record(0x012D, {1});
  w.Record(0x0324, {3, 900, 0, 1500, 0, 1500, 750});  // polygon in the right half
  w.Record(0x012D, {2});
  w.Record(0x0418, {700, 1450, 600, 1350});         // ellipse near the bottom right corner
  w.Record(0x0521, {2, 'H' | 'i' << 8, 100, 100});  // text
  return w.Build(4, placeable, 1500, 750, 1440);
}

TEST(WinMetaFile, PlaceableHeaderSizesThePicture) {
  const Picture p(ShapesMetafile(true));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.width, 100);  // 1500 units at 1440 per inch, drawn at 96 per inch
  EXPECT_EQ(p.height, 50);
  const struct {
    int x, y;
    COLORREF colour;
  } cases[] = {
      {10, 40, kRed},    // the rectangle: left half
      {95, 10, kGreen},  // the polygon's triangle, upper right
      {55, 45, kWhite},  // below the triangle's diagonal
      {93, 43, kBlue},   // the ellipse
  };
  for (const auto& c : cases) EXPECT_EQ(p.At(c.x, c.y), c.colour) << c.x << ", " << c.y;
}

TEST(WinMetaFile, WithoutPlaceableHeaderTheWindowExtentSizesIt) {
  const Picture p(ShapesMetafile(false));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.width, 1500);
  EXPECT_EQ(p.height, 750);
  EXPECT_EQ(p.At(100, 400), kRed);
  EXPECT_EQ(p.At(1400, 100), kGreen);
}

// A picture beyond the decoders' pixel budget is drawn smaller, its shape kept.
TEST(WinMetaFile, LargePicturesAreDrawnWithinTheBudget) {
  WmfBuilder w;
  w.Colour(0x02FC, {0}, kRed, {0});
  w.Record(0x012D, {0});
  w.Record(0x041B, {15000, 10000, 0, 0});  // the left third
  const Picture p(w.Build(1, true, 15000, 15000, 96));
  ASSERT_TRUE(p.ok) << p.error;
  const uint64_t budget = 1ull << 22;  // the decoders' pixel budget, 2048 x 2048
  EXPECT_LE((uint64_t)p.width * (uint64_t)p.height, budget);
  EXPECT_EQ(p.width, p.height);
  EXPECT_GT((uint64_t)p.width * (uint64_t)p.height, budget / 2);  // as large as the budget allows
  EXPECT_EQ(p.At(p.width / 2, p.height / 2), kRed);
  EXPECT_EQ(p.At(p.width - 10, p.height / 2), kWhite);
}

TEST(WinMetaFile, BitmapRecordsDrawTheirPixels) {
  // A 2 x 2 DIB (blue, green / red, white from the top) stretched over 4 x 4 pixels.
  WmfBuilder w;
  w.Record(0x020C, {4, 4});
  std::vector<int> words = {0x0020, 0x00CC};            // SRCCOPY
  words.insert(words.end(), {2, 2, 0, 0, 4, 4, 0, 0});  // source h, w, y, x; destination h, w, y, x
  Bytes dib;
  Le32(dib, 40), Le32(dib, 2), Le32(dib, 2), Le16(dib, 1), Le16(dib, 24), Le32(dib, 0);
  for (int i = 0; i < 5; ++i) Le32(dib, 0);
  const COLORREF bottom[2] = {kRed, kWhite}, top[2] = {kBlue, kGreen};
  for (const COLORREF* row : {bottom, top}) {
    for (int x = 0; x < 2; ++x)
      dib.insert(dib.end(), {GetBValue(row[x]), GetGValue(row[x]), GetRValue(row[x])});
    dib.insert(dib.end(), {0, 0});
  }
  for (size_t i = 0; i < dib.size(); i += 2) words.push_back(dib[i] | dib[i + 1] << 8);
  w.Record(0x0B41, words);
  const Picture p(w.Build(0, false));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.At(0, 0), kBlue);
  EXPECT_EQ(p.At(3, 0), kGreen);
  EXPECT_EQ(p.At(0, 3), kRed);
  EXPECT_EQ(p.At(3, 3), kWhite);
}

// Files that cannot be played say why; records that cannot be played are left out.
TEST(WinMetaFile, BadFilesAreRefusedAndBadRecordsSkipped) {
  const Bytes good = ShapesMetafile(true);
  Bytes runsOver = good;
  runsOver[22 + 18] = 0xFF;  // the first record claims more words than the file holds
  Bytes noInch = good;
  noInch[14] = noInch[15] = 0;
  Bytes huge = ShapesMetafile(false);
  huge[36] = 0xFF, huge[37] = 0x7F;  // a window extent 32767 units wide
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"record past the end", runsOver},
      {"no units per inch", noInch},
      {"too large", huge},
      {"not a metafile", Bytes(40, 7)},
      {"header only", Bytes(good.begin(), good.begin() + 30)},
  };
  for (const auto& c : cases) {
    const Picture p(c.bytes);
    EXPECT_FALSE(p.ok) << c.name;
    EXPECT_FALSE(p.error.empty()) << c.name;
  }

  WmfBuilder w;
  w.Record(0x020C, {10, 10});
  w.Record(0x012D, {7});              // selects a slot beyond the table
  w.Record(0x0324, {1000, 0, 0});     // a polygon with more points than its record
  w.Record(0x0F43, {0, 0, 0, 1, 1});  // a bitmap record without its bitmap
  w.Colour(0x02FC, {0}, kRed, {0});
  w.Record(0x012D, {0});
  w.Record(0x041B, {10, 10, 0, 0});
  const Picture p(w.Build(1, false));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.At(5, 5), kRed);
}

}  // namespace
