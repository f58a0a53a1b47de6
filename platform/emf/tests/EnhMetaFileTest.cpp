#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/emf/EmfRecords.h"
#include "platform/emf/EnhMetaFile.h"
#include "platform/emf/MetaFileDC.h"
#include "platform/image/PLAnyPicDecoder.h"

namespace fs = std::filesystem;

namespace {

fs::path TempDir() {
  const char* root = std::getenv("TQ_TEST_TMP");
  fs::path dir = fs::path(root && *root ? root : "/tmp") / ("emf-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

constexpr int kW = 200, kH = 120;

// A memory DC on a white 24-bit DIB section of kW x kH pixels.
struct ImageDC {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  ImageDC() {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, kH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    const RECT all{0, 0, kW, kH};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  }
  ~ImageDC() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

// The frame of a kW x kH picture in 0.01 mm on the screen's resolution.
RECT ScreenFrame() {
  HDC screen = GetDC(nullptr);
  const double mmPerPixelX = (double)GetDeviceCaps(screen, HORZSIZE) / GetDeviceCaps(screen, HORZRES);
  const double mmPerPixelY = (double)GetDeviceCaps(screen, VERTSIZE) / GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  return RECT{0, 0, (LONG)std::lround(kW * 100 * mmPerPixelX), (LONG)std::lround(kH * 100 * mmPerPixelY)};
}

// A scene that uses the recorded calls; its solid parts are probed below.
void DrawScene(HDC dc) {
  HPEN red = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  HGDIOBJ oldPen = SelectObject(dc, red);
  HGDIOBJ oldBrush = SelectObject(dc, blue);
  Rectangle(dc, 10, 10, 60, 50);  // blue inside, red border
  SelectObject(dc, green);
  SelectObject(dc, GetStockObject(NULL_PEN));
  const POINT triangle[3] = {{70, 50}, {110, 50}, {90, 10}};
  Polygon(dc, triangle, 3);
  Ellipse(dc, 120, 10, 160, 50);
  SelectObject(dc, red);
  MoveToEx(dc, 10, 70, nullptr);
  LineTo(dc, 60, 70);
  // A geometric pen with its own dashes.
  const LOGBRUSH dashBrush{BS_SOLID, RGB(0, 0, 255), 0};
  const DWORD dashes[2] = {6, 4};
  HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 3, &dashBrush, 2, dashes);
  SelectObject(dc, dashed);
  MoveToEx(dc, 10, 80, nullptr);
  LineTo(dc, 60, 80);
  SelectObject(dc, red);
  DeleteObject(dashed);
  const RECT yellow{170, 10, 190, 30};
  HBRUSH yellowBrush = CreateSolidBrush(RGB(255, 255, 0));
  FillRect(dc, &yellow, yellowBrush);

  // Clip: only the left half of this rectangle may appear.
  SaveDC(dc);
  IntersectClipRect(dc, 70, 60, 90, 110);
  SelectObject(dc, blue);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 70, 60, 111, 111);
  RestoreDC(dc, -1);

  // Mapping: a 10 x 10 logical square drawn twice as large at (120, 60).
  SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetViewportExtEx(dc, 2, 2, nullptr);
  SetViewportOrgEx(dc, 120, 60, nullptr);
  SelectObject(dc, green);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 0, 0, 11, 11);
  RestoreDC(dc, -1);

  // World transform: a square moved by (150, 60).
  SaveDC(dc);
  SetGraphicsMode(dc, GM_ADVANCED);
  const XFORM shift{1, 0, 0, 1, 150, 60};
  SetWorldTransform(dc, &shift);
  SelectObject(dc, blue);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 0, 0, 21, 21);
  RestoreDC(dc, -1);

  // A 2 x 2 DIB stretched to 20 x 20: bottom row red, green; top row blue, white.
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE bits[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  StretchDIBits(dc, 10, 90, 20, 20, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);

  // A blit from a memory DC (images draw into metafiles this way): 4 x 4
  // source pixels, left half magenta, right half cyan, doubled into (100, 90).
  HDC source = CreateCompatibleDC(nullptr);
  BITMAPINFO sourceInfo{};
  sourceInfo.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* sourceBits = nullptr;
  HBITMAP sourceBitmap = CreateDIBSection(source, &sourceInfo, DIB_RGB_COLORS, &sourceBits, nullptr, 0);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      BYTE* px = (BYTE*)sourceBits + row * 12 + 3 * col;
      px[0] = 255, px[1] = col < 2 ? 0 : 255, px[2] = col < 2 ? 255 : 0;
    }
  HGDIOBJ oldSource = SelectObject(source, sourceBitmap);
  StretchBlt(dc, 100, 90, 8, 8, source, 0, 0, 4, 4, SRCCOPY);
  SelectObject(source, oldSource);
  DeleteObject(sourceBitmap);
  DeleteDC(source);

  // A pattern brush of an 8 x 8 one-bit checkerboard.
  const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP checker = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH pattern = CreatePatternBrush(checker);
  const RECT patterned{170, 40, 190, 50};
  FillRect(dc, &patterned, pattern);
  DeleteObject(pattern);
  DeleteObject(checker);

  LOGFONTA lf{};
  lf.lfHeight = -16;
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Liberation Sans");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 40, 92, "Map \xB0", 5);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SetPixel(dc, 195, 115, RGB(255, 0, 255));

  // Curves and multi-part lines: compared pixel by pixel with direct drawing.
  SelectObject(dc, red);
  SelectObject(dc, blue);
  Pie(dc, 150, 88, 190, 118, 190, 103, 170, 88);
  Chord(dc, 110, 100, 150, 118, 150, 109, 110, 109);
  Arc(dc, 160, 88, 196, 112, 160, 100, 196, 100);
  const POINT curve[4] = {{45, 117}, {55, 108}, {70, 125}, {95, 114}};
  PolyBezier(dc, curve, 4);
  const POINT strokes[5] = {{112, 102}, {118, 112}, {124, 102}, {130, 105}, {140, 115}};
  const DWORD strokeCounts[2] = {3, 2};
  PolyPolyline(dc, strokes, strokeCounts, 2);

  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(red);
  DeleteObject(blue);
  DeleteObject(green);
  DeleteObject(yellowBrush);
}

struct Probe {
  int x, y;
  COLORREF expected;
};
const Probe kProbes[] = {
    {35, 30, RGB(0, 0, 255)},                                      // rectangle inside
    {10, 30, RGB(255, 0, 0)},                                      // its 3-pixel border
    {90, 40, RGB(0, 160, 0)},                                      // triangle
    {140, 30, RGB(0, 160, 0)},                                     // ellipse centre
    {122, 12, RGB(255, 255, 255)},                                 // outside the ellipse, inside its box
    {35, 70, RGB(255, 0, 0)},                                      // line
    {180, 20, RGB(255, 255, 0)},                                   // FillRect
    {80, 100, RGB(0, 0, 255)},                                     // clipped rectangle, inside the clip
    {100, 100, RGB(255, 255, 255)},                                // ... outside it
    {130, 70, RGB(0, 160, 0)},                                     // scaled square
    {138, 78, RGB(0, 160, 0)},                                     // ... at twice its logical size
    {143, 83, RGB(255, 255, 255)},                                 // ... and no larger
    {160, 70, RGB(0, 0, 255)},                                     // square under the world transform
    {14, 95, RGB(0, 0, 255)},                                      // DIB: the top row is stored last
    {25, 95, RGB(255, 255, 255)},   {14, 105, RGB(255, 0, 0)},     // ... the bottom row first
    {25, 106, RGB(0, 255, 0)},      {195, 115, RGB(255, 0, 255)},  // SetPixel
    {12, 80, RGB(0, 0, 255)},                                      // the first dash
    {18, 80, RGB(255, 255, 255)},                                  // and the gap after it
    {101, 91, RGB(255, 0, 255)},                                   // blit from a memory DC
    {106, 96, RGB(0, 255, 255)},
};

HENHMETAFILE RecordScene(const RECT* frame, LPCSTR path = nullptr) {
  HDC meta = CreateEnhMetaFileA(nullptr, path, frame, "Test\0Scene\0");
  DrawScene(meta);
  return CloseEnhMetaFile(meta);
}

TEST(EnhMetaFile, PlaybackMatchesDirectDrawing) {
  ImageDC direct;
  DrawScene(direct.dc);
  const RECT frame = ScreenFrame();
  HENHMETAFILE metafile = RecordScene(&frame);
  ASSERT_NE(metafile, nullptr);
  ImageDC played;
  const RECT area{0, 0, kW, kH};
  EXPECT_TRUE(PlayEnhMetaFile(played.dc, metafile, &area));
  for (const Probe& p : kProbes) {
    EXPECT_EQ(direct.At(p.x, p.y), p.expected) << "direct at " << p.x << "," << p.y;
    EXPECT_EQ(played.At(p.x, p.y), p.expected) << "played at " << p.x << "," << p.y;
  }
  // The pattern and the text: the same pixels, and some of them dark.
  int dark = 0;
  for (int y = 40; y < 50; ++y)
    for (int x = 170; x < 190; ++x) EXPECT_EQ(played.At(x, y), direct.At(x, y)) << x << "," << y;
  EXPECT_NE(direct.At(175, 45), direct.At(176, 45));
  // Text may be placed by its recorded advances rather than by the font's own
  // spacing: nearly the same pixels.
  const RECT text{38, 85, 95, 111};
  int differing = 0;
  for (int y = text.top; y < text.bottom; ++y)
    for (int x = text.left; x < text.right; ++x) {
      dark += direct.At(x, y) == RGB(0, 0, 0);
      differing += direct.At(x, y) != played.At(x, y);
    }
  EXPECT_GT(dark, 30);
  EXPECT_LT(differing, dark / 10 + 1);
  // Everything else: exactly the same pixels.
  int different = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inText = x >= text.left && x < text.right && y >= text.top && y < text.bottom;
      different += !inText && played.At(x, y) != direct.At(x, y);
    }
  EXPECT_EQ(different, 0);
  // The player leaves the target as it found it.
  EXPECT_EQ(GetMapMode(played.dc), MM_TEXT);
  EXPECT_EQ(GetGraphicsMode(played.dc), GM_COMPATIBLE);
  RECT clip;
  EXPECT_EQ(GetClipBox(played.dc, &clip), SIMPLEREGION);
  EXPECT_EQ(clip.right - clip.left, kW);
  DeleteEnhMetaFile(metafile);
}

// Played into half the size, at an offset: the picture is scaled into the rectangle.
TEST(EnhMetaFile, PlaybackFitsTheFrameIntoTheRectangle) {
  const RECT frame = ScreenFrame();
  HENHMETAFILE metafile = RecordScene(&frame);
  ImageDC played;
  const RECT half{100, 60, 100 + kW / 2, 60 + kH / 2};
  PlayEnhMetaFile(played.dc, metafile, &half);
  EXPECT_EQ(played.At(100 + 35 / 2, 60 + 30 / 2), RGB(0, 0, 255));
  EXPECT_EQ(played.At(100 + 180 / 2, 60 + 20 / 2), RGB(255, 255, 0));
  EXPECT_EQ(played.At(35, 30), RGB(255, 255, 255));  // nothing outside the rectangle

  // An empty rectangle shows nothing (and does not fall back to another size).
  ImageDC empty;
  const RECT line{50, 50, 50, 80};
  EXPECT_TRUE(PlayEnhMetaFile(empty.dc, metafile, &line));
  int drawn = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) drawn += empty.At(x, y) != RGB(255, 255, 255);
  EXPECT_EQ(drawn, 0);
  DeleteEnhMetaFile(metafile);
}

// A clip reset inside the metafile returns to the target's clip, not to none.
TEST(EnhMetaFile, PlaybackKeepsTheTargetClip) {
  HDC meta = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(meta, blue);
  SelectObject(meta, GetStockObject(NULL_PEN));
  IntersectClipRect(meta, 0, 0, 10, 10);
  SelectClipRgn(meta, nullptr);
  Rectangle(meta, 0, 0, kW + 1, kH + 1);
  HENHMETAFILE metafile = CloseEnhMetaFile(meta);
  DeleteObject(blue);

  ImageDC played;
  IntersectClipRect(played.dc, 0, 0, 50, kH);
  const RECT area{0, 0, kW, kH};
  PlayEnhMetaFile(played.dc, metafile, &area);
  SelectClipRgn(played.dc, nullptr);
  EXPECT_EQ(played.At(40, 60), RGB(0, 0, 255));
  EXPECT_EQ(played.At(60, 60), RGB(255, 255, 255));
  DeleteEnhMetaFile(metafile);
}

TEST(EnhMetaFile, HeaderBoundsFrameAndFileRoundTrip) {
  const fs::path path = TempDir() / "box.emf";
  HDC meta = CreateEnhMetaFileA(nullptr, path.c_str(), nullptr, "Tq\0Box\0");
  Rectangle(meta, 10, 20, 50, 40);
  HENHMETAFILE metafile = CloseEnhMetaFile(meta);
  ASSERT_NE(metafile, nullptr);

  ENHMETAHEADER h{};
  ASSERT_EQ(GetEnhMetaFileHeader(metafile, sizeof h, &h), sizeof h);
  EXPECT_EQ(h.iType, (DWORD)EMR_HEADER);
  EXPECT_EQ(h.dSignature, (DWORD)ENHMETA_SIGNATURE);
  EXPECT_EQ(h.rclBounds.left, 10);
  EXPECT_EQ(h.rclBounds.top, 20);
  EXPECT_EQ(h.rclBounds.right, 49);  // inclusive: the last pixel drawn
  EXPECT_EQ(h.rclBounds.bottom, 39);
  // The frame covers the bounds' pixels in 0.01 mm.
  const double kx = 100.0 * h.szlMillimeters.cx / h.szlDevice.cx,
               ky = 100.0 * h.szlMillimeters.cy / h.szlDevice.cy;
  EXPECT_NEAR(h.rclFrame.left, 10 * kx, 1);
  EXPECT_NEAR(h.rclFrame.right, 50 * kx, 1);
  EXPECT_NEAR(h.rclFrame.top, 20 * ky, 1);
  EXPECT_NEAR(h.rclFrame.bottom, 40 * ky, 1);
  EXPECT_EQ(h.nRecords, 3u);      // header, rectangle, end
  EXPECT_EQ(h.nDescription, 8u);  // "Tq\0Box\0\0"
  const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
  EXPECT_EQ(h.nBytes, size);

  // The file holds the same bytes, and reads back.
  std::vector<BYTE> bytes(size);
  ASSERT_EQ(GetEnhMetaFileBits(metafile, size, bytes.data()), size);
  std::ifstream in(path, std::ios::binary);
  const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file, bytes);
  HENHMETAFILE loaded = GetEnhMetaFileA(path.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(GetEnhMetaFileBits(loaded, 0, nullptr), size);
  DeleteEnhMetaFile(loaded);
  EXPECT_TRUE(DeleteEnhMetaFile(metafile));
  EXPECT_FALSE(DeleteEnhMetaFile(metafile));  // a handle is deleted once
}

std::vector<BYTE> SceneBytes() {
  const RECT frame = ScreenFrame();
  HENHMETAFILE metafile = RecordScene(&frame);
  std::vector<BYTE> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
  GetEnhMetaFileBits(metafile, (UINT)bytes.size(), bytes.data());
  DeleteEnhMetaFile(metafile);
  return bytes;
}

void Set32(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (BYTE)(v >> (8 * i));
}

TEST(EnhMetaFile, TruncatedOrMalformedBytesAreRefused) {
  const std::vector<BYTE> whole = SceneBytes();
  ASSERT_GT(whole.size(), 200u);
  const size_t firstRecord = whole[4] | (whole[5] << 8);
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<Case> cases;
  for (size_t keep : {(size_t)0, (size_t)40, (size_t)100, whole.size() / 2, whole.size() - 4})
    cases.push_back({"truncated", std::vector<BYTE>(whole.begin(), whole.begin() + (long)keep)});
  std::vector<BYTE> zeroSize = whole;
  Set32(zeroSize, firstRecord + 4, 0);  // would loop for ever if accepted
  cases.push_back({"record of size 0", zeroSize});
  std::vector<BYTE> huge = whole;
  Set32(huge, firstRecord + 4, 0x7FFFFFF0);
  cases.push_back({"record beyond the end", huge});
  std::vector<BYTE> odd = whole;
  Set32(odd, firstRecord + 4, 10);
  cases.push_back({"record size not a multiple of 4", odd});
  std::vector<BYTE> signature = whole;
  signature[40] = 'X';
  cases.push_back({"wrong signature", signature});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SetEnhMetaFileBits((UINT)c.bytes.size(), c.bytes.data()), nullptr);
  }
  const fs::path path = TempDir() / "cut.emf";
  std::ofstream(path, std::ios::binary).write((const char*)whole.data(), (std::streamsize)whole.size() / 2);
  EXPECT_EQ(GetEnhMetaFileA(path.c_str()), nullptr);
  EXPECT_EQ(GetEnhMetaFileA((TempDir() / "missing.emf").c_str()), nullptr);
}

// Records that lie about their contents are not played; the rest is.
TEST(EnhMetaFile, BadRecordsAreSkippedWhenPlaying) {
  HDC meta = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  const POINT line[2] = {{0, 5}, {kW, 5}};
  Polyline(meta, line, 2);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(meta, blue);
  Rectangle(meta, 10, 10, 100, 100);
  HENHMETAFILE metafile = CloseEnhMetaFile(meta);
  DeleteObject(blue);
  std::vector<BYTE> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
  GetEnhMetaFileBits(metafile, (UINT)bytes.size(), bytes.data());
  DeleteEnhMetaFile(metafile);

  // The polyline record (right after the header) claims a million points, and
  // an unknown record type follows the rectangle.
  const size_t polyline = bytes[4] | (bytes[5] << 8);
  ASSERT_EQ(bytes[polyline], EMR_POLYLINE16);
  Set32(bytes, polyline + 24, 1000000);
  const size_t eof = bytes.size() - 20;
  const BYTE unknown[12] = {0x7F, 0x7F, 0, 0, 12, 0, 0, 0, 1, 2, 3, 4};
  bytes.insert(bytes.begin() + (long)eof, unknown, unknown + 12);
  Set32(bytes, 48, (DWORD)bytes.size());

  HENHMETAFILE damaged = SetEnhMetaFileBits((UINT)bytes.size(), bytes.data());
  ASSERT_NE(damaged, nullptr);
  ImageDC played;
  const RECT area{10, 10, 100, 100};
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(damaged, sizeof h, &h);
  EXPECT_FALSE(PlayEnhMetaFile(played.dc, damaged, &area));
  EXPECT_EQ(played.At(50, 50), RGB(0, 0, 255));
  DeleteEnhMetaFile(damaged);
}

// Damaged bytes anywhere (counts, offsets, object indexes, sizes) are either
// refused when loaded or played without reading outside the records.
TEST(EnhMetaFile, DamagedBytesNeverCrashThePlayer) {
  const std::vector<BYTE> whole = SceneBytes();
  std::mt19937 random(12345);
  ImageDC played;
  const RECT area{0, 0, kW, kH};
  int loaded = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<BYTE> bytes = whole;
    const int changes = 1 + round % 4;
    for (int i = 0; i < changes; ++i) {
      const size_t at = 108 + random() % (bytes.size() - 108);  // the header stays readable
      bytes[at] = (BYTE)(round % 3 == 0 ? 0xFF : random());
    }
    HENHMETAFILE metafile = SetEnhMetaFileBits((UINT)bytes.size(), bytes.data());
    if (!metafile) continue;
    ++loaded;
    PlayEnhMetaFile(played.dc, metafile, &area);
    DeleteEnhMetaFile(metafile);
  }
  EXPECT_GT(loaded, 100);  // most damage hits record contents, which the player must survive
}

// A record of 32-bit fields after its type and size.
std::vector<BYTE> Record(DWORD type, std::initializer_list<DWORD> fields) {
  std::vector<BYTE> r(8 + 4 * fields.size());
  Set32(r, 0, type);
  Set32(r, 4, (DWORD)r.size());
  size_t at = 8;
  for (DWORD f : fields) Set32(r, at, f), at += 4;
  return r;
}

DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

constexpr DWORD kIntMax = 0x7FFFFFFF, kIntMin = 0x80000000;

// Coordinates and transforms at the limits of the record fields draw what
// fits on the target, or nothing, and playing goes on with the next record.
TEST(EnhMetaFile, RecordsAtTheLimitsOfTheirFieldsPlayWithoutOverflow) {
  HDC meta = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(meta, blue);
  Rectangle(meta, 10, 10, 100, 100);
  HENHMETAFILE recorded = CloseEnhMetaFile(meta);
  DeleteObject(blue);
  std::vector<BYTE> base(GetEnhMetaFileBits(recorded, 0, nullptr));
  GetEnhMetaFileBits(recorded, (UINT)base.size(), base.data());
  DeleteEnhMetaFile(recorded);

  const DWORD huge = FloatBits(1e30f);
  const std::vector<BYTE> scaleUp = Record(EMR_SETWORLDTRANSFORM, {huge, 0, 0, huge, 0, 0});
  const std::vector<BYTE> save = Record(EMR_SAVEDC, {}), restore = Record(EMR_RESTOREDC, {(DWORD)-1});
  const DWORD bounds[4] = {0, 0, 10, 10};
  // A bit-block record without a source: bounds, x, y, cx, cy, raster operation, source x, y,
  // transform, colour, usage and four zero bitmap fields.
  auto blit = [&](DWORD x, DWORD y, DWORD cx, DWORD cy, DWORD rop) {
    return Record(EMR_BITBLT,
                  {bounds[0], bounds[1], bounds[2],    bounds[3], x, y, cx, cy, rop, 0, 0, FloatBits(1),
                   0,         0,         FloatBits(1), 0,         0, 0, 0,  0,  0,   0, 0});
  };
  // A one-pixel 24-bit source drawn from rows far outside it.
  std::vector<BYTE> stretch = Record(EMR_STRETCHBLT, {bounds[0],
                                                      bounds[1],
                                                      bounds[2],
                                                      bounds[3],
                                                      0,
                                                      0,
                                                      20,
                                                      20,
                                                      SRCCOPY,
                                                      0,
                                                      kIntMin + 5,
                                                      FloatBits(1),
                                                      0,
                                                      0,
                                                      FloatBits(1),
                                                      0,
                                                      0,
                                                      0,
                                                      DIB_RGB_COLORS,
                                                      108,
                                                      40,
                                                      148,
                                                      4,
                                                      1,
                                                      kIntMax,
                                                      40,
                                                      1,
                                                      1,
                                                      0x00180001,
                                                      BI_RGB,
                                                      4,
                                                      0,
                                                      0,
                                                      0,
                                                      0,
                                                      0x00FF0000});
  ASSERT_EQ(stretch.size(), 152u);
  std::vector<BYTE> text =
      Record(EMR_EXTTEXTOUTW, {bounds[0], bounds[1], bounds[2], bounds[3], GM_ADVANCED, FloatBits(1),
                               FloatBits(1), 1000, 1000, 2, 76, 0, 0, 0, 0, 0, 0, 0x00420041});
  struct Case {
    const char* name;
    std::vector<std::vector<BYTE>> records;
  };
  const Case cases[] = {
      {"rectangle, enlarged", {save, scaleUp, Record(EMR_RECTANGLE, {1000, 1000, 2000, 2000}), restore}},
      {"ellipse, enlarged",
       {save, scaleUp, Record(EMR_ELLIPSE, {(DWORD)-2000, (DWORD)-2000, (DWORD)-1000, (DWORD)-1000}),
        restore}},
      {"polypolygon, enlarged",
       {save, scaleUp, Record(EMR_POLYPOLYGON16, {0, 0, 0, 0, 1, 3, 3, 0x03E803E8, 0x03E807D0, 0x07D007D0}),
        restore}},
      {"bezier, enlarged",
       {save, scaleUp,
        Record(EMR_POLYBEZIER16, {0, 0, 0, 0, 4, 0x03E803E8, 0x04000400, 0x05000600, 0x07D007D0}), restore}},
      {"text, enlarged", {save, scaleUp, text, restore}},
      {"pattern fill, enlarged", {save, scaleUp, blit(1000, 1000, 1000, 1000, PATCOPY), restore}},
      {"ellipse over the whole range", {Record(EMR_ELLIPSE, {kIntMin, kIntMin, kIntMax, kIntMax})}},
      {"ellipse at the top of the range", {Record(EMR_ELLIPSE, {kIntMax, kIntMax, kIntMax, kIntMax})}},
      {"arc over the whole range",
       {Record(EMR_ARC, {kIntMin, kIntMin, kIntMax, kIntMax, kIntMax, 0, kIntMin, 0})}},
      {"fill past the end of the range", {blit(kIntMax - 10, kIntMax - 10, kIntMax, kIntMax, BLACKNESS)}},
      {"fill before the start of the range", {blit(kIntMin + 10, kIntMin + 10, kIntMin, kIntMin, PATCOPY)}},
      {"stretched source rows out of range", {stretch}},
      {"clip over the whole range",
       {save, Record(EMR_INTERSECTCLIPRECT, {kIntMin, kIntMin, kIntMax, kIntMax}),
        Record(EMR_ELLIPSE, {0, 0, 50, 50}), restore}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = base;
    const size_t first = bytes[4] | (bytes[5] << 8);
    size_t at = first;
    for (const std::vector<BYTE>& r : c.records) {
      bytes.insert(bytes.begin() + (long)at, r.begin(), r.end());
      at += r.size();
    }
    Set32(bytes, 48, (DWORD)bytes.size());
    HENHMETAFILE metafile = SetEnhMetaFileBits((UINT)bytes.size(), bytes.data());
    ASSERT_NE(metafile, nullptr);
    ImageDC played;
    const RECT area{10, 10, 100, 100};
    PlayEnhMetaFile(played.dc, metafile, &area);
    EXPECT_EQ(played.At(50, 50), RGB(0, 0, 255));  // the rectangle recorded after them
    DeleteEnhMetaFile(metafile);
  }
}

// The records of a metafile of the given type, as (offset, size) pairs.
std::vector<std::pair<size_t, size_t>> RecordsOfType(const std::vector<BYTE>& bytes, DWORD type) {
  std::vector<std::pair<size_t, size_t>> found;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const DWORD t = TqEmfU32(&bytes[at]), size = TqEmfU32(&bytes[at + 4]);
    if (size < 8) break;
    if (t == type) found.push_back({at, size});
    at += size;
  }
  return found;
}

std::vector<BYTE> BytesOf(HENHMETAFILE metafile) {
  std::vector<BYTE> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
  GetEnhMetaFileBits(metafile, (UINT)bytes.size(), bytes.data());
  return bytes;
}

// RestoreDC(1) after two saves goes back to the first saved state; the record
// holds it relative to the depth at that point (-2), as the format requires.
TEST(EnhMetaFile, RestoreToAnAbsoluteLevelIsRecordedRelative) {
  const RECT frame = ScreenFrame();
  HDC meta = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(meta, blue);
  SelectObject(meta, GetStockObject(NULL_PEN));
  EXPECT_EQ(SaveDC(meta), 1);  // origin (0, 0)
  SetViewportOrgEx(meta, 50, 0, nullptr);
  EXPECT_EQ(SaveDC(meta), 2);  // origin (50, 0)
  SetViewportOrgEx(meta, 100, 0, nullptr);
  EXPECT_TRUE(RestoreDC(meta, 1));
  Rectangle(meta, 10, 10, 31, 31);
  // One more pair, restored the relative way.
  SaveDC(meta);
  SetViewportOrgEx(meta, 0, 50, nullptr);
  RestoreDC(meta, -1);
  Rectangle(meta, 10, 60, 31, 81);
  HENHMETAFILE metafile = CloseEnhMetaFile(meta);
  DeleteObject(blue);
  ASSERT_NE(metafile, nullptr);

  const std::vector<BYTE> bytes = BytesOf(metafile);
  const auto restores = RecordsOfType(bytes, EMR_RESTOREDC);
  ASSERT_EQ(restores.size(), 2u);
  EXPECT_EQ(TqEmfI32(&bytes[restores[0].first + 8]), -2);
  EXPECT_EQ(TqEmfI32(&bytes[restores[1].first + 8]), -1);

  ImageDC played;
  const RECT area{0, 0, kW, kH};
  EXPECT_TRUE(PlayEnhMetaFile(played.dc, metafile, &area));
  const Probe probes[] = {
      {20, 20, RGB(0, 0, 255)},                                     // at the first saved origin
      {70, 20, RGB(255, 255, 255)},                                 // not at the second one
      {120, 20, RGB(255, 255, 255)},     {20, 70, RGB(0, 0, 255)},  // the relative restore
      {20, 120 - 1, RGB(255, 255, 255)},
  };
  for (const Probe& p : probes) EXPECT_EQ(played.At(p.x, p.y), p.expected) << p.x << "," << p.y;
  DeleteEnhMetaFile(metafile);
}

// An L-shaped clip region is recorded as the rectangles that make it up and
// clips the playback to the same L.
TEST(EnhMetaFile, NonRectangularClipRegionIsRecordedAndPlayedBack) {
  const RECT frame = ScreenFrame();
  HDC meta = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
  HRGN across = CreateRectRgn(10, 10, 60, 30);
  HRGN down = CreateRectRgn(10, 30, 30, 80);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(CombineRgn(shape, across, down, RGN_OR), COMPLEXREGION);
  ExtSelectClipRgn(meta, shape, RGN_COPY);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(meta, brush);
  SelectObject(meta, GetStockObject(NULL_PEN));
  Rectangle(meta, 0, 0, kW + 1, kH + 1);
  HENHMETAFILE metafile = CloseEnhMetaFile(meta);
  ASSERT_NE(metafile, nullptr);

  // The record's rectangles cover exactly the L.
  const std::vector<BYTE> bytes = BytesOf(metafile);
  const auto clips = RecordsOfType(bytes, EMR_EXTSELECTCLIPRGN);
  ASSERT_EQ(clips.size(), 1u);
  const size_t at = clips[0].first;
  EXPECT_EQ(TqEmfU32(&bytes[at + 12]), (DWORD)RGN_COPY);
  const DWORD count = TqEmfU32(&bytes[at + 24]);
  EXPECT_GE(count, 2u);
  int covered = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      int in = 0;
      for (DWORD i = 0; i < count; ++i) {
        const size_t r = at + 16 + 32 + 16 * i;
        in += x >= TqEmfI32(&bytes[r]) && y >= TqEmfI32(&bytes[r + 4]) && x < TqEmfI32(&bytes[r + 8]) &&
              y < TqEmfI32(&bytes[r + 12]);
      }
      EXPECT_LE(in, 1) << "rectangles overlap at " << x << "," << y;
      EXPECT_EQ(in, PtInRegion(shape, x, y) ? 1 : 0) << x << "," << y;
      covered += in;
    }
  EXPECT_EQ(covered, 50 * 20 + 20 * 50);

  ImageDC played;
  const RECT area{0, 0, kW, kH};
  EXPECT_TRUE(PlayEnhMetaFile(played.dc, metafile, &area));
  int painted = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = PtInRegion(shape, x, y);
      painted += played.At(x, y) == RGB(0, 0, 255);
      if (inside != (played.At(x, y) == RGB(0, 0, 255))) ADD_FAILURE() << "at " << x << "," << y;
    }
  EXPECT_EQ(painted, 50 * 20 + 20 * 50);
  EXPECT_EQ(played.At(50, 50), RGB(255, 255, 255)) << "the notch of the L";
  DeleteEnhMetaFile(metafile);
  DeleteObject(brush);
  DeleteObject(across);
  DeleteObject(down);
  DeleteObject(shape);
}

// Text with ETO_PDY: each character has an (advance, rise) pair, the rise
// lifting the following characters along the font's upward direction.
TEST(EnhMetaFile, TextWithAdvanceAndRisePairsPlacesEachCharacter) {
  LOGFONTA lf{};
  lf.lfHeight = -24;
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  HFONT font = CreateFontIndirectA(&lf);
  const INT pairs[6] = {40, 30, 40, -10, 0, 0};
  // Where the three characters start: each after the pairs before it.
  const POINT origins[3] = {{20, 70}, {60, 40}, {100, 50}};
  auto draw = [&](HDC dc) {
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    EXPECT_TRUE(ExtTextOutA(dc, 20, 70, ETO_PDY, nullptr, "HHH", 3, pairs));
    SelectObject(dc, old);
  };
  const RECT frame = ScreenFrame();
  HDC meta = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
  draw(meta);
  HENHMETAFILE metafile = CloseEnhMetaFile(meta);
  ASSERT_NE(metafile, nullptr);

  // The record keeps the flag and all six values.
  const std::vector<BYTE> bytes = BytesOf(metafile);
  const auto texts = RecordsOfType(bytes, EMR_EXTTEXTOUTW);
  ASSERT_EQ(texts.size(), 1u);
  const size_t at = texts[0].first;
  EXPECT_TRUE(TqEmfU32(&bytes[at + 52]) & ETO_PDY);
  const DWORD offDx = TqEmfU32(&bytes[at + 72]);
  ASSERT_LE(offDx + 24, texts[0].second);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(TqEmfI32(&bytes[at + offDx + 4 * i]), pairs[i]) << i;

  // Each character lands where it would alone at its origin.
  ImageDC expected;
  HGDIOBJ old = SelectObject(expected.dc, font);
  SetBkMode(expected.dc, TRANSPARENT);
  for (const POINT& o : origins) TextOutA(expected.dc, o.x, o.y, "H", 1);
  SelectObject(expected.dc, old);
  ImageDC direct;
  draw(direct.dc);
  ImageDC played;
  const RECT area{0, 0, kW, kH};
  EXPECT_TRUE(PlayEnhMetaFile(played.dc, metafile, &area));
  int dark = 0, differingDirect = 0, differingPlayed = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool ink = expected.At(x, y) != RGB(255, 255, 255);
      dark += ink;
      differingDirect += ink != (direct.At(x, y) != RGB(255, 255, 255));
      differingPlayed += ink != (played.At(x, y) != RGB(255, 255, 255));
    }
  EXPECT_GT(dark, 100);
  EXPECT_LT(differingDirect, dark / 10 + 1);
  EXPECT_LT(differingPlayed, dark / 10 + 1);
  DeleteEnhMetaFile(metafile);
  DeleteObject(font);
}

// A narrow text is recorded as the UTF-16 of its characters, from UTF-8 or
// Windows-1252 alike, with an advance a unit (0 on the second unit of a
// surrogate pair), and plays back as it draws directly. The description's
// texts are narrow texts too.
TEST(EnhMetaFile, TextRecordHoldsTheCharactersAsUtf16) {
  struct {
    const char* name;
    std::string text;
    std::u16string units;
  } cases[] = {
      {"UTF-8", "\xC3\x98sterby Flat", u"\u00D8sterby Flat"},
      {"Windows-1252", "\xD8sterby Flat", u"\u00D8sterby Flat"},
      {"lone 0xD8 before ASCII",
       "\xD8"
       "A",
       u"\u00D8"
       "A"},
      {"UTF-8 of two Windows-1252 look-alikes",
       "\xC3\x83\xCB\x9C"
       "A",
       u"\u00C3\u02DC"
       "A"},
      {"astral character",
       "a\xF0\x9F\x8C\x8A"
       "b",
       u"a\U0001F30A"
       "b"},
  };
  LOGFONTA lf{};
  lf.lfHeight = -20;
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  HFONT font = CreateFontIndirectA(&lf);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](HDC dc) {
      HGDIOBJ old = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      EXPECT_TRUE(ExtTextOutA(dc, 10, 40, 0, nullptr, c.text.data(), (UINT)c.text.size(), nullptr));
      SelectObject(dc, old);
    };
    const RECT frame = ScreenFrame();
    HDC meta = CreateEnhMetaFileA(nullptr, nullptr, &frame, "Tq\0\xC3\x98st\0\xD8st\0");
    draw(meta);
    HENHMETAFILE metafile = CloseEnhMetaFile(meta);
    ASSERT_NE(metafile, nullptr);
    const std::vector<BYTE> bytes = BytesOf(metafile);
    const auto texts = RecordsOfType(bytes, EMR_EXTTEXTOUTW);
    ASSERT_EQ(texts.size(), 1u);
    const size_t at = texts[0].first;
    const DWORD count = TqEmfU32(&bytes[at + 44]), offString = TqEmfU32(&bytes[at + 48]),
                offDx = TqEmfU32(&bytes[at + 72]);
    ASSERT_EQ(count, c.units.size());
    ASSERT_LE(offString + 2 * count, texts[0].second);
    ASSERT_LE(offDx + 4 * count, texts[0].second);
    std::u16string units;
    for (DWORD i = 0; i < count; ++i)
      units += (char16_t)(bytes[at + offString + 2 * i] | (bytes[at + offString + 2 * i + 1] << 8));
    EXPECT_EQ(units, c.units);
    LONG advances = 0;
    for (DWORD i = 0; i < count; ++i) {
      const LONG advance = TqEmfI32(&bytes[at + offDx + 4 * i]);
      if (units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
        EXPECT_EQ(advance, 0) << i;
      }
      advances += advance;
    }
    ImageDC direct;
    draw(direct.dc);
    SIZE extent{0, 0};
    HGDIOBJ old = SelectObject(direct.dc, font);
    GetTextExtentPoint32A(direct.dc, c.text.data(), (int)c.text.size(), &extent);
    SelectObject(direct.dc, old);
    EXPECT_NEAR(advances, extent.cx, 1);

    ImageDC played;
    const RECT area{0, 0, kW, kH};
    EXPECT_TRUE(PlayEnhMetaFile(played.dc, metafile, &area));
    int dark = 0, differing = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        dark += direct.At(x, y) != RGB(255, 255, 255);
        differing += direct.At(x, y) != played.At(x, y);
      }
    EXPECT_GT(dark, 20);
    EXPECT_LT(differing, dark / 10 + 1);

    // "Tq", "Øst" from UTF-8 and "Øst" from Windows-1252, each ended by a null.
    const std::u16string description(u"Tq\0\u00D8st\0\u00D8st\0\0", 12);
    const ENHMETAHEADER* header = reinterpret_cast<const ENHMETAHEADER*>(bytes.data());
    ASSERT_EQ(header->nDescription, description.size());
    for (size_t i = 0; i < description.size(); ++i)
      EXPECT_EQ(bytes[header->offDescription + 2 * i] | (bytes[header->offDescription + 2 * i + 1] << 8),
                (int)description[i])
          << i;
    DeleteEnhMetaFile(metafile);
  }
  DeleteObject(font);
}

TEST(EnhMetaFile, MetaFileDCRecordsThroughCDC) {
  CMetaFileDC meta;
  ASSERT_TRUE(meta.CreateEnhanced(nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(CDC::FromHandle(meta.GetSafeHdc())->IsKindOf(RUNTIME_CLASS(CMetaFileDC)));
  CBrush brush(RGB(0, 128, 0));
  CBrush* old = meta.SelectObject(&brush);
  meta.Rectangle(0, 0, 40, 20);
  meta.SelectObject(old);
  meta.FillSolidRect(30, 5, 10, 10, RGB(255, 0, 0));
  HENHMETAFILE metafile = meta.Close();
  ASSERT_NE(metafile, nullptr);
  EXPECT_EQ(meta.GetSafeHdc(), nullptr);

  ImageDC played;
  const RECT area{0, 0, 80, 40};  // twice the size
  PlayEnhMetaFile(played.dc, metafile, &area);
  EXPECT_EQ(played.At(40, 20), RGB(0, 128, 0));
  EXPECT_EQ(played.At(70, 20), RGB(255, 0, 0));
  EXPECT_EQ(played.At(85, 20), RGB(255, 255, 255));
  DeleteEnhMetaFile(metafile);
}

TEST(EnhMetaFile, DecoderDrawsAMetafileAtItsSize) {
  const std::vector<BYTE> bytes = SceneBytes();
  std::vector<unsigned char> rows;
  LONG width = 0, height = 0;
  std::string error;
  ASSERT_TRUE(TqRasterizeEnhMetaFile(bytes.data(), bytes.size(), rows, width, height, error)) << error;
  EXPECT_EQ(width, kW);
  EXPECT_EQ(height, kH);
  const size_t stride = (size_t)TqDibRowBytes(width, 24);
  ASSERT_EQ(rows.size(), stride * (size_t)height);
  const BYTE* p = rows.data() + (size_t)(height - 1 - 30) * stride + 3 * 35;  // (35, 30): blue rectangle
  EXPECT_EQ(RGB(p[2], p[1], p[0]), RGB(0, 0, 255));
  EXPECT_FALSE(TqRasterizeEnhMetaFile(bytes.data(), bytes.size() / 2, rows, width, height, error));
}

// A picture larger than the budget or than the caller wants is drawn smaller,
// whole and with its shape kept, instead of at the size its header asks.
TEST(EnhMetaFile, DecoderBoundsThePictureSize) {
  const std::vector<BYTE> scene = SceneBytes();
  // The same records under a header asking for 16384 x 16384 pixels: a
  // 100 mm frame on a device of 16384 pixels per 100 mm.
  std::vector<BYTE> huge = scene;
  for (size_t at : {24, 28}) Set32(huge, at, 0);
  for (size_t at : {32, 36}) Set32(huge, at, 10000);
  for (size_t at : {72, 76}) Set32(huge, at, 16384);
  for (size_t at : {80, 84}) Set32(huge, at, 100);
  struct Case {
    const char* name;
    const std::vector<BYTE>& bytes;
    uint64_t maxPixels;
    LONG width, height;
    POINT blue, yellow;  // where the blue rectangle and the yellow fill land
  };
  const Case cases[] = {
      {"own size within the budget", scene, 0, kW, kH, {35, 30}, {180, 20}},
      {"caller wants a quarter of the side", scene, 50 * 30, 50, 30, {8, 7}, {45, 5}},
      {"header asks beyond the budget", huge, 0, 2048, 2048, {4, 3}, {22, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> rows;
    LONG width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(
        TqRasterizeEnhMetaFile(c.bytes.data(), c.bytes.size(), rows, width, height, error, c.maxPixels))
        << error;
    EXPECT_LE((uint64_t)width * (uint64_t)height, kEmfRasterPixelBudget);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    const size_t stride = (size_t)TqDibRowBytes(width, 24);
    ASSERT_EQ(rows.size(), stride * (size_t)height);
    auto at = [&](POINT p) {
      const BYTE* q = rows.data() + (size_t)(height - 1 - p.y) * stride + 3 * (size_t)p.x;
      return RGB(q[2], q[1], q[0]);
    };
    EXPECT_EQ(at(c.blue), RGB(0, 0, 255));
    EXPECT_EQ(at(c.yellow), RGB(255, 255, 0));
  }
}

// Pens, brushes and fonts created, used and deleted in turn: the header's
// handle count covers every object index in the records even though few
// objects are alive at the end, and an outside reader accepts the file.
TEST(EnhMetaFile, HandleCountCoversEveryIndexUsed) {
  const fs::path path = TempDir() / "handles.emf";
  HDC meta = CreateEnhMetaFileA(nullptr, path.c_str(), nullptr, "Tq\0Handles\0");
  LOGFONTA lf{};
  lf.lfHeight = -12;
  std::strcpy(lf.lfFaceName, "Liberation Sans");
  for (int round = 0; round < 3; ++round) {
    // Three objects selected at once, then released and deleted.
    HPEN pen = CreatePen(PS_SOLID, 1 + round, RGB(200, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 50 * round));
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ oldPen = SelectObject(meta, pen);
    HGDIOBJ oldBrush = SelectObject(meta, brush);
    HGDIOBJ oldFont = SelectObject(meta, font);
    Rectangle(meta, 10 * round, 10, 10 * round + 8, 30);
    TextOutA(meta, 10 * round, 40, "x", 1);
    SelectObject(meta, oldFont);
    SelectObject(meta, oldBrush);
    SelectObject(meta, oldPen);
    DeleteObject(font);
    DeleteObject(brush);
    DeleteObject(pen);
  }
  // One last object, alive while the metafile closes.
  HPEN last = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(meta, last);
  MoveToEx(meta, 0, 0, nullptr);
  LineTo(meta, 20, 20);
  SelectObject(meta, oldPen);
  HENHMETAFILE metafile = CloseEnhMetaFile(meta);
  DeleteObject(last);
  ASSERT_NE(metafile, nullptr);
  std::vector<BYTE> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
  GetEnhMetaFileBits(metafile, (UINT)bytes.size(), bytes.data());
  DeleteEnhMetaFile(metafile);

  ENHMETAHEADER h{};
  ASSERT_GE(bytes.size(), sizeof h);
  std::memcpy(&h, bytes.data(), sizeof h);
  const auto u32 = [&](size_t at) {
    DWORD v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  DWORD highest = 0;
  for (size_t at = 0; at + 12 <= bytes.size();) {
    const DWORD type = u32(at), size = u32(at + 4);
    ASSERT_GE(size, 8u);
    switch (type) {
      case EMR_SELECTOBJECT:
      case EMR_DELETEOBJECT:
      case EMR_CREATEPEN:
      case EMR_CREATEBRUSHINDIRECT:
      case EMR_EXTCREATEFONTINDIRECTW:
      case EMR_EXTCREATEPEN:
      case EMR_CREATEDIBPATTERNBRUSHPT:
        if (!(u32(at + 8) & 0x80000000u)) highest = std::max(highest, u32(at + 8));  // not a stock object
        break;
      default:
        break;
    }
    at += size;
  }
  EXPECT_GE(highest, 3u);  // three objects were alive at once
  EXPECT_EQ(h.nHandles, highest + 1);

  if (std::system("command -v emf2svg-conv >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "emf2svg-conv is not installed";
  const fs::path svg = TempDir() / "handles.svg";
  const std::string cmd = "emf2svg-conv -i '" + path.string() + "' -o '" + svg.string() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  EXPECT_TRUE(fs::exists(svg) && fs::file_size(svg) > 0);
}

// An independent reader, when one is installed, converts our file.
TEST(EnhMetaFile, OutsideReaderAcceptsOurFile) {
  const char* tools[] = {"emf2svg-conv", "inkscape", "soffice", "libreoffice"};
  std::string tool;
  for (const char* t : tools)
    if (std::system(("command -v " + std::string(t) + " >/dev/null 2>&1").c_str()) == 0) {
      tool = t;
      break;
    }
  if (tool.empty()) GTEST_SKIP() << "no EMF reader is installed";
  const fs::path dir = TempDir();
  const fs::path emf = dir / "scene.emf";
  const RECT frame = ScreenFrame();
  DeleteEnhMetaFile(RecordScene(&frame, emf.c_str()));
  std::string cmd;
  fs::path out;
  if (tool == "emf2svg-conv") {
    out = dir / "scene.svg";
    cmd = "emf2svg-conv -i '" + emf.string() + "' -o '" + out.string() + "'";
  } else if (tool == "inkscape") {
    out = dir / "scene.png";
    cmd = "inkscape '" + emf.string() + "' --export-filename='" + out.string() + "'";
  } else {
    out = dir / "scene.png";
    cmd = tool + " --headless --convert-to png --outdir '" + dir.string() + "' '" + emf.string() + "'";
  }
  ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
  EXPECT_TRUE(fs::exists(out) && fs::file_size(out) > 0);
}

// The header's bounds are the device box of what was drawn: for a text its
// cell placed by the alignment, so that readers size and centre the picture
// on the drawing. An outside reader sizes its picture by them.
TEST(EnhMetaFile, HeaderBoundsAreWhatWasDrawn) {
  const struct {
    UINT align;
    double dx, dy;  // cell's top-left from the reference point, in widths and in (ascent, height)
  } cases[] = {
      {TA_LEFT | TA_TOP, 0, 0},
      {TA_CENTER | TA_BASELINE, -0.5, -1},  // dy -1: one ascent up
      {TA_RIGHT | TA_BOTTOM, -1, -2},       // dy -2: one height up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.align);
    const fs::path emf = TempDir() / "text.emf";
    HDC dc = CreateEnhMetaFileA(nullptr, emf.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    SetTextAlign(dc, c.align);
    TextOutA(dc, 300, 200, "Bounds", 6);
    SIZE extent{};
    GetTextExtentPoint32A(dc, "Bounds", 6, &extent);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ASSERT_GT(extent.cx, 0);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    ASSERT_NE(metafile, nullptr);
    ENHMETAHEADER header{};
    ASSERT_GT(GetEnhMetaFileHeader(metafile, sizeof header, &header), 0u);
    DeleteEnhMetaFile(metafile);
    const double top = c.dy == 0 ? 0 : (c.dy == -1 ? -tm.tmAscent : -(tm.tmAscent + tm.tmDescent));
    const double left = 300 + c.dx * extent.cx;
    EXPECT_NEAR(header.rclBounds.left, left, 1);
    EXPECT_NEAR(header.rclBounds.right, left + extent.cx - 1, 1);
    EXPECT_NEAR(header.rclBounds.top, 200 + top, 1);
    EXPECT_NEAR(header.rclBounds.bottom, 200 + top + tm.tmAscent + tm.tmDescent - 1, 1);

    if (std::system("command -v emf2svg-conv >/dev/null 2>&1") != 0) continue;
    const fs::path svg = TempDir() / "text.svg";
    ASSERT_EQ(std::system(("emf2svg-conv -i '" + emf.string() + "' -o '" + svg.string() + "'").c_str()), 0);
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The reader's picture is the bounds: as wide and high, the drawing moved to its origin.
    auto value = [&](const char* key) {
      const std::size_t at = text.find(key);
      return at == std::string::npos ? -1e9 : std::atof(text.c_str() + at + std::strlen(key));
    };
    const std::size_t comma = text.find(',', text.find("translate("));
    ASSERT_NE(comma, std::string::npos);
    EXPECT_NEAR(value("translate("), -header.rclBounds.left, 0.5);
    EXPECT_NEAR(std::atof(text.c_str() + comma + 1), -header.rclBounds.top, 0.5);
    EXPECT_NEAR(value("width=\""), header.rclBounds.right - header.rclBounds.left, 1.5);
    EXPECT_NEAR(value("height=\""), header.rclBounds.bottom - header.rclBounds.top, 1.5);
  }
}

}  // namespace
